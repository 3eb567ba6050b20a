// The host's quit path: every way out (a request, SIGTERM, SIGINT, SIGHUP, a Quit event, the
// logic's "quit", the tray menu) asks the main engine to prepare and exits only after its answer
// or the time-out; a second request while waiting does nothing more; the end of the desktop
// session waits for the logic without exiting. The real Mirel binary pauses before a SIGTERM
// ends it.
#include "data/controllers/recording_slots.h"
#include "engine/engine.h"
#include "host/app_delegate.h"
#include "host/quit_path.h"
#include "host/tray_popover_controller.h"
#include "support/fake_recorder_controller.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "wiring/lifecycle/quit_coordinator.h"

#include <QApplication>
#include <QMenu>
#include <QtTest>

#include <csignal>

using namespace mirel;
using namespace mirel::host;
using namespace std::chrono_literals;

namespace {

const QString kLifecycle = QString::fromLatin1(QuitCoordinator::kChannel);

// The main engine's logic as the quit path sees it: "prepareToQuit" calls are held unanswered
// until the test answers them.
struct Logic {
    engine::EntryTable entries;
    engine::Engine main{"main", "main", entries};
    QList<engine::MethodResultPtr> held;
    int asked = 0;

    explicit Logic(bool listens = true)
    {
        if (!listens)
            return;
        main.messenger()->setHandler(engine::Side::Logic, kLifecycle,
                                     [this](const engine::MethodCall &call, engine::MethodResultPtr result) {
                                         if (call.method != QLatin1String("prepareToQuit"))
                                             return result->notImplemented();
                                         ++asked;
                                         held << result;
                                     });
    }
    void answer()
    {
        for (const auto &result : std::as_const(held))
            result->success();
        held.clear();
    }
};

struct Path {
    test::ManualClock clock;
    QuitPath path{clock};
    QList<int> exits;

    explicit Path(engine::Engine *main)
    {
        path.setExitFunction([this](int status) { exits << status; });
        if (main)
            path.attach(*main);
    }
};

void sendQuitEvent()
{
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
}

} // namespace

class QuitPathTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // However this test was started, the three signals end it by default.
        for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
            ::signal(signalNumber, SIG_DFL);
    }

    // Each way out asks once and exits with 0 only after the answer.
    void everyWayOutPreparesFirst_data()
    {
        QTest::addColumn<QString>("trigger");
        for (const char *trigger : {"request", "SIGTERM", "SIGINT", "SIGHUP", "Quit event", "the logic's quit"})
            QTest::newRow(trigger) << QString::fromLatin1(trigger);
    }
    void everyWayOutPreparesFirst()
    {
        QFETCH(QString, trigger);
        Logic logic;
        Path rig(&logic.main);
        QVERIFY(rig.path.watchSignals());
        rig.path.watchApplication(qobject_cast<QGuiApplication *>(qApp));
        test::LogCapture log;

        if (trigger == "request")
            rig.path.requestQuit(QStringLiteral("a test"));
        else if (trigger == "SIGTERM")
            ::raise(SIGTERM);
        else if (trigger == "SIGINT")
            ::raise(SIGINT);
        else if (trigger == "SIGHUP")
            ::raise(SIGHUP);
        else if (trigger == "Quit event")
            sendQuitEvent();
        else
            QuitCoordinator::requestApplicationQuit(logic.main);

        QTRY_COMPARE(logic.asked, 1);
        QTest::qWait(50);
        QVERIFY2(rig.exits.isEmpty(), "exited before the app answered");
        QVERIFY(rig.path.isQuitting());
        logic.answer();
        QTRY_COMPARE(rig.exits, QList<int>{0});
        if (trigger.startsWith("SIG"))
            QVERIFY2(log.all().contains(QStringLiteral("quitting (%1)").arg(trigger)), qPrintable(log.all()));
        QVERIFY(log.all().contains("the app is ready to quit"));
    }

    // More requests while waiting (signals again, the tray, a Quit event) start nothing more;
    // the process exits once.
    void aSecondRequestWhileWaitingDoesNothingMore()
    {
        Logic logic;
        Path rig(&logic.main);
        QVERIFY(rig.path.watchSignals());
        rig.path.watchApplication(qobject_cast<QGuiApplication *>(qApp));
        test::LogCapture log;
        ::raise(SIGTERM);
        QTRY_COMPARE(logic.asked, 1);
        ::raise(SIGINT);
        ::raise(SIGTERM);
        rig.path.requestQuit(QStringLiteral("the tray's Quit"));
        sendQuitEvent();
        QTest::qWait(50);
        QCOMPARE(logic.asked, 1);
        QVERIFY(rig.exits.isEmpty());
        QVERIFY2(log.all().contains("already quitting; SIGINT changes nothing"), qPrintable(log.all()));
        logic.answer();
        QTRY_COMPARE(rig.exits, QList<int>{0});
        ::raise(SIGHUP); // after the exit began: still nothing more
        QTest::qWait(50);
        QCOMPARE(rig.exits, QList<int>{0});
        QCOMPARE(logic.asked, 1);
    }

    // An app that does not answer within 30 s: the process exits anyway, and a late answer
    // changes nothing.
    void theTimeOutQuitsAnyway()
    {
        Logic logic;
        Path rig(&logic.main);
        test::LogCapture log;
        rig.path.requestQuit(QStringLiteral("a test"));
        QTRY_COMPARE(logic.asked, 1);
        rig.clock.advance(29999ms);
        QVERIFY(rig.exits.isEmpty());
        rig.clock.advance(1ms);
        QCOMPARE(rig.exits, QList<int>{0});
        QVERIFY2(log.all().contains("did not finish preparing within 30 s; quitting anyway"), qPrintable(log.all()));
        logic.answer();
        QTest::qWait(50);
        QCOMPARE(rig.exits, QList<int>{0});
    }

    // Nothing to wait for: no engine, or an engine whose logic has no quit handler (yet).
    void withNobodyToAskItQuitsAtOnce_data()
    {
        QTest::addColumn<bool>("withEngine");
        QTest::newRow("no quit handler") << true;
        QTest::newRow("no engine") << false;
    }
    void withNobodyToAskItQuitsAtOnce()
    {
        QFETCH(bool, withEngine);
        Logic logic(false);
        Path rig(withEngine ? &logic.main : nullptr);
        rig.path.requestQuit(QStringLiteral("a test"));
        QTRY_COMPARE(rig.exits, QList<int>{0});
        QCOMPARE(rig.clock.activeTimers(), 0);
    }

    // The session manager's commit request returns once the logic has prepared (or the time-out
    // passed) and does not exit by itself, unless a quit came meanwhile; the session's end (a Quit
    // event) then asks again and exits.
    void theSessionsEndWaitsForTheApp_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("exitsDuringCommit");
        QTest::newRow("the app answers") << "answer" << false;
        QTest::newRow("the time-out passes") << "time-out" << false;
        QTest::newRow("a SIGTERM comes too") << "SIGTERM" << true;
    }
    void theSessionsEndWaitsForTheApp()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, exitsDuringCommit);
        Logic logic;
        Path rig(&logic.main);
        QVERIFY(rig.path.watchSignals());
        rig.path.watchApplication(qobject_cast<QGuiApplication *>(qApp));

        // What happens while the commit request waits, on the event loop it runs.
        QObject timers; // goes first, with its timers
        QTimer::singleShot(20ms, &timers, [&] {
            if (meanwhile == "time-out")
                rig.clock.advance(30s);
            if (meanwhile == "SIGTERM")
                ::raise(SIGTERM);
        });
        QTimer::singleShot(100ms, &timers, [&] {
            if (meanwhile != "time-out")
                logic.answer();
        });
        rig.path.prepareForSessionEnd();
        QCOMPARE(logic.asked, 1);
        QVERIFY(!rig.path.isAsking());
        if (exitsDuringCommit) {
            QCOMPARE(rig.exits, QList<int>{0});
            return;
        }
        QVERIFY(rig.exits.isEmpty());
        QVERIFY(!rig.path.isQuitting());

        logic.held.clear(); // a late answer of the timed-out ask goes nowhere
        sendQuitEvent();
        QTRY_COMPARE(logic.asked, 2);
        QVERIFY(rig.exits.isEmpty());
        logic.answer();
        QTRY_COMPARE(rig.exits, QList<int>{0});
    }

    // One path watches the signals at a time; a signal ignored before (nohup) stays ignored;
    // the handlers before it come back afterwards.
    void signalsIgnoredBeforeStayIgnored()
    {
        const auto handlerOf = [](int signalNumber) {
            struct sigaction now {};
            ::sigaction(signalNumber, nullptr, &now);
            return now.sa_handler;
        };
        ::signal(SIGHUP, SIG_IGN);
        {
            Logic logic;
            Path rig(&logic.main);
            test::ManualClock clock;
            QuitPath second(clock);
            QVERIFY(rig.path.watchSignals());
            QVERIFY(!second.watchSignals());
            QVERIFY(handlerOf(SIGHUP) == SIG_IGN);
            QVERIFY(handlerOf(SIGTERM) != SIG_DFL);
            ::raise(SIGHUP);
            QTest::qWait(50);
            QCOMPARE(logic.asked, 0);
        }
        QVERIFY(handlerOf(SIGHUP) == SIG_IGN);
        QVERIFY(handlerOf(SIGTERM) == SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
    }

    // The delegate's own path: the tray menu's Quit and a SIGTERM reach the real logic handler,
    // which pauses the current recorder before the process exits.
    void theDelegateQuitsThroughTheLogic_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("the tray menu's Quit") << "tray";
        QTest::newRow("SIGTERM") << "SIGTERM";
    }
    void theDelegateQuitsThroughTheLogic()
    {
        QFETCH(QString, trigger);
        QTemporaryDir dir;
        qputenv("MIREL_INSTANCE_DIR", dir.path().toLocal8Bit());
        test::FakeRecorderController recorder;
        engine::EntryTable entries;
        entries.add("main", [&recorder](engine::Engine &main) {
            QuitCoordinator::install(main);
            RecordingSlots::of(main).currentRecorderController = &recorder;
        });
        for (const char *panel : {"trayPopoverMain", "recordingPillMain", "meetingDetectedPopupMain"})
            entries.add(panel, [](engine::Engine &) {});
        QList<int> exits;
        {
            AppDelegate delegate(entries);
            delegate.quitPath()->setExitFunction([&exits](int status) { exits << status; });
            QVERIFY(delegate.applicationWillFinishLaunching());
            delegate.applicationDidFinishLaunching();
            QTest::qWait(50); // the entries run

            if (trigger == "tray") {
                QMenu *menu = TrayPopoverController::shared()->statusItem()->contextMenu();
                QAction *quit = nullptr;
                for (QAction *action : menu->actions())
                    if (action->text() == QLatin1String("Quit Mirel"))
                        quit = action;
                QVERIFY(quit);
                quit->trigger();
            } else {
                ::raise(SIGTERM);
            }
            QTRY_COMPARE(exits, QList<int>{0});
            QCOMPARE(recorder.pauseForQuitCalls, 1);
            QCOMPARE(recorder.pausesCompleted, 1);
        }
        qunsetenv("MIREL_INSTANCE_DIR");
    }

    // The real binary: a SIGTERM lets the main engine answer before the process ends with 0.
    void theProgramPreparesBeforeASigtermEndsIt()
    {
        QTemporaryDir dir;
        QProcess mirel;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("MIREL_INSTANCE_DIR", dir.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_QUICK_BACKEND", "software");
        env.insert("XDG_RUNTIME_DIR", dir.path());
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        env.insert("XDG_CACHE_HOME", dir.filePath("cache"));
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus"));
        // Nothing listens there: the app starts offline.
        for (const char *root : {"MIREL_API_ROOT", "MIREL_CHAT_ROOT"})
            env.insert(root, "http://127.0.0.1:9/");
        env.insert("MIREL_SOCKET_ROOT", "ws://127.0.0.1:9/");
        mirel.setProcessEnvironment(env);
        mirel.setProcessChannelMode(QProcess::MergedChannels);
        mirel.start(qEnvironmentVariable("MIREL_BINARY"));
        QVERIFY(mirel.waitForStarted());
        QByteArray out;
        // The quit handler is in place before the interruption listener starts.
        QVERIFY2(QTest::qWaitFor([&] {
                     out += mirel.readAll();
                     return out.contains("AudioInterruptionService initialized");
                 }, 20000),
                 out.constData());
        ::kill(mirel.processId(), SIGTERM);
        QVERIFY2(mirel.waitForFinished(20000), out.constData());
        out += mirel.readAll();
        QCOMPARE(mirel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(mirel.exitCode(), 0);
        QVERIFY2(out.contains("[Mirel] quitting (SIGTERM): the app pauses first"), out.constData());
        QVERIFY2(out.contains("[Mirel] the app is ready to quit"), out.constData());
    }
};

QTEST_MAIN(QuitPathTest)
#include "test_quit_path.moc"
