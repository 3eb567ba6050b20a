// The state-holder base: last emitted state wins, nothing after close or destruction, stale
// answers dropped; replies are reordered on purpose with a manual clock.
#include "presentation/abstract/state_holder.h"
#include "support/manual_clock.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtTest>

#include <variant>

using namespace mirel;
using namespace std::chrono_literals;

namespace {

// The three fields together make up equality, so two states that differ only in loading still
// count as different.
struct SearchState {
    // The gadget's properties let a QML binding read holder.state.query and its siblings straight
    // from this value type.
    Q_GADGET
    Q_PROPERTY(QString query MEMBER query)
    Q_PROPERTY(QString result MEMBER result)
    Q_PROPERTY(bool loading MEMBER loading)
public:
    QString query;
    QString result;
    bool loading = false;
    bool operator==(const SearchState &) const = default;
    // Folds a state into one comparable string: "a…" while loading, "a=A" once answered, and "="
    // for the default state. A result is not shown while loading is true.
    QString text() const { return loading ? query + "…" : query + "=" + result; }
};

// Answers each query after its own latency in virtual time; "boom" fails.
class FakeSearchRepository {
public:
    explicit FakeSearchRepository(Clock &clock) : m_clock(clock) {}
    QHash<QString, int> latencyMs;

    // The query is taken by value because the coroutine uses it again after the wait, when a
    // caller's reference could be dangling.
    QCoro::Task<QString> search(QString query)
    {
        // A query without an entry in latencyMs takes 100 ms. The time passes only when the test
        // advances the clock.
        co_await delay(m_clock, std::chrono::milliseconds(latencyMs.value(query, 100)));
        if (query == "boom")
            throw std::runtime_error("search failed");
        co_return query.toUpper();
    }

private:
    Clock &m_clock;
};

class SearchCubit : public StateHolder<SearchState> {
public:
    SearchCubit(FakeSearchRepository &repository, ErrorSink sink = {})
        : StateHolder(SearchState{}, std::move(sink)), m_repository(repository) {}

    // A newer search makes older answers stale.
    void search(const QString &query) { launch(runLatestOnly(query)); }
    // Every answer is shown when it arrives (only life is guarded).
    void searchShowingEveryAnswer(const QString &query) { launch(runEvery(query)); }
    // Emits without a coroutine or ticket, so a test using it sees the holder's own rules and not
    // those of a request.
    void emitDirectly(const QString &query) { emitState(SearchState{query, "direct", false}); }

private:
    QCoro::Task<> runLatestOnly(QString query)
    {
        // Taken before the first wait, so requests rank by when they were asked, not by when they
        // are answered.
        auto ticket = beginRequest();
        emitState(SearchState{query, {}, true});
        const QString found = co_await m_repository.search(query);
        // The holder may have been superseded, closed or destroyed during the wait. The ticket
        // lives in the coroutine frame, so it is asked before any member is touched.
        if (!ticket.isCurrent())
            co_return;
        emitState(SearchState{query, found, false});
    }
    QCoro::Task<> runEvery(QString query)
    {
        // Joins the current request instead of beginning one, so overlapping calls do not make
        // each other stale.
        auto ticket = currentRequest();
        const QString found = co_await m_repository.search(query);
        if (!ticket.isOpen())
            co_return;
        emitState(SearchState{query, found, false});
    }

