// The capture sources, the device watcher and the service against a private PulseAudio server:
// the microphone records the default source, the system tap records the default output's
// monitor in the output's own format, both follow a change of default device, the watcher reports
// device changes and reconnects, and a run (started or failed) leaves no stream or connection. A
// microphone that holds back seconds of audio loses none of it at a pause or a stop.
#include "capture_peer.h"
#include "host/audio_capture_error.h"
#include "host/audio_capture_service.h"
#include "host/pulse_audio_capture.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "support/pulse_daemon.h"
#include "tones.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <pulse/simple.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <mutex>
#include <optional>
#include <thread>

using namespace mirel;
using namespace mirel::host;
using mirel::test::finish;
using mirel::test::playInto;
using mirel::test::power;

namespace {

// Collects what a source hands on, from its audio thread.
struct Collected {
    std::mutex lock;
    std::vector<float> samples;
    int buffers = 0;
    FrameHandler handler()
    {
        return [this](std::vector<float> s) {
            std::lock_guard guard(lock);
            samples.insert(samples.end(), s.begin(), s.end());
            ++buffers;
        };
    }
    size_t size()
    {
        std::lock_guard guard(lock);
        return samples.size();
    }
    std::vector<float> take()
    {
        std::lock_guard guard(lock);
        std::vector<float> out;
        out.swap(samples);
        return out;
    }
};

// The sound server's clients of this process, by name, leaving out `except`.
QStringList ownClients(const test::PrivatePulseDaemon &pulse, const QString &except = {})
{
    QString out;
    pulse.pactl({QStringLiteral("--format=json"), QStringLiteral("list"), QStringLiteral("clients")}, &out);
    QStringList names;
    for (const QJsonValue &client : QJsonDocument::fromJson(out.toUtf8()).array()) {
        const QString name = client.toObject().value("properties").toObject().value("application.name").toString();
        if (name.startsWith(QCoreApplication::applicationName()) && (except.isEmpty() || !name.endsWith(except)))
            names << name;
    }
    return names;
}

double rms(const std::vector<float> &x, size_t from, size_t count)
{
    double sum = 0;
    for (size_t i = from; i < from + count; ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(count));
}

// A tone played into `device` by this process itself (its own client of the sound server), on a
// thread of its own until it has played `ms` or `stop` is set.
struct OwnPlayback {
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    OwnPlayback(const char *device, double frequency, int ms)
    {
        thread = std::thread([this, device, frequency, ms] {
            const pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 2};
            int error = 0;
            pa_simple *out = pa_simple_new(nullptr, "Mirel", PA_STREAM_PLAYBACK, device, "own playback", &spec,
                                           nullptr, nullptr, &error);
            if (!out) {
                failed = true;
                return;
            }
            std::vector<int16_t> block(4410 * 2); // 100 ms
            const int blocks = ms / 100;
            for (int b = 0; b < blocks && !stop; ++b) {
                for (size_t i = 0; i < block.size() / 2; ++i) {
                    const double t = double(b * 4410 + int64_t(i)) / 44100.0;
                    block[2 * i] = block[2 * i + 1] = int16_t(std::lround(0.5 * 32767.0 * std::sin(2 * M_PI * frequency * t)));
                }
                if (pa_simple_write(out, block.data(), block.size() * sizeof(int16_t), &error) < 0) {
                    failed = true;
                    break;
                }
            }
            pa_simple_drain(out, &error);
            pa_simple_free(out);
        });
    }
    ~OwnPlayback() { finish(); }
    void finish()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
};

// Starts the server with the microphone at 24 kHz mono and a 44.1 kHz stereo default output "spk".
#define START_TWO_DEVICE_PULSE(pulse, format)                                                     \
    MIREL_START_PULSE_OR_SKIP(pulse);                                                             \
    QVERIFY((pulse).pactl({"load-module", "module-null-sink", "sink_name=spk", "rate=44100",       \
                           "channels=2", "format=" + QString(format)}));                           \
    QVERIFY((pulse).pactl({"set-default-sink", "spk"}));                                           \
    (pulse).applyToProcess()

} // namespace

