#include "data/controllers/chunk_pipeline.h"

#include "data/datasource/local/recording_log_service.h"
#include "data/services/local_recording_archiver.h"
#include "data/services/recording/recording_context.h"
#include "data/utils/audio_file_controller.h"
#include "engine/async.h"
#include "engine/clock.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QMetaObject>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <utility>

namespace mirel {

namespace {

const QString kChunkTag = QStringLiteral("CHUNK");
const QString kSocketTag = QStringLiteral("WS");

QCoro::Task<QByteArray> encodeOnWorker(QByteArray bytes)
{
    auto promise = std::make_shared<QPromise<QByteArray>>();
    QFuture<QByteArray> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, bytes = std::move(bytes)] {
        promise->addResult(bytes.toBase64());
        promise->finish();
    });
    co_return co_await future;
}

} // namespace

// State owned by the writer thread; only jobs of the pipeline's one-thread pool touch it.
struct ChunkPipeline::Writer {
    struct Unwritten {
        QString id;
        qint64 timeMs = 0;
        QByteArray bytes;
        bool acked = false;   // acknowledged before its file was written: no file needed
    };

    AudioFileController files;
    QString sid;
    QString partialPath;
    WriteGate gate;
    QList<Unwritten> unwritten;   // cut order; none of them has a file yet
    bool tailBroken = false;      // an append failed: no more appends until a reset
    // Chunks with a file (or acknowledged) not yet in the local copy, in cut order. Appends stop
    // at the first failure, so a later chunk never follows a missing one; the partial stays
    // marked incomplete until the backlog is in.
    QList<QByteArray> archiveBacklog;
    bool archiveBehind = false;   // this writer marked the partial incomplete
    bool archiveClosed = false;   // stop: the partial is about to become the WAV

    struct ArchiveOutcome {
        QString error;            // the append that failed
        bool caughtUp = false;    // a backlog is in: the partial is whole again
        qsizetype dropped = 0;    // chunks the local copy will not get
    };

    ArchiveOutcome archive(bool close)
    {
        ArchiveOutcome out;
        if (archiveClosed)
            return out;
        if (!archiveBehind && QFileInfo::exists(LocalRecordingArchiver::incompleteMarkPath(partialPath))) {
            // An earlier run stopped short: nothing may follow the gap it left.
            out.dropped = archiveBacklog.size();
            archiveBacklog.clear();
        }
        while (!archiveBacklog.isEmpty()) {
            QString error;
            if (!LocalRecordingArchiver::appendTo(partialPath, archiveBacklog.first(), gate, &error)) {
                if (!archiveBehind) {
                    archiveBehind = true;
                    if (!LocalRecordingArchiver::markIncomplete(partialPath))
                        qWarning().noquote() << QStringLiteral("[ChunkPipeline] The local copy could not be marked incomplete");
                }
                out.error = error;
                break;
            }
            archiveBacklog.removeFirst();
        }
        if (archiveBacklog.isEmpty() && archiveBehind) {
            archiveBehind = false;
            LocalRecordingArchiver::clearIncomplete(partialPath);
            out.caughtUp = true;
        }
        if (close) {
            // Chunks whose files were never written are not in it either.
            const qsizetype missing = archiveBacklog.size() + unwritten.size();
            if (missing > 0 && !archiveBehind && !LocalRecordingArchiver::markIncomplete(partialPath))
                qWarning().noquote() << QStringLiteral("[ChunkPipeline] The local copy could not be marked incomplete");
            archiveClosed = true;
            out.dropped += missing;
            archiveBacklog.clear();
        }
        return out;
    }

    void appendTail(QByteArrayView bytes)
    {
        if (tailBroken || bytes.isEmpty())
            return;
        try {
            files.appendTail(sid, bytes);
        } catch (const ChunkWriteError &error) {
            tailBroken = true;
            qWarning().noquote() << QStringLiteral("[ChunkPipeline] Capture tail not written: ") + error.reason();
        }
    }
};

struct ChunkPipeline::CommitResult {
    QStringList written;
    QString error;
    Writer::ArchiveOutcome archive;
    bool resendAfter = false;
};

