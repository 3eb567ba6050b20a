/*
 * Turns recording and meeting events into requests to the notification facility, and its responses
 * into callbacks. The show and cancel methods choose an id and texts, then go through `post()` or
 * `withdraw()`, where a missing facility and exceptions are absorbed. In the other direction the
 * facility's `responded` signal reaches `handleResponse()`, which picks a callback by action and
 * id. Meeting ids are hashed into notification ids, so a withdrawal needs only the meeting id and
 * no table of posted notifications.
 */
#include "data/services/local_notification_handler.h"

#include "engine/async.h"
#include "engine/engine.h"
#include "engine/facilities/notification_facility.h"
#include "engine/facilities/window_facility.h"

#include <QLoggingCategory>
#include <QUrl>

namespace mirel {

namespace {

Q_LOGGING_CATEGORY(lcNotifications, "mirel.notifications")

const QString kRecordingPaused = QStringLiteral("Recording paused");

void logFailure(const char *what, std::exception_ptr error)
{
    qCWarning(lcNotifications).noquote() << "Notification" << what << "failed:" << describeError(error);
}

bool isWebLink(const QString &link)
{
    const QUrl url(link);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

} // namespace

// `facility` may be null. The handler shares ownership, so the facility can outlive it; with
// `this` as the connection's context, the connection ends with the handler.
LocalNotificationHandler::LocalNotificationHandler(std::shared_ptr<engine::NotificationFacility> facility,
                                                   QObject *parent)
    : QObject(parent), m_facility(std::move(facility))
{
    if (m_facility)
        connect(m_facility.get(), &engine::NotificationFacility::responded, this,
                &LocalNotificationHandler::handleResponse);
}

LocalNotificationHandler::~LocalNotificationHandler() = default;

LocalNotificationHandler &LocalNotificationHandler::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<LocalNotificationHandler>([&engine] {
        const auto *facilities = engine.objects().find<engine::PlatformFacilities>();
        return std::make_unique<LocalNotificationHandler>(facilities ? facilities->notifications : nullptr);
    });
}

QCoro::Task<bool> LocalNotificationHandler::initNotifications()
{
    if (m_initialised)
        co_return false;
    // Stays set when there is no facility or set-up throws, so nothing is retried and
    // `isInitialised()` only tells that set-up was attempted.
    m_initialised = true;
    if (!m_facility)
        co_return false;
    auto alive = lifeGuard(this);
    const QList<engine::NotificationCategory> categories{
        {kJoinTakeNotesCategory, {{kTakeNotesAction, QStringLiteral("Join and take notes")}}},
        {kTakeNotesCategory, {{kTakeNotesAction, QStringLiteral("Take notes")}}},
    };
    try {
        auto task = m_facility->initialize(categories);
        const bool shown = co_await std::move(task);
        co_return shown;
    } catch (...) {
        logFailure("set-up", std::current_exception());
    }
    co_return false;
}

QCoro::Task<> LocalNotificationHandler::showRecordingNotification(bool paused, bool pausedDueToInterruption)
{
    // An interruption outranks `paused`: (false, true) still gives the paused title, with the body
    // that asks to open the app.
    QString title = paused || pausedDueToInterruption ? kRecordingPaused : QStringLiteral("Recording in progress");
    QString body = pausedDueToInterruption ? QStringLiteral("Open app to resume recording")
                                           : QStringLiteral("Tap here to check");
    co_await post(kRecordingNotificationId, std::move(title), std::move(body), false);
}

QCoro::Task<> LocalNotificationHandler::showInterruptionNotification(bool ended)
{
    QString body = ended ? QStringLiteral("Press resume to continue recording")
                         : QStringLiteral("Recording paused due to interruption");
    co_await post(kRecordingNotificationId, kRecordingPaused, std::move(body), false);
}

QCoro::Task<> LocalNotificationHandler::showTimerWarningNotification(QString title, QString body)
{
    co_await post(kTimerWarningNotificationId, std::move(title), std::move(body), true);
}

QCoro::Task<> LocalNotificationHandler::cancelRecordingNotification()
{
    co_await withdraw(kRecordingNotificationId);
}

QCoro::Task<> LocalNotificationHandler::cancelPreMeetingNotifications(QString meetingId)
{
    // The handler may be destroyed while the first withdrawal is awaited, and the second one reads
    // `m_facility`, hence the check between them. A failed first withdrawal does not stop the
    // second, since `withdraw()` swallows it.
    auto alive = lifeGuard(this);
    co_await withdraw(notificationIdFor(meetingId, 0));
    if (!alive)
        co_return;
    co_await withdraw(notificationIdFor(meetingId, 1));
}

QCoro::Task<> LocalNotificationHandler::post(int id, QString title, QString body, bool sound)
{
    if (!m_facility)
        co_return;
    engine::NotificationRequest request;
    request.id = id;
    request.title = std::move(title);
    request.body = std::move(body);
    request.sound = sound;
    try {
        // Called inside the try, so an exception thrown by `show()` itself is logged like one from
        // its task.
        auto task = m_facility->show(std::move(request));
        co_await std::move(task);
    } catch (...) {
        logFailure("post", std::current_exception());
    }
}

QCoro::Task<> LocalNotificationHandler::withdraw(int id)
{
    if (!m_facility)
        co_return;
    try {
        auto task = m_facility->cancel(id);
        co_await std::move(task);
    } catch (...) {
        logFailure("withdrawal", std::current_exception());
    }
}

// Hash and kind occupy separate bits, so one meeting's kinds never share an id. An empty meeting
// id leaves the hash at 0x811C9DC5: kind 0 gives 0x1C9DC5 and kind 1 gives 0x11C9DC5. The result
// must stay stable, because cancelling recomputes the id used for posting.
int LocalNotificationHandler::notificationIdFor(const QString &meetingId, int kind)
{
    quint32 hash = 2166136261u;
    for (const char byte : meetingId.toUtf8()) {
        // Without the cast, a byte of 0x80 or more would be sign-extended where `char` is signed,
        // changing the upper bits and so the id.
        hash ^= static_cast<quint8>(byte);
        hash *= 16777619u;
    }
    return static_cast<int>((hash & 0xFFFFFFu) | (static_cast<quint32>(kind) << 24));
}

std::optional<std::pair<QString, std::optional<QString>>>
LocalNotificationHandler::parsePreMeetingPayload(const std::optional<QString> &payload)
{
    if (!payload || payload->isEmpty())
        return std::nullopt;
    // Only the first bar splits: "m1|a|b" gives the id "m1" and the link "a|b", while "m1|" gives
    // the id without a link and "|a" gives nothing.
    const qsizetype bar = payload->indexOf(QLatin1Char('|'));
    if (bar < 0)
        return std::pair{*payload, std::optional<QString>()};
    QString meetingId = payload->left(bar);
    if (meetingId.isEmpty())
        return std::nullopt;
    QString link = payload->mid(bar + 1);
    return std::pair{std::move(meetingId), link.isEmpty() ? std::nullopt : std::optional<QString>(std::move(link))};
}

void LocalNotificationHandler::handleResponse(const engine::NotificationResponse &response)
{
    // The action alone decides here; the notification id is not compared, as it varies with the
    // meeting.
    if (response.actionId == kTakeNotesAction) {
        const auto parsed = parsePreMeetingPayload(response.payload);
        if (!parsed || !m_takeNotes)
            return;
        std::optional<QString> link = parsed->second;
        // Only the link is dropped; the callback still runs with the meeting id, so notes can be
        // taken without it.
        if (link && !isWebLink(*link)) {
            qCWarning(lcNotifications) << "Take-notes link dropped: only http and https links open";
            link.reset();
        }
        // The callback may clear itself; call a copy.
        const auto callback = m_takeNotes;
        callback(parsed->first, link);
        return;
    }
    // An empty action id means the notification itself was tapped. A tap on the timer warning
    // (1002) matches neither branch and does nothing.
    if (response.actionId.isEmpty() && response.id == kRecordingNotificationId && m_recordingTap) {
        const auto callback = m_recordingTap;
        callback();
    }
}

void LocalNotificationHandler::setPreMeetingTakeNotesCallback(PreMeetingTakeNotesCallback callback)
{
    m_takeNotes = std::move(callback);
}

void LocalNotificationHandler::setRecordingNotificationTapCallback(RecordingTapCallback callback)
{
    m_recordingTap = std::move(callback);
}

} // namespace mirel
