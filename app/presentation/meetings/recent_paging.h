#pragma once
// The rule every list that pages the user's recent meetings asks before it sends for a later
// page (the meetings bloc of the meetings tab and "/all-meetings", the full meetings page of
// "/meetings"): a later page only continues a first page of the current load that arrived. While
// that first page loads, or after it failed, there is nothing to continue: the list shows its
// loading or error state (with its retry), and a scroll, a moved header or a restored place asks
// for nothing. Nor while the list is narrowed to a day or a search, while a later page is on its
// way, or once the service said there is no more.
//
//   if (mayAskNextRecentPage({.firstPageArrived = s.firstRecentPageArrived, .hasMore = s.hasMoreRecent,
//                             .loadingMore = s.isLoadingMoreRecent, .narrowed = s.selectedDay.has_value()}))
//       ... ask for page s.recentPage + 1

namespace mirel {

struct RecentPagingFacts {
    bool firstPageArrived = false; // page 1 of the load now shown arrived
    bool hasMore = false;          // the last page read said more follow
    bool loadingMore = false;      // a later page is on its way
    bool narrowed = false;         // a day picked or a search typed: the list is not the paged one
};

constexpr bool mayAskNextRecentPage(const RecentPagingFacts &facts)
{
    return facts.firstPageArrived && facts.hasMore && !facts.loadingMore && !facts.narrowed;
}

} // namespace mirel
