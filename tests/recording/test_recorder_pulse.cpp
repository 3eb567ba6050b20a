// The recorder controller on a real sound server: a private PulseAudio daemon whose capture source
// hears a null sink; a tone played into the sink while recording reaches the fake service in
// acknowledged chunks, and the local WAV holds the same audio. A source that holds back seconds of
// audio loses none of it at a pause or a stop.
#include "data/controllers/voice_recorder_controller.h"
#include "data/datasource/remote/voice_note_websocket_controller.h"
#include "data/services/local_recording_archiver.h"
#include "engine/facilities/recorder_facility.h"
#include "recording/recording_rig.h"
#include "tools/fake_service/upload_socket.h"
#include "support/await_task.h"
#include "support/pulse_daemon.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <QTimer>
#include <QtEndian>

#include <cmath>
#include <csignal>
#include <functional>

using namespace mirel;
using namespace std::chrono_literals;

namespace {

struct Quiet final : IVoiceNoteCallback {
    QStringList errors;
    QStringList steps; // "recording" and "paused", as reported
    void onRecorderResumeOrStarted() override { steps << "recording"; }
    void onRecorderPaused() override { steps << "paused"; }
    void onRecorderProgressUpdate() override {}
    void onRecordingFirstWarning(int) override {}
    void onRecordingFinalWarning(int) override {}
    void onRecordingAutoStop() override {}
    void onRecordingUploaded(const QString &) override {}
    void onMicrophonePermissionDenied() override { errors << "denied"; }
    void onRecorderOrWssError(const QString &m) override { errors << m; }
};

// Zero crossings per second of 16-bit little-endian mono PCM at 24 kHz, over its loud part.
double dominantFrequency(const QByteArray &pcm)
{
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    const qsizetype n = pcm.size() / 2;
    qsizetype first = -1, last = -1, crossings = 0;
    for (qsizetype i = 1; i < n; ++i) {
        if (std::abs(s[i]) > 3000) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0 || last - first < 2400)
        return 0;
    for (qsizetype i = first + 1; i <= last; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0))
            ++crossings;
    return crossings / 2.0 / (double(last - first) / 24000.0);
}

// Stops the recording, the acknowledgement waits run on the rig's clock.
bool stopAndWait(VoiceNoteRecorderController &recorder, test::RecordingRig &rig, const QString &title)
{
    bool done = false;
    [](VoiceNoteRecorderController &r, QString t, bool &d) -> QCoro::Task<> {
        co_await r.stopRecording(t);
        d = true;
    }(recorder, title, done);
    for (int i = 0; i < 400 && !done; ++i) {
        QTest::qWait(5);
        rig.clock.advance(250ms);
    }
    return QTest::qWaitFor([&] { return done; }, 10000);
}

// A counter as audio (sample i holds i, wrapping at 16 bits) and where a recording of it skips.
QByteArray counterPcm(int samples)
{
    QByteArray pcm(2 * samples, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16(quint16(i)), pcm.data() + 2 * i);
    return pcm;
}

QList<QPair<qsizetype, int>> counterSkips(const QByteArray &pcm)
{
    QList<QPair<qsizetype, int>> skips;
    for (qsizetype i = 1; i < pcm.size() / 2; ++i) {
        const quint16 skip = quint16(qFromLittleEndian<quint16>(pcm.constData() + 2 * i)
                                     - qFromLittleEndian<quint16>(pcm.constData() + 2 * (i - 1)) - 1);
        if (skip)
            skips.append({i, int(skip)});
    }
    return skips;
}

// Spins the event loop until `done`, measuring the longest time it did not turn.
qint64 longestStall(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = qMax(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    ticker.start(10);
    QTest::qWaitFor(done, timeoutMs);
    return qMax(longest, clock.elapsed() - last);
}

} // namespace

class TestRecorderPulse : public QObject {
    Q_OBJECT

private slots:
    void toneReachesTheService();
    void pauseAndStopKeepWhatTheSourceHolds();
    void stalledServerLeavesTheEventLoopRunning();
    void resumeKeepsWhatThePlayerPlays();
};

