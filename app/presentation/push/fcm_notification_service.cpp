/*
 * Takes a dashboard through push set-up and turns what the client delivers into bus events, snack
 * bars and navigation. initFCM awaits its steps in a fixed order, ending with the token save, then
 * attaches the listeners and takes the launch message. Later messages arrive as signals and go
 * through parseFCMAndDoActions; a tap on the resulting snack bar leads by way of
 * handleNotificationOnClick to a meeting request and then a screen. Service and dashboard can both
 * be gone when an await or callback resumes, so these paths test a lifeGuard for the first and a
 * weak PushContext for the second.
 */
#include "presentation/push/fcm_notification_service.h"

#include "data/datasource/local/app_model.h"
#include "data/datasource/remote/meeting_api.h"
#include "data/events/app_events.h"
#include "data/events/event_bus.h"
#include "data/services/meetings_manager.h"
#include "engine/async.h"
#include "engine/engine.h"
#include "ground/records/notification_models.h"
#include "ground/wire/enum_table.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/global_members.h"
#include "presentation/navigation/navigation.h"
#include "presentation/ui_kit/feedback/custom_snack_bar.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"

#include <QLoggingCategory>
#include <QPointer>

namespace mirel {

namespace {

Q_LOGGING_CATEGORY(lcPush, "mirel.fcm")

const char *presence(const std::optional<QString> &token)
{
    return token && !token->isEmpty() ? "present" : "absent";
}

// An expired context and one that is held but no longer mounted count the same: there is no
// dashboard to act for.
bool isLive(const std::weak_ptr<PushContext> &context)
{
    const auto held = context.lock();
    return held && held->mounted;
}

// Each task finishes without suspending and carries the "nothing" answer. initFCM asks isAvailable
// first and returns on false, so it does not reach the other methods of this client.
class UnavailablePushClient final : public PushMessagingClient {
public:
    bool isAvailable() const override { return false; }
    QCoro::Task<> setAutoInitEnabled(bool) override { co_return; }
    QCoro::Task<bool> requestPermission() override { co_return false; }
    QCoro::Task<std::optional<QString>> apnsToken() override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> token() override { co_return std::nullopt; }
    QCoro::Task<std::optional<PushMessage>> initialMessage() override { co_return std::nullopt; }
};

// The engine is held through a QPointer, which turns null when the engine is destroyed. From then
// on each effect does nothing instead of reaching into a dead object.
class EnginePushEffects final : public PushEffects {
public:
    explicit EnginePushEffects(engine::Engine &engine) : m_engine(&engine) {}

    void showInfoSnackBar(const QString &message) override
    {
        if (m_engine)
            showSnackBarInfo(*m_engine, message);
    }
    void showNotificationSnackBar(const QString &title, const QString &body, std::function<void()> onTap) override
    {
        if (m_engine)
            showNotificationSnackBarInfo(*m_engine, title, body, std::move(onTap));
    }
    void setSnackBarLoader(bool on) override
    {
        if (m_engine)
            CustomSnackBar::of(*m_engine).setShowLoader(on);
    }
    void closeSnackBar() override
    {
        if (m_engine)
            CustomSnackBar::of(*m_engine).dismiss();
    }
    // With the engine gone `done` is not called at all, so a caller must not rely on getting an
    // answer.
    void requestMeetingInfo(const QString &meetingId, std::function<void(CalendarMeetingPtr)> done) override
    {
        if (m_engine)
            mirel::requestMeetingInfo(apiContextOf(*m_engine), meetingId, std::move(done));
    }
    void setCurrentMeeting(CalendarMeetingPtr meeting) override
    {
        if (m_engine)
            MeetingsManager::of(*m_engine).currentMeeting = std::move(meeting);
    }
    void openPastMeetingScreen() override
    {
        if (m_engine)
            spawnIgnoringValue(navigateToPastMeetingScreen(AppRouter::of(*m_engine)));
    }
    void openLiveTranscriptScreen() override
    {
        if (m_engine)
            spawnIgnoringValue(navigateToLiveCalendarScreen(AppRouter::of(*m_engine)));
    }

private:
    // Adapts a navigation task, whose route result is of no use here, to the Task<> given to
    // spawn. The task is passed as a parameter of the inner coroutine and not captured: parameters
    // live in the coroutine frame, while captures would die with the temporary lambda at the first
    // suspension.
    static void spawnIgnoringValue(QCoro::Task<QVariant> task)
    {
        spawn(
            [](QCoro::Task<QVariant> t) -> QCoro::Task<> { co_await std::move(t); }(std::move(task)),
            [](std::exception_ptr error) { qCWarning(lcPush).noquote() << "Opening the meeting failed:" << describeError(error); });
    }

