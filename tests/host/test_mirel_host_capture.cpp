// `mirel-host capture` under a private sound server: a microphone tone and an output tone played
// during a short capture are both in the chunk files, a device added meanwhile is reported, the
// commands on standard input are answered, and the exit status tells whether start and stop
// succeeded.
#include "support/pulse_daemon.h"
#include "tones.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace mirel;

namespace {

// Runs the mirel-host tool as a child process and judges it from outside: by its exit code, the
// JSON lines on its standard output and the chunk files it leaves in a temporary folder. The first
// test plays tones into a private sound server while the tool captures, then stops it through
// standard input and analyses the recorded samples. The second runs a table of command lines that
// cannot start a capture. Both collect the output through Lines, which has to be read again after
// the process ends to get the last replies.
QString tool() { return qEnvironmentVariable("MIREL_HOST_TOOL"); }

// The tool's standard output as JSON objects, as far as it has come.
struct Lines {
    QList<QJsonObject> all;
    // Holds the start of a line whose newline has not arrived, since a read from the pipe can end
    // in the middle of an object.
    QByteArray partial;
    // Can be called repeatedly; each call adds only the lines completed since the last one. A line
    // that is not a JSON object is kept as an empty object, so it still counts in the size of the
    // list.
    void read(QProcess &process)
    {
        partial += process.readAllStandardOutput();
        qsizetype end;
        while ((end = partial.indexOf('\n')) >= 0) {
            all << QJsonDocument::fromJson(partial.left(end)).object();
            partial.remove(0, end + 1);
        }
    }
    bool has(const QString &key, const QString &value) const
    {
        return std::any_of(all.begin(), all.end(), [&](const QJsonObject &o) { return o.value(key).toString() == value; });
    }
    // Keeps the order of arrival, which the test relies on when it joins the chunk files into one
    // recording.
    QList<QJsonObject> with(const QString &key, const QString &value) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &o : all)
            if (o.value(key).toString() == value)
                out << o;
        return out;
    }
};

} // namespace

class MirelHostCaptureTest : public QObject {
    Q_OBJECT

private slots:
    void recordsBothSourcesIntoChunkFiles()
    {
        test::PrivatePulseDaemon pulse;
        MIREL_START_PULSE_OR_SKIP(pulse);
        // The output runs at 44100 Hz in stereo while the chunks are read as 24000 Hz mono, so the
        // output tone is found at 1000 Hz only if the tool converts the rate.
        QVERIFY(pulse.pactl({"load-module", "module-null-sink", "sink_name=spk", "rate=44100", "channels=2"}));
        QVERIFY(pulse.pactl({"set-default-sink", "spk"}));
        QTemporaryDir data;

        QProcess capture;
        capture.setProcessEnvironment(pulse.clientEnvironment());
        // Standard error stays apart because each line of standard output is parsed as JSON.
        capture.setProcessChannelMode(QProcess::SeparateChannels);
        capture.start(tool(), {"capture", "--session-id", "smoke", "--data-dir", data.path()});
        QVERIFY(capture.waitForStarted(5000));
        Lines lines;
        // The comma expression reads new output on each retry before it looks for the reply.
        QTRY_VERIFY_WITH_TIMEOUT((lines.read(capture), lines.has("reply", "startRecording")), 10000);
        QCOMPARE(lines.all.first().value("message").toString(), QStringLiteral("started"));

        // The two tones differ in frequency so that each source can be recognised by itself in the
        // mixed samples.
        auto voice = test::playInto(pulse, "micsink", 440, 3000, 24000, 1);
        auto music = test::playInto(pulse, "spk", 1000, 3000, 44100, 2);
        QTest::qWait(500);
        // Loaded while both tones still play, so the device change falls in the middle of the
        // capture.
        QVERIFY(pulse.pactl({"load-module", "module-null-sink", "sink_name=plugged"}));
        QVERIFY(test::finish(voice) && test::finish(music));
        QTest::qWait(300);
        // The state command goes first because its reply is expected to say that the capture is
        // still running.
        capture.write("state\nstop\n");
        QVERIFY(capture.waitForFinished(15000));
        lines.read(capture);
        // Checked before the exit code, which means something only after a normal exit.
        QCOMPARE(capture.exitStatus(), QProcess::NormalExit);
        QCOMPARE(capture.exitCode(), 0);

        const auto route = lines.with("event", "onAudioRouteChanged");
        QVERIFY(!route.isEmpty());
        QCOMPARE(route.first(), (QJsonObject{{"event", "onAudioRouteChanged"}, {"deviceName", "default"}, {"paused", false}}));
        const auto state = lines.with("reply", "getServiceState");
        QCOMPARE(state.size(), 1);
        QCOMPARE(state.first().value("isRunning").toBool(), true);
        QCOMPARE(state.first().value("sessionId").toString(), QStringLiteral("smoke"));
        const auto stop = lines.with("reply", "stopRecording");
        QCOMPARE(stop.size(), 1);
        QCOMPARE(stop.first().value("message").toString(), QStringLiteral("stopped"));
        const auto blocks = lines.with("event", "onAudioData");
        // A block of 4800 bytes is 2400 samples, or 100 ms at 24000 Hz, so 20 blocks are 2 s, less
        // than the 3 s of tone.
        QVERIFY2(blocks.size() >= 20, qPrintable(QString::number(blocks.size())));
        for (const QJsonObject &block : blocks) {
            QCOMPARE(block.value("bytes").toInt(), 4800);
            QCOMPARE(block.value("sessionId").toString(), QStringLiteral("smoke"));
        }
        QCOMPARE(lines.with("event", "onAmplitude").size(), blocks.size());

        // Every announced chunk is a file of the session; together they hold both tones.
        const auto chunks = lines.with("event", "onChunkReady");
        QVERIFY(!chunks.isEmpty());
        QByteArray bytes;
        for (const QJsonObject &chunk : chunks) {
            QCOMPARE(chunk.value("sessionId").toString(), QStringLiteral("smoke"));
            QFile file(data.filePath("audio_raw/smoke/" + chunk.value("chunkId").toString() + ".raw"));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            bytes += file.readAll();
        }
        // The loop above proves that each announced chunk has a file; equal counts prove that no
        // file went unannounced.
        QCOMPARE(QDir(data.filePath("audio_raw/smoke")).entryList(QDir::Files).size(), chunks.size());
        std::vector<float> samples(size_t(bytes.size() / 2));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(qFromLittleEndian<qint16>(bytes.constData() + 2 * i)) / 32768.0f;
        QVERIFY2(samples.size() > 24000, qPrintable(QString::number(samples.size())));
        // Nothing plays at 700 Hz, so its power serves as the noise level that both tones must
        // exceed 50 times.
        const double quiet = test::power(samples, 700, 24000);
        QVERIFY2(test::power(samples, 440, 24000) > 50 * quiet, "no microphone tone");
        QVERIFY2(test::power(samples, 1000, 24000) > 50 * quiet, "no output tone");
    }

