#pragma once
// The status item in the system tray, the tray popover panel with its engine, and the channels
// "mirel/tray_native" (main engine) and "mirel/tray_popover" (popover engine). The host keeps the
// last tray state the logic pushed and relays it to the popover unchanged.

#include "engine/method_channel.h"
#include "host/host_context.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QVariantMap>
#include <optional>

class QMenu;

#include "host/status_item.h"

#include <QDateTime>
#include <chrono>

namespace mirel::host {

class TrayPopoverController : public QObject {
    Q_OBJECT
public:
    TrayPopoverController(const HostContext &context, engine::Engine &mainEngine);
    ~TrayPopoverController() override;

    static TrayPopoverController *shared();

    engine::Engine *popoverEngine() const { return m_popover.engine.get(); }
    TrayPanel *panel() const { return m_popover.panel.data(); }
    const std::optional<QVariantMap> &lastState() const { return m_lastState; }
    QString title() const { return m_title; }
    QString tooltip() const { return m_tooltip; }
    StatusItem *statusItem() const { return m_statusItem.get(); }

    void showPopover();
    void hidePopover();
    // A click on the status item: hides an open popover, else opens it, except right after the
    // popover closed on losing focus (the click that took the focus must not reopen it).
    void togglePopover();
    // The popover window lost the focus (a click elsewhere, another window activated): it hides.
    void popoverFocusLost();

    static constexpr std::chrono::milliseconds kReopenDebounce{300};

signals:
    // The menu's "Open Mirel" was chosen: the host brings the main window forward.
    void openMainWindowRequested();
    // The menu's Quit was chosen; the host's quit path ends the process.
    void quitRequested();

private:
    void handleNative(const engine::MethodCall &call, engine::MethodResultPtr result);
    void handlePopover(const engine::MethodCall &call, engine::MethodResultPtr result);
    void sendState();
    void updateTooltip();

    PanelEngine<TrayPanel> m_popover;
    engine::MethodChannel m_nativeChannel;
    engine::MethodChannel m_popoverChannel;
    std::unique_ptr<StatusItem> m_statusItem;
    QMenu *m_menu = nullptr;
    std::optional<QVariantMap> m_lastState;
    QString m_title;
    QString m_tooltip;
    Clock *m_clock = nullptr;
    QDateTime m_hiddenOnFocusLoss;
};

} // namespace mirel::host
