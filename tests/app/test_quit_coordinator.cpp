// Quitting on the main engine's side: the steps run one after the other, each to its end, a
// failing step does not stop the rest, and "prepareToQuit" is answered only once the recording
// has paused, also while start-up is still under way.
#include "data/controllers/recording_slots.h"
#include "engine/async.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "support/await_task.h"
#include "support/fake_recorder_controller.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "wiring/lifecycle/quit_coordinator.h"
#include "wiring/startup/bootstrap.h"

#include <QtTest>

using namespace mirel;
using namespace std::chrono_literals;

namespace {

// A step that notes its start and end, waits `wait` on the clock in between and throws at the
// end when `throws` is set.
QCoro::Task<> noteStep(QStringList *calls, Clock *clock, QString name, std::chrono::milliseconds wait, bool throws)
{
    *calls << name + " start";
    if (wait > 0ms)
        co_await delay(*clock, wait);
    *calls << name + " end";
    if (throws)
        throw std::runtime_error(("broken " + name).toStdString());
}

// Throws before it ever suspends.
QCoro::Task<> failAtOnce(QStringList *calls)
{
    *calls << "sync start";
    throw std::runtime_error("broken at once");
    co_return;
}

QCoro::Task<> waitOn(Clock *clock, std::chrono::milliseconds wait) { co_await delay(*clock, wait); }

struct Rig {
    engine::EntryTable entries;
    engine::Engine main{"main", "main", entries};
    test::ManualClock clock;

    // Sends "prepareToQuit" (or `method`) from the host side; `reply` is set once it is answered.
    void ask(std::optional<engine::Reply> &reply, const QString &method = QStringLiteral("prepareToQuit"))
    {
        engine::MethodChannel(main.messenger(), QString::fromLatin1(QuitCoordinator::kChannel), engine::Side::Host)
            .invokeMethod(method, {}, [&reply](const engine::Reply &r) { reply = r; });
    }
};

} // namespace

