// mirel-record record as a process against the fake service in this process: its usage errors,
// the missing microphone, the refusal of a second session and --resume, the stdin commands and
// SIGINT with the events they print, a sound server's source as the input, and a short bench.
#include "recording/record_process.h"
#include "support/pulse_daemon.h"
#include "tools/fake_service/upload_socket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <csignal>

using namespace mirel;

namespace {

constexpr qint64 kChunk = 882000;

QString eventName(const QJsonObject &e) { return e.value(QStringLiteral("event")).toString(); }

QStringList names(const QList<QJsonObject> &events, const QStringList &only)
{
    QStringList out;
    for (const QJsonObject &e : events) {
        if (only.contains(eventName(e)))
            out << eventName(e);
    }
    return out;
}

struct Input {
    test::RecordWorld world;
    QByteArray pcm = test::recognisablePcm(kChunk * 5 / 2);
    QString file = world.dir.filePath(QStringLiteral("talk.wav"));
    Input() { test::writeWav(file, pcm); }
    QStringList args(const QStringList &more) const
    {
        return QStringList{QStringLiteral("record"), QStringLiteral("--input"), QStringLiteral("wav:") + file} + more;
    }
};

} // namespace

class TestRecordCommand : public QObject {
    Q_OBJECT
private slots:
    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::newRow("no input") << QStringList{"record"} << 2;
        QTest::newRow("unknown input") << QStringList{"record", "--input", "mic"} << 2;
        QTest::newRow("pace zero") << QStringList{"record", "--input", "wav:x.wav", "--pace", "0"} << 2;
        QTest::newRow("negative offset") << QStringList{"record", "--input", "wav:x.wav", "--offset", "-2"} << 2;
        QTest::newRow("pace for pulse") << QStringList{"record", "--input", "pulse", "--pace", "2"} << 2;
        QTest::newRow("unknown option") << QStringList{"record", "--input", "pulse", "--loud"} << 2;
        QTest::newRow("bench minutes zero") << QStringList{"bench", "--minutes", "0"} << 2;
        // The file input answers "no microphone" for a file that is not there.
        QTest::newRow("no microphone") << QStringList{"record", "--input", "wav:/nonexistent/talk.wav"} << 5;
    }
    void usage()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        test::RecordWorld world;
        const test::ToolResult run = test::runToolToEnd(world, args, 30000);
        QVERIFY2(run.exitCode == status, (run.out + run.err.right(2000)).constData());
        if (status == 5) {
            QVERIFY(run.out.contains(R"("event":"error")"));
            QVERIFY(world.service.uploadSocket().frames().isEmpty());
        }
    }

    // A quit leaves the session paused; a new recording is refused with the recorder's text until
    // --resume restores it in the same session, and SIGINT then stops it with the --title.
    void quitRefuseResume()
    {
        Input in;
        QString sid;
        {
            test::RecordProcess first(in.world, in.args({"--pace", "20", "--progress"}));
            QVERIFY2(first.waitForEvent(QStringLiteral("chunk"), 30000), qPrintable(first.describe()));
            first.writeLine("quit");
            QVERIFY(first.waitForExit(30000));
            QVERIFY2(first.exitCode() == 3, qPrintable(first.describe()));
            const auto started = first.last(QStringLiteral("started"));
            QVERIFY(started);
            sid = started->value(QStringLiteral("sessionId")).toString();
            QCOMPARE(sid.size(), 24);
            QCOMPARE(started->value(QStringLiteral("elapsedSeconds")).toInt(), 0);
        }
        {
            test::RecordProcess refused(in.world, in.args({"--pace", "20"}));
            QVERIFY(refused.waitForExit(30000));
            QVERIFY2(refused.exitCode() == 4, qPrintable(refused.describe()));
            const auto error = refused.last(QStringLiteral("error"));
            QVERIFY(error);
            QCOMPARE(error->value(QStringLiteral("message")).toString(),
                     QStringLiteral("Please end or resume your existing recording first"));
            QVERIFY(refused.events(QStringLiteral("started")).isEmpty());
        }
        test::RecordProcess resumed(in.world, in.args({"--pace", "20", "--resume", "--title", "Standup"}));
        QVERIFY2(resumed.waitForEvent(QStringLiteral("resumed"), 30000), qPrintable(resumed.describe()));
        const auto restored = resumed.last(QStringLiteral("restored"));
        QVERIFY(restored);
        QCOMPARE(restored->value(QStringLiteral("sessionId")).toString(), sid);
        // 18 s of audio at pace 20 is about a second of the clock: the stored time is what it is.
        QVERIFY(restored->value(QStringLiteral("elapsedSeconds")).toInt() >= 0);
        resumed.signal(SIGINT);
        QVERIFY(resumed.waitForExit(150000));
        QVERIFY2(resumed.exitCode() == 0, qPrintable(resumed.describe()));
        const auto uploaded = resumed.last(QStringLiteral("uploaded"));
        QVERIFY(uploaded);
        QCOMPARE(uploaded->value(QStringLiteral("sessionId")).toString(), sid);
        QVERIFY(uploaded->value(QStringLiteral("endAcknowledged")).toBool());
        const auto session = in.world.service.uploadSocket().session(sid);
        QVERIFY(session);
        QCOMPARE(session->ends.size(), 1);
        QVERIFY2(session->ends.first().contains("Standup"), session->ends.first().constData());
    }

    // Stdin lines drive the recorder and each change prints its event; an unknown line is an
    // error event only. Every chunk printed is acknowledged before the upload is reported.
    void stdinCommands()
    {
        Input in;
        test::RecordProcess tool(in.world, in.args({"--pace", "20", "--progress"}));
        QVERIFY2(tool.waitForEvent(QStringLiteral("chunk"), 30000), qPrintable(tool.describe()));
        tool.writeLine("pause");
        QVERIFY(tool.waitForEvent(QStringLiteral("paused"), 10000));
        tool.writeLine("louder please");
        QVERIFY(tool.waitForEvent(QStringLiteral("error"), 10000));
        tool.writeLine("resume");
        QVERIFY(tool.waitForEvent(QStringLiteral("resumed"), 10000));
        tool.writeLine("stop Weekly review");
        QVERIFY(tool.waitForExit(150000));
        QVERIFY2(tool.exitCode() == 0, qPrintable(tool.describe()));

        const QList<QJsonObject> events = tool.events();
        QCOMPARE(names(events, {"started", "paused", "resumed", "uploaded"}),
                 (QStringList{"started", "paused", "resumed", "uploaded"}));
        QCOMPARE(tool.last(QStringLiteral("error"))->value(QStringLiteral("message")).toString(),
                 QStringLiteral("Unknown command: louder please"));
        // The pause cut a partial chunk: at least two chunk files, each acknowledged once.
        QSet<QString> written, acked;
        qint64 bytes = 0;
        for (const QJsonObject &e : tool.events(QStringLiteral("chunk"))) {
            written << e.value(QStringLiteral("chunkId")).toString();
            bytes += e.value(QStringLiteral("bytes")).toInteger();
        }
        for (const QJsonObject &e : tool.events(QStringLiteral("ack")))
            acked << e.value(QStringLiteral("chunkId")).toString();
        QVERIFY(written.size() >= 2);
        QCOMPARE(acked, written);
        // `captured` counts what was handed over: it ends where the chunks end.
        QCOMPARE(tool.last(QStringLiteral("captured"))->value(QStringLiteral("inputOffset")).toInteger(), bytes);
        const QString sid = tool.last(QStringLiteral("started"))->value(QStringLiteral("sessionId")).toString();
        QCOMPARE(in.world.service.uploadSocket().audio(sid), in.pcm.left(bytes));
        QVERIFY(in.world.service.uploadSocket().session(sid)->ends.first().contains("Weekly review"));
    }

    // An upload socket refused for its token (401) gets one refresh, as the REST clients do: a
    // refreshed token the service takes carries the whole recording; one it refuses too is
    // reported once as an error event, and the refused token is not offered again.
    void refusedSignInIsRefreshedOnce_data()
    {
        QTest::addColumn<QString>("acceptedRefresh"); // the refresh token the service takes
        QTest::addColumn<bool>("uploads");
        QTest::newRow("refresh renews the token") << "r" << true;   // the world's own refresh token
        QTest::newRow("refresh refused") << "another-refresh-token" << false;
    }
    void refusedSignInIsRefreshedOnce()
    {
        QFETCH(QString, acceptedRefresh);
        QFETCH(bool, uploads);
        Input in;
        in.world.service.requireBearer(QStringLiteral("revoked-by-the-service"));
        in.world.service.enableRefresh(acceptedRefresh, false);
        test::RecordProcess tool(in.world, in.args({"--pace", "20"}));
        QVERIFY2(tool.waitForEvent(QStringLiteral("started"), 30000), qPrintable(tool.describe()));
        const QString sid = tool.last(QStringLiteral("started"))->value(QStringLiteral("sessionId")).toString();
        const auto upgrades = [&] {
            const auto session = in.world.service.uploadSocket().session(sid);
            return session ? int(session->connections.size()) : 0;
        };
        if (uploads) {
            tool.writeLine("stop Renewed");
            QVERIFY(tool.waitForExit(150000));
            QVERIFY2(tool.exitCode() == 0, qPrintable(tool.describe()));
            QVERIFY(tool.last(QStringLiteral("uploaded")));
            QCOMPARE(in.world.service.refreshCount(), 1);
            QCOMPARE(in.world.service.uploadSocket().session(sid)->connections.first().status, 401);
            return;
        }
        const auto refused = [](const QJsonObject &e) {
            return eventName(e) == u"error" && e.value(QStringLiteral("message")).toString().contains(u"refused the upload's sign-in");
        };
        QVERIFY2(tool.waitForEvent(refused, 30000), qPrintable(tool.describe()));
        // The stop waits for acknowledgements and asks for a connection every 2 s: the refused
        // token does not go out again.
        tool.writeLine("stop");
        QTest::qWait(6000);
        QCOMPARE(upgrades(), 1);
        QVERIFY(in.world.service.refreshCount() >= 1); // the REST requests refresh on their own
        int reports = 0;
        for (const QJsonObject &e : tool.events())
            reports += refused(e) ? 1 : 0;
        QCOMPARE(reports, 1);
        tool.signal(SIGKILL);
        QVERIFY(tool.waitForExit(30000));
    }

    // Cancel tells the service and leaves nothing to resume: the next recording is not refused.
    void cancelLeavesNothing()
    {
        Input in;
        QString sid;
        {
            test::RecordProcess tool(in.world, in.args({"--pace", "20"}));
            QVERIFY2(tool.waitForEvent(QStringLiteral("chunk"), 30000), qPrintable(tool.describe()));
            sid = tool.last(QStringLiteral("started"))->value(QStringLiteral("sessionId")).toString();
            tool.writeLine("cancel");
            QVERIFY(tool.waitForExit(60000));
            QVERIFY2(tool.exitCode() == 0, qPrintable(tool.describe()));
            QVERIFY(tool.events(QStringLiteral("uploaded")).isEmpty());
        }
        QVERIFY(QTest::qWaitFor([&] { return in.world.service.uploadSocket().session(sid)->cancelled; }, 5000));
        test::RecordProcess next(in.world, in.args({"--pace", "20"}));
        QVERIFY2(next.waitForEvent(QStringLiteral("started"), 30000), qPrintable(next.describe()));
        QVERIFY(next.last(QStringLiteral("started"))->value(QStringLiteral("sessionId")).toString() != sid);
        next.signal(SIGTERM);
        QVERIFY(next.waitForExit(30000));
        QCOMPARE(next.exitCode(), 3);
    }

    // A named source of a private sound server: a tone played into it reaches the service.
    void pulseInput()
    {
        test::PrivatePulseDaemon pulse;
        MIREL_START_PULSE_OR_SKIP(pulse);
        test::RecordWorld world;
        world.baseEnvironment = pulse.clientEnvironment();
        test::RecordProcess tool(world, {"record", "--input", "pulse:realmic", "--title", "Tone"});
        QVERIFY2(tool.waitForEvent(QStringLiteral("started"), 30000), qPrintable(tool.describe()));
        QVERIFY(pulse.playTone(440, 1500));
        QTest::qWait(300);
        tool.signal(SIGINT);
        QVERIFY(tool.waitForExit(150000));
        QVERIFY2(tool.exitCode() == 0, qPrintable(tool.describe()));
        const QString sid = tool.last(QStringLiteral("started"))->value(QStringLiteral("sessionId")).toString();
        const QByteArray audio = world.service.uploadSocket().audio(sid);
        QVERIFY2(audio.size() >= 48000, QByteArray::number(audio.size()).constData());
        QCOMPARE(audio.size() % 2, 0);
        // The tone is there: some stretch of samples far from silence.
        int loud = 0;
        for (qsizetype i = 0; i + 1 < audio.size(); i += 2)
            loud += qAbs(qint16(quint8(audio[i]) | (quint8(audio[i + 1]) << 8))) > 4000;
        QVERIFY2(loud > 4800, QByteArray::number(loud).constData());
        pulse.stop();
    }

    // A short bench against the fake: its figures are there and plausible, and the withheld run
    // used the fault route (the fake ends with no faults left on).
    void benchSmoke()
    {
        test::RecordWorld world;
        const test::ToolResult run = test::runToolToEnd(
            world, {"bench", "--minutes", "0.4", "--pace", "20", "--withheld-minutes", "0.4"}, 90000);
        QVERIFY2(run.exitCode == 0, (run.out + run.err.right(3000)).constData());
        const QJsonObject bench = QJsonDocument::fromJson(run.out.trimmed().split('\n').last()).object();
        QCOMPARE(bench.value(QStringLiteral("event")).toString(), QStringLiteral("bench"));
        QVERIFY(bench.value(QStringLiteral("cpuSecondsPerRecordedMinute")).toDouble() > 0);
        QVERIFY(bench.value(QStringLiteral("peakResidentMiB")).toDouble() > 1);
        QVERIFY(bench.value(QStringLiteral("endAcknowledged")).toBool());
        // 0.4 min is 1,152,000 bytes: one full chunk and the last one.
        QCOMPARE(bench.value(QStringLiteral("residentPerChunk")).toArray().size(), 2);
        const QJsonObject withheld = bench.value(QStringLiteral("withheld")).toObject();
        QCOMPARE(withheld.value(QStringLiteral("residentPerChunk")).toArray().size(), 2);
        QVERIFY(withheld.value(QStringLiteral("endAcknowledged")).toBool());
        QVERIFY(!world.service.uploadSocket().faults().withholdAcks);
    }
};

QTEST_GUILESS_MAIN(TestRecordCommand)
#include "test_record_command.moc"
