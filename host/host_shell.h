#pragma once
// The host put together: the main engine and its window, the facilities, the tray popover, the
// recording pill, the capture service, the meeting monitor, the system notifications and the
// meeting panel, made once each and in this order.

#include "engine/clock.h"
#include "engine/engine.h"
#include "host/host_context.h"

#include <QObject>
#include <QPointer>
#include <memory>

#include "host/main_flutter_window.h"

namespace mirel::engine {
class LinkFacility;
}

namespace mirel::host {

class HostShell : public QObject {
    Q_OBJECT
public:
    // `entries` and `clock` must outlive the shell. Without `registerFacilities` the Qt
    // facilities are registered.
    HostShell(const engine::EntryTable &entries, Clock &clock,
              std::function<void(engine::Engine &, QWindow *)> registerFacilities = {},
              QObject *parent = nullptr);
    ~HostShell() override;

    // The start-up sequence. Engines run their entries from the next turn of the event loop.
    void start();

    engine::Engine *mainEngine() const { return m_mainEngine.get(); }
    MainFlutterWindow *mainWindow() const { return m_mainWindow.data(); }
    // The main engine's link facility (null before start() or without one).
    engine::LinkFacility *mainLinks() const;
    // All four engines, main first.
    QList<engine::Engine *> engines() const;

    // The reopen path: show, raise and activate the main window.
    void reopen();

signals:
    // The user chose Quit in the tray's menu.
    void quitRequested();

private:
    HostContext m_context;
    std::unique_ptr<engine::Engine> m_mainEngine;
    QPointer<MainFlutterWindow> m_mainWindow;
    std::vector<std::unique_ptr<QObject>> m_owners; // destroyed before the main engine
};

} // namespace mirel::host