void TestRecorderPulse::toneReachesTheService()
{
    test::PrivatePulseDaemon pulse;
    MIREL_START_PULSE_OR_SKIP(pulse);
    pulse.applyToProcess();

    test::RecordingRig rig;
    rig.context.makeRecorder = [] { return engine::makePulseRecorderFacility(QStringLiteral("realmic")); };
    LocalRecordingArchiver archiver(rig.context);
    Quiet calls;
    VoiceNoteRecorderController recorder(calls, rig.context, archiver);
    test::await(recorder.initializeRecorder());
    QVERIFY2(recorder.isRecording(), qPrintable(calls.errors.join(u'\n')));
    QTRY_VERIFY(recorder.socket() && recorder.socket()->isWebsocketConnected());

    QVERIFY(pulse.playTone(440, 1500));
    QTest::qWait(300);
    QSignalSpy acked(&recorder, &VoiceNoteRecorderController::chunkAcked);
    bool done = false;
    [](VoiceNoteRecorderController &r, bool &d) -> QCoro::Task<> {
        co_await r.stopRecording(QStringLiteral("Tone"));
        d = true;
    }(recorder, done);
    for (int i = 0; i < 400 && !done; ++i) {
        QTest::qWait(5);
        rig.clock.advance(250ms);
    }
    QTRY_VERIFY(done);
    QVERIFY(acked.size() >= 1);
    const QString sid = *recorder.sessionId();
    const QByteArray audio = rig.service.uploadSocket().audio(sid);
    QVERIFY2(audio.size() >= 48000, qPrintable(QString::number(audio.size())));
    const double hz = dominantFrequency(audio);
    QVERIFY2(std::abs(hz - 440) < 20, qPrintable(QString::number(hz)));
    QCOMPARE(rig.service.uploadSocket().session(sid)->ends.size(), 1);

    const QDir wavs(rig.context.documentsPath(QStringLiteral("Mirel Recordings")));
    const QStringList names = wavs.entryList({QStringLiteral("*.wav")}, QDir::Files);
    QCOMPARE(names.size(), 1);
    QFile wav(wavs.filePath(names[0]));
    QVERIFY(wav.open(QIODevice::ReadOnly));
    QCOMPARE(wav.readAll().mid(44), audio);
    pulse.stop();
}

// The microphone hands its audio over in 2-s blocks. Each part of the recording lasts about 1 s,
// half a block: a stream let go at once at the pause and at the stop would lose that half both
// times. The service gets what was recorded, as long as the time recorded plus the one whole
// block the source hands over as the recording starts (the pause keeps the stream, so the resume
// starts none).
void TestRecorderPulse::pauseAndStopKeepWhatTheSourceHolds()
{
    test::PrivatePulseDaemon pulse;
    MIREL_START_PULSE_OR_SKIP(pulse);
    QVERIFY(pulse.addBlockSource(QStringLiteral("blockmic"), 440));
    pulse.applyToProcess();

    test::RecordingRig rig;
    rig.context.makeRecorder = [] { return engine::makePulseRecorderFacility(QStringLiteral("blockmic")); };
    LocalRecordingArchiver archiver(rig.context);
    Quiet calls;
    VoiceNoteRecorderController recorder(calls, rig.context, archiver);
    test::await(recorder.initializeRecorder());
    QElapsedTimer part;
    part.start();
    QVERIFY2(recorder.isRecording(), qPrintable(calls.errors.join(u'\n')));
    QTest::qWait(1000);
    qint64 recordedMs = part.elapsed();
    test::await(recorder.pauseRecording());
    QTest::qWait(300);
    test::await(recorder.resumeRecording());
    part.restart();
    QVERIFY2(recorder.isRecording() && !recorder.isPaused(), qPrintable(calls.errors.join(u'\n')));
    QTest::qWait(1000);
    recordedMs += part.elapsed();
    bool done = false;
    [](VoiceNoteRecorderController &r, bool &d) -> QCoro::Task<> {
        co_await r.stopRecording(QStringLiteral("Blocks"));
        d = true;
    }(recorder, done);
    for (int i = 0; i < 400 && !done; ++i) {
        QTest::qWait(5);
        rig.clock.advance(250ms);
    }
    QTRY_VERIFY(done);

    const QByteArray audio = rig.service.uploadSocket().audio(*recorder.sessionId());
    const double heardMs = audio.size() / 48.0; // 24 kHz mono, 16-bit
    const double expectedMs = double(recordedMs + test::PrivatePulseDaemon::kBlockSourceMs);
    QVERIFY2(std::abs(heardMs - expectedMs) < 400,
             qPrintable(QStringLiteral("heard %1 ms, expected %2 ms").arg(heardMs).arg(expectedMs)));
    const double hz = dominantFrequency(audio);
    QVERIFY2(std::abs(hz - 440) < 20, qPrintable(QString::number(hz)));
    pulse.stop();
}

