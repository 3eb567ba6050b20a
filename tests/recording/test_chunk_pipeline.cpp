// The chunk pipeline: captured packets cut into 882,000-byte chunks that are written, archived
// and acknowledged in order; the capture tail that keeps what no chunk holds yet; the partial
// chunks of pause, stop and restore; a disk that refuses writes; and the re-send's rules (no
// encoding while disconnected, no chunk queued twice, back-pressure from the socket).
#include "data/controllers/chunk_pipeline.h"
#include "data/datasource/local/recording_log_service.h"
#include "data/services/local_recording_archiver.h"
#include "data/utils/audio_file_controller.h"
#include "recording/recording_rig.h"
#include "recording/write_fixtures.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include <numeric>

using namespace mirel;
using mirel::test::readAll;
using namespace std::chrono_literals;
using mirel::test::pcm;
using mirel::test::RecordingGate;

namespace {

const QString kSid = QStringLiteral("rec-5c1e");
constexpr qint64 kChunk = ChunkPipeline::kChunkBytes;

// A pipeline over the rig with a scripted socket.
struct Bench {
    test::RecordingRig rig{false};
    RecordingGate gate;
    std::unique_ptr<LocalRecordingArchiver> archiver;
    std::unique_ptr<RecordingLogService> log;
    std::unique_ptr<ChunkPipeline> pipeline;
    bool exists = true;
    bool connected = true;
    qint64 unsent = 0;
    int reconnects = 0;
    QStringList writeErrors;
    QList<QPair<QString, QString>> sent;   // chunk id, base64

    Bench()
    {
        rig.context.writeGate = gate.gate();
        archiver = std::make_unique<LocalRecordingArchiver>(rig.context);
        log = std::make_unique<RecordingLogService>(rig.context);
        pipeline = make();
    }

    std::unique_ptr<ChunkPipeline> make()
    {
        ChunkPipeline::Hooks hooks;
        hooks.socketSessionId = [] { return QStringLiteral("sock9"); };
        hooks.socketExists = [this] { return exists; };
        hooks.isConnected = [this] { return connected; };
        hooks.requestReconnect = [this] { ++reconnects; };
        hooks.send = [this](QString id, QString text) { sent.append({id, text}); };
        hooks.onWriteError = [this](QString reason) { writeErrors << reason; };
        hooks.unsentBytes = [this] { return unsent; };
        return std::make_unique<ChunkPipeline>(kSid, rig.context, *archiver, *log, std::move(hooks));
    }

    QString folder() const { return QDir(rig.documentsDir()).filePath(QStringLiteral("audio_raw/") + kSid); }
    QString chunkPath(const QString &id) const { return QDir(folder()).filePath(id + QStringLiteral(".raw")); }
    QByteArray tail() const { return readAll(QDir(folder()).filePath(QStringLiteral("capture.tail"))); }
    QByteArray archived() const { return readAll(archiver->partialPath(kSid)); }

    // Feeds `bytes` in packets of `packet` bytes (the last one shorter), whole samples as captured.
    void feed(const QByteArray &bytes, qint64 packet = 4802)
    {
        for (qint64 at = 0; at < bytes.size(); at += packet)
            pipeline->onPacket(QByteArrayView(bytes).sliced(at, std::min(packet, bytes.size() - at)));
    }
    void drain() { test::await(pipeline->drain()); }
};

QByteArray tailPcm(const QByteArray &tail) { return tail.mid(AudioFileController::kTailHeaderBytes); }
qint64 tailHeaderMs(const QByteArray &tail)
{
    return qFromLittleEndian<qint64>(tail.constData() + 8);
}

void verifyIncreasing(const QStringList &ids)
{
    for (qsizetype i = 1; i < ids.size(); ++i)
        QVERIFY2(AudioFileController::timeOfChunkId(ids[i]) > AudioFileController::timeOfChunkId(ids[i - 1]),
                 qPrintable(ids.join(u' ')));
}

} // namespace

class TestChunkPipeline : public QObject {
    Q_OBJECT

private slots:
    void fullChunksWrittenArchivedSentAndAcked();
    void partialChunkAtPauseIsWrittenNotSent();
    void lastChunkAtStopIsSent();
    void tailKeepsWhatNoChunkHolds();
    void restoreFromDisk_data();
    void restoreFromDisk();
    void refusedWritesKeepChunksInMemory();
    void ackOfChunkHeldInMemoryCommitsIt();
    void resendRules();
    void sessionLogLines();
};

