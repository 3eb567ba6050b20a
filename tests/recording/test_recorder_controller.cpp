// The recorder controller over the fake service's upload socket, a scripted microphone and the
// rig's manual clock: its transition table, chunks from capture to acknowledgement, pause and
// quit, the time limits and the level meter, stop with its waits for acknowledgements (offline,
// acks withheld, a disk that refuses writes), restore after a restart, cancel, interruptions.
#include "data/controllers/chunk_pipeline.h"
#include "data/controllers/voice_recorder_controller.h"
#include "data/datasource/local/app_model.h"
#include "data/datasource/local/recording_stores.h"
#include "data/datasource/remote/voice_note_websocket_controller.h"
#include "data/events/app_events.h"
#include "data/events/event_bus.h"
#include "data/services/local_recording_archiver.h"
#include "data/services/pending_upload_session_manager.h"
#include "data/services/recording/recording_owner.h"
#include "data/services/recording/pending_cancels.h"
#include "data/utils/audio_file_controller.h"
#include "data/services/audio_interruption_service.h"
#include "recording/recording_rig.h"
#include "tools/fake_service/upload_socket.h"
#include "recording/write_fixtures.h"
#include "support/await_task.h"
#include "support/scripted_recorder.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

using namespace mirel;
using namespace std::chrono_literals;
using mirel::test::pcm;
using mirel::test::readAll;

namespace {

constexpr qint64 kChunk = ChunkPipeline::kChunkBytes;

struct Calls final : IVoiceNoteCallback {
    QStringList lines;
    void onRecorderResumeOrStarted() override { lines << "started"; }
    void onRecorderPaused() override { lines << "paused"; }
    void onRecorderProgressUpdate() override { ++ticks; }
    void onRecordingFirstWarning(int m) override { lines << QStringLiteral("first %1").arg(m); }
    void onRecordingFinalWarning(int m) override { lines << QStringLiteral("final %1").arg(m); }
    void onRecordingAutoStop() override { lines << "autostop"; }
    void onRecordingUploaded(const QString &sid) override { lines << "uploaded " + sid; }
    void onMicrophonePermissionDenied() override { lines << "denied"; }
    void onRecorderOrWssError(const QString &m) override { lines << "error " + m; }
    int ticks = 0;
    int count(const QString &prefix) const
    {
        return int(std::count_if(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(prefix); }));
    }
};

// A controller over the rig, with its own microphone and archive.
struct Harness {
    test::RecordingRig rig;
    test::RecordingGate gate;
    std::shared_ptr<test::ScriptedRecorderFacility> mic = std::make_shared<test::ScriptedRecorderFacility>();
    EventBus bus;
    QStringList busEvents;
    std::unique_ptr<LocalRecordingArchiver> archiver;
    Calls calls;
    std::unique_ptr<VoiceNoteRecorderController> recorder;
    std::vector<Subscription> subscriptions;

    Harness()
    {
        rig.context.writeGate = gate.gate();
        rig.context.makeRecorder = [this] { return std::static_pointer_cast<engine::RecorderFacility>(mic); };
        rig.context.bus = &bus;
        subscriptions.push_back(bus.on<LiveRecordingStartEvent>([this](const auto &) { busEvents << "start"; }));
        subscriptions.push_back(bus.on<LiveRecordingStopEvent>([this](const auto &) { busEvents << "stop"; }));
        subscriptions.push_back(bus.on<LiveRecordingCancelEvent>([this](const auto &) { busEvents << "cancel"; }));
        archiver = std::make_unique<LocalRecordingArchiver>(rig.context);
        recorder = fresh();
    }

    std::unique_ptr<VoiceNoteRecorderController> fresh()
    {
        return std::make_unique<VoiceNoteRecorderController>(calls, rig.context, *archiver);
    }

    fake::FakeUploadSocket &fake() { return rig.service.uploadSocket(); }
    QString sid() const { return recorder->sessionId().value_or(QString()); }
    QString folder() const { return QDir(rig.documentsDir()).filePath(QStringLiteral("audio_raw/") + sid()); }
    QStringList rawFiles() const
    {
        return QDir(folder()).entryList({QStringLiteral("*.raw")}, QDir::Files, QDir::Name);
    }
    std::optional<SessionMetadata> record() { return rig.stores.sessionMetadata().getSession(sid()); }
    QList<AnalyticsRecord> events(const QString &name)
    {
        return static_cast<LocalAnalyticsSink &>(rig.analytics.sink()).events(name);
    }

    // Starts a session and waits until its socket is confirmed.
    void start()
    {
        test::await(recorder->initializeRecorder());
        QVERIFY(recorder->isRecording());
        QTRY_VERIFY(recorder->socket() && recorder->socket()->isWebsocketConnected());
    }