class AudioCapturePulseTest : public QObject {
    Q_OBJECT

private slots:
    void sourcesHearTheirOwnDevices_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("isFloat");
        QTest::newRow("16-bit output") << "s16le" << false;
        QTest::newRow("float output") << "float32le" << true;
    }
    void sourcesHearTheirOwnDevices()
    {
        QFETCH(QString, format);
        QFETCH(bool, isFloat);
        test::PrivatePulseDaemon pulse;
        START_TWO_DEVICE_PULSE(pulse, format);
        const int remapStreams = int(pulse.sourceOutputs().size()); // the remapped source's own

        Collected mic, system;
        MicrophoneCapture microphone(24000, mic.handler());
        SystemAudioTap tap(24000, system.handler());
        microphone.start();
        tap.start();
        const std::optional<TapFormat> tapFormat = tap.format();
        QVERIFY(tapFormat);
        QCOMPARE(tapFormat->sampleRate, 44100.0);
        QCOMPARE(tapFormat->channels, 2);
        QCOMPARE(tapFormat->isFloat, isFloat);

        auto voice = playInto(pulse, "micsink", 440, 1500, 24000, 1);
        auto music = playInto(pulse, "spk", 1000, 1500, 44100, 2);
        QVERIFY(finish(voice) && finish(music));
        QTest::qWait(200);
        microphone.stop();
        tap.stop();

        const std::vector<float> heard = mic.take(), played = system.take();
        QVERIFY2(heard.size() > 24000, qPrintable(QString::number(heard.size())));
        QVERIFY2(played.size() > 24000, qPrintable(QString::number(played.size())));
        QVERIFY(power(heard, 440, 24000) > 100 * power(heard, 1000, 24000));
        QVERIFY(power(played, 1000, 24000) > 100 * power(played, 440, 24000));
        // The microphone is read in pieces of 100 ms or more (2400 samples at 24 kHz, the writer's
        // block length; this server hands over 4,000 to 4,600): shorter reads would only wake the
        // threads more often for the same audio.
        const double perRead = mic.buffers > 0 ? double(heard.size()) / mic.buffers : 0;
        qInfo("microphone: %d reads, %.0f samples a read", mic.buffers, perRead);
        QVERIFY2(perRead > 1200, qPrintable(QString::number(perRead)));
        QCOMPARE(int(pulse.sourceOutputs().size()), remapStreams);
    }

    void failuresDescribeThemselves()
    {
        for (const double rate : {500000.0, 0.5}) {
            try {
                MicrophoneCapture microphone(rate, {});
                QFAIL("made a microphone");
            } catch (const AudioCaptureError &e) {
                QCOMPARE(e.description(), QStringLiteral("Audio format unavailable: mic target"));
            }
            try {
                SystemAudioTap tap(rate, {});
                QFAIL("made a tap");
            } catch (const AudioCaptureError &e) {
                QCOMPARE(e.description(), QStringLiteral("Audio format unavailable: tap target"));
            }
        }
        const QByteArray saved = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:/nonexistent/mirel-test/native");
        MicrophoneCapture microphone(24000, {});
        try {
            microphone.start();
            QFAIL("started without a server");
        } catch (const AudioCaptureError &e) {
            QVERIFY2(e.description().startsWith(QStringLiteral("PulseAudio connect failed: ")), qPrintable(e.description()));
        }
        qputenv("PULSE_SERVER", saved);
    }

    void sourcesFollowTheDefaultDevicesAndPause()
    {
        test::PrivatePulseDaemon pulse;
        START_TWO_DEVICE_PULSE(pulse, "s16le");
        Collected mic, system;
        MicrophoneCapture microphone(24000, mic.handler());
        SystemAudioTap tap(24000, system.handler());
        microphone.start();
        tap.start();

        // A new default source: the microphone moves to it.
        QVERIFY(pulse.pactl({"load-module", "module-null-sink", "sink_name=othersink", "rate=24000", "channels=1"}));
        QVERIFY(pulse.pactl({"load-module", "module-remap-source", "master=othersink.monitor", "source_name=othermic"}));
        QVERIFY(pulse.pactl({"set-default-source", "othermic"}));
        // A new default output: the tap moves to its monitor, in its format.
        QVERIFY(pulse.pactl({"load-module", "module-null-sink", "sink_name=spk2", "rate=48000", "channels=1",
                             "format=float32le"}));
        QVERIFY(pulse.pactl({"set-default-sink", "spk2"}));
        QTRY_VERIFY(tap.format() && tap.format()->sampleRate == 48000.0);
        QCOMPARE(tap.format()->channels, 1);
        QVERIFY(tap.format()->isFloat);
        QTest::qWait(300);
        mic.take();
        system.take();
        auto voice = playInto(pulse, "othersink", 440, 1000, 24000, 1);
        auto music = playInto(pulse, "spk2", 1000, 1000, 48000, 1);
        QVERIFY(finish(voice) && finish(music));
        QTest::qWait(200);
        const std::vector<float> heard = mic.take(), played = system.take();
        QVERIFY2(power(heard, 440, 24000) > 1e-4, qPrintable(QString::number(power(heard, 440, 24000))));
        QVERIFY2(power(played, 1000, 24000) > 1e-4, qPrintable(QString::number(power(played, 1000, 24000))));

        // Paused: nothing from either; resumed: the microphone again.
        microphone.pause();
        tap.pause();
        QTest::qWait(300);
        mic.take();
        system.take();
        QTest::qWait(500);
        QCOMPARE(mic.size(), size_t(0));
        QCOMPARE(system.size(), size_t(0));
        microphone.resume();
        tap.resume();
        QTRY_VERIFY(mic.size() > 0);
        QTRY_VERIFY(system.size() > 0);
        microphone.stop();
        tap.stop();
    }

    // The microphone hands its audio over in 2-s blocks; each part of the recording lasts about
    // 1 s, half a block, which a stream corked or let go at once would lose at the pause and at the
    // stop. What is handed on is as long as the time recorded plus the one whole block the source
    // hands over as each part starts.
    void pauseAndStopKeepWhatTheSourceHolds()
    {
        test::PrivatePulseDaemon pulse;
        MIREL_START_PULSE_OR_SKIP(pulse);
        QVERIFY(pulse.addBlockSource(QStringLiteral("blockmic"), 440));
        QVERIFY(pulse.pactl({"set-default-source", "blockmic"}));
        pulse.applyToProcess();
        Collected mic;
        MicrophoneCapture microphone(24000, mic.handler());
        microphone.start();
        QElapsedTimer part;
        part.start();
        QTest::qWait(1000);
        qint64 recordedMs = part.elapsed();
        microphone.pause();
        QTest::qWait(300);
        microphone.resume();
        part.restart();
        QTest::qWait(1000);
        recordedMs += part.elapsed();
        microphone.stop();

        const std::vector<float> heard = mic.take();
        const double heardMs = heard.size() / 24.0;
        const double expectedMs = double(recordedMs + 2 * test::PrivatePulseDaemon::kBlockSourceMs);
        QVERIFY2(std::abs(heardMs - expectedMs) < 400,
                 qPrintable(QStringLiteral("heard %1 ms, expected %2 ms").arg(heardMs).arg(expectedMs)));
        QVERIFY(power(heard, 440, 24000) > 100 * power(heard, 1000, 24000));
    }

    void aMicrophoneThatCannotRestartIsLoggedAndComesBack()
    {
        test::PrivatePulseDaemon pulse;
        MIREL_START_PULSE_OR_SKIP(pulse);
        pulse.applyToProcess();
        Collected mic;
        MicrophoneCapture microphone(24000, mic.handler());
        microphone.start();
        QTRY_VERIFY(mic.size() > 0);

        // Every device goes: the stream fails and the restart finds no microphone.
        test::LogCapture log;
        QVERIFY(pulse.pactl({"unload-module", "module-remap-source"}));
        QVERIFY(pulse.pactl({"unload-module", "module-null-sink"}));
        QTRY_VERIFY_WITH_TIMEOUT(log.all().contains(QStringLiteral(
                                     "AudioCapture: mic restart after config change failed: Audio device unavailable: microphone")),
                                 5000);
        // A microphone comes back as the default: the next change restarts the stream on it.
        QVERIFY(pulse.pactl({"load-module", "module-null-sink", "sink_name=back", "rate=24000", "channels=1"}));
        QVERIFY(pulse.pactl({"load-module", "module-remap-source", "master=back.monitor", "source_name=backmic"}));
        QVERIFY(pulse.pactl({"set-default-source", "backmic"}));
        QTest::qWait(300);
        mic.take();
        auto voice = playInto(pulse, "back", 440, 800, 24000, 1);
        QVERIFY(finish(voice));
        QTest::qWait(200);
        QVERIFY(power(mic.take(), 440, 24000) > 1e-4);
        microphone.stop();
    }

    void theWatcherReportsDeviceChangesAndReconnects()
    {
        test::ManualClock clock;
        auto pulse = std::make_unique<test::PrivatePulseDaemon>();
        MIREL_START_PULSE_OR_SKIP(*pulse);
        pulse->applyToProcess();
        PulseRouteWatcher watcher(clock);
        int changes = 0;
        connect(&watcher, &AudioRouteWatcher::routeChanged, this, [&changes] { ++changes; });
        QTRY_VERIFY(watcher.isConnected());
        QVERIFY(pulse->pactl({"load-module", "module-null-sink", "sink_name=added"}));
        QTRY_VERIFY(changes >= 1);
        int before = changes;
        QVERIFY(pulse->pactl({"set-default-sink", "added"}));
        QTRY_VERIFY(changes > before);
        before = changes;
        QVERIFY(pulse->pactl({"set-default-source", "micsink.monitor"}));
        QTRY_VERIFY(changes > before);

        // The server goes and another comes: after the retry delay the watcher is back.
        pulse->stop();
        QTRY_VERIFY(!watcher.isConnected());
        pulse = std::make_unique<test::PrivatePulseDaemon>();
        QVERIFY(pulse->start());
        pulse->applyToProcess();
        clock.advance(std::chrono::milliseconds(1000));
        QTRY_VERIFY(watcher.isConnected());
        before = changes;
        QVERIFY(pulse->pactl({"load-module", "module-null-sink", "sink_name=again"}));
        QTRY_VERIFY(changes > before);
        QCOMPARE(ownClients(*pulse), QStringList{QCoreApplication::applicationName() + " device watcher"});
    }

    // What this process plays into the output is left out of the system audio; what the other
    // clients play is kept, also once this process has stopped playing, and nothing of it stays
    // on the server after the stop.
    void systemAudioLeavesOutThisProcesssPlayback_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("playingBeforeTheStart");
        QTest::newRow("16-bit output") << "s16le" << false;
        QTest::newRow("float output") << "float32le" << false;
        QTest::newRow("playing before the start") << "s16le" << true;
    }
    void systemAudioLeavesOutThisProcesssPlayback()
    {
        QFETCH(QString, format);
        QFETCH(bool, playingBeforeTheStart);
        test::PrivatePulseDaemon pulse;
        START_TWO_DEVICE_PULSE(pulse, format);
        const int remapStreams = int(pulse.sourceOutputs().size());
        Collected system;
        SystemAudioTap tap(24000, system.handler());
        std::optional<OwnPlayback> own;
        if (playingBeforeTheStart) {
            own.emplace("spk", 440, 2800);
            QTest::qWait(300);
        }
        tap.start();

        // This process plays 440 Hz; another client plays 1000 Hz meanwhile.
        if (!own)
            own.emplace("spk", 440, 2600);
        QTest::qWait(400);
        QVERIFY(!own->failed);
        system.take();
        auto other = playInto(pulse, "spk", 1000, 1500, 44100, 2);
        QVERIFY(finish(other));
        const std::vector<float> together = system.take();
        own->finish();
        QVERIFY(!own->failed);
        QTest::qWait(300);

        // This process no longer plays: the output's monitor is heard as it is.
        system.take();
        auto later = playInto(pulse, "spk", 660, 1000, 44100, 2);
        QVERIFY(finish(later));
        QTest::qWait(200);
        tap.stop();
        const std::vector<float> after = system.take();

        const double otherPower = power(together, 1000, 24000), ownPower = power(together, 440, 24000);
        QVERIFY2(together.size() > 24000, qPrintable(QString::number(together.size())));
        QVERIFY2(otherPower > 1e-3, qPrintable(QString::number(otherPower)));
        QVERIFY2(otherPower > 1000 * ownPower, qPrintable(QStringLiteral("%1 against %2").arg(otherPower).arg(ownPower)));
        // The other client's tone goes on without a gap once it is heard: 800 ms of 20-ms windows
        // from its first, each at the tone's level.
        const size_t window = 480;
        size_t first = together.size();
        for (size_t w = 0; w + window <= together.size() && first == together.size(); w += window)
            if (rms(together, w, window) > 0.2)
                first = w;
        QVERIFY2(first + 40 * window <= together.size(), qPrintable(QString::number(first)));
        for (size_t w = first; w < first + 40 * window; w += window)
            QVERIFY2(rms(together, w, window) > 0.2, qPrintable(QStringLiteral("a gap %1 ms after the tone began")
                                                                  .arg((w - first) / 24)));
        QVERIFY2(power(after, 660, 24000) > 1e-3, qPrintable(QString::number(power(after, 660, 24000))));
        QCOMPARE(int(pulse.sourceOutputs().size()), remapStreams);
    }

    void aRunLeavesNothingBehind_data()
    {
        QTest::addColumn<bool>("withOutput");
        QTest::addColumn<QString>("startAnswer");
        QTest::newRow("started and stopped") << true << "started";
        QTest::newRow("no output: the tap fails") << false << "Failed to start: Audio device unavailable: system audio";
    }
    void aRunLeavesNothingBehind()
    {
        QFETCH(bool, withOutput);
        QFETCH(QString, startAnswer);
        test::PrivatePulseDaemon pulse;
        MIREL_START_PULSE_OR_SKIP(pulse);
        pulse.applyToProcess();
        if (!withOutput) { // a microphone and no output at all
            QVERIFY(pulse.pactl({"unload-module", "module-remap-source"}));
            QVERIFY(pulse.pactl({"unload-module", "module-null-sink"}));
            QVERIFY(pulse.pactl({"load-module", "module-null-source", "source_name=onlymic"}));
            QVERIFY(pulse.pactl({"set-default-source", "onlymic"}));
        }
        const int remapStreams = int(pulse.sourceOutputs().size()); // the remapped source's own
        QTemporaryDir root;
        test::ManualClock clock;
        engine::Messenger messenger(QStringLiteral("main"));
        test::CapturePeer peer(&messenger);
        AudioCaptureBackend backend = AudioCaptureBackend::system(clock);
        backend.dataRoot = root.path();
        AudioCaptureService service(&messenger, clock, std::move(backend));
        const QVariantMap answer = peer.ask("startRecording", {{"sessionId", "s1"}}).toMap();
        QCOMPARE(answer.value("message").toString(), startAnswer);
        if (withOutput) {
            QCOMPARE(int(pulse.sourceOutputs().size()), remapStreams + 2);
            QCOMPARE(peer.ask("stopRecording").toMap().value("message").toString(), QStringLiteral("stopped"));
        }
        QCOMPARE(int(pulse.sourceOutputs().size()), remapStreams);
        QCOMPARE(ownClients(pulse, " device watcher"), QStringList{});
    }

    // The service's pause and stop let both sources hand on their audio while the main thread
    // runs on: the microphone holds back 2-s blocks at the pause, the sound server stalls for
    // 800 ms at the stop. A resume asked right after the pause is answered after it, and the chunk
    // files hold every part of the run.
    void pauseAndStopLeaveTheMainThreadRunning()
    {
        test::PrivatePulseDaemon pulse;
        START_TWO_DEVICE_PULSE(pulse, "float32le");
        QVERIFY(pulse.addBlockSource(QStringLiteral("blockmic"), 440));
        QVERIFY(pulse.pactl({"set-default-source", "blockmic"}));
        QTemporaryDir root;
        test::ManualClock clock;
        engine::Messenger messenger(QStringLiteral("main"));
        test::CapturePeer peer(&messenger);
        AudioCaptureBackend backend = AudioCaptureBackend::system(clock);
        backend.dataRoot = root.path();
        AudioCaptureService service(&messenger, clock, std::move(backend));
        QCOMPARE(peer.ask("startRecording", {{"sessionId", "s1"}}).toMap().value("message").toString(),
                 QStringLiteral("started"));
        QTest::qWait(1000);

        QStringList answers;
        auto send = [&](const QString &method) {
            peer.channel.invokeMethod(method, QVariant(), [&answers, method](const engine::Reply &reply) {
                answers << method + ": " + reply.value.toMap().value("message").toString();
            });
        };
        // The longest time the main thread did not turn until `count` answers came.
        auto longestStall = [&](int count) {
            QElapsedTimer since;
            since.start();
            qint64 last = 0, longest = 0;
            QTimer ticker;
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                longest = qMax(longest, since.elapsed() - last);
                last = since.elapsed();
            });
            ticker.start(10);
            (void)QTest::qWaitFor([&] { return answers.size() >= count; }, 10000);
            return qMax(longest, since.elapsed() - last);
        };
        send("pauseRecording");
        send("resumeRecording");
        const qint64 atPause = longestStall(2);
        QCOMPARE(answers, QStringList({"pauseRecording: paused", "resumeRecording: resumed"}));
        QTest::qWait(1000);
        ::kill(pid_t(pulse.pid()), SIGSTOP);
        QTimer::singleShot(800, [&pulse] { ::kill(pid_t(pulse.pid()), SIGCONT); });
        send("stopRecording");
        const qint64 atStop = longestStall(3);
        QCOMPARE(answers.value(2), QStringLiteral("stopRecording: stopped"));
        qInfo().noquote() << QStringLiteral("the main thread stood still for at most %1 ms at the pause, %2 ms at the stop")
                                 .arg(atPause).arg(atStop);
        QVERIFY2(atPause < 250 && atStop < 250, qPrintable(QStringLiteral("%1 / %2").arg(atPause).arg(atStop)));

        qint64 bytes = 0;
        QDirIterator files(root.path(), {QStringLiteral("*.raw")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            files.next();
            bytes += files.fileInfo().size();
        }
        // Two parts of about a second each, and the block the microphone hands over at the start.
        QVERIFY2(bytes / 48 >= 2000 + test::PrivatePulseDaemon::kBlockSourceMs - 400, qPrintable(QString::number(bytes / 48)));
    }
};

QTEST_GUILESS_MAIN(AudioCapturePulseTest)
#include "test_audio_capture_pulse.moc"
