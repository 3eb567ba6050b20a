// The start-up pass over recordings the service has not finished: a session stopped while the
// service was unreachable is sent (chunk files and the tail a kill left), ended and dropped;
// withheld acknowledgements leave it for a later pass; kept cancels are sent and forgotten;
// offline nothing is tried. Real pipeline, real socket, the fake service, a manual clock.
#include "data/controllers/chunk_pipeline.h"
#include "data/datasource/local/recording_log_service.h"
#include "data/services/local_recording_archiver.h"
#include "data/services/pending_upload_session_manager.h"
#include "data/services/recording/pending_cancels.h"
#include "data/services/recording/pending_session_finisher.h"
#include "data/utils/audio_file_controller.h"
#include "recording/recording_rig.h"
#include "recording/write_fixtures.h"
#include "support/await_task.h"
#include "tools/fake_service/log_storage_routes.h"
#include "tools/fake_service/upload_socket.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

using namespace mirel;
using namespace std::chrono_literals;
using mirel::test::pcm;
using mirel::test::readAll;
using Outcome = PendingSessionFinisher::Outcome;

namespace {

constexpr qint64 kChunk = ChunkPipeline::kChunkBytes;
const QString kSid = QStringLiteral("65f1a2b3c4d5e6f708a1b2c3");
const QString kOther = QStringLiteral("65f1a2b3c4d5e6f708a1b2c4");

struct Bench {
    test::RecordingRig rig;
    fake::LogStorageRoutes &storage = fake::LogStorageRoutes::install(rig.service);
    std::unique_ptr<LocalRecordingArchiver> archiver = std::make_unique<LocalRecordingArchiver>(rig.context);
    std::unique_ptr<PendingSessionFinisher> finisher =
        std::make_unique<PendingSessionFinisher>(rig.context, *archiver);

    fake::FakeUploadSocket &socket() { return rig.service.uploadSocket(); }
    QString folder(const QString &sid) const { return rig.context.documentsPath(QStringLiteral("audio_raw/") + sid); }
    // An acknowledged session keeps its chunk folder, with no audio left in it.
    bool audioLeftInFolder(const QString &sid) const
    {
        const AudioFileController files(rig.context.documentsRoot, rig.context.writeGate);
        return !files.listChunkFiles(sid).isEmpty() || !files.recoverTail(sid).pcm.isEmpty();
    }
    QStringList wavs() const
    {
        return QDir(archiver->recordingsFolder()).entryList({QStringLiteral("*.wav")}, QDir::Files);
    }
    std::optional<SessionMetadata> record(const QString &sid) { return rig.stores.sessionMetadata().getSession(sid); }
    bool hasVoiceNote(const QString &sid)
    {
        for (const VoiceNoteData &note : test::await(rig.model->getVoiceNotes()))
            if (note.id == sid)
                return true;
        return false;
    }
    int dataFrames(const QString &sid) const
    {
        int n = 0;
        for (const auto &frame : rig.service.uploadSocket().frames())
            n += frame.type == QLatin1String("data") && frame.sessionId.startsWith(sid) ? 1 : 0;
        return n;
    }

