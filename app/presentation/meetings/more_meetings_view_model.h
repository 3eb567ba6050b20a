#pragma once
// The full meetings page ("/meetings"): live meetings with the recording in progress, up next
// (three cards and "Show all"), recorded meetings by day with paging, a day filter with month
// marks for the calendar, a search over every meeting, and a selection mode.
//
//   MoreMeetingsViewModel vm(deps, ports);
//   vm.start();                       // logs the visit, loads, subscribes to the event bus
//   vm.searchChanged(u"Roadmap"_s);   // searched after a 50 ms pause (two characters or more)
//   vm.dayChanged(QDate(2026, 1, 2)); // the day's meetings; dayChanged({}) brings the lists back
//   const auto rows = vm.rows();      // composeMoreMeetingsRows(vm.state(), recorder)
//
// The lists live in the `CalendarMeetingUIData` of a `HomeDataSyncService`: a day filter loads
// through the service, the unfiltered load (ongoing, up to 20 upcoming, the first recent page)
// writes the same view model and publishes it through the service. The last unfiltered load is
// kept for 30 seconds, so that clearing a day filter shortly after shows it again without a
// request. Of overlapping loads only the latest writes; a recent page that arrives after a newer
// load began is dropped. Everything runs on the UI thread; timers go through the injected Clock.

#include "data/datasource/remote/api_support.h"
#include "data/events/event_bus.h"
#include "ground/records/meeting_lists.h"
#include "presentation/meetings/calendar_meeting_ui_data.h"
#include "presentation/meetings/meetings_page_card.h"
#include "presentation/ui_kit/base_state.h"
#include "presentation/ui_kit/row_list_model.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mirel {

namespace engine {
class Engine;
}
class AppRouter;
class Clock;
class ClockTimer;
class ConnectivityMonitor;
class HomeDataSyncService;
class MeetingsManager;
class MeetingListActions;
class MeetingsRepository;
class MeetingSharedState;
class RecorderControllerView;
class RecordingSlots;

using MeetingList = QList<CalendarMeetingPtr>;

// Everything the page shows, apart from the recorder (read when the rows are composed).
struct MoreMeetingsState {
    CalendarMeetingUIData data;          // the last publication of the sync service
    bool syncing = false;                // a day load runs: the thin loading line
    bool loading = true;                 // set until the first load ends, and by a resume
    bool refreshing = false;             // a visible (not silent) refresh runs
    std::optional<QString> error;        // the last load error
    bool selectionMode = false;
    QSet<QString> selectedIds;
    std::optional<QDate> selectedDay;
    QSet<QDate> meetingDates;            // days marked in the calendar
    QString query;                       // trimmed, lower case
    QString completedQuery;              // the query of the last finished search
    bool searching = false;              // a search request runs
    MeetingList results;
    int recentPage = 1;
    bool hasMoreRecent = true;
    bool loadingMoreRecent = false;
    bool firstRecentPageShown = false;   // page 1 of this load arrived: later pages may follow
    std::optional<QString> activeSessionId;
    std::optional<QDateTime> recordingStart;
    bool online = true;

    bool isSearchMode() const { return !query.isEmpty(); }
    // The placeholder list replaces everything while a load runs over an empty view model.
    bool showSkeleton() const { return (refreshing || loading) && data.isNoData(); }
};

// What the recording card shows of the recorder controller.
struct MoreMeetingsRecorder {
    std::optional<QString> title;
    qint64 elapsedSeconds = 0;
    bool recording = true; // records now (not paused); the card dims otherwise
};

enum class MoreMeetingsRowKind {
    spacer,         // `height` points of empty space
    shimmer,        // placeholder list of `shimmerRows` rows, 12 apart
    error,          // `text`; its retry refreshes
    empty,          // nothing to list
    noResults,      // `text`
    sectionHeader,  // `text` (upper case), `liveDot`, `topSpacing`, `showAll`, `selectPill` with `pillText`
    recordingCard,  // `text` title, `elapsedText`, `dateText`, `timeText`, `online`, `recording`
    card,           // `meeting` as `cardType`; `selectable`, `selected`, `tappable`
};

struct MoreMeetingsRow {
    MoreMeetingsRowKind kind = MoreMeetingsRowKind::spacer;
    QString text;
    int height = 0;
    int shimmerRows = 0;
    bool liveDot = false;
    bool topSpacing = false;
    bool showAll = false;
    bool selectPill = false;
    QString pillText;
    QString elapsedText, dateText, timeText;
    bool online = true;
    bool recording = true;
    CalendarMeetingPtr meeting;
    MeetingCardType cardType = MeetingCardType::PAST;
    bool selectable = false;  // drawn in a selection row (never for a denied meeting)
    bool selected = false;
    bool tappable = true;     // false for a denied meeting