    // A session whose acknowledgements the service withholds, one and a bit chunks in, then the
    // stop: returns once both chunks reached the service; `done` turns true when the stop ends.
    void stopWithAcksWithheld(bool &done)
    {
        fake::UploadSocketFaults faults;
        faults.withholdAcks = true;
        fake().setFaults(faults);
        feed(pcm(kChunk + 500));
        QTRY_COMPARE(fake().session(sid())->chunks.size(), 1);
        [](VoiceNoteRecorderController &r, bool &d) -> QCoro::Task<> {
            co_await r.stopRecording(QStringLiteral("Held"));
            d = true;
        }(*recorder, done);
        QTRY_VERIFY(fake().session(sid())->chunks.size() == 2);
    }

    void feed(const QByteArray &bytes, qint64 packet = 9600)
    {
        for (qint64 at = 0; at < bytes.size(); at += packet) {
            QVERIFY(mic->current());
            mic->current()->deliver(bytes.mid(at, packet));
        }
    }

    // Runs `task` while the manual clock moves on in steps, up to `limit` of virtual time, giving
    // the event loop `realWait` of real time before each step. The fake service answers in real
    // time: a stop that has to reconnect and send chunks again within its (virtual) waits needs
    // the clock to go at near real pace, or on a loaded machine the waits run out first.
    void drive(QCoro::Task<> task, std::chrono::milliseconds limit = 300s, std::chrono::milliseconds step = 250ms,
               int realWait = 3)
    {
        bool done = false;
        std::exception_ptr error;
        [](QCoro::Task<> t, bool &d, std::exception_ptr &e) -> QCoro::Task<> {
            try {
                co_await std::move(t);
            } catch (...) {
                e = std::current_exception();
            }
            d = true;
        }(std::move(task), done, error);
        for (auto passed = 0ms; !done && passed < limit; passed += step) {
            QTest::qWait(realWait);
            if (!done)
                rig.clock.advance(step);
        }
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        if (error)
            std::rethrow_exception(error);
    }

    QByteArray serviceAudio() { return fake().audio(sid()); }
    QByteArray wav()
    {
        const QStringList wavs = QDir(rig.context.documentsPath(QStringLiteral("Mirel Recordings")))
                                     .entryList({QStringLiteral("*.wav")}, QDir::Files);
        return wavs.size() == 1
            ? readAll(QDir(rig.context.documentsPath(QStringLiteral("Mirel Recordings"))).filePath(wavs[0])).mid(44)
            : QByteArray();
    }
};

} // namespace

class TestRecorderController : public QObject {
    Q_OBJECT

private slots:
    void sessionIdShape();
    void levelTable_data();
    void levelTable();
    void refusedStarts_data();
    void refusedStarts();
    void duplicateInitializeIsIgnored();
    void fullChunksReachTheServiceAndLeaveTheDisk();
    void packetsFeedLatestSamplesAndTap();
    void pauseWritesPartialChunkNotSent();
    void transitionTable_data();
    void transitionTable();
    void stopOfflineLeavesTheEndForLater();
    void withheldAcksHoldTheEndBack();
    void droppedSocketIsReconnectedBeforeTheEnd();
    void wallClockSetBackDuringTheStopChangesNoWait();
    void refusedWritesAreReportedOnceAndNothingIsLost();
    void failingResumeStaysPaused();
    void timeLimits();
    void restoreAfterQuit();
    void restoreAfterKillResendsChunkFilesAndTail();
    void restoreNearTheLimit();
    void cancelEverywhere();
    void cancelWhileDisconnectedReconnectsOnce();
    void interruptions();
    void analyticsAlongOneSession();
};

void TestRecorderController::sessionIdShape()
{
    const QString id = VoiceNoteRecorderController::generateSessionId(0x6767abcd);
    QCOMPARE(id.size(), 24);
    QVERIFY(id.startsWith(QStringLiteral("6767abcd")));
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{24}$")).match(id).hasMatch());
    QVERIFY(VoiceNoteRecorderController::generateSessionId(1).startsWith(QStringLiteral("00000001")));
    QVERIFY(id != VoiceNoteRecorderController::generateSessionId(0x6767abcd));
}

void TestRecorderController::levelTable_data()
{
    QTest::addColumn<QList<qint16>>("samples");
    QTest::addColumn<double>("level");
    QTest::newRow("empty: 0 dB, floor") << QList<qint16>{} << 0.1;
    QTest::newRow("silence counts as rms 1") << QList<qint16>{0, 0, 0} << 0.1;
    QTest::newRow("rms 100: 40 dB, floor") << QList<qint16>{100, -100} << 0.1;
    QTest::newRow("rms 200") << QList<qint16>{200, -200} << (20 * std::log10(200.0) - 35.0) / 65.0;
    QTest::newRow("rms 1000: 60 dB") << QList<qint16>{1000, -1000, 1000} << (60.0 - 35.0) / 65.0;
    QTest::newRow("full scale") << QList<qint16>{32767, -32768} << (20 * std::log10(std::sqrt((32767.0 * 32767 + 32768.0 * 32768) / 2)) - 35) / 65;
    QTest::newRow("plain integers, not scaled") << QList<qint16>{3, 4} << 0.1;
}