// Three full chunks cut at one frozen millisecond: three files with the right bytes in order,
// the archive holding them in order, ids strictly increasing, sent in order by one trigger once
// connected, and acks that delete the files.
void TestChunkPipeline::fullChunksWrittenArchivedSentAndAcked()
{
    Bench b;
    QSignalSpy written(b.pipeline.get(), &ChunkPipeline::chunkWritten);
    QSignalSpy allAcked(b.pipeline.get(), &ChunkPipeline::allAcked);
    b.connected = false;
    const QByteArray input = pcm(3 * kChunk + 5000);
    b.feed(input);
    b.drain();
    QCOMPARE(b.reconnects, 3);   // each cut's trigger asked for the socket
    b.connected = true;
    b.pipeline->resendAll();

    const QStringList ids = b.pipeline->pendingIds();
    QCOMPARE(ids.size(), 3);
    QCOMPARE(written.size(), 3);
    verifyIncreasing(ids);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(ids[i].startsWith(QStringLiteral("sock9_")));
        QCOMPARE(readAll(b.chunkPath(ids[i])), input.mid(i * kChunk, kChunk));
    }
    QCOMPARE(b.archived(), input.left(3 * kChunk));
    QCOMPARE(b.pipeline->ramBytes(), 5000);

    QTRY_COMPARE(b.sent.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(b.sent[i].first, ids[i]);
        QCOMPARE(b.sent[i].second, QString::fromLatin1(input.mid(i * kChunk, kChunk).toBase64()));
    }

    b.pipeline->onAck(QStringLiteral("session_paused"), ids[0]);   // not an ack
    b.pipeline->onAck(QStringLiteral("chunk_received"), ids[1]);
    b.drain();
    QCOMPARE(b.pipeline->pendingIds(), (QStringList{ids[0], ids[2]}));
    QVERIFY(!QFile::exists(b.chunkPath(ids[1])));
    QVERIFY(QFile::exists(b.chunkPath(ids[0])));

    b.pipeline->onAck(QStringLiteral("chunk_received"), ids[0]);
    b.pipeline->onAck(QStringLiteral("chunk_received"), ids[2]);
    b.drain();
    QCOMPARE(b.pipeline->pendingCount(), 0);
    QCOMPARE(allAcked.size(), 1);
    QVERIFY(!QFile::exists(b.chunkPath(ids[0])));
    QVERIFY(!QFile::exists(b.chunkPath(ids[2])));
}

void TestChunkPipeline::partialChunkAtPauseIsWrittenNotSent()
{
    Bench b;
    const QByteArray input = pcm(100000);
    b.feed(input);
    test::await(b.pipeline->cutPartial());
    QCOMPARE(b.pipeline->pendingCount(), 1);
    const QString id = b.pipeline->pendingIds().constFirst();
    QCOMPARE(readAll(b.chunkPath(id)), input);
    QCOMPARE(b.archived(), input);
    QCOMPARE(b.pipeline->ramBytes(), 0);
    QCOMPARE(tailPcm(b.tail()), QByteArray());   // nothing captured after the partial
    QCOMPARE(tailHeaderMs(b.tail()), AudioFileController::timeOfChunkId(id));
    QCoreApplication::processEvents();
    QVERIFY(b.sent.isEmpty());
    QCOMPARE(b.reconnects, 0);

    // The next trigger carries it.
    b.pipeline->resendAll();
    QTRY_COMPARE(b.sent.size(), 1);
    QCOMPARE(b.sent[0].first, id);
}

void TestChunkPipeline::lastChunkAtStopIsSent()
{
    Bench b;
    const QByteArray input = pcm(kChunk + 30000);
    b.feed(input);
    // The full chunk's commit (and the send it triggers) lands before the stop, as it does while
    // recording: a stop in the same instant would trigger a second round of sends of both chunks,
    // which could still be going on when the second stop below is counted.
    b.drain();
    test::await(b.pipeline->uploadRemainingChunks());
    const QStringList ids = b.pipeline->pendingIds();
    QCOMPARE(ids.size(), 2);
    QCOMPARE(readAll(b.chunkPath(ids[1])), input.mid(kChunk));
    QCOMPARE(b.archived(), input);
    const auto sentIds = [&b] {
        QStringList out;
        for (const auto &s : b.sent)
            out << s.first;
        return out;
    };
    QTRY_VERIFY(sentIds().contains(ids[1]));
    QVERIFY(sentIds().contains(ids[0]));

    // A second stop with nothing left only sends again. The last chunk was the last one queued,
    // so nothing of the first stop is still on its way.
    b.sent.clear();
    test::await(b.pipeline->uploadRemainingChunks());
    QCOMPARE(b.pipeline->pendingIds(), ids);
    QTRY_COMPARE(b.sent.size(), 2);
}

