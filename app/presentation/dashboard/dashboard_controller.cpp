/*
 * Drives the main screen: it holds the models of the tabs and the profile, tracks the selected
 * page, and turns bar taps, capture choices, deep links and resumes into navigation or recording
 * starts. Recordings are reached through DashboardRecordingGlue, which borrows callbacks from this
 * controller until the destructor detaches them. Background work is spawned with an error sink,
 * and replies that may come late hold a guarded pointer or only the engine and router. Page
 * numbers and bar numbers differ: pages are today 0, meetings 1, chat 2 and spaces 3, while bar
 * taps are calendar 0, record 1 and chats 2.
 */
#include "presentation/dashboard/dashboard_controller.h"

#include "ground/analytics/app_analytics.h"
#include "presentation/push/fcm_notification_service.h"
#include "presentation/navigation/global_members.h"
#include "data/services/meetings_manager.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/navigation.h"
#include "data/datasource/local/app_model.h"
#include "data/datasource/remote/account_api.h"
#include "data/datasource/remote/api_support.h"
#include "data/datasource/remote/meeting_api.h"
#include "data/services/native_audio_recording_service.h"
#include "engine/engine.h"
#include "engine/facilities/window_facility.h"
#include "presentation/chat/chat_screen_controller.h"
#include "presentation/chat/mirel_chat_bloc.h"
#include "presentation/dashboard/dashboard_recording_glue.h"
#include "presentation/meetings/add_to_mirel.h"
#include "presentation/meetings/meetings_pages.h"
#include "presentation/profile/profile_bloc.h"
#include "presentation/recording/audio_upload.h"
#include "presentation/spaces/spaces_screen.h"
#include "presentation/today/today_page_model.h"
#include "presentation/ui_kit/feedback/alert_dialogs.h"
#include "presentation/ui_kit/feedback/custom_toast.h"
#include "ground/uncaught_errors.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSettings>
#include <QTimer>

namespace mirel {

namespace {

using Json = nlohmann::ordered_json;

// Indexed by page number, not by bar position. A new page needs its name here at the same index,
// since selectPage reads it for analytics.
const char *const kTabNames[] = {"today", "meetings", "chat", "spaces"};

// The recording screen the glue opens: the live recording page with the recorder sheet at its
// bottom. The task completes when that page closes (also when its End replaces it with the
// transcript page).
QCoro::Task<> recordingRoute(AppRouter *router)
{
    QCoro::Task<QVariant> route = navigateToNewVoiceRecorderScreen(*router);
    co_await std::move(route);
}

// Waits for a page to close and drops its result, which turns a task with a value into the plain
// task handed to spawn.
QCoro::Task<> discardPage(QCoro::Task<QVariant> task) { co_await std::move(task); }

// The parameters are taken by value because the coroutine can run on after the caller's statement
// has ended, when references to its temporaries would dangle.
QCoro::Task<> reportTimezoneAndVersion(ApiContext api, QString version)
{
    QCoro::Task<bool> sending = updateTimezoneAndAppVersion(api, version);
    co_await std::move(sending);
}

QCoro::Task<> registerPushToken(ApiContext api, QString token)
{
    QCoro::Task<bool> sending = setNotificationStatus(api, token);
    co_await std::move(sending);
}

QCoro::Task<> primeMicrophone(engine::Engine *engine)
{
    QCoro::Task<bool> asking = NativeAudioRecordingService::requestMicrophonePermission(*engine);
    co_await std::move(asking);
}

QString appVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    // The version built into the project stands in when the application object has none set, so
    // the service is not sent an empty one.
    return version.isEmpty() ? QStringLiteral(MIREL_PROJECT_VERSION) : version;
}

} // namespace

