/*
 * Links the host's meeting detection to recording: a detected application leads to a panel, the
 * panel's answer starts a recording, and the application's release ends it. Calls arrive on two
 * channels, one for detection and one for notifications, and are handled once start has installed
 * the handlers. The bundle the user answered for is the shared state: the notification handler
 * stores it, and the release handler or the recording's end event clears it. Bundle ids are
 * reduced to a canonical form before they are compared or stored.
 */
#include "wiring/recording/meeting_detection_service.h"

#include "data/events/app_events.h"
#include "engine/async.h"
#include "engine/channel_await.h"
#include "engine/channel_value.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "engine/facilities/window_facility.h"
#include "engine/method_channel.h"
#include "presentation/navigation/global_members.h"

#include <QDebug>

namespace mirel {

namespace {

// Gives empty text for a success, so callers check isSuccess first and use this only for the log.
QString describe(const engine::Reply &reply)
{
    switch (reply.kind) {
    case engine::Reply::Kind::Error:
        return reply.errorMessage.isEmpty() ? reply.errorCode : reply.errorCode + QStringLiteral(": ") + reply.errorMessage;
    case engine::Reply::Kind::NotImplemented:
        return QStringLiteral("not implemented");
    case engine::Reply::Kind::MissingHandler:
        return QStringLiteral("no handler");
    case engine::Reply::Kind::Success:
        break;
    }
    return {};
}

// Failures of the detection flows are logged and go no further.
void logOnly(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("MeetingDetection: ") + QString::fromUtf8(e.what());
    } catch (...) {
        qDebug().noquote() << QStringLiteral("MeetingDetection: unknown failure");
    }
}

// The arguments are taken by value so that they stay valid while the reply is awaited. The channel
// is only pointed to and belongs to the service.
QCoro::Task<> showPanel(engine::MethodChannel *channel, QVariantMap arguments)
{
    const engine::Reply reply = co_await engine::invokeAndWait(*channel, QStringLiteral("showMeetingDetected"), arguments);
    if (!reply.isSuccess())
        qDebug().noquote() << QStringLiteral("MeetingDetection: show notification failed: ") + describe(reply);
}

void focusMainWindow(engine::Engine &engine)
{
    // Looks the facilities up without creating them; when there are none, the focus is skipped and
    // the caller carries on.
    const auto *facilities = engine.objects().find<engine::PlatformFacilities>();
    if (!facilities || !facilities->window) {
        qDebug().noquote() << QStringLiteral("MeetingDetection: focus failed: no window facility");
        return;
    }
    try {
        facilities->window->show();
        facilities->window->focus();
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("MeetingDetection: focus failed: ") + QString::fromUtf8(e.what());
    }
}

} // namespace

const QHash<QString, QString> &MeetingDetectionService::knownApplications()
{
    // Keyed by canonical id and matched with case, so look up only what canonicalBundle returns.
    static const QHash<QString, QString> table{
        {QStringLiteral("com.google.Chrome"), QStringLiteral("Chrome")},
        {QStringLiteral("com.apple.Safari"), QStringLiteral("Safari")},
        {QStringLiteral("com.microsoft.edgemac"), QStringLiteral("Microsoft Edge")},
        {QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox")},
        {QStringLiteral("us.zoom.xos"), QStringLiteral("Zoom")},
        {QStringLiteral("com.microsoft.teams"), QStringLiteral("Microsoft Teams")},
        {QStringLiteral("com.microsoft.teams2"), QStringLiteral("Microsoft Teams")},
        {QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("Slack")},
        {QStringLiteral("com.hnc.Discord"), QStringLiteral("Discord")},
        {QStringLiteral("com.brave.Browser"), QStringLiteral("Brave")},
        {QStringLiteral("company.thebrowser.Browser"), QStringLiteral("Arc")},
        {QStringLiteral("com.cisco.webexmeetingsapp"), QStringLiteral("Webex")},
        {QStringLiteral("com.skype.skype"), QStringLiteral("Skype")},
        {QStringLiteral("com.apple.facetime"), QStringLiteral("FaceTime")},
        {QStringLiteral("net.whatsapp.WhatsApp"), QStringLiteral("WhatsApp")},
    };
    return table;
}

// Maps helper processes to their application, so that detection, release and answer agree on one
// id. "com.google.Chrome.helper.Renderer" has ".helper" at 17 and becomes "com.google.Chrome".
QString MeetingDetectionService::canonicalBundle(const QString &bundleId)
{
    const int helper = bundleId.toLower().indexOf(QLatin1String(".helper"));
    // Greater than 0, not merely found: an id that begins with ".helper" would otherwise be cut to
    // nothing.
    if (helper > 0)
        return bundleId.left(helper);
    // These ids do not contain Safari's own id as a prefix to cut back to, so they are mapped by
    // name.
    if (bundleId.startsWith(QLatin1String("com.apple.WebKit.")) || bundleId == QLatin1String("com.apple.SafariViewService"))
        return QStringLiteral("com.apple.Safari");
    return bundleId;
}

QString MeetingDetectionService::displayName(const QString &canonical, const QString &rawBundleId, const QString &appName)
{
    if (const auto known = knownApplications().find(canonical); known != knownApplications().end())
        return *known;
    // An application name equal to the raw id says nothing new; handleDetection passes exactly
    // that when the host sends no name. The last part of the id is used then, so
    // "org.example.Meet" shows as "Meet".
    if (!appName.isEmpty() && appName != rawBundleId)
        return appName;
    return canonical.section(QLatin1Char('.'), -1);
}

MeetingDetectionService &MeetingDetectionService::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<MeetingDetectionService>(
        [&engine] { return std::make_unique<MeetingDetectionService>(engine); });
}