// Every 24,000 captured bytes reach the tail; a cut rewrites it with only what follows the chunk.
void TestChunkPipeline::tailKeepsWhatNoChunkHolds()
{
    Bench b;
    const QByteArray input = pcm(kChunk + 50000);
    b.feed(input.left(48000), 4800);
    b.drain();
    QCOMPARE(tailPcm(b.tail()), input.left(48000));
    QCOMPARE(tailHeaderMs(b.tail()), 0);

    b.feed(input.mid(48000), 4800);
    b.drain();
    const QString id = b.pipeline->pendingIds().constFirst();
    QCOMPARE(tailHeaderMs(b.tail()), AudioFileController::timeOfChunkId(id));
    // What the tail holds is the start of what followed the chunk, whole samples of it.
    const QByteArray after = input.mid(kChunk);
    const QByteArray held = tailPcm(b.tail());
    QVERIFY(after.size() - held.size() < ChunkPipeline::kTailAppendBytes);
    QCOMPARE(held, after.left(held.size()));
}

void TestChunkPipeline::restoreFromDisk_data()
{
    QTest::addColumn<QList<qint64>>("chunkSizes");   // chunk files at 1000, 2000, ... ms
    QTest::addColumn<int>("chunksInTail");           // the newest chunks the tail still starts with
    QTest::addColumn<qint64>("tailBytes");           // captured after the newest chunk
    QTest::addColumn<bool>("strayTmp");

    QTest::newRow("tail only") << QList<qint64>{} << 0 << qint64(30000) << false;
    QTest::newRow("chunks and tail") << QList<qint64>{kChunk, 60000} << 0 << qint64(12000) << false;
    QTest::newRow("killed between rename and tail reset") << QList<qint64>{kChunk, kChunk} << 1 << qint64(24000) << false;
    QTest::newRow("killed in a chunk write") << QList<qint64>{kChunk} << 0 << qint64(40000) << true;
    QTest::newRow("chunks, no tail") << QList<qint64>{50000} << 0 << qint64(0) << false;
}

// A restart finds chunk files and a tail: the files become the pending list with their ids, the
// tail's bytes a new chunk with a later id, and no byte ends up twice or nowhere, also over a
// second restart.
void TestChunkPipeline::restoreFromDisk()
{
    QFETCH(QList<qint64>, chunkSizes);
    QFETCH(int, chunksInTail);
    QFETCH(qint64, tailBytes);
    QFETCH(bool, strayTmp);

    Bench b;
    AudioFileController files(b.rig.context.documentsRoot, {});
    QByteArray all = pcm(std::accumulate(chunkSizes.begin(), chunkSizes.end(), qint64(0)) + tailBytes, 0x1234);
    QStringList oldIds;
    qint64 at = 0;
    for (int i = 0; i < chunkSizes.size(); ++i) {
        oldIds << QStringLiteral("sock1_%1").arg(1000 * (i + 1));
        files.writeChunkFile(kSid, oldIds.last(), QByteArrayView(all).sliced(at, chunkSizes[i]));
        at += chunkSizes[i];
    }
    const int committed = int(chunkSizes.size()) - chunksInTail;
    qint64 tailStart = 0;
    for (int i = 0; i < committed; ++i)
        tailStart += chunkSizes[i];
    if (tailBytes > 0 || chunksInTail > 0)
        files.resetTail(kSid, committed > 0 ? 1000 * committed : 0, QByteArrayView(all).sliced(tailStart));
    if (strayTmp) {
        QFile tmp(QDir(b.folder()).filePath(QStringLiteral("sock1_9000.raw.tmp")));
        QVERIFY(tmp.open(QIODevice::WriteOnly));
        tmp.write("half");
    }

    test::await(b.pipeline->restoreFromDisk());
    const QStringList ids = b.pipeline->pendingIds();
    QCOMPARE(ids.mid(0, oldIds.size()), oldIds);
    QCOMPARE(ids.size(), oldIds.size() + (tailBytes > 0 ? 1 : 0));
    verifyIncreasing(ids);
    QByteArray joined;
    for (const QString &id : ids)
        joined += readAll(b.chunkPath(id));
    QCOMPARE(joined, all);
    QVERIFY(QDir(b.folder()).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());
    if (tailBytes > 0)
        QCOMPARE(b.archived(), all.right(tailBytes));   // older chunks were archived when cut

    // Recording goes on after the restore, then the process dies and comes back once more.
    const QByteArray more = pcm(30000, 0x777);
    b.feed(more, 4800);
    b.drain();
    b.pipeline.reset();
    b.pipeline = b.make();
    test::await(b.pipeline->restoreFromDisk());
    const QStringList again = b.pipeline->pendingIds();
    QCOMPARE(again.mid(0, ids.size()), ids);
    verifyIncreasing(again);
    joined.clear();
    for (const QString &id : again)
        joined += readAll(b.chunkPath(id));
    QCOMPARE(joined, all + more.left(24000));   // the tail had the first 24,000 of them
}

