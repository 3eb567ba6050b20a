#pragma once
// The meeting-detected and pre-meeting panel ("mirel/meeting_popup" on the popup engine) and the
// channel "mirel/system_notifications" on the main engine that shows it. One panel serves both
// kinds; it sits at the top of the usable screen area, beside the docked main window's column
// (host/panel_placement.h), and hides 15 seconds after it shows. A hidden panel shows only once
// its view has laid out the state it was sent and reported its height, so it never shows half
// drawn or cut (on its first show its engine's view is built first).

#include "engine/clock.h"
#include "engine/method_channel.h"
#include "host/host_context.h"

#include <QByteArray>
#include <QObject>
#include <QRect>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace mirel::host {

class SystemNotifications : public QObject {
    Q_OBJECT
public:
    // Makes the shared instance on `mainEngine` unless one exists.
    static SystemNotifications *registerWith(engine::Engine &mainEngine);
    static SystemNotifications *shared();
    ~SystemNotifications() override;

    const engine::MethodChannel &channel() const { return m_channel; }

private:
    explicit SystemNotifications(engine::Engine &mainEngine);
    void handle(const engine::MethodCall &call, engine::MethodResultPtr result);
    engine::MethodChannel m_channel;
};

class MeetingDetectedPanel : public QObject {
    Q_OBJECT
public:
    static inline constexpr auto kAutoDismiss = std::chrono::seconds(15);

    // Makes the shared panel unless one exists (the engine argument is not used).
    static MeetingDetectedPanel *registerWith(const HostContext &context, engine::Engine &);
    static MeetingDetectedPanel *shared();
    ~MeetingDetectedPanel() override;

    void show(const QString &bundleId, const QString &appName);
    void showPreMeeting(const QString &meetingId, const std::optional<QString> &meetingLink,
                        const QString &title, const QString &subtitle, const QString &bigText,
                        const QString &buttonLabel, bool showButton);
    void hide();
    QVariantMap stateArgs() const;

    engine::Engine *popupEngine() const { return m_popup.engine.get(); }
    MeetingDetectedPanelWindow *panel() const { return m_popup.panel.data(); }
    bool autoDismissPending() const { return m_autoDismiss && m_autoDismiss->isActive(); }
    // A state was sent to the hidden panel, which shows when its view reports its height.
    bool showPending() const { return m_showPending; }

private:
    explicit MeetingDetectedPanel(const HostContext &context);
    void present();
    void showNow();
    // Sizes the panel to `height` at its place beside the docked column.
    void place(int height);
    void handlePopupCall(const engine::MethodCall &call, engine::MethodResultPtr result);
    const std::optional<QByteArray> &mirelIconPng();

    Clock *m_clock;
    std::function<QRect()> m_dockedColumn;
    PanelEngine<MeetingDetectedPanelWindow> m_popup;
    engine::MethodChannel m_popupChannel;
    std::unique_ptr<ClockTimer> m_autoDismiss;
    bool m_showPending = false;

    QString m_pendingBundleId;
    QString m_pendingAppName;
    std::optional<QByteArray> m_pendingIconPng;
    std::optional<QString> m_pendingTitle;
    std::optional<QString> m_pendingSubtitle;
    std::optional<QString> m_pendingBigText;
    std::optional<QString> m_pendingButtonLabel;
    bool m_pendingShowButton = true;
    QString m_pendingMeetingId;
    std::optional<QString> m_pendingMeetingLink;
    std::optional<std::optional<QByteArray>> m_cachedIcon;
};

} // namespace mirel::host