void TestRecorderController::levelTable()
{
    QFETCH(QList<qint16>, samples);
    QFETCH(double, level);
    QVERIFY(qAbs(VoiceNoteRecorderController::levelFor(samples) - level) < 1e-9);
}

// Starts that must not create a session: an unfinished stored one, or no microphone.
void TestRecorderController::refusedStarts_data()
{
    QTest::addColumn<bool>("activeSession");
    QTest::addColumn<bool>("permission");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("event");
    QTest::newRow("unfinished session") << true << true << QStringLiteral("error Please end or resume your existing recording first")
                                        << QStringLiteral("voice_recording_flow_started");
    QTest::newRow("permission denied") << false << false << QStringLiteral("denied")
                                       << QStringLiteral("voice_recording_mic_permission_denied");
}

void TestRecorderController::refusedStarts()
{
    QFETCH(bool, activeSession);
    QFETCH(bool, permission);
    QFETCH(QString, call);
    QFETCH(QString, event);
    Harness h;
    if (activeSession)
        h.rig.stores.sessionMetadata().saveSession(SessionMetadata(QStringLiteral("old-1"), QStringLiteral("Old"),
                                                                   h.rig.clock.now(), 0, false, false));
    h.mic->permission = permission;
    test::await(h.recorder->initializeRecorder());
    QCOMPARE(h.calls.lines, QStringList{call});
    QCOMPARE(h.events(event).size(), 1);
    QVERIFY(!h.recorder->sessionId());
    QVERIFY(h.mic->openedWith.isEmpty());
    QCOMPARE(h.rig.stores.sessionMetadata().box().values().size(), activeSession ? 1 : 0);

    // Cancelling what never started touches no store and sends nothing, and still says so.
    test::await(h.recorder->cancelAndDispose());
    QTRY_COMPARE(h.busEvents, QStringList{"cancel"});
    QCOMPARE(h.rig.stores.sessionMetadata().box().values().size(), activeSession ? 1 : 0);
    QCOMPARE(h.fake().frames().size(), 0);
}

void TestRecorderController::duplicateInitializeIsIgnored()
{
    Harness h;
    auto first = h.recorder->initializeRecorder();
    auto second = h.recorder->initializeRecorder();
    test::await(std::move(second));
    test::await(std::move(first));
    QCOMPARE(h.mic->openedWith.size(), 1);
    QCOMPARE(h.calls.lines, QStringList{"started"});
    QCOMPARE(h.rig.stores.sessionMetadata().box().values().size(), 1);
    // The session's owner is remembered, so another account's sign-in wipes it.
    LocalRecordingArchiver archiver(h.rig.context);
    const auto owner = PendingUploadSessionManager(h.rig.context, archiver).owner();
    QVERIFY(owner);
    QVERIFY(sameAccount(*owner, currentAccount(*h.rig.model)));
    QCOMPARE(h.mic->openedWith.first().sampleRate, 24000);
    QCOMPARE(h.mic->openedWith.first().channels, 1);
    QVERIFY(!h.mic->openedWith.first().autoGain && !h.mic->openedWith.first().echoCancel
            && !h.mic->openedWith.first().noiseSuppress);
}

// Three full chunks: three files and archive appends, sent and acknowledged, files gone; stop
// sends the rest and the end; the service and the WAV hold the captured bytes once, in order.
void TestRecorderController::fullChunksReachTheServiceAndLeaveTheDisk()
{
    Harness h;
    h.start();
    h.rig.clock.advance(2s);
    QSignalSpy written(h.recorder.get(), &VoiceNoteRecorderController::chunkWritten);
    QSignalSpy acked(h.recorder.get(), &VoiceNoteRecorderController::chunkAcked);
    const QByteArray audio = pcm(3 * kChunk + 12344);
    h.feed(audio);
    QTRY_COMPARE(written.size(), 3);
    QTRY_COMPARE(acked.size(), 3);
    QTRY_COMPARE(h.rawFiles(), QStringList{});
    QCOMPARE(h.serviceAudio(), audio.left(3 * kChunk));
    QCOMPARE(h.recorder->ramBytes(), 12344);
    QCOMPARE(h.record()->elapsedSeconds, 2);   // stored at each cut

    QSignalSpy done(h.recorder.get(), &VoiceNoteRecorderController::uploadFinished);
    h.drive(h.recorder->stopRecording(QStringLiteral("Weekly sync")));
    QCOMPARE(done.size(), 1);
    QCOMPARE(done[0][1].toBool(), true);
    QCOMPARE(h.serviceAudio(), audio);
    QCOMPARE(h.wav(), audio);
    QCOMPARE(h.fake().session(h.sid())->ends.size(), 1);
    QVERIFY(h.fake().session(h.sid())->ends[0].contains("Weekly sync"));
    QVERIFY(h.record()->endEventSent && h.record()->endEventAckReceived);
    // Every chunk's file went with its acknowledgement; the folder itself stays, holding no audio
    // (the capture tail is its header only).
    QVERIFY(QDir(h.folder()).exists());
    QCOMPARE(h.rawFiles(), QStringList{});
    const QFileInfoList left = QDir(h.folder()).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &file : left)
        QVERIFY2(file.fileName() == QStringLiteral("capture.tail") && file.size() == AudioFileController::kTailHeaderBytes,
                 qPrintable(file.fileName() + QStringLiteral(" holds %1 bytes").arg(file.size())));
    QCOMPARE(h.calls.lines.last(), "uploaded " + h.sid());
    QTRY_COMPARE(h.busEvents, (QStringList{"start", "stop"}));
    QCOMPARE(h.recorder->phase(), VoiceNoteRecorderController::Phase::finished);
}

