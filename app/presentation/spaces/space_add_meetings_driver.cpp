/*
 * Turns typing and scrolling into bloc requests, holding at most one search timer, which every
 * edit replaces and clearing or destruction cancels.
 */
#include "presentation/spaces/space_add_meetings_driver.h"

#include "engine/clock.h"

namespace mirel {

SpaceAddMeetingsDriver::SpaceAddMeetingsDriver(SpaceMeetingsBloc &bloc, Clock &clock, QString spaceId, QObject *parent)
    : QObject(parent), m_bloc(bloc), m_clock(clock), m_spaceId(std::move(spaceId))
{
    m_bloc.add(RecentMeetingFetchRequested{m_spaceId});
}

SpaceAddMeetingsDriver::~SpaceAddMeetingsDriver()
{
    // The timer's callback captures this, so it must not fire after destruction.
    if (m_searchTimer)
        m_searchTimer->cancel();
}

void SpaceAddMeetingsDriver::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    if (m_searchTimer)
        m_searchTimer->cancel();
    m_searchTimer = m_clock.schedule(kSearchPause, false, [this] { m_bloc.add(MeetingSearchRequested{m_searchText}); });
}

void SpaceAddMeetingsDriver::clearSearch()
{
    if (m_searchTimer)
        m_searchTimer->cancel();
    m_searchTimer.reset();
    if (!m_searchText.isEmpty()) {
        m_searchText.clear();
        emit searchTextChanged();
    }
    // Sent even if the text was already empty.
    m_bloc.add(MeetingSearchRequested{QString()});
}

void SpaceAddMeetingsDriver::listScrolled(double offset, double maxOffset)
{
    const auto *list = m_bloc.state().as<UpcomingMeetingLoaded>();
    // While a page is loading, further scroll events would otherwise ask for it again.
    if (!list || !list->hasMore || list->isLoadingMore)
        return;
    // At offset 980 of 1100, 120 pixels remain, so the next page is requested; at 800, 300 remain
    // and nothing happens.
    if (maxOffset - offset <= kLoadMoreDistance)
        m_bloc.add(RecentMeetingLoadMoreRequested{});
}

} // namespace mirel
