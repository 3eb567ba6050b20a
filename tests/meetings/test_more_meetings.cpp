// The full meetings page: its rows composed from a state (layout, skeleton, selection, search
// states), the search merge, and the view model against the fake service in virtual time (full
// load and its 30-second cache, month marks, paging guards, search, removal of a meeting
// everywhere, the recorder search and connectivity polling, selection taps).
#include "../api/api_rig.h"
#include "data/controllers/recording_slots.h"
#include "data/events/app_events.h"
#include "data/events/event_bus.h"
#include "data/services/meetings_manager.h"
#include "data/services/recording/connectivity_monitor.h"
#include "presentation/meetings/home_data_sync_service.h"
#include "presentation/meetings/more_meetings_view_model.h"
#include "support/fake_recorder_controller.h"
#include "support/kit_harness.h"

#include <QQuickItem>
#include <QQuickView>
#include <QWheelEvent>
#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using mirel::test::KitEngine;
using namespace std::chrono_literals;
using fake::Answer;

using StateSetup = std::function<void(MoreMeetingsState &)>;
// Lets a std::function travel through a QTest data column: rows_data() stores one setup per row,
// and rows() fetches it and runs it on a fresh state.
Q_DECLARE_METATYPE(StateSetup)

namespace {

// The fixtures are laid out around this instant: o1 began half an hour before it, u1 is on the
// next day, m1 and r2 are on the day before, and February 2026 counts as a future month.
const QDateTime kNow(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);

// Builds the record through the JSON parser instead of setting fields by hand. `extra` is raw JSON
// members without braces or a leading comma, so "\"denied\":true" gives
// {"id":"d1","start_time":"...","denied":true}. Nothing is escaped, so the arguments must already
// be valid inside JSON.
CalendarMeetingPtr meeting(const QString &id, const QString &start, const std::string &extra = {})
{
    std::string json = "{\"id\":\"" + id.toStdString() + "\",\"start_time\":\"" + start.toStdString() + "\"";
    // The comma comes with `extra`; without that condition a meeting with no extras would end in a
    // trailing comma and fail to parse.
    if (!extra.empty())
        json += "," + extra;
    json += "}";
    return CalendarMeetingDo::fromJson(Json::parse(json));
}

// One line per row: "gap 24", "HEADER UP NEXT +all [Select]", "UPCOMING u1 sel", ...
QString describe(const MoreMeetingsRow &row)
{
    // There is no default label: a kind without a case falls through to the empty string after the
    // switch, which no expected list contains, so it shows up as a mismatch.
    switch (row.kind) {
    case MoreMeetingsRowKind::spacer:
        return "gap " + QString::number(row.height);
    case MoreMeetingsRowKind::shimmer:
        return "shimmer " + QString::number(row.shimmerRows);
    case MoreMeetingsRowKind::error:
        return "error: " + row.text;
    case MoreMeetingsRowKind::empty:
        return "empty";
    case MoreMeetingsRowKind::noResults:
        return "none: " + row.text;
    // The suffixes come in a fixed order: dot, top, +all, then the pill in brackets. Expected
    // lines must keep that order, as in "HEADER UP NEXT +all [Select]". The pill's text is printed
    // only when the row carries a pill.
    case MoreMeetingsRowKind::sectionHeader:
        return "HEADER " + row.text + (row.liveDot ? " dot" : "") + (row.topSpacing ? " top" : "")
            + (row.showAll ? " +all" : "") + (row.selectPill ? " [" + row.pillText + "]" : QString());
    // Offline and paused are printed when their flags are false, so a card that is online and
    // recording has neither suffix.
    case MoreMeetingsRowKind::recordingCard:
        return "recording " + row.text + ", " + row.elapsedText + ", " + row.dateText + " " + row.timeText
            + (row.online ? "" : ", offline") + (row.recording ? "" : ", paused");
    // A card row must carry a meeting, since it is dereferenced here. "sel" means the card may be
    // ticked, "*" that it is ticked, and "inert" that a tap does nothing; "PAST r1 sel *" is a
    // ticked card.
    case MoreMeetingsRowKind::card:
        return wire::enumName(row.cardType) + ' ' + row.meeting->id.value_or("?") + (row.selectable ? " sel" : "")
            + (row.selected ? " *" : "") + (row.tappable ? "" : " inert");
    }
    return {};
}

// Comparing this list with an expected one checks the order and the number of rows as well as
// their contents.
QStringList describe(const QList<MoreMeetingsRow> &rows)
{
    QStringList out;
    for (const MoreMeetingsRow &row : rows)
        out << describe(row);
    return out;
}

// A section holds more than its meetings: in pagingGuards three meetings of one day make four
// entries. extractTileMeetings() leaves the meetings alone, so the result reads "m1,r2,r3".
QString ids(const MeetingSection &section)
{
    QStringList out;
    for (const CalendarMeetingPtr &m : CalendarMeetingUIData::extractTileMeetings(section))
        out << m->id.value_or("?");
    return out.join(',');
}

// The same for a plain list such as the search results. An empty list gives an empty string, not
// "?", which stands for a meeting without an id.
QString ids(const MeetingList &meetings)
{
    QStringList out;
    for (const CalendarMeetingPtr &m : meetings)
        out << m->id.value_or("?");
    return out.join(',');
}

// The page over the fake service, a manual clock at kNow (UTC), its own bus, recorder slot and
// online probe. The view model is made by start().
struct Rig {
    ApiRig api{kNow};
    MeetingsManager manager;
    EventBus bus;
    RecordingSlots recordingSlots;
    // What the next probe reports; a test flips it and then advances the clock to the next poll.
    bool online = true;
    // Counts the probes, so that a test can show that polling has really stopped: the number must
    // not grow while virtual time passes.
    int probes = 0;
    // The probe reads `online` when it runs, not when it is made. It captures `this`, so a Rig has
    // to stay where it was constructed.
    ConnectivityMonitor monitor{[this]() -> QCoro::Task<bool> {
        ++probes;
        co_return online;
    }};
    ManualAppLifecycleSource lifecycle;
    // This list and openedOngoing run in parallel: the entries at one index belong to the same
    // opening.
    QList<CalendarMeetingPtr> opened;
    QList<bool> openedOngoing;
    // One entry per card action, as the number of the enum value, a space and the meeting's id;
    // selectionTaps builds its expected lines in the same form.
    QStringList actions;
    QStringList logged;
    // Declared last and so destroyed first, while the manager, bus, slots, monitor and lifecycle
    // source it was given still exist.
    std::unique_ptr<MoreMeetingsViewModel> vm;

    // Drops whatever answers the service holds once ApiRig is built, so that a test meets just the
    // ones it sets itself.
    Rig() { api.service.clearAnswers(); }