MeetingDetectionService::MeetingDetectionService(engine::Engine &engine)
    : m_engine(engine)
    , m_detection(std::make_unique<engine::MethodChannel>(engine.messenger(), QString::fromLatin1(kDetectionChannel),
                                                          engine::Side::Logic))
    , m_notifications(std::make_unique<engine::MethodChannel>(
          engine.messenger(), QString::fromLatin1(kNotificationsChannel), engine::Side::Logic))
{
    // A take-notes answer belongs to the recording it starts: that recording's end forgets it, so
    // a later recording started by other means is not ended by the application's release.
    EventBus &bus = GlobalMembers::of(engine).eventBus();
    m_startSub = bus.on<LiveRecordingStartEvent>(this, [this](const LiveRecordingStartEvent &) {
        // Without a stored answer the recording was started by other means and is not claimed.
        if (m_takeNotesBundle)
            m_takeNotesOwnsRecording = true;
    });
    const auto ended = [this] {
        // An answer whose recording has not started yet survives here, so the end of an earlier
        // recording does not discard it.
        if (m_takeNotesOwnsRecording) {
            m_takeNotesOwnsRecording = false;
            m_takeNotesBundle.reset();
        }
    };
    m_stopSub = bus.on<LiveRecordingStopEvent>(this, [ended](const LiveRecordingStopEvent &) { ended(); });
    m_cancelSub = bus.on<LiveRecordingCancelEvent>(this, [ended](const LiveRecordingCancelEvent &) { ended(); });
}

MeetingDetectionService::~MeetingDetectionService()
{
    // Both handlers capture this object, so they are removed before it goes.
    if (m_detection)
        m_detection->setMethodCallHandler({});
    if (m_notifications)
        m_notifications->setMethodCallHandler({});
}

QCoro::Task<> MeetingDetectionService::start()
{
    if (m_started)
        co_return;
    // Set before the first await, so a second call made while the permission is still pending
    // returns at once.
    m_started = true;
    // Both handlers are in place before monitoring is requested, so a detection reported straight
    // away finds its receiver.
    m_detection->setMethodCallHandler(
        [this](const engine::MethodCall &call, engine::MethodResultPtr result) { handleDetection(call, result); });
    m_notifications->setMethodCallHandler(
        [this](const engine::MethodCall &call, engine::MethodResultPtr result) { handleNotification(call, result); });

    auto alive = lifeGuard(this);
    const engine::Reply permission = co_await engine::invokeAndWait(*m_notifications, QStringLiteral("requestPermission"));
    if (!alive)   // the engine went away while the permission was asked for
        co_return;
    // A refused or failed permission request is only logged; monitoring is started all the same.
    if (!permission.isSuccess())
        qDebug().noquote() << QStringLiteral("MeetingDetection: requestPermission failed: ") + describe(permission);
    const engine::Reply monitoring = co_await engine::invokeAndWait(*m_detection, QStringLiteral("startMonitoring"));
    if (monitoring.isSuccess())
        qDebug().noquote() << QStringLiteral("🪧 MeetingDetectionService started");
    else
        qDebug().noquote() << QStringLiteral("MeetingDetection: startMonitoring failed: ") + describe(monitoring);
}

QCoro::Task<> MeetingDetectionService::stop()
{
    if (!m_started)
        co_return;
    // Lowered before the request, so start can be called again. The handlers stay installed, and
    // calls that still arrive are handled.
    m_started = false;
    (void)co_await engine::invokeAndWait(*m_detection, QStringLiteral("stopMonitoring"));
}

QCoro::Task<> MeetingDetectionService::showPreMeetingAlert(QString meetingId, std::optional<QString> meetingLink,
                                                           QString title, QString subtitle, QString bigText,
                                                           QString buttonLabel, bool showButton)
{
    // A missing link travels as empty text; handleNotification turns empty text back into no link.
    const QVariantMap arguments{
        {QStringLiteral("meetingId"), meetingId},
        {QStringLiteral("meetingLink"), meetingLink.value_or(QString())},
        {QStringLiteral("title"), title},
        {QStringLiteral("subtitle"), subtitle},
        {QStringLiteral("bigText"), bigText},
        {QStringLiteral("buttonLabel"), buttonLabel},
        {QStringLiteral("showButton"), showButton},
    };
    const engine::Reply reply = co_await engine::invokeAndWait(*m_notifications, QStringLiteral("showPreMeetingAlert"), arguments);
    if (!reply.isSuccess())
        qDebug().noquote() << QStringLiteral("MeetingDetection: showPreMeetingAlert failed: ") + describe(reply);
}