// Odd packets reach the buffer whole; the latest samples are the even prefix; a 1-byte packet
// leaves them; the tap hears every packet with the session id.
void TestRecorderController::packetsFeedLatestSamplesAndTap()
{
    Harness h;
    QList<QPair<qsizetype, QString>> tapped;
    h.recorder->setAudioTap([&](const QByteArray &p, const QString &sid) { tapped.append({p.size(), sid}); });
    h.start();
    h.mic->current()->deliver(QByteArray::fromHex("0100ff7f05"));
    QCOMPARE(*h.recorder->latestSamples(), (QList<qint16>{1, 32767}));
    h.mic->current()->deliver(QByteArray::fromHex("09"));
    QCOMPARE(*h.recorder->latestSamples(), (QList<qint16>{1, 32767}));
    QCOMPARE(h.recorder->ramBytes(), 6);
    QCOMPARE(tapped, (QList<QPair<qsizetype, QString>>{{5, h.sid()}, {1, h.sid()}}));
    h.rig.clock.advance(100ms);
    QCOMPARE(h.recorder->levels().size(), 1);
}

void TestRecorderController::pauseWritesPartialChunkNotSent()
{
    Harness h;
    h.start();
    h.rig.clock.advance(3s);
    const QByteArray audio = pcm(100000);
    h.feed(audio);
    const int framesBefore = h.fake().frames().size();
    test::await(h.recorder->pauseRecording());
    QCOMPARE(h.rawFiles().size(), 1);
    QCOMPARE(readAll(QDir(h.folder()).filePath(h.rawFiles()[0])), audio);
    QCOMPARE(h.recorder->pendingChunkCount(), 1);
    QCOMPARE(h.record()->elapsedSeconds, 3);
    QTest::qWait(50);
    QStringList types;
    for (const auto &f : h.fake().frames().mid(framesBefore))
        types << f.type;
    QCOMPARE(types, QStringList{"pause"});
    QVERIFY(!h.recorder->latestSamples());
    QVERIFY(h.mic->streams().first().isNull() || h.mic->streams().first()->isStopped());
    // The next trigger (here the resumed socket's confirmation) carries it.
    h.fake().closeAllNow();
    QTRY_VERIFY(!h.recorder->socket()->isWebsocketConnected());
    test::await(h.recorder->socket()->reconnectWss());
    QTRY_COMPARE(h.recorder->pendingChunkCount(), 0);
    QCOMPARE(h.serviceAudio(), audio);
}

// Each row: operations in order, then what must hold. Repeats and calls after stop or cancel
// are no-ops.
void TestRecorderController::transitionTable_data()
{
    QTest::addColumn<QStringList>("ops");
    QTest::addColumn<int>("uploaded");
    QTest::addColumn<int>("cancelEvents");
    QTest::addColumn<int>("ends");
    QTest::addColumn<int>("opens");
    QTest::newRow("stop twice") << QStringList{"stop", "stop"} << 1 << 0 << 1 << 1;
    QTest::newRow("stop then cancel") << QStringList{"stop", "cancel"} << 1 << 0 << 1 << 1;
    QTest::newRow("cancel then stop") << QStringList{"cancel", "stop"} << 0 << 1 << 0 << 1;
    QTest::newRow("cancel twice") << QStringList{"cancel", "cancel"} << 0 << 1 << 0 << 1;
    QTest::newRow("pause twice, resume twice") << QStringList{"pause", "pause", "resume", "resume", "stop"} << 1 << 0 << 1 << 2;
    QTest::newRow("resume while recording") << QStringList{"resume", "stop"} << 1 << 0 << 1 << 1;
    QTest::newRow("resume after stop") << QStringList{"stop", "resume", "pause"} << 1 << 0 << 1 << 1;
}

