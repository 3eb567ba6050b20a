// The recorder controller while the microphone hands over the audio it held back at a pause: the
// steps asked meanwhile (resume, pause, stop, quit, cancel) wait for it and then run in the order
// asked, and the audio that came in during the wait is kept.
#include "data/controllers/voice_recorder_controller.h"
#include "data/datasource/remote/voice_note_websocket_controller.h"
#include "data/services/local_recording_archiver.h"
#include "recording/recording_rig.h"
#include "support/await_task.h"
#include "support/scripted_recorder.h"
#include "tools/fake_service/upload_socket.h"

#include <QDir>
#include <QtTest>

#include <functional>

using namespace mirel;
using namespace std::chrono_literals;

namespace {

struct Calls final : IVoiceNoteCallback {
    QStringList lines;
    void onRecorderResumeOrStarted() override { lines << "recording"; }
    void onRecorderPaused() override { lines << "paused"; }
    void onRecorderProgressUpdate() override {}
    void onRecordingFirstWarning(int) override {}
    void onRecordingFinalWarning(int) override {}
    void onRecordingAutoStop() override {}
    void onRecordingUploaded(const QString &) override { lines << "uploaded"; }
    void onMicrophonePermissionDenied() override { lines << "denied"; }
    void onRecorderOrWssError(const QString &m) override { lines << "error " + m; }
};

// Runs a step to its end in the background and notes when it is over.
void run(QCoro::Task<> step, QStringList &over, QString name)
{
    [](QCoro::Task<> s, QStringList &o, QString n) -> QCoro::Task<> {
        co_await std::move(s);
        o << n;
    }(std::move(step), over, std::move(name));
}

} // namespace

class TestRecorderTurns : public QObject {
    Q_OBJECT

private slots:
    void stepsDuringTheDrainRunInOrder_data();
    void stepsDuringTheDrainRunInOrder();
};

void TestRecorderTurns::stepsDuringTheDrainRunInOrder_data()
{
    QTest::addColumn<QStringList>("asked");    // asked while the pause's audio is still coming
    QTest::addColumn<QStringList>("reported"); // the listener's lines after the start, in order
    QTest::addColumn<bool>("recording");       // at the end
    QTest::addColumn<int>("streams");          // opened in all
    QTest::newRow("resume") << QStringList{"resume"} << QStringList{"paused", "recording"} << true << 1;
    QTest::newRow("resume, pause") << QStringList{"resume", "pause"}
                                   << QStringList{"paused", "recording", "paused"} << false << 1;
    QTest::newRow("pause") << QStringList{"pause"} << QStringList{"paused"} << false << 1;
    QTest::newRow("quit") << QStringList{"quit"} << QStringList{"paused"} << false << 1;
    QTest::newRow("stop") << QStringList{"stop"} << QStringList{"paused", "uploaded"} << false << 1;
    QTest::newRow("cancel") << QStringList{"cancel"} << QStringList{"paused"} << false << 1;
}

void TestRecorderTurns::stepsDuringTheDrainRunInOrder()
{
    QFETCH(QStringList, asked);
    QFETCH(QStringList, reported);
    QFETCH(bool, recording);
    QFETCH(int, streams);

    test::RecordingRig rig;
    auto mic = std::make_shared<test::ScriptedRecorderFacility>();
    mic->streamsHoldBack = true;
    rig.context.makeRecorder = [mic] { return std::static_pointer_cast<engine::RecorderFacility>(mic); };
    LocalRecordingArchiver archiver(rig.context);
    Calls calls;
    VoiceNoteRecorderController recorder(calls, rig.context, archiver);
    test::await(recorder.initializeRecorder());
    QVERIFY(recorder.isRecording());
    QTRY_VERIFY(recorder.socket() && recorder.socket()->isWebsocketConnected());
    const QString sid = *recorder.sessionId();
    calls.lines.clear();

    QPointer<test::ScriptedRecorderStream> stream = mic->current();
    stream->deliver(QByteArray(4800, '\1'));
    QStringList over;
    run(recorder.pauseRecording(), over, QStringLiteral("pause"));
    QVERIFY(stream->isDraining());
    for (const QString &step : asked) {
        if (step == QLatin1String("resume"))
            run(recorder.resumeRecording(), over, step);
        else if (step == QLatin1String("pause"))
            run(recorder.pauseRecording(), over, step);
        else if (step == QLatin1String("quit"))
            run(recorder.pauseForQuit(), over, step);
        else if (step == QLatin1String("stop"))
            run(recorder.stopRecording(QStringLiteral("Turns")), over, step);
        else
            run(recorder.cancelAndDispose(), over, step);
    }
    // Nothing asked after the pause runs while its audio is still coming, which still counts.
    QTest::qWait(50);
    QCOMPARE(calls.lines, QStringList{"paused"});
    QVERIFY(over.isEmpty());
    stream->deliver(QByteArray(4800, '\2'));
    stream->endDrain();
    if (asked.endsWith(QStringLiteral("pause")) && asked.size() > 1)
        QTRY_VERIFY(stream->isDraining()); // the second pause drains the resumed stream
    if (stream && stream->isDraining())
        stream->endDrain();

    QStringList expectedOver = QStringList{"pause"} + asked;
    for (int i = 0; i < 1200 && over.size() < expectedOver.size(); ++i) {
        QTest::qWait(5);
        rig.clock.advance(250ms);
    }
    QCOMPARE(over, expectedOver);
    QCOMPARE(calls.lines, reported);
    QCOMPARE(recorder.isRecording() && !recorder.isPaused(), recording);
    QCOMPARE(mic->streams().size(), streams);

    // The audio of both packets, the one held back included, was cut into the pause's chunk.
    if (asked.contains(QStringLiteral("cancel")))
        return;
    if (asked.contains(QStringLiteral("stop"))) {
        const QByteArray audio = rig.service.uploadSocket().audio(sid);
        QCOMPARE(audio, QByteArray(4800, '\1') + QByteArray(4800, '\2'));
        return;
    }
    qint64 kept = 0;
    const QDir folder(QDir(rig.documentsDir()).filePath(QStringLiteral("audio_raw/") + sid));
    for (const QFileInfo &file : folder.entryInfoList({QStringLiteral("*.raw")}, QDir::Files))
        kept += file.size();
    QCOMPARE(kept, qint64(9600));
}

QTEST_GUILESS_MAIN(TestRecorderTurns)
#include "test_recorder_turns.moc"
