// The meeting process monitor on a real (private) PulseAudio server: a client posing as a meeting
// app is reported when it records from a microphone and when it stops; recordings of an output's
// monitor, this process's own stream and a recorder that ran before monitoring started are not;
// after the server is killed and started again the monitor connects again on its own.
#include "host/meeting_process_monitor.h"
#include "host/pulse_process_source.h"
#include "support/manual_clock.h"
#include "support/pulse_daemon.h"

#include <QtTest>

#include <pulse/error.h>
#include <pulse/simple.h>

using namespace mirel;
using namespace mirel::engine;
using namespace mirel::host;

class MeetingMonitorPulseTest : public QObject {
    Q_OBJECT

    // A pacat recorder whose executable the server sees as `binary`, recording from `device`.
    static std::unique_ptr<QProcess> startRecorder(const test::PrivatePulseDaemon &pulse, const QString &binary,
                                                   const QString &device)
    {
        QProcessEnvironment env = pulse.clientEnvironment();
        env.insert("PULSE_PROP", QStringLiteral("application.process.binary=\"%1\"").arg(binary));
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start("pacat", {"--record", "--raw", "--client-name=" + binary, "--device=" + device});
        if (!process->waitForStarted(5000))
            return nullptr;
        return process;
    }

    static bool listed(const test::PrivatePulseDaemon &pulse, qint64 pid)
    {
        for (const auto &output : pulse.sourceOutputs())
            if (output.processId == pid)
                return true;
        return false;
    }

    static void end(std::unique_ptr<QProcess> &process)
    {
        if (!process)
            return;
        process->kill();
        process->waitForFinished(5000);
        process.reset();
    }

private slots:
    void reportsMeetingAppsOnTheSoundServer()
    {
        test::PrivatePulseDaemon pulse;
        MIREL_START_PULSE_OR_SKIP(pulse);
        pulse.applyToProcess();

        SystemClock clock;
        Messenger messenger("main");
        auto *source = new PulseProcessSource(clock);
        MeetingProcessMonitor monitor(&messenger, clock, std::unique_ptr<ProcessSource>(source));
        MethodChannel logic(&messenger, "mirel/meeting_detection", Side::Logic);
        QStringList calls;
        logic.setMethodCallHandler([&calls](const MethodCall &call, MethodResultPtr) {
            calls << call.method + " " + call.arguments.toMap().value("bundleId").toString();
        });

        // Already recording when monitoring starts: part of the baseline, never detected.
        auto before = startRecorder(pulse, "zoom", "realmic");
        QVERIFY(before);
        QTRY_VERIFY_WITH_TIMEOUT(listed(pulse, before->processId()), 5000);

        logic.invokeMethod("startMonitoring");
        QTRY_VERIFY_WITH_TIMEOUT(monitor.isListenerInstalled(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(source->snapshot().has_value(), 5000);

        // Not a microphone, and not another process: the output's monitor and this process's own
        // stream are never reported.
        auto onMonitor = startRecorder(pulse, "zoom", "micsink.monitor");
        QVERIFY(onMonitor);
        int error = 0;
        const pa_sample_spec spec{PA_SAMPLE_S16LE, 24000, 1};
        pa_simple *own = pa_simple_new(nullptr, "Mirel", PA_STREAM_RECORD, "realmic", "own", &spec, nullptr,
                                       nullptr, &error);
        QVERIFY2(own, pa_strerror(error));
        QTRY_VERIFY_WITH_TIMEOUT(listed(pulse, onMonitor->processId()) && listed(pulse, QCoreApplication::applicationPid()), 5000);
        QTest::qWait(3200); // two polls
        QCOMPARE(calls, QStringList());

        // A new client posing as the meeting app: detected within 3 s, ended when it exits.
        auto meeting = startRecorder(pulse, "zoom", "realmic");
        QVERIFY(meeting);
        QTRY_COMPARE_WITH_TIMEOUT(calls, QStringList{"onMeetingAppDetected us.zoom.xos"}, 3000);
        end(meeting);
        QTRY_COMPARE_WITH_TIMEOUT(calls, (QStringList{"onMeetingAppDetected us.zoom.xos", "onMeetingAppEnded us.zoom.xos"}), 3000);
        calls.clear();

        // The baseline's recorder ends; the others still say nothing.
        end(before);
        QTRY_COMPARE_WITH_TIMEOUT(calls, QStringList{"onMeetingAppEnded us.zoom.xos"}, 3000);
        calls.clear();
        pa_simple_free(own);
        end(onMonitor);
        QTest::qWait(1600);
        QCOMPARE(calls, QStringList());

        // The server dies and comes back: the monitor connects again and reports the next start.
        pulse.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.isListenerInstalled(), 5000);
        MIREL_START_PULSE_OR_SKIP(pulse);
        pulse.applyToProcess();
        QTRY_VERIFY_WITH_TIMEOUT(monitor.isListenerInstalled(), 15000);
        auto again = startRecorder(pulse, "zoom", "realmic");
        QVERIFY(again);
        QTRY_COMPARE_WITH_TIMEOUT(calls, QStringList{"onMeetingAppDetected us.zoom.xos"}, 3000);

        // stopMonitoring lets the server go.
        logic.invokeMethod("stopMonitoring");
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.isMonitoring(), 2000);
        QVERIFY(!source->isConnected());
        end(again);
        QTest::qWait(200);
        QCOMPARE(calls, QStringList{"onMeetingAppDetected us.zoom.xos"});
        pulse.stop();
    }