    // A session recorded while the service could not be reached, as the recorder leaves it: the
    // captured bytes cut into chunk files and archived by a real pipeline without a socket, the
    // record marked ended (not acknowledged) and the voice note in the app's list. `lastChunkCut`
    // false: killed after the stop marked the record but before the last chunk was cut, so the
    // bytes after the last full chunk are only in the capture tail (as far as it got them).
    // Answers the bytes that made it to disk: the chunk files followed by the tail's PCM.
    QByteArray recordOffline(const QString &sid, qint64 bytes, bool lastChunkCut, const QString &voiceNoteTitle)
    {
        const QByteArray audio = pcm(bytes, quint16(0x1000 + bytes % 977));
        {
            RecordingLogService log(rig.context);
            test::await(log.startSession(sid));
            ChunkPipeline::Hooks hooks;
            hooks.socketSessionId = [sid] { return sid; };
            hooks.socketExists = [] { return false; };
            hooks.isConnected = [] { return false; };
            ChunkPipeline pipeline(sid, rig.context, *archiver, log, std::move(hooks));
            for (qint64 at = 0; at < audio.size(); at += 4800)
                pipeline.onPacket(QByteArrayView(audio).sliced(at, std::min<qint64>(4800, audio.size() - at)));
            if (lastChunkCut)
                test::await(pipeline.uploadRemainingChunks());
            else
                test::await(pipeline.drain());
        }
        qint64 durable = 0;
        const QDir dir(folder(sid));
        for (const QFileInfo &file : dir.entryInfoList({QStringLiteral("*.raw")}, QDir::Files))
            durable += file.size();
        const QFileInfo tail(dir.filePath(QStringLiteral("capture.tail")));
        if (tail.exists())
            durable += tail.size() - AudioFileController::kTailHeaderBytes;
        const QDateTime created = rig.clock.now().addSecs(-600);
        rig.stores.sessionMetadata().saveSession(SessionMetadata(sid, QStringLiteral("Voice note"), created, 0, true,
                                                                 false, 0, bytes / 48000, rig.clock.now()));
        if (!voiceNoteTitle.isEmpty()) {
            VoiceNoteData note;
            note.id = sid;
            note.title = voiceNoteTitle;
            test::await(rig.model->saveUpdateVoiceNote(note));
        }
        return audio.left(durable);
    }

    // Starts a pass without waiting; the answer lands in the returned slot.
    std::shared_ptr<std::optional<Outcome>> start()
    {
        auto slot = std::make_shared<std::optional<Outcome>>();
        spawn([](PendingSessionFinisher &finisher, std::shared_ptr<std::optional<Outcome>> out) -> QCoro::Task<> {
            *out = co_await finisher.run();
        }(*finisher, slot), rig.context.uncaught);
        return slot;
    }
    Outcome pass()
    {
        auto slot = start();
        if (!QTest::qWaitFor([&] { return slot->has_value(); }, 20000))
            qFatal("the pass did not end");
        return **slot;
    }

    // The WAV's PCM (header checked).
    QByteArray wavData()
    {
        const QStringList names = wavs();
        if (names.size() != 1)
            return QByteArray("wav count ") + QByteArray::number(names.size());
        const QByteArray bytes = readAll(QDir(archiver->recordingsFolder()).filePath(names.first()));
        if (bytes.left(44) != LocalRecordingArchiver::wavHeader(bytes.size() - 44))
            return "bad header";
        return bytes.mid(44);
    }
    QString endTitle(const QString &sid)
    {
        const auto session = socket().session(sid);
        if (!session || session->ends.isEmpty())
            return {};
        const auto json = nlohmann::ordered_json::parse(session->ends.last().toStdString());
        return QString::fromStdString(json.value("title", std::string()));
    }
};

} // namespace

class TestPendingFinisher : public QObject {
    Q_OBJECT
private slots:
    void finishesAStoppedSession_data();
    void finishesAStoppedSession();
    void tornFilesAreSentAsWholeSamples_data();
    void tornFilesAreSentAsWholeSamples();
    void withheldAcksLeaveItForALaterPass();
    void droppedConnectionIsOpenedAgain();
    void keptCancelIsSentAndForgotten();
    void pendingCancelsStore();
    void offlineTriesNothing();
    void silentServiceEndsThePass();
    void oneRunAtATime();
};

void TestPendingFinisher::finishesAStoppedSession_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("lastChunkCut");
    QTest::addColumn<bool>("wavMadeAtStop");
    QTest::addColumn<QString>("voiceNoteTitle");   // empty: none in the app's list

    QTest::newRow("chunks and a last partial, WAV still to make")
        << 2 * kChunk + 100000 << true << false << QStringLiteral("Weekly sync");
    QTest::newRow("killed after stop: the tail becomes the last chunk")
        << kChunk + 30000 << false << false << QStringLiteral("Weekly sync");
    QTest::newRow("WAV made at stop, only the upload missing") << kChunk + 5000 << true << true << QString();
    QTest::newRow("nothing but the end missing") << qint64(0) << true << false << QStringLiteral("Standup");
}

