/*
 * Keeps the state behind the meeting lists and changes it in answer to events: loading, day
 * filter, calendar marks, paging, search, selection and recording. An event enters at onEvent,
 * which either changes the state at once or awaits a handler that asks the repository. Handlers
 * publish through update() with a change that names just the fields to set, and copyWith lays it
 * over the current state. Since a newer event can arrive during a wait, handlers take a request
 * ticket first and check it after the wait: loads and day changes share kLoad, searches use
 * kSearch, and the calendar's month requests only stop when the bloc closes. Full loads also fill
 * a short-lived cache that brings the lists back when a day filter is cleared.
 */
#include "presentation/meetings/meetings_bloc.h"

#include "data/events/app_events.h"
#include "data/events/event_bus.h"
#include "data/repositories/meetings_repository.h"
#include "engine/clock.h"
#include "ground/utils/date_utils.h"
#include "ground/utils/iso_date_time.h"
#include "presentation/meetings/month_window.h"
#include "presentation/meetings/recent_paging.h"

#include <QHash>
#include <QLoggingCategory>

#include <exception>

// State changes name only the fields they set; the rest stay unset on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace mirel {

namespace {

// The name to use in Qt's logging rules; a next page that failed to load is reported under it.
Q_LOGGING_CATEGORY(lcMeetings, "mirel.meetings")

constexpr int kUpcomingLimit = 20;
// A month's page with fewer rows than this is taken as the last one, so the number has to match
// the page size the repository answers with.
constexpr int kMonthPageSize = 100;
// Bounds the page loop of one month: at most 10 requests, or 1000 rows at 100 a page.
constexpr int kMonthMaxPages = 10;

// Rethrows the stored exception to find its type again, which works outside the catch block that
// captured it. The pointer must not be null, since rethrowing a null one is undefined; callers
// pass current_exception() or test the pointer first.
QString errorText(std::exception_ptr error)
{
    // The order of the handlers matters: ApiException comes before the general std::exception, so
    // that its own message() is the text shown.
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// Unset and "" both count as missing. Text made of blanks does not, because nothing is trimmed
// here.
bool isEmptyText(const std::optional<QString> &t) { return !t || t->isEmpty(); }

// Keeps the milliseconds. An invalid date-time becomes an empty string, which mergeSearchResult
// then treats as a missing time.
QString isoText(const QDateTime &value) { return value.toString(Qt::ISODateWithMs); }

// Start and end of a picked day pass through the same formatting, so the two bounds given to
// fetchPastMeetings stay comparable. Change this one and dayEndText together.
QString dayStartText(QDate day) { return zonelessIsoText(getLocalStartOfDayUTC(day.startOfDay())); }
QString dayEndText(QDate day) { return zonelessIsoText(getLocalEndOfDayUTC(day.startOfDay())); }

// Copies the list and leaves out the meetings whose trimmed id or event id equals the given one;
// the input list is untouched. The id must already be trimmed, since only the meetings' side is
// normalized here, and case counts.
MeetingList without(const MeetingList &list, const QString &id)
{
    MeetingList out;
    for (const auto &m : list) {
        if (normalizeId(m->id) == id || normalizeId(m->eventId) == id)
            continue;
        out << m;
    }
    return out;
}

// Builds a new record for a search hit and fills its gaps from a listed meeting, if one matches by
// id or, failing that, by event id. The hit wins for title, times, type, attendees and counts;
// bot, transcript and insight fields come from the listed meeting, which itself is not changed.
CalendarMeetingPtr mergeSearchResult(const Result &item, const QHash<QString, CalendarMeetingPtr> &lookup,
                                     const QDateTime &now)
{
    auto record = std::make_shared<CalendarMeetingDo>();
    const auto itemId = normalizeId(item.id);
    const auto itemEventId = normalizeId(item.eventId);
    // A hit without an id borrows its event id, so a card has something to act on. With neither,
    // the id stays unset, and the hit can only have been kept for its title.
    record->id = itemId ? itemId : itemEventId;
    record->eventId = itemEventId;
    const auto title = normalizeId(item.title);
    record->summary = title ? *title : QStringLiteral("Meeting");
    if (item.startTime)
        record->startTime = isoText(*item.startTime);
    if (item.endTime)
        record->endTime = isoText(*item.endTime);
    record->meetingType = item.meetingType;
    if (item.attendees && !item.attendees->isEmpty())
        record->attendees = *item.attendees;
    record->actionItemsCount = item.actionItemsCount;
    record->decisionsCount = item.decisionsCount;
    record->risksCount = item.risksCount;
    // A framing of any kind marks the frame as provided, but only a JSON object is taken over as
    // its content.
    if (item.framing) {
        if (item.framing->is_object())
            record->framing = *item.framing;
        record->frameProvided = true;
    }
    // Starting values for a hit that matches no listed meeting; a match overwrites them below.
    record->transcriptAvailable = false;
    record->transcriptFinished = false;

    CalendarMeetingPtr known;
    // The hit's own id is tried before its event id, so the closer match decides when the two lead
    // to different meetings.
    if (itemId)
        known = lookup.value(*itemId);
    if (!known && itemEventId)
        known = lookup.value(*itemEventId);
    if (known) {
        if (isEmptyText(record->startTime))
            record->startTime = known->startTime;
        if (isEmptyText(record->endTime))
            record->endTime = known->endTime;
        if (isEmptyText(record->meetingType))
            record->meetingType = known->meetingType;
        if (!record->attendees || record->attendees->isEmpty())
            record->attendees = known->attendees;
        // The listed meeting's id replaces the hit's, so that an action on the search result
        // addresses the same meeting as the list does. This matters when the hit was matched by
        // its event id or a bot session id.
        if (const auto knownId = normalizeId(known->id))
            record->id = knownId;
        // Copied without a check for an existing value: nothing above took these fields from the
        // hit, so there is nothing to lose.
        record->botScheduled = known->botScheduled;
        record->botSessionId = known->botSessionId;
        record->botName = known->botName;
        record->status = known->status;
        record->transcriptAvailable = known->transcriptAvailable;
        record->transcriptFinished = known->transcriptFinished;
        record->insightGenerationStarted = known->insightGenerationStarted;
        record->insightGenerationFinished = known->insightGenerationFinished;
        if (!record->actionItemsCount)
            record->actionItemsCount = known->actionItemsCount;
        if (!record->decisionsCount)
            record->decisionsCount = known->decisionsCount;
        if (!record->risksCount)
            record->risksCount = known->risksCount;
        if (!record->duration)
            record->duration = known->duration;
        if (!record->frameProvided)
            record->frameProvided = known->frameProvided;
    }
    // Has to follow the merge, as this call and the next one work on the record with the borrowed
    // times in place.
    record->isUpcoming = record->isUpcomingMeeting(now);
    try {
        record->evaluateDisplayTimes();
    } catch (const std::exception &) {
        // A known meeting's unreadable time stays as sent; the card shows it as unknown.
    }
    return record;
}

} // namespace

// Lays a change over a copy of this state. An unset field means "keep", so a change cannot empty
// an optional field by leaving it out; the clear flags exist for that.
MeetingsState MeetingsState::copyWith(MeetingsStateChange c) const
{
    MeetingsState s = *this;
    if (c.status) s.status = *c.status;
    if (c.meetingsError) s.meetingsError = std::move(c.meetingsError);
    if (c.ongoingMeetings) s.ongoingMeetings = std::move(*c.ongoingMeetings);
    if (c.upcomingMeetings) s.upcomingMeetings = std::move(*c.upcomingMeetings);
    if (c.recentMeetings) s.recentMeetings = std::move(*c.recentMeetings);
    if (c.searchQuery) s.searchQuery = std::move(*c.searchQuery);
    if (c.searchResults) s.searchResults = std::move(*c.searchResults);
    if (c.searchStatus) s.searchStatus = *c.searchStatus;
    if (c.completedSearchQuery) s.completedSearchQuery = std::move(*c.completedSearchQuery);
    if (c.selectedDay) s.selectedDay = c.selectedDay;
    if (c.meetingDates) s.meetingDates = std::move(*c.meetingDates);
    if (c.recentPage) s.recentPage = *c.recentPage;
    if (c.hasMoreRecent) s.hasMoreRecent = *c.hasMoreRecent;
    if (c.isLoadingMoreRecent) s.isLoadingMoreRecent = *c.isLoadingMoreRecent;
    if (c.firstRecentPageArrived) s.firstRecentPageArrived = *c.firstRecentPageArrived;
    if (c.isSelectionMode) s.isSelectionMode = *c.isSelectionMode;
    if (c.selectedMeetingIds) s.selectedMeetingIds = std::move(*c.selectedMeetingIds);
    if (c.activeRecordingSessionId) s.activeRecordingSessionId = std::move(c.activeRecordingSessionId);
    if (c.recordingStartTime) s.recordingStartTime = std::move(c.recordingStartTime);
    if (c.isOnline) s.isOnline = *c.isOnline;
    if (c.cachedOngoing) s.cachedOngoing = std::move(c.cachedOngoing);
    if (c.cachedUpcoming) s.cachedUpcoming = std::move(c.cachedUpcoming);
    if (c.cachedRecent) s.cachedRecent = std::move(c.cachedRecent);
    if (c.cachedRecentPage) s.cachedRecentPage = *c.cachedRecentPage;
    if (c.cachedHasMoreRecent) s.cachedHasMoreRecent = *c.cachedHasMoreRecent;
    if (c.lastFetchTime) s.lastFetchTime = std::move(c.lastFetchTime);
    if (c.sort) s.sort = *c.sort;
    if (c.version) s.version = *c.version;
    // The clear flags come after the assignments, so a flag wins when one change both sets and
    // clears the same field.
    if (c.clearError)
        s.meetingsError.reset();
    if (c.clearRecording) {
        s.activeRecordingSessionId.reset();
        s.recordingStartTime.reset();
    }
    if (c.clearSelectedDay)
        s.selectedDay.reset();
    return s;
}

// The cache holds for less than 30 seconds after the last full load: at 29,999 ms it is still
// used, at 30,000 ms it is not. Before the first full load lastFetchTime is unset and the answer
// is false.
bool MeetingsState::isCacheValid(const QDateTime &now) const
{
    return lastFetchTime && lastFetchTime->msecsTo(now) < 30000;
}

// A selected day or an active search counts as narrowed, because the list on screen is then not
// the plain recent list that a next page would extend.
bool MeetingsState::mayLoadMoreRecent() const
{
    return mayAskNextRecentPage({.firstPageArrived = firstRecentPageArrived,
                                 .hasMore = hasMoreRecent,
                                 .loadingMore = isLoadingMoreRecent,
                                 .narrowed = selectedDay.has_value() || isSearchActive()});
}

// Collects the local calendar days on which the meetings start. The conversion to local time comes
// before the date is taken: a start at 23:30 UTC marks the following day for a user at UTC+2.
// Meetings with a missing or unreadable start are passed over.
QSet<QDate> meetingDaysOf(const MeetingList &meetings)
{
    QSet<QDate> days;
    for (const auto &m : meetings) {
        const auto start = parseIsoDateTime(m->startTime.value_or(QString()));
        if (!start || !start->isValid())
            continue;
        days.insert(start->toLocalTime().date());
    }
    return days;
}

// Turns the response into meeting records in the order of its hits, enriched from the three lists
// given. Hits with the same searchResultKey appear once, and the first of them is kept.
MeetingList buildSearchResults(const SearchMeetingResponse &response, const MeetingList &ongoing,
                               const MeetingList &upcoming, const MeetingList &recent, const QDateTime &now)
{
    // Maps ids, event ids and bot session ids to one meeting, so a hit is recognised by whichever
    // of them it carries. The first entry for a key stays, which gives ongoing meetings precedence
    // over upcoming ones, and those over recent ones.
    QHash<QString, CalendarMeetingPtr> lookup;
    auto enter = [&](const std::optional<QString> &key, const CalendarMeetingPtr &m) {
        if (const auto k = normalizeId(key); k && !lookup.contains(*k))
            lookup.insert(*k, m);
    };
    for (const MeetingList *list : {&ongoing, &upcoming, &recent}) {
        for (const auto &m : *list) {
            enter(m->id, m);
            enter(m->eventId, m);
            enter(m->botSessionId, m);
        }
    }
    MeetingList out;
    QSet<QString> seen;
    for (const Result &item : response.results) {
        // Two hits without ids titled "Standup" and "standup" both get the key "standup", so the
        // second is dropped. A hit without ids and title has no key and is dropped too.
        const std::optional<QString> key = searchResultKey(item);
        if (!key || seen.contains(*key))
            continue;
        seen.insert(*key);
        out << mergeSearchResult(item, lookup, now);
    }
    return out;
}

// Starts from a default state and requests nothing; the first load needs a MeetingsLoadRequested
// event. The debounce is the pause that onSearchQueryChanged waits before it asks the repository.
MeetingsBloc::MeetingsBloc(MeetingsRepository &repository, EventBus &bus, Clock &clock, ErrorSink errorSink,
                           std::chrono::milliseconds debounce)
    : Bloc(MeetingsState{}, std::move(errorSink)), m_repository(repository), m_bus(bus), m_clock(clock),
      m_debounce(debounce)
{
}

MeetingsBloc::~MeetingsBloc() = default;

void MeetingsBloc::onClose()
{
    // Makes a debouncing search stale: it ends when its pause ends, without a request.
    beginRequest(kSearch);
}

// Tests the event against its possible types, one branch each. The branches with co_await can be
// overtaken by later events while they wait; the others finish in one step.
QCoro::Task<> MeetingsBloc::onEvent(MeetingsEvent event)
{
    if (auto *e = std::get_if<MeetingsLoadRequested>(&event)) {
        co_await onLoadRequested(e->silent);
    } else if (std::holds_alternative<MeetingsLoadMoreRecent>(event)) {
        co_await onLoadMoreRecent();
    } else if (auto *e = std::get_if<MeetingsDayChanged>(&event)) {
        co_await onDayChanged(e->day);
    } else if (auto *e = std::get_if<MeetingsMonthFocused>(&event)) {
        co_await onMonthFocused(e->month);
    } else if (auto *e = std::get_if<MeetingsSearchQueryChanged>(&event)) {
        co_await onSearchQueryChanged(e->query);
    } else if (std::holds_alternative<MeetingsSelectionModeChanged>(event)) {
        update({.isSelectionMode = false, .selectedMeetingIds = QSet<QString>{}, .version = nextVersion()});
    } else if (auto *e = std::get_if<MeetingsToggleSelection>(&event)) {
        // Works on a copy, because the state changes only through update().
        QSet<QString> ids = state().selectedMeetingIds;
        if (ids.contains(e->meetingId))
            ids.remove(e->meetingId);
        else
            ids.insert(e->meetingId);
        update({.selectedMeetingIds = std::move(ids), .version = nextVersion()});
    } else if (std::holds_alternative<MeetingsRecordingStarted>(event)) {
        // The start of a recording arrives as MeetingsRecordingDataUpdated.
    } else if (std::holds_alternative<MeetingsRecordingStopped>(event)
               || std::holds_alternative<MeetingsRecordingCancelled>(event)) {
        // Leaving the two recording fields unset would keep their old values, so stopping or
        // cancelling needs the clear flag.
        update({.version = nextVersion(), .clearRecording = true});
    } else if (auto *e = std::get_if<MeetingsRecordingDataUpdated>(&event)) {
        update({.activeRecordingSessionId = e->sessionId, .recordingStartTime = e->startTime, .isOnline = true,
                .version = nextVersion()});
    } else if (auto *e = std::get_if<MeetingsConnectivityChanged>(&event)) {
        // A report that repeats the known value publishes nothing.
        if (e->isOnline != state().isOnline)
            update({.isOnline = e->isOnline, .version = nextVersion()});
    } else if (auto *e = std::get_if<MeetingRemovedLocally>(&event)) {
        onMeetingRemovedLocally(e->meetingId);
    } else if (std::holds_alternative<MeetingsExternalRefreshRequested>(event)) {
        co_await onLoadRequested(true);
    } else if (std::holds_alternative<MeetingsMutated>(event)) {
        // The lists hold pointers, so a meeting that was altered in place leaves them looking the
        // same. The new version is what sets this state apart from the one before.
        update({.version = nextVersion()});
    } else if (std::holds_alternative<MeetingsSortToggled>(event)) {
        // Only the chosen order is stored; the lists themselves are not rearranged here.
        const MeetingsSort next = state().sort == MeetingsSort::chronological ? MeetingsSort::alphabetical
                                                                               : MeetingsSort::chronological;
        update({.sort = next, .version = nextVersion()});
    }
}

// Reloads either the selected day or the full lists. A silent load keeps the status as it is,
// while a visible one goes through loading and first clears the last error. The old lists stay in
// the state until the answer replaces them.
QCoro::Task<> MeetingsBloc::onLoadRequested(bool silent)
{
    RequestTicket ticket = beginRequest(kLoad);
    if (!silent) {
        MeetingsStateChange change{.status = MeetingsStatus::loading, .clearError = true};
        // Paging starts over only without a selected day, since a day's list has no further pages.
        // Resetting firstRecentPageArrived keeps a next page from being asked for before page 1 is
        // back.
        if (!state().selectedDay) {
            change.recentPage = 1;
            change.hasMoreRecent = true;
            change.isLoadingMoreRecent = false;
            change.firstRecentPageArrived = false;
        }
        update(std::move(change));
    }
    bool current = false;
    if (state().selectedDay)
        current = co_await loadDateFiltered(ticket);
    else
        current = co_await loadAll(ticket);
    // False means a newer load has taken over, and that one will end the loading phase. A failed
    // load returns true, so the status still reaches loaded, with the error beside it.
    if (!current)
        co_return;
    // A silent load that superseded a visible one ends its loading phase too.
    if (!silent || state().status == MeetingsStatus::loading)
        update({.status = MeetingsStatus::loaded, .version = nextVersion()});
    else
        update({.version = nextVersion()});
}

// Fetches the ongoing, upcoming and recent meetings one after the other and publishes them in a
// single update, so a failure in any request leaves the former lists and cache whole. Returns
// false when the ticket was superseded, true otherwise, also after an error.
QCoro::Task<bool> MeetingsBloc::loadAll(RequestTicket ticket)
{
    std::exception_ptr failure;
    try {
        const MeetingList ongoing = co_await m_repository.fetchOngoingMeetings();
        if (!ticket.isCurrent())
            co_return false;
        const Meetings upcoming = co_await m_repository.fetchUpcomingMeetings(kUpcomingLimit, 1);
        if (!ticket.isCurrent())
            co_return false;
        const Meetings recent = co_await m_repository.fetchRecentMeetings(1);
        if (!ticket.isCurrent())
            co_return false;
        // Without a page number the answer counts as page 1, and without a total as the last page.
        // Page 1 of 3 gives more = true; page 1 with no total compares 1 < 1 and gives false.
        const int page = int(recent.page.value_or(1));
        const int total = int(recent.totalPages.value_or(page));
        const bool more = page < total;
        // Adds to the known days instead of replacing them, or the marks gathered by
        // onMonthFocused would vanish with each reload.
        QSet<QDate> days = state().meetingDates;
        days.unite(meetingDaysOf(ongoing));
        days.unite(meetingDaysOf(upcoming.meetings));
        days.unite(meetingDaysOf(recent.meetings));
        update({.ongoingMeetings = ongoing,
                .upcomingMeetings = upcoming.meetings,
                .recentMeetings = recent.meetings,
                .meetingDates = std::move(days),
                .recentPage = page,
                .hasMoreRecent = more,
                .firstRecentPageArrived = true,
                .cachedOngoing = ongoing,
                .cachedUpcoming = upcoming.meetings,
                .cachedRecent = recent.meetings,
                .cachedRecentPage = page,
                .cachedHasMoreRecent = more,
                .lastFetchTime = m_clock.now()});
        // Fired after the update, so a listener that looks at the state finds the new lists there.
        // Day-filtered loads do not fire it.
        m_bus.fire(MeetingsLoadedEvent(ongoing, upcoming.meetings));
    } catch (...) {
        failure = std::current_exception();
    }
    // Repeated for the failure path, where an exception skipped the checks above: the error of a
    // superseded load must not show up in the newer one.
    if (!ticket.isCurrent())
        co_return false;
    if (failure)
        update({.meetingsError = errorText(failure)});
    co_return true;
}

// Loads the selected day, which must be set, and sorts its meetings into the three sections. The
// cache and its fetch time are left alone, so they still describe the unfiltered lists when the
// day is cleared.
QCoro::Task<bool> MeetingsBloc::loadDateFiltered(RequestTicket ticket)
{
    const QDate day = *state().selectedDay;
    std::exception_ptr failure;
    try {
        const MeetingList answer = co_await m_repository.fetchPastMeetings(dayStartText(day), dayEndText(day), 1);
        if (!ticket.isCurrent())
            co_return false;
        const QDateTime now = m_clock.now();
        MeetingList ongoing, upcoming, recent;
        // An available but unfinished transcript makes a meeting ongoing; a future start with
        // neither available nor finished transcript makes it upcoming; the rest are recent. A
        // meeting for tomorrow with both flags false is upcoming, and one with both flags true is
        // recent.
        for (const auto &m : answer) {
            const bool available = m->transcriptAvailable == true;
            const bool notAvailable = m->transcriptAvailable == false;
            const bool notFinished = m->transcriptFinished == false;
            if (available && notFinished)
                ongoing << m;
            else if (m->startTime && isFutureDate(*m->startTime, now) && notAvailable && notFinished)
                upcoming << m;
            else
                recent << m;
        }
        QSet<QDate> days = state().meetingDates;
        days.unite(meetingDaysOf(answer));
        update({.ongoingMeetings = std::move(ongoing),
                .upcomingMeetings = std::move(upcoming),
                .recentMeetings = std::move(recent),
                .meetingDates = std::move(days),
                .recentPage = 1,
                .hasMoreRecent = false});
    } catch (...) {
        failure = std::current_exception();
    }
    if (!ticket.isCurrent())
        co_return false;
    if (failure)
        update({.meetingsError = errorText(failure)});
    co_return true;
}

// Selects a day, or clears the selection when none is given. Clearing restores the cached lists if
// they are fresh enough and otherwise runs a full load.
QCoro::Task<> MeetingsBloc::onDayChanged(std::optional<QDate> day)
{
    // Taken before the branches, so that a load still under way cannot overwrite the day's lists
    // or the ones restored from the cache.
    RequestTicket ticket = beginRequest(kLoad);
    if (day) {
        // The lists are emptied at once, so meetings of the former view are not shown under the
        // new day.
        update({.status = MeetingsStatus::loading,
                .ongoingMeetings = MeetingList{},
                .upcomingMeetings = MeetingList{},
                .recentMeetings = MeetingList{},
                .selectedDay = *day,
                .recentPage = 1,
                .hasMoreRecent = false,
                .isLoadingMoreRecent = false,
                .firstRecentPageArrived = false});
        if (!co_await loadDateFiltered(ticket))
            co_return;
        update({.status = MeetingsStatus::loaded, .version = nextVersion()});
        co_return;
    }
    const MeetingsState &s = state();
    // The cache serves only the step back from a selected day; clearing when no day is selected
    // loads anew.
    if (s.selectedDay && s.isCacheValid(m_clock.now()) && (s.cachedOngoing || s.cachedUpcoming || s.cachedRecent)) {
        // The cached page number belongs to the cached recent list, so both return together. Pages
        // added later by onLoadMoreRecent are not in the cache, and paging resumes after
        // cachedRecentPage.
        update({.status = MeetingsStatus::loaded,
                .ongoingMeetings = s.cachedOngoing.value_or(MeetingList{}),
                .upcomingMeetings = s.cachedUpcoming.value_or(MeetingList{}),
                .recentMeetings = s.cachedRecent.value_or(MeetingList{}),
                .recentPage = s.cachedRecentPage,
                .hasMoreRecent = s.cachedHasMoreRecent,
                .firstRecentPageArrived = s.cachedRecent.has_value(),
                .version = nextVersion(),
                .clearSelectedDay = true});
        co_return;
    }
    update({.status = MeetingsStatus::loading,
            .ongoingMeetings = MeetingList{},
            .upcomingMeetings = MeetingList{},
            .recentMeetings = MeetingList{},
            .recentPage = 1,
            .hasMoreRecent = true,
            .firstRecentPageArrived = false,
            .clearSelectedDay = true});
    if (!co_await loadAll(ticket))
        co_return;
    update({.status = MeetingsStatus::loaded, .version = nextVersion()});
}

// Gathers the days with meetings in one month for the calendar's marks, without touching the
// lists. A month that was loaded, or is loading, is not asked for again.
QCoro::Task<> MeetingsBloc::onMonthFocused(QDate month)
{
    const QDate first(month.year(), month.month(), 1);
    const QDate today = m_clock.now().toLocalTime().date();
    // Compares first days of months: with today on 15 June, July is skipped, while June itself and
    // earlier months go on.
    if (first > QDate(today.year(), today.month(), 1))
        co_return;
    const QDateTime inMonth = first.startOfDay();
    const QString key = monthKey(inMonth);
    if (m_loadedMonthKeys.contains(key) || m_loadingMonthKeys.contains(key))
        co_return;
    // Entered before the first wait, so focusing the same month again during the request returns
    // early.
    m_loadingMonthKeys.insert(key);
    const QString start = zonelessIsoText(localAsUtc(monthStartLocal(inMonth)));
    const QString end = zonelessIsoText(localAsUtc(monthEndLocal(inMonth)));
    // Joins the kLife request instead of beginning one, so reloads and searches do not interrupt
    // the month; only closing does.
    RequestTicket life = currentRequest(kLife);

    MeetingList collected;
    bool failed = false;
    // Pages of 100, 100 and 40 rows end the loop after the third. A month of exactly 100 rows
    // needs a second request to learn that nothing follows.
    for (int page = 1; page <= kMonthMaxPages; ++page) {
        MeetingList rows;
        try {
            rows = co_await m_repository.fetchPastMeetings(start, end, page);
        } catch (...) {
            failed = true;
        }
        if (!life.isOpen())
            co_return;
        if (failed)
            break;
        collected << rows;
        if (rows.size() < kMonthPageSize)
            break;
    }
    const QSet<QDate> days = meetingDaysOf(collected);
    // Days collected before a failed page are still added, as they are right in themselves.
    if (!days.isEmpty()) {
        QSet<QDate> all = state().meetingDates;
        all.unite(days);
        update({.meetingDates = std::move(all), .version = nextVersion()});
    }
    // After a failure the month is not marked as loaded, so focusing it again makes a new attempt.
    // The loading mark goes in both cases, or that attempt would be blocked.
    if (!failed)
        m_loadedMonthKeys.insert(key);
    m_loadingMonthKeys.remove(key);
}

// Appends the next page to the recent list. A failure is only logged and leaves page number and
// list unchanged, so the same page can be asked for again.
QCoro::Task<> MeetingsBloc::onLoadMoreRecent()
{
    const MeetingsState &s = state();
    if (!s.mayLoadMoreRecent())
        co_return;
    // A load that begins meanwhile replaces the list this page would extend.
    RequestTicket load = currentRequest(kLoad);
    // Set before the wait, so that a second request meanwhile sees a page under way in
    // mayLoadMoreRecent.
    update({.isLoadingMoreRecent = true});
    const int requested = s.recentPage + 1;
    std::optional<Meetings> answer;
    QString failure;
    try {
        answer = co_await m_repository.fetchRecentMeetings(requested);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!load.isOpen())
        co_return;
    // A page that failed or that belongs to a replaced list is dropped, but the loading flag must
    // still go down, or paging would stay blocked.
    if (!answer || !load.isCurrent()) {
        if (!answer)
            qCDebug(lcMeetings).noquote() << "Failed to load more recent meetings: " + failure;
        update({.isLoadingMoreRecent = false});
        co_return;
    }
    const int page = int(answer->page.value_or(requested));
    const int total = int(answer->totalPages.value_or(page));
    // Reads the list after the wait, not before: a meeting removed in the meantime starts no new
    // load, and an older copy would bring it back.
    MeetingList recent = state().recentMeetings;
    recent << answer->meetings;
    update({.recentMeetings = std::move(recent),
            .recentPage = page,
            .hasMoreRecent = page < total,
            .isLoadingMoreRecent = false,
            .version = nextVersion()});
}

// Stores the query at once, then waits for the debounce before searching, so quick typing leads to
// one request for the last text. The state holds the lower-cased query, while the repository gets
// it trimmed but in its original case.
QCoro::Task<> MeetingsBloc::onSearchQueryChanged(QString query)
{
    RequestTicket ticket = beginRequest(kSearch); // an earlier pause or search is now stale
    const QString q = query.trimmed();
    const QString key = q.toLower();
    if (q.isEmpty()) {
        update({.searchQuery = QString(),
                .searchResults = MeetingList{},
                .searchStatus = SearchStatus::idle,
                .completedSearchQuery = QString(),
                .version = nextVersion()});
        co_return;
    }
    update({.searchQuery = key, .searchResults = MeetingList{}, .completedSearchQuery = QString()});
    // A single character is kept as the query but starts no search.
    if (q.size() < 2) {
        update({.searchStatus = SearchStatus::idle});
        co_return;
    }
    co_await delay(m_clock, m_debounce);
    if (!ticket.isCurrent() || state().searchQuery != key)
        co_return;
    update({.searchStatus = SearchStatus::searching});
    std::optional<SearchMeetingResponse> answer;
    try {
        answer = co_await m_repository.searchMeetings(q);
    } catch (...) {
        // A failed search shows no results.
    }
    // Checked again because the query may have changed while the request ran; a late answer must
    // not appear under a newer query.
    if (!ticket.isCurrent() || state().searchQuery != key)
        co_return;
    // The lists are read only now, so the hits are matched with the meetings as they stand when
    // the answer arrives.
    const MeetingsState &s = state();
    MeetingList results;
    if (answer)
        results = buildSearchResults(*answer, s.ongoingMeetings, s.upcomingMeetings, s.recentMeetings, m_clock.now());
    // A failed search also ends as done, with an empty result. The completed query tells which
    // text the results belong to.
    update({.searchResults = std::move(results),
            .searchStatus = SearchStatus::done,
            .completedSearchQuery = s.searchQuery,
            .version = nextVersion()});
}

// Takes a meeting out of the lists, the search results and the cache without a request. The cache
// must be included, or clearing a day filter soon afterwards would show the meeting again.
void MeetingsBloc::onMeetingRemovedLocally(const QString &meetingId)
{
    const QString id = meetingId.trimmed();
    if (id.isEmpty())
        return;
    const MeetingsState &s = state();
    MeetingsStateChange change{.ongoingMeetings = without(s.ongoingMeetings, id),
                               .upcomingMeetings = without(s.upcomingMeetings, id),
                               .recentMeetings = without(s.recentMeetings, id),
                               .searchResults = without(s.searchResults, id),
                               .version = nextVersion()};
    // A cache that was never filled stays unset rather than becoming an empty list, because
    // onDayChanged checks whether one exists.
    if (s.cachedOngoing)
        change.cachedOngoing = without(*s.cachedOngoing, id);
    if (s.cachedUpcoming)
        change.cachedUpcoming = without(*s.cachedUpcoming, id);
    if (s.cachedRecent)
        change.cachedRecent = without(*s.cachedRecent, id);
    update(std::move(change));
}

// Makes ids comparable: " abc " becomes "abc", while an unset or blank id becomes nullopt. Case is
// kept.
std::optional<QString> normalizeId(const std::optional<QString> &id)
{
    if (!id)
        return std::nullopt;
    QString t = id->trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// Names a hit for removing duplicates: its event id, else its id, else its lower-cased title.
// Nullopt means there is nothing to tell it by, and buildSearchResults leaves such a hit out.
std::optional<QString> searchResultKey(const Result &hit)
{
    if (auto key = normalizeId(hit.eventId))
        return key;
    if (auto key = normalizeId(hit.id))
        return key;
    if (const auto title = normalizeId(hit.title))
        return title->toLower();
    return std::nullopt;
}

} // namespace mirel
