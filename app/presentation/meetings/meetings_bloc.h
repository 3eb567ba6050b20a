#pragma once
// The meetings list's bloc: ongoing, upcoming and recent meetings, paging of the recent list, the
// calendar's day filter and the days that carry a meeting (loaded month by month), the meeting
// search, the list order, the selection and the running recording.
//
//   MeetingsBloc bloc(repository, bus, clock);
//   bloc.add(MeetingsLoadRequested{false});        // loading, then loaded; MeetingsLoadedEvent fired
//   bloc.add(MeetingsDayChanged{QDate(2025, 3, 14)});
//   bloc.add(MeetingsSearchQueryChanged{u"Roadmap"_s});
//
// Handlers run concurrently and interleave at their awaits. What keeps them consistent:
// - loads (full, day-filtered, silent refresh, day change) share one request lane: only the
//   latest load writes the lists and publishes; an answer of a superseded load is dropped, and
//   the latest load also ends a loading phase that a superseded visible load began;
// - a search waits for a pause of `debounce` (50 ms) and re-checks its key after every await;
// - one request chain per month (the in-flight set) and the load-more flag;
// - a later recent page only continues a first page that arrived (recent_paging.h): a load still
//   on its way or one that failed leaves nothing to page, whatever scrolled.
//
// The state has no equality: every emitted copy is announced; `version` rises with most changes.

#include "ground/records/calendar_meeting_do.h"
#include "ground/records/meeting_lists.h"
#include "presentation/abstract/state_holder.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>
#include <variant>

namespace mirel {

class Clock;
class EventBus;
class MeetingsRepository;

class MeetingsEnums {
    Q_GADGET
public:
    enum class MeetingsStatus { initial, loading, loaded };
    Q_ENUM(MeetingsStatus)
    enum class SearchStatus { idle, searching, done };
    Q_ENUM(SearchStatus)
    enum class MeetingsSort { chronological, alphabetical };
    Q_ENUM(MeetingsSort)
};
using MeetingsStatus = MeetingsEnums::MeetingsStatus;
using SearchStatus = MeetingsEnums::SearchStatus;
using MeetingsSort = MeetingsEnums::MeetingsSort;

using MeetingList = QList<CalendarMeetingPtr>;

// What copyWith changes: every field optional (absent = copied unchanged) and three flags that
// win over a value given for the same field.
struct MeetingsStateChange {
    std::optional<MeetingsStatus> status;
    std::optional<QString> meetingsError;
    std::optional<MeetingList> ongoingMeetings;
    std::optional<MeetingList> upcomingMeetings;
    std::optional<MeetingList> recentMeetings;
    std::optional<QString> searchQuery;
    std::optional<MeetingList> searchResults;
    std::optional<SearchStatus> searchStatus;
    std::optional<QString> completedSearchQuery;
    std::optional<QDate> selectedDay;
    std::optional<QSet<QDate>> meetingDates;
    std::optional<int> recentPage;
    std::optional<bool> hasMoreRecent;
    std::optional<bool> isLoadingMoreRecent;
    std::optional<bool> firstRecentPageArrived;
    std::optional<bool> isSelectionMode;
    std::optional<QSet<QString>> selectedMeetingIds;
    std::optional<QString> activeRecordingSessionId;
    std::optional<QDateTime> recordingStartTime;
    std::optional<bool> isOnline;
    std::optional<MeetingList> cachedOngoing;
    std::optional<MeetingList> cachedUpcoming;
    std::optional<MeetingList> cachedRecent;
    std::optional<int> cachedRecentPage;
    std::optional<bool> cachedHasMoreRecent;
    std::optional<QDateTime> lastFetchTime;
    std::optional<MeetingsSort> sort;
    std::optional<int> version;
    bool clearError = false;
    bool clearRecording = false;
    bool clearSelectedDay = false;
};

struct MeetingsState {
    Q_GADGET
    Q_PROPERTY(int version MEMBER version)
    Q_PROPERTY(QString searchQuery MEMBER searchQuery)
    Q_PROPERTY(QString completedSearchQuery MEMBER completedSearchQuery)
    Q_PROPERTY(bool isLoadingMoreRecent MEMBER isLoadingMoreRecent)
    Q_PROPERTY(bool isSelectionMode MEMBER isSelectionMode)
    Q_PROPERTY(bool isOnline MEMBER isOnline)
    Q_PROPERTY(bool hasNoData READ hasNoData)
    Q_PROPERTY(bool isBlockingLoad READ isBlockingLoad)
    Q_PROPERTY(bool isSearchActive READ isSearchActive)
public:
    MeetingsStatus status = MeetingsStatus::initial;
    std::optional<QString> meetingsError;
    MeetingList ongoingMeetings;
    MeetingList upcomingMeetings;
    MeetingList recentMeetings;
    QString searchQuery;
    MeetingList searchResults;
    SearchStatus searchStatus = SearchStatus::idle;
    QString completedSearchQuery;
    std::optional<QDate> selectedDay;
    QSet<QDate> meetingDates;
    int recentPage = 1;
    bool hasMoreRecent = true;
    bool isLoadingMoreRecent = false;
    // Page 1 of the load now shown arrived: only then may a later page follow (recent_paging.h).
    bool firstRecentPageArrived = false;
    bool isSelectionMode = false;
    QSet<QString> selectedMeetingIds;
    std::optional<QString> activeRecordingSessionId;
    std::optional<QDateTime> recordingStartTime;
    bool isOnline = true;
    std::optional<MeetingList> cachedOngoing;
    std::optional<MeetingList> cachedUpcoming;
    std::optional<MeetingList> cachedRecent;
    int cachedRecentPage = 1;
    bool cachedHasMoreRecent = true;
    std::optional<QDateTime> lastFetchTime;
    MeetingsSort sort = MeetingsSort::chronological;
    int version = 0;

