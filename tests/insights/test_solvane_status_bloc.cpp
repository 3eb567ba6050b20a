// The generation-status bloc: polling on a manual clock over a scripted repository (ticks,
// skipped ticks, the give-up tick, dropped answers), the entry handlers' tables, the card texts,
// and whole runs through the demo service on a short real interval.
#include "presentation/meeting_insights/solvane_status_bloc.h"
#include "meetings/meetings_rig.h"
#include "support/await_task.h"
#include "tools/fake_service/demo_routes.h"

#include <QtTest>

#include <deque>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;

namespace {

using Kind = SolvaneStatusBlocState::Kind;

// Reads a minimal answer through the real reader. Its single executive brief entry becomes one
// item, which is why the expected states say "Ready(1 items)".
FormattedNewInsightsResponse someInsights()
{
    return insights::readInsightsAnswer(Json{{"meetingData", Json{{"id", "m-1"}}}, {"executiveBrief", Json::array({"Holds"})}});
}

// Answers status and trigger calls from scripts on the manual clock; the last status answer
// repeats. Every other operation is unused here.
class ScriptedRepository final : public MeetingInsightsRepository {
public:
    explicit ScriptedRepository(Clock &clock) : m_clock(clock) {}

    // One scripted answer and how long the manual clock must run before it arrives.
    struct Timed {
        std::chrono::milliseconds delay;
        SolvaneStatusResult result;
    };
    // Both scripts must hold at least one entry before the matching call, because front() on an
    // empty deque is undefined. Tests may replace a script between calls to change what comes
    // next.
    std::deque<Timed> status;
    std::deque<SolvaneTriggerResult> trigger;
    int statusCalls = 0;
    int triggerCalls = 0;

    QCoro::Task<SolvaneStatusResult> fetchSolvaneStatus(QString) override
    {
        ++statusCalls;
        // Copied out before the pop destroys the entry. The copy also outlives a test that assigns
        // a new script while this request is still waiting.
        const Timed next = status.front();
        if (status.size() > 1)
            status.pop_front();
        // With no delay the coroutine runs to its end without suspending, so a test can check the
        // outcome right after add() or a clock advance, with no event loop turning.
        if (next.delay.count() > 0)
            co_await ClockDelay(m_clock, next.delay);
        co_return next.result;
    }
    QCoro::Task<SolvaneTriggerResult> triggerSolvane(QString) override
    {
        ++triggerCalls;
        const SolvaneTriggerResult next = trigger.front();
        if (trigger.size() > 1)
            trigger.pop_front();
        co_return next;
    }
    // With no co_return in its body this is a plain function, so it throws at the call itself and
    // not when the task is awaited.
    QCoro::Task<FormattedNewInsightsResponse> fetchInsights(QString, InsightsLayoutVersion) override { throw std::logic_error("unused"); }
    QCoro::Task<QList<NoteData>> fetchMeetingNotes(QString) override { co_return {}; }
    QCoro::Task<int> fetchFileCount(QString) override { co_return 0; }
    QCoro::Task<bool> updateMeetingTitle(QString, QString) override { co_return false; }
    QCoro::Task<ApiResult<Json>> editInsights(QString, InsightsEdit) override { co_return Failure{UnknownException("unused")}; }

private:
    Clock &m_clock;
};

// The order of the members matters: repo needs clock, and bloc needs both. Destruction runs the
// other way, so the bloc goes before the repository and clock it refers to.
struct Fixture {
    ManualClock clock;
    ScriptedRepository repo{clock};
    std::unique_ptr<SolvaneStatusBloc> bloc;
    QStringList states;