// The service holds every byte exactly once, in order; the record is acknowledged, the voice
// note and the chunk folder are gone, the WAV holds the same bytes, and the session log, held
// back until then, can go up.
void TestPendingFinisher::finishesAStoppedSession()
{
    QFETCH(qint64, bytes);
    QFETCH(bool, lastChunkCut);
    QFETCH(bool, wavMadeAtStop);
    QFETCH(QString, voiceNoteTitle);

    Bench b;
    const QByteArray audio = b.recordOffline(kSid, bytes, lastChunkCut, voiceNoteTitle);
    if (lastChunkCut) {
        QCOMPARE(audio.size(), bytes);
    } else {
        // What the kill took is within the bar (48,000 bytes and the packet in hand), and the
        // tail holds something beyond the last full chunk.
        QVERIFY(audio.size() > kChunk);
        QVERIFY(audio.size() >= bytes - 48000 - 4800);
    }
    if (wavMadeAtStop)
        QVERIFY(test::await(b.archiver->finalize(kSid)).has_value());
    test::await(RecordingLogService::uploadPendingLogs(b.rig.context));
    QVERIFY(!b.storage.log(kSid + QStringLiteral(".txt")));
    QCOMPARE(b.finisher->unfinishedSessions(), QStringList{kSid});

    const Outcome outcome = b.pass();
    QVERIFY(outcome.online);
    QCOMPARE(outcome.finished, QStringList{kSid});
    QVERIFY(outcome.allDone());

    QCOMPARE(b.socket().audio(kSid).size(), audio.size());
    QVERIFY(b.socket().audio(kSid) == audio);
    const auto session = b.socket().session(kSid);
    QVERIFY(session);
    QVERIFY2(session->connections.first().query.contains(QStringLiteral("type=create")),
             qPrintable(session->connections.first().query));
    QCOMPARE(int(session->ends.size()), 1);
    QCOMPARE(b.endTitle(kSid), voiceNoteTitle.isEmpty() ? QStringLiteral("Voice note") : voiceNoteTitle);

    QVERIFY(b.record(kSid)->endEventAckReceived);
    QVERIFY(!b.hasVoiceNote(kSid));
    QVERIFY(!b.audioLeftInFolder(kSid));
    if (bytes > 0) {
        QCOMPARE(b.wavData().size(), audio.size());
        QVERIFY(b.wavData() == audio);
    }
    QVERIFY(!QFileInfo::exists(b.archiver->partialPath(kSid)));
    // The session log was held back while the session was not acknowledged; now it goes up, with
    // the pass's lines in it.
    test::await(RecordingLogService::uploadPendingLogs(b.rig.context));
    const auto log = b.storage.log(kSid + QStringLiteral(".txt"));
    QVERIFY(log);
    QVERIFY(log->body.contains("[FINISH] End acknowledged"));
    QVERIFY(b.finisher->unfinishedSessions().isEmpty());

    // A second pass finds nothing to do and opens nothing.
    const int connections = int(b.socket().session(kSid)->connections.size());
    QVERIFY(b.pass().allDone());
    QCOMPARE(int(b.socket().session(kSid)->connections.size()), connections);
}

void TestPendingFinisher::tornFilesAreSentAsWholeSamples_data()
{
    // Which file a hard kill (or a disk that lost the end of a write) left torn, and its size then.
    QTest::addColumn<QString>("torn");
    QTest::addColumn<qint64>("tornSize");
    QTest::newRow("a pending chunk cut to 500,001 bytes") << QStringLiteral("chunk") << qint64(500001);
    QTest::newRow("a chunk cut to its first byte") << QStringLiteral("chunk") << qint64(1);
    QTest::newRow("the capture tail with half a sample") << QStringLiteral("tail") << qint64(-1);
}

