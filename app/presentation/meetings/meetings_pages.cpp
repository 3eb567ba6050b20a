/*
 * Turns taps, pulls and calendar choices on the meetings pages into events for one bloc, and the
 * bloc's states back into signals the views listen to. The free functions at the top pick the
 * target of a tapped card and format elapsed time. A tap travels from the list body through the
 * page's own tap rule to a hook that opens a link, a page or a route. What is shown of a running
 * recording comes from two sources, the bloc's state and the current recorder controller, and is
 * read afresh on each call.
 */
#include "presentation/meetings/meetings_pages.h"

#include "presentation/profile/profile_bloc.h"

#include "ground/analytics/analytics_events.h"
#include "ground/analytics/app_analytics.h"
#include "presentation/navigation/global_members.h"
#include "ground/config/app_configuration.h"
#include "ground/di/service_locator.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/navigation.h"
#include "ground/uncaught_errors.h"
#include "ground/utils/uri_components.h"
#include "data/datasource/local/app_model.h"
#include "data/repositories/meetings_repository.h"
#include "engine/async.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "data/controllers/audio_level_source.h"
#include "data/controllers/recording_slots.h"
#include "presentation/meetings/calendar_dropdown.h"
#include "presentation/meetings/meeting_links.h"
#include "presentation/meetings/meeting_list_actions.h"
#include "presentation/meetings/meetings_bloc.h"
#include "presentation/meetings/meetings_list_body_controller.h"
#include "presentation/recording/voice_note_screen_rules.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>

