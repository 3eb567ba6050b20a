/*
 * Keeps the tray icon, title and menu state, the recording pill and the pre-meeting alerts in step
 * with the user's meetings and the current recording, and turns tray, pill and notification
 * actions into links, navigation or bus events. Meetings come from its own fetches or from lists
 * the application has loaded, recording state from the recording screens; both are stored first
 * and then pushed through the native bridges. A refresh counter and a login counter decide whether
 * a fetched result may still be applied. Coroutines that touch the service after an await check a
 * life guard first, as it may be gone by then.
 */
#include "wiring/desktop/desktop_services.h"

#include "wiring/desktop/pre_meeting_reminders.h"
#include "presentation/recording/recording_coordinator.h"
#include "data/services/local_notification_handler.h"
#include "wiring/recording/meeting_detection_service.h"
#include "wiring/desktop/tray_bridges.h"
#include "ground/di/service_locator.h"
#include "presentation/navigation/global_members.h"
#include "wiring/lifecycle/quit_coordinator.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/navigation.h"
#include "ground/uncaught_errors.h"
#include "data/datasource/local/app_model.h"
#include "data/events/app_events.h"
#include "data/repositories/meetings_repository.h"
#include "engine/async.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "engine/facilities/window_facility.h"
#include "data/network/dio_api_client.h"
#include "presentation/meetings/meeting_links.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

