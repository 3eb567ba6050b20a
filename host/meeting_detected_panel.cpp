/*
 * Puts a meeting popup on screen when the main engine asks for it and carries the user's choice
 * back. SystemNotifications takes the main engine's calls and hands them to MeetingDetectedPanel,
 * which keeps the latest request in its m_pending fields and sends them to the popup engine as one
 * state map. A hidden panel then waits for the view's height report, while a visible one is
 * refreshed in place. A choice made in the popup goes back over the SystemNotifications channel,
 * filled in from the same m_pending fields, and hides the panel.
 */
#include "host/meeting_detected_panel.h"
#include "host/app_icon.h"
#include "host/meeting_detection_log.h"
#include "host/panel_placement.h"

#include "engine/channel_value.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QScreen>

namespace mirel::host {

namespace {
// Both pointers are set by the registerWith functions and cleared by the destructors, so shared()
// gives null before registration and after the object is gone; callers check for that.
SystemNotifications *g_notifications = nullptr;
MeetingDetectedPanel *g_panel = nullptr;
} // namespace

// ---- SystemNotifications ---------------------------------------------------------------------

SystemNotifications *SystemNotifications::shared() { return g_notifications; }

SystemNotifications *SystemNotifications::registerWith(engine::Engine &mainEngine)
{
    // A later call ignores its engine argument: the channel stays on the first engine's messenger.
    if (g_notifications)
        return g_notifications;
    g_notifications = new SystemNotifications(mainEngine);
    // The application id the desktop knows the host by (its desktop entry's name).
    QString bundle = QGuiApplication::desktopFileName();
    // The name serves only the log line below: the desktop file name, else the application name,
    // else "(nil)".
    if (bundle.isEmpty())
        bundle = QCoreApplication::applicationName();
    MIREL_DETECTION_LOG << QStringLiteral("SystemNotifications channel registered (bundle=%1)")
                          .arg(bundle.isEmpty() ? QStringLiteral("(nil)") : bundle);
    return g_notifications;
}

// The engine becomes the QObject parent, so this object is deleted with it at the latest.
SystemNotifications::SystemNotifications(engine::Engine &mainEngine)
    : QObject(&mainEngine)
    , m_channel(mainEngine.messenger(), QStringLiteral("mirel/system_notifications"), engine::Side::Host)
{
    serveChannel(m_channel, this, &SystemNotifications::handle);
}

SystemNotifications::~SystemNotifications()
{
    if (g_notifications == this)
        g_notifications = nullptr;
    // The handler calls into this object, so it comes off the channel before the members are
    // destroyed.
    m_channel.setMethodCallHandler({});
}

// Each branch answers `result` exactly once, unknown methods with notImplemented, so no caller is
// left waiting. A new branch has to do the same on each of its paths.
void SystemNotifications::handle(const engine::MethodCall &call, engine::MethodResultPtr result)
{
    const engine::ArgReader args(call.arguments);
    // A missing panel is reported as an ordinary answer whose "success" is false, not as a channel
    // error, so the caller has to look inside the map.
    const auto notRegistered = [&] {
        MIREL_DETECTION_ERROR << "MeetingDetectedPanel.shared is nil — cannot show";
        result->success(QVariantMap{{QStringLiteral("success"), false},
                                    {QStringLiteral("message"), QStringLiteral("panel not registered")}});
    };
    if (call.method == QLatin1String("requestPermission")) {
        // Granted without asking: the alert is the host's own window, and no desktop permission is
        // requested here.
        result->success(QVariantMap{{QStringLiteral("granted"), true}});
    } else if (call.method == QLatin1String("showMeetingDetected")) {
        const QString bundleId = args.string(QStringLiteral("bundleId"));
        const QString appName = args.string(QStringLiteral("appName"), QStringLiteral("an app"));
        MIREL_DETECTION_LOG << "showMeetingDetected bundle=" + bundleId + " name=" + appName;
        auto *panel = MeetingDetectedPanel::shared();
        if (!panel)
            return notRegistered();
        panel->show(bundleId, appName);
        result->success(QVariantMap{{QStringLiteral("success"), true}});
    } else if (call.method == QLatin1String("showPreMeetingAlert")) {
        const QString meetingId = args.string(QStringLiteral("meetingId"));
        MIREL_DETECTION_LOG << "showPreMeetingAlert meeting=" + meetingId;
        auto *panel = MeetingDetectedPanel::shared();
        if (!panel)
            return notRegistered();
        // The link is read as an optional so that a missing one stays missing all the way to the
        // action payload, which then has no "meetingLink" key.
        panel->showPreMeeting(meetingId, args.optionalString(QStringLiteral("meetingLink")),
                              args.string(QStringLiteral("title")), args.string(QStringLiteral("subtitle")),
                              args.string(QStringLiteral("bigText")),
                              args.string(QStringLiteral("buttonLabel")),
                              args.boolean(QStringLiteral("showButton"), true));
        result->success(QVariantMap{{QStringLiteral("success"), true}});
    } else if (call.method == QLatin1String("dismissAll")) {
        // With no panel there is nothing to dismiss, so that case also counts as success.
        if (auto *panel = MeetingDetectedPanel::shared())
            panel->hide();
        result->success();
    } else {
        result->notImplemented();
    }
}

// ---- MeetingDetectedPanel --------------------------------------------------------------------

MeetingDetectedPanel *MeetingDetectedPanel::shared() { return g_panel; }

MeetingDetectedPanel *MeetingDetectedPanel::registerWith(const HostContext &context, engine::Engine &)
{
    // Only the first call's context is used.
    if (!g_panel)
        g_panel = new MeetingDetectedPanel(context);
    return g_panel;
}

// The channel takes its messenger from the popup engine, so m_popup has to be built first. The
// order of the member declarations in the class ensures this, not the order written here; it also
// destroys the channel before the engine.
MeetingDetectedPanel::MeetingDetectedPanel(const HostContext &context)
    : m_clock(context.clock)
    , m_dockedColumn(context.dockedColumn)
    , m_popup(makePanelEngine<MeetingDetectedPanelWindow>(
          context, QStringLiteral("mirel_meeting_detected_popup"), QStringLiteral("meetingDetectedPopupMain")))
    , m_popupChannel(m_popup.engine->messenger(), QStringLiteral("mirel/meeting_popup"), engine::Side::Host)
{
    serveChannel(m_popupChannel, this, &MeetingDetectedPanel::handlePopupCall);
    MIREL_DETECTION_LOG << "MeetingDetectedPanel initialized";
}

MeetingDetectedPanel::~MeetingDetectedPanel()
{
    if (g_panel == this)
        g_panel = nullptr;
}

// Overwrites the whole pending state, so nothing of an earlier pre-meeting alert remains in what
// the view gets or in the action payload.
void MeetingDetectedPanel::show(const QString &bundleId, const QString &appName)
{
    m_pendingBundleId = bundleId;
    m_pendingAppName = appName;
    m_pendingIconPng = mirelIconPng();
    m_pendingTitle = QStringLiteral("Meeting Detected");
    m_pendingSubtitle = QString(QLatin1String(""));
    m_pendingBigText = appName;
    m_pendingButtonLabel = QStringLiteral("Record Audio");
    m_pendingShowButton = true;
    // An empty meeting id marks this kind of panel for handlePopupCall. One left over from an
    // earlier alert would turn "TAKE_NOTES" into the pre-meeting action.
    m_pendingMeetingId.clear();
    m_pendingMeetingLink.reset();
    present();
}

void MeetingDetectedPanel::showPreMeeting(const QString &meetingId, const std::optional<QString> &meetingLink,
                                          const QString &title, const QString &subtitle,
                                          const QString &bigText, const QString &buttonLabel, bool showButton)
{
    m_pendingBundleId.clear();
    m_pendingAppName.clear();
    m_pendingIconPng = mirelIconPng();
    m_pendingTitle = title;
    m_pendingSubtitle = subtitle;
    m_pendingBigText = bigText;
    m_pendingButtonLabel = buttonLabel;
    m_pendingShowButton = showButton;
    m_pendingMeetingId = meetingId;
    m_pendingMeetingLink = meetingLink;
    present();
}

void MeetingDetectedPanel::present()
{
    // A popup engine still held back starts now: its entry runs before the state arrives, so the
    // state is not lost and its view is built for it.
    m_popup.engine->run();
    m_popupChannel.invokeMethod(QStringLiteral("setState"), stateArgs());
    auto *panel = m_popup.panel.data();
    if (!panel)
        return;
    // A starting height until the view reports its own: 220 with the button, 150 without it.
    place(m_pendingShowButton ? 220 : 150);
    if (panel->isVisible()) {
        showNow(); // replaced on screen; the view's report fits the height
        return;
    }
    // The countdown belongs to a panel on screen; it starts in showNow, so time the view spends on
    // layout does not shorten it.
    m_autoDismiss.reset();
    m_showPending = true; // shown when the view reports its height for this state
}

// Reached from present() for a panel already visible and from handlePopupCall once a hidden one
// has its height. Either way the countdown starts afresh: a panel replaced after 10 seconds stays
// 15 more, 25 in all.
void MeetingDetectedPanel::showNow()
{
    m_showPending = false;
    if (auto *panel = m_popup.panel.data())
        panel->show();
    m_autoDismiss.reset();
    // The callback may outlive the panel, so it holds a QPointer, which turns null when the panel
    // is deleted.
    QPointer<MeetingDetectedPanel> self(this);
    // hide() resets m_autoDismiss while this callback is still running, so the clock has to allow
    // a timer to be destroyed from within its own callback.
    m_autoDismiss = m_clock->schedule(kAutoDismiss, false, [self] {
        if (self)
            self->hide();
    });
}

void MeetingDetectedPanel::hide()
{
    // Without this a height report arriving after the dismissal would bring the panel back.
    m_showPending = false;
    m_autoDismiss.reset();
    if (m_popup.panel)
        m_popup.panel->hide();
}

// Values that are not set are left out of the map, not sent as null: before the first request it
// holds just "bundleId", "appName" and "showButton". The meeting id and link are not sent to the
// view; handlePopupCall adds them to the action itself.
QVariantMap MeetingDetectedPanel::stateArgs() const
{
    QVariantMap args{{QStringLiteral("bundleId"), m_pendingBundleId},
                     {QStringLiteral("appName"), m_pendingAppName}};
    if (m_pendingIconPng)
        args.insert(QStringLiteral("iconPng"), *m_pendingIconPng);
    const auto put = [&](const char *key, const std::optional<QString> &value) {
        if (value)
            args.insert(QLatin1String(key), *value);
    };
    put("title", m_pendingTitle);
    put("subtitle", m_pendingSubtitle);
    put("bigText", m_pendingBigText);
    put("buttonLabel", m_pendingButtonLabel);
    args.insert(QStringLiteral("showButton"), m_pendingShowButton);
    return args;
}

void MeetingDetectedPanel::handlePopupCall(const engine::MethodCall &call, engine::MethodResultPtr result)
{
    const engine::ArgReader args(call.arguments);
    if (call.method == QLatin1String("ready")) {
        // The bundle id is filled by show() and cleared by showPreMeeting(), so the state is sent
        // again here for a detected meeting, but not before the first request or for a pre-meeting
        // alert.
        if (!m_pendingBundleId.isEmpty())
            m_popupChannel.invokeMethod(QStringLiteral("setState"), stateArgs());
        result->success();
    } else if (call.method == QLatin1String("action")) {
        QString actionId = args.string(QStringLiteral("actionId"), QStringLiteral("UNKNOWN"));
        // The view uses one id for both kinds of panel. With a meeting id pending, "TAKE_NOTES"
        // leaves as "PRE_MEETING_TAKE_NOTES"; without one it stays as it is, and other ids pass
        // unchanged.
        if (!m_pendingMeetingId.isEmpty() && actionId == QLatin1String("TAKE_NOTES"))
            actionId = QStringLiteral("PRE_MEETING_TAKE_NOTES");
        // If the main channel is not registered the action is dropped, but the panel still hides
        // and the popup still gets its answer.
        if (auto *notifications = SystemNotifications::shared()) {
            MIREL_DETECTION_LOG << "dispatchAction id=" + actionId + " bundle=" + m_pendingBundleId
                                  + " meeting=" + m_pendingMeetingId;
            QVariantMap payload{{QStringLiteral("actionId"), actionId},
                                {QStringLiteral("bundleId"), m_pendingBundleId},
                                {QStringLiteral("appName"), m_pendingAppName},
                                {QStringLiteral("meetingId"), m_pendingMeetingId}};
            if (m_pendingMeetingLink)
                payload.insert(QStringLiteral("meetingLink"), *m_pendingMeetingLink);
            notifications->channel().invokeMethod(QStringLiteral("onNotificationAction"), payload);
        }
        hide();
        result->success();
    } else if (call.method == QLatin1String("dismiss")) {
        hide();
        result->success();
    } else if (call.method == QLatin1String("reportHeight")) {
        const auto height = args.number(QStringLiteral("height"));
        auto *panel = m_popup.panel.data();
        // A missing, zero or negative height is ignored, and a pending show goes on waiting. A
        // height of 187.6 places the panel at 188, before showNow, so it first appears at its
        // final size.
        if (panel && height && *height > 0) {
            place(qRound(*height));
            // For a panel already on screen the report just fits the height and leaves the
            // countdown alone.
            if (m_showPending)
                showNow();
        }
        result->success();
    } else {
        result->notImplemented();
    }
}

void MeetingDetectedPanel::place(int height)
{
    auto *panel = m_popup.panel.data();
    if (!panel)
        return;
    // The frame is always computed from the screen, never read back from the window: before the
    // window manager has mapped a new window its reported position can still be (0, 0).
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        panel->resize(panel->width(), height); // without a screen the kept origin stays
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize size(kMeetingDetectedPanelSpec.size.width(), height);
    // The column callback may be unset, and calling an empty std::function throws, so an empty
    // rectangle stands for "no column".
    const QRect frame(meetingPanelTopLeft(area, m_dockedColumn ? m_dockedColumn() : QRect(), size), size);
    if (panel->geometry() != frame)
        panel->setGeometry(frame);
}

// The outer optional tells whether rendering was tried, the inner one whether it gave bytes. A
// failure is therefore kept as well and not tried again, and stateArgs then leaves out "iconPng".
const std::optional<QByteArray> &MeetingDetectedPanel::mirelIconPng()
{
    if (!m_cachedIcon) {
        // The host's own icon rendered at 64 x 64 pixels, once per process.
        const QIcon icon = applicationIcon();
        // The ratio of 1.0 keeps the picture within 64 pixels a side; on a screen with ratio 2 the
        // default could give 128.
        const QPixmap pixmap = icon.isNull() ? QPixmap() : icon.pixmap(QSize(64, 64), 1.0);
        std::optional<QByteArray> png;
        if (!pixmap.isNull()) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (pixmap.save(&buffer, "PNG"))
                png = bytes;
        }
        m_cachedIcon = png;
    }
    return *m_cachedIcon;
}

} // namespace mirel::host