    void exitStatus_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("firstLine"); // the start's answer, when there is one
        QTest::newRow("no session id") << QStringList{"capture"} << 2 << QString();
        QTest::newRow("an option without its value") << QStringList{"capture", "--session-id"} << 2 << QString();
        QTest::newRow("an unknown option") << QStringList{"capture", "--session-id", "s", "--loud", "1"} << 2 << QString();
        // The command line itself is well formed here, so the status is 1 with a JSON reply, not 2
        // with the usage text.
        QTest::newRow("a session id that is no folder name")
            << QStringList{"capture", "--session-id", "../up"} << 1 << "invalid sessionId";
        QTest::newRow("no sound server") << QStringList{"capture", "--session-id", "s"} << 1
                                         << "Failed to start: PulseAudio connect failed: ";
    }
    void exitStatus()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, firstLine);
        QTemporaryDir data;
        QProcess capture;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The path lies in a new, empty folder, so the connection fails even on a machine with a
        // running sound server.
        env.insert("PULSE_SERVER", "unix:" + data.filePath("no-server"));
        capture.setProcessEnvironment(env);
        // The shorter rows must stay as they are: appended to a trailing "--session-id",
        // "--data-dir" would stand where its missing value belongs.
        if (arguments.size() > 2)
            arguments << "--data-dir" << data.path();
        capture.start(tool(), arguments);
        QVERIFY(capture.waitForFinished(15000));
        QCOMPARE(capture.exitCode(), status);
        Lines lines;
        lines.read(capture);
        if (firstLine.isEmpty()) {
            QVERIFY(lines.all.isEmpty());
            QVERIFY(capture.readAllStandardError().contains("usage: mirel-host"));
        } else {
            QCOMPARE(lines.all.size(), 1);
            // Only the beginning is compared, so the text after "PulseAudio connect failed: " may
            // vary.
            QVERIFY2(lines.all.first().value("message").toString().startsWith(firstLine),
                     qPrintable(lines.all.first().value("message").toString()));
            QCOMPARE(lines.all.first().value("success").toBool(), false);
        }
    }
};

QTEST_GUILESS_MAIN(MirelHostCaptureTest)
#include "test_mirel_host_capture.moc"