class QuitCoordinatorTest : public QObject {
    Q_OBJECT

private slots:
    // Each step runs to its end before the next starts, in the order added; removed steps do not
    // run; a step that fails (at once or after waiting) is printed and the rest still run.
    void stepsRunInOrderPastFailures_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"a start", "a end", "b start", "b end", "c start", "c end"};
        QTest::newRow("none fails") << QString() << all;
        QTest::newRow("the first fails after waiting") << "a" << all;
        QTest::newRow("the middle one fails") << "b" << all;
        QTest::newRow("the last fails") << "c" << all;
        QTest::newRow("one fails before it waits")
            << "sync" << QStringList{"a start", "a end", "sync start", "b start", "b end", "c start", "c end"};
    }
    void stepsRunInOrderPastFailures()
    {
        QFETCH(QString, failing);
        QFETCH(QStringList, expected);
        Rig rig;
        QStringList calls;
        auto &quit = QuitCoordinator::of(rig.main);
        const auto step = [&](const QString &name, std::chrono::milliseconds wait) {
            return quit.add(name, [&calls, &rig, name, wait, failing] {
                return noteStep(&calls, &rig.clock, name, wait, name == failing);
            });
        };
        step("a", 3s);
        if (failing == "sync")
            quit.add("sync", [&calls] { return failAtOnce(&calls); });
        const auto gone = quit.add("removed", [&calls, &rig] { return noteStep(&calls, &rig.clock, "removed", 0ms, false); });
        step("b", 1s);
        step("c", 2s);
        quit.remove(gone);
        quit.remove(9999); // unknown: nothing happens

        test::LogCapture log;
        bool done = false;
        spawn([](QuitCoordinator *q, bool *d) -> QCoro::Task<> {
            co_await q->runAll();
            *d = true;
        }(&quit, &done), {});
        QCoreApplication::processEvents();
        QCOMPARE(calls, QStringList{"a start"}); // "b" waits for "a" to end
        for (int i = 0; i < 10 && !done; ++i) {
            rig.clock.advance(1s);
            QCoreApplication::processEvents();
        }
        QVERIFY(done);
        QCOMPARE(calls, expected);
        QCOMPARE(quit.isRunning(), false);
        if (!failing.isEmpty())
            QVERIFY2(log.all().contains(QStringLiteral("quit step \"%1\" failed").arg(failing)), qPrintable(log.all()));
    }

    // A second run asked while one is under way waits for it and runs no step twice.
    void aRunDuringARunJoinsIt()
    {
        Rig rig;
        QStringList calls;
        auto &quit = QuitCoordinator::of(rig.main);
        quit.add("slow", [&calls, &rig] { return noteStep(&calls, &rig.clock, "slow", 5s, false); });
        bool first = false, second = false;
        const auto run = [](QuitCoordinator *q, bool *d) -> QCoro::Task<> {
            co_await q->runAll();
            *d = true;
        };
        spawn(run(&quit, &first), {});
        spawn(run(&quit, &second), {});
        rig.clock.advance(4s);
        QCoreApplication::processEvents();
        QVERIFY(!first && !second);
        rig.clock.advance(1s);
        QTRY_VERIFY(first && second);
        QCOMPARE(calls, (QStringList{"slow start", "slow end"}));
        // A later run runs the steps again.
        spawn(run(&quit, &first), {});
        rig.clock.advance(5s);
        QTRY_COMPARE(calls.size(), 4);
    }

    // The host's "prepareToQuit" is answered (empty) only when the current recorder has paused;
    // without a recorder at once. Other methods are not implemented.
    void prepareToQuitAnswersAfterThePause_data()
    {
        QTest::addColumn<bool>("withRecorder");
        QTest::newRow("recording") << true;
        QTest::newRow("no recorder") << false;
    }
    void prepareToQuitAnswersAfterThePause()
    {
        QFETCH(bool, withRecorder);
        Rig rig;
        test::FakeRecorderController recorder;
        recorder.onPauseForQuit = [&rig] { return waitOn(&rig.clock, 2s); };
        if (withRecorder)
            RecordingSlots::of(rig.main).currentRecorderController = &recorder;
        QuitCoordinator::install(rig.main);
        QuitCoordinator::install(rig.main); // a second install adds nothing
        QCOMPARE(QuitCoordinator::of(rig.main).stepNames().size(), 1);

        std::optional<engine::Reply> reply;
        rig.ask(reply);
        if (withRecorder) {
            QTRY_COMPARE(recorder.pauseForQuitCalls, 1);
            QTest::qWait(50);
            QVERIFY2(!reply, "answered before the recording paused");
            rig.clock.advance(2s);
            QTRY_VERIFY(reply.has_value());
            QCOMPARE(recorder.pausesCompleted, 1);
        } else {
            QTRY_VERIFY(reply.has_value());
            QCOMPARE(recorder.pauseForQuitCalls, 0);
        }
        QCOMPARE(reply->kind, engine::Reply::Kind::Success);
        QVERIFY(reply->value.isNull());

        std::optional<engine::Reply> other;
        rig.ask(other, QStringLiteral("quitNow"));
        QTRY_VERIFY(other.has_value());
        QCOMPARE(other->kind, engine::Reply::Kind::NotImplemented);
    }

    // The recorder is looked up when the quit comes, not when the handler was installed.
    void theRecorderIsTheCurrentOneAtQuit()
    {
        Rig rig;
        test::FakeRecorderController first, second;
        RecordingSlots::of(rig.main).currentRecorderController = &first;
        QuitCoordinator::install(rig.main);
        RecordingSlots::of(rig.main).currentRecorderController = &second;
        std::optional<engine::Reply> reply;
        rig.ask(reply);
        QTRY_VERIFY(reply.has_value());
        QCOMPARE(first.pauseForQuitCalls, 0);
        QCOMPARE(second.pauseForQuitCalls, 1);
    }

    // Start-up installs the handler before its first step, so a quit that comes while start-up
    // still waits is answered, and the recorder pauses.
    void aQuitDuringStartUpIsAnswered()
    {
        Rig rig;
        test::FakeRecorderController recorder;
        RecordingSlots::of(rig.main).currentRecorderController = &recorder;
        StartupSteps steps;
        steps.installQuitHandler = [&rig] { QuitCoordinator::install(rig.main); };
        steps.initAppModel = [&rig]() { return waitOn(&rig.clock, 60s); }; // start-up hangs here
        spawn(mainStartupBody(steps, {}), {});
        std::optional<engine::Reply> reply;
        rig.ask(reply);
        QTRY_VERIFY(reply.has_value());
        QCOMPARE(reply->kind, engine::Reply::Kind::Success);
        QCOMPARE(recorder.pauseForQuitCalls, 1);
        rig.clock.advance(60s); // let start-up go on before the engine goes
    }
};

QTEST_MAIN(QuitCoordinatorTest)
#include "test_quit_coordinator.moc"
