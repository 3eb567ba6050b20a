/*
 * Turns the paged upcoming meetings into rows for the screen and carries out the actions on their
 * cards. Every state change of the cubit is passed on as changed, which rebuilds the row model; a
 * tap comes back as a meeting index, which meetingAt resolves against the current list.
 * Navigation, dialogs, the clock and the event bus are reached through AllUpcomingMeetingsPorts,
 * whose functions may be left unset. Framing and joining run as coroutines that may outlast the
 * screen, so they check that the model is alive after the dialog and before touching it.
 */
#include "presentation/meetings/all_upcoming_meetings_screen.h"

#include "ground/constants/app_strings.h"
#include "presentation/navigation/global_members.h"
#include "presentation/navigation/navigation.h"
#include "data/datasource/remote/meeting_api.h"
#include "data/events/app_events.h"
#include "engine/async.h"
#include "engine/engine.h"
#include "ground/uncaught_errors.h"
#include "presentation/meetings/frame_meeting_dialog.h"
#include "presentation/meetings/join_upcoming.h"
#include "presentation/meetings/meetings_page_card.h"

#include <QPointer>
#include <QUuid>

namespace mirel {

// Wires the ports to the running app. The router is held through QPointer and its ports do nothing
// once it is gone; the engine is captured by reference and must outlive the ports.
AllUpcomingMeetingsPorts AllUpcomingMeetingsPorts::of(engine::Engine &engine, AppRouter &router)
{
    AllUpcomingMeetingsPorts p;
    QPointer<AppRouter> routerRef(&router);
    const ErrorSink sink = uncaughtErrorSink(engine);
    p.openMeetingDetails = [routerRef, sink](CalendarMeetingPtr meeting) {
        if (routerRef)
            spawn(navigateToMeetingDetailsScreen(*routerRef, std::move(meeting)), sink);
    };
    p.showFrameDialog = [&engine](CalendarMeetingPtr meeting) { return showFrameThisMeetingDialog(engine, std::move(meeting)); };
    p.readBotSettings = [api = apiContextOf(engine)](std::function<void()> whenRead) {
        requestGetBotSchedulingSettings(api, [whenRead = std::move(whenRead)](std::optional<BotSettingsResponse> settings) {
            // Without settings the continuation is not run, so a tap on attend then ends with no
            // dialog and no refresh.
            if (settings)
                whenRead();
        });
    };
    p.showJoinDialog = [&engine](CalendarMeetingPtr meeting) { return showJoinUpcomingDialog(engine, std::move(meeting)); };
    p.announceMeetingsChanged = [&engine] {
        EventBus &bus = GlobalMembers::of(engine).eventBus();
        // The model listens for this event too, so announcing a change also asks this screen for a
        // reload.
        bus.fire(RefreshMeetingsEvent{});
        bus.fire(DashboardUpdatedEvent{});
    };
    p.openChat = [routerRef, sink](const QVariantMap &arguments) {
        if (routerRef)
            spawn(routerRef->pushPage(QStringLiteral("MirelChatScreen"), arguments), sink);
    };
    p.newConversationId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    p.now = [&engine] { return engine::clockOf(engine).now(); };
    p.goBack = [routerRef] {
        if (routerRef)
            routerRef->pop();
    };
    p.bus = &GlobalMembers::of(engine).eventBus();
    return p;
}

AllUpcomingMeetingsScreenModel::AllUpcomingMeetingsScreenModel(std::unique_ptr<AllUpcomingMeetingsCubit> cubit,
                                                               AllUpcomingMeetingsPorts ports, QObject *parent)
    : QObject(parent)
    , m_cubit(std::move(cubit))
    , m_ports(std::move(ports))
{
    connect(m_cubit.get(), &StateHolderBase::stateChanged, this, &AllUpcomingMeetingsScreenModel::changed);
    // The cubit started loading in its own constructor, before the connection above existed, so
    // the rows are read once by hand; later changes arrive through the signal.
    m_rows.setRows(rows());
    connect(this, &AllUpcomingMeetingsScreenModel::changed, this, [this] { m_rows.setRows(rows()); });
    if (m_ports.bus)
        m_refreshes = m_ports.bus->on<RefreshMeetingsEvent>(this, [this](const RefreshMeetingsEvent &) {
            m_cubit->reloadQuietlyLater();
        });
}

// Once closed, the cubit's loadMore, refresh and reloadQuietly return without sending a request.
AllUpcomingMeetingsScreenModel::~AllUpcomingMeetingsScreenModel() { m_cubit->close(); }

// The model is created without a parent, so the caller has to take ownership of it.
AllUpcomingMeetingsScreenModel *AllUpcomingMeetingsScreenModel::create(engine::Engine &engine, AppRouter &router)
{
    auto cubit = std::make_unique<AllUpcomingMeetingsCubit>(AllUpcomingMeetingsCubit::fetchOver(apiContextOf(engine)),
                                                            uncaughtErrorSink(engine));
    return new AllUpcomingMeetingsScreenModel(std::move(cubit), AllUpcomingMeetingsPorts::of(engine, router));
}

QString AllUpcomingMeetingsScreenModel::body() const
{
    const AllUpcomingMeetingsState &s = m_cubit->state();
    if (s.status == AllUpcomingMeetingsStatus::loading || s.status == AllUpcomingMeetingsStatus::initial)
        return QStringLiteral("loading");
    // The error page is for an empty list; with meetings at hand the list is shown.
    if (s.meetings.isEmpty())
        return s.status == AllUpcomingMeetingsStatus::error ? QStringLiteral("error") : QStringLiteral("empty");
    return QStringLiteral("list");
}

QVariantList AllUpcomingMeetingsScreenModel::rows() const
{
    const QList<CalendarMeetingPtr> &meetings = m_cubit->state().meetings;
    // Read once per rebuild, so all cards are judged against the same moment.
    const QDateTime now = m_ports.now ? m_ports.now() : QDateTime::currentDateTime();
    QVariantList out;
    // Counts meetings and skips headers, so it matches the place in the cubit's list. For header,
    // meeting, meeting, header, meeting the meetings get 0, 1 and 2, though they stand in rows 1,
    // 2 and 4.
    int meetingIndex = 0;
    for (const UpcomingDateEntry &entry : buildUpcomingDateEntries(meetings)) {
        QVariantMap row{{QStringLiteral("isHeader"), entry.isHeader},
                        {QStringLiteral("label"), entry.label},
                        {QStringLiteral("first"), out.isEmpty()}};
        // The row's key in the list model: the day, or the meeting (its place when it has no id).
        const QString meetingId = entry.meeting ? entry.meeting->id.value_or(QString()) : QString();
        // Gives for example "day:5 MAR", "meeting:abc" or "at:3". This has to stay ahead of the
        // increment below, so that the "at:" number equals the row's meetingIndex.
        row.insert(QStringLiteral("key"), entry.isHeader ? QStringLiteral("day:") + entry.label
                                          : meetingId.isEmpty() ? QStringLiteral("at:%1").arg(meetingIndex)
                                                                : QStringLiteral("meeting:") + meetingId);
        if (!entry.isHeader) {
            row.insert(QStringLiteral("meetingIndex"), meetingIndex++);
            // Tap, frame, attend and prep only: no menu on these cards.
            const MeetingCardActions actions = MeetingCardAction::tap | MeetingCardAction::frame
                | MeetingCardAction::attendWithMirel | MeetingCardAction::prep;
            // An entry without a meeting gets an empty card but still uses up an index, which
            // keeps the later ones in step.
            row.insert(QStringLiteral("card"),
                       entry.meeting ? presentMeetingsPageCard(*entry.meeting, MeetingsPageCardVariant::upNext, now, actions)
                                           .toVariantMap()
                                     : QVariantMap());
        }
        out.append(row);
    }
    return out;
}

// The view may send an index from a list that has since become shorter; that gives null, which the
// callers check.
CalendarMeetingPtr AllUpcomingMeetingsScreenModel::meetingAt(int index) const
{
    const QList<CalendarMeetingPtr> &meetings = m_cubit->state().meetings;
    return index >= 0 && index < meetings.size() ? meetings[index] : nullptr;
}

void AllUpcomingMeetingsScreenModel::goBack()
{
    if (m_ports.goBack)
        m_ports.goBack();
}

void AllUpcomingMeetingsScreenModel::openMeeting(int meetingIndex)
{
    if (CalendarMeetingPtr meeting = meetingAt(meetingIndex); meeting && m_ports.openMeetingDetails)
        m_ports.openMeetingDetails(meeting);
}

void AllUpcomingMeetingsScreenModel::frame(int meetingIndex)
{
    CalendarMeetingPtr meeting = meetingAt(meetingIndex);
    // runFrame reads the id without checking it, so a meeting with a missing or blank id has to be
    // stopped here.
    if (!meeting || meeting->id.value_or(QString()).trimmed().isEmpty() || !m_ports.showFrameDialog)
        return;
    spawn(runFrame(meeting), {});
}

QCoro::Task<> AllUpcomingMeetingsScreenModel::runFrame(CalendarMeetingPtr meeting)
{
    // Taken before the wait, because the screen can be closed while the dialog is open and the
    // members must not be used after that.
    auto alive = lifeGuard(this);
    const bool saved = co_await m_ports.showFrameDialog(meeting);
    if (!alive || !saved)
        co_return;
    // The mark goes first, while the meeting is still listed: the refresh empties the list as it
    // starts loading.
    m_cubit->markFramed(*meeting->id);
    m_cubit->refreshLater();
}

void AllUpcomingMeetingsScreenModel::attend(int meetingIndex)
{
    CalendarMeetingPtr meeting = meetingAt(meetingIndex);
    if (!meeting || !m_ports.readBotSettings)
        return;
    // The settings arrive later, when the screen may be gone, hence the guarded pointer. The
    // meeting itself is captured instead of its index, which could point elsewhere after a reload.
    QPointer<AllUpcomingMeetingsScreenModel> self(this);
    m_ports.readBotSettings([self, meeting] {
        if (self)
            spawn(self->runJoin(meeting), {});
    });
}

QCoro::Task<> AllUpcomingMeetingsScreenModel::runJoin(CalendarMeetingPtr meeting)
{
    auto alive = lifeGuard(this);
    // The dialog's result is dropped on purpose: the list is refreshed and the change announced
    // however it ended.
    if (m_ports.showJoinDialog)
        (void)co_await m_ports.showJoinDialog(meeting);
    if (!alive)
        co_return;
    m_cubit->refreshLater();
    if (m_ports.announceMeetingsChanged)
        m_ports.announceMeetingsChanged();
}

void AllUpcomingMeetingsScreenModel::prep(int meetingIndex)
{
    CalendarMeetingPtr meeting = meetingAt(meetingIndex);
    if (!meeting || !m_ports.openChat)
        return;
    // A new conversation id is requested for each tap, so preparing the same meeting twice does
    // not reuse the thread id; without the port it is empty.
    const QString threadId = m_ports.newConversationId ? m_ports.newConversationId() : QString();
    m_ports.openChat(prepChatArguments(*meeting, threadId));
}

// A summary of "Budget" gives the query "/prepare_meeting Budget" and the title "Budget". Without
// a summary the query is the bare command with its trailing space, and the title key is left out
// rather than sent empty.
QVariantMap AllUpcomingMeetingsScreenModel::prepChatArguments(const CalendarMeetingDo &meeting, const QString &threadId)
{
    const QString summary = meeting.summary.value_or(QString());
    QVariantMap arguments{{QStringLiteral("chatType"), QStringLiteral("mirel")},
                          {QStringLiteral("threadId"), threadId},
                          {QStringLiteral("initialQuery"), QStringLiteral("/prepare_meeting ") + summary},
                          {QStringLiteral("displayQuery"), AppStrings::chatPrepDisplayMessage(summary)}};
    if (meeting.summary)
        arguments.insert(QStringLiteral("title"), *meeting.summary);
    return arguments;
}

} // namespace mirel