    // Without a server the source tries again after 1 s, then twice as long each time up to 10 s;
    // one failure is reported. Once connected, a lost server is tried again after 1 s.
    void reconnectsWithGrowingDelays()
    {
        test::PrivatePulseDaemon pulse;
        MIREL_START_PULSE_OR_SKIP(pulse);
        const QByteArray nowhere = "unix:" + QFile::encodeName(pulse.runtimeDir()) + "/nothing-here";
        qputenv("PULSE_SERVER", nowhere);
        qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(pulse.runtimeDir() + "/client.conf"));

        test::ManualClock clock;
        PulseProcessSource source(clock);
        QList<int> statuses;
        connect(&source, &ProcessSource::listenerStatus, [&statuses](int status) { statuses << status; });
        source.installListener();
        QCOMPARE(source.connectionAttempts(), 1);
        QTRY_COMPARE(statuses.size(), 1);
        QVERIFY(statuses[0] != 0);

        int attempts = 1;
        for (int waitMs : {1000, 2000, 4000, 8000, 10000, 10000}) {
            QTRY_COMPARE(clock.activeTimers(), 1); // the failure arrived and the retry is set
            clock.advance(std::chrono::milliseconds(waitMs - 1));
            QCOMPARE(source.connectionAttempts(), attempts);
            clock.advance(std::chrono::milliseconds(1));
            QCOMPARE(source.connectionAttempts(), ++attempts);
        }
        QCOMPARE(statuses.size(), 1);

        // The server appears: the next attempt connects and the first snapshot follows.
        QTRY_COMPARE(clock.activeTimers(), 1);
        pulse.applyToProcess();
        clock.advance(std::chrono::milliseconds(10000));
        QTRY_COMPARE(statuses, (QList<int>{statuses[0], 0}));
        QTRY_VERIFY(source.snapshot().has_value());

        // It goes away: reported once, tried again after 1 s, the last snapshot kept meanwhile.
        qputenv("PULSE_SERVER", nowhere);
        pulse.stop();
        QTRY_COMPARE(statuses.size(), 3);
        QVERIFY(statuses[2] != 0);
        QVERIFY(source.snapshot().has_value());
        attempts = source.connectionAttempts();
        clock.advance(std::chrono::milliseconds(1000));
        QCOMPARE(source.connectionAttempts(), attempts + 1);

        source.removeListener();
        QCOMPARE(clock.activeTimers(), 0);
        QVERIFY(!source.snapshot().has_value());
        qunsetenv("PULSE_SERVER");
        qunsetenv("PULSE_CLIENTCONFIG");
    }

    // mirel-host monitor: one JSON line per call on standard output, the log on standard error,
    // exit 0 on SIGTERM after stopping the monitor.
    void toolPrintsTheCalls()
    {
        test::PrivatePulseDaemon pulse;
        MIREL_START_PULSE_OR_SKIP(pulse);
        QProcess tool;
        tool.setProcessEnvironment(pulse.clientEnvironment());
        tool.start(qEnvironmentVariable("MIREL_HOST_TOOL"), {"monitor", "--record-self"});
        QVERIFY2(tool.waitForStarted(5000), qPrintable(tool.errorString()));
        QString err;
        QTRY_VERIFY_WITH_TIMEOUT((err += tool.readAllStandardError()).contains("baseline seeded"), 5000);

        auto meeting = startRecorder(pulse, "us.zoom.Zoom", "realmic");
        QVERIFY(meeting);
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += tool.readAllStandardOutput()).contains('\n'), 3000);
        end(meeting);
        QTRY_VERIFY_WITH_TIMEOUT((out += tool.readAllStandardOutput()).count('\n') == 2, 3000);
        tool.terminate();
        QVERIFY(tool.waitForFinished(5000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        out += tool.readAllStandardOutput();
        err += tool.readAllStandardError();
        QCOMPARE(out, QByteArray(R"({"method":"onMeetingAppDetected","bundleId":"us.zoom.xos","appName":"us.zoom.Zoom"})" "\n"
                                 R"({"method":"onMeetingAppEnded","bundleId":"us.zoom.xos"})" "\n"));
        QVERIFY2(err.contains("[Mirel] onMeetingAppDetected bundle=us.zoom.xos"), qPrintable(err));
        pulse.stop();
    }
};

QTEST_GUILESS_MAIN(MeetingMonitorPulseTest)
#include "test_meeting_monitor_pulse.moc"