    FakeSearchRepository &m_repository;
};

// A bloc with event classes.
struct Load {
    QString query;
};
struct Reset {};
using SearchEvent = std::variant<Load, Reset>;

class SearchBloc : public Bloc<SearchEvent, SearchState> {
public:
    explicit SearchBloc(FakeSearchRepository &repository) : Bloc(SearchState{}), m_repository(repository) {}

protected:
    QCoro::Task<> onEvent(SearchEvent event) override
    {
        // Begun ahead of the branch, so a Reset also outdates a Load still waiting for its answer.
        auto ticket = beginRequest();
        if (std::holds_alternative<Reset>(event)) {
            emitState(SearchState{});
            co_return;
        }
        const QString query = std::get<Load>(event).query;
        emitState(SearchState{query, {}, true});
        const QString found = co_await m_repository.search(query);
        if (!ticket.isCurrent())
            co_return;
        emitState(SearchState{query, found, false});
    }

private:
    FakeSearchRepository &m_repository;
};

// Records every announced state.
QStringList *recordStates(StateHolder<SearchState> &holder, QStringList &into)
{
    // The holder is also the connection's context, so the connection ends with it. The initial
    // state is not recorded, since only later changes are signalled.
    QObject::connect(&holder, &StateHolderBase::stateChanged, &holder,
                     [&holder, &into] { into << holder.state().text(); });
    return &into;
}

} // namespace

class StateHolderTest : public QObject {
    Q_OBJECT
private slots:
    void lastEmittedStateWinsWhenHandlersInterleave()
    {
        test::ManualClock clock;
        FakeSearchRepository repo(clock);
        repo.latencyMs = {{"slow", 300}, {"fast", 100}};
        SearchCubit cubit(repo);
        QStringList seen;
        recordStates(cubit, seen);
        cubit.searchShowingEveryAnswer("slow");
        cubit.searchShowingEveryAnswer("fast");
        // At 100 ms only "fast" is due; the next 200 ms bring the clock to 300, when "slow"
        // answers and wins although it was asked first.
        clock.advance(100ms);
        QCOMPARE(cubit.state().text(), QString("fast=FAST"));
        clock.advance(200ms);
        QCOMPARE(cubit.state().text(), QString("slow=SLOW"));
        QCOMPARE(seen, (QStringList{"fast=FAST", "slow=SLOW"}));
    }

    void equalStateIsNotAnnouncedAgain()
    {
        test::ManualClock clock;
        FakeSearchRepository repo(clock);
        SearchCubit cubit(repo);
        QSignalSpy changed(&cubit, &StateHolderBase::stateChanged);
        // The first call differs from the empty initial state and is announced; the second equals
        // the state already held.
        cubit.emitDirectly("a");
        cubit.emitDirectly("a");
        QCOMPARE(changed.count(), 1);
    }

    void staleAnswerIsDropped_data()
    {
        QTest::addColumn<int>("firstLatency");
        QTest::addColumn<int>("secondLatency");
        QTest::addColumn<QStringList>("expected");
        // "a" is asked at 0 and "ab" at 50, so here the answers fall due at 100 and 350. The older
        // one arrives first and is still dropped, because "ab" was already asked.
        QTest::newRow("answers in request order")
            << 100 << 300 << QStringList{"a…", "ab…", "ab=AB"};
        // Due at 300 and 150: the answer to "a" comes last and must not replace "ab=AB".
        QTest::newRow("answers reversed") << 300 << 100 << QStringList{"a…", "ab…", "ab=AB"};
        QTest::newRow("answers at the same instant") << 200 << 200 << QStringList{"a…", "ab…", "ab=AB"};
    }
    void staleAnswerIsDropped()
    {
        QFETCH(int, firstLatency);
        QFETCH(int, secondLatency);
        QFETCH(QStringList, expected);
        test::ManualClock clock;
        FakeSearchRepository repo(clock);
        repo.latencyMs = {{"a", firstLatency}, {"ab", secondLatency}};
        SearchCubit cubit(repo);
        QStringList seen;
        recordStates(cubit, seen);
        cubit.search("a");
        // Shorter than each first latency, so "a" is still unanswered when "ab" is asked.
        clock.advance(50ms);
        cubit.search("ab");
        clock.advance(1000ms);
        QCOMPARE(seen, expected);
        // A dropped answer still runs its delay to the end, so no timer may be left waiting.
        QCOMPARE(clock.activeTimers(), 0);
    }