ChunkPipeline::ChunkPipeline(QString recorderSid, RecordingContext &context,
                             LocalRecordingArchiver &archiver, RecordingLogService &log, Hooks hooks)
    : m_sid(std::move(recorderSid)), m_context(context), m_archiver(archiver), m_log(log),
      m_hooks(std::move(hooks)), m_writer(std::make_shared<Writer>(Writer{
                                     AudioFileController(context.documentsRoot, context.writeGate),
                                     m_sid, archiver.partialPath(m_sid), context.writeGate, {}, false})),
      m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setMaxThreadCount(1);
    m_pool->setExpiryTimeout(-1);
}

ChunkPipeline::~ChunkPipeline()
{
    m_pool->waitForDone();
}

template <typename Job>
void ChunkPipeline::post(Job job)
{
    m_pool->start(std::move(job));
}

QString ChunkPipeline::chunkPath(const QString &id) const
{
    return QDir(m_writer->files.getLocalPath(m_sid)).filePath(id + QStringLiteral(".raw"));
}

QString ChunkPipeline::formChunkId()
{
    const qint64 now = m_context.clock->now().toMSecsSinceEpoch();
    m_lastMs = std::max(now, m_lastMs + 1);
    QString prefix = m_hooks.socketSessionId ? m_hooks.socketSessionId() : QString();
    if (prefix.isEmpty())
        prefix = m_sid;
    return prefix + QLatin1Char('_') + QString::number(m_lastMs);
}

void ChunkPipeline::onPacket(QByteArrayView pcm)
{
    if (pcm.isEmpty())
        return;
    m_ram.append(pcm);
    m_tailPending.append(pcm);
    if (m_tailPending.size() >= kTailAppendBytes) {
        post([writer = m_writer, bytes = std::exchange(m_tailPending, {})] { writer->appendTail(bytes); });
    }
    checkForFullChunk();
}

void ChunkPipeline::checkForFullChunk()
{
    while (m_ram.size() >= kChunkBytes) {
        Entry &entry = cutChunk(kChunkBytes);
        entry.full = true;
        m_log.logData(kChunkTag, QStringLiteral("iOS chunk created"),
                      {{QStringLiteral("chunkId"), entry.id},
                       {QStringLiteral("sizeBytes"), QString::number(entry.size)}});
        queueCommit(entry, {}, true);
    }
}

ChunkPipeline::Entry &ChunkPipeline::cutChunk(qint64 bytes)
{
    Entry entry;
    entry.id = formChunkId();
    entry.timeMs = m_lastMs;
    entry.size = bytes;
    entry.bytes = m_ram.left(bytes);
    m_ram.remove(0, bytes);
    m_pending.append(std::move(entry));
    if (m_hooks.onCut)
        m_hooks.onCut();
    return m_pending.last();
}