// A torn file is sent as the whole samples it holds and the cut is in the session's log: the
// service's audio is the source byte for byte, with only the lost samples missing, so no later
// sample is shifted by a byte.
void TestPendingFinisher::tornFilesAreSentAsWholeSamples()
{
    QFETCH(QString, torn);
    QFETCH(qint64, tornSize);

    Bench b;
    const QByteArray audio = b.recordOffline(kSid, 3 * kChunk + 30000, torn == QLatin1String("chunk"), QString());
    const QDir dir(b.folder(kSid));
    QByteArray expected = audio;
    QByteArray logLine;
    if (torn == QLatin1String("chunk")) {
        const QStringList chunks = dir.entryList({QStringLiteral("*.raw")}, QDir::Files, QDir::Name);
        QCOMPARE(chunks.size(), 4);
        QFile second(dir.filePath(chunks.at(1)));
        QVERIFY(second.resize(tornSize));
        const qint64 kept = tornSize & ~qint64(1);
        expected = audio.left(kChunk + kept) + audio.mid(2 * kChunk);
        logLine = "Torn chunk cut to whole samples | chunkId=" + chunks.at(1).chopped(4).toUtf8()
                  + ", fromBytes=" + QByteArray::number(tornSize) + ", toBytes=" + QByteArray::number(kept);
    } else {
        QFile tail(dir.filePath(QStringLiteral("capture.tail")));
        QVERIFY(tail.open(QIODevice::Append));
        QCOMPARE(tail.write("\x7f", 1), qint64(1));
        tail.close();
        logLine = "Torn capture tail cut to whole samples";
    }

    const Outcome outcome = b.pass();
    QCOMPARE(outcome.finished, QStringList{kSid});
    const QByteArray served = b.socket().audio(kSid);
    QCOMPARE(served.size() % 2, 0);
    QCOMPARE(served.size(), expected.size());
    QVERIFY(served == expected);
    qInfo().noquote() << QStringLiteral("%1: the service holds %2 of the %3 source bytes, the same bytes in order; "
                                        "%4 bytes of whole samples are missing where the file was torn")
                             .arg(QString::fromLatin1(QTest::currentDataTag()))
                             .arg(served.size())
                             .arg(audio.size())
                             .arg(audio.size() - served.size());

    test::await(RecordingLogService::uploadPendingLogs(b.rig.context));
    const auto log = b.storage.log(kSid + QStringLiteral(".txt"));
    QVERIFY(log);
    QVERIFY2(log->body.contains(logLine), log->body.constData());
}

// Without acknowledgements the pass gives up after 120 s on the clock: no end, the session and
// its files stay (the WAV is made all the same). A later pass with acks finishes it, and the
// service still holds each byte once.
void TestPendingFinisher::withheldAcksLeaveItForALaterPass()
{
    Bench b;
    const QByteArray audio = b.recordOffline(kSid, 2 * kChunk + 7000, true, QStringLiteral("Retro"));
    const QStringList files = QDir(b.folder(kSid)).entryList({QStringLiteral("*.raw")}, QDir::Files);
    QCOMPARE(int(files.size()), 3);

    fake::UploadSocketFaults faults;
    faults.withholdAcks = true;
    b.socket().setFaults(faults);
    auto slot = b.start();
    QTRY_COMPARE(b.dataFrames(kSid), 3);
    b.rig.clock.advance(119s);
    QTest::qWait(50);
    QVERIFY(!slot->has_value());
    b.rig.clock.advance(2s);
    QTRY_VERIFY(slot->has_value());
    const Outcome first = **slot;
    QCOMPARE(first.left, QStringList{kSid});
    QVERIFY(!first.allDone());
    QVERIFY(b.socket().session(kSid)->ends.isEmpty());
    QVERIFY(!b.record(kSid)->endEventAckReceived);
    QVERIFY(b.hasVoiceNote(kSid));
    QCOMPARE(QDir(b.folder(kSid)).entryList({QStringLiteral("*.raw")}, QDir::Files), files);
    QVERIFY(b.wavData() == audio);

    b.socket().clearFaults();
    const Outcome second = b.pass();
    QCOMPARE(second.finished, QStringList{kSid});
    QVERIFY(b.socket().audio(kSid) == audio);
    QVERIFY(b.record(kSid)->endEventAckReceived);
    QVERIFY(!b.hasVoiceNote(kSid));
    QVERIFY(!b.audioLeftInFolder(kSid));
    QCOMPARE(int(b.wavs().size()), 1);
}