void TestRecorderController::transitionTable()
{
    QFETCH(QStringList, ops);
    QFETCH(int, uploaded);
    QFETCH(int, cancelEvents);
    QFETCH(int, ends);
    QFETCH(int, opens);
    Harness h;
    h.start();
    h.feed(pcm(20000));
    // Stop and cancel are started together where two follow each other, as double clicks would.
    for (qsizetype i = 0; i < ops.size(); ++i) {
        const QString &op = ops[i];
        if (op == "pause")
            test::await(h.recorder->pauseRecording());
        else if (op == "resume")
            test::await(h.recorder->resumeRecording());
        else if (op == "stop" || op == "cancel") {
            auto first = op == "stop" ? h.recorder->stopRecording(QStringLiteral("T")) : h.recorder->cancelAndDispose();
            if (i + 1 < ops.size() && (ops[i + 1] == "stop" || ops[i + 1] == "cancel")) {
                auto second = ops[i + 1] == "stop" ? h.recorder->stopRecording(QStringLiteral("T")) : h.recorder->cancelAndDispose();
                test::await(std::move(second));
                ++i;
            }
            h.drive(std::move(first));
        }
    }
    QCOMPARE(h.calls.count("uploaded"), uploaded);
    QTest::qWait(20);
    QCOMPARE(int(h.busEvents.count("cancel")), cancelEvents);
    QCOMPARE(h.fake().session(h.sid()) ? int(h.fake().session(h.sid())->ends.size()) : 0, ends);
    QCOMPARE(int(h.mic->openedWith.size()), opens);
    QCOMPARE(h.recorder->phase(), VoiceNoteRecorderController::Phase::finished);
    QVERIFY(!h.recorder->isRecording() && !h.recorder->isPaused());
}

// Offline at stop: no end; the record says the end is wanted, the chunk files stay, the WAV is
// made, and the listener hears the upload finished.
void TestRecorderController::stopOfflineLeavesTheEndForLater()
{
    Harness h;
    h.start();
    const QByteArray audio = pcm(kChunk / 2);
    h.feed(audio);
    h.rig.connectivity.setOffline();
    fake::UploadSocketFaults faults;
    faults.refuseOpens = 1000;
    h.fake().setFaults(faults);
    h.fake().closeAllNow();
    QTRY_VERIFY(!h.recorder->socket()->isWebsocketConnected());
    QSignalSpy done(h.recorder.get(), &VoiceNoteRecorderController::uploadFinished);
    h.drive(h.recorder->stopRecording(QStringLiteral("Offline")));
    QCOMPARE(done.size(), 1);
    QCOMPARE(done[0][1].toBool(), false);
    QVERIFY(h.record()->endEventSent && !h.record()->endEventAckReceived);
    QCOMPARE(h.rawFiles().size(), 1);
    QCOMPARE(h.wav(), audio);
    QCOMPARE(h.fake().session(h.sid())->ends.size(), 0);
    const auto results = h.events("voice_recording_websocket_reconnect_result");
    QCOMPARE(results.size(), 1);
    QVERIFY2(results[0].parameters->at("wss_connected") == "false", results[0].parameters->dump().c_str());
    QCOMPARE(h.calls.lines.last(), "uploaded " + h.sid());
    QVERIFY(!h.rig.stores.sessionMetadata().getActiveSession());
}

// Acks withheld: the end waits up to 120 s and is not sent; acks that come late within the wait
// let it go.
void TestRecorderController::withheldAcksHoldTheEndBack()
{
    for (const bool lateAcks : {false, true}) {
        Harness h;
        h.start();
        bool done = false;
        h.stopWithAcksWithheld(done);
        const QDateTime start = h.rig.clock.now();
        for (int i = 0; i < 60 && !done; ++i) {   // 60 s of waiting
            h.rig.clock.advance(1s);
            QTest::qWait(3);
        }
        QVERIFY(!done);
        QCOMPARE(h.fake().session(h.sid())->ends.size(), 0);
        if (lateAcks) {
            h.fake().clearFaults();
            h.fake().closeAllNow();   // the reconnection re-sends and the acks flow
        }
        for (int i = 0; i < 90 && !done; ++i) {
            h.rig.clock.advance(1s);
            QTest::qWait(5);
        }
        QTRY_VERIFY(done);
        QVERIFY(start.msecsTo(h.rig.clock.now()) <= 130000);
        QCOMPARE(h.fake().session(h.sid())->ends.size(), lateAcks ? 1 : 0);
        QCOMPARE(h.record()->endEventAckReceived, lateAcks);
        QCOMPARE(h.rawFiles().size(), lateAcks ? 0 : 2);
    }
}

void TestRecorderController::droppedSocketIsReconnectedBeforeTheEnd()
{
    Harness h;
    h.start();
    fake::UploadSocketFaults faults;
    faults.closeAfterDataFrames = 2;
    h.fake().setFaults(faults);
    const QByteArray audio = pcm(2 * kChunk + 999);
    h.feed(audio);
    // A quarter of real time: the reconnect and the resent chunks get up to 30 s of real time
    // within the stop's 120 s wait for acknowledgements.
    h.drive(h.recorder->stopRecording(QStringLiteral("Dropped")), 300s, 250ms, 62);
    QCOMPARE(h.serviceAudio(), audio);
    QCOMPARE(h.fake().session(h.sid())->ends.size(), 1);
    QVERIFY(h.record()->endEventAckReceived);
}