void ChunkPipeline::queueCommit(std::optional<Entry> entry, QString ackedId, bool resendAfter, bool ackedUnwritten,
                                bool closeArchive)
{
    std::optional<Writer::Unwritten> unwritten;
    if (entry)
        unwritten = Writer::Unwritten{entry->id, entry->timeMs, entry->bytes, false};
    // The RAM buffer goes along only when the writer may have a chunk to write and then reset the
    // tail with it, and as a copy of its own (after a cut it is a packet or less): shared with the
    // job, the next packet would make the buffer copy itself and grow again from nothing.
    const bool mayWrite = entry || ackedUnwritten
                          || std::any_of(m_pending.cbegin(), m_pending.cend(), [](const Entry &e) { return !e.written; });
    QByteArray leftover = mayWrite ? QByteArray(m_ram.constData(), m_ram.size()) : QByteArray();
    QPointer<ChunkPipeline> self(this);
    post([self, writer = m_writer, unwritten = std::move(unwritten), ackedId = std::move(ackedId),
          leftover = std::move(leftover), mayWrite, unqueued = std::exchange(m_tailPending, {}), resendAfter,
          closeArchive] {
        CommitResult result;
        result.resendAfter = resendAfter;
        Writer &w = *writer;
        if (unwritten)
            w.unwritten.append(*unwritten);
        if (!ackedId.isEmpty()) {
            auto it = std::find_if(w.unwritten.begin(), w.unwritten.end(),
                                   [&](const Writer::Unwritten &u) { return u.id == ackedId; });
            if (it != w.unwritten.end())
                it->acked = true;
            else
                w.files.deleteChunkRawFile(w.sid, ackedId);
        }
        qsizetype done = 0;
        qint64 lastMs = 0;
        for (; done < w.unwritten.size(); ++done) {
            const Writer::Unwritten &u = w.unwritten.at(done);
            if (!u.acked) {
                try {
                    w.files.writeChunkFile(w.sid, u.id, u.bytes);
                } catch (const ChunkWriteError &error) {
                    result.error = error.reason();
                    break;
                }
                result.written << u.id;
            }
            // The local copy holds what the chunk files hold (the tail has the rest), in cut order.
            if (!w.archiveClosed)
                w.archiveBacklog.append(u.bytes);
            lastMs = u.timeMs;
        }
        if (done > 0 && mayWrite) {
            QByteArray rest;
            for (qsizetype i = done; i < w.unwritten.size(); ++i)
                rest += w.unwritten.at(i).bytes;
            rest += leftover;
            w.unwritten.remove(0, done);
            try {
                w.files.resetTail(w.sid, lastMs, rest);
                w.tailBroken = false;
            } catch (const ChunkWriteError &error) {
                // The old tail still starts after an older chunk; its readers drop the bytes of
                // the newer chunk files, so appending keeps it whole.
                qWarning().noquote() << QStringLiteral("[ChunkPipeline] Capture tail not reset: ") + error.reason();
                w.appendTail(unqueued);
            }
        } else {
            // Nothing written, or (never expected) written without the RAM buffer at hand: the
            // tail is appended to, which keeps it whole as after a failed reset.
            w.unwritten.remove(0, done);
            w.appendTail(unqueued);
        }
        result.archive = w.archive(closeArchive);
        if (!result.archive.error.isEmpty())
            qWarning().noquote() << QStringLiteral("[ChunkPipeline] Chunk not archived: ") + result.archive.error;
        if (self)
            QMetaObject::invokeMethod(self.data(), [self, result] {
                if (self)
                    self->applyCommit(result);
            }, Qt::QueuedConnection);
    });
}

void ChunkPipeline::applyCommit(const CommitResult &result)
{
    for (const QString &id : result.written) {
        Entry *entry = findPending(id);
        if (!entry)
            continue;
        entry->bytes.clear();
        entry->written = true;
        if (entry->full)
            m_log.log(kChunkTag, QStringLiteral("Chunk saved to disk: ") + id);
        emit chunkWritten(id, entry->size);
    }
    if (result.archive.caughtUp)
        m_log.log(kChunkTag, QStringLiteral("Local copy caught up"));
    if (result.archive.dropped > 0 && !std::exchange(m_archiveIncompleteSaid, true))
        m_log.logData(kChunkTag, QStringLiteral("Local copy incomplete"),
                      {{QStringLiteral("chunksMissing"), QString::number(result.archive.dropped)}});
    const QString error = !result.error.isEmpty() ? result.error : result.archive.error;
    if (!error.isEmpty()) {
        if (!m_writeFailing) {
            m_writeFailing = true;
            m_log.log(kChunkTag, (result.error.isEmpty() ? QStringLiteral("Chunk not archived: ")
                                                         : QStringLiteral("Chunk not saved to disk: ")) + error);
            if (m_hooks.onWriteError)
                m_hooks.onWriteError(QStringLiteral("Could not save the recording to disk: ") + error);
        }
    } else if (!result.written.isEmpty() || result.archive.caughtUp) {
        // Only a write that reached the disk ends a run of failures: a commit that had nothing to
        // write (an acknowledgement of a chunk held in memory) says nothing of it.
        m_writeFailing = false;
    }
    if (result.resendAfter)
        resendAll();
}

QCoro::Task<> ChunkPipeline::drain()
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    QPointer<ChunkPipeline> self(this);
    post([self, promise] {
        if (!self) {
            promise->finish();
            return;
        }
        // Queued behind every earlier job's outcome on the pipeline's thread.
        QMetaObject::invokeMethod(self.data(), [promise] { promise->finish(); }, Qt::QueuedConnection);
    });
    co_await future;
}

QCoro::Task<> ChunkPipeline::cutPartial()
{
    auto alive = lifeGuard(this);
    if (!m_ram.isEmpty()) {
        Entry &entry = cutChunk(m_ram.size());
        queueCommit(entry, {});
    } else if (m_writeFailing) {
        queueCommit(std::nullopt, {});
    }
    co_await drain();
}