// The service closes each connection at its second data frame (before acknowledging it): the
// pass opens the session again (without asking to create it) and re-sends what is pending until
// everything is acknowledged, then ends it. Each byte once.
void TestPendingFinisher::droppedConnectionIsOpenedAgain()
{
    Bench b;
    const QByteArray audio = b.recordOffline(kSid, 3 * kChunk, true, QStringLiteral("Retro"));
    fake::UploadSocketFaults faults;
    faults.closeAfterDataFrames = 2;
    b.socket().setFaults(faults);

    auto slot = b.start();
    for (int i = 0; i < 300 && !slot->has_value(); ++i) {
        QTest::qWait(50);
        b.rig.clock.advance(1s);
    }
    QTRY_VERIFY(slot->has_value());
    QCOMPARE((*slot)->finished, QStringList{kSid});
    QVERIFY(b.socket().audio(kSid) == audio);
    const auto connections = b.socket().session(kSid)->connections;
    QVERIFY(connections.size() >= 2);
    QVERIFY(connections.first().query.contains(QStringLiteral("type=create")));
    QVERIFY(!connections.last().query.contains(QStringLiteral("type=create")));
    QVERIFY(b.record(kSid)->endEventAckReceived);
}

// A kept cancel is sent once the service confirms the session; once it answers, the cancel is
// forgotten and what the session left locally is gone. Its audio is never sent, even though its
// record looks like a stopped session.
void TestPendingFinisher::keptCancelIsSentAndForgotten()
{
    Bench b;
    b.recordOffline(kOther, kChunk + 1000, false, QStringLiteral("Discarded"));
    pending_cancels::keep(b.rig.context, kOther);
    QVERIFY(QFileInfo::exists(b.archiver->partialPath(kOther)));

    const Outcome outcome = b.pass();
    QCOMPARE(outcome.cancelsSent, QStringList{kOther});
    QVERIFY(outcome.finished.isEmpty());
    QVERIFY(outcome.allDone());
    const auto session = b.socket().session(kOther);
    QVERIFY(session);
    QVERIFY(session->cancelled);
    QCOMPARE(b.dataFrames(kOther), 0);
    QVERIFY(session->ends.isEmpty());

    QVERIFY(pending_cancels::all(b.rig.context).isEmpty());
    QVERIFY(!b.record(kOther));
    QVERIFY(!b.hasVoiceNote(kOther));
    QVERIFY(!QFileInfo::exists(b.folder(kOther)));
    QVERIFY(!QFileInfo::exists(b.archiver->partialPath(kOther)));
    QVERIFY(b.wavs().isEmpty());
}

// The store keeps plain ids only, survives a restart, and the wipe of pending data empties it.
void TestPendingFinisher::pendingCancelsStore()
{
    Bench b;
    pending_cancels::keep(b.rig.context, kOther);
    pending_cancels::keep(b.rig.context, kSid);
    pending_cancels::keep(b.rig.context, QStringLiteral("../") + kSid);
    pending_cancels::keep(b.rig.context, kSid);
    b.rig.reopenStores();
    QCOMPARE(pending_cancels::all(b.rig.context), (QStringList{kSid, kOther}));
    pending_cancels::forget(b.rig.context, kSid);
    QCOMPARE(pending_cancels::all(b.rig.context), QStringList{kOther});

    PendingUploadSessionManager pending(b.rig.context, *b.archiver);
    QCOMPARE(test::await(pending.clearAllPendingData(PendingUploadSessionManager::WipeReason::logout)),
             PendingUploadSessionManager::WipeResult::wiped);
    QVERIFY(pending_cancels::all(b.rig.context).isEmpty());
}

