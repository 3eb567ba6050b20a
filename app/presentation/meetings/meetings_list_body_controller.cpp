/*
 * Connects the meetings list view with its bloc, the event bus and the running recorder. Each
 * state change rebuilds the rows and then checks whether the reader's place was lost; view input
 * and bus events go the other way, as events added to the bloc. Card input is looked up by row
 * number and passes to the tap callback or the shared actions object. While a recording is
 * adopted, the controller also listens to its recorder and polls connectivity, until a stop, a
 * cancel or its own destruction ends both.
 */
#include "presentation/meetings/meetings_list_body_controller.h"

#include "data/events/app_events.h"
#include "data/services/recording/connectivity_monitor.h"
#include "engine/async.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "ground/uncaught_errors.h"
#include "presentation/meetings/meeting_list_actions.h"
#include "presentation/navigation/global_members.h"

#include <QHash>

namespace mirel {

MeetingsListBodyController::MeetingsListBodyController(MeetingsBloc &bloc, engine::Engine &engine, Clock &clock,
                                                       QObject *parent)
    : QObject(parent)
    , m_bloc(bloc)
    , m_engine(engine)
    , m_clock(clock)
{
    // The connection covers later states only, so the rows for the state already present are built
    // by the direct call below.
    connect(&m_bloc, &StateHolderBase::stateChanged, this, &MeetingsListBodyController::refreshRows);
    refreshRows();

    EventBus &bus = GlobalMembers::of(engine).eventBus();
    m_subscriptions.push_back(bus.on<RefreshMeetingsEvent>(this, [this](const RefreshMeetingsEvent &) {
        m_bloc.add(MeetingsExternalRefreshRequested{});
    }));
    m_subscriptions.push_back(bus.on<MeetingStateChangeEvent>(this, [this](const MeetingStateChangeEvent &event) {
        const QString id = event.meetingId.value_or(QString()).trimmed();
        // Only a completed transcript with a non-blank id names a meeting to take out; other
        // changes, or a missing id, ask for a refresh.
        if (event.type == NotificationType::TRANSCRIPT_COMPLETED && !id.isEmpty())
            m_bloc.add(MeetingRemovedLocally{id});
        else
            m_bloc.add(MeetingsExternalRefreshRequested{});
    }));
    m_subscriptions.push_back(bus.on<LiveRecordingStartEvent>(this, [this](const LiveRecordingStartEvent &) {
        spawn(handleRecordingStarted(), uncaughtErrorSink(m_engine));
    }));
    m_subscriptions.push_back(bus.on<LiveRecordingStopEvent>(this, [this](const LiveRecordingStopEvent &) {
        // Detaching first keeps later recorder changes from adding further mutation events for a
        // recording that has ended.
        cleanupRecordingListener();
        m_bloc.add(MeetingsRecordingStopped{});
    }));
    m_subscriptions.push_back(bus.on<LiveRecordingCancelEvent>(this, [this](const LiveRecordingCancelEvent &) {
        cleanupRecordingListener();
        m_bloc.add(MeetingsRecordingCancelled{});
    }));
    // A list made while a recording runs or is paused shows it at once: its start event went by
    // before the list existed.
    if (RecorderControllerView *controller = RecordingSlots::of(engine).currentRecorderController;
        controller && (controller->isRecording() || controller->isPaused()))
        adoptRecording(*controller);
}

MeetingsListBodyController::~MeetingsListBodyController()
{
    // Subscriptions go first, so no bus event can start new recording work while the listener and
    // timer are being taken down.
    m_subscriptions.clear();
    cleanupRecordingListener();
}

void MeetingsListBodyController::refreshRows()
{
    // One reading of the clock serves both calls, so day labels and row model agree even around
    // midnight.
    const QDateTime now = m_clock.now();
    m_rows.setRows(composeMeetingsListRows(m_bloc.state(), now), now);
    // Must follow setRows, because the search for the card in view reads the new rows.
    followPlace();
}

int MeetingsListBodyController::rowOfMeeting(const QString &id) const
{
    // A meeting without an id would match an empty one, so callers ask only with a non-empty id.
    const QList<MeetingsListRow> &rows = m_rows.rows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].kind == MeetingsListRowKind::card && rows[i].meeting && rows[i].meeting->id.value_or(QString()) == id)
            return i;
    return -1;
}