    explicit Fixture(QString meetingId = QStringLiteral("m-1"))
    {
        bloc = std::make_unique<SolvaneStatusBloc>(meetingId, repo, clock);
        // Connected before any event is added, so each announced state is recorded from the first
        // one on; the initial state is not. The lambda holds this, so a fixture must stay where it
        // was built.
        QObject::connect(bloc.get(), &StateHolderBase::stateChanged, [this] { states << bloc->state().toString(); });
    }
    // A check answered "in progress" at once: polling from now on.
    void startPolling()
    {
        // This check uses up one status call, so statusCalls is already 1 when the test body goes
        // on, while the recorded "InProgress" is cleared below. A failing QVERIFY here returns
        // only from this helper, not from the calling test.
        repo.status = {{0ms, SolvaneStatusInProgress{}}};
        bloc->add(SolvaneStatusChecked{});
        QVERIFY(bloc->isPolling());
        states.clear();
    }
    void advanceTicks(int ticks) { clock.advance(ticks * SolvaneStatusBloc::kPollInterval); }
};

} // namespace

// Each slot builds its own bloc and repository, so rows do not affect one another. The only
// members shared between slots are the two result lists that the _data slots fill.
class SolvaneStatusBlocTest : public QObject {
    Q_OBJECT
private slots:
    // A ready answer on the first tick emits Ready and cancels the timer: no more ticks.
    void readyOnFirstTickStopsPolling()
    {
        Fixture f;
        f.startPolling();
        // Replaces the in-progress script after polling has begun, so the first tick is the one
        // that gets Ready.
        f.repo.status = {{0ms, SolvaneStatusReady{someInsights()}}};
        f.advanceTicks(1);
        QCOMPARE(f.states, QStringList{"Ready(1 items)"});
        QVERIFY(!f.bloc->isPolling());
        QCOMPARE(f.clock.activeTimers(), 0);
        f.advanceTicks(5);
        // One call from the opening check and one from the first tick; the five further intervals
        // add none.
        QCOMPARE(f.repo.statusCalls, 2);
    }

    // A request slower than the interval makes the next tick a no-op that does not count.
    void slowRequestSkipsTicksWithoutCounting()
    {
        Fixture f;
        f.startPolling();
        // 15 s is longer than one 10 s interval but shorter than two, so exactly one tick falls
        // within the request.
        f.repo.status = {{15s, SolvaneStatusInProgress{}}};
        f.advanceTicks(1);  // t=10: request out until t=25
        QCOMPARE(f.bloc->tickCount(), 1);
        f.advanceTicks(1);  // t=20: skipped
        QCOMPARE(f.bloc->tickCount(), 1);
        QCOMPARE(f.repo.statusCalls, 2);
        f.advanceTicks(1);  // t=25 answer, t=30 next counted tick
        QCOMPARE(f.bloc->tickCount(), 2);
        // The opening check, the tick at t=10 and the tick at t=30. This last request is still out
        // when the counts are read.
        QCOMPARE(f.repo.statusCalls, 3);
        QVERIFY(f.bloc->isPolling());
    }

    // In progress while polling keeps the timer and its count; the 30th counted tick gives up
    // without a request.
    void thirtyTicksGiveUp()
    {
        Fixture f;
        f.startPolling();
        f.advanceTicks(5);
        // The opening check is not a tick, so five intervals give a count of five although six
        // requests were sent.
        QCOMPARE(f.bloc->tickCount(), 5);
        // Each in-progress answer is announced again, even though the state kind stays the same.
        QCOMPARE(f.states, QStringList(5, "InProgress"));
        f.advanceTicks(24);
        QCOMPARE(f.bloc->tickCount(), 29);
        // 29 counted ticks plus the opening check make 30 requests. The next tick must leave this
        // number unchanged.
        QCOMPARE(f.repo.statusCalls, 1 + 29);
        f.states.clear();
        f.advanceTicks(1);
        QCOMPARE(f.states, QStringList{"Unavailable"});
        QCOMPARE(f.repo.statusCalls, 30);
        QVERIFY(!f.bloc->isPolling());
        QCOMPARE(f.clock.activeTimers(), 0);
    }