    // Registers a GET answer. With `times` 1 it serves one request and the next answer registered
    // for the path takes over, which is how a failure followed by a success is set up; the default
    // of -1 keeps answering. The delay passes in real time, not on the manual clock.
    void answer(const char *path, const QByteArray &body, int delayMs = 0, int times = -1, int status = 200)
    {
        Answer a = Answer::json(body, status);
        a.delay = std::chrono::milliseconds(delayMs);
        a.times = times;
        api.service.on("GET", QString::fromLatin1(path), a);
    }
    // Ongoing o1; upcoming u1; recent m1 and r2 (4 January), page 1 of `totalPages`.
    void answerFullLoad(int totalPages = 1, const QByteArray &recent = {})
    {
        // The meeting link matters to selectionTaps: a live card with a link does not swipe, so
        // its delete action must not run.
        answer("/meetings/ongoing",
               R"({"meetings":[{"id":"o1","start_time":"2026-01-05T08:30:00Z","meeting_link":"https://meet.example/o1"}]})");
        answer("/meetings/upcoming",
               R"({"meetings":[{"id":"u1","start_time":"2026-01-06T10:00:00Z"}],"page":1,"total_pages":1})");
        // `recent` replaces the default rows and is a run of comma-separated objects without the
        // surrounding brackets. In the default rows r2 is denied, so its card comes out inert and
        // cannot be ticked.
        const QByteArray rows = recent.isEmpty()
            ? QByteArray(R"({"id":"m1","event_id":"ev-m1","start_time":"2026-01-04T10:00:00Z"},)"
                         R"({"id":"r2","start_time":"2026-01-04T08:00:00Z","denied":true})")
            : recent;
        // The page number stays 1. A total above 1 leaves hasMoreRecent set after the load, which
        // scrolledNearEnd() needs before it asks for page 2.
        answer("/meetings/recent",
               "{\"meetings\":[" + rows + "],\"page\":1,\"total_pages\":" + QByteArray::number(totalPages) + "}");
    }
    // Makes the view model and starts its first load, so the answers for that load have to be
    // registered before this is called.
    void start()
    {
        // The ports record what the view model asks of its surroundings instead of doing it; tests
        // then compare opened, actions and logged.
        MoreMeetingsPorts ports;
        ports.logEvent = [this](const QString &event) { logged << event; };
        ports.openMeeting = [this](CalendarMeetingPtr m, bool ongoing) { opened << m; openedOngoing << ongoing; };
        ports.cardAction = [this](MeetingCardAction action, CalendarMeetingPtr m) {
            actions << QString::number(int(action)) + ' ' + m->id.value_or("?");
        };
        vm = std::make_unique<MoreMeetingsViewModel>(
            MoreMeetingsDeps{api.api(), manager, bus, api.clock, recordingSlots, monitor, lifecycle, {}}, std::move(ports));
        vm->start();
    }
    // Starts from the usual end state: first load finished and its lists shown. The answers of
    // that load stay registered, so a later reload gets the same lists again unless the test
    // clears them.
    void startLoaded(int totalPages = 1)
    {
        answerFullLoad(totalPages);
        start();
        QVERIFY(waitLoaded());
    }
    const MoreMeetingsState &state() const { return vm->state(); }
    // Runs the event loop for up to five real seconds. Requests and delayed answers make progress
    // here, while the search pause, the cache age, the recorder tries and the polling move only
    // with api.clock.advance().
    bool waitFor(const std::function<bool()> &done) { return QTest::qWaitFor(done, 5000); }
    bool waitLoaded()
    {
        // All three flags must be down. A fresh state has `loading` set, so a call right after
        // start() cannot pass before the first load has ended; sync().isLoading() covers the
        // loading that the sync service reports itself.
        return waitFor([this] { return !state().refreshing && !state().loading && !vm->sync().isLoading(); });
    }
    int count(const char *path) const { return api.service.requestsTo(QString::fromLatin1(path)).size(); }
    // Waits until no request has come for a while.
    void settle()
    {
        // Starting at -1 keeps the first round from counting as quiet. With no traffic at all the
        // loop makes four rounds: one to learn the count and three that find it unchanged, about
        // 240 ms.
        int seen = -1;
        for (int quiet = 0; quiet < 3;) {
            QTest::qWait(60);
            const int now = int(api.service.requests().size());
            // A new request sets the count of quiet rounds back to zero, so a chain of pages is
            // followed to its end as long as the gaps stay below three rounds.
            quiet = now == seen ? quiet + 1 : 0;
            seen = now;
        }
    }
    // Gives -1 when no row reads like that. The whole line has to match, so look a card up before
    // ticking it: "PAST m1 sel" becomes "PAST m1 sel *" afterwards.
    int rowOf(const QString &line) const { return int(describe(vm->rows()).indexOf(line)); }
};

// The visible items named `name` under `item`, in tree order.
QList<QQuickItem *> visibleNamed(QQuickItem *item, const QString &name)
{
    QList<QQuickItem *> out;
    // An invisible item ends the search of its subtree, as its children cannot be seen either. A
    // null item gives an empty list.
    if (!item || !item->isVisible())
        return out;
    if (item->objectName() == name)
        out << item;
    for (QQuickItem *child : item->childItems())
        out << visibleNamed(child, name);
    return out;
}

// The page offscreen over the rig's loaded view model, shown; null when it could not be made.
QQuickItem *showPage(KitEngine &kit, Rig &rig)
{
    // The page binds to the view model, so callers declare the Rig before the KitEngine: the
    // engine is then destroyed first, while the view model is still there.
    QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                  "MoreMeetingsScreen { width: 480; height: 900 }",
                                  {{"viewModel", QVariant::fromValue<QObject *>(rig.vm.get())}});
    if (!page)
        return nullptr;
    kit.view()->show();
    // Mouse clicks and grabbed frames need an exposed window. A window that never appears gives
    // null like a page that failed to load, so one check in the caller covers both.
    return QTest::qWaitForWindowExposed(kit.view()) ? page : nullptr;
}

} // namespace

