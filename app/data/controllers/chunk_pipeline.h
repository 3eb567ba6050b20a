#pragma once
// The recorder's audio path from captured packets to the service's acknowledgement.
//
//   ChunkPipeline pipeline(sid, context, archiver, log, hooks);
//   pipeline.onPacket(pcm);              // each captured packet while recording
//   co_await pipeline.cutPartial();      // pause: the whole buffer becomes a chunk, not sent
//   co_await pipeline.uploadRemainingChunks();   // stop: last chunk, then re-send
//   co_await pipeline.drain();           // every queued write done
//   pipeline.onAck(type, chunkId);       // the socket's data responses
//
// Packets collect in a RAM buffer; every 882,000 bytes (18.375 s of 24 kHz mono 16-bit PCM) the
// first 882,000 are cut into a chunk "<socket session id>_<epoch ms>" (times strictly
// increasing). Disk work runs in call order on the pipeline's one writer thread: capture-tail
// appends (every 24,000 captured bytes), chunk files (tmp + rename), the tail reset with the
// bytes captured since the chunk, and the archive append. Chunks are written strictly in cut
// order: while one could not be written, the later ones wait in memory with it (so the chunk
// files on disk and the tail never overlap) and are tried again at each later cut, at stop and
// at the next acknowledgement. The local copy (the archive's partial) gets them in the same
// order: after a failed append the later chunks wait in memory behind it and are tried again at
// each commit, so a chunk never follows a missing one; whatever is still missing at stop leaves
// the partial marked incomplete. A write failure (file or local copy) is reported once per run
// of failures through `onWriteError`, naming its cause; the chunk stays pending from memory and
// is sent like the others.
//
// Re-send: every pending chunk is base64-encoded on a worker, one at a time, and handed to
// `send` as the text's ASCII bytes; a chunk already queued is not queued again; nothing is encoded while the socket is not
// connected (one `requestReconnect` instead), and encoding waits while the socket still holds
// more than 4 MB unsent. An acknowledgement removes the chunk and deletes its file.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace mirel {

struct RecordingContext;
class LocalRecordingArchiver;
class RecordingLogService;

class ChunkPipeline : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kChunkBytes = 882000;
    static constexpr qint64 kTailAppendBytes = 24000;
    static constexpr qint64 kMaxUnsentBytes = 4 * 1024 * 1024;

    struct Hooks {
        std::function<QString()> socketSessionId;              // chunk id prefix
        std::function<bool()> socketExists, isConnected;
        std::function<void()> requestReconnect;               // a reconnection without callback
        std::function<void(QString chunkId, QByteArray base64)> send; // base64: ASCII bytes
        std::function<void()> onCut;                           // the controller stores elapsed seconds
        std::function<void(QString reason)> onWriteError;      // once per run of failed writes
        std::function<qint64()> unsentBytes;                   // the socket's queued bytes; optional
    };

    ChunkPipeline(QString recorderSid, RecordingContext &context, LocalRecordingArchiver &archiver,
                  RecordingLogService &log, Hooks hooks);
    ~ChunkPipeline() override;

    // Appends a packet to the RAM buffer, feeds the capture tail and cuts full chunks.
    void onPacket(QByteArrayView pcm);
    // The whole RAM buffer as a chunk, written and pending but not sent now.
    QCoro::Task<> cutPartial();
    // Stop: the whole RAM buffer as the last chunk, then a re-send when anything is pending. The
    // local copy is closed with it (closeArchive).
    QCoro::Task<> uploadRemainingChunks();
    // Before the partial becomes the WAV: one more try at the chunks the local copy still lacks,
    // then nothing more is appended; what is still missing leaves the partial marked incomplete.
    QCoro::Task<> closeArchive();
    // Resumes once every write queued so far is done and its outcome applied.
    QCoro::Task<> drain();
    // Queues every pending chunk for sending (see above).
    void resendAll();
    // A data response of the socket: "chunk_received" with an id removes that chunk.
    void onAck(const QString &type, const QString &chunkId);
    // After a restart: the session's chunk files become the pending list (their ids kept), and
    // the capture tail becomes a first new partial chunk with an id above all of them.
    QCoro::Task<> restoreFromDisk();

    int pendingCount() const;
    QStringList pendingIds() const;
    qint64 ramBytes() const { return m_ram.size(); }

signals:
    void chunkWritten(QString chunkId, qint64 bytes);   // file committed
    void chunkAcked(QString chunkId);
    void allAcked();

private:
    struct Entry {
        QString id;
        qint64 timeMs = 0;
        qint64 size = 0;
        QByteArray bytes;   // held only while the file is not written
        bool written = false;
        bool full = false;   // cut at its full size (not a pause's, a stop's or a restored tail's)
    };
    struct Writer;
    struct CommitResult;

    void checkForFullChunk();
    Entry &cutChunk(qint64 bytes);
    QString formChunkId();
    // Queues a commit job: `entry` (if any) joins the writer's unwritten list, `ackedId` (if
    // any) is marked acknowledged; then the unwritten prefix is written and the tail brought
    // up to date with the current RAM buffer. `ackedUnwritten`: the acknowledged chunk was held
    // in memory (no longer in the pending list, still in the writer's).
    void queueCommit(std::optional<Entry> entry, QString ackedId, bool resendAfter = false,
                     bool ackedUnwritten = false, bool closeArchive = false);
    void applyCommit(const CommitResult &result);
    template <typename Job>
    void post(Job job);
    QCoro::Task<> pump();
    Entry *findPending(const QString &id);
    QString chunkPath(const QString &id) const;

    QString m_sid;
    RecordingContext &m_context;
    LocalRecordingArchiver &m_archiver;
    RecordingLogService &m_log;
    Hooks m_hooks;

    std::shared_ptr<Writer> m_writer;
    std::unique_ptr<QThreadPool> m_pool;

    QByteArray m_ram;
    QByteArray m_tailPending;   // captured bytes not yet handed to the tail
    QList<Entry> m_pending;
    QList<QString> m_sendQueue;
    QSet<QString> m_queued;
    bool m_pumping = false;
    bool m_writeFailing = false;
    bool m_archiveIncompleteSaid = false;
    qint64 m_lastMs = 0;
};

} // namespace mirel
