#pragma once
// The recorder's chunk store on disk: one folder per recording session,
//
//   <Documents>/audio_raw/<sid>/<chunk id>.raw   one cut chunk, exactly its PCM, no header
//   <Documents>/audio_raw/<sid>/capture.tail     "MRLTAIL1" + int64 LE lastChunkMs, then the PCM
//                                                captured since the chunk of that time
//
// where <sid> is the recorder's own session id and a chunk id is "<socket session id>_<epoch ms>".
//
//   AudioFileController files(documentsRoot, context.writeGate);
//   files.writeChunkFile(sid, chunkId, pcm);          // throws ChunkWriteError
//   files.appendTail(sid, packetBytes);                // throws ChunkWriteError
//   files.resetTail(sid, timeOfChunkId(chunkId), leftover);
//   auto chunks = files.listChunkFiles(sid);           // at restore: oldest first
//   auto tail = files.recoverTail(sid);                // PCM not in any chunk file
//
// Every write goes to a "*.tmp" file (chunks, tail resets) that is renamed over its target only
// when whole, or is cut back to its old size when a piece fails (tail appends): a failed write
// throws ChunkWriteError and leaves the files as they were before it. Writes go in pieces of at
// most 64 KiB, each asked of the write gate first.
//
// Thread-safe: the controller holds nothing but its root and gate (the gate must be callable
// from any thread). It touches no store. `listChunkFiles` removes "*.tmp" files, so it is only
// called while no write for that session is under way (restore). Session ids that are not plain
// (isPlainSessionId) and malformed chunk ids are refused: nothing outside the session folder is
// ever named.

#include "data/services/recording/recording_context.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace mirel {

// A chunk or tail write that did not happen; `reason` says why (the gate's text, the file error).
class ChunkWriteError : public std::runtime_error {
public:
    explicit ChunkWriteError(const QString &reason);
    const QString &reason() const { return m_reason; }

private:
    QString m_reason;
};

class AudioFileController {
public:
    static constexpr qint64 kPieceBytes = 64 * 1024;   // largest single write
    static constexpr int kTailHeaderBytes = 16;
    static constexpr char kTailMagic[] = "MRLTAIL1";   // 8 bytes on disk
    static constexpr QStringView kTailName = u"capture.tail";

    AudioFileController(QString documentsRoot, WriteGate gate);

    // <Documents>/audio_raw/<sid>, created with its parents when missing; empty for an id that
    // is not plain.
    QString getLocalPath(const QString &sid) const;

    // Writes "<chunk id>.raw.tmp", flushes it to disk and renames it to "<chunk id>.raw"
    // (replacing a file of that name). Throws ChunkWriteError; no ".tmp" is left behind then.
    void writeChunkFile(const QString &sid, const QString &chunkId, QByteArrayView bytes) const;
    // Deletes one chunk file; false (and a console note) when it is missing or refused.
    bool deleteChunkRawFile(const QString &sid, const QString &chunkId) const;
    // Deletes every plain file of the session folder (chunks, the tail, leftovers) and the
    // folder. Failures are reported on the console only.
    void deleteSessionFolder(const QString &sid) const;

    struct ChunkFile {
        QString chunkId;
        qint64 timeMs = 0;
        QString path;
        qint64 size = 0;
    };
    // The session's chunk files ordered by the time in their ids (ties by id). Removes the
    // "*.tmp" files a killed write left; names that are no chunk id are skipped.
    QList<ChunkFile> listChunkFiles(const QString &sid) const;

    // Appends captured PCM to the tail. A tail left with half a sample by a torn append is cut
    // back to a whole sample first. A missing or unreadable tail is started afresh with the time
    // of the newest chunk file in the folder. Throws ChunkWriteError, leaving the tail as it was.
    void appendTail(const QString &sid, QByteArrayView bytes) const;
    // Replaces the tail (via "capture.tail.tmp" + rename) with the header for `lastChunkMs` and
    // `leftover`. Throws ChunkWriteError, leaving the old tail.
    void resetTail(const QString &sid, qint64 lastChunkMs, QByteArrayView leftover) const;

    struct RecoveredTail {
        QByteArray pcm;            // whole samples, in no chunk file
        qint64 lastChunkMs = 0;    // time of the newest chunk the tail comes after
        qint64 tornBytes = 0;      // half a sample cut from a torn end
    };
    // The tail's PCM that no chunk file holds. A chunk file newer than the header's lastChunkMs
    // was committed by a process that died before it reset the tail: the tail still starts with
    // that chunk's bytes, so they are dropped from its head. Reads only; a missing or damaged
    // tail gives no PCM.
    RecoveredTail recoverTail(const QString &sid) const;

    // The epoch milliseconds after the last "_" of a chunk id; -1 when there are none.
    static qint64 timeOfChunkId(QStringView chunkId);
    // "<plain session id>_<decimal ms>".
    static bool isChunkId(QStringView chunkId);

private:
    QString folderPath(const QString &sid) const;
    QString tailPath(const QString &sid) const;
    qint64 newestChunkTime(const QString &folder) const;

    QString m_root;
    WriteGate m_gate;
};

// The standard base64 (with padding) of a file's bytes, read and encoded on a worker thread; the
// caller resumes on its own thread. Empty when the file cannot be read (a chunk acknowledged and
// deleted meanwhile). `base64OfFile` gives the text as its ASCII bytes (what the upload socket
// puts into its frame, with no UTF-16 copy of a whole chunk on the way), of at most `maxBytes`
// of the file when that is not negative.
QCoro::Task<QByteArray> base64OfFile(QString path, qint64 maxBytes = -1);
QCoro::Task<QString> generateBase64FromFile(QString path);

} // namespace mirel