    // A network error while polling is silent and polling goes on; outside polling it shows
    // Unavailable.
    void networkErrorWhilePollingIsSilent()
    {
        Fixture f;
        f.startPolling();
        // The first tick takes the error and the second takes Ready, which shows that the timer
        // survived the failure.
        f.repo.status = {{0ms, SolvaneStatusNetworkError{}}, {0ms, SolvaneStatusReady{someInsights()}}};
        f.advanceTicks(1);
        QCOMPARE(f.states, QStringList{});
        QVERIFY(f.bloc->isPolling());
        f.advanceTicks(1);
        QCOMPARE(f.states, QStringList{"Ready(1 items)"});

        // The same error on a first check, with no polling to fall back on, has to reach the user.
        Fixture g;
        g.repo.status = {{0ms, SolvaneStatusNetworkError{}}};
        g.bloc->add(SolvaneStatusChecked{});
        QCOMPARE(g.states, QStringList{"Unavailable"});
    }

    // Stopping or closing while a poll is out drops its answer; stopping changes no state.
    void stopAndCloseDropAnswers_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("polling stopped") << false;
        QTest::newRow("closed") << true;
    }
    void stopAndCloseDropAnswers()
    {
        QFETCH(bool, close);
        Fixture f;
        f.startPolling();
        // The poll sent at t=10 would answer at t=15, so it is still out when the bloc is stopped
        // or closed.
        f.repo.status = {{5s, SolvaneStatusReady{someInsights()}}};
        f.advanceTicks(1);
        if (close)
            f.bloc->close();
        else
            f.bloc->add(SolvanePollingStopped{});
        QVERIFY(!f.bloc->isPolling());
        // Runs to t=20, past both the late answer at t=15 and the moment the next tick would have
        // come.
        f.clock.advance(10s);
        QCOMPARE(f.states, QStringList{});
        // Still the state left by startPolling(); the dropped Ready did not replace it.
        QCOMPARE(f.bloc->state().kind, Kind::InProgress);
        QCOMPARE(f.clock.activeTimers(), 0);
    }

    // Rows carry an index into m_checkResults instead of the result itself, so the columns need
    // only simple types. This slot must run before checkResultTable(), which Qt Test ensures.
    void checkResultTable_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("polling");
        const QList<std::tuple<const char *, SolvaneStatusResult, QString, bool>> rows = {
            {"ready", SolvaneStatusReady{someInsights()}, "Ready(1 items)", false},
            {"not started", SolvaneStatusNotStarted{}, "NotStarted", false},
            {"in progress", SolvaneStatusInProgress{}, "InProgress", true},
            {"failed", SolvaneStatusFailed{QStringLiteral("boom")}, "Failed", false},
            {"not owner", SolvaneStatusNotOwner{}, "NotOwner", false},
            {"meeting not found", SolvaneStatusMeetingNotFound{}, "Unavailable", false},
            {"unknown keeps its message", SolvaneStatusUnknown{QStringLiteral("Server down")}, "Unavailable(Server down)", false},
        };
        for (int i = 0; i < rows.size(); ++i)
            QTest::newRow(std::get<0>(rows[i])) << i << std::get<2>(rows[i]) << std::get<3>(rows[i]);
        // Emptied first so that position i in the list matches row i, even if this slot runs more
        // than once on the same object.
        m_checkResults.clear();
        for (const auto &row : rows)
            m_checkResults << std::get<1>(row);
    }
    void checkResultTable()
    {
        QFETCH(int, which);
        QFETCH(QString, expected);
        QFETCH(bool, polling);
        Fixture f;
        // The delay holds the check open until the clock is advanced, so the bloc really spends
        // time in Checking before the answer lands.
        f.repo.status = {{1s, m_checkResults[which]}};
        f.bloc->add(SolvaneStatusChecked{});
        f.clock.advance(1s);
        QCOMPARE(f.states, (QStringList{expected}));  // Checking is the initial state: not announced again
        QCOMPARE(f.bloc->isPolling(), polling);
    }

    // Unlike the check table, these rows begin from NotStarted, so the move to Checking is a
    // change and comes first in each expected list. Results travel by index, as in
    // checkResultTable_data().
    void triggerResultTable_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("polling");
        const QList<std::tuple<const char *, SolvaneTriggerResult, QStringList, bool>> rows = {
            {"started", SolvaneTriggerStarted{}, {"Checking", "InProgress"}, true},
            {"in progress", SolvaneTriggerInProgress{}, {"Checking", "InProgress"}, true},
            {"already generated checks again", SolvaneTriggerAlreadyGenerated{}, {"Checking", "Ready(1 items)"}, false},
            {"transcript not ready", SolvaneTriggerTranscriptNotReady{}, {"Checking", "TranscriptNotReady"}, false},
            {"not owner", SolvaneTriggerNotOwner{}, {"Checking", "NotOwner"}, false},
            {"meeting not found", SolvaneTriggerMeetingNotFound{}, {"Checking", "Unavailable"}, false},
            {"network error", SolvaneTriggerNetworkError{}, {"Checking", "Unavailable"}, false},
            {"unknown keeps its message", SolvaneTriggerUnknown{QStringLiteral("Locked")}, {"Checking", "Unavailable(Locked)"}, false},
        };
        for (int i = 0; i < rows.size(); ++i)
            QTest::newRow(std::get<0>(rows[i])) << i << std::get<2>(rows[i]) << std::get<3>(rows[i]);
        m_triggerResults.clear();
        for (const auto &row : rows)
            m_triggerResults << std::get<1>(row);
    }
    void triggerResultTable()
    {
        QFETCH(int, which);
        QFETCH(QStringList, expected);
        QFETCH(bool, polling);
        Fixture f;
        // The first check consumes NotStarted, and Ready remains for a later one. Only the
        // already-generated row reaches it: the rows that start polling never see a tick, because
        // the clock is not advanced.
        f.repo.status = {{0ms, SolvaneStatusNotStarted{}}, {0ms, SolvaneStatusReady{someInsights()}}};
        f.bloc->add(SolvaneStatusChecked{});
        // Drops "NotStarted", so the list holds only what the generate request causes.
        f.states.clear();
        f.repo.trigger = {m_triggerResults[which]};
        f.bloc->add(SolvaneGenerateRequested{});
        // Retries while the event loop turns, so the row passes whether the last state is reached
        // inside add() or shortly after.
        QTRY_COMPARE(f.states, expected);
        QCOMPARE(f.bloc->isPolling(), polling);
        QCOMPARE(f.repo.triggerCalls, 1);
    }

    // Blank ids answer Unavailable without a request; generate is ignored while a request runs or
    // the generation is in progress.
    void entryGuards()
    {
        // Covers a null id and one of only spaces. The scripts stay empty on purpose of the case:
        // no request may reach them, and the sum of both counters has to remain zero.
        for (const QString &blank : {QString(), QStringLiteral("   ")}) {
            Fixture f(blank);
            f.bloc->add(SolvaneStatusChecked{});
            f.bloc->add(SolvaneGenerateRequested{});
            QCOMPARE(f.bloc->state().toString(), QStringLiteral("Unavailable"));
            QCOMPARE(f.repo.statusCalls + f.repo.triggerCalls, 0);
        }

        Fixture checking;
        // Filled although no call is expected, so that an unwanted trigger shows up in
        // triggerCalls instead of reading an empty deque.
        checking.repo.trigger = {SolvaneTriggerStarted{}};
        checking.bloc->add(SolvaneGenerateRequested{});  // the initial state is Checking
        QCOMPARE(checking.repo.triggerCalls, 0);

        // Here no request is out, since the opening check has already been answered. It is the
        // InProgress state that blocks the trigger, and the ignored press announces nothing.
        Fixture running;
        running.startPolling();
        running.repo.trigger = {SolvaneTriggerStarted{}};
        running.bloc->add(SolvaneGenerateRequested{});
        QCOMPARE(running.repo.triggerCalls, 0);
        QCOMPARE(running.states, QStringList{});
    }

    // The shown column packs the card into five fields split by bars: spinner, title, text, button
    // label and action. Checking has a spinner and nothing else, hence "spinner||||"; a leading
    // bar means no spinner.
    void cardContent_data()
    {
        QTest::addColumn<SolvaneStatusBlocState>("state");
        QTest::addColumn<QString>("shown");
        QTest::newRow("checking") << SolvaneStatusBlocState::of(Kind::Checking) << "spinner||||";
        QTest::newRow("not started")
            << SolvaneStatusBlocState::of(Kind::NotStarted)
            << "|New insights not generated yet|Generate the new V3 insights for this meeting. This typically takes 1–3 minutes.|Generate insights|generate";
        QTest::newRow("failed offers generate too") << SolvaneStatusBlocState::of(Kind::Failed)
            << "|New insights not generated yet|Generate the new V3 insights for this meeting. This typically takes 1–3 minutes.|Generate insights|generate";
        QTest::newRow("in progress") << SolvaneStatusBlocState::of(Kind::InProgress)
            << "spinner|Generating insights…|Generating insights… this usually takes 1–3 minutes. You can leave and come back to view the results.||";
        QTest::newRow("transcript not ready") << SolvaneStatusBlocState::of(Kind::TranscriptNotReady)
            << "|Waiting for transcript|We’re still processing the transcript for this meeting. The generate button will be available once it’s ready.||";
        QTest::newRow("unavailable, default text") << SolvaneStatusBlocState::unavailable()
            << "|Couldn’t check status|We couldn’t reach the server. Tap retry to try again.|Retry|retry";
        // A message of only spaces counts as none, so the card falls back to the default text
        // instead of showing an empty line.
        QTest::newRow("unavailable, blank message") << SolvaneStatusBlocState::unavailable(QStringLiteral("  "))
            << "|Couldn’t check status|We couldn’t reach the server. Tap retry to try again.|Retry|retry";
        QTest::newRow("unavailable, message") << SolvaneStatusBlocState::unavailable(QStringLiteral("Locked"))
            << "|Couldn’t check status|Locked|Retry|retry";
        QTest::newRow("ready") << SolvaneStatusBlocState::ready(someInsights()) << "hidden";
        QTest::newRow("not owner") << SolvaneStatusBlocState::of(Kind::NotOwner) << "hidden";
    }
    void cardContent()
    {
        QFETCH(SolvaneStatusBlocState, state);
        QFETCH(QString, shown);
        const SolvaneCardContent c = solvaneCardContent(state);
        // An invisible card is reported as "hidden" alone, whatever its other fields hold. For a
        // visible one, join() keeps empty fields, so each value stays in its own position.
        const QString got = !c.visible ? QStringLiteral("hidden")
                                       : QStringList{c.spinner ? "spinner" : "", c.title, c.text, c.buttonLabel, c.action}.join('|');
        QCOMPARE(got, shown);
    }

    // ---- through the demo service ----

    // POST, two in-progress polls, ready; the second quick press sends nothing.
    void generateRunThroughTheDemo()
    {
        MeetingsApiRig rig;
        fake::installDemoRoutes(rig.service);
        // The predicate accepts each request, so the run needs no sign-in.
        rig.service.allowWithoutBearer([](const fake::RecordedRequest &) { return true; });
        MeetingInsightsRepositoryImpl repository(*rig.client);
        SystemClock clock;
        // 40 ms replaces the default interval because this clock runs in real time, and three
        // polls at 10 s would take half a minute.
        SolvaneStatusBloc bloc(QStringLiteral("demo-meeting-1"), repository, clock, 40ms);
        QStringList states;
        connect(&bloc, &StateHolderBase::stateChanged, [&] { states << bloc.state().toString(); });
        bloc.add(SolvaneStatusChecked{});
        // The press has to wait for this state: a generate request made during Checking is
        // ignored, as entryGuards() shows.
        QTRY_COMPARE(bloc.state().kind, Kind::NotStarted);
        bloc.add(SolvaneGenerateRequested{});
        bloc.add(SolvaneGenerateRequested{});
        QTRY_COMPARE_WITH_TIMEOUT(bloc.state().kind, Kind::Ready, 5000);
        // "NotStarted" comes from the check, then "Checking" and the first "InProgress" from the
        // accepted press. The next two "InProgress" are polls, and the third poll brings Ready.
        QCOMPARE(states, (QStringList{"NotStarted", "Checking", "InProgress", "InProgress", "InProgress", "Ready(5 items)"}));
        QVERIFY(!bloc.isPolling());
        QCOMPARE(rig.service.requestsTo("POST", "/insights/demo-meeting-1/solvane").size(), 1);
        // One check before the press and three polls after it.
        QCOMPARE(rig.service.requestsTo("GET", "/insights/demo-meeting-1/solvane").size(), 1 + 3);
        QCOMPARE(bloc.state().insights->insights[0].id, QStringLiteral("executive_brief"));
    }

    // 409 already_generated checks again and ends ready; 409 without a detail object shows the
    // service's message on the card.
    void conflictsThroughTheService()
    {
        MeetingsApiRig rig;
        fake::installDemoRoutes(rig.service);
        rig.service.allowWithoutBearer([](const fake::RecordedRequest &) { return true; });
        MeetingInsightsRepositoryImpl repository(*rig.client);
        SystemClock clock;
        fake::Answer notStarted = fake::Answer::failure(404, R"({"detail":{"status":"not_started"}})");
        // Limits this answer to one use, so the first GET reports not_started and the second falls
        // through to the insights registered next for the same path.
        notStarted.times = 1;
        rig.service.on("GET", "/insights/m-8/solvane", notStarted);
        rig.service.on("GET", "/insights/m-8/solvane",
                       fake::Answer::json(R"({"meetingData":{"id":"m-8"},"executiveBrief":["Holds"]})"));
        rig.service.on("POST", "/insights/m-8/solvane", fake::Answer::failure(409, R"({"detail":{"status":"already_generated"}})"));
        SolvaneStatusBloc generated(QStringLiteral("m-8"), repository, clock, 40ms);
        QStringList states;
        connect(&generated, &StateHolderBase::stateChanged, [&] { states << generated.state().toString(); });
        generated.add(SolvaneStatusChecked{});
        QTRY_COMPARE(generated.state().kind, Kind::NotStarted);
        generated.add(SolvaneGenerateRequested{});
        QTRY_COMPARE(generated.state().kind, Kind::Ready);
        // No "InProgress" in between: the conflict leads straight to a new check, without polling.
        QCOMPARE(states, (QStringList{"NotStarted", "Checking", "Ready(1 items)"}));
        // The opening check and the one made after the conflict.
        QCOMPARE(rig.service.requestsTo("GET", "/insights/m-8/solvane").size(), 2);

        // A separate meeting id keeps these routes apart from those of m-8, as both blocs share
        // one service. This answer has no use limit.
        rig.service.on("GET", "/insights/m-9/solvane", fake::Answer::failure(404, R"({"detail":{"status":"not_started"}})"));
        // detail is plain text here, not an object with a status, so there is no known conflict to
        // act on and the text itself is what remains to show.
        rig.service.on("POST", "/insights/m-9/solvane", fake::Answer::failure(409, R"({"detail":"Generation is locked"})"));
        SolvaneStatusBloc locked(QStringLiteral("m-9"), repository, clock, 40ms);
        locked.add(SolvaneStatusChecked{});
        QTRY_COMPARE(locked.state().kind, Kind::NotStarted);
        locked.add(SolvaneGenerateRequested{});
        QTRY_COMPARE(locked.state().kind, Kind::Unavailable);
        // Goes through the card instead of only the state, proving that the service's words
        // replace the default "couldn't reach the server" text.
        QCOMPARE(solvaneCardContent(locked.state()).text, QStringLiteral("Generation is locked"));
    }

private:
    // Filled by the _data slots and read by row index in the matching tests. They live on the test
    // object because locals of a _data slot are gone by the time its rows run.
    QList<SolvaneStatusResult> m_checkResults;
    QList<SolvaneTriggerResult> m_triggerResults;
};

// Runs the slots under a QCoreApplication, with no GUI. The demo runs need its event loop, since
// their QTRY waits depend on real timers and network replies being delivered.
QTEST_GUILESS_MAIN(SolvaneStatusBlocTest)
#include "test_solvane_status_bloc.moc"