// Holds no state of its own. The first tests call the row composer and the search merge directly
// on hand-made data; the later ones each build their own Rig, so requests, clock and lists never
// carry over from one to the next.
class MoreMeetingsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Row texts and day headers depend on the local zone, and the expected ones are written
        // for UTC: kNow must read "5 Jan 9:00 AM". tzset() makes the C library take up the changed
        // variable, and this runs before the first test.
        qputenv("TZ", "UTC");
        tzset();
    }

    // ---- rows composed from a state ----

    void rows_data()
    {
        QTest::addColumn<StateSetup>("setup");
        QTest::addColumn<QStringList>("expected");

        const auto o1 = meeting("o1", "2026-01-05T08:30:00Z");
        // A function rather than a list, so each setup gets records of its own. The two days, two
        // meetings and then one, produce exactly pastRows when nothing else claims the select
        // pill.
        const auto past = [] {
            return QList<CalendarMeetingPtr>{meeting("r1", "2026-01-04T10:00:00Z"), meeting("r2", "2026-01-04T08:00:00Z"),
                                             meeting("r3", "2026-01-03T08:00:00Z")};
        };
        // Meeting i falls on day 5 + i, so u1 is on 6 January and u4 on the 9th. The day is
        // written behind a fixed zero, so n must not go above 4: a fifth would give the day "010".
        const auto upcoming = [](int n) {
            QList<CalendarMeetingPtr> out;
            for (int i = 1; i <= n; ++i)
                out << meeting("u" + QString::number(i), QStringLiteral("2026-01-0%1T10:00:00Z").arg(5 + i));
            return out;
        };
        // A default state has `loading` set, so a setup that wants its lists judged as final has
        // to call this first.
        const auto loaded = [](MoreMeetingsState &s) {
            s.loading = false;
            s.refreshing = false;
        };
        const QStringList pastRows{"HEADER 4 JAN", "PAST r1 sel", "PAST r2 sel", "HEADER 3 JAN top", "PAST r3 sel"};

        // Four upcoming meetings go in and three come out. The active session id brings the
        // recording card, and the start at 14:05 gives "2:05 PM"; the title and the minutes come
        // from the default recorder. The select pill sits on UP NEXT, so the day headers below
        // have none.
        QTest::newRow("live with the recording, up next cut to three, recent days")
            << StateSetup([=](MoreMeetingsState &s) {
                   loaded(s);
                   s.data.addOnGoingMeetings({o1});
                   s.data.addUpcomingMeetings(upcoming(4));
                   s.data.addPastMeetings(past());
                   s.activeSessionId = "s1";
                   s.recordingStart = QDateTime(QDate(2026, 1, 5), QTime(14, 5), Qt::UTC);
               })
            << QStringList{"gap 24", "HEADER LIVE dot", "recording New session, 0 mins, 5 Jan 2:05 PM", "ONGOING o1",
                           "gap 12", "HEADER UP NEXT +all [Select]", "UPCOMING u1 sel", "UPCOMING u2 sel",
                           "UPCOMING u3 sel", "gap 12"}
                + pastRows;
        // Without live and up-next sections the 12-high gaps go too, and the pill moves to the
        // first day header alone; the second day keeps a plain header with its top spacing.
        QTest::newRow("only recent meetings: the first day header carries the pill")
            << StateSetup([=](MoreMeetingsState &s) {
                   loaded(s);
                   s.data.addPastMeetings(past());
               })
            << QStringList{"gap 24", "HEADER 4 JAN [Select]", "PAST r1 sel", "PAST r2 sel", "HEADER 3 JAN top",
                           "PAST r3 sel"};
        // The header's pill changes its text to Cancel. A denied card gets neither "sel" nor the
        // mark, so it can be neither ticked nor opened.
        QTest::newRow("selection mode: Cancel, the chosen card marked, a denied card inert")
            << StateSetup([=](MoreMeetingsState &s) {
                   loaded(s);
                   s.data.addPastMeetings({meeting("r1", "2026-01-04T10:00:00Z"),
                                           meeting("d1", "2026-01-04T09:00:00Z", "\"denied\":true")});
                   s.selectionMode = true;
                   s.selectedIds = {"r1"};
               })
            << QStringList{"gap 24", "HEADER 4 JAN [Cancel]", "PAST r1 sel *", "PAST d1 inert"};
        // The ongoing meeting loses its LIVE header and its own card type and is drawn as a past
        // card, though it stays ahead of the day's past meetings.
        QTest::newRow("a day chosen: every section as recent cards, no pill")
            << StateSetup([=](MoreMeetingsState &s) {
                   loaded(s);
                   s.selectedDay = QDate(2026, 1, 5);
                   s.data.addOnGoingMeetings({o1});
                   s.data.addPastMeetings({meeting("p1", "2026-01-05T07:00:00Z")});
               })
            << QStringList{"gap 24", "PAST o1 sel", "HEADER 5 JAN top", "PAST p1 sel"};
        QTest::newRow("a day without meetings: one empty state")
            << StateSetup([=](MoreMeetingsState &s) {
                   loaded(s);
                   s.selectedDay = QDate(2026, 1, 5);
               })
            << QStringList{"gap 24", "empty"};
        // The setup changes nothing: it is the default state itself, with `loading` set and no
        // data, that calls for the skeleton.
        QTest::newRow("first load with no data yet: the skeleton alone")
            << StateSetup([](MoreMeetingsState &) {}) << QStringList{"gap 24", "shimmer 5"};
        QTest::newRow("a visible refresh over no data: the skeleton")
            << StateSetup([](MoreMeetingsState &s) {
                   s.loading = false;
                   s.refreshing = true;
               })
            << QStringList{"gap 24", "shimmer 5"};
        // Here `loading` is left set on purpose. Having any data is enough to keep the skeleton
        // away.
        QTest::newRow("loading over data: the lists, no skeleton")
            << StateSetup([=](MoreMeetingsState &s) { s.data.addOnGoingMeetings({o1}); })
            << QStringList{"gap 24", "HEADER LIVE dot", "ONGOING o1"};
        // The error takes the place of the lists because there is nothing else to show;
        // failedLoadShowsTheErrorOnlyWithoutData gets the same row through the service.
        QTest::newRow("loaded, nothing, an error: the error state")
            << StateSetup([=](MoreMeetingsState &s) {
                   loaded(s);
                   s.error = "boom";
               })
            << QStringList{"gap 24", "error: boom"};
        // The past meetings are in the state but not in the rows: a typed query replaces the
        // sections, here with the search's own shimmer.
        QTest::newRow("a search running: its shimmer")
            << StateSetup([=](MoreMeetingsState &s) {
                   loaded(s);
                   s.data.addPastMeetings(past());
                   s.query = "ab";
                   s.searching = true;
               })
            << QStringList{"gap 24", "shimmer 5"};
        // A single character is too short to search for, so neither `searching` nor a completed
        // query is set and just the top gap is left, with the sections still hidden.
        QTest::newRow("one character typed: neither shimmer nor no-result text")
            << StateSetup([=](MoreMeetingsState &s) {
                   loaded(s);
                   s.data.addPastMeetings(past());
                   s.query = "a";
               })
            << QStringList{"gap 24"};
        // The text needs the completed query as well as the typed one, so that it does not appear
        // before an answer for that query is in. It quotes the query.
        QTest::newRow("a finished search without results")
            << StateSetup([=](MoreMeetingsState &s) {
                   loaded(s);
                   s.query = "sales";
                   s.completedQuery = "sales";
               })
            << QStringList{"gap 24", "none: No meetings found for \"sales\""};
        // x1 lies on the chosen 4 January and stays; x2 on the 2nd is filtered out. Search cards
        // have no day header and cannot be ticked.
        QTest::newRow("results kept by the chosen day, as plain cards")
            << StateSetup([=](MoreMeetingsState &s) {
                   loaded(s);
                   s.data.addPastMeetings(past());
                   s.selectedDay = QDate(2026, 1, 4);
                   s.query = "sales";
                   s.completedQuery = "sales";
                   s.results = {meeting("x1", "2026-01-04T11:00:00Z"), meeting("x2", "2026-01-02T11:00:00Z")};
               })
            << QStringList{"gap 24", "RECENT x1"};
        // The sections stay and three placeholder rows follow them, against five for a first load.
        QTest::newRow("the next page loading: a short shimmer at the end")
            << StateSetup([=](MoreMeetingsState &s) {
                   loaded(s);
                   s.data.addPastMeetings({meeting("r1", "2026-01-04T10:00:00Z")});
                   s.loadingMoreRecent = true;
               })
            << QStringList{"gap 24", "HEADER 4 JAN [Select]", "PAST r1 sel", "shimmer 3"};
    }

    void rows()
    {
        QFETCH(StateSetup, setup);
        QFETCH(QStringList, expected);
        MoreMeetingsState state;
        setup(state);
        // The recorder is passed for each case, yet just the first one shows a recording card:
        // without an active session id a recorder adds no row.
        QCOMPARE(describe(composeMoreMeetingsRows(state, MoreMeetingsRecorder{})), expected);
    }

    // Minutes are whole ones, rounded down: 59 s gives 0, 60 s gives 1, and 3605 s gives 60
    // without turning into hours. A title of spaces counts as none and falls back to "New
    // session".
    void recordingCardTexts_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<QString>("line");
        QTest::newRow("just started, untitled") << "" << 59 << "recording New session, 0 mins, 5 Jan 9:00 AM";
        QTest::newRow("blank title") << "  " << 60 << "recording New session, 1 mins, 5 Jan 9:00 AM";
        QTest::newRow("titled") << "Standup" << 3605 << "recording Standup, 60 mins, 5 Jan 9:00 AM";
    }
    void recordingCardTexts()
    {
        QFETCH(QString, title);
        QFETCH(int, elapsed);
        QFETCH(QString, line);
        // Only `loading` is cleared: `refreshing` is already false in a default state, so no
        // skeleton gets in the way. The start time is kNow, hence 9:00 AM in each line.
        MoreMeetingsState s;
        s.loading = false;
        s.activeSessionId = "s1";
        s.recordingStart = kNow;
        const QStringList rows = describe(composeMoreMeetingsRows(s, MoreMeetingsRecorder{title, elapsed}));
        QCOMPARE(rows, (QStringList{"gap 24", "HEADER LIVE dot", line}));
        // Without a controller the section stays, the card does not.
        QCOMPARE(describe(composeMoreMeetingsRows(s, std::nullopt)), (QStringList{"gap 24", "HEADER LIVE dot"}));
    }

    // ---- the search merge ----

    void searchMerge_data()
    {
        QTest::addColumn<QByteArray>("results");
        QTest::addColumn<QStringList>("expected"); // "id|event|summary|description|owner|transcript|link|framed|counts"

        // " e9 " is trimmed before comparing, so it repeats "e9" and the first result, A, wins.
        // With no id of its own the record takes the event id as its id. The third entry has a
        // description but no id, event id or title to serve as key.
        QTest::newRow("two results with one event id give one record; no key at all is dropped")
            << QByteArray(R"([{"event_id":"e9","title":"A"},{"event_id":" e9 ","title":"B"},{"description":"x"}])")
            << QStringList{"e9|e9|A|-|-|false|-|false|-/-/-/-"};
        // The result's own title beats "Held summary", while the missing fields come from the held
        // meeting. The counts mix both sources: 5 from the result, 2 and 7 from the held meeting,
        // and none for risks, giving 5/2/7/-.
        QTest::newRow("matched by event id: held ids, owner and transcript, own title")
            << QByteArray(R"([{"event_id":"ev-h1","title":"Own title","action_items_count":5}])")
            << QStringList{"h1|ev-h1|Own title|held notes|o@x.io|true|https://meet/h1|true|5/2/7/-"};
        // A blank title turns into "Meeting" before the held record is looked at, so the held
        // summary does not replace it. Description, owner, link and counts were unset and are
        // filled in.
        QTest::newRow("matched by id, blank title: the stub's Meeting stays, the held meeting fills the rest")
            << QByteArray(R"([{"id":"h1","title":"  ","framing":{"notes":"mine"}}])")
            << QStringList{"h1|ev-h1|Meeting|held notes|o@x.io|true|https://meet/h1|true|-/2/7/-"};
        // The two bars in a row for v1 are a link that is set but empty, unlike the "-" of v2,
        // which has none. Without a title v2 takes its trimmed description as summary; v1 has
        // neither and becomes "Meeting".
        QTest::newRow("no match: a voice note with an empty link, untitled is Meeting")
            << QByteArray(R"([{"id":"v1","meeting_type":"Voice Note"},{"id":"v2","description":" About "}])")
            << QStringList{"v1|-|Meeting|-|-|false||false|-/-/-/-", "v2|-|About|About|-|false|-|false|-/-/-/-"};
        // "Sync" and " sync " agree once trimmed and lower-cased, so the first is kept with its
        // own spelling. The title serves as key only: the record's id and event id stay unset.
        QTest::newRow("without ids the lower-cased title is the key")
            << QByteArray(R"([{"title":"Sync"},{"title":" sync "},{"id":"n1"}])")
            << QStringList{"-|-|Sync|-|-|false|-|false|-/-/-/-", "n1|-|Meeting|-|-|false|-|false|-/-/-/-"};
    }
    void searchMerge()
    {
        QFETCH(QByteArray, results);
        QFETCH(QStringList, expected);
        // One held meeting with both an id and an event id, so a result can find it either way.
        // Its texts and counts differ from those of the results, which shows where each merged
        // value came from.
        CalendarMeetingUIData held;
        held.addPastMeetings({meeting("h1", "2026-01-04T10:00:00Z",
                                      R"("event_id":"ev-h1","summary":"Held summary","description":"held notes",)"
                                      R"("owner":"o@x.io","transcript_available":true,"meeting_link":"https://meet/h1",)"
                                      R"("framing":{"notes":"held"},"decisions_count":2,"takeaways_count":7)")});
        const auto response = SearchMeetingResponse::fromJson(Json::parse("{\"results\":" + results.toStdString() + "}"));
        QStringList got;
        // Unset prints as "-" and an empty string as nothing, so the two can be told apart in the
        // joined line.
        const auto text = [](const std::optional<QString> &t) { return t ? *t : QStringLiteral("-"); };
        const auto number = [](const std::optional<qint64> &n) { return n ? QString::number(*n) : QStringLiteral("-"); };
        for (const CalendarMeetingPtr &m : mergeMoreMeetingsSearch(response, held, kNow)) {
            // Nine fields joined by bars. The last one packs the counts in the order action items,
            // decisions, takeaways, risks.
            got << QStringList{text(m->id), text(m->eventId), text(m->summary), text(m->description), text(m->owner),
                               m->transcriptAvailable.value_or(false) ? "true" : "false", text(m->meetingLink),
                               m->frameProvided ? "true" : "false",
                               number(m->actionItemsCount) + '/' + number(m->decisionsCount) + '/'
                                   + number(m->takeawaysCount) + '/' + number(m->risksCount)}
                       .join('|');
        }
        QCOMPARE(got, expected);
    }

    // ---- the view model against the service ----

    void fullLoadRequestsAndRows()
    {
        Rig rig;
        // Three pages in total, so that hasMoreRecent must be true once page 1 is in.
        rig.startLoaded(3);
        QCOMPARE(rig.logged, QStringList{"more_meetings_screen_viewed"});
        const auto upcoming = rig.api.service.requestsTo("/meetings/upcoming").first().query;
        QCOMPARE(upcoming.queryItemValue("limit"), "20");
        QCOMPARE(upcoming.queryItemValue("page"), "1");
        QCOMPARE(rig.api.service.requestsTo("/meetings/recent").first().query.queryItemValue("page"), "1");
        // "+all" stands on the header although there is just one upcoming meeting. r2 is denied in
        // the answer and so comes out inert even outside selection mode.
        QCOMPARE(describe(rig.vm->rows()),
                 (QStringList{"gap 24", "HEADER LIVE dot", "ONGOING o1", "gap 12", "HEADER UP NEXT +all [Select]",
                              "UPCOMING u1 sel", "gap 12", "HEADER 4 JAN", "PAST m1 sel", "PAST r2 inert"}));
        QCOMPARE(rig.state().recentPage, 1);
        QVERIFY(rig.state().hasMoreRecent);
        // The calendar marks come from both lists of the first load: 4 January from the recent
        // meetings and the 6th from the upcoming one, with no month request needed.
        QVERIFY(rig.state().meetingDates.contains(QDate(2026, 1, 4)));
        QVERIFY(rig.state().meetingDates.contains(QDate(2026, 1, 6)));
    }

    void failedLoadShowsTheErrorOnlyWithoutData()
    {
        Rig rig;
        // One failing request of the three is enough to set the error. The other two answer with
        // empty lists, so nothing hides it in the rows.
        rig.answer("/meetings/ongoing", R"({"detail":"boom"})", 0, -1, 500);
        rig.answer("/meetings/upcoming", R"({"meetings":[]})");
        rig.answer("/meetings/recent", R"({"meetings":[]})");
        rig.start();
        QVERIFY(rig.waitLoaded());
        QVERIFY(rig.state().error);
        QCOMPARE(describe(rig.vm->rows()), (QStringList{"gap 24", "error: " + *rig.state().error}));
    }

    void clearingTheDayUsesTheCacheFor30Seconds_data()
    {
        QTest::addColumn<int>("afterSeconds");
        QTest::addColumn<int>("requests");
        // The cache lasts 30 s of virtual time. Within it, clearing the day costs no request;
        // after it, the three requests of a full load go out: ongoing, upcoming and recent.
        QTest::newRow("10 s: restored without a request") << 10 << 0;
        QTest::newRow("31 s: reloaded") << 31 << 3;
    }
    void clearingTheDayUsesTheCacheFor30Seconds()
    {
        QFETCH(int, afterSeconds);
        QFETCH(int, requests);
        Rig rig;
        rig.startLoaded();
        rig.answer("/meetings/", R"({"meetings":[{"id":"d1","start_time":"2026-01-02T10:00:00Z"}]})");
        rig.vm->changeDay(QDate(2026, 1, 2));
        // Both conditions are needed: the day's list must have replaced the first load's, and the
        // load must have ended before the clock is moved.
        QVERIFY(rig.waitFor([&] { return ids(rig.state().data.pastMeetings) == "d1" && !rig.state().refreshing; }));
        QCOMPARE(describe(rig.vm->rows()), (QStringList{"gap 24", "HEADER 2 JAN", "PAST d1 sel"}));

        // The clock ages the cache, and the request log is emptied so that the day's own request
        // is not counted below.
        rig.api.clock.advance(std::chrono::seconds(afterSeconds));
        rig.api.service.clearRequests();
        rig.vm->changeDay(std::nullopt);
        // The first load's answers are still registered, so the restored and the reloaded case end
        // with the same lists; what tells them apart is the number of requests.
        QVERIFY(rig.waitFor([&] { return ids(rig.state().data.pastMeetings) == "m1,r2" && !rig.state().refreshing; }));
        // Counting waits for quiet, so that a request sent late would still be seen in the case
        // that expects none.
        rig.settle();
        QCOMPARE(int(rig.api.service.requests().size()), requests);
        QCOMPARE(ids(rig.state().data.ongoingMeetings), "o1");
        QVERIFY(!rig.state().selectedDay);
    }

    void aDayStillLoadingIsDroppedWhenTheFilterIsCleared()
    {
        Rig rig;
        rig.startLoaded();
        // The 300 ms delay keeps the day's answer outstanding while the filter is set and cleared
        // again.
        rig.answer("/meetings/", R"({"meetings":[{"id":"d1","start_time":"2026-01-02T10:00:00Z"}]})", 300);
        rig.vm->changeDay(QDate(2026, 1, 2));
        // Checked without waiting: changeDay() raises the flag before it returns, so the next line
        // does interrupt a running load.
        QVERIFY(rig.state().refreshing);
        rig.vm->changeDay(std::nullopt);
        QVERIFY(rig.waitFor([&] { return !rig.vm->isBusy(); }));
        // Gives anything still queued in the event loop a chance to run before the lists are
        // checked; d1 must not slip in late.
        QTest::qWait(50);
        QCOMPARE(ids(rig.state().data.pastMeetings), "m1,r2");
        // Dropping the answer must also lower the flags that its load raised, or the page would
        // stay in its loading look with nothing left to end it.
        QVERIFY(!rig.state().refreshing);
        QVERIFY(!rig.state().syncing);
        QVERIFY(!rig.state().showSkeleton());
    }

    void monthMarks_data()
    {
        QTest::addColumn<QList<int>>("pageSizes"); // meetings answered per page, in order; -1 fails
        QTest::addColumn<QList<QDate>>("focus");
        QTest::addColumn<QStringList>("pages");    // the page asked by each request
        QTest::addColumn<bool>("marked");
        const QDate dec(2025, 12, 10);
        // A full page of 100 leads to a request for the next one; the page of 50 is short and ends
        // the chain, so there is no request for a fourth.
        QTest::newRow("250 meetings: pages of 100, 100 and 50")
            << QList<int>{100, 100, 50} << QList<QDate>{dec} << QStringList{"1", "2", "3"} << true;
        // The month is compared with the one of kNow. Nothing is asked, so the registered answer
        // stays unused and the day unmarked.
        QTest::newRow("a future month: nothing") << QList<int>{10} << QList<QDate>{QDate(2026, 2, 1)} << QStringList{}
                                                 << false;
        // 31 January lies after kNow's day but in its month, so it is not a future month. The
        // second date adds no request because the month has been loaded already.
        QTest::newRow("the current month twice: once")
            << QList<int>{10} << QList<QDate>{QDate(2026, 1, 2), QDate(2026, 1, 31)} << QStringList{"1"} << true;
        // A failure is not remembered as loaded: the second focus asks for page 1 again and its
        // answer brings the mark.
        QTest::newRow("a failed month is fetched again") << QList<int>{-1, 10} << QList<QDate>{dec, dec}
                                                         << QStringList{"1", "1"} << true;
    }
    void monthMarks()
    {
        QFETCH(QList<int>, pageSizes);
        QFETCH(QList<QDate>, focus);
        QFETCH(QStringList, pages);
        QFETCH(bool, marked);
        Rig rig;
        rig.startLoaded();
        rig.api.service.clearRequests();
        // The day that the answered meetings fall on. The first load marks neither 3 January nor 3
        // December, so a mark there can only come from the month's own request.
        const QDate third(focus.first().year(), focus.first().month(), 3);
        // Each answer serves one request, so the sizes are used up in order. For -1 the inner loop
        // adds no rows and the status becomes 500.
        for (int size : pageSizes) {
            QStringList rows;
            for (int i = 0; i < size; ++i)
                rows << QStringLiteral(R"({"id":"x%1","start_time":"%2T10:00:00Z"})").arg(i).arg(third.toString(Qt::ISODate));
            rig.answer("/meetings/", ("{\"meetings\":[" + rows.join(',') + "]}").toUtf8(), 0, 1, size < 0 ? 500 : 200);
        }
        for (const QDate &month : focus) {
            rig.vm->monthFocused(month);
            // Lets all pages of one month finish before the next focus, so that the second visit
            // meets a settled result and not a running request.
            rig.settle();
        }
        QStringList asked;
        for (const auto &r : rig.api.service.requestsTo("/meetings/"))
            asked << r.query.queryItemValue("page");
        QCOMPARE(asked, pages);
        QCOMPARE(rig.state().meetingDates.contains(third), marked);
        if (focus.first() == QDate(2025, 12, 10)) {
            const auto first = rig.api.service.requestsTo("/meetings/").first().query;
            // The range runs from the first to the last millisecond of the month and is written
            // without a zone. The check applies to the two rows that focus on December 2025.
            QCOMPARE(first.queryItemValue("start_date", QUrl::FullyDecoded), "2025-12-01T00:00:00.000");
            QCOMPARE(first.queryItemValue("end_date", QUrl::FullyDecoded), "2025-12-31T23:59:59.999");
            QCOMPARE(first.queryItemValue("limit"), "100");
        }
    }

    void pagingGuards_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("pages"); // pages asked of /meetings/recent after the first load
        QTest::addColumn<QString>("past");
        QTest::newRow("next page appended, day continued") << "" << QStringList{"2"} << "m1,r2,r3";
        QTest::newRow("one request while one runs") << "twice" << QStringList{"2"} << "m1,r2,r3";
        QTest::newRow("no later page") << "last page" << QStringList{} << "m1,r2";
        QTest::newRow("a day is chosen") << "day" << QStringList{} << "";
        QTest::newRow("a query is typed") << "query" << QStringList{} << "m1,r2";
        QTest::newRow("a failed page is asked again") << "fail" << QStringList{"2", "2"} << "m1,r2,r3";
    }
    void pagingGuards()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, pages);
        QFETCH(QString, past);
        Rig rig;
        // With a total of one page, hasMoreRecent is false after the first load, and that alone
        // must stop the scroll from asking.
        rig.startLoaded(setup == "last page" ? 1 : 2);
        // Removes the first load's answer for the recent meetings, so that the next request there
        // gets the page 2 answer registered below.
        rig.api.service.clearAnswers();
        if (setup == "day") {
            rig.answer("/meetings/", R"({"meetings":[]})");
            rig.vm->changeDay(QDate(2026, 1, 2));
            QVERIFY(rig.waitLoaded());
        }
        // One character is too short to start a search, yet a typed query of any length must hold
        // paging back, as the sections are not on screen.
        if (setup == "query")
            rig.vm->searchChanged("a");
        rig.api.service.clearRequests();
        // This answer serves one request and then gives way to the good one registered after it,
        // so the second scroll succeeds.
        if (setup == "fail")
            rig.answer("/meetings/recent", R"({"detail":"down"})", 0, 1, 500);
        // The 100 ms keep the page outstanding, so in the "twice" case the second scroll arrives
        // while the first request is still running.
        rig.answer("/meetings/recent", R"({"meetings":[{"id":"r3","start_time":"2026-01-04T07:00:00Z"}],"page":2,"total_pages":2})",
                   100);
        rig.vm->scrolledNearEnd();
        if (setup == "twice")
            rig.vm->scrolledNearEnd();
        QVERIFY(rig.waitFor([&] { return !rig.state().loadingMoreRecent; }));
        if (setup == "fail") {
            // A failure must leave the counter at 1 and more pages expected; otherwise the next
            // scroll would skip page 2 or not ask at all.
            QCOMPARE(rig.state().recentPage, 1);
            QVERIFY(rig.state().hasMoreRecent);
            rig.vm->scrolledNearEnd();
            QVERIFY(rig.waitFor([&] { return !rig.state().loadingMoreRecent; }));
        }
        rig.settle();
        QStringList asked;
        for (const auto &r : rig.api.service.requestsTo("/meetings/recent"))
            asked << r.query.queryItemValue("page");
        QCOMPARE(asked, pages);
        QCOMPARE(ids(rig.state().data.pastMeetings), past);
        if (past == "m1,r2,r3") {
            QCOMPARE(rig.state().recentPage, 2);
            QVERIFY(!rig.state().hasMoreRecent);
            // The new meeting joins the day the first page ended with.
            QCOMPARE(rig.state().data.pastMeetings.size(), 4);
        }
    }

    // A later page only continues a first page that arrived: not while the first load runs, not
    // after it failed (which would show an older day with no live, up-next or today rows, and
    // hide the failure).
    void noLaterPageWithoutTheFirst_data()
    {
        QTest::addColumn<bool>("firstFails");
        QTest::newRow("first page still loading") << false;
        QTest::newRow("first load failed") << true;
    }
    void noLaterPageWithoutTheFirst()
    {
        QFETCH(bool, firstFails);
        Rig rig;
        rig.answerFullLoad(2);
        rig.api.service.clearAnswers();
        rig.answer("/meetings/ongoing", R"({"meetings":[]})");
        rig.answer("/meetings/upcoming", R"({"meetings":[],"page":1,"total_pages":1})");
        // Serves the first request only, after 300 ms. That leaves time to scroll during the load,
        // and a later request gets page 2.
        rig.answer("/meetings/recent", R"({"meetings":[{"id":"m1","start_time":"2026-01-04T10:00:00Z"}],"page":1,"total_pages":2})",
                   300, 1, firstFails ? 500 : 200);
        rig.answer("/meetings/recent", R"({"meetings":[{"id":"r3","start_time":"2026-01-03T07:00:00Z"}],"page":2,"total_pages":2})");
        rig.start();
        // Waits until the request has reached the service, so that the scroll falls inside the
        // first load and not before it.
        QVERIFY(rig.waitFor([&] { return rig.count("/meetings/recent") == 1; }));
        rig.vm->scrolledNearEnd(); // the empty list is shorter than the view
        QVERIFY(rig.waitLoaded());
        rig.settle();
        const auto asked = [&rig] {
            QStringList pages;
            for (const auto &r : rig.api.service.requestsTo("/meetings/recent"))
                pages << r.query.queryItemValue("page");
            return pages;
        };
        QCOMPARE(asked(), QStringList{"1"});
        QCOMPARE(ids(rig.state().data.pastMeetings), firstFails ? QString() : QStringLiteral("m1"));
        // The recent list alone fails here, and that sets the error even though the ongoing and
        // upcoming requests were answered.
        QCOMPARE(rig.state().error.has_value(), firstFails);
        // Once the first page is there, the next one follows a scroll; after a failure none does.
        rig.vm->scrolledNearEnd();
        rig.settle();
        QCOMPARE(asked(), firstFails ? QStringList{"1"} : (QStringList{"1", "2"}));
    }

    void searchTypedPausedAndAnswered()
    {
        Rig rig;
        rig.startLoaded();
        rig.api.service.on("GET", "/meetings/search",
                           Answer::json(R"({"results":[{"event_id":"ev-m1","title":"Sales review"}]})"));
        // The state keeps the query in lower case. Even 100 ms, twice the pause, start no search
        // for a single character, and the sections are hidden meanwhile.
        rig.vm->searchChanged("S");
        QCOMPARE(rig.state().query, "s");
        rig.api.clock.advance(100ms);
        QVERIFY(!rig.state().searching);
        QCOMPARE(describe(rig.vm->rows()), QStringList{"gap 24"});

        rig.vm->searchChanged(" Sales ");
        // The pause before a search is 50 ms: nothing at 49, and the search starts on the next
        // millisecond. The clock runs the due timer inside advance(), so the flag can be checked
        // at once.
        rig.api.clock.advance(49ms);
        QVERIFY(!rig.state().searching);
        rig.api.clock.advance(1ms);
        QVERIFY(rig.state().searching);
        QVERIFY(rig.waitFor([&] { return !rig.state().searching; }));
        const auto sent = rig.api.service.requestsTo("/meetings/search");
        // One request in all: neither the single "S" nor the unfinished pause sent any. The term
        // goes out trimmed but in the user's spelling, while the state holds "sales".
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().query.queryItemValue("searchTerm"), "Sales");
        QCOMPARE(rig.state().query, "sales");
        QCOMPARE(rig.state().completedQuery, "sales");
        // The result carried just an event id. The row shows m1 because the merge found the held
        // meeting with ev-m1 and took its id.
        QCOMPARE(describe(rig.vm->rows()), (QStringList{"gap 24", "RECENT m1"}));
        QCOMPARE(rig.state().results.first()->summary, "Sales review");

        // A failed search shows the no-result text for its query.
        rig.api.service.clearAnswers();
        // The failure has to count as a finished search with no results; otherwise the page would
        // go on showing the cards found for "sales".
        rig.api.service.on("GET", "/meetings/search", Answer::failure(500));
        rig.vm->searchChanged("Zed");
        rig.api.clock.advance(50ms);
        QVERIFY(rig.waitFor([&] { return !rig.state().searching; }));
        QCOMPARE(describe(rig.vm->rows()), (QStringList{"gap 24", "none: No meetings found for \"zed\""}));

        rig.vm->searchChanged("");
        QCOMPARE(rig.state().query, "");
        // These are the ten rows of the full load, listed in fullLoadRequestsAndRows: clearing the
        // query brings the sections back without a reload.
        QCOMPARE(describe(rig.vm->rows()).size(), 10);
    }

    void anAnswerForAnOlderQueryIsDropped()
    {
        Rig rig;
        rig.startLoaded();
        Answer slow = Answer::json(R"({"results":[{"id":"old","title":"ab"}]})");
        // The answer for "ab" comes 200 ms late and serves one request; the one for "abc" comes at
        // once and so overtakes it.
        slow.delay = 200ms;
        slow.times = 1;
        rig.api.service.on("GET", "/meetings/search", slow);
        rig.api.service.on("GET", "/meetings/search", Answer::json(R"({"results":[{"id":"new","title":"abc"}]})"));
        rig.vm->searchChanged("ab");
        rig.api.clock.advance(50ms);
        // The first request must have arrived before the text changes, so that it is the one to
        // take the slow answer.
        QVERIFY(rig.waitFor([&] { return rig.api.service.requestsTo("/meetings/search").size() == 1; }));
        rig.vm->searchChanged("abc");
        rig.api.clock.advance(50ms);
        QVERIFY(rig.waitFor([&] { return rig.state().completedQuery == "abc"; }));
        // Longer than the 200 ms delay, so the old answer has had its chance to overwrite the new
        // results.
        QTest::qWait(300);
        QCOMPARE(ids(rig.state().results), "new");
        QCOMPARE(rig.state().completedQuery, "abc");
    }

    void stateChangeEvents_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("removed");
        // The padding shows that the id is trimmed before it is compared; " m1 " would match no
        // meeting otherwise.
        QTest::newRow("transcript completed for a padded id: removed everywhere")
            << int(NotificationType::TRANSCRIPT_COMPLETED) << " m1 " << true;
        // A blank id names no meeting to remove, so the page falls back to loading the lists
        // again.
        QTest::newRow("transcript completed without an id: silent reload")
            << int(NotificationType::TRANSCRIPT_COMPLETED) << "  " << false;
        QTest::newRow("another kind: silent reload") << int(NotificationType::MEETING_ENDED) << "m1" << false;
    }
    void stateChangeEvents()
    {
        QFETCH(int, type);
        QFETCH(QString, id);
        QFETCH(bool, removed);
        Rig rig;
        rig.startLoaded();
        // m1 is in the results and in the recent list, z9 in the results alone. The removal must
        // reach both places and leave z9 there.
        rig.api.service.on("GET", "/meetings/search",
                           Answer::json(R"({"results":[{"id":"m1","title":"One"},{"id":"z9","title":"Two"}]})"));
        rig.vm->searchChanged("on");
        rig.api.clock.advance(50ms);
        QVERIFY(rig.waitFor([&] { return rig.state().completedQuery == "on"; }));
        QCOMPARE(ids(rig.state().results), "m1,z9");
        rig.api.service.clearRequests();

        rig.bus.fire(MeetingStateChangeEvent(NotificationType(type), id));
        if (removed) {
            QVERIFY(rig.waitFor([&] { return ids(rig.state().results) == "z9"; }));
            // The page's state and the sync service each expose a copy of the lists. A meeting
            // left in the second could come back with the next publication.
            QCOMPARE(ids(rig.state().data.pastMeetings), "r2");
            QCOMPARE(ids(rig.vm->sync().uiData.pastMeetings), "r2");
            rig.settle();
            // Removal works on the lists at hand; unlike the other kinds it must not trigger a
            // reload.
            QCOMPARE(int(rig.api.service.requests().size()), 0);
            // The cached lists lost it too: back from a day within 30 s, it stays away.
            rig.vm->searchChanged("");
            rig.answer("/meetings/", R"({"meetings":[]})");
            // The trip to a day and back makes the page restore its cached lists. The virtual
            // clock has moved by just 50 ms since the load, so the 30 s cache still holds.
            rig.vm->changeDay(QDate(2026, 1, 2));
            QVERIFY(rig.waitLoaded());
            rig.vm->changeDay(std::nullopt);
            QVERIFY(rig.waitFor([&] { return ids(rig.state().data.pastMeetings) == "r2"; }));
            QCOMPARE(ids(rig.state().data.ongoingMeetings), "o1");
        } else {
            // Nothing is removed here: m1 stays because the service still lists it, and the search
            // results survive the reload.
            QVERIFY(rig.waitFor([&] { return rig.count("/meetings/recent") == 1; }));
            rig.settle();
            QVERIFY(!rig.state().refreshing);
            QCOMPARE(ids(rig.state().results), "m1,z9");
            QCOMPARE(ids(rig.state().data.pastMeetings), "m1,r2");
        }
    }

    void returningToTheAppRefreshes()
    {
        Rig rig;
        rig.startLoaded();
        rig.api.service.clearRequests();
        rig.lifecycle.set(AppLifecycleState::inactive);
        rig.lifecycle.set(AppLifecycleState::resumed);
        // The flag is up as soon as set() returns, which makes this a visible refresh and not a
        // silent reload as after a state change event.
        QVERIFY(rig.state().refreshing);
        QVERIFY(rig.waitLoaded());
        QCOMPARE(rig.count("/meetings/recent"), 1);
    }

    void recorderFoundOnTheThirdTry_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("stop event") << "stop";
        QTest::newRow("cancel event") << "cancel";
        QTest::newRow("page closed") << "closed";
    }
    void recorderFoundOnTheThirdTry()
    {
        QFETCH(QString, ending);
        Rig rig;
        rig.startLoaded();
        FakeRecorderController recorder;
        recorder.session = "sess-1";
        recorder.started = QDateTime(QDate(2026, 1, 5), QTime(8, 55), Qt::UTC);
        rig.bus.fire(LiveRecordingStartEvent{});
        // The bus does not deliver at once. Waiting for the first timer makes sure the search for
        // a controller is running; time advanced before that would be lost.
        QVERIFY(rig.waitFor([&] { return rig.api.clock.activeTimers() > 0; }));
        // The tries are 100 ms apart, so 200 ms cover two of them with an empty slot, and the 100
        // ms after the slot is filled bring the third.
        rig.api.clock.advance(200ms); // two tries without a controller
        QVERIFY(!rig.state().activeSessionId);
        rig.recordingSlots.currentRecorderController = &recorder;
        rig.api.clock.advance(100ms);
        QCOMPARE(rig.state().activeSessionId, "sess-1");
        QCOMPARE(recorder.listenerCount(), 1);
        QVERIFY(rig.vm->isPollingConnectivity());
        // The minutes come from the recorder and not from the clock, which already stands five
        // minutes after the start; the time shown is the recorder's start.
        QVERIFY(describe(rig.vm->rows()).contains("recording New session, 0 mins, 5 Jan 8:55 AM"));

        int redraws = 0;
        QObject::connect(rig.vm.get(), &MoreMeetingsViewModel::changed, [&] { ++redraws; });
        recorder.elapsed = 150;
        // Notifies the listeners, as a real controller does on a change. Each notice must cause
        // one redraw; 150 s read as 2 mins.
        recorder.changed();
        QCOMPARE(redraws, 1);
        QVERIFY(describe(rig.vm->rows()).contains("recording New session, 2 mins, 5 Jan 8:55 AM"));
        // A pause dims the card; the resume brings it back.
        recorder.paused = true;
        recorder.changed();
        QVERIFY(describe(rig.vm->rows()).contains("recording New session, 2 mins, 5 Jan 8:55 AM, paused"));
        // rowMaps() is the form in which the view receives the rows, so the flag is checked there
        // too and not just in the C++ row.
        QVariantMap card;
        for (const QVariant &row : rig.vm->rowMaps())
            if (row.toMap().value("kind").toString() == u"recordingCard")
                card = row.toMap();
        QCOMPARE(card.value("recording"), QVariant(false)); // what the view dims by
        recorder.paused = false;
        recorder.changed();

        rig.online = false;
        // Five seconds reach the next poll. The probe is a coroutine, so its result needs the
        // event loop and is waited for.
        rig.api.clock.advance(5s);
        QVERIFY(rig.waitFor([&] { return !rig.state().online; }));
        QVERIFY(describe(rig.vm->rows()).contains("recording New session, 2 mins, 5 Jan 8:55 AM, offline"));

        if (ending == "stop")
            rig.bus.fire(LiveRecordingStopEvent{});
        else if (ending == "cancel")
            rig.bus.fire(LiveRecordingCancelEvent{});
        else
            rig.vm->stop();
        QVERIFY(rig.waitFor([&] { return !rig.vm->isPollingConnectivity(); }));
        QCOMPARE(recorder.listenerCount(), 0);
        // Taken after polling has ended. Twenty seconds would have brought several more probes at
        // the pace seen above, and the short wait lets a started one run.
        const int probes = rig.probes;
        rig.api.clock.advance(20s);
        QTest::qWait(20);
        QCOMPARE(rig.probes, probes);
        // Closing the page has to let go of the recorder and the polling; what its state still
        // says is not checked for that ending.
        if (ending != "closed") {
            QVERIFY(!rig.state().activeSessionId);
            // The LIVE header may stay after the recording has gone, since o1 is still ongoing;
            // only the recording card must disappear.
            QVERIFY(!describe(rig.vm->rows()).contains("HEADER LIVE dot") || !rig.state().data.ongoingMeetings.isEmpty());
            QVERIFY(!describe(rig.vm->rows()).join(';').contains("recording"));
        }
        // The recorder is declared after the rig and so destroyed before it. Emptying the slot
        // keeps the rig from holding a pointer to a dead object.
        rig.recordingSlots.currentRecorderController = nullptr;
    }

    void noControllerWithinTwentyTries()
    {
        Rig rig;
        rig.startLoaded();
        FakeRecorderController recorder;
        recorder.session = "late";
        rig.bus.fire(LiveRecordingStartEvent{});
        QVERIFY(rig.waitFor([&] { return rig.api.clock.activeTimers() > 0; }));
        // Twenty tries at 100 ms make 2000 ms. After the last one no timer is left, so a
        // controller that turns up later is not picked up without a new start event.
        rig.api.clock.advance(2000ms);
        QCOMPARE(rig.api.clock.activeTimers(), 0);
        rig.recordingSlots.currentRecorderController = &recorder;
        rig.api.clock.advance(1000ms);
        QVERIFY(!rig.state().activeSessionId);
        QCOMPARE(recorder.listenerCount(), 0);
        rig.recordingSlots.currentRecorderController = nullptr;
    }

    // A screen opened while a recording runs or is paused has missed its start event; it shows
    // the recording at once. A recording that ended, still held by the dashboard, is not shown.
    void screenOpenedDuringARecordingShowsIt_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("card");
        QTest::newRow("recording") << true << false << "recording New session, 0 mins, 5 Jan 8:55 AM";
        QTest::newRow("paused") << false << true << "recording New session, 0 mins, 5 Jan 8:55 AM, paused";
        // The session and its start time are still set, so they cannot be the sign of a running
        // recording; it takes one of the two flags.
        QTest::newRow("ended") << false << false << QString();
    }
    void screenOpenedDuringARecordingShowsIt()
    {
        QFETCH(bool, recording);
        QFETCH(bool, paused);
        QFETCH(QString, card);
        Rig rig;
        FakeRecorderController recorder;
        recorder.recording = recording;
        recorder.paused = paused;
        recorder.session = "sess-1";
        recorder.started = QDateTime(QDate(2026, 1, 5), QTime(8, 55), Qt::UTC);
        // Filled before start(), and no start event is fired: the view model has to look at the
        // slot by itself when it starts.
        rig.recordingSlots.currentRecorderController = &recorder;
        rig.answerFullLoad();
        rig.start();
        QVERIFY(rig.waitLoaded());
        const QStringList rows = describe(rig.vm->rows());
        if (card.isEmpty()) {
            QVERIFY(!rig.state().activeSessionId);
            QVERIFY(!rows.join(';').contains("recording"));
            QCOMPARE(recorder.listenerCount(), 0);
        } else {
            QCOMPARE(rig.state().activeSessionId, "sess-1");
            QVERIFY2(rows.contains(card), qPrintable(rows.join('\n')));
            QCOMPARE(recorder.listenerCount(), 1);
            QVERIFY(rig.vm->isPollingConnectivity());
        }
        rig.vm->stop();
        QCOMPARE(recorder.listenerCount(), 0);
        rig.recordingSlots.currentRecorderController = nullptr;
    }

    void selectionTaps()
    {
        Rig rig;
        rig.startLoaded();
        const int m1 = rig.rowOf("PAST m1 sel");
        const int denied = rig.rowOf("PAST r2 inert");
        // Row 0 is the top gap and a missing line gives -1, so a usable index is above zero. Ticks
        // change rows in place, so both indexes stay good for the whole test.
        QVERIFY(m1 > 0 && denied > 0);

        rig.vm->setSelectionMode(true);
        QVERIFY(describe(rig.vm->rows()).contains("HEADER UP NEXT +all [Cancel]"));
        // In selection mode a tap ticks the card and opens nothing. The denied card ignores it, so
        // one id remains selected.
        rig.vm->tapRow(m1);
        rig.vm->tapRow(denied);
        QCOMPARE(rig.state().selectedIds, QSet<QString>{"m1"});
        QCOMPARE(rig.vm->selectedCount(), 1);
        QVERIFY(rig.opened.isEmpty());

        // Leaving the mode also drops the ticks, so a later selection starts empty. From here on a
        // tap opens the meeting.
        rig.vm->setSelectionMode(false);
        QVERIFY(rig.state().selectedIds.isEmpty());
        rig.vm->tapRow(denied);
        QVERIFY(rig.opened.isEmpty());
        rig.vm->tapRow(m1);
        rig.vm->tapRow(rig.rowOf("ONGOING o1"));
        QCOMPARE(rig.opened.size(), 2);
        QCOMPARE(rig.opened.first()->id, "m1");
        // The flag follows the card that was tapped: false for the recent m1, true for the live
        // o1.
        QCOMPARE(rig.openedOngoing, (QList<bool>{false, true}));

        // Card buttons and swipes run only the actions the card offers; a denied card runs none.
        const int o1 = rig.rowOf("ONGOING o1");
        rig.vm->cardButton(m1, "frame");
        rig.vm->cardButton(m1, "liveNotes"); // a recent card has no live notes
        rig.vm->cardButton(m1, "delete");    // swiped left
        rig.vm->cardButton(denied, "frame");
        rig.vm->cardButton(o1, "liveNotes");
        rig.vm->cardButton(o1, "delete");    // a live card with a link does not swipe
        const auto line = [](MeetingCardAction a, const char *id) { return QString::number(int(a)) + ' ' + id; };
        // Six calls leave three actions: live notes on a recent card, any button on the denied
        // card and delete on the live card with a link are ignored.
        QCOMPARE(rig.actions, (QStringList{line(MeetingCardAction::frame, "m1"), line(MeetingCardAction::deleteMeeting, "m1"),
                                           line(MeetingCardAction::viewLiveNotes, "o1")}));
    }

    // The page offscreen over a loaded view model: sections drawn, the select pill turns on the
    // ticks and the selection button counts the choices, the search row feeds the search.
    void pageOffscreen()
    {
        Rig rig;
        rig.startLoaded();
        KitEngine kit(QStringLiteral("morePage"));
        QQuickItem *page = showPage(kit, rig);
        QVERIFY2(page, qPrintable(kit.warnings()));
        // Grabbing renders a frame, so that the items have their final places before one of them
        // is clicked.
        kit.view()->grabWindow();

        QQuickItem *fab = kit.find("meetingSelectionFab");
        QVERIFY(fab);
        QVERIFY(!fab->isVisible());
        QVERIFY(!visibleNamed(page, "moreMeetingsCard").isEmpty());
        const auto pills = visibleNamed(page, "moreMeetingsSelectPill");
        QCOMPARE(pills.size(), 1); // on the up-next header only
        QQuickItem *pill = pills.first();
        QCOMPARE(pill->property("label").toString(), "Select");

        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, test::centreOf(pill));
        QVERIFY(rig.state().selectionMode);
        kit.view()->grabWindow();
        // The pill is looked up again on each try, because the change may have put another item in
        // its place.
        QTRY_COMPARE(visibleNamed(page, "moreMeetingsSelectPill").first()->property("label").toString(), "Cancel");
        QTRY_VERIFY(!visibleNamed(page, "selectionCheckbox").isEmpty());
        rig.vm->toggleSelection("m1");
        QTRY_VERIFY(fab->isVisible());
        QCOMPARE(test::findItem(fab, "meetingSelectionFabLabel")->property("text").toString(), "1 selected");

        // Invoking the signal emits it, as the field does when the user types. One character is
        // enough to reach the query without starting a search.
        QMetaObject::invokeMethod(kit.find("moreMeetingsSearch"), "searchTextChanged", Q_ARG(QString, "x"));
        QCOMPARE(rig.state().query, "x");
        // Checked last, so a QML warning from any step before it fails the test even when the
        // visible result was right.
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The thin loading line is there only while a day's meetings load; idle, the white header
    // starts at the page's top with no grey line above it.
    void loadingLineOnlyWhileSyncing()
    {
        Rig rig;
        rig.startLoaded();
        KitEngine kit(QStringLiteral("moreLine"));
        QQuickItem *page = showPage(kit, rig);
        QVERIFY2(page, qPrintable(kit.warnings()));
        QQuickItem *line = kit.find("moreMeetingsLoaderLine");
        QQuickItem *header = kit.find("moreMeetingsHeader");
        QVERIFY(line && header);
        QVERIFY(!line->isVisible());
        QCOMPARE(header->mapToItem(page, QPointF(0, 0)).y(), 0.0);
        // The topmost pixel row is where a one-pixel line would show, even if the layout reported
        // the header at zero.
        QCOMPARE(kit.view()->grabWindow().pixelColor(5, 0), QColor("#FFFFFF"));

        // The delay keeps the day loading long enough for the line to be seen before it goes
        // again.
        rig.answer("/meetings/", R"({"meetings":[{"id":"d1","start_time":"2026-01-02T10:00:00Z"}]})", 300);
        rig.vm->changeDay(QDate(2026, 1, 2));
        QTRY_VERIFY(rig.vm->syncing());
        QTRY_VERIFY(line->isVisible());
        // The line takes up room in the layout while it is visible: it moves the header down by
        // its height of 1 instead of covering it.
        QTRY_COMPARE(header->mapToItem(page, QPointF(0, 0)).y(), 1.0);

        QVERIFY(rig.waitFor([&] { return !rig.vm->syncing(); }));
        QTRY_VERIFY(!line->isVisible());
        QTRY_COMPARE(header->mapToItem(page, QPointF(0, 0)).y(), 0.0);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // A desktop has no overscroll to pull with: the mouse wheel turned up at the top of the list
    // refreshes it too, and the spinner rests 40 below the top until the reload has ended.
    void wheelAtTheTopRefreshes()
    {
        Rig rig;
        rig.startLoaded();
        KitEngine kit(QStringLiteral("morePull"));
        QQuickItem *page = showPage(kit, rig);
        QVERIFY2(page, qPrintable(kit.warnings()));
        kit.view()->grabWindow();
        QQuickItem *spinner = kit.find("moreMeetingsRefreshSpinner");
        QVERIFY(spinner);
        QVERIFY(!spinner->isVisible());
        // The resting place holds while the spinner is hidden too, so it does not have to travel
        // when it appears.
        QCOMPARE(spinner->y(), 40.0);

        // The delay keeps the refresh running while the spinner is checked.
        Answer slow = Answer::json(R"({"meetings":[],"page":1,"total_pages":1})");
        slow.delay = std::chrono::milliseconds(300);
        rig.api.service.on("GET", "/meetings/recent", slow);
        const int before = rig.count("/meetings/recent");
        const QPointF over(240, 400);
        // Eight notches of 120 upwards, sent while the list is at its top. They must add up to a
        // single refresh, which the count of one further request confirms below.
        for (int i = 0; i < 8; ++i) {
            QWheelEvent turn(over, kit.view()->mapToGlobal(over), QPoint(), QPoint(0, 120), Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(kit.view(), &turn);
        }
        QTRY_VERIFY(rig.state().refreshing);
        QVERIFY(spinner->isVisible());
        QVERIFY(rig.waitLoaded());
        QTRY_VERIFY(!spinner->isVisible());
        QCOMPARE(rig.count("/meetings/recent"), before + 1);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // Scrolled down a long list, the user selects: selection mode and each tick change rows in
    // place, so the list stays where it was and the cards on screen stay the same items.
    void selectingKeepsThePlace()
    {
        Rig rig;
        QByteArray recent;
        // Thirty meetings on one day. The hour runs from 20 down to 1 and starts again at i = 20,
        // so it stays a valid two-digit hour.
        for (int i = 0; i < 30; ++i)
            recent += (i ? "," : "") + QStringLiteral(R"({"id":"p%1","start_time":"2026-01-04T%2:00:00Z"})")
                                           .arg(i).arg(20 - i % 20, 2, 10, QLatin1Char('0')).toUtf8();
        // One page in total, so that scrolling far down cannot fetch a further page and change the
        // list under the test.
        rig.answerFullLoad(1, recent);
        rig.start();
        QVERIFY(rig.waitLoaded());
        KitEngine kit(QStringLiteral("morePlace"), QSize(480, 700));
        QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                      "MoreMeetingsScreen { width: 480; height: 700 }",
                                      {{"viewModel", QVariant::fromValue<QObject *>(rig.vm.get())}});
        QVERIFY2(page, qPrintable(kit.warnings()));
        QQuickItem *list = kit.find("moreMeetingsList");
        // Thirty cards and the eight other rows (gaps, headers, o1 and u1) must have reached the
        // list before it can be positioned.
        QTRY_VERIFY(list->property("count").toInt() > 30);
        // Mode 1 is ListView.Center. With row 20 in the middle its neighbour 21 is on screen too,
        // so itemAtIndex() has an item to return; it gives null for a row without one.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 20), Q_ARG(int, 1));
        const qreal place = list->property("contentY").toReal();
        // Makes sure the list has really been scrolled: from a place near the top, a jump back to
        // the start could go unnoticed.
        QVERIFY(place > 500);
        QQuickItem *shown = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, shown), Q_ARG(int, 21));
        QVERIFY(shown);

        rig.vm->setSelectionMode(true);
        rig.vm->toggleSelection("p18");
        rig.vm->toggleSelection("p19");
        QTRY_COMPARE(rig.vm->selectedCount(), 2);
        // Gives a late layout pass time to move the list, if it is going to, before the position
        // is compared.
        QTest::qWait(50);
        QCOMPARE(list->property("contentY").toReal(), place);
        QQuickItem *still = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, still), Q_ARG(int, 21));
        // The same pointer means that the row's item was updated in place. Resetting the model
        // would have built new items and could have lost the position as well.
        QCOMPARE(still, shown);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }
};

// The page tests open a Quick window, so this main creates a GUI application, which the guiless
// variant would not.
QTEST_MAIN(MoreMeetingsTest)
#include "test_more_meetings.moc"