void MeetingsListBodyController::notePlace(int firstRow, double offset)
{
    if (!m_restoreId.isEmpty())
        return; // the view shows a shortened list meanwhile
    const QList<MeetingsListRow> &rows = m_rows.rows();
    // Clearing first means that a place with no card among the rows looked at leaves no anchor,
    // and a later reload then restores nothing.
    m_anchorId.clear();
    // A header or a spacer stands for the card after it.
    for (int i = std::max(0, firstRow); i < rows.size() && i <= firstRow + 2; ++i)
        if (rows[i].kind == MeetingsListRowKind::card && rows[i].meeting) {
            m_anchorId = rows[i].meeting->id.value_or(QString());
            // The offset belongs to the first visible row. If row 4 is a spacer, 5 a header and 6
            // a card, card 6 becomes the anchor with offset 0.
            m_anchorOffset = i == firstRow ? offset : 0;
            return;
        }
}

void MeetingsListBodyController::followPlace()
{
    const MeetingsState &s = m_bloc.state();
    // A reload brought the recent list back to its first page and the card in view went with
    // the later pages: ask for them again until it is back.
    if (m_restoreId.isEmpty() && s.recentPage < m_lastRecentPage && !m_anchorId.isEmpty() && rowOfMeeting(m_anchorId) < 0) {
        m_restoreId = m_anchorId;
        m_restoreOffset = m_anchorOffset;
    }
    // Stored on every pass, so one drop, say from page 3 to page 1, is noticed once and not again
    // on each following state.
    m_lastRecentPage = s.recentPage;
    if (m_restoreId.isEmpty())
        return;
    if (const int row = rowOfMeeting(m_restoreId); row >= 0) {
        // Cleared before the signal, since notePlace ignores calls while a restore is pending and
        // the view may report its new place from within the slot.
        m_restoreId.clear();
        emit placeRestored(row, m_restoreOffset);
        return;
    }
    if (s.status != MeetingsStatus::loaded || !s.hasMoreRecent || !s.searchQuery.isEmpty()) {
        m_restoreId.clear(); // gone for good (deleted, a failure, a search): the place stays where it is
        return;
    }
    // This runs on every state change, so without the check each change during a running request
    // would ask for another page. The page that arrives changes the state and leads back here,
    // which makes the loop.
    if (!s.isLoadingMoreRecent)
        m_bloc.add(MeetingsLoadMoreRecent{});
}

void MeetingsListBodyController::onScroll(double pixels, double maxExtent)
{
    // Also true for a list shorter than the distance, even unscrolled. Repeated requests near the
    // end are left to the bloc to sort out.
    if (pixels >= maxExtent - kLoadMoreDistance)
        m_bloc.add(MeetingsLoadMoreRecent{});
}

void MeetingsListBodyController::onSearchChanged(const QString &text) { m_bloc.add(MeetingsSearchQueryChanged{text}); }

// Not silent, so the reload goes through the loading phase.
void MeetingsListBodyController::retry() { m_bloc.add(MeetingsLoadRequested{false}); }

void MeetingsListBodyController::viewMore()
{
    if (m_viewMore)
        m_viewMore();
}

std::pair<CalendarMeetingPtr, MeetingsPageCardVariant> MeetingsListBodyController::cardAt(int row) const
{
    const QList<MeetingsListRow> &rows = m_rows.rows();
    // The view may hold a row number from before the last rebuild, so it is checked against the
    // current rows.
    if (row < 0 || row >= rows.size() || rows[row].kind != MeetingsListRowKind::card)
        return {nullptr, MeetingsPageCardVariant::recent};
    return {rows[row].meeting, rows[row].variant};
}