DashboardController::DashboardController(engine::Engine &engine, AppRouter &router, const Page *page, QObject *parent)
    : BaseState(engine, page, parent)
    , m_engine(engine)
    , m_router(router)
    , m_glue(DashboardRecordingGlue::of(engine))
    , m_glueAlive(m_glue.weak_from_this())
    , m_push(std::make_shared<PushContext>())
    , m_developer(developerSwitch())
{
    // The today page has a bar item only under the developer switch, so only then does the screen
    // start there.
    if (m_developer)
        m_selectedPageIndex = 0;
    // Only the starting page is listed at first; selectPage adds each other page when it is first
    // chosen.
    m_shownPages = {m_selectedPageIndex};
    connect(&m_glue, &DashboardRecordingGlue::recorderChanged, this, &DashboardController::recorderChanged);
    m_meetings = MobileMeetingsPageModel::create(engine, router);
    m_meetings->setParent(this);
    {
        TodayPageModel *today = TodayPageModel::create(engine, router, page);
        today->setParent(this);
        // Today's record action is the bar's: the same start with no title.
        today->setStartRecordingHook([this] { spawn(m_glue.startLiveRecording(std::nullopt), uncaughtErrorSink(m_engine)); });
        m_today = today;
    }
    // Without a page there is no spaces model, and refreshOrLoadScreenData then finds nothing to
    // refresh for that tab.
    if (page) {
        m_spaces = SpacesScreenModel::create(engine, router, *page);
        m_spaces->setParent(this);
    }
    m_profile = ProfileBloc::createFetching(engine);
    if (auto *meetings = qobject_cast<MobileMeetingsPageModel *>(m_meetings.data()))
        meetings->setProfileBloc(m_profile.get());
    // Announced only once the record is there. Until then the name and picture come from the
    // stored user, and nothing has changed for the bar.
    connect(m_profile.get(), &ProfileBloc::stateChanged, this, [this] {
        if (m_profile->state().me)
            emit profileChanged();
    });
    // Fixed once for the life of the dashboard; ensureChat hands it to the chat when that is first
    // created.
    m_chatThreadId = generateUuidV4();
    // Comes last because the callbacks it hands out lead back into the members created above.
    startUp();
}

DashboardController::~DashboardController()
{
    // The push start-up holds the context weakly but may have locked it for the moment, so the
    // flag tells it that the screen is gone even while the context lives on.
    m_push->mounted = false;
    // The glue may have been destroyed before this controller. The plain reference cannot show
    // that, so detaching goes through the weak pointer.
    if (auto glue = m_glueAlive.lock())
        glue->detach(this);
}

DashboardController *DashboardController::create(engine::Engine &engine, AppRouter &router, const Page &page)
{
    return new DashboardController(engine, router, &page);
}

bool DashboardController::developerSwitch()
{
    // The variable can only switch the mode on. Any value other than 1, including 0, falls through
    // to the stored setting, which is off by default.
    if (qEnvironmentVariable("MIREL_DEVELOPER") == QLatin1String("1"))
        return true;
    return QSettings().value(QStringLiteral("developer/enabled"), false).toBool();
}

void DashboardController::startUp()
{
    AppAnalytics *analytics = m_engine.objects().find<AppAnalytics>();
    if (analytics)
        analytics->logScreenView(QStringLiteral("DashboardScreen"), QStringLiteral("Dashboard"));

    const ApiContext api = apiContextOf(m_engine);
    const ErrorSink sink = uncaughtErrorSink(m_engine);
    spawn(reportTimezoneAndVersion(api, appVersion()), sink);

    std::weak_ptr<PushContext> push = m_push;
    // The callback holds copies of the API context and the sink, not this controller, so a token
    // that arrives after the dashboard has closed can still be registered.
    spawn(FCMNotificationService::of(m_engine).initFCM(push, [api, sink](const QString &token) {
              spawn(registerPushToken(api, token), sink);
          }),
          sink);

    checkForDeeplinking();

    // After the first frame.
    QTimer::singleShot(0, this, [this] { spawn(m_glue.checkForPendingRecording(), uncaughtErrorSink(m_engine)); });

    DashboardRecordingGlue::Screen screen;
    // Local copies let the callbacks below capture the router and engine alone. Only tapCentre
    // captures this controller, which is why the destructor has to detach from the glue.
    AppRouter *router = &m_router;
    engine::Engine *engine = &m_engine;
    screen.pushRecordingScreen = [router] { return recordingRoute(router); };
    screen.popRecordingScreen = [router] { router->pop(); };
    screen.toast = [engine](const QString &text) { CustomToast::of(*engine).show(text); };
    screen.showMicrophoneDialog = [engine] { showMicrophonePermissionDeniedDialog(*engine); };
    screen.tapCentre = [this] { onItemTapped(1); };
    m_glue.attach(std::move(screen), this);

    // A failure here is only written to the log, while the other tasks started above pass theirs
    // to the uncaught-error sink.
    spawn(primeMicrophone(&m_engine), [](std::exception_ptr e) {
        qWarning().noquote() << "Microphone permission request failed:" << describeError(e);
    });
}