bool MeetingDetectionService::recordingActive() const
{
    // With no callback set, no recording counts as active: panels are shown and a release ends
    // nothing.
    return m_activity.isRecordingActive && m_activity.isRecordingActive();
}

void MeetingDetectionService::handleDetection(const engine::MethodCall &call, engine::MethodResultPtr result)
{
    const engine::ArgReader args(call.arguments);
    if (call.method == QLatin1String("onMeetingAppDetected")) {
        const QString bundleId = args.string(QStringLiteral("bundleId"));
        onMeetingAppDetected(bundleId, args.string(QStringLiteral("appName"), bundleId));
    } else if (call.method == QLatin1String("onMeetingAppEnded")) {
        onMeetingAppEnded(args.string(QStringLiteral("bundleId")));
    }
    // Unknown methods get the same empty success as the two known ones.
    result->success();
}

void MeetingDetectionService::onMeetingAppDetected(const QString &bundleId, const QString &appName)
{
    const QString canonical = canonicalBundle(bundleId);
    // Tested before the time is noted, so a detection during a recording does not hold back the
    // panel after it ends.
    if (recordingActive())
        return;
    const QDateTime now = engine::clockOf(m_engine).now();
    // The window runs per application from the last panel requested. Detections dropped here do
    // not renew it, so repeated reports cannot postpone the next panel indefinitely.
    if (const auto last = m_lastPanel.find(canonical);
        last != m_lastPanel.end() && last->msecsTo(now) < kPanelWindowMs)
        return;
    // Noted before the host answers, so a panel that fails to show still uses up the window.
    m_lastPanel.insert(canonical, now);
    const QVariantMap arguments{{QStringLiteral("bundleId"), canonical},
                                {QStringLiteral("appName"), displayName(canonical, bundleId, appName)}};
    spawn(showPanel(m_notifications.get(), arguments), logOnly);
}

void MeetingDetectionService::onMeetingAppEnded(const QString &bundleId)
{
    if (bundleId.isEmpty())
        return;
    const QString canonical = canonicalBundle(bundleId);
    // A release ends the waiting window, so the application's next detection can bring up a panel
    // at once, whether or not this release ends a recording.
    m_lastPanel.remove(canonical);
    if (!m_takeNotesBundle || *m_takeNotesBundle != canonical)
        return;
    // The answer is kept when nothing is being recorded, as the requested recording may not have
    // begun yet.
    if (!recordingActive())
        return;
    qDebug().noquote() << QStringLiteral("🛑 Meeting app released mic — auto-stopping recording");
    // Cleared before the recording is ended, so the stop event that follows finds no claim left,
    // and a repeated release ends nothing more.
    m_takeNotesBundle.reset();
    m_takeNotesOwnsRecording = false;
    // The window is brought forward first; a failure there is logged and does not keep the
    // recording from ending.
    focusMainWindow(m_engine);
    if (m_activity.endRecordingFromActivity)
        m_activity.endRecordingFromActivity();
}

void MeetingDetectionService::handleNotification(const engine::MethodCall &call, engine::MethodResultPtr result)
{
    // Answered before any work, so the host's reply does not depend on how the action turns out.
    result->success();
    if (call.method != QLatin1String("onNotificationAction"))
        return;
    const engine::ArgReader args(call.arguments);
    const QString actionId = args.string(QStringLiteral("actionId"));
    if (actionId == QLatin1String("TAKE_NOTES")) {
        const QString bundle = canonicalBundle(args.string(QStringLiteral("bundleId")));
        // The newest answer replaces an earlier one. Without a bundle id none is stored, and the
        // recording will not be ended by an application's release.
        m_takeNotesBundle = bundle.isEmpty() ? std::nullopt : std::optional<QString>(bundle);
        // Reset before the flow starts: the claim is made by the next start event, which must not
        // be overwritten afterwards.
        m_takeNotesOwnsRecording = false;
        startRecordingFlow();
    } else if (actionId == QLatin1String("PRE_MEETING_TAKE_NOTES")) {
        const QString meetingId = args.string(QStringLiteral("meetingId"));
        std::optional<QString> link = args.optionalString(QStringLiteral("meetingLink"));
        if (link && link->isEmpty())
            link.reset();
        // Optional callback; while it is unset the action has no effect. This path stores no
        // bundle, so it adds no automatic end.
        if (preMeetingTakeNotes)
            preMeetingTakeNotes(meetingId, link);
    }
}

void MeetingDetectionService::startRecordingFlow()
{
    // Only a request: the service learns that a recording has really begun from
    // LiveRecordingStartEvent on the same bus.
    GlobalMembers::of(m_engine).eventBus().fire(TrayStartRecordingRequestEvent{});
}

} // namespace mirel