    void blocEventsFollowTheSameRules()
    {
        test::ManualClock clock;
        FakeSearchRepository repo(clock);
        repo.latencyMs = {{"a", 300}, {"b", 100}};
        SearchBloc bloc(repo);
        QStringList seen;
        recordStates(bloc, seen);
        bloc.add(Load{"a"});
        // Handled without waiting for the first Load, which is why "b…" directly follows "a…" in
        // the list.
        bloc.add(Load{"b"});
        clock.advance(1s);
        bloc.add(Reset{});
        QCOMPARE(seen, (QStringList{"a…", "b…", "b=B", "=" }));
        bloc.close();
        // A closed bloc shows not even the loading state "c…", so the count stays at 4.
        bloc.add(Load{"c"});
        clock.advance(1s);
        QCOMPARE(seen.size(), 4);
    }

    void nothingIsEmittedAfterCloseOrDestruction_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("closed while the request runs") << false;
        QTest::newRow("destroyed while the request runs") << true;
    }
    void nothingIsEmittedAfterCloseOrDestruction()
    {
        QFETCH(bool, destroy);
        test::ManualClock clock;
        FakeSearchRepository repo(clock);
        repo.latencyMs = {{"a", 100}, {"b", 200}};
        // Held by pointer so that it can be destroyed mid-test, while the clock and repository its
        // pending requests refer to live on.
        auto cubit = std::make_unique<SearchCubit>(repo);
        QStringList seen;
        recordStates(*cubit, seen);
        QSignalSpy closed(cubit.get(), &StateHolderBase::closedChanged);
        cubit->search("a");
        // With "a" above, this covers both ticket checks, isCurrent and isOpen. It emits nothing
        // before its answer, so only "a…" is recorded.
        cubit->searchShowingEveryAnswer("b");
        if (destroy) {
            cubit.reset();
        } else {
            cubit->close();
            // Closing twice is allowed and announces the change once.
            cubit->close();
            QCOMPARE(closed.count(), 1);
            cubit->emitDirectly("late");
        }
        clock.advance(1s); // both answers arrive and find the holder gone
        QCOMPARE(seen, QStringList{"a…"});
        // After destruction only the recorded list can be checked; a closed holder still keeps its
        // last state.
        if (cubit) {
            QVERIFY(cubit->isClosed());
            QCOMPARE(cubit->state().text(), QString("a…"));
        }
    }

    void failingHandlerGoesToTheErrorSink()
    {
        test::ManualClock clock;
        FakeSearchRepository repo(clock);
        QStringList errors;
        SearchCubit cubit(repo, [&](std::exception_ptr e) {
            try {
                // Rethrowing is how the message is read out of an exception_ptr.
                std::rethrow_exception(e);
            } catch (const std::exception &ex) {
                errors << ex.what();
            }
        });
        cubit.search("boom");
        clock.advance(1s);
        QCOMPARE(errors, QStringList{"search failed"});
        // The exception leaves the handler before its final emitState, so the loading state
        // remains.
        QCOMPARE(cubit.state().text(), QString("boom…"));
    }

    void stateIsVisibleToQml()
    {
        test::ManualClock clock;
        FakeSearchRepository repo(clock);
        SearchCubit cubit(repo);
        QQmlEngine engine;
        // Set before the component is created, because the binding looks up "holder" as soon as it
        // is evaluated.
        engine.rootContext()->setContextProperty("holder", &cubit);
        QQmlComponent component(&engine);
        component.setData("import QtQml\nQtObject { property string shown: holder.state.query + "
                          "(holder.state.loading ? '…' : '=' + holder.state.result) }",
                          QUrl());
        // Declared last, so the view is destroyed before the engine, and the engine before the
        // cubit it refers to.
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        QCOMPARE(view->property("shown").toString(), QString("="));
        cubit.search("q");
        // Read with no event loop turn in between: the binding follows stateChanged synchronously.
        QCOMPARE(view->property("shown").toString(), QString("q…"));
        clock.advance(1s);
        QCOMPARE(view->property("shown").toString(), QString("q=Q"));
    }
};

// The moc include below is needed because the Q_OBJECT and Q_GADGET types are declared in this
// .cpp.
QTEST_MAIN(StateHolderTest)
#include "test_state_holder.moc"
