/*
 * Answers the meeting events of a space by calling SpacesRepository and emitting states: the
 * space's own meetings, the recent meetings to pick from page by page, a search, and adding or
 * removing meetings. The ticked ids live inside the list and search states, so a step that
 * replaces such a state has to carry them over or drop them on purpose. Recent list, next page and
 * search share one request lane, and an answer is dropped once a newer list or search has begun
 * there. The other requests check just that their ticket is still open.
 */
#include "presentation/spaces/space_meetings_bloc.h"

#include "data/repositories/spaces_repository.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"
#include "presentation/spaces/spaces_bloc.h"

namespace mirel {

namespace {

// fetchRecent() and search() begin a new request on this lane, while loadMoreRecent() joins the
// one already there, so loading a page does not outdate the list it extends.
constexpr int kListLane = 1;

const QString kSpaceIdRequired = QStringLiteral("Space ID is required");

// Page 2 of 3 has more, page 3 of 3 has not, and page 1 of 0 total pages has not either.
bool hasMorePages(const UpcomingMeetingListResponse &answer) { return answer.page < answer.totalPages; }

} // namespace

// States other than the list and the search result hold no ticks and give an empty selection.
MeetingSelection selectionOf(const SpaceMeetingsState &state)
{
    if (const auto *list = state.as<UpcomingMeetingLoaded>())
        return list->selectedIds;
    if (const auto *found = state.as<MeetingSearchLoaded>())
        return found->selectedIds;
    return {};
}

SpaceMeetingsBloc::SpaceMeetingsBloc(SpacesRepository &repository, NetworkObserver &network, AppAnalytics &analytics,
                                     ErrorSink errorSink, QObject *parent)
    : Bloc(SpaceMeetingInitial{}, std::move(errorSink), parent), m_repository(repository), m_network(network),
      m_analytics(analytics)
{
}

// The event is taken by value, so the pointers from get_if stay valid in the coroutine frame
// across a co_await.
QCoro::Task<> SpaceMeetingsBloc::onEvent(SpaceMeetingsEvent event)
{
    if (auto *e = std::get_if<SpaceMeetingFetchRequested>(&event))
        co_await fetchSpaceMeetings(e->spaceId);
    else if (auto *e = std::get_if<RecentMeetingFetchRequested>(&event))
        co_await fetchRecent(e->spaceId, {});
    else if (auto *e = std::get_if<MeetingSelectionToggled>(&event))
        toggle(e->meetingId);
    else if (auto *e = std::get_if<AddSelectedMeetingsRequested>(&event))
        co_await addSelected(e->spaceId);
    else if (auto *e = std::get_if<MeetingSearchRequested>(&event))
        co_await search(e->query);
    else if (std::holds_alternative<RecentMeetingLoadMoreRequested>(event))
        co_await loadMoreRecent();
    else if (auto *e = std::get_if<SpaceMeetingDeleteRequested>(&event))
        co_await removeMeeting(e->spaceId, e->meetingId);
}

QCoro::Task<> SpaceMeetingsBloc::fetchSpaceMeetings(QString spaceId)
{
    if (spaceId.isEmpty()) {
        emitState(SpaceMeetingError{kSpaceIdRequired});
        co_return;
    }
    auto ticket = currentRequest();
    emitState(SpaceMeetingLoading{});
    std::optional<MeetingsListResponse> answer;
    std::exception_ptr error;
    try {
        answer = co_await m_repository.fetchMeetingsFromSpace(spaceId);
    } catch (...) {
        // Kept for later, so that a ticket closed meanwhile is noticed before a state is emitted.
        error = std::current_exception();
    }
    if (!ticket.isOpen())
        co_return;
    const Json platform = AppAnalytics::kPlatform;
    if (error) {
        // Offline failures get their own state and are not logged as space_meetings_error.
        if (m_network.isOffline()) {
            emitState(SpacesMeetingNoInternet{});
            co_return;
        }
        const QString text = spacesErrorText(error);
        emitState(SpaceMeetingError{text});
        m_analytics.logEvent(QStringLiteral("space_meetings_error"), Json{{"platform", platform},
                                                          {"space_id", spaceId.toStdString()},
                                                          {"error_message", text.toStdString()}});
        co_return;
    }
    if (!answer) {
        emitState(SpaceMeetingError{QStringLiteral("Failed to load space overview")});
        m_analytics.logEvent(QStringLiteral("space_meetings_error"), Json{{"platform", platform}, {"space_id", spaceId.toStdString()}});
        co_return;
    }
    // Read before the answer is moved into the state, as the log below still needs it.
    const auto count = answer->meetings.size();
    emitState(SpaceMeetingLoaded{std::move(*answer)});
    m_analytics.logEvent(QStringLiteral("space_meetings_loaded"), Json{{"platform", platform},
                                                       {"space_id", spaceId.toStdString()},
                                                       {"meeting_count", count}});
}

QCoro::Task<> SpaceMeetingsBloc::fetchRecent(QString spaceId, MeetingSelection keep)
{
    // Remembered before the request, for later pages and for the list that comes back when a
    // search is cleared.
    m_recentSpaceId = spaceId;
    auto ticket = beginRequest(kListLane);
    emitState(SpaceMeetingLoading{});
    std::optional<UpcomingMeetingListResponse> answer;
    std::exception_ptr error;
    try {
        answer = co_await m_repository.fetchRecentMeetings(1, spaceId);
    } catch (...) {
        error = std::current_exception();
    }
    if (!ticket.isCurrent())
        co_return;
    if (error) {
        emitState(SpaceMeetingError{spacesErrorText(error)});
        co_return;
    }
    // Without an error the answer is set. The kept ids may come from a search and need not be on
    // this first page.
    emitState(UpcomingMeetingLoaded{answer->meetings, std::move(keep), hasMorePages(*answer), false, 1});
}

QCoro::Task<> SpaceMeetingsBloc::loadMoreRecent()
{
    const auto *loaded = state().as<UpcomingMeetingLoaded>();
    // Nothing happens after the last page, while a page is already loading or in a state that is
    // not the recent list.
    if (!loaded || !loaded->hasMore || loaded->isLoadingMore)
        co_return;
    // A copy, because emitting the busy state replaces the one that loaded points into.
    const UpcomingMeetingLoaded before = *loaded;
    auto ticket = currentRequest(kListLane);
    UpcomingMeetingLoaded busy = before;
    busy.isLoadingMore = true;
    emitState(std::move(busy));
    // After page 1 this asks for page 2; currentPage moves on once the answer is in.
    const int page = before.currentPage + 1;
    std::optional<UpcomingMeetingListResponse> answer;
    try {
        answer = co_await m_repository.fetchRecentMeetings(page, m_recentSpaceId);
    } catch (...) {
    }
    // A new list or search replaced the one this page belongs to.
    if (!ticket.isCurrent())
        co_return;
    // A failed page is not reported. The list returns with currentPage unchanged and isLoadingMore
    // false, so the next request asks for the same page.
    if (!answer) {
        emitState(before);
        co_return;
    }
    UpcomingMeetingLoaded next = before;
    next.meetings += answer->meetings;
    next.hasMore = hasMorePages(*answer);
    next.isLoadingMore = false;
    next.currentPage = page;
    // Ticks given while the page loaded are kept.
    if (const auto *now = state().as<UpcomingMeetingLoaded>())
        next.selectedIds = now->selectedIds;
    emitState(std::move(next));
}

QCoro::Task<> SpaceMeetingsBloc::search(QString query)
{
    // Read first, since SpaceMeetingLoading below carries no selection.
    MeetingSelection keep = selectionOf(state());
    if (query.trimmed().isEmpty()) {
        // Clearing the search brings the list back.
        if (m_recentSpaceId)
            co_await fetchRecent(*m_recentSpaceId, std::move(keep));
        co_return;
    }
    // Outdates an earlier search: when "bud" follows "bu", a late answer for "bu" is dropped.
    auto ticket = beginRequest(kListLane);
    emitState(SpaceMeetingLoading{});
    std::optional<MeetingSearchResponse> answer;
    std::exception_ptr error;
    try {
        // " budget " is sent as "budget"; the term shown is the service's, else the query as
        // typed.
        answer = co_await m_repository.searchMeetings(query.trimmed());
    } catch (...) {
        error = std::current_exception();
    }
    if (!ticket.isCurrent())
        co_return;
    if (error) {
        emitState(SpaceMeetingError{spacesErrorText(error)});
        co_return;
    }
    emitState(MeetingSearchLoaded{answer->results, answer->searchTerm.value_or(query), std::move(keep)});
}

void SpaceMeetingsBloc::toggle(const QString &meetingId)
{
    auto flip = [&](MeetingSelection &ids) {
        if (ids.contains(meetingId))
            ids.removeAll(meetingId);
        else
            ids.append(meetingId);
    };
    if (const auto *list = state().as<UpcomingMeetingLoaded>()) {
        UpcomingMeetingLoaded next = *list;
        flip(next.selectedIds);
        emitState(std::move(next));
    } else if (const auto *found = state().as<MeetingSearchLoaded>()) {
        MeetingSearchLoaded next = *found;
        flip(next.selectedIds);
        emitState(std::move(next));
    }
}

QCoro::Task<> SpaceMeetingsBloc::addSelected(QString spaceId)
{
    // Kept whole, because the loading and result states below replace the list the user was
    // picking from; it is emitted again afterwards.
    const SpaceMeetingsState previous = state();
    if (!previous.is<UpcomingMeetingLoaded>() && !previous.is<MeetingSearchLoaded>())
        co_return;
    const MeetingSelection ids = selectionOf(previous);
    if (ids.isEmpty())
        co_return;
    if (spaceId.isEmpty()) {
        emitState(SpaceMeetingError{kSpaceIdRequired});
        co_return;
    }
    auto ticket = currentRequest();
    emitState(SpaceMeetingLoading{});
    bool added = false;
    std::exception_ptr error;
    try {
        added = co_await m_repository.pushMeetingsToSpace(ids, spaceId);
    } catch (...) {
        error = std::current_exception();
    }
    if (!ticket.isOpen())
        co_return;
    const Json platform = AppAnalytics::kPlatform;
    const std::string space = spaceId.toStdString();
    if (error) {
        const QString text = spacesErrorText(error);
        m_analytics.logEvent(QStringLiteral("space_add_meetings_error"),
                             Json{{"platform", platform}, {"space_id", space}, {"error_message", text.toStdString()}});
        emitState(SpaceMeetingError{text});
        // The error is followed at once by the earlier state, so the list returns with its ticks
        // for another try.
        emitState(previous);
        co_return;
    }
    if (!added) {
        m_analytics.logEvent(QStringLiteral("space_add_meetings_error"), Json{{"platform", platform}, {"space_id", space}});
        emitState(SpaceMeetingError{QStringLiteral("Failed to add meetings to space")});
        emitState(previous);
        co_return;
    }
    m_analytics.logEvent(QStringLiteral("space_add_meetings_success"),
                         Json{{"platform", platform}, {"space_id", space}, {"meeting_count", ids.size()}});
    // A passing state that tells listeners the ids were sent; the one after it is the same list or
    // search result with no ticks.
    emitState(SelectedMeetingIdsCollected{});
    SpaceMeetingsState cleared = previous;
    if (auto *list = cleared.as<UpcomingMeetingLoaded>())
        list->selectedIds.clear();
    else if (auto *found = cleared.as<MeetingSearchLoaded>())
        found->selectedIds.clear();
    emitState(std::move(cleared));
}

QCoro::Task<> SpaceMeetingsBloc::removeMeeting(QString spaceId, QString meetingId)
{
    auto ticket = currentRequest();
    // An exception leaves this false, so it ends in the same failed state as an unsuccessful
    // answer.
    bool removed = false;
    try {
        const ApiResult<SpaceDetailResponse> answer = co_await m_repository.removeMeetingFromSpace(meetingId, spaceId);
        removed = answer.isSuccess();
    } catch (...) {
    }
    if (!ticket.isOpen())
        co_return;
    // The outcome is all that is emitted: no loading state comes before it, and no meeting list is
    // changed here.
    if (removed)
        emitState(SpaceMeetingDeleteSuccess{});
    else
        emitState(SpaceMeetingDeleteFailed{});
}

} // namespace mirel
