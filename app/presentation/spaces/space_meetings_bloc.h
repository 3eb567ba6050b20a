#pragma once
// The meetings of one space and the add-meetings screen: the space's meetings and the removal of
// one, the user's recent meetings page by page, the meeting search, the ticked meetings and
// adding them to the space.
//
//   SpaceMeetingsBloc bloc(repository, network, analytics);
//   bloc.add(RecentMeetingFetchRequested{u"s1"_s});   // SpaceMeetingLoading, UpcomingMeetingLoaded
//   bloc.add(MeetingSelectionToggled{u"m1"_s});        // the same list with m1 ticked
//   bloc.add(MeetingSearchRequested{u"sync"_s});       // MeetingSearchLoaded, m1 still ticked
//   bloc.add(AddSelectedMeetingsRequested{u"s1"_s});   // SelectedMeetingIdsCollected, then no ticks
//
// The ticks live in the list and search states and travel from one to the other. A blank search
// brings back page 1 of the recent meetings of the space last fetched, ticks kept. The recent
// list and the search share one request lane: an answer of a superseded fetch or search is
// dropped, and so is a later page whose list was replaced meanwhile. The state has no equality.

#include "ground/records/meeting_lists.h"
#include "presentation/abstract/state_holder.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>
#include <variant>

namespace mirel {

class AppAnalytics;
class NetworkObserver;
class SpacesRepository;

struct SpaceMeetingFetchRequested { QString spaceId; };
struct RecentMeetingFetchRequested { QString spaceId; };
struct MeetingSelectionToggled { QString meetingId; };
struct AddSelectedMeetingsRequested { QString spaceId; };
struct MeetingSearchRequested { QString query; };
struct RecentMeetingLoadMoreRequested {};
struct SpaceMeetingDeleteRequested { QString spaceId; QString meetingId; };
using SpaceMeetingsEvent = std::variant<SpaceMeetingFetchRequested, RecentMeetingFetchRequested, MeetingSelectionToggled,
                                        AddSelectedMeetingsRequested, MeetingSearchRequested,
                                        RecentMeetingLoadMoreRequested, SpaceMeetingDeleteRequested>;

// Meeting ids in the order they were ticked.
using MeetingSelection = QStringList;

struct SpaceMeetingInitial {};
struct SpaceMeetingLoading {};
struct SpaceMeetingLoaded { MeetingsListResponse response; };
struct UpcomingMeetingLoaded {
    QList<UpcomingMeetingItem> meetings;
    MeetingSelection selectedIds;
    bool hasMore = false;
    bool isLoadingMore = false;
    int currentPage = 1;
};
struct MeetingSearchLoaded {
    QList<UpcomingMeetingItem> results;
    QString query;
    MeetingSelection selectedIds;
};
struct SelectedMeetingIdsCollected {};
struct SpaceMeetingError { QString message; };
struct SpaceMeetingDeleteSuccess {};
struct SpaceMeetingDeleteFailed {};
struct SpacesMeetingNoInternet {};
// Without equality on purpose: a repeated outcome is announced too.
struct SpaceMeetingsState {
    std::variant<SpaceMeetingInitial, SpaceMeetingLoading, SpaceMeetingLoaded, UpcomingMeetingLoaded, MeetingSearchLoaded,
                 SelectedMeetingIdsCollected, SpaceMeetingError, SpaceMeetingDeleteSuccess, SpaceMeetingDeleteFailed,
                 SpacesMeetingNoInternet> value;

    SpaceMeetingsState() = default;
    template <class T>
        requires(!std::is_same_v<T, SpaceMeetingsState>)
    SpaceMeetingsState(T state) : value(std::move(state)) {}
    template <class T>
    const T *as() const { return std::get_if<T>(&value); }
    template <class T>
    T *as() { return std::get_if<T>(&value); }
    template <class T>
    bool is() const { return std::holds_alternative<T>(value); }
};

// The ticks of a list or search state; empty for any other state.
MeetingSelection selectionOf(const SpaceMeetingsState &state);

class SpaceMeetingsBloc final : public Bloc<SpaceMeetingsEvent, SpaceMeetingsState> {
public:
    SpaceMeetingsBloc(SpacesRepository &repository, NetworkObserver &network, AppAnalytics &analytics,
                      ErrorSink errorSink = {}, QObject *parent = nullptr);

protected:
    QCoro::Task<> onEvent(SpaceMeetingsEvent event) override;

private:
    QCoro::Task<> fetchSpaceMeetings(QString spaceId);
    QCoro::Task<> fetchRecent(QString spaceId, MeetingSelection keep);
    QCoro::Task<> loadMoreRecent();
    QCoro::Task<> search(QString query);
    void toggle(const QString &meetingId);
    QCoro::Task<> addSelected(QString spaceId);
    QCoro::Task<> removeMeeting(QString spaceId, QString meetingId);

    SpacesRepository &m_repository;
    NetworkObserver &m_network;
    AppAnalytics &m_analytics;
    // The space of the last recent-list fetch; unset before the first.
    std::optional<QString> m_recentSpaceId;
};

} // namespace mirel