void DashboardController::checkForDeeplinking()
{
    auto &globals = GlobalMembers::of(m_engine);
    // This runs at start-up and at each resume. The link's id is cleared only in the reply, so
    // without the flag a resume in between would request the same meeting twice.
    if (!globals.deepLinkMeetingId || m_deepLinkInFlight)
        return;
    // A copy is needed because the reply resets the global value before it navigates with this id.
    const QString meetingId = *globals.deepLinkMeetingId;
    m_deepLinkInFlight = true;
    showLoader();
    QPointer<DashboardController> self(this);
    engine::Engine *engine = &m_engine;
    AppRouter *router = &m_router;
    requestMeetingInfo(apiContextOf(m_engine), meetingId, [self, engine, router, meetingId](CalendarMeetingPtr meeting) {
        // If the controller is gone, the stored link is left in place, and the next dashboard
        // takes it up in its own startUp.
        if (!self)
            return;
        self->m_deepLinkInFlight = false;
        self->hideLoader();
        // Cleared so that the next resume does not open the same meeting again.
        GlobalMembers::of(*engine).deepLinkMeetingId.reset();
        MeetingsManager::of(*engine).currentMeeting = meeting;
        spawn(discardPage(navigateToNewDashboardScreen(*router, meetingId)), uncaughtErrorSink(*engine));
    });
}

void DashboardController::showLoader()
{
    // After the current frame.
    QTimer::singleShot(0, this, [this] {
        // Tested when the timer fires, not when it is set: if the reply has already arrived by
        // then, the flag is down and the loader does not flash up after hideLoader has run.
        if (m_deepLinkInFlight && !m_loaderVisible) {
            m_loaderVisible = true;
            emit loaderVisibleChanged();
        }
    });
}

void DashboardController::hideLoader()
{
    if (!m_loaderVisible)
        return;
    m_loaderVisible = false;
    emit loaderVisibleChanged();
}

void DashboardController::onAppResumedFromBackground()
{
    refreshOrLoadScreenData();
    if (!m_glue.hasLiveRecording())
        spawn(m_glue.checkForPendingRecording(), uncaughtErrorSink(m_engine));
    else
        qDebug().noquote() << "⚠️ Active recording controller exists - skipping pending recording check";
    checkForDeeplinking();
}

void DashboardController::onAppKilled()
{
    if (RecorderController *controller = m_glue.controller())
        controller->removeNotification();
}

void DashboardController::refreshOrLoadScreenData()
{
    // The today page has no entry here, so selecting it refreshes nothing. The chat model is null
    // until the chat tab is first opened.
    QObject *page = m_selectedPageIndex == 1   ? m_meetings.data()
                    : m_selectedPageIndex == 2 ? m_chat.data()
                    : m_selectedPageIndex == 3 ? m_spaces.data()
                                               : nullptr;
    // The method is optional for a page model. Looking it up first avoids the warning Qt prints
    // when invokeMethod is given a name the object does not have.
    if (page && page->metaObject()->indexOfMethod("onScreenResumeFromOtherTab()") >= 0)
        QMetaObject::invokeMethod(page, "onScreenResumeFromOtherTab");
}

QString DashboardController::highlightedItem() const
{
    if (m_selectedPageIndex == 2)
        return QStringLiteral("chats");
    if (m_developer && m_selectedPageIndex == 0)
        return QStringLiteral("today");
    // Spaces has no bar item of its own, so calendar stays lit for it as well as for the meetings
    // page.
    return QStringLiteral("calendar");
}