// The stop's waits run on monotonic time: a wall clock set back an hour while the acks are
// withheld neither stretches the 120 s wait nor stops the reconnects of a dropped socket.
void TestRecorderController::wallClockSetBackDuringTheStopChangesNoWait()
{
    Harness h;
    h.start();
    bool done = false;
    h.stopWithAcksWithheld(done);
    for (int i = 0; i < 10; ++i) {
        h.rig.clock.advance(1s);
        QTest::qWait(3);
    }
    h.rig.clock.jumpWallClock(-1h);
    const int connectionsBefore = int(h.fake().session(h.sid())->connections.size());
    h.fake().closeAllNow();
    for (int i = 0; i < 20 && h.fake().session(h.sid())->connections.size() == connectionsBefore; ++i) {
        h.rig.clock.advance(1s);
        QTest::qWait(20);
    }
    QVERIFY2(h.fake().session(h.sid())->connections.size() > connectionsBefore, "no reconnect after the jump");
    for (int i = 0; i < 125 && !done; ++i) {
        h.rig.clock.advance(1s);
        QTest::qWait(3);
    }
    QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
    QCOMPARE(h.fake().session(h.sid())->ends.size(), 0);
    QCOMPARE(h.rawFiles().size(), 2);
}

// A disk that refuses chunk files: one error for the run of failures, the chunks still go out
// from memory, the WAV and the end still happen, and later chunks are written once it recovers.
void TestRecorderController::refusedWritesAreReportedOnceAndNothingIsLost()
{
    Harness h;
    h.gate.failSite = WriteSite::chunkFile;
    h.start();
    const QByteArray audio = pcm(2 * kChunk + 4000);
    h.feed(audio);
    QTRY_COMPARE(h.calls.count("error"), 1);
    QVERIFY2(h.calls.lines.contains(QStringLiteral("error Could not save the recording to disk: No space left on device")),
             qPrintable(h.calls.lines.join(u'|')));
    QTRY_COMPARE(h.fake().session(h.sid())->chunks.size(), 2);
    h.drive(h.recorder->stopRecording(QStringLiteral("Full disk")));
    QCOMPARE(h.calls.count("error"), 1);
    QCOMPARE(h.serviceAudio(), audio);
    QCOMPARE(h.fake().session(h.sid())->ends.size(), 1);
    QCOMPARE(h.calls.lines.last(), "uploaded " + h.sid());
}

void TestRecorderController::failingResumeStaysPaused()
{
    Harness h;
    h.start();
    test::await(h.recorder->pauseRecording());
    h.mic->openError = QStringLiteral("The capture source is gone");
    bool threw = false;
    try {
        test::await(h.recorder->resumeRecording());
    } catch (const engine::RecorderError &) {
        threw = true;
    }
    QVERIFY(threw);
    QVERIFY(h.recorder->isPaused());
    QCOMPARE(h.recorder->phase(), VoiceNoteRecorderController::Phase::paused);
    QCOMPARE(h.calls.lines.last(), QStringLiteral("error The capture source is gone"));
    const int ticks = h.calls.ticks;
    h.rig.clock.advance(5s);
    QCOMPARE(h.calls.ticks, ticks);   // no timer runs
    h.mic->openError.reset();
    test::await(h.recorder->resumeRecording());
    QVERIFY(h.recorder->isRecording() && !h.recorder->isPaused());
}

// Warnings at 6600 (10 min) and 6900 (5 min), the auto-stop at 7200, each once.
void TestRecorderController::timeLimits()
{
    Harness h;
    h.rig.stores.sessionMetadata().saveSession(
        SessionMetadata(QStringLiteral("limit-1"), QStringLiteral("Long"), h.rig.clock.now(), 0, false, false, 0, 6590));
    test::await(h.recorder->resumeFromHive(*h.rig.stores.sessionMetadata().getSession(QStringLiteral("limit-1"))));
    QCOMPARE(h.recorder->elapsedSeconds(), 6590);
    test::await(h.recorder->resumeRecording());
    h.calls.lines.clear();
    QList<qint64> at;
    for (int i = 0; i < 700; ++i) {
        const qsizetype before = h.calls.lines.size();
        h.rig.clock.advance(1s);
        if (h.calls.lines.size() > before)
            at << h.recorder->elapsedSeconds();
    }
    QCOMPARE(h.calls.lines, (QStringList{"first 10", "final 5", "autostop"}));
    QCOMPARE(at, (QList<qint64>{6600, 6900, 7200}));
}

