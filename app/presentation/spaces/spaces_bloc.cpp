/*
 * Turns the list's events into repository calls and the answers into emitted states. Each of the
 * three handlers takes a ticket before its call and, once the answer is back, ends without
 * emitting if that ticket is no longer open. A failed first page or delete is reported as a state,
 * while a failed later page puts the previous list back. The next page number is worked out from
 * the loaded state, so there is no separate counter to keep in step.
 */
#include "presentation/spaces/spaces_bloc.h"

#include "presentation/spaces/document_requests.h"

#include "data/repositories/spaces_repository.h"
#include "data/services/meetings_manager.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"

namespace mirel {

QString spacesErrorText(std::exception_ptr error) { return documentFailureText(std::move(error)); }

SpacesBloc::SpacesBloc(SpacesRepository &repository, NetworkObserver &network, AppAnalytics &analytics,
                       MeetingsManager &manager, ErrorSink errorSink, QObject *parent)
    : Bloc(SpacesInitial{}, std::move(errorSink), parent), m_repository(repository), m_network(network),
      m_analytics(analytics), m_manager(manager)
{
}

QCoro::Task<> SpacesBloc::onEvent(SpacesEvent event)
{
    if (std::holds_alternative<SpacesFetchRequested>(event))
        co_await fetchFirstPage();
    else if (std::holds_alternative<SpacesLoadMoreRequested>(event))
        co_await loadMore();
    else if (auto *e = std::get_if<SpacesDeleteRequested>(&event))
        co_await deleteSpace(e->spaceId);
}

QCoro::Task<> SpacesBloc::fetchFirstPage()
{
    auto ticket = currentRequest();
    emitState(SpacesLoading{});
    std::optional<SpacesResponse> answer;
    std::exception_ptr error;
    try {
        answer = co_await m_repository.fetchSpaces(1);
    } catch (...) {
        // Kept until after the ticket check, so that a late failure is dropped just like a late
        // answer.
        error = std::current_exception();
    }
    if (!ticket.isOpen())
        co_return;
    if (error) {
        emitState(SpacesError{spacesErrorText(error)});
        co_return;
    }
    // An answer without page numbers counts as page 1 of 1, and 1 < 1 leaves hasMore false.
    const int page = int(answer->page.value_or(1));
    const int totalPages = int(answer->totalPages.value_or(1));
    // Being offline replaces the list only when there is nothing to show; spaces that did arrive
    // are shown anyway.
    if (m_network.isOffline() && answer->spaces.isEmpty())
        emitState(SpacesNoInternet{});
    else
        emitState(SpacesLoaded{answer->spaces, page, totalPages, page < totalPages, false});
    m_analytics.logEvent(QStringLiteral("space_list_loaded"),
                         Json{{"platform", AppAnalytics::kPlatform}, {"space_count", answer->spaces.size()}});
}

QCoro::Task<> SpacesBloc::loadMore()
{
    const auto *loaded = state().as<SpacesLoaded>();
    if (!loaded || !loaded->hasMore || loaded->isLoadingMore)
        co_return;
    // A copy, because emitState replaces the state that `loaded` points into; it is also what a
    // failure restores.
    const SpacesLoaded before = *loaded;
    auto ticket = currentRequest();
    emitState(before.copyWith(true));
    const int page = before.currentPage + 1;
    std::optional<SpacesResponse> answer;
    try {
        answer = co_await m_repository.fetchSpaces(page);
    } catch (...) {
    }
    if (!ticket.isOpen())
        co_return;
    if (!answer) {
        emitState(before.copyWith(false));
        co_return;
    }
    // Page 2 of 3 gives 2 < 3, so more can follow; without a total, this page counts as the last.
    const int totalPages = int(answer->totalPages.value_or(page));
    QList<SpacePtr> spaces = before.spaces;
    spaces += answer->spaces;
    m_manager.loadedSpaces = spaces;
    emitState(SpacesLoaded{spaces, page, totalPages, page < totalPages, false});
    m_analytics.logEvent(QStringLiteral("space_load_more"),
                         Json{{"platform", AppAnalytics::kPlatform}, {"space_count", spaces.size()}});
}

QCoro::Task<> SpacesBloc::deleteSpace(QString spaceId)
{
    auto ticket = currentRequest();
    std::optional<ApiResult<SpaceDeleteResponse>> answer;
    std::exception_ptr error;
    try {
        answer = co_await m_repository.deleteSpaceById(spaceId);
    } catch (...) {
        error = std::current_exception();
    }
    if (!ticket.isOpen())
        co_return;
    if (error) {
        if (m_network.isOffline())
            emitState(SpacesNoInternet{});
        else
            emitState(SpaceDeleteFailed{spacesErrorText(error)});
        co_return;
    }
    // The call can also fail without throwing: the result then carries the failure, and its own
    // message is shown.
    if (answer->failure())
        emitState(SpaceDeleteFailed{answer->failure()->exception.message()});
    else
        emitState(SpacesDeleteSuccess{});
}

} // namespace mirel