QStringList DashboardController::barItems() const
{
    QStringList items{QStringLiteral("calendar"), QStringLiteral("record"), QStringLiteral("chats")};
    // Prepending moves the other items one place along, so a position in this list is not an
    // onItemTapped index. tapItem therefore goes by name.
    if (m_developer)
        items.prepend(QStringLiteral("today"));
    return items;
}

bool DashboardController::recordingLive() const { return m_glue.hasLiveRecording(); }

void DashboardController::selectPage(int index)
{
    // The page is made before it shows, so that it sees itself become visible.
    if (!m_shownPages.contains(index)) {
        m_shownPages.append(index);
        emit shownPagesChanged();
    }
    // Choosing the current page again emits no change, but it is still logged and refreshed below.
    // The index must be 0 to 3, because it also reads kTabNames.
    if (index != m_selectedPageIndex) {
        m_selectedPageIndex = index;
        emit selectedPageIndexChanged();
    }
    // The chat is created before the refresh below, so that it gets its resume call on the very
    // first visit too.
    if (index == 2)
        ensureChat();
    if (AppAnalytics *analytics = m_engine.objects().find<AppAnalytics>())
        analytics->logEvent(std::string_view("dashboard_tab_changed"),
                            Json{{"tab", kTabNames[index]}, {"platform", AppAnalytics::kPlatform}});
    refreshOrLoadScreenData();
}

void DashboardController::onItemTapped(int index)
{
    // The record button leaves the selected page alone. The glue's tapCentre callback arrives here
    // as well, so both follow the same rule: return to a live recording, or else offer the capture
    // choices.
    if (index == 1) {
        if (m_glue.hasLiveRecording())
            m_glue.openRecordingScreenFromCentre();
        else
            openCaptureSheet();
        return;
    }
    // Bar to page: 0 gives page 1, 2 gives page 2, and any other number keeps the current page,
    // which selectPage then only refreshes.
    const int page = index == 0 ? 1 : index == 2 ? 2 : m_selectedPageIndex;
    selectPage(page);
}

void DashboardController::tapItem(const QString &item)
{
    // Without the developer switch the name today matches no branch and the tap does nothing, as
    // with an unknown name.
    if (item == QLatin1String("today") && m_developer)
        selectPage(0);
    else if (item == QLatin1String("calendar"))
        onItemTapped(0);
    else if (item == QLatin1String("record"))
        onItemTapped(1);
    else if (item == QLatin1String("chats"))
        onItemTapped(2);
}

QObject *DashboardController::ensureChat()
{
    // Created on first use and then kept, so the conversation survives a change of tab.
    if (!m_chat) {
        const QVariantMap arguments{{QStringLiteral("chatType"), QStringLiteral("mirel")},
                                    {QStringLiteral("threadId"), m_chatThreadId}};
        m_chat = ChatScreenController::create(m_engine, m_router, arguments);
        m_chat->setParent(this);
        emit chatModelChanged();
    }
    return m_chat;
}

void DashboardController::openNotifications() { spawn(discardPage(m_router.pushPage(QStringLiteral("NotificationScreen"))), uncaughtErrorSink(m_engine)); }

void DashboardController::openProfile() { spawn(discardPage(m_router.push(QStringLiteral("/profile"))), uncaughtErrorSink(m_engine)); }

void DashboardController::logoTapped()
{
    // The network inspector is a development screen: only under the developer switch.
    if (m_developer)
        spawn(discardPage(m_router.push(QStringLiteral("/dev/network"))), uncaughtErrorSink(m_engine));
}

void DashboardController::openDeveloperLinks()
{
    if (m_developer)
        spawn(discardPage(m_router.pushPage(QStringLiteral("DeveloperLinksScreen"))), uncaughtErrorSink(m_engine));
}