// Offline the pass opens nothing and touches nothing; everything counts as left.
void TestPendingFinisher::offlineTriesNothing()
{
    Bench b;
    b.recordOffline(kSid, kChunk + 2000, true, QStringLiteral("Weekly sync"));
    pending_cancels::keep(b.rig.context, kOther);
    const QStringList before = QDir(b.folder(kSid)).entryList(QDir::Files);
    b.rig.connectivity.setOffline();

    const Outcome outcome = b.pass();
    QVERIFY(!outcome.online);
    QCOMPARE(outcome.left, QStringList{kSid});
    QCOMPARE(outcome.cancelsLeft, QStringList{kOther});
    QVERIFY(b.socket().frames().isEmpty());
    QVERIFY(!b.socket().session(kSid));
    QCOMPARE(QDir(b.folder(kSid)).entryList(QDir::Files), before);
    QVERIFY(QFileInfo::exists(b.archiver->partialPath(kSid)));
    QVERIFY(b.hasVoiceNote(kSid));
    QCOMPARE(pending_cancels::all(b.rig.context), QStringList{kOther});
}

// A service that refuses every socket: the first session waits its 120 s, reconnecting at a
// paced rate; the second session and the cancel are not tried in the same pass.
void TestPendingFinisher::silentServiceEndsThePass()
{
    Bench b;
    b.recordOffline(kSid, 3000, true, QString());
    b.recordOffline(kOther, 3000, true, QString());
    pending_cancels::keep(b.rig.context, QStringLiteral("cancelled-1"));
    fake::UploadSocketFaults faults;
    faults.refuseOpensForMs = 600000;
    b.socket().setFaults(faults);

    auto slot = b.start();
    for (int i = 0; i < 600 && !slot->has_value(); ++i) {
        QTest::qWait(5);
        b.rig.clock.advance(1s);
    }
    QTRY_VERIFY(slot->has_value());
    const Outcome outcome = **slot;
    QVERIFY(outcome.online);
    QVERIFY(outcome.finished.isEmpty());
    QCOMPARE(int(outcome.left.size()), 2);
    QCOMPARE(outcome.cancelsLeft, QStringList{QStringLiteral("cancelled-1")});
    const auto first = b.socket().session(outcome.left.first());
    QVERIFY(first);
    QVERIFY(first->connections.size() >= 2);              // it did try again
    QVERIFY(first->connections.size() <= 121);            // at most once a second
    QVERIFY(!b.socket().session(outcome.left.last()));    // never tried
    QVERIFY(!b.socket().session(QStringLiteral("cancelled-1")));
}

// A second run asked for while one is under way does not start another: both get one outcome.
void TestPendingFinisher::oneRunAtATime()
{
    Bench b;
    const QByteArray audio = b.recordOffline(kSid, kChunk + 10, true, QStringLiteral("Weekly sync"));
    auto first = b.start();
    auto second = b.start();
    QVERIFY(b.finisher->isRunning());
    QTRY_VERIFY(first->has_value() && second->has_value());
    QCOMPARE((*second)->finished, QStringList{kSid});
    QCOMPARE((*first)->finished, QStringList{kSid});
    // Handing the outcome to the one who joined leaves it in place.
    QCOMPARE(b.finisher->lastOutcome().finished, QStringList{kSid});
    QCOMPARE(int(b.socket().session(kSid)->connections.size()), 1);
    QCOMPARE(int(b.socket().session(kSid)->ends.size()), 1);
    QVERIFY(b.socket().audio(kSid) == audio);
}

QTEST_GUILESS_MAIN(TestPendingFinisher)
#include "test_pending_finisher.moc"
