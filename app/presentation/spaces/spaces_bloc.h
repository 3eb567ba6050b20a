#pragma once
// The spaces tab's list: the first page, later pages appended while the user scrolls, and the
// delete of one space.
//
//   SpacesBloc bloc(repository, network, analytics, manager);
//   bloc.add(SpacesFetchRequested{});          // SpacesLoading, then SpacesLoaded
//   bloc.add(SpacesLoadMoreRequested{});       // SpacesLoaded (isLoadingMore), then the longer list
//   bloc.add(SpacesDeleteRequested{u"s1"_s});  // SpacesDeleteSuccess or SpaceDeleteFailed
//
// Handlers run concurrently; the only guard against two overlapping page loads is isLoadingMore
// in the state. A delete leaves the list state behind, so later page loads are ignored until the
// next first page. A failed later page is silent: the list stays and the page does not advance.
// The state has no equality: every emitted state is announced.

#include "ground/records/spaces.h"
#include "presentation/abstract/state_holder.h"

#include <QList>
#include <QString>

#include <type_traits>
#include <variant>

namespace mirel {

class AppAnalytics;
class MeetingsManager;
class NetworkObserver;
class SpacesRepository;

struct SpacesFetchRequested {};
struct SpacesLoadMoreRequested {};
struct SpacesDeleteRequested { QString spaceId; };
using SpacesEvent = std::variant<SpacesFetchRequested, SpacesLoadMoreRequested, SpacesDeleteRequested>;

struct SpacesInitial {};
struct SpacesLoading {};
struct SpacesLoaded {
    QList<SpacePtr> spaces;
    int currentPage = 1;
    int totalPages = 1;
    bool hasMore = false;
    bool isLoadingMore = false;
    SpacesLoaded copyWith(bool loadingMore) const
    {
        SpacesLoaded s = *this;
        s.isLoadingMore = loadingMore;
        return s;
    }
};
struct SpacesError { QString message; };
struct SpacesNoInternet {};
struct SpacesDeleteSuccess {};
struct SpaceDeleteFailed { QString message; };
// Without equality on purpose: a second SpacesDeleteSuccess in a row is announced too.
struct SpacesState {
    std::variant<SpacesInitial, SpacesLoading, SpacesLoaded, SpacesError, SpacesNoInternet, SpacesDeleteSuccess,
                 SpaceDeleteFailed> value;

    SpacesState() = default;
    template <class T>
        requires(!std::is_same_v<T, SpacesState>)
    SpacesState(T state) : value(std::move(state)) {}
    template <class T>
    const T *as() const { return std::get_if<T>(&value); }
    template <class T>
    T *as() { return std::get_if<T>(&value); }
    template <class T>
    bool is() const { return std::holds_alternative<T>(value); }
};

class SpacesBloc final : public Bloc<SpacesEvent, SpacesState> {
public:
    SpacesBloc(SpacesRepository &repository, NetworkObserver &network, AppAnalytics &analytics,
               MeetingsManager &manager, ErrorSink errorSink = {}, QObject *parent = nullptr);

protected:
    QCoro::Task<> onEvent(SpacesEvent event) override;

private:
    QCoro::Task<> fetchFirstPage();
    QCoro::Task<> loadMore();
    QCoro::Task<> deleteSpace(QString spaceId);

    SpacesRepository &m_repository;
    NetworkObserver &m_network;
    AppAnalytics &m_analytics;
    MeetingsManager &m_manager;
};

// The text a failed call shows: an error's message with its first "Exception: " taken out.
QString spacesErrorText(std::exception_ptr error);

} // namespace mirel