namespace {
// The app bar's name and picture: the profile record once loaded, else the stored user.
std::pair<QString, QString> profileNameAndPicture(const ProfileBloc *bloc, engine::Engine &engine)
{
    // A loaded record wins as a whole. If it lacks a picture, the result is empty and is not
    // filled in from the stored user.
    if (bloc && bloc->state().me)
        return {bloc->state().me->name.value_or(QString()), bloc->state().me->picture.value_or(QString())};
    const AppModel *store = engine.objects().find<AppModel>();
    const std::optional<UserDo> user = store ? store->getUser() : std::nullopt;
    if (!user)
        return {};
    return {user->name.value_or(QString()), user->picture.value_or(QString())};
}
} // namespace

QString DashboardController::profileInitial() const
{
    const auto [name, picture] = profileNameAndPicture(m_profile.get(), m_engine);
    // The initial is given only for someone with a name and no picture.
    if (!picture.isEmpty() || name.isEmpty())
        return QString();
    // A character outside the basic plane takes two UTF-16 units, and cutting after one would
    // leave half a pair. "Ana" gives "A", while a name that begins with an emoji gives both of its
    // units.
    return name.left(name.at(0).isHighSurrogate() ? 2 : 1);
}

QString DashboardController::profilePicture() const { return profileNameAndPicture(m_profile.get(), m_engine).second; }

// --- capture options

QVariantList DashboardController::captureOptions() const
{
    auto tile = [](const char *icon, const char *title, const char *subtitle, bool accent) {
        return QVariantMap{{QStringLiteral("icon"), QString::fromUtf8(icon)},
                           {QStringLiteral("title"), QString::fromUtf8(title)},
                           {QStringLiteral("subtitle"), QString::fromUtf8(subtitle)},
                           {QStringLiteral("accent"), accent}};
    };
    // The order is shared with chooseCaptureOption, which acts on the position alone: 0 is live
    // audio, 1 a link, 2 an upload, 3 the calendar. Moving a tile means moving its case there.
    return {tile("ic_microphone", "Capture live audio",
                 "Mirel transcribes, summarises, and pulls action items automatically.", true),
            tile("ic_paste_link", "Paste a meeting link", "Join, record, and generate notes, decisions, and follow-ups.", false),
            tile("ic_upload", "Audio upload", "Capture insights from existing audio files.", false),
            tile("ic_calendar", "Sync your calendar", "Google Calendar, Microsoft Outlook etc.", false)};
}

void DashboardController::openCaptureSheet()
{
    if (m_captureSheetOpen)
        return;
    m_captureSheetOpen = true;
    emit captureSheetOpenChanged();
}

void DashboardController::dismissCaptureSheet()
{
    if (!m_captureSheetOpen)
        return;
    m_captureSheetOpen = false;
    emit captureSheetOpenChanged();
}

void DashboardController::chooseCaptureOption(int index)
{
    // The open check also absorbs a double tap: the first choice closes the sheet, so the second
    // finds it closed and starts nothing.
    if (!m_captureSheetOpen || index < 0 || index > 3)
        return;
    // The sheet closes first; the action never runs under it.
    dismissCaptureSheet();
    const ErrorSink sink = uncaughtErrorSink(m_engine);
    switch (index) {
    case 0:
        spawn(m_glue.startLiveRecording(std::nullopt), sink);
        break;
    case 1:
        spawn(overlayBottomSheetAddToMirel(m_engine), sink);
        break;
    case 2:
        launchAudioUpload(m_engine);
        break;
    case 3:
        spawn(discardPage(m_router.pushPage(QStringLiteral("SyncCalendarScreen"))), sink);
        break;
    }
}

void DashboardController::backRequested()
{
    // The sheet is a flag of this controller and not a page of the router, so it has to be tried
    // first. Otherwise going back would pop a page while the sheet stayed open.
    if (m_captureSheetOpen) {
        dismissCaptureSheet();
        return;
    }
    if (m_router.pop())
        return;
    // Nothing to go back to: the window hides, the application (and a recording) runs on.
    if (auto *facilities = m_engine.objects().find<engine::PlatformFacilities>())
        if (facilities->window)
            facilities->window->hide();
}

} // namespace mirel
