#pragma once
// The meetings list body's wiring: one per list body, over the page's `MeetingsBloc`.
//
//   MeetingsListBodyController body(bloc, engine, clock);
//   body.setTapHandler([](CalendarMeetingPtr m, MeetingsPageCardVariant v) { ... });
//   // QML: ListView { model: body.rows; onContentYChanged: body.onScroll(...) }
//
// What it keeps in step:
// - the rows: `rows` (a MeetingsListRowsModel) is recomposed from every state of the bloc;
// - the event bus: a refresh request reloads silently; a meeting state change with type
//   TRANSCRIPT_COMPLETED and a non-blank id removes that (trimmed) meeting at once, any other
//   change reloads silently;
// - the running recording: on a start it looks for the current recorder controller with a
//   session, up to 20 times 100 ms apart on the clock; once found it tells the bloc the session
//   and its start, puts one listener on the controller (each change: MeetingsMutated) and polls
//   the online check every 5 s while the bloc holds a session. Stop and cancel drop that wiring
//   before telling the bloc;
// - paging (`onScroll` within 200 of the end) and the search text (`onSearchChanged`, each change).
// - the card actions: a card's buttons and the options of its more button run the given
//   MeetingListActions (the page's, flavour listBody), only those the row's card offers.
// Destroying it ends every subscription, the listener and the polling; the bloc stays the page's.

#include "data/controllers/recording_slots.h"
#include "data/events/event_bus.h"
#include "presentation/meetings/meeting_list_actions.h"
#include "presentation/meetings/meetings_bloc.h"
#include "presentation/meetings/meetings_list_rows_model.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mirel {

namespace engine {
class Engine;
}

class Clock;
class ClockTimer;

class MeetingsListBodyController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *rows READ rowsObject CONSTANT)
public:
    using TapHandler = std::function<void(CalendarMeetingPtr meeting, MeetingsPageCardVariant variant)>;

    static constexpr int kRecorderSearchAttempts = 20;
    static constexpr std::chrono::milliseconds kRecorderSearchPause{100};
    static constexpr std::chrono::milliseconds kConnectivityPollInterval{5000};
    static constexpr double kLoadMoreDistance = 200;

    MeetingsListBodyController(MeetingsBloc &bloc, engine::Engine &engine, Clock &clock, QObject *parent = nullptr);
    ~MeetingsListBodyController() override;

    MeetingsListRowsModel &rowsModel() { return m_rows; }
    QObject *rowsObject() { return &m_rows; }
    MeetingsBloc &bloc() { return m_bloc; }
    engine::Engine &engine() { return m_engine; }

    // A tap on a card (the page's routing) and the "View more" button.
    void setTapHandler(TapHandler handler) { m_tap = std::move(handler); }
    void setViewMoreAction(std::function<void()> action) { m_viewMore = std::move(action); }

    // The list scrolled: asks for the next recent page within 200 of its end.
    Q_INVOKABLE void onScroll(double pixels, double maxExtent);
    // Where the user is: the first row in view and how far the view's top is below its top. A
    // reload that drops the later recent pages (a rename, a frame, a join) takes the place away;
    // the pages under it are then asked for again and `placeRestored` gives the place back.
    Q_INVOKABLE void notePlace(int firstRow, double offset);
    // Every change of the search text, the whole text each time.
    Q_INVOKABLE void onSearchChanged(const QString &text);
    // The error state's retry.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void viewMore();
    // A tap on the card of row `row`.
    Q_INVOKABLE void tapCard(int row);
    // A button of the card of row `row`: "frame", "liveNotes", "attend", "prep".
    Q_INVOKABLE void cardButton(int row, const QString &button);
    // The card's more button: its options sheet, then the chosen option's action.
    Q_INVOKABLE void openCardMenu(int row);

    // The actions the cards run (not owned; none: the buttons do nothing).
    void setActions(MeetingListActions *actions) { m_actions = actions; }
    // Runs `action` on the card of row `row` when that card offers it.
    void runCardAction(int row, MeetingCardAction action);
    // The options sheet of the more button; by default the engine's.
    using OptionsSheet = std::function<QCoro::Task<std::optional<MeetingCardOption>>(
        QList<MeetingCardOption> visible, QSet<MeetingCardOption> disabled)>;
    void setOptionsSheet(OptionsSheet sheet) { m_optionsSheet = std::move(sheet); }

    // True when rows `row` and `row + 1` are both cards (12 apart). `count` only makes views ask
    // again when the rows change.
    Q_INVOKABLE bool cardFollows(int row, int count = 0) const;

    // The card of row `row` with its variant; null meeting off cards.
    std::pair<CalendarMeetingPtr, MeetingsPageCardVariant> cardAt(int row) const;

    // True while a listener sits on a recorder controller / the online check is polled.
    bool isListeningToRecorder() const { return m_listenedController != nullptr; }
    bool isPollingConnectivity() const;

signals:
    // Show row `row` at the top, `offset` above the view's top edge.
    void placeRestored(int row, double offset);

private:
    void refreshRows();
    void followPlace();
    int rowOfMeeting(const QString &id) const;
    QCoro::Task<> handleRecordingStarted();
    // Shows the controller's session as the running recording; false while it has none.
    bool adoptRecording(RecorderControllerView &controller);
    void startConnectivityMonitoring();
    QCoro::Task<> checkConnectivity();
    void cleanupRecordingListener();
    QCoro::Task<> runCardMenu(CalendarMeetingPtr meeting, MeetingsPageCardVariant variant, MeetingCardActions given);
    void run(const CalendarMeetingPtr &meeting, MeetingCardAction action);

    MeetingsBloc &m_bloc;
    engine::Engine &m_engine;
    Clock &m_clock;
    MeetingsListRowsModel m_rows;
    // The meeting of the first card in view and the offset into it; while `m_restoreId` is set
    // the place is being brought back.
    QString m_anchorId;
    double m_anchorOffset = 0;
    QString m_restoreId;
    double m_restoreOffset = 0;
    int m_lastRecentPage = 1;
    std::vector<Subscription> m_subscriptions;
    RecorderControllerView *m_listenedController = nullptr;
    RecorderControllerView::ListenerId m_listenerId = 0;
    std::unique_ptr<ClockTimer> m_connectivityTimer;
    TapHandler m_tap;
    std::function<void()> m_viewMore;
    QPointer<MeetingListActions> m_actions;
    OptionsSheet m_optionsSheet;
};

} // namespace mirel
