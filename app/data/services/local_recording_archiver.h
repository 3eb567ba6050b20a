#pragma once
// The local copy of every live recording, kept on the user's disk whatever the upload does.
//
//   <Documents>/Mirel Recordings/                     finished recordings (WAV)
//   <Documents>/Mirel Recordings/.partials/<sid>.pcm   a session's PCM so far (16-bit LE, mono,
//                                                      24 kHz, chunks in write order, no header)
//
//   LocalRecordingArchiver archiver(context);        // or LocalRecordingArchiver::of(engine)
//   co_await archiver.appendChunk(sid, pcm);          // each chunk, in order
//   auto wav = co_await archiver.finalize(sid);       // stop: "<title> - 2026-03-02 10-00.wav"
//   co_await archiver.discard(sid);                   // cancel
//
// Every operation reports its own failures on the console and never throws. Files are written
// on the archiver's one writer thread, in the order the operations were called, in pieces of at
// most 64 KiB, each asked of the context's write gate first; the partial is copied into the WAV
// as a stream, never held in memory. Stores are read on the calling (GUI) thread only; nothing
// after a write touches the archiver, so one may go while its callers still wait. The static
// cores `appendTo` and `writeWav` touch no store and may run on any thread (the chunk
// pipeline's writer calls `appendTo`).
//
// The WAV is written beside the partial as "<sid>.wav.part" and moved into the recordings
// folder only when whole, so a killed process never leaves a torn WAV there.
//
// A partial left at an odd size (a torn append) is cut back to a whole sample before the next
// append and the WAV holds whole samples only. A failed append leaves the partial as it was
// before it. A writer whose append failed marks the partial incomplete ("<sid>.pcm.incomplete"
// beside it) until it has caught up; a chunk never follows a missing one, and a partial still
// marked when it is finalised becomes "<title> - YYYY-MM-DD HH-mm (incomplete).wav". Names never overwrite: a taken name gets " (<last 6 of the session id>)", then
// " (2)", " (3)", ... before ".wav".

#include "data/services/recording/recording_context.h"
#include "ground/records/recording_session.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QThreadPool;

namespace mirel {

namespace engine {
class Engine;
}

class LocalRecordingArchiver {
public:
    static constexpr qint64 kPieceBytes = 64 * 1024;   // largest single write
    static constexpr int kHeaderBytes = 44;

    explicit LocalRecordingArchiver(RecordingContext &context);
    ~LocalRecordingArchiver();   // waits for writes under way
    LocalRecordingArchiver(const LocalRecordingArchiver &) = delete;
    LocalRecordingArchiver &operator=(const LocalRecordingArchiver &) = delete;

    // The engine's archiver, over RecordingContext::of(engine), made on first use.
    static LocalRecordingArchiver &of(engine::Engine &engine);

    QString recordingsFolder() const;
    QString partialsFolder() const;
    QString partialPath(const QString &sid) const;

    // The recordings folder, created with its parents when missing.
    QCoro::Task<QString> ensureFolder();
    // Appends `bytes` to the session's partial (folder and file made when missing). Nothing
    // for an empty id or empty bytes; an id that is not a plain name is refused.
    QCoro::Task<> appendChunk(QString sid, QByteArray bytes);
    // Turns the session's partial into a WAV named from its stored title and creation time and
    // deletes the partial. Answers the WAV's path, or none when nothing was written (no id, no
    // partial, an empty partial, which is deleted, or a failure, which leaves the partial).
    QCoro::Task<std::optional<QString>> finalize(QString sid);
    // Deletes the session's partial when there is one.
    QCoro::Task<> discard(QString sid);
    // Opens the recordings folder in the desktop's file browser (`xdg-open <folder>`, no shell);
    // true when that exits with 0.
    QCoro::Task<bool> openFolder();
    // The session ids that still have a partial, sorted.
    QStringList leftoverPartials() const;

    // Thread-safe cores. Each answers false/none with `*error` set on failure.
    static bool appendTo(const QString &partialPath, QByteArrayView bytes, const WriteGate &gate,
                         QString *error);
    // Writes `<folder>/<free name>.wav` from the partial (whose file name is the session id,
    // which gives the collision suffix) and deletes the partial. An empty partial is deleted
    // and answers none without an error.
    static std::optional<QString> writeWav(const QString &partialPath, const QString &folder,
                                           const QString &baseName, const WriteGate &gate,
                                           QString *error);

    // The mark of a partial that misses chunks (see above); thread-safe.
    static QString incompleteMarkPath(const QString &partialPath);
    static bool markIncomplete(const QString &partialPath);
    static void clearIncomplete(const QString &partialPath);
    static constexpr const char *kIncompleteSuffix = " (incomplete)";

    // Pure. The title part: "Recording" for a blank title, then the forbidden characters (\ / : * ? "
    // < > | newline, carriage return, tab, NUL) become blanks, blank runs one blank, trimmed, at most 100
    // characters, and fewer whole ones where 100 would not fit a file name's 255 bytes.
    static QString sanitizeTitle(const QString &title);
    // "<title part> - YYYY-MM-DD HH-mm" from the stored record, or "Recording" at `nowLocal`.
    static QString baseName(const std::optional<SessionMetadata> &session, const QDateTime &nowLocal);
    // attempt 0: "<base>.wav"; 1: "<base> (<last 6 of sid>).wav"; n >= 2: "<base> (<last 6>) (n).wav".
    static QString candidateName(const QString &baseName, const QString &sid, int attempt);
    static QByteArray wavHeader(quint64 dataLength);

private:
    RecordingContext &m_context;
    std::unique_ptr<QThreadPool> m_writer;   // one thread: writes run in the order they were asked
};

} // namespace mirel