namespace mirel {

namespace {

// A missing id and an empty one look the same to the callers.
QString idOf(const CalendarMeetingDo &meeting) { return meeting.id.value_or(QString()); }
// Trimming serves only this test: an id like " 7 " is not blank, and the path is built from it
// with its spaces.
bool blankId(const CalendarMeetingDo &meeting) { return idOf(meeting).trimmed().isEmpty(); }

// Two is the least width, not a limit: 5 gives "05" and 125 gives "125".
QString twoDigits(qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

} // namespace

MeetingTapTarget mobileMeetingTapTarget(const CalendarMeetingDo &meeting, MeetingsPageCardVariant variant)
{
    using Kind = MeetingTapTarget::Kind;
    // Up next carries no text because `openTapTarget` hands the meeting itself to the details
    // page, so a blank id does not stop it here.
    switch (variant) {
    case MeetingsPageCardVariant::live: return {Kind::link, meeting.meetingLink.value_or(QString())};
    case MeetingsPageCardVariant::upNext: return {Kind::detailsPage, {}};
    case MeetingsPageCardVariant::recent:
        // An empty target has `Kind::none`, so the tap does nothing instead of pushing a path that
        // lacks its id.
        if (blankId(meeting))
            return {};
        return {Kind::route, meetingDetailPath(idOf(meeting))};
    }
    return {};
}

MeetingTapTarget webMeetingTapTarget(const CalendarMeetingDo &meeting, MeetingsPageCardVariant variant)
{
    using Kind = MeetingTapTarget::Kind;
    // Tested before the variant, so it overrides the live, up-next and recent rules alike. Only a
    // finished flag equal to true lets an audio stream through to the switch.
    if (meeting.meetingType == QStringLiteral("audio_stream") && meeting.insightGenerationFinished != true) {
        // An unfinished stream with a blank id stops here; it does not fall back to the meeting
        // link, even on a live card.
        if (blankId(meeting))
            return {};
        return {Kind::route, temporaryTranscriptPath(idOf(meeting))};
    }
    switch (variant) {
    case MeetingsPageCardVariant::live: return {Kind::link, meeting.meetingLink.value_or(QString())};
    case MeetingsPageCardVariant::upNext:
        if (blankId(meeting))
            return {};
        return {Kind::route, meetingDetailPath(idOf(meeting)) + QStringLiteral("/upcoming")};
    case MeetingsPageCardVariant::recent:
        if (blankId(meeting))
            return {};
        return {Kind::route, meetingDetailPath(idOf(meeting))};
    }
    return {};
}

QString temporaryTranscriptPath(const QString &meetingId)
{
    return QStringLiteral("/meetings/") + encodePathSegment(meetingId) + QStringLiteral("/temporary-transcript");
}

QString minutesSecondsText(qint64 seconds)
{
    // A start later than the clock's now gives a negative span; without the clamp, -3 would print
    // as "00:-3".
    seconds = std::max<qint64>(0, seconds);
    // Minutes are not carried into hours: 7325 seconds are 122 minutes and 5 seconds, "122:05".
    return twoDigits(seconds / 60) + u':' + twoDigits(seconds % 60);
}

QString hoursMinutesSecondsText(qint64 seconds)
{
    seconds = std::max<qint64>(0, seconds);
    // Division and remainder run left to right: for 7325, 7325 / 3600 is 2, 7325 / 60 is 122 and
    // 122 % 60 is 2, 7325 % 60 is 5, so "02:02:05".
    return twoDigits(seconds / 3600) + u':' + twoDigits(seconds / 60 % 60) + u':' + twoDigits(seconds % 60);
}

// ---- MeetingsPageModel ----

MeetingsPageModel::MeetingsPageModel(engine::Engine &engine, AppRouter *router,
                                     std::unique_ptr<MeetingsRepository> repository, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_clock(clock)
    , m_repository(std::move(repository))
{
    // The bloc works on the repository this page owns, and the body below on the bloc, so they are
    // built in this order.
    m_bloc = std::make_unique<MeetingsBloc>(*m_repository, GlobalMembers::of(engine).eventBus(), clock,
                                            uncaughtErrorSink(engine));
    m_body = std::make_unique<MeetingsListBodyController>(*m_bloc, engine, clock);
    // The ports go to the card actions, which may call back late. Once the page is destroyed this
    // pointer is null, the first three ports do nothing and the last one answers false.
    QPointer<MeetingsPageModel> self(this);
    MeetingListPorts ports{
        [self] {
            if (self)
                self->m_bloc->add(MeetingsExternalRefreshRequested{});
        },
        [self](const QString &id) {
            if (self)
                self->m_bloc->add(MeetingRemovedLocally{id});
        },
        [self] {
            if (self)
                self->m_bloc->add(MeetingsMutated{});
        },
        [self] { return !self.isNull(); },
    };
    m_actions = std::make_unique<MeetingListActions>(engine, *m_repository, std::move(ports),
                                                     MeetingListFlavour::listBody);
    // The body gets a plain pointer; the page keeps the ownership and must let the body go before
    // the actions.
    m_body->setActions(m_actions.get());
    // `tapTarget` is pure virtual here, so it may run only once the derived page is built. The
    // constructor merely stores the handler; the call comes with a tap.
    m_body->setTapHandler([this](CalendarMeetingPtr meeting, MeetingsPageCardVariant variant) {
        if (meeting)
            openTapTarget(meeting, tapTarget(*meeting, variant));
    });

    // The hooks hold a guarded pointer, so a router that is null or already gone turns navigation
    // into a no-op.
    QPointer<AppRouter> routerRef(router);
    // Pushing a route is a task nobody waits for; the sink is where its failure ends up.
    const ErrorSink sink = uncaughtErrorSink(engine);
    pushRoute = [routerRef, sink](const QString &route) {
        if (routerRef)
            spawn(routerRef->push(route), sink);
    };
    openDetailsPage = [routerRef, sink](CalendarMeetingPtr meeting) {
        if (routerRef)
            spawn(navigateToMeetingDetailsScreen(*routerRef, std::move(meeting)), sink);
    };
    // Captures the engine by reference, so the engine must outlive this hook and any copy of it.
    openLink = [&engine](const QString &link) { return openWebLink(engine, link); };
    m_body->setViewMoreAction([routerRef] {
        if (routerRef)
            navigateToAllUpcomingMeetingsScreen(*routerRef);
    });

    // Connected before the first load is requested, so that no state of that load is missed.
    connect(m_bloc.get(), &StateHolderBase::stateChanged, this, &MeetingsPageModel::onState);
    m_bloc->add(MeetingsLoadRequested{false});
}

MeetingsPageModel::~MeetingsPageModel()
{
    // The order matters: first the timer, whose callback emits from this object, then the body,
    // which uses the bloc and the actions, and then the bloc is closed. The remaining members go
    // in reverse order of declaration: actions, bloc, repository.
    m_tick.reset();
    m_body.reset();
    m_bloc->close();
}

QObject *MeetingsPageModel::bodyObject() const { return m_body.get(); }

QString MeetingsPageModel::versionText() const
{
    const QString version = QCoreApplication::applicationVersion();
    // Without a version the text stays empty rather than a lone "v".
    return version.isEmpty() ? QString() : QStringLiteral("v") + version;
}

QVariant MeetingsPageModel::selectedDay() const { return calendar_dropdown::dayForViews(m_bloc->state().selectedDay); }

QVariantList MeetingsPageModel::meetingDays() const { return calendar_dropdown::daysForViews(m_bloc->state().meetingDates); }

QString MeetingsPageModel::sortLabel() const
{
    return m_bloc->state().sort == MeetingsSort::chronological ? QStringLiteral("Sort: Chronological")
                                                               : QStringLiteral("Sort: Alphabetical");
}

int MeetingsPageModel::selectedCount() const { return int(m_bloc->state().selectedMeetingIds.size()); }

bool MeetingsPageModel::isOnline() const { return m_bloc->state().isOnline; }

bool MeetingsPageModel::recordingActive() const
{
    // Nothing here listens to the recorder itself: a pause reaches the view with the next
    // `recordingChanged`, which comes from a bloc state or the one-second tick.
    const RecorderControllerView *controller = RecordingSlots::of(m_engine).currentRecorderController;
    return controller && controller->isRecording() && !controller->isPaused();
}

void MeetingsPageModel::refresh()
{
    m_bloc->add(MeetingsLoadRequested{false});
    // Another pull during a refresh requests one more load but emits nothing, as the flag is
    // already up. `onState` takes it down.
    if (!m_refreshing) {
        m_refreshing = true;
        emit refreshingChanged();
    }
}

void MeetingsPageModel::selectDay(const QVariant &day)
{
    // A null and an undefined value from QML both clear the selected day.
    if (!day.isValid() || day.isNull()) {
        m_bloc->add(MeetingsDayChanged{std::nullopt});
        return;
    }
    // A QML Date arrives as a local date-time.
    const QDate date = day.typeId() == QMetaType::QDate ? day.toDate() : day.toDateTime().toLocalTime().date();
    // A value that holds no date clears the selection too, whereas `focusMonth` ignores such a
    // value.
    m_bloc->add(MeetingsDayChanged{date.isValid() ? std::optional<QDate>(date) : std::nullopt});
}

void MeetingsPageModel::focusMonth(const QVariant &month)
{
    // Converted to local time before the date is taken: at UTC+2, 22:00 UTC on 31 March is already
    // 1 April, so April is meant.
    const QDate date = month.typeId() == QMetaType::QDate ? month.toDate() : month.toDateTime().toLocalTime().date();
    // Each day of a month is reduced to its first, so the 17th and the 30th ask for the same
    // month.
    if (date.isValid())
        m_bloc->add(MeetingsMonthFocused{QDate(date.year(), date.month(), 1)});
}

void MeetingsPageModel::toggleSort() { m_bloc->add(MeetingsSortToggled{}); }

void MeetingsPageModel::openTapTarget(const CalendarMeetingPtr &meeting, const MeetingTapTarget &target)
{
    // Each hook is a replaceable function and may be empty, hence the checks before the calls.
    switch (target.kind) {
    case MeetingTapTarget::Kind::none: break;
    case MeetingTapTarget::Kind::link:
        // A live meeting without a link arrives with an empty text; judging the address is left to
        // the hook, and its answer is not used.
        if (openLink)
            openLink(target.text);
        break;
    case MeetingTapTarget::Kind::detailsPage:
        if (openDetailsPage)
            openDetailsPage(meeting);
        break;
    case MeetingTapTarget::Kind::route:
        if (pushRoute)
            pushRoute(target.text);
        break;
    }
}

// Runs on each state change of the bloc and decides which of the page's signals the views get.
void MeetingsPageModel::onState()
{
    // Lowered before `stateChanged` goes out, so its listeners already read `refreshing` as false.
    if (m_refreshing && m_bloc->state().status != MeetingsStatus::loading) {
        m_refreshing = false;
        emit refreshingChanged();
    }
    emit stateChanged();
    const MeetingsState &state = m_bloc->state();
    // Compared with the values last announced, so states that change only the list or its status
    // leave the search row alone.
    if (state.selectedDay != m_shownDay || state.meetingDates != m_shownDays) {
        m_shownDay = state.selectedDay;
        m_shownDays = state.meetingDates;
        emit searchRowChanged();
    }
    // The recording card's elapsed time moves every second while it is shown.
    const bool running = m_bloc->state().activeRecordingSessionId.has_value();
    // A timer already running is kept: starting it anew on each state would push the next tick
    // back whenever states come in quick succession.
    if (running && !m_tick)
        m_tick = m_clock.schedule(std::chrono::seconds(1), true, [this] { emit recordingChanged(); });
    else if (!running)
        m_tick.reset();
    // Sent even with no recording, because `isOnline` and the disappearance of the card are
    // announced by this signal as well.
    emit recordingChanged();
}

// ---- MobileMeetingsPageModel ----

MobileMeetingsPageModel::MobileMeetingsPageModel(engine::Engine &engine, AppRouter *router,
                                                 std::unique_ptr<MeetingsRepository> repository, Clock &clock,
                                                 QObject *parent)
    : MeetingsPageModel(engine, router, std::move(repository), clock, parent)
    , m_router(router)
{
}

// The page is created without a parent, so the caller takes ownership.
MobileMeetingsPageModel *MobileMeetingsPageModel::create(engine::Engine &engine, AppRouter &router)
{
    return new MobileMeetingsPageModel(
        engine, &router, std::make_unique<MeetingsRepositoryImpl>(ServiceLocator::of(engine).get<ApiClient>()),
        engine::clockOf(engine));
}

QString MobileMeetingsPageModel::profileInitial() const
{
    const AppModel *store = m_engine.objects().find<AppModel>();
    const std::optional<UserDo> user = store ? store->getUser() : std::nullopt;
    const QString name = user ? user->name.value_or(QString()) : QString();
    // A character outside the basic plane, such as an emoji, takes two UTF-16 units; taking one
    // would leave half of it. Case is kept: "anna" gives "a".
    return name.isEmpty() ? QString() : name.left(name.at(0).isHighSurrogate() ? 2 : 1);
}

QString MobileMeetingsPageModel::profilePicture() const
{
    // The guarded pointer reads as null once the bloc is destroyed, which gives an empty address.
    if (!m_profile || !m_profile->state().me)
        return {};
    return m_profile->state().me->picture.value_or(QString());
}

void MobileMeetingsPageModel::setProfileBloc(ProfileBloc *bloc)
{
    // Setting the same bloc again must not connect a second time, or each change would be
    // announced twice.
    if (bloc == m_profile)
        return;
    // The former bloc is cut off before the connection is overwritten. On the first call the
    // connection is empty and this does nothing.
    disconnect(m_profileConnection);
    m_profile = bloc;
    if (bloc)
        m_profileConnection = connect(bloc, &ProfileBloc::stateChanged, this, &MobileMeetingsPageModel::profileChanged);
    emit profileChanged();
}

QDateTime MobileMeetingsPageModel::recordingStart() const
{
    // Without a start time the present moment stands in, so the elapsed text reads "00:00".
    return bloc().state().recordingStartTime.value_or(m_clock.now());
}

bool MobileMeetingsPageModel::recordingShown() const { return bloc().state().activeRecordingSessionId.has_value(); }

QString MobileMeetingsPageModel::recordingTitle() const
{
    // The title the live recording screen shows for the recorder it holds.
    const RecorderControllerView *controller = RecordingSlots::of(m_engine).currentRecorderController;
    return voice_note::headerTitle(controller ? controller->sessionTitle() : std::nullopt);
}

QString MobileMeetingsPageModel::recordingElapsed() const
{
    // Measured by the clock from the start time in the bloc's state, while the wide page asks the
    // recorder for its seconds.
    return minutesSecondsText(recordingStart().secsTo(m_clock.now()));
}

QStringList MobileMeetingsPageModel::recordingDetails() const
{
    const QDateTime start = recordingStart().toLocalTime();
    // The C locale keeps English month names and AM/PM whatever the system language: 14:07 on 5
    // March gives "5 Mar" and "2:07 PM".
    return {QLocale::c().toString(start, QStringLiteral("d MMM")), QLocale::c().toString(start, QStringLiteral("h:mm AP")),
            recordingElapsed()};
}

void MobileMeetingsPageModel::openWebApp()
{
    const AppConfiguration *config = m_engine.objects().find<AppConfiguration>();
    if (!config || config->webAppHost.isEmpty())
        return;
    // The setting is a host name; a full address is taken as it is (and must be http(s)).
    const QString host = config->webAppHost;
    const QString address = host.contains(QStringLiteral("://")) ? host : QStringLiteral("https://") + host;
    if (openLink)
        openLink(address);
}

// Unlike `refresh`, this leaves `refreshing` alone, so the pull indicator does not appear.
void MobileMeetingsPageModel::onScreenResumeFromOtherTab() { bloc().add(MeetingsExternalRefreshRequested{}); }

void MobileMeetingsPageModel::openProfile()
{
    // Held as a plain pointer, unlike in the base's hooks: null means no navigation, and a given
    // router must outlive its use here.
    if (m_router)
        navigateToProfileScreen(*m_router);
}

void MobileMeetingsPageModel::openRecording()
{
    // The recording's own screen, as the full meetings page opens it: timer, pause and resume,
    // End, and a way back. (The bare recorder sheet cannot be dismissed and offers only End.)
    if (m_router)
        spawn(navigateToNewVoiceRecorderScreen(*m_router), uncaughtErrorSink(m_engine));
}

// ---- WebMeetingsScreenModel ----

WebMeetingsScreenModel::WebMeetingsScreenModel(engine::Engine &engine, AppRouter *router,
                                               std::unique_ptr<MeetingsRepository> repository, Clock &clock,
                                               QObject *parent)
    : MeetingsPageModel(engine, router, std::move(repository), clock, parent)
    , m_router(router)
{
}

void WebMeetingsScreenModel::setShown(bool shown)
{
    // Only a change counts: the reports true, true, false, true log two events.
    if (shown == m_shown)
        return;
    // Stored before the early return, so that hiding the page makes the next showing count again.
    m_shown = shown;
    if (!shown)
        return;
    if (auto *analytics = m_engine.objects().find<AppAnalytics>())
        analytics->logEvent(analytics_events::kWebMeetingsScreenViewed, Json{{"platform", AppAnalytics::kPlatform}});
}

WebMeetingsScreenModel *WebMeetingsScreenModel::create(engine::Engine &engine, AppRouter &router)
{
    return new WebMeetingsScreenModel(
        engine, &router, std::make_unique<MeetingsRepositoryImpl>(ServiceLocator::of(engine).get<ApiClient>()),
        engine::clockOf(engine));
}

bool WebMeetingsScreenModel::recordingShown() const
{
    // Both are needed: a start time in the state without a recorder shows no card, nor does a
    // recorder without a start time.
    return RecordingSlots::of(m_engine).currentRecorderController && bloc().state().recordingStartTime.has_value();
}

QString WebMeetingsScreenModel::recordingTitle() const
{
    const RecorderControllerView *controller = RecordingSlots::of(m_engine).currentRecorderController;
    const std::optional<QString> title = controller ? controller->sessionTitle() : std::nullopt;
    // A missing and an empty title both give this class's own "New session".
    return title && !title->isEmpty() ? *title : kUntitledRecording;
}

QString WebMeetingsScreenModel::recordingElapsed() const
{
    const RecorderControllerView *controller = RecordingSlots::of(m_engine).currentRecorderController;
    // With no recorder the text is "00:00:00".
    return hoursMinutesSecondsText(controller ? controller->elapsedSeconds() : 0);
}

// A null recorder needs no check, since `dynamic_cast` of null yields null. The page does not own
// the result; the view reads it again on `recordingChanged`.
QObject *WebMeetingsScreenModel::recordingLevels() const
{
    // The recorder is its own level source; a controller that is not one (a test's) has none.
    return dynamic_cast<AudioLevelSource *>(RecordingSlots::of(m_engine).currentRecorderController);
}

void WebMeetingsScreenModel::openRecording()
{
    // The recording screen, as on the tab (the bare recorder sheet would trap the user: it cannot
    // be dismissed and offers only End).
    if (m_router)
        spawn(navigateToNewVoiceRecorderScreen(*m_router), uncaughtErrorSink(m_engine));
}

} // namespace mirel