    QVariantMap toVariantMap(const QDateTime &now) const;
};

// The rows of the page for `state`; `recorder` is what the current recorder controller shows,
// if there is one. Pure: the view draws each row by its kind.
QList<MoreMeetingsRow> composeMoreMeetingsRows(const MoreMeetingsState &state,
                                               const std::optional<MoreMeetingsRecorder> &recorder);

// The leading non-card rows and at most the first three cards of `rows`; empty without a card.
MeetingSection limitMeetingItems(const MeetingSection &rows);
// "N mins" for a positive number of whole minutes, else "0 mins".
QString recordingMinutesText(qint64 elapsedSeconds);
// Search hits as meeting records, completed from the meetings `held` (ongoing, upcoming, past
// card rows: the first meeting known under an id, event id or bot session keeps the key). Hits
// are keyed by event id, else id, else lower-cased title; a hit without a key or with a key seen
// before is dropped. A hit's own non-empty texts win; the held meeting gives its ids, bot,
// owner, score and transcript state, and what the hit lacks.
MeetingList mergeMoreMeetingsSearch(const SearchMeetingResponse &response, const CalendarMeetingUIData &held,
                                    const QDateTime &now);

// Where the page's taps lead.
struct MoreMeetingsPorts {
    std::function<void(const QString &event)> logEvent;   // with platform "unknown"
    // A card tapped outside selection mode; `ongoing` for the live section's cards.
    std::function<void(CalendarMeetingPtr meeting, bool ongoing)> openMeeting;
    // One of the card's actions (frame, live notes, join settings, link, prep, rename, ...).
    std::function<void(MeetingCardAction action, CalendarMeetingPtr meeting)> cardAction;
    // The card's more button: its options sheet, then the chosen action if the card offers it.
    std::function<void(CalendarMeetingPtr meeting, MeetingsPageCardVariant variant, MeetingCardActions offered)>
        moreOptions;
    std::function<void()> openAllUpcoming;                // "Show all" of up next
    std::function<void()> openRecorder;                   // the recording card
    std::function<void()> goBack;
};

// What the page runs on; all owned elsewhere and outliving the view model.
struct MoreMeetingsDeps {
    ApiContext api;
    MeetingsManager &manager;
    EventBus &bus;
    Clock &clock;
    RecordingSlots &recordingSlots;
    ConnectivityMonitor &connectivity;
    AppLifecycleSource &lifecycle; // a return to the application refreshes the page
    ErrorSink uncaught;
};