QCoro::Task<> ChunkPipeline::uploadRemainingChunks()
{
    auto alive = lifeGuard(this);
    m_log.logData(kChunkTag, QStringLiteral("uploadRemainingChunks called"),
                  {{QStringLiteral("ramBytes"), QString::number(m_ram.size())},
                   {QStringLiteral("chunkListCount"), QString::number(m_pending.size())}});
    // Nothing is cut after this one: the local copy gets its last chunk and is closed, ready to
    // become the WAV.
    if (!m_ram.isEmpty()) {
        Entry &entry = cutChunk(m_ram.size());
        m_log.logData(kChunkTag, QStringLiteral("Saving final chunk to disk"),
                      {{QStringLiteral("chunkId"), entry.id},
                       {QStringLiteral("sizeBytes"), QString::number(entry.size)}});
        queueCommit(entry, {}, false, false, true);
    } else {
        m_log.log(kChunkTag, QStringLiteral("No remaining bytes in RAM to upload"));
        queueCommit(std::nullopt, {}, false, false, true);   // retries chunks still held in memory
    }
    co_await drain();
    if (!alive)
        co_return;
    if (!m_pending.isEmpty())
        resendAll();
}

QCoro::Task<> ChunkPipeline::closeArchive()
{
    queueCommit(std::nullopt, {}, false, false, true);
    co_await drain();
}

void ChunkPipeline::resendAll()
{
    if (!m_hooks.socketExists || !m_hooks.socketExists())
        return;
    if (!m_hooks.isConnected || !m_hooks.isConnected()) {
        if (m_hooks.requestReconnect)
            m_hooks.requestReconnect();
        return;
    }
    for (const Entry &entry : std::as_const(m_pending)) {
        if (m_queued.contains(entry.id))
            continue;
        m_queued.insert(entry.id);
        m_sendQueue.append(entry.id);
    }
    if (!m_pumping && !m_sendQueue.isEmpty())
        spawn(pump(), m_context.uncaught);
}

QCoro::Task<> ChunkPipeline::pump()
{
    auto alive = lifeGuard(this);
    m_pumping = true;
    while (!m_sendQueue.isEmpty()) {
        while (m_hooks.unsentBytes && m_hooks.unsentBytes() > kMaxUnsentBytes) {
            co_await delay(*m_context.clock, std::chrono::milliseconds(100));
            if (!alive)
                co_return;
        }
        if (!m_hooks.socketExists || !m_hooks.socketExists() || !m_hooks.isConnected
            || !m_hooks.isConnected()) {
            // Whatever is left goes out with the next trigger after the reconnection.
            m_sendQueue.clear();
            m_queued.clear();
            if (m_hooks.socketExists && m_hooks.socketExists() && m_hooks.requestReconnect)
                m_hooks.requestReconnect();
            break;
        }
        const QString id = m_sendQueue.takeFirst();
        const Entry *entry = findPending(id);
        if (!entry) {
            m_queued.remove(id);
            continue;
        }
        QByteArray text;
        if (entry->written) {
            auto task = base64OfFile(chunkPath(id), entry->size);   // whole samples only
            text = co_await std::move(task);
        } else {
            auto task = encodeOnWorker(entry->bytes);
            text = co_await std::move(task);
        }
        if (!alive)
            co_return;
        m_queued.remove(id);
        if (text.isEmpty() || !findPending(id))
            continue;   // acknowledged (and deleted) meanwhile
        if (m_hooks.socketExists && m_hooks.socketExists() && m_hooks.send)
            m_hooks.send(id, std::move(text));
    }
    m_pumping = false;
}

void ChunkPipeline::onAck(const QString &type, const QString &chunkId)
{
    if (type != QLatin1String("chunk_received") || chunkId.isEmpty())
        return;
    m_log.log(kSocketTag, QStringLiteral("Chunk ACK received: ") + chunkId);
    if (m_pending.isEmpty())
        return;
    const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                 [&](const Entry &e) { return e.id == chunkId; });
    const bool wasPending = it != m_pending.end();
    const bool heldInMemory = wasPending && !it->written;
    if (wasPending)
        m_pending.erase(it);
    // The file goes (or, for a chunk held in memory, counts as committed) in write order.
    queueCommit(std::nullopt, chunkId, false, heldInMemory);
    if (wasPending) {
        emit chunkAcked(chunkId);
        if (m_pending.isEmpty())
            emit allAcked();
    }
}