// The sound server stalls (SIGSTOP) at a pause, with a resume asked right after it, and again at
// the stop; it goes on after 800 ms each time. The event loop keeps turning meanwhile, the
// resume follows the pause, and the service gets the audio of both parts.
void TestRecorderPulse::stalledServerLeavesTheEventLoopRunning()
{
    test::PrivatePulseDaemon pulse;
    MIREL_START_PULSE_OR_SKIP(pulse);
    pulse.applyToProcess();
    std::unique_ptr<QProcess> player = pulse.startPlayer(counterPcm(24000 * 12));
    QVERIFY(player);
    auto stall = [&pulse] {
        ::kill(pid_t(pulse.pid()), SIGSTOP);
        QTimer::singleShot(800, [&pulse] { ::kill(pid_t(pulse.pid()), SIGCONT); });
    };

    test::RecordingRig rig;
    rig.context.makeRecorder = [] { return engine::makePulseRecorderFacility(QStringLiteral("realmic")); };
    LocalRecordingArchiver archiver(rig.context);
    Quiet calls;
    VoiceNoteRecorderController recorder(calls, rig.context, archiver);
    test::await(recorder.initializeRecorder());
    QVERIFY2(recorder.isRecording(), qPrintable(calls.errors.join(u'\n')));
    QElapsedTimer part;
    part.start();
    QTest::qWait(1000);
    qint64 recordedMs = part.elapsed();

    stall();
    bool paused = false, resumed = false;
    [](VoiceNoteRecorderController &r, bool &p, bool &q) -> QCoro::Task<> {
        co_await r.pauseRecording();
        p = true;
    }(recorder, paused, resumed);
    [](VoiceNoteRecorderController &r, bool &p, bool &q) -> QCoro::Task<> {
        co_await r.resumeRecording();
        q = p; // the pause was over first
    }(recorder, paused, resumed);
    const qint64 pauseStall = longestStall([&] { return resumed; }, 8000);
    QVERIFY(resumed);
    part.restart();
    QCOMPARE(calls.steps, QStringList({"recording", "paused", "recording"}));
    QVERIFY(recorder.isRecording() && !recorder.isPaused());
    QTest::qWait(1000);
    recordedMs += part.elapsed();

    stall();
    bool done = false;
    [](VoiceNoteRecorderController &r, bool &d) -> QCoro::Task<> {
        co_await r.stopRecording(QStringLiteral("Stall"));
        d = true;
    }(recorder, done);
    const qint64 stopStall = longestStall([&] {
        rig.clock.advance(50ms);
        return done;
    }, 20000);
    QVERIFY(done);
    qInfo().noquote() << QStringLiteral("the event loop stood still for at most %1 ms at the pause, %2 ms at the stop")
                             .arg(pauseStall).arg(stopStall);
    QVERIFY2(pauseStall < 250 && stopStall < 250, qPrintable(QStringLiteral("%1 / %2").arg(pauseStall).arg(stopStall)));

    // Both parts arrive: a lost part would leave about 1,000 ms or less. The parts are timed from
    // outside, from when the calls return, which counts time the server had not yet captured (the
    // stream's start, the server's own stalls): about 240 ms on a quiet machine, up to 390 ms with
    // every core busy. Half a second is allowed for that.
    const double heardMs = rig.service.uploadSocket().audio(*recorder.sessionId()).size() / 48.0;
    qInfo().noquote() << QStringLiteral("heard %1 ms of %2 ms recorded").arg(heardMs).arg(recordedMs);
    QVERIFY2(heardMs >= recordedMs - 500,
             qPrintable(QStringLiteral("heard %1 ms of %2 ms").arg(heardMs).arg(recordedMs)));
    player->kill();
    player->waitForFinished(5000);
    pulse.stop();
}

// A player at its default latency (2 s) feeds the microphone's sink, which then renders that far
// ahead and hands its audio to the source as it renders it. After a pause of 600 ms the recording
// goes on with what is played from the resume: the played audio skips about as long as the pause
// lasted, nothing more.
void TestRecorderPulse::resumeKeepsWhatThePlayerPlays()
{
    test::PrivatePulseDaemon pulse;
    MIREL_START_PULSE_OR_SKIP(pulse);
    pulse.applyToProcess();
    std::unique_ptr<QProcess> player = pulse.startPlayer(counterPcm(24000 * 12));
    QVERIFY(player);
    QTest::qWait(500);

    test::RecordingRig rig;
    rig.context.makeRecorder = [] { return engine::makePulseRecorderFacility(QStringLiteral("realmic")); };
    LocalRecordingArchiver archiver(rig.context);
    Quiet calls;
    VoiceNoteRecorderController recorder(calls, rig.context, archiver);
    test::await(recorder.initializeRecorder());
    QVERIFY2(recorder.isRecording(), qPrintable(calls.errors.join(u'\n')));
    QTest::qWait(2500);
    QElapsedTimer paused;
    paused.start();
    test::await(recorder.pauseRecording());
    QTest::qWait(qMax<qint64>(0, 600 - paused.elapsed()));
    const qint64 pausedMs = paused.elapsed();
    test::await(recorder.resumeRecording());
    QVERIFY(recorder.isRecording() && !recorder.isPaused());
    QTest::qWait(2000);
    QVERIFY(stopAndWait(recorder, rig, QStringLiteral("Player")));
    player->kill();
    player->waitForFinished(5000);

    const QByteArray audio = rig.service.uploadSocket().audio(*recorder.sessionId());
    QList<QPair<qsizetype, int>> skips = counterSkips(audio);
    // Before the player's audio first reached the stream the recording may hold silence.
    while (!skips.isEmpty() && skips.first().first < 24000 / 2)
        skips.removeFirst();
    QString listed;
    for (const auto &[at, skip] : skips)
        listed += QStringLiteral("%1 ms skipped at %2 ms; ").arg(skip / 24).arg(at / 24);
    qInfo().noquote() << QStringLiteral("paused %1 ms: %2").arg(pausedMs).arg(listed);
    QVERIFY2(skips.size() == 1, qPrintable(listed));
    QVERIFY2(std::abs(skips.first().second / 24 - pausedMs) < 300, qPrintable(listed));
    pulse.stop();
}

QTEST_GUILESS_MAIN(TestRecorderPulse)
#include "test_recorder_pulse.moc"