bool MeetingsListBodyController::cardFollows(int row, int) const
{
    const QList<MeetingsListRow> &rows = m_rows.rows();
    // The last row has no successor and gives false: with 6 rows, row 5 fails because 6 < 6 does
    // not hold.
    return row >= 0 && row + 1 < rows.size() && rows[row].kind == MeetingsListRowKind::card
        && rows[row + 1].kind == MeetingsListRowKind::card;
}

void MeetingsListBodyController::tapCard(int row)
{
    const auto [meeting, variant] = cardAt(row);
    if (meeting && m_tap)
        m_tap(meeting, variant);
}

void MeetingsListBodyController::cardButton(int row, const QString &button)
{
    static const QHash<QString, MeetingCardAction> byName{
        {QStringLiteral("frame"), MeetingCardAction::frame},
        {QStringLiteral("liveNotes"), MeetingCardAction::viewLiveNotes},
        {QStringLiteral("attend"), MeetingCardAction::attendWithMirel},
        {QStringLiteral("prep"), MeetingCardAction::prep},
    };
    // Unknown button names are ignored.
    if (const auto it = byName.constFind(button); it != byName.constEnd())
        runCardAction(row, it.value());
}

void MeetingsListBodyController::runCardAction(int row, MeetingCardAction action)
{
    const QList<MeetingsListRow> &rows = m_rows.rows();
    if (row < 0 || row >= rows.size() || rows[row].kind != MeetingsListRowKind::card || !rows[row].meeting)
        return;
    // The row's own action set decides, whatever the view asks for: "attend" on a recent card does
    // nothing, since that variant lacks attendWithMirel.
    if (rows[row].actions.testFlag(action))
        run(rows[row].meeting, action);
}

void MeetingsListBodyController::run(const CalendarMeetingPtr &meeting, MeetingCardAction action)
{
    if (!m_actions)
        return;
    switch (action) {
    case MeetingCardAction::tap:
        if (m_tap)
            m_tap(meeting, MeetingsPageCardVariant::recent);
        break;
    case MeetingCardAction::frame: m_actions->frame(meeting); break;
    case MeetingCardAction::viewLiveNotes: m_actions->viewLiveNotes(meeting); break;
    case MeetingCardAction::attendWithMirel: m_actions->joinSettings(meeting); break;
    case MeetingCardAction::deleteMeeting: m_actions->deleteMeeting(meeting); break;
    case MeetingCardAction::editMeetingName: m_actions->rename(meeting); break;
    case MeetingCardAction::attachFile: m_actions->attachFile(meeting); break;
    case MeetingCardAction::addToSpace: m_actions->addToSpace(meeting); break;
    case MeetingCardAction::prep: m_actions->prep(meeting); break;
    case MeetingCardAction::joinMeeting: m_actions->openLink(meeting); break;
    }
}

void MeetingsListBodyController::openCardMenu(int row)
{
    const QList<MeetingsListRow> &rows = m_rows.rows();
    if (row < 0 || row >= rows.size() || rows[row].kind != MeetingsListRowKind::card || !rows[row].meeting)
        return;
    // Meeting, variant and actions are handed over by value, because the rows may be rebuilt while
    // the sheet is open.
    spawn(runCardMenu(rows[row].meeting, rows[row].variant, rows[row].actions), uncaughtErrorSink(m_engine));
}