QCoro::Task<> ChunkPipeline::restoreFromDisk()
{
    auto alive = lifeGuard(this);
    struct Cut {
        QString chunkId;
        qint64 from = 0;
        qint64 to = 0;
    };
    struct Found {
        QList<AudioFileController::ChunkFile> files;
        AudioFileController::RecoveredTail tail;
        QList<Cut> cuts;   // torn chunk files cut back to whole samples
    };
    auto promise = std::make_shared<QPromise<Found>>();
    QFuture<Found> future = promise->future();
    promise->start();
    post([writer = m_writer, promise] {
        Found found;
        found.files = writer->files.listChunkFiles(writer->sid);
        found.tail = writer->files.recoverTail(writer->sid);
        // A chunk file left with half a sample at its end would shift every later sample at the
        // service by a byte: only its whole samples are kept (and sent), an empty one goes.
        for (auto it = found.files.begin(); it != found.files.end();) {
            if (it->size % 2 == 0) {
                ++it;
                continue;
            }
            const qint64 whole = it->size & ~qint64(1);
            found.cuts.append({it->chunkId, it->size, whole});
            QFile file(it->path);
            if (whole == 0 ? !file.remove() : !file.resize(whole))
                qWarning().noquote() << QStringLiteral("[ChunkPipeline] Torn chunk file not cut: ") + file.errorString();
            if (whole == 0) {
                it = found.files.erase(it);
                continue;
            }
            it->size = whole;
            ++it;
        }
        qint64 newest = found.tail.lastChunkMs;
        for (const auto &file : std::as_const(found.files))
            newest = std::max(newest, file.timeMs);
        if (newest > found.tail.lastChunkMs) {
            // Killed between a chunk's rename and the tail reset: settle the tail now, so it no
            // longer depends on that chunk's file staying on disk.
            try {
                writer->files.resetTail(writer->sid, newest, found.tail.pcm);
            } catch (const ChunkWriteError &error) {
                qWarning().noquote() << QStringLiteral("[ChunkPipeline] Capture tail not reset: ") + error.reason();
            }
        }
        promise->addResult(std::move(found));
        promise->finish();
    });
    const Found found = co_await future;
    if (!alive)
        co_return;
    for (const Cut &cut : found.cuts)
        m_log.logData(kChunkTag, QStringLiteral("Torn chunk cut to whole samples"),
                      {{QStringLiteral("chunkId"), cut.chunkId}, {QStringLiteral("fromBytes"), QString::number(cut.from)},
                       {QStringLiteral("toBytes"), QString::number(cut.to)}});
    if (found.tail.tornBytes > 0)
        m_log.logData(kChunkTag, QStringLiteral("Torn capture tail cut to whole samples"),
                      {{QStringLiteral("keptBytes"), QString::number(found.tail.pcm.size())},
                       {QStringLiteral("cutBytes"), QString::number(found.tail.tornBytes)}});
    for (const auto &file : found.files) {
        if (findPending(file.chunkId))
            continue;
        Entry entry;
        entry.id = file.chunkId;
        entry.timeMs = file.timeMs;
        entry.size = file.size;
        entry.written = true;
        m_pending.append(std::move(entry));
        m_lastMs = std::max(m_lastMs, file.timeMs);
    }
    m_lastMs = std::max(m_lastMs, found.tail.lastChunkMs);
    if (!found.tail.pcm.isEmpty()) {
        Entry entry;
        entry.id = formChunkId();
        entry.timeMs = m_lastMs;
        entry.size = found.tail.pcm.size();
        entry.bytes = found.tail.pcm;
        m_pending.append(entry);
        queueCommit(entry, {});
    }
    co_await drain();
}

int ChunkPipeline::pendingCount() const
{
    return int(m_pending.size());
}

QStringList ChunkPipeline::pendingIds() const
{
    QStringList ids;
    for (const Entry &entry : m_pending)
        ids << entry.id;
    return ids;
}

ChunkPipeline::Entry *ChunkPipeline::findPending(const QString &id)
{
    for (Entry &entry : m_pending)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

} // namespace mirel
