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

#include <cmath>

using namespace mirel;
using namespace std::chrono_literals;

namespace {

struct Quiet final : IVoiceNoteCallback {
    QStringList errors;
    void onRecorderResumeOrStarted() override {}
    void onRecorderPaused() override {}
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

} // namespace

class TestRecorderPulse : public QObject {
    Q_OBJECT

private slots:
    void toneReachesTheService();
    void pauseAndStopKeepWhatTheSourceHolds();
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
// block the source hands over as each part starts.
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
    const double expectedMs = double(recordedMs + 2 * test::PrivatePulseDaemon::kBlockSourceMs);
    QVERIFY2(std::abs(heardMs - expectedMs) < 400,
             qPrintable(QStringLiteral("heard %1 ms, expected %2 ms").arg(heardMs).arg(expectedMs)));
    const double hz = dominantFrequency(audio);
    QVERIFY2(std::abs(hz - 440) < 20, qPrintable(QString::number(hz)));
    pulse.stop();
}

QTEST_GUILESS_MAIN(TestRecorderPulse)
#include "test_recorder_pulse.moc"