QCoro::Task<> MeetingsListBodyController::runCardMenu(CalendarMeetingPtr meeting, MeetingsPageCardVariant variant,
                                                      MeetingCardActions given)
{
    // The controller may be destroyed while the sheet is open; after the await no member may be
    // touched until this guard has been checked.
    auto alive = lifeGuard(this);
    const MeetingCardMenu menu = meetingCardMenu(*meeting, variant, m_clock.now());
    std::optional<MeetingCardOption> chosen;
    if (m_optionsSheet)
        chosen = co_await m_optionsSheet(menu.shown, menu.disabled);
    else
        chosen = co_await showMeetingCardOptionsSheet(m_engine, menu.shown, menu.disabled);
    if (!alive || !chosen)
        co_return;
    // The lookup gets the actions the card had when the menu opened, and an option that yields no
    // action ends here.
    if (const auto action = actionForOption(*chosen, given))
        run(meeting, *action);
}

QCoro::Task<> MeetingsListBodyController::handleRecordingStarted()
{
    auto alive = lifeGuard(this);
    for (int attempt = 0; attempt < kRecorderSearchAttempts; ++attempt) {
        // The pause comes before each look, the first included. If no attempt finds a recorder
        // with a session id, the search ends without a message.
        co_await delay(m_clock, kRecorderSearchPause);
        if (!alive)
            co_return;
        // Read anew on each attempt, as the slot may have been filled or replaced during the
        // pause.
        RecorderControllerView *controller = RecordingSlots::of(m_engine).currentRecorderController;
        if (controller && adoptRecording(*controller))
            co_return;
    }
}

bool MeetingsListBodyController::adoptRecording(RecorderControllerView &controller)
{
    const std::optional<QString> session = controller.sessionId();
    // Nothing has been changed at this point, so handleRecordingStarted can simply try again until
    // the id is there.
    if (!session || session->isEmpty())
        return false;
    m_bloc.add(MeetingsRecordingDataUpdated{*session, controller.startTime().value_or(m_clock.now())});
    // Adopting again while a listener is held adds no second one, so a recorder change is not
    // announced twice.
    if (!m_listenedController) {
        m_listenedController = &controller;
        // The recorder may outlive this object, hence the guarded pointer instead of a plain this.
        m_listenerId = controller.addListener([guard = QPointer<MeetingsListBodyController>(this)] {
            if (guard)
                guard->m_bloc.add(MeetingsMutated{});
        });
    }
    startConnectivityMonitoring();
    return true;
}

void MeetingsListBodyController::startConnectivityMonitoring()
{
    // Drops an earlier timer, so repeated adoption never leaves two polls running.
    m_connectivityTimer.reset();
    m_connectivityTimer = m_clock.schedule(kConnectivityPollInterval, true, [this] {
        if (!m_bloc.state().activeRecordingSessionId) {
            // Cancelled and not reset, since reset would destroy the timer from inside its own
            // callback.
            m_connectivityTimer->cancel();
            return;
        }
        spawn(checkConnectivity(), uncaughtErrorSink(m_engine));
    });
}

QCoro::Task<> MeetingsListBodyController::checkConnectivity()
{
    auto alive = lifeGuard(this);
    const bool online = co_await ConnectivityMonitor::of(m_engine).checkOnline();
    if (!alive)
        co_return;
    m_bloc.add(MeetingsConnectivityChanged{online});
}

bool MeetingsListBodyController::isPollingConnectivity() const
{
    // A cancelled timer is still held, so its presence alone does not mean that polling goes on.
    return m_connectivityTimer && m_connectivityTimer->isActive();
}

void MeetingsListBodyController::cleanupRecordingListener()
{
    // The listener is removed from the controller it was put on, while that is still the current
    // one (a replaced controller may be gone).
    if (m_listenedController && RecordingSlots::of(m_engine).currentRecorderController == m_listenedController)
        m_listenedController->removeListener(m_listenerId);
    // With the pointer cleared a second call finds nothing to remove, so the destructor can run
    // this after a stop, and the next adoption can attach a new listener.
    m_listenedController = nullptr;
    m_listenerId = 0;
    m_connectivityTimer.reset();
}

} // namespace mirel
