#pragma once
// The host put together: the main engine and its window, the facilities, the tray popover, the
// recording pill, the capture service, the meeting monitor, the system notifications and the
// meeting panel, made once each and in this order.

#include "engine/clock.h"
#include "engine/engine.h"
#include "host/host_context.h"

#include <QObject>
#include <QList>
#include <QPointer>
#include <chrono>
#include <memory>

#include "host/main_flutter_window.h"

namespace mirel::engine {
class LinkFacility;
}

namespace mirel::host {

class MemoryTrim;

class HostShell : public QObject {
    Q_OBJECT
public:
    // `entries` and `clock` must outlive the shell. Without `registerFacilities` the Qt
    // facilities are registered.
    HostShell(const engine::EntryTable &entries, Clock &clock,
              std::function<void(engine::Engine &, QWindow *)> registerFacilities = {},
              QObject *parent = nullptr);
    ~HostShell() override;

    // The start-up sequence. The main engine runs its entry from the next turn of the event loop;
    // the hidden panels' engines once the main window has swapped its first frame (at the latest
    // kPanelStartLimit after start(), or when a panel is shown), so building them does not hold
    // up the window the user waits for.
    void start();
    static constexpr std::chrono::milliseconds kPanelStartLimit{2000};
    // Before start(): where the tray's status item comes from (tests give a fake).
    void setStatusItemFactory(std::function<std::unique_ptr<StatusItem>()> make)
    {
        m_context.makeStatusItem = std::move(make);
    }

    engine::Engine *mainEngine() const { return m_mainEngine.get(); }
    MainFlutterWindow *mainWindow() const { return m_mainWindow.data(); }
    // The main engine's link facility (null before start() or without one).
    engine::LinkFacility *mainLinks() const;
    // All four engines, main first.
    QList<engine::Engine *> engines() const;

    // The reopen path: show, raise and activate the main window.
    void reopen();

    // What gives memory back while the main window is hidden (null before start()).
    MemoryTrim *memoryTrim() const { return m_memoryTrim.get(); }

signals:
    // The user chose Quit in the tray's menu.
    void quitRequested();

private:
    void startHeldPanels();

    HostContext m_context;
    QList<QPointer<engine::Engine>> m_heldPanels;
    std::unique_ptr<ClockTimer> m_panelStartLimit;
    std::unique_ptr<MemoryTrim> m_memoryTrim;
    std::unique_ptr<engine::Engine> m_mainEngine;
    QPointer<MainFlutterWindow> m_mainWindow;
    std::vector<std::unique_ptr<QObject>> m_owners; // destroyed before the main engine
};

} // namespace mirel::host