    QPointer<engine::Engine> m_engine;
};

} // namespace

// QMap iterates in key order, whatever the order of insertion, and an absent title or body shows
// as an empty value. Data type=T and meeting_id=7 with the title "Hi" and no body gives
// "{meeting_id=7, type=T, title=Hi, body=}".
QString PushMessage::describe() const
{
    QStringList parts;
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        parts << it.key() + u'=' + it.value();
    if (notification)
        parts << QStringLiteral("title=%1").arg(notification->title.value_or(QString()))
              << QStringLiteral("body=%1").arg(notification->body.value_or(QString()));
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

std::shared_ptr<PushMessagingClient> unavailablePushClient()
{
    return std::make_shared<UnavailablePushClient>();
}

std::unique_ptr<PushEffects> enginePushEffects(engine::Engine &engine)
{
    return std::make_unique<EnginePushEffects>(engine);
}

FCMNotificationService::FCMNotificationService(std::shared_ptr<PushMessagingClient> client, AppModel *appModel,
                                               EventBus *bus, std::unique_ptr<PushEffects> effects, QObject *parent)
    : QObject(parent), m_client(std::move(client)), m_appModel(appModel), m_bus(bus), m_effects(std::move(effects))
{
}

FCMNotificationService::~FCMNotificationService() = default;

FCMNotificationService &FCMNotificationService::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<FCMNotificationService>([&engine] {
        // The client is looked up inside the factory, when the service is created. One registered
        // after that is not picked up.
        auto *client = engine.objects().find<std::shared_ptr<PushMessagingClient>>();
        return std::make_unique<FCMNotificationService>(client ? *client : unavailablePushClient(), &AppModel::of(engine),
                                                        &GlobalMembers::of(engine).eventBus(), enginePushEffects(engine));
    });
}

// Each client call is awaited in turn, and the guard is tested after each await before a member is
// touched. An exception from a client call leaves through the returned task and skips the steps
// after it, the listeners included.
QCoro::Task<> FCMNotificationService::initFCM(std::weak_ptr<PushContext> context, TokenCallback onToken)
{
    if (!isLive(context))
        co_return;
    // Returns before the context and callback are stored, so without a push service the members
    // stay as they were. The flag keeps the log to one line even when several dashboards are set
    // up in turn.
    if (!m_client || !m_client->isAvailable()) {
        if (!m_unavailableLogged)
            qCInfo(lcPush) << ">>FCM push messaging is not available on this desktop";
        m_unavailableLogged = true;
        co_return;
    }
    // The listeners follow the newest dashboard.
    m_context = context;
    m_onToken = onToken;
    // Taken before the first await; one guard serves the whole coroutine.
    auto alive = lifeGuard(this);

    auto autoInit = m_client->setAutoInitEnabled(true);
    co_await std::move(autoInit);
    if (!alive)
        co_return;

    auto permission = m_client->requestPermission();
    const bool granted = co_await std::move(permission);
    if (!alive)
        co_return;
    // A denial does not end the set-up: the user sees the hint, and the token and listeners are
    // still handled.
    if (!granted && m_effects)
        m_effects->showInfoSnackBar(kPermissionDenied);

    auto apns = m_client->apnsToken();
    const std::optional<QString> apnsToken = co_await std::move(apns);
    if (!alive)
        co_return;
    qCInfo(lcPush).noquote() << ">>FCM APNS :: " << presence(apnsToken);

    auto fetch = m_client->token();
    const std::optional<QString> token = co_await std::move(fetch);
    if (!alive)
        co_return;
    qCInfo(lcPush).noquote() << ">>FCM token :: " << presence(token);
    auto save = saveFCMTokenAndInfo(token, onToken);
    co_await std::move(save);
    if (!alive)
        co_return;

    // On the first set-up the listeners come after the save, so a token refresh cannot start a
    // second write while that one is running.
    attachListeners();

    if (m_initialMessageTaken)
        co_return;
    // Set before the await, not after it: another initFCM that runs while this one is suspended
    // must not take the launch message too.
    m_initialMessageTaken = true;
    auto launch = m_client->initialMessage();
    const std::optional<PushMessage> initial = co_await std::move(launch);
    if (!alive || !initial)
        co_return;
    qCInfo(lcPush).noquote() << ">>FCM getInitialMessage "
                             << (initial->notification ? initial->notification->title.value_or(QString()) : QString());
    // The launch message counts as already tapped, so it skips the snack bar. It uses this call's
    // context, not m_context, which a newer initFCM may have replaced during the awaits.
    handleNotificationOnClick(context, *initial);
}

// The lambdas read m_context and m_onToken when a signal arrives, not when they are connected;
// that is how a later initFCM redirects them without connecting again. Passing `this` as the
// context object makes Qt drop the connections when the service is destroyed.
void FCMNotificationService::attachListeners()
{
    if (m_listenersAttached)
        return;
    m_listenersAttached = true;
    connect(m_client.get(), &PushMessagingClient::tokenRefreshed, this, [this](const QString &token) {
        qCInfo(lcPush).noquote() << ">>FCM onTokenRefresh :: " << presence(token);
        std::optional<QString> value = token;
        // Copied because initFCM may assign a new m_onToken while the save is suspended; this
        // refresh reports to the callback that was current when it arrived.
        TokenCallback callback = m_onToken;
        auto task = saveFCMTokenAndInfo(std::move(value), std::move(callback));
        // Nobody awaits this task, so its error has to be handled here.
        spawn(std::move(task), [](std::exception_ptr error) {
            qCWarning(lcPush).noquote() << ">>FCM token not saved:" << describeError(error);
        });
    });
    connect(m_client.get(), &PushMessagingClient::messageReceived, this, [this](const PushMessage &message) {
        qCInfo(lcPush).noquote() << ">>FCM onMessage :: " << message.describe();
        if (!isLive(m_context)) {
            qCInfo(lcPush) << ">>FCM message dropped: no dashboard";
            return;
        }
        parseFCMAndDoActions(m_context, message);
    });
    connect(m_client.get(), &PushMessagingClient::messageOpened, this, [](const PushMessage &message) {
        qCInfo(lcPush).noquote() << ">>FCM onMessageOpenedApp " << message.describe();
    });
}

// The callback runs after the write has finished, so whoever hears of a token can count on it
// being stored. With "a" stored, a second "a" returns early, while "b" is written and then
// reported. If the service dies during the write, the callback is skipped.
QCoro::Task<> FCMNotificationService::saveFCMTokenAndInfo(std::optional<QString> token, TokenCallback onToken)
{
    if (!token || !m_appModel)
        co_return;
    const QString value = *token;
    const std::optional<QString> stored = m_appModel->getFCMToken();
    const bool same = stored && *stored == value;
    qCInfo(lcPush).noquote() << ">>FCM token saved and new, are they same ?? " << (same ? "true" : "false");
    if (same)
        co_return;
    auto alive = lifeGuard(this);
    auto write = m_appModel->saveFCMToken(value);
    co_await std::move(write);
    if (!alive)
        co_return;
    if (onToken)
        onToken(value);
}

// A recognised type first fires MeetingStateChangeEvent, then takes its own path: the two update
// types fire one more event and stop, and the remaining types show a snack bar. A missing or
// unknown type ends here without an event.
void FCMNotificationService::parseFCMAndDoActions(std::weak_ptr<PushContext> context, const PushMessage &message)
{
    const std::optional<QString> title = message.notification ? message.notification->title : std::nullopt;
    const std::optional<QString> body = message.notification ? message.notification->body : std::nullopt;
    qCInfo(lcPush).noquote() << ">>FCM notification title : " << title.value_or(QString());
    qCInfo(lcPush).noquote() << ">>FCM notification body : " << body.value_or(QString());
    if (!isLive(context))
        return;
    // QMap::value gives an empty string for a missing key, so contains is asked first to keep "no
    // type" apart from an empty one.
    const std::optional<QString> typeText =
        message.data.contains(QStringLiteral("type")) ? std::optional(message.data.value(QStringLiteral("type"))) : std::nullopt;
    qCInfo(lcPush).noquote() << ">>FCM notification type : " << typeText.value_or(QString());
    const std::optional<NotificationType> type = wire::enumFromWire<NotificationType>(typeText);
    if (!type)
        return;
    if (m_bus)
        m_bus->fire(MeetingStateChangeEvent(*type));
    if (*type == NotificationType::CALENDAR_UPDATE) {
        if (m_bus)
            m_bus->fire(RefreshMeetingsEvent{});
        return;
    }
    if (*type == NotificationType::DASHBOARD_UPDATED) {
        if (m_bus)
            m_bus->fire(DashboardUpdatedEvent{});
        return;
    }
    if (!m_effects)
        return;
    // A message without a notification block shows empty texts rather than nothing: the event
    // is still worth a look.
    auto onTap = [this, alive = lifeGuard(this), type = *type, context, message] {
        // The tap can come long after this call has returned, so the closure holds copies of the
        // message and context, and the guard is tested before a member is read.
        if (!alive || !m_effects)
            return;
        if (type == NotificationType::MEETING_STARTED) {
            // The bar stays open with its loader while the meeting is requested; an answer that
            // carries a meeting closes it.
            m_effects->setSnackBarLoader(true);
            handleNotificationOnClick(context, message);
        } else {
            m_effects->closeSnackBar();
        }
    };
    m_effects->showNotificationSnackBar(title.value_or(QString()), body.value_or(QString()), std::move(onTap));
}

// Common end of a launch message and a tapped snack bar. It reads the type from the data again, so
// it does not depend on parseFCMAndDoActions having run.
void FCMNotificationService::handleNotificationOnClick(std::weak_ptr<PushContext> context, const PushMessage &message)
{
    qCInfo(lcPush).noquote() << ">>FCM notification : "
                             << (message.notification ? PushMessage{{}, message.notification}.describe() : QStringLiteral("none"));
    qCInfo(lcPush).noquote() << ">>FCM data body : " << PushMessage{message.data, std::nullopt}.describe();
    if (!isLive(context))
        return;
    const auto type = wire::enumFromWire<NotificationType>(message.data.value(QStringLiteral("type")));
    const QString meetingId = message.data.value(QStringLiteral("meeting_id"));
    // An unrecognised type is an empty optional, which compares unequal to MEETING_STARTED, so it
    // needs no check of its own.
    if (type == NotificationType::MEETING_STARTED && !meetingId.isEmpty())
        requestMeetingDetailsThenNavigateLiveScreen(context, meetingId);
}

void FCMNotificationService::requestMeetingDetailsThenNavigateLiveScreen(std::weak_ptr<PushContext> context,
                                                                         const QString &meetingId)
{
    if (!m_effects)
        return;
    m_effects->requestMeetingInfo(meetingId, [this, alive = lifeGuard(this), context](CalendarMeetingPtr meeting) {
        if (!alive || !meeting || !m_effects)
            return;
        m_effects->closeSnackBar();
        // The open calls take no meeting, so the current one has to be set before either of them.
        // It is set even when the dashboard has gone and no screen follows.
        m_effects->setCurrentMeeting(meeting);
        // An unset flag counts as false: without a transcript known to be available no screen
        // opens, and one not known to be finished opens the live screen.
        if (!isLive(context) || !meeting->transcriptAvailable.value_or(false))
            return;
        if (meeting->transcriptFinished.value_or(false))
            m_effects->openPastMeetingScreen();
        else
            m_effects->openLiveTranscriptScreen();
    });
}

} // namespace mirel