// Quitting while recording writes the partial chunk and the elapsed time; the next start restores
// the session paused with that time and its pending chunk, which goes out once confirmed.
void TestRecorderController::restoreAfterQuit()
{
    Harness h;
    h.start();
    fake::UploadSocketFaults faults;
    faults.withholdAcks = true;
    h.fake().setFaults(faults);
    h.rig.clock.advance(7s);
    const QByteArray audio = pcm(kChunk + 30000);
    h.feed(audio);
    QTRY_COMPARE(h.fake().session(h.sid())->chunks.size(), 1);
    test::await(h.recorder->pauseForQuit());
    const QString sid = h.sid();
    QCOMPARE(h.record()->elapsedSeconds, 7);
    QCOMPARE(h.rawFiles().size(), 2);
    h.recorder.reset();
    h.fake().clearFaults();

    h.recorder = h.fresh();
    const auto stored = h.rig.stores.sessionMetadata().getActiveSession();
    QVERIFY(stored);
    h.calls.lines.clear();
    h.busEvents.clear();
    test::await(h.recorder->resumeFromHive(*stored));
    QCOMPARE(h.sid(), sid);
    QVERIFY(h.recorder->isPaused() && !h.recorder->isRecording());
    // The time is the audio kept (19 s), not the clock's 7 s stored at the quit.
    QCOMPARE(h.recorder->elapsedSeconds(), audio.size() / 48000);
    QCOMPARE(h.calls.lines, QStringList{"paused"});
    QTRY_COMPARE(h.busEvents, QStringList{"start"});
    QTRY_COMPARE(h.recorder->pendingChunkCount(), 0);
    // The acknowledged file goes on the writer's thread, in write order, after the count fell.
    QTRY_COMPARE(h.rawFiles(), QStringList{});
    test::await(h.recorder->resumeRecording());
    const QByteArray more = pcm(5000, 7);
    h.feed(more);
    h.drive(h.recorder->stopRecording(QStringLiteral("Back")));
    QCOMPARE(h.serviceAudio(), audio + more);
    QCOMPARE(h.wav(), audio + more);
}

// A kill: the chunk files on disk and the capture tail come back; every byte the tail kept is
// sent once, after the files, with ids above theirs.
void TestRecorderController::restoreAfterKillResendsChunkFilesAndTail()
{
    Harness h;
    h.start();
    fake::UploadSocketFaults faults;
    faults.withholdAcks = true;
    h.fake().setFaults(faults);
    const QByteArray audio = pcm(kChunk + 3 * ChunkPipeline::kTailAppendBytes + 100);
    h.feed(audio, 4000);
    QTRY_COMPARE(h.fake().session(h.sid())->chunks.size(), 1);
    const QString sid = h.sid();
    const QString tail = QDir(h.folder()).filePath(QStringLiteral("capture.tail"));
    // The tail trails the capture by less than one append and one packet.
    const qint64 bound = ChunkPipeline::kTailAppendBytes + 4000;
    QTRY_VERIFY(QFileInfo(tail).size() - AudioFileController::kTailHeaderBytes >= audio.size() - kChunk - bound);
    QTest::qWait(50);
    const qint64 kept = QFileInfo(tail).size() - AudioFileController::kTailHeaderBytes;
    // Gone without a pause, as a kill would leave it: one chunk file and the tail.
    h.recorder.reset();
    h.fake().clear();
    h.fake().clearFaults();
    h.recorder = h.fresh();
    test::await(h.recorder->resumeFromHive(*h.rig.stores.sessionMetadata().getSession(sid)));
    // Nothing was stored after the chunk cut: the time comes from the chunk and the tail kept.
    QCOMPARE(h.recorder->elapsedMs(), (kChunk + kept) * 1000 / 48000);
    QCOMPARE(h.record()->elapsedSeconds, (kChunk + kept) / 48000);
    QTRY_COMPARE(h.recorder->pendingChunkCount(), 0);
    QCOMPARE(h.fake().audio(sid), audio.left(kChunk + kept));
    QTRY_COMPARE(h.rawFiles(), QStringList{}); // deleted on the writer's thread, after the count fell
}

void TestRecorderController::restoreNearTheLimit()
{
    Harness h;
    h.rig.stores.sessionMetadata().saveSession(
        SessionMetadata(QStringLiteral("limit-2"), QStringLiteral("Late"), h.rig.clock.now(), 0, false, false, 0, 6950));
    test::await(h.recorder->resumeFromHive(*h.rig.stores.sessionMetadata().getSession(QStringLiteral("limit-2"))));
    QCOMPARE(h.calls.lines, QStringList{"paused"});
    test::await(h.recorder->resumeRecording());
    h.calls.lines.clear();
    h.rig.clock.advance(249s);
    QCOMPARE(h.calls.lines, QStringList{});
    h.rig.clock.advance(1s);
    QCOMPARE(h.calls.lines, QStringList{"autostop"});

    // A session stored without elapsed time counts its stored chunks as ten seconds each.
    Harness h2;
    h2.rig.stores.sessionMetadata().saveSession(
        SessionMetadata(QStringLiteral("old-3"), QStringLiteral("Old"), h2.rig.clock.now(), 0, false, false, 4, 0));
    test::await(h2.recorder->resumeFromHive(*h2.rig.stores.sessionMetadata().getSession(QStringLiteral("old-3"))));
    QCOMPARE(h2.recorder->elapsedSeconds(), 40);
}