namespace mirel {

namespace {

constexpr auto kRebuildInterval = std::chrono::seconds(60);
constexpr int kUpcomingLimit = 25;
const char *const kTrayIconResource = ":/Mirel/assets/desktop/tray_icon.png";

// Holds the engine weakly: a task may fail after the engine is destroyed, and its error is then
// dropped.
ErrorSink sinkOf(engine::Engine &engine)
{
    QPointer<engine::Engine> weak(&engine);
    return [weak](std::exception_ptr error) {
        if (weak)
            weak->reportUncaught(error);
    };
}

} // namespace

DesktopTrayService::DesktopTrayService(engine::Engine &engine) : m_engine(engine) {}

// Looks the other services up with find, so one that is not registered is skipped during teardown.
DesktopTrayService::~DesktopTrayService()
{
    // The callbacks handed out point here.
    if (auto *detection = m_engine.objects().find<MeetingDetectionService>())
        detection->preMeetingTakeNotes = {};
    if (auto *notifications = m_engine.objects().find<LocalNotificationHandler>()) {
        notifications->setPreMeetingTakeNotesCallback({});
        notifications->setRecordingNotificationTapCallback({});
    }
}

// One service per engine, made on first request. The factory also hooks up the recording surfaces,
// so their reports arrive even if initialize has not run yet.
DesktopTrayService &DesktopTrayService::instance(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<DesktopTrayService>([&engine] {
        // The recording screens' reports reach this service through the engine's surfaces.
        engine::Engine *e = &engine;
        RecordingSurfaces &surfaces = RecordingSurfaces::of(engine);
        // The service does not exist yet at this point, so the callback captures the engine and
        // looks the service up when a report comes in.
        surfaces.setState = [e](qint64 seconds, bool paused, bool recording) {
            spawn(DesktopTrayService::instance(*e).setRecordingState(seconds, paused, recording),
                  [e](std::exception_ptr error) { e->reportUncaught(error); });
        };
        surfaces.setTitle = [e](const QString &title) {
            spawn(DesktopTrayService::instance(*e).setRecordingTitle(title), uncaughtErrorSink(*e));
        };
        return std::make_unique<DesktopTrayService>(engine);
    });
}

// Both a user and a token are required; a missing model counts as signed out.
bool DesktopTrayService::signedIn() const
{
    auto *model = m_engine.objects().find<AppModel>();
    return model && model->getUser() && model->getAppToken();
}

MeetingsRepository *DesktopTrayService::repository()
{
    // An override wins over the cached repository. Otherwise one is built from the engine's API
    // client on first use and kept for later fetches.
    if (m_repositoryOverride)
        return m_repositoryOverride;
    if (!m_repository)
        m_repository = std::make_unique<MeetingsRepositoryImpl>(ServiceLocator::of(m_engine).get<ApiClient>());
    return m_repository.get();
}

// --- lifecycle

QCoro::Task<> DesktopTrayService::initialize(AppRouter &router)
{
    if (m_initialized)
        co_return;
    auto alive = lifeGuard(this);
    m_router = &router;
    // Set before the first await, so a second call that arrives while the icon is being installed
    // returns at once.
    m_initialized = true;

    if (auto *facilities = m_engine.objects().find<engine::PlatformFacilities>(); facilities && facilities->window)
        facilities->window->ensureInitialized();

    const QString version = QCoreApplication::applicationVersion();
    m_appVersion = version.isEmpty() ? std::nullopt : std::optional<QString>(version);

    co_await installTrayIcon();
    if (!alive)
        co_return;

    TrayNativeMacosBridge::instance(m_engine).setActionHandler(
        [this](const QString &key, const QVariantMap &) { handleActionKey(key); });
    // Pill keys are translated to tray action keys, so the pill and the tray menu share one
    // handler.
    RecordingPillNativeBridge::instance(m_engine).setActionHandler(
        [this](const QString &key) { handleActionKey(tray::pillKeyToActionKey(key)); });

    auto &notifications = LocalNotificationHandler::of(m_engine);
    spawn(notifications.initNotifications(), sinkOf(m_engine));
    notifications.setPreMeetingTakeNotesCallback(
        [this](const QString &meetingId, const std::optional<QString> &link) { handleJoinAndTakeNotesAction(meetingId, link); });
    notifications.setRecordingNotificationTapCallback([this] { handleRecordingNotificationTap(); });
    auto &detection = MeetingDetectionService::of(m_engine);
    detection.preMeetingTakeNotes = [this](const QString &meetingId, const std::optional<QString> &link) {
        handleJoinAndTakeNotesAction(meetingId, link);
    };
    // These two callbacks capture the engine rather than this service, so they do not depend on
    // its lifetime and need no clearing in the destructor.
    detection.setRecordingActivity({[engine = &m_engine] { return RecordingCoordinator::instance(*engine).isRecordingActive(); },
                                    [engine = &m_engine] { RecordingCoordinator::instance(*engine).endRecordingFromActivity(); }});
    // dispose cancels the reminders but keeps the object, so a later initialize reuses it. Its
    // callbacks reach the detection and notification services through the engine.
    if (!m_reminders) {
        m_reminders = std::make_unique<PreMeetingReminders>(
            engine::clockOf(m_engine),
            [engine = &m_engine](const PreMeetingReminders::Alert &alert) {
                spawn(MeetingDetectionService::of(*engine).showPreMeetingAlert(alert.meetingId, alert.meetingLink, alert.title,
                                                                              alert.subtitle, alert.bigText,
                                                                              alert.buttonLabel, alert.showButton),
                      sinkOf(*engine));
            },
            [engine = &m_engine](const QString &meetingId) {
                spawn(LocalNotificationHandler::of(*engine).cancelPreMeetingNotifications(meetingId), sinkOf(*engine));
            });
    }

    if (auto *model = m_engine.objects().find<AppModel>())
        m_authConnection = connect(model, &AppModel::isLoggedInChanged, this, [this] { onAuthChanged(); });

    // Detection starts only after its callbacks are set, so an alert it raises finds its handlers
    // in place.
    spawn(detection.start(), sinkOf(m_engine));
    startRefresh();

    auto &bus = GlobalMembers::of(m_engine).eventBus();
    m_refreshSubscription = bus.on<RefreshMeetingsEvent>(this, [this](const RefreshMeetingsEvent &) { startRefresh(); });
    m_loadedSubscription = bus.on<MeetingsLoadedEvent>(this, [this](const MeetingsLoadedEvent &event) {
        onMeetingsLoadedFromApp(event.ongoingMeetings, event.upcomingMeetings);
    });

    // The title is computed from the current time, so it goes stale even when the meetings stay
    // the same. This tick redraws from the stored snapshot and fetches nothing.
    m_refreshTimer = engine::clockOf(m_engine).schedule(kRebuildInterval, true, [this] { startRebuild(); });
}

QCoro::Task<> DesktopTrayService::dispose()
{
    if (!m_initialized)
        co_return;
    // The subscriptions and the timer end before the await below, so neither can start another
    // refresh or rebuild while detection is stopping.
    m_refreshSubscription.cancel();
    m_loadedSubscription.cancel();
    if (m_refreshTimer) {
        m_refreshTimer->cancel();
        m_refreshTimer.reset();
    }
    auto alive = lifeGuard(this);
    co_await MeetingDetectionService::of(m_engine).stop();
    if (!alive)
        co_return;
    if (m_reminders)
        m_reminders->cancelAll();
    auto &notifications = LocalNotificationHandler::of(m_engine);
    notifications.setPreMeetingTakeNotesCallback({});
    notifications.setRecordingNotificationTapCallback({});
    MeetingDetectionService::of(m_engine).preMeetingTakeNotes = {};
    disconnect(m_authConnection);
    // Lets initialize run again and turns a further dispose into a no-op.
    m_initialized = false;
}

// --- snapshot

void DesktopTrayService::startRefresh()
{
    spawn(refreshSnapshot(), sinkOf(m_engine));
}

void DesktopTrayService::startRebuild()
{
    spawn(rebuildMenuAndTitle(), sinkOf(m_engine));
}

void DesktopTrayService::onAuthChanged()
{
    // Raised before the new refresh starts, so a fetch begun under the previous login no longer
    // matches its epoch and is dropped.
    ++m_authEpoch;
    startRefresh();
}

// Takes a number from m_refreshSeq at the start and applies its result only if that number is
// still the latest. If refresh 5 starts while refresh 4 is waiting, 4 finds 5 in the counter when
// it resumes and leaves the snapshot, alerts and menu to 5.
QCoro::Task<> DesktopTrayService::refreshSnapshot()
{
    auto alive = lifeGuard(this);
    const quint64 seq = ++m_refreshSeq;
    const quint64 epoch = m_authEpoch;
    m_authenticated = signedIn();
    // Signed out, no request is made: the snapshot is emptied and pending alerts are cancelled, so
    // the former user's meetings leave the menu at once.
    if (!m_authenticated) {
        m_snapshot = {};
        if (m_reminders)
            m_reminders->cancelAll();
        co_await rebuildMenuAndTitle();
        co_return;
    }

    MeetingsRepository *repo = repository();
    QList<CalendarMeetingPtr> ongoing;
    Meetings upcoming;
    std::exception_ptr failure;
    // Both requests are under way before either is awaited.
    auto ongoingTask = repo->fetchOngoingMeetings();
    auto upcomingTask = repo->fetchUpcomingMeetings(kUpcomingLimit);
    // Each task has its own try block, so the second is still awaited when the first fails. Only
    // the first failure is kept for the log.
    try {
        ongoing = co_await std::move(ongoingTask);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        upcoming = co_await std::move(upcomingTask);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // Checked after both awaits, since a newer refresh, a list from the application or a login
    // change may have come in between. The signed-in test also covers a session that ended
    // meanwhile.
    if (seq != m_refreshSeq || epoch != m_authEpoch || !signedIn()) {
        qDebug().noquote() << "[Tray] dropped a superseded meeting refresh";
        co_return;
    }
    // A failed fetch keeps the previous snapshot, and the alerts and the menu are then rebuilt
    // from it. A failure of either request discards the other's result too, so the two lists are
    // never mixed from different fetches.
    if (failure)
        qWarning().noquote() << "[Tray] meeting refresh failed: " + describeError(failure);
    else
        m_snapshot = tray::applyMeetings(ongoing, upcoming.meetings, engine::clockOf(m_engine).now());
    scheduleAlerts();
    co_await rebuildMenuAndTitle();
}

// Replaces the snapshot without a request of its own. Lists that arrive while signed out are
// ignored, so they cannot refill a menu that signing out has emptied.
void DesktopTrayService::onMeetingsLoadedFromApp(const QList<CalendarMeetingPtr> &ongoing,
                                                 const QList<CalendarMeetingPtr> &upcoming)
{
    if (!signedIn())
        return;
    // A list the application just loaded is newer than any fetch still under way.
    ++m_refreshSeq;
    m_authenticated = true;
    m_snapshot = tray::applyMeetings(ongoing, upcoming, engine::clockOf(m_engine).now());
    scheduleAlerts();
    startRebuild();
}

// Passes the whole of today's list each time; meetings of tomorrow or later get no alert until a
// new snapshot places them under today.
void DesktopTrayService::scheduleAlerts()
{
    if (!m_reminders)
        return;
    QList<PreMeetingReminders::Meeting> today;
    for (const TrayMeeting &meeting : std::as_const(m_snapshot.today))
        today.append({meeting.id, meeting.title, meeting.start, meeting.meetingLink, meeting.isOngoing});
    m_reminders->schedule(today);
}

// The link that came with the action wins, and the snapshot's link is used only when that one is
// missing or empty. The join event fires even without a link or a known meeting; the request to
// record follows only if nothing is being recorded.
void DesktopTrayService::handleJoinAndTakeNotesAction(const QString &meetingId, const std::optional<QString> &link)
{
    spawn(LocalNotificationHandler::of(m_engine).cancelPreMeetingNotifications(meetingId), sinkOf(m_engine));
    const TrayMeeting *meeting = findMeetingById(meetingId);
    std::optional<QString> target = link;
    if ((!target || target->isEmpty()) && meeting)
        target = meeting->meetingLink;
    if (target && !target->isEmpty())
        openLink(*target); // http and https only
    auto &bus = GlobalMembers::of(m_engine).eventBus();
    bus.fire(PreMeetingJoinAndTakeNotesEvent{});
    if (m_recording.isRecording)
        return;
    // A blank title or the placeholder "Untitled meeting" is left unset, so the request carries no
    // title instead of a meaningless one.
    std::optional<QString> title;
    if (meeting) {
        const QString trimmed = meeting->title.trimmed();
        if (!trimmed.isEmpty() && trimmed != QLatin1String("Untitled meeting"))
            title = trimmed;
    }
    bus.fire(TrayStartRecordingRequestEvent{title});
}

void DesktopTrayService::handleRecordingNotificationTap()
{
    focusMainWindow();
    GlobalMembers::of(m_engine).eventBus().fire(TrayStartRecordingRequestEvent{});
}

// --- title, state and pushes

QString DesktopTrayService::currentTitle() const
{
    return tray::trayTitle(m_recording, m_snapshot.next, engine::clockOf(m_engine).now());
}

QVariantMap DesktopTrayService::trayState() const
{
    return tray::trayStateMap(m_authenticated, m_recording, m_snapshot, m_appVersion);
}

QVariantMap DesktopTrayService::pillState() const
{
    return tray::pillStateMap(m_recording, m_meetingTitle);
}

QCoro::Task<> DesktopTrayService::rebuildMenuAndTitle()
{
    auto alive = lifeGuard(this);
    co_await setTrayTitle();
    if (!alive)
        co_return;
    co_await pushNativeState();
}

QCoro::Task<> DesktopTrayService::setTrayTitle()
{
    co_await TrayNativeMacosBridge::instance(m_engine).setTitle(currentTitle());
}

QCoro::Task<> DesktopTrayService::pushNativeState()
{
    co_await TrayNativeMacosBridge::instance(m_engine).pushState(trayState());
}

QCoro::Task<> DesktopTrayService::pushRecordingPillState()
{
    co_await RecordingPillNativeBridge::instance(m_engine).pushState(pillState());
}

QCoro::Task<> DesktopTrayService::syncRecordingPillVisibility()
{
    // The state is pushed before the pill is shown, so it appears with the current time and title
    // rather than those of an earlier recording.
    auto alive = lifeGuard(this);
    if (m_recording.isRecording) {
        co_await pushRecordingPillState();
        if (!alive)
            co_return;
        co_await RecordingPillNativeBridge::instance(m_engine).showPill();
    } else {
        co_await RecordingPillNativeBridge::instance(m_engine).hidePill();
    }
}

QCoro::Task<> DesktopTrayService::installTrayIcon()
{
    // Read before the awaits, so the tooltip matches the recording state at the time of the call.
    // If the icon resource is missing or empty, neither icon nor tooltip is touched.
    const QString tooltip = tray::trayTooltip(m_recording.isRecording);
    QFile file(QString::fromLatin1(kTrayIconResource));
    if (!file.open(QIODevice::ReadOnly))
        co_return;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        co_return;
    auto alive = lifeGuard(this);
    co_await TrayNativeMacosBridge::instance(m_engine).setIconBytes(bytes);
    if (!alive)
        co_return;
    co_await TrayNativeMacosBridge::instance(m_engine).setTooltip(tooltip);
}

// Handles both real transitions and the regular time reports. A start, stop, pause or resume
// refreshes the icon, the menu state and the pill's visibility; a report that only moves the time
// updates the pill and the title.
QCoro::Task<> DesktopTrayService::setRecordingState(qint64 elapsedSeconds, bool paused, bool recording)
{
    // Must be worked out before the fields below are overwritten, or no transition would ever be
    // seen.
    const bool changed = recording != m_recording.isRecording || paused != m_recording.isPaused;
    m_recording.isRecording = recording;
    m_recording.isPaused = paused;
    m_recording.elapsedSeconds = elapsedSeconds;
    if (!recording) {
        m_recording.startedAtMs.reset();
        m_meetingTitle.clear();
    } else if (!paused) {
        // The start is derived from the recorded time, so pauses do not count: at clock 1,000,000
        // ms with 90 s recorded it is 910,000 ms. While paused the last value stays, and the first
        // report after resuming moves it forward.
        m_recording.startedAtMs = engine::clockOf(m_engine).now().toMSecsSinceEpoch() - elapsedSeconds * 1000;
    }
    auto alive = lifeGuard(this);
    if (changed) {
        co_await installTrayIcon();
        if (!alive)
            co_return;
        co_await pushNativeState();
        if (!alive)
            co_return;
        co_await syncRecordingPillVisibility();
        if (!alive)
            co_return;
    } else if (recording) {
        co_await pushRecordingPillState();
        if (!alive)
            co_return;
    }
    co_await setTrayTitle();
}

// The title is taken by value because the coroutine may still run after the caller's string is
// gone. It is stored even when nothing is being recorded, and goes out with the next push of the
// pill's state.
QCoro::Task<> DesktopTrayService::setRecordingTitle(QString title)
{
    const QString trimmed = title.trimmed();
    if (trimmed == m_meetingTitle)
        co_return;
    m_meetingTitle = trimmed;
    if (m_recording.isRecording)
        co_await pushRecordingPillState();
}

// --- actions

void DesktopTrayService::openLink(const QString &link)
{
    if (!webLinkOf(link)) {
        qInfo().noquote() << "[Tray] not opening a meeting link that is not an http(s) address";
        return;
    }
    openWebLink(m_engine, link);
}

// The pointer leads into m_snapshot and holds only until the snapshot is next replaced, so it must
// not be kept across an await. Returns null for an unknown id.
const TrayMeeting *DesktopTrayService::findMeetingById(const QString &id) const
{
    if (m_snapshot.next && m_snapshot.next->id == id)
        return &*m_snapshot.next;
    for (const auto *list : {&m_snapshot.today, &m_snapshot.tomorrow, &m_snapshot.later})
        for (const auto &meeting : *list)
            if (meeting.id == id)
                return &meeting;
    return nullptr;
}

void DesktopTrayService::focusMainWindow()
{
    auto *facilities = m_engine.objects().find<engine::PlatformFacilities>();
    if (!facilities || !facilities->window)
        return;
    // A failure to raise the window is swallowed so that the rest of the action, such as
    // navigating or starting a recording, still goes ahead.
    try {
        facilities->window->show();
        facilities->window->focus();
    } catch (...) {
    }
}

void DesktopTrayService::focusMainAndNavigate(const QString &path, Opening opening)
{
    focusMainWindow();
    if (!m_router)
        return;
    auto &globals = GlobalMembers::of(m_engine);
    // Without a navigator there is nothing to navigate yet, so the path is left in
    // pendingDeepLinkPath; the same happens below if navigation throws.
    if (!globals.navigatorKey().hasContext()) {
        globals.pendingDeepLinkPath = path;
        return;
    }
    try {
        // Going to "/" first puts the dashboard beneath the pushed page, so leaving the page leads
        // back there.
        if (opening == Opening::aboveDashboard) {
            m_router->go(QStringLiteral("/"));
            m_router->pushLocation(path);
        } else {
            m_router->go(path);
        }
    } catch (...) {
        globals.pendingDeepLinkPath = path;
    }
}

void DesktopTrayService::focusMainAndPushMeetingDetails(const CalendarMeetingPtr &meeting)
{
    focusMainWindow();
    // Unlike focusMainAndNavigate, this leaves no pending path: without a router or a navigator
    // the window is only raised.
    if (!m_router || !GlobalMembers::of(m_engine).navigatorKey().hasContext())
        return;
    spawn(navigateToMeetingDetailsScreen(*m_router, meeting), sinkOf(m_engine));
}

// The single entry for tray and pill actions; an unknown key does nothing. "meeting:42" looks up
// id "42": an ongoing meeting with a link opens that link, any other opens its details, and an id
// no longer in the snapshot just raises the window.
void DesktopTrayService::handleActionKey(const QString &key)
{
    static const QString kMeetingPrefix = QStringLiteral("meeting:");
    if (key.startsWith(kMeetingPrefix)) {
        const QString id = key.mid(kMeetingPrefix.size());
        const TrayMeeting *meeting = findMeetingById(id);
        if (!meeting) {
            focusMainWindow();
        } else if (meeting->isOngoing && meeting->meetingLink && !meeting->meetingLink->isEmpty()) {
            openLink(*meeting->meetingLink);
        } else {
            focusMainAndPushMeetingDetails(meeting->source);
        }
        return;
    }
    auto &bus = GlobalMembers::of(m_engine).eventBus();
    if (key == QLatin1String("open_main")) {
        focusMainWindow();
    } else if (key == QLatin1String("start_recording")) {
        focusMainAndNavigate(QStringLiteral("/"));
        bus.fire(TrayStartRecordingRequestEvent{});
    } else if (key == QLatin1String("pause_recording")) {
        RecordingCoordinator::instance(m_engine).pauseRecordingFromActivity();
    } else if (key == QLatin1String("resume_recording")) {
        RecordingCoordinator::instance(m_engine).resumeRecordingFromActivity();
    } else if (key == QLatin1String("stop_recording")) {
        focusMainAndNavigate(QStringLiteral("/"));
        RecordingCoordinator::instance(m_engine).endRecordingFromActivity();
    } else if (key == QLatin1String("join_next")) {
        if (m_snapshot.next && m_snapshot.next->meetingLink && !m_snapshot.next->meetingLink->isEmpty())
            openLink(*m_snapshot.next->meetingLink);
    } else if (key == QLatin1String("open_all_meetings")) {
        focusMainAndNavigate(QStringLiteral("/all-upcoming-meetings"), Opening::aboveDashboard);
    } else if (key == QLatin1String("refresh_meetings")) {
        // Sent over the bus rather than calling startRefresh directly; the subscription made in
        // initialize brings it back here, and other listeners hear it too.
        bus.fire(RefreshMeetingsEvent{});
    } else if (key == QLatin1String("open_settings")) {
        focusMainAndNavigate(QStringLiteral("/profile"), Opening::aboveDashboard);
    } else if (key == QLatin1String("quit")) {
        spawn(quit(), sinkOf(m_engine));
    }
}

QCoro::Task<> DesktopTrayService::quit()
{
    auto alive = lifeGuard(this);
    // Detection, reminders and callbacks are shut down before the application is asked to quit. A
    // quit action, when set, replaces the coordinator's request.
    co_await dispose();
    if (!alive)
        co_return;
    if (m_quitAction)
        m_quitAction();
    else
        QuitCoordinator::requestApplicationQuit(m_engine);
}

} // namespace mirel