class MoreMeetingsViewModel : public BaseState {
    Q_OBJECT
    Q_PROPERTY(QVariantList rows READ rowMaps NOTIFY changed)
    // The same rows as a list model the view keeps its place in: a page is appended, a tick in
    // selection mode changes one row, a removed meeting is one removal.
    Q_PROPERTY(QObject *rowModel READ rowModel CONSTANT)
    Q_PROPERTY(bool syncing READ syncing NOTIFY changed)
    // A visible refresh runs (pull to refresh holds its spinner until it ends).
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(bool selectionMode READ selectionMode NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    // The chosen day at local midnight, or null; the days with meetings likewise (for the calendar).
    Q_PROPERTY(QVariant selectedDay READ selectedDayValue NOTIFY changed)
    Q_PROPERTY(QVariantList meetingDates READ meetingDateList NOTIFY changed)
    // The page's own blocking layer (a card action's request runs, e.g. adding to a space).
    Q_PROPERTY(bool loadingOverlay READ loadingOverlay NOTIFY loadingOverlayChanged)
public:
    MoreMeetingsViewModel(MoreMeetingsDeps deps, MoreMeetingsPorts ports, QObject *parent = nullptr);
    ~MoreMeetingsViewModel() override;
    // Over the engine's services, its card actions shared with the other lists; started.
    static MoreMeetingsViewModel *create(engine::Engine &engine, AppRouter &router);

    // Logs the visit, runs a visible refresh and subscribes to the event bus. Once.
    void start();
    // Ends the work: timers, subscriptions, recorder listener; later answers change nothing.
    void stop();

    const MoreMeetingsState &state() const { return m_state; }
    QList<MoreMeetingsRow> rows() const;
    QVariantList rowMaps() const;
    QObject *rowModel() { return &m_rowModel; }
    HomeDataSyncService &sync() { return *m_sync; }
    bool syncing() const { return m_state.syncing; }
    bool refreshing() const { return m_state.refreshing; }
    bool selectionMode() const { return m_state.selectionMode; }
    int selectedCount() const { return int(m_state.selectedIds.size()); }
    QVariant selectedDayValue() const;
    QVariantList meetingDateList() const;
    bool loadingOverlay() const { return m_overlayLevel > 0; }
    // Each show needs its hide: the layer stays while any request that showed it runs.
    void setLoadingOverlay(bool shown);
    // The card actions' loading overlay becomes this page's layer instead of the window's.
    void useOwnLoadingOverlay(MeetingListActions &actions);
    bool hasRecorderListener() const { return m_recorderListener.has_value(); }
    // Something the page started has not finished: a load, a month, a page, a search.
    bool isBusy() const;
    bool isPollingConnectivity() const;

    QCoro::Task<> refreshData(bool silent = false);

    Q_INVOKABLE void refresh() { run(refreshData(false)); }
    Q_INVOKABLE void searchChanged(const QString &text);
    // The calendar's day (a date-time read in local time); null or invalid clears the filter.
    Q_INVOKABLE void dayChanged(const QVariant &day);
    void changeDay(std::optional<QDate> day);
    // The calendar shows `month` (any day of it, a date or local date-time): its meeting days
    // are fetched once.
    Q_INVOKABLE void monthFocused(const QVariant &month);
    QCoro::Task<> ensureMonthMeetingDatesLoaded(QDate month);
    // The list was scrolled to within 200 points of its end.
    Q_INVOKABLE void scrolledNearEnd() { maybeLoadMoreRecent(); }
    bool maybeLoadMoreRecent();
    Q_INVOKABLE void setSelectionMode(bool on);
    Q_INVOKABLE void toggleSelection(const QString &meetingId);
    // A card of `rows()` tapped: toggles it in selection mode, else opens it; denied does nothing.
    Q_INVOKABLE void tapRow(int row);
    // A button of the card in row `row`: "frame", "liveNotes", "attend", "prep" or "more"; the
    // swipes of a swipeable card: "addToSpace" (right) and "delete" (left).
    Q_INVOKABLE void cardButton(int row, const QString &button);
    Q_INVOKABLE void showAllUpcoming();
    Q_INVOKABLE void openRecorder();
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void onAppResumedFromBackground() override;
    Q_INVOKABLE void onScreenResumeFromOtherTab();

    // Drops the meeting from the sections, the search results and the cached lists.
    void removeMeetingLocallyById(const QString &meetingId);

signals:
    void changed();
    void loadingOverlayChanged();

private:
    struct Cache {
        std::optional<QDateTime> time;
        std::optional<MeetingList> ongoing, upcoming, recent;
        std::optional<int> page;
        std::optional<bool> hasMore;
    };

    bool shown() const { return m_started && !m_stopped; }
    void redraw()
    {
        m_rowModel.setRows(rowMaps());
        emit changed();
    }
    void run(QCoro::Task<> task);
    void onPublished();
    QCoro::Task<> loadAllMeetings(quint64 load);
    void saveToCache(const MeetingList &ongoing, const MeetingList &upcoming, const MeetingList &recent);
    void restoreFromCache();
    bool isCacheValid() const;
    QCoro::Task<> loadMoreRecentMeetings();
    void runSearch(QString typed);
    QCoro::Task<> handleRecordingStarted();
    // Shows the controller's session as the running recording; false while it has none.
    bool adoptRecording(RecorderControllerView &controller);
    void handleRecordingEnded();
    void startConnectivityMonitoring();
    void stopConnectivityMonitoring();
    QCoro::Task<> checkConnectivity();
    void removeRecorderListener();

    std::unique_ptr<MeetingsRepository> m_repository; // the card actions', in create()
    std::unique_ptr<MeetingSharedState> m_shared;      // likewise
    MoreMeetingsDeps m_deps;
    MoreMeetingsPorts m_ports;
    std::unique_ptr<HomeDataSyncService> m_sync;
    MoreMeetingsState m_state;
    Cache m_cache;
    QSet<QString> m_loadedMonths, m_loadingMonths;
    quint64 m_load = 0;         // the latest load of the lists
    int m_visibleRefreshes = 0; // refreshes running that show the refreshing state
    int m_overlayLevel = 0;     // shows of the loading overlay not yet hidden
    quint64 m_recordingTry = 0; // the latest recorder search
    std::unique_ptr<ClockTimer> m_searchTimer;
    std::unique_ptr<ClockTimer> m_connectivityTimer;
    std::optional<int> m_recorderListener;
    std::vector<Subscription> m_subscriptions;
    std::shared_ptr<int> m_running = std::make_shared<int>(0); // loads, months and pages in flight
    bool m_started = false;
    bool m_stopped = false;
    // Cards by meeting, headers by their text, the other rows by kind.
    RowListModel m_rowModel{[](const QVariantMap &row) {
        const QString kind = row.value(QStringLiteral("kind")).toString();
        if (kind == QLatin1String("card"))
            return QStringLiteral("meeting:") + row.value(QStringLiteral("meetingId")).toString();
        return kind + QLatin1Char(':') + row.value(QStringLiteral("text")).toString();
    }};
};

} // namespace mirel