    MeetingsState copyWith(MeetingsStateChange change) const;

    // The last full load finished less than 30 s before `now`.
    bool isCacheValid(const QDateTime &now) const;
    bool isSearchActive() const { return !searchQuery.isEmpty(); }
    bool hasNoData() const { return ongoingMeetings.isEmpty() && upcomingMeetings.isEmpty() && recentMeetings.isEmpty(); }
    bool isBlockingLoad() const { return status == MeetingsStatus::loading && hasNoData(); }
    // A later recent page may be asked for now (the rule of recent_paging.h).
    bool mayLoadMoreRecent() const;
};

// Events, in the order the bloc handles their kinds.
struct MeetingsLoadRequested { bool silent = false; };
struct MeetingsLoadMoreRecent {};
struct MeetingsDayChanged { std::optional<QDate> day; };
struct MeetingsMonthFocused { QDate month; };
struct MeetingsSearchQueryChanged { QString query; };
struct MeetingsSelectionModeChanged {};
struct MeetingsToggleSelection { QString meetingId; };
struct MeetingsRecordingStarted {};
struct MeetingsRecordingStopped {};
struct MeetingsRecordingCancelled {};
struct MeetingsRecordingDataUpdated { QString sessionId; QDateTime startTime; };
struct MeetingsConnectivityChanged { bool isOnline = true; };
struct MeetingRemovedLocally { QString meetingId; };
struct MeetingsExternalRefreshRequested {};
struct MeetingsMutated {};
struct MeetingsSortToggled {};

using MeetingsEvent = std::variant<MeetingsLoadRequested, MeetingsLoadMoreRecent, MeetingsDayChanged,
                                   MeetingsMonthFocused, MeetingsSearchQueryChanged, MeetingsSelectionModeChanged,
                                   MeetingsToggleSelection, MeetingsRecordingStarted, MeetingsRecordingStopped,
                                   MeetingsRecordingCancelled, MeetingsRecordingDataUpdated,
                                   MeetingsConnectivityChanged, MeetingRemovedLocally,
                                   MeetingsExternalRefreshRequested, MeetingsMutated, MeetingsSortToggled>;

// The local calendar days (as local dates) on which the meetings start; unreadable starts are
// skipped, a start with a zone is taken in local time.
QSet<QDate> meetingDaysOf(const MeetingList &meetings);

// Search hits turned into meeting records, completed from the meetings already loaded (ongoing,
// upcoming, recent: the first meeting known under an id, event id or bot session keeps it).
// Hits are keyed by event id, else id, else lower-cased title; a hit without a key or with a
// key seen before is dropped.
MeetingList buildSearchResults(const SearchMeetingResponse &response, const MeetingList &ongoing,
                               const MeetingList &upcoming, const MeetingList &recent, const QDateTime &now);

// The trimmed text; none when absent or blank.
std::optional<QString> normalizeId(const std::optional<QString> &id);
// The key a search hit is told apart by: its event id, else its id, else its lower-cased title
// (each trimmed); none when it has none of them.
std::optional<QString> searchResultKey(const Result &hit);

class MeetingsBloc final : public Bloc<MeetingsEvent, MeetingsState> {
    Q_OBJECT
public:
    MeetingsBloc(MeetingsRepository &repository, EventBus &bus, Clock &clock, ErrorSink errorSink = {},
                 std::chrono::milliseconds debounce = std::chrono::milliseconds(50));
    ~MeetingsBloc() override;

protected:
    QCoro::Task<> onEvent(MeetingsEvent event) override;
    void onClose() override;

private:
    enum Lane { kLife = 0, kLoad = 1, kSearch = 2 };

    QCoro::Task<> onLoadRequested(bool silent);
    QCoro::Task<> onLoadMoreRecent();
    QCoro::Task<> onDayChanged(std::optional<QDate> day);
    QCoro::Task<> onMonthFocused(QDate month);
    QCoro::Task<> onSearchQueryChanged(QString query);
    void onMeetingRemovedLocally(const QString &meetingId);

    // Both answer false when the load was superseded (nothing was written then).
    QCoro::Task<bool> loadAll(RequestTicket ticket);
    QCoro::Task<bool> loadDateFiltered(RequestTicket ticket);

    void update(MeetingsStateChange change) { emitState(state().copyWith(std::move(change))); }
    int nextVersion() const { return state().version + 1; }

    MeetingsRepository &m_repository;
    EventBus &m_bus;
    Clock &m_clock;
    std::chrono::milliseconds m_debounce;
    QSet<QString> m_loadedMonthKeys;
    QSet<QString> m_loadingMonthKeys;
};

} // namespace mirel