void TestRecorderController::cancelEverywhere()
{
    Harness h;
    h.start();
    h.feed(pcm(kChunk + 2000));
    QTRY_COMPARE(h.fake().session(h.sid())->chunks.size(), 1);
    const QString sid = h.sid();
    h.drive(h.recorder->cancelAndDispose());
    QTRY_VERIFY(h.fake().session(sid)->cancelled);
    QVERIFY(!h.rig.stores.sessionMetadata().getSession(sid));
    QVERIFY(!QDir(h.folder()).exists());
    QVERIFY(!QFile::exists(h.archiver->partialPath(sid)));
    QTRY_COMPARE(h.busEvents.value(h.busEvents.size() - 1), QStringLiteral("cancel"));
    QCOMPARE(h.events("voice_recording_cancelled").size(), 1);
}

void TestRecorderController::cancelWhileDisconnectedReconnectsOnce()
{
    for (const bool reachable : {true, false}) {
        Harness h;
        h.start();
        const QString sid = h.sid();
        if (!reachable)
            h.rig.connectivity.setOffline();
        h.fake().closeAllNow();
        QTRY_VERIFY(!h.recorder->socket()->isWebsocketConnected());
        h.drive(h.recorder->cancelAndDispose());
        if (reachable)
            QTRY_VERIFY(h.fake().session(sid)->cancelled);
        else
            QVERIFY(!h.fake().session(sid)->cancelled);
        QCOMPARE(pending_cancels::all(h.rig.context).contains(sid), !reachable);
    }
}

void TestRecorderController::interruptions()
{
    Harness h;
    AudioInterruptionService service;
    h.rig.context.interruptions = &service;
    h.recorder = h.fresh();
    h.start();
    service.onInterruptionBegan();
    QTRY_VERIFY(h.recorder->isPaused());
    QVERIFY(h.calls.lines.contains(QStringLiteral("error Recording paused due to interruption")));
    QVERIFY(h.events("voice_recording_paused").last().parameters->at("reason") == "call_interruption");
    service.onInterruptionEnded(true);
    QTRY_VERIFY(h.recorder->isRecording() && !h.recorder->isPaused());
    test::await(h.recorder->pauseRecording());
    QVERIFY(h.events("voice_recording_paused").last().parameters->at("reason") == "call_interruption");
    service.onInterruptionEnded(false);   // stays paused
    QVERIFY(h.recorder->isPaused());
    // A newer controller takes the callbacks.
    auto newer = h.fresh();
    test::await(h.recorder->resumeRecording());
    service.onInterruptionBegan();
    QVERIFY(!h.recorder->isPaused());
}

// The recording events of one session, in order, with what each carries (analytics sends
// booleans as text).
void TestRecorderController::analyticsAlongOneSession()
{
    Harness h;
    h.start();
    h.rig.clock.advance(2s);
    h.feed(pcm(kChunk + 4800));
    QTRY_COMPARE(h.recorder->pendingChunkCount(), 0);
    test::await(h.recorder->pauseRecording());
    test::await(h.recorder->resumeRecording());
    h.rig.clock.advance(1s);
    h.drive(h.recorder->stopRecording(QStringLiteral("Review")));

    const auto &records = static_cast<LocalAnalyticsSink &>(h.rig.analytics.sink()).records();
    QList<std::pair<QString, Json>> seen;
    for (const AnalyticsRecord &r : records) {
        if (r.type == AnalyticsRecord::Type::event && r.name.startsWith(QStringLiteral("voice_recording_")))
            seen.append({r.name, r.parameters.value_or(Json::object())});
    }
    const std::string sid = h.sid().toStdString();
    const QList<std::pair<QString, Json>> expected{
        {"voice_recording_init_success", {{"session_id", sid}, {"use_native_recording", "false"}}},
        {"voice_recording_started", {{"session_id", sid}, {"use_native_recording", "false"}}},
        {"voice_recording_paused", {{"session_id", sid}, {"reason", "user_paused"}}},
        {"voice_recording_resumed", {{"session_id", sid}}},
        // The pause's chunk is still pending when the stop begins: nothing has re-sent it yet.
        {"voice_recording_stopped",
         {{"session_id", sid}, {"reason", "user_stopped"}, {"elapsed_seconds", 3}, {"chunks_count", 1},
          {"is_auto_stop", "false"}}},
        {"voice_recording_upload_success", {{"session_id", sid}, {"source", "live"}, {"elapsed_seconds", 3}}},
    };
    QCOMPARE(seen.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(seen[i].first, expected[i].first);
        Json want = expected[i].second;
        want["platform"] = "unknown";
        for (auto it = want.begin(); it != want.end(); ++it) {
            QVERIFY2(seen[i].second.contains(it.key()) && seen[i].second.at(it.key()) == it.value(),
                     qPrintable(seen[i].first + QStringLiteral(": ") + QString::fromStdString(it.key())
                                + QStringLiteral(" is ") + QString::fromStdString(seen[i].second.dump())));
        }
    }
}

QTEST_GUILESS_MAIN(TestRecorderController)
#include "test_recorder_controller.moc"
