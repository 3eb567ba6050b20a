/*
 * Loads upcoming meetings page by page, keeps them as one list without repeated ids and splits
 * that list into day rows. First loads and quiet reloads take a ticket in request lane 0, further
 * pages in lane 1, and an answer whose ticket is no longer current is dropped before it touches
 * the state. Each of these loads goes through fetchPage, which turns both kinds of failure into
 * one optional text.
 */
#include "presentation/meetings/all_upcoming_meetings_cubit.h"

#include "data/datasource/remote/meeting_api.h"
#include "presentation/meetings/calendar_meeting_ui_data.h"

#include "engine/async.h"

#include <QLoggingCategory>
#include <QSet>

namespace mirel {

namespace {

Q_LOGGING_CATEGORY(lcUpcoming, "mirel.meetings.upcoming")

// "page lower than total pages", the total counting as the page when missing.
bool morePagesAfter(const Meetings &answer, int page)
{
    // Page 2 of 3 gives true and 3 of 3 false; without a total the page is compared with itself,
    // which gives false and ends paging.
    return page < int(answer.totalPages.value_or(page));
}

QString describe(std::exception_ptr error) { return describeError(error); }

} // namespace

QList<UpcomingDateEntry> buildUpcomingDateEntries(const QList<CalendarMeetingPtr> &meetings)
{
    QList<UpcomingDateEntry> rows;
    // Starts empty rather than as blank text, so the first meeting gets a header whatever its
    // label. Two meetings on 5 MAR and one on 6 MAR make five rows: header, two meetings, header,
    // meeting.
    std::optional<QString> last;
    for (const CalendarMeetingPtr &meeting : meetings) {
        const QString label = meetingDayLabel(meeting ? meeting->startTime : std::nullopt);
        if (label != last) {
            rows.append(UpcomingDateEntry{label, nullptr, true});
            last = label;
        }
        rows.append(UpcomingDateEntry{QString(), meeting, false});
    }
    return rows;
}

AllUpcomingMeetingsCubit::AllUpcomingMeetingsCubit(FetchPage fetch, ErrorSink sink, QObject *parent)
    : StateHolder(AllUpcomingMeetingsState{}, std::move(sink), parent)
    , m_fetch(std::move(fetch))
{
    launch(loadInitial());
}

AllUpcomingMeetingsCubit::FetchPage AllUpcomingMeetingsCubit::fetchOver(ApiContext api)
{
    return [api](int page, ErrorCallback onError) {
        return requestUpcomingMeetingsPage(api, std::move(onError), kPageSize, page);
    };
}

QCoro::Task<AllUpcomingMeetingsCubit::PageAnswer> AllUpcomingMeetingsCubit::fetchPage(int page)
{
    // Shared with the error callback, so the text has a place to go however long the fetch keeps
    // that callback.
    auto failure = std::make_shared<std::optional<QString>>();
    PageAnswer out;
    try {
        auto fetching = m_fetch(page, [failure](const QString &message) { *failure = message; });
        out.page = co_await std::move(fetching);
    } catch (...) {
        out.error = describe(std::current_exception());
    }
    // What the fetch threw takes precedence over the callback's text. Without this step a failed
    // request would pass for an empty page, and loadMore would end paging.
    if (!out.error && *failure)
        out.error = *failure;
    co_return out;
}

QCoro::Task<> AllUpcomingMeetingsCubit::loadInitial()
{
    // A newer first load (refresh) supersedes this one; further pages use their own lane.
    auto ticket = beginRequest();
    // The new ticket is not kept; taking it makes a further page still under way stale, so its
    // meetings cannot be added to the new list.
    beginRequest(1);
    // The list is emptied here, so a refresh shows the loading state, and a failure afterwards
    // leaves no meetings to show.
    emitState(AllUpcomingMeetingsState{AllUpcomingMeetingsStatus::loading, {}, std::nullopt, 1, true, false});
    auto fetching = fetchPage(1);
    PageAnswer fetched = co_await std::move(fetching);
    const Meetings &answer = fetched.page;
    if (!ticket.isCurrent())
        co_return;
    if (fetched.error) {
        AllUpcomingMeetingsState next = state();
        next.status = AllUpcomingMeetingsStatus::error;
        next.error = *fetched.error;
        emitState(next);
        co_return;
    }
    const int page = int(answer.page.value_or(1));
    emitState(AllUpcomingMeetingsState{AllUpcomingMeetingsStatus::loaded, answer.meetings, std::nullopt, page,
                                       morePagesAfter(answer, page), false});
}

QCoro::Task<> AllUpcomingMeetingsCubit::loadMore()
{
    // Only after a first page: not while it loads, nor after it failed.
    if (isClosed() || state().status != AllUpcomingMeetingsStatus::loaded || state().isLoadingMore || !state().hasMore)
        co_return;
    auto ticket = beginRequest(1);
    // Watches lane 0 without starting a request there, so a first load begun during the wait also
    // discards this page.
    auto first = currentRequest(0);
    AllUpcomingMeetingsState loading = state();
    loading.isLoadingMore = true;
    loading.error.reset();
    emitState(loading);
    const int asked = state().currentPage + 1;
    auto fetching = fetchPage(asked);
    PageAnswer fetched = co_await std::move(fetching);
    const Meetings &answer = fetched.page;
    if (!ticket.isCurrent() || !first.isCurrent())
        co_return;
    AllUpcomingMeetingsState next = state();
    next.isLoadingMore = false;
    next.error.reset();
    // currentPage and hasMore stay as they were, so after a failure on page 3 the next call asks
    // for page 3 again.
    if (fetched.error) {
        qCDebug(lcUpcoming).noquote() << "Error loading more upcoming meetings:"
                                      << (*fetched.error);
        emitState(next);
        co_return;
    }
    if (answer.meetings.isEmpty()) {
        next.hasMore = false;
        emitState(next);
        co_return;
    }
    // Pages can overlap when the service's list shifts between requests: a, b followed by b, c
    // gives a, b, c. Meetings without an id cannot be compared and are added as they come.
    QSet<QString> ids;
    for (const CalendarMeetingPtr &m : next.meetings)
        if (m && m->id)
            ids.insert(*m->id);
    for (const CalendarMeetingPtr &m : answer.meetings) {
        if (m && m->id) {
            if (ids.contains(*m->id))
                continue;
            ids.insert(*m->id);
        }
        next.meetings.append(m);
    }
    next.currentPage = int(answer.page.value_or(asked));
    next.hasMore = morePagesAfter(answer, next.currentPage);
    emitState(next);
}

QCoro::Task<> AllUpcomingMeetingsCubit::refresh()
{
    if (!isClosed())
        co_await loadInitial();
}

QCoro::Task<> AllUpcomingMeetingsCubit::reloadQuietly()
{
    if (isClosed())
        co_return;
    if (state().status != AllUpcomingMeetingsStatus::loaded) {
        co_await loadInitial();
        co_return;
    }
    // Supersedes a first load or a further page still running, as a refresh does.
    auto ticket = beginRequest();
    beginRequest(1);
    auto fetching = fetchPage(1);
    PageAnswer fetched = co_await std::move(fetching);
    const Meetings &answer = fetched.page;
    if (!ticket.isCurrent())
        co_return;
    if (fetched.error) {
        qCDebug(lcUpcoming).noquote() << "Error reloading upcoming meetings:" << (*fetched.error);
        AllUpcomingMeetingsState kept = state();
        kept.isLoadingMore = false; // a further page this reload superseded
        emitState(kept);
        co_return;
    }
    const int page = int(answer.page.value_or(1));
    // The first page replaces the whole list, so after three pages were loaded the state is back
    // at page 1 and scrolling fetches the rest again.
    emitState(AllUpcomingMeetingsState{AllUpcomingMeetingsStatus::loaded, answer.meetings, std::nullopt, page,
                                       morePagesAfter(answer, page), false});
}

// The flag is set through the pointers the state already holds, so there is no new state to emit
// and stateChanged is raised by hand to get the cards redrawn.
void AllUpcomingMeetingsCubit::markFramed(const QString &meetingId)
{
    for (const CalendarMeetingPtr &m : state().meetings)
        if (m && m->id == meetingId)
            m->frameProvided = true;
    emit stateChanged();
}

} // namespace mirel