// A disk that refuses chunk files: the cut goes on, the chunk stays pending from memory (and is
// sent from there), the tail keeps its bytes, one error is reported for the whole run, and the
// next cut after the disk frees writes every held chunk in order.
void TestChunkPipeline::refusedWritesKeepChunksInMemory()
{
    Bench b;
    b.gate.failSite = WriteSite::chunkFile;
    const QByteArray input = pcm(3 * kChunk + 1000);
    b.feed(input.left(2 * kChunk + 500));
    b.drain();
    QCOMPARE(b.pipeline->pendingCount(), 2);
    QCOMPARE(b.writeErrors, QStringList{QStringLiteral("Could not save the recording to disk: No space left on device")});
    const QStringList ids = b.pipeline->pendingIds();
    QVERIFY(!QFile::exists(b.chunkPath(ids[0])));
    QVERIFY(!QFile::exists(b.chunkPath(ids[1])));
    QVERIFY(b.archived().isEmpty());
    // The tail is the only durable copy: it still holds everything captured.
    const QByteArray held = tailPcm(b.tail());
    QCOMPARE(held, input.left(held.size()));
    QVERIFY(held.size() > 2 * kChunk - ChunkPipeline::kTailAppendBytes);
    const auto sentText = [&b](const QString &id) {
        for (const auto &s : b.sent)
            if (s.first == id)
                return s.second;
        return QString();
    };
    QTRY_VERIFY(!sentText(ids[1]).isEmpty());
    QCOMPARE(sentText(ids[0]), QString::fromLatin1(input.left(kChunk).toBase64()));

    {
        QMutexLocker lock(&b.gate.mutex);
        b.gate.failSite.reset();
    }
    b.feed(input.mid(2 * kChunk + 500));
    b.drain();
    const QStringList all = b.pipeline->pendingIds();
    QCOMPARE(all.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(readAll(b.chunkPath(all[i])), input.mid(i * kChunk, kChunk));
    QCOMPARE(b.archived(), input.left(3 * kChunk));
    QCOMPARE(tailPcm(b.tail()), input.mid(3 * kChunk));
    QCOMPARE(b.writeErrors.size(), 1);

    // A new run of failures is reported again.
    {
        QMutexLocker lock(&b.gate.mutex);
        b.gate.failSite = WriteSite::chunkFile;
        b.gate.seenAtSite = 0;
    }
    test::await(b.pipeline->cutPartial());
    QCOMPARE(b.writeErrors.size(), 2);
}

// The service acknowledges a chunk the disk refused: it is committed as if written (the tail
// moves past it), so a restart does not bring its bytes back under a new id.
void TestChunkPipeline::ackOfChunkHeldInMemoryCommitsIt()
{
    Bench b;
    b.gate.failSite = WriteSite::chunkFile;
    const QByteArray input = pcm(kChunk + 2000);
    b.feed(input);
    b.drain();
    const QString id = b.pipeline->pendingIds().constFirst();
    b.pipeline->onAck(QStringLiteral("chunk_received"), id);
    b.drain();
    QCOMPARE(b.pipeline->pendingCount(), 0);
    QCOMPARE(tailHeaderMs(b.tail()), AudioFileController::timeOfChunkId(id));
    QCOMPARE(tailPcm(b.tail()), input.mid(kChunk));
    QCOMPARE(b.archived(), input.left(kChunk));

    b.pipeline.reset();
    {
        QMutexLocker lock(&b.gate.mutex);
        b.gate.failSite.reset();
    }
    b.pipeline = b.make();
    test::await(b.pipeline->restoreFromDisk());
    const QStringList ids = b.pipeline->pendingIds();
    QCOMPARE(ids.size(), 1);
    QVERIFY(AudioFileController::timeOfChunkId(ids[0]) > AudioFileController::timeOfChunkId(id));
    QCOMPARE(readAll(b.chunkPath(ids[0])), input.mid(kChunk));
}

// Nothing is encoded while the socket is not connected (one reconnection asked per trigger, none
// without a socket); a chunk still queued is not queued again; a full socket holds encoding back.
void TestChunkPipeline::resendRules()
{
    Bench b;
    b.connected = false;
    b.feed(pcm(kChunk));
    b.drain();
    QCOMPARE(b.reconnects, 1);
    QCoreApplication::processEvents();
    QVERIFY(b.sent.isEmpty());

    b.exists = false;
    b.pipeline->resendAll();
    QCOMPARE(b.reconnects, 1);

    // The two triggers come while the chunk waits in the queue behind a full socket (on the
    // virtual clock): otherwise a fast encoder may send it before the second trigger, which then
    // rightly sends it again.
    b.exists = true;
    b.connected = true;
    b.unsent = ChunkPipeline::kMaxUnsentBytes + 1;
    b.pipeline->resendAll();
    b.pipeline->resendAll();
    b.unsent = 0;
    b.rig.clock.advance(100ms);
    QTRY_COMPARE(b.sent.size(), 1);
    QTest::qWait(50);
    QCOMPARE(b.sent.size(), 1);
    b.pipeline->resendAll();   // after the send: a new trigger sends it again
    QTRY_COMPARE(b.sent.size(), 2);
    QCOMPARE(b.sent[0].first, b.sent[1].first);

    b.unsent = ChunkPipeline::kMaxUnsentBytes + 1;
    b.pipeline->resendAll();
    b.rig.clock.advance(1s);
    QTest::qWait(50);
    QCOMPARE(b.sent.size(), 2);
    b.unsent = 0;
    b.rig.clock.advance(100ms);
    QTRY_COMPARE(b.sent.size(), 3);
}

// The pipeline's lines in the session log, in the order things happened.
void TestChunkPipeline::sessionLogLines()
{
    Bench b;
    b.connected = false;
    test::await(b.log->startSession(kSid));
    b.feed(pcm(kChunk + 1000));
    b.drain();
    test::await(b.pipeline->cutPartial());   // a pause
    b.feed(pcm(600));
    b.drain();
    test::await(b.pipeline->uploadRemainingChunks());
    const QStringList ids = b.pipeline->pendingIds();
    QCOMPARE(ids.size(), 3);
    b.pipeline->onAck(QStringLiteral("chunk_received"), ids[0]);
    test::await(b.pipeline->uploadRemainingChunks());
    b.log->flush();

    const QString text = QString::fromUtf8(readAll(b.log->getLogFilePath(kSid)));
    const QStringList expected{
        QStringLiteral("[CHUNK] iOS chunk created | chunkId=%1, sizeBytes=882000").arg(ids[0]),
        QStringLiteral("[CHUNK] Chunk saved to disk: %1").arg(ids[0]),
        QStringLiteral("[CHUNK] uploadRemainingChunks called | ramBytes=600, chunkListCount=2"),
        QStringLiteral("[CHUNK] Saving final chunk to disk | chunkId=%1, sizeBytes=600").arg(ids[2]),
        QStringLiteral("[WS] Chunk ACK received: %1").arg(ids[0]),
        QStringLiteral("[CHUNK] uploadRemainingChunks called | ramBytes=0, chunkListCount=2"),
        QStringLiteral("[CHUNK] No remaining bytes in RAM to upload"),
    };
    // Only a full chunk's write is said: the pause's and the stop's chunks are not.
    QCOMPARE(text.count(QStringLiteral("Chunk saved to disk")), 1);
    qsizetype at = 0;
    for (const QString &line : expected) {
        const qsizetype found = text.indexOf(line, at);
        QVERIFY2(found >= 0, qPrintable(line + QStringLiteral("\n--- in ---\n") + text));
        at = found + line.size();
    }
}

QTEST_MAIN(TestChunkPipeline)
#include "test_chunk_pipeline.moc"
