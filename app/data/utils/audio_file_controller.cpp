/*
 * Stores a session's PCM as chunk files plus one growing tail, and works out after a crash which
 * tail bytes the chunks already hold. Chunks and tail resets go through writeReplacing(), which
 * writes a temporary file and renames it; appends go straight into the tail and are cut back on
 * failure. The chunk ids carry the times by which the files are ordered and compared with the tail
 * header. A cut chunk has to be written before the tail is reset, because recoverTail() can drop
 * doubled bytes but cannot bring back missing ones.
 */
#include "data/utils/audio_file_controller.h"

#include "ground/utils/private_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <QtEndian>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include <unistd.h>

namespace mirel {

namespace {

const QString kRawSuffix = QStringLiteral(".raw");
const QString kTmpSuffix = QStringLiteral(".tmp");

void report(const QString &text)
{
    qWarning().noquote() << text;
}

// Being noreturn, it lets callers go on after a check without an else or a return.
[[noreturn]] void refuse(const QString &reason)
{
    throw ChunkWriteError(reason);
}

// Writes `bytes` at the file's position in gated pieces; throws on the first refused or short one.
void writePieces(QFile &file, QByteArrayView bytes, WriteSite site, const WriteGate &gate)
{
    // With 150000 bytes the gate is asked for 65536, 65536 and 18928 in turn. A refusal at the
    // third leaves the first two in the file, so undoing them is the caller's job. Empty input
    // asks the gate nothing and writes nothing.
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 piece = std::min<qint64>(AudioFileController::kPieceBytes, bytes.size() - done);
        if (gate) {
            if (auto refused = gate(site, piece))
                refuse(*refused);
        }
        // Cleared first and saved straight after the write, so the message cannot come from an
        // older error or from a later call.
        errno = 0;
        const qint64 wrote = file.write(bytes.data() + done, piece);
        const int writeErrno = errno;
        if (wrote != piece)
            refuse(writeFailure(file, writeErrno));
        done += piece;
    }
}

// The flush has to come first: fsync covers only what the system already has, not bytes still in
// QFile's buffer.
void syncToDisk(QFile &file)
{
    if (!file.flush())
        refuse(file.errorString());
    if (::fsync(file.handle()) != 0)
        refuse(QString::fromLocal8Bit(std::strerror(errno)));
}

// Writes `head` + `body` to "<target>.tmp" and renames it over `target`. On failure the tmp is
// removed and `target` is untouched.
void writeReplacing(const QString &target, QByteArrayView head, QByteArrayView body, WriteSite site,
                    const WriteGate &gate)
{
    const QString tmp = target + kTmpSuffix;
    QFile file(tmp);
    try {
        if (!openPrivate(file, QIODevice::WriteOnly | QIODevice::Truncate))
            refuse(file.errorString());
        writePieces(file, head, site, gate);
        writePieces(file, body, site, gate);
        // The data reaches the disk before the rename, so the target name does not come to stand
        // for contents that were never stored.
        syncToDisk(file);
        file.close();
        // rename(2) replaces the target in one step: a reader sees the old file or the new one.
        if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) != 0)
            refuse(QString::fromLocal8Bit(std::strerror(errno)));
    } catch (const ChunkWriteError &) {
        file.close();
        QFile::remove(tmp);
        throw;
    }
}

// Bytes 0 to 7 hold the magic without its terminating zero, bytes 8 to 15 the time, lowest byte
// first: 1000 is stored as E8 03 and six zero bytes.
QByteArray tailHeader(qint64 lastChunkMs)
{
    QByteArray header(AudioFileController::kTailHeaderBytes, '\0');
    std::memcpy(header.data(), AudioFileController::kTailMagic, 8);
    qToLittleEndian<qint64>(lastChunkMs, header.data() + 8);
    return header;
}

// lastChunkMs of a tail header; nothing when `header` is no tail header.
std::optional<qint64> readTailHeader(const QByteArray &header)
{
    // A file shorter than 16 bytes gives a short read and fails here, before the time is decoded.
    if (header.size() != AudioFileController::kTailHeaderBytes
        || !header.startsWith(QByteArrayView(AudioFileController::kTailMagic, 8)))
        return std::nullopt;
    return qFromLittleEndian<qint64>(header.constData() + 8);
}

} // namespace

ChunkWriteError::ChunkWriteError(const QString &reason)
    : std::runtime_error(reason.toStdString()), m_reason(reason)
{
}

AudioFileController::AudioFileController(QString documentsRoot, WriteGate gate)
    : m_root(std::move(documentsRoot)), m_gate(std::move(gate))
{
}

// An empty result is the refusal that callers test for. A plain id has no "/" or ".", so the
// joined path cannot climb out of audio_raw.
QString AudioFileController::folderPath(const QString &sid) const
{
    if (!isPlainSessionId(sid))
        return {};
    return QDir(m_root).filePath(QStringLiteral("audio_raw/") + sid);
}

QString AudioFileController::tailPath(const QString &sid) const
{
    const QString folder = folderPath(sid);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(kTailName.toString());
}

QString AudioFileController::getLocalPath(const QString &sid) const
{
    const QString folder = folderPath(sid);
    if (folder.isEmpty()) {
        report(QStringLiteral("Refused a chunk folder for an unusable session id"));
        return {};
    }
    // The parent is made before the session folder. A failure is only reported and the path is
    // still returned, so the writing methods check for themselves that the folder exists.
    if (!makePrivateFolder(QFileInfo(folder).path()) || !makePrivateFolder(folder))
        report(QStringLiteral("Could not create ") + folder);
    return folder;
}

void AudioFileController::writeChunkFile(const QString &sid, const QString &chunkId, QByteArrayView bytes) const
{
    if (!isPlainSessionId(sid) || !isChunkId(chunkId))
        refuse(QStringLiteral("unusable session or chunk id"));
    const QString folder = getLocalPath(sid);
    if (!QFileInfo(folder).isDir())
        refuse(QStringLiteral("could not create ") + folder);
    writeReplacing(QDir(folder).filePath(chunkId + kRawSuffix), {}, bytes, WriteSite::chunkFile, m_gate);
}

bool AudioFileController::deleteChunkRawFile(const QString &sid, const QString &chunkId) const
{
    const QString folder = folderPath(sid);
    if (folder.isEmpty() || !isChunkId(chunkId)) {
        report(QStringLiteral("Refused to delete a chunk file with an unusable id"));
        return false;
    }
    const QString path = QDir(folder).filePath(chunkId + kRawSuffix);
    if (!QFileInfo::exists(path)) {
        report(QStringLiteral("Chunk file not found: ") + path);
        return false;
    }
    QFile file(path);
    if (!file.remove()) {
        report(QStringLiteral("Could not delete ") + path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    return true;
}

void AudioFileController::deleteSessionFolder(const QString &sid) const
{
    const QString folder = folderPath(sid);
    if (folder.isEmpty()) {
        report(QStringLiteral("Refused to delete a chunk folder for an unusable session id"));
        return;
    }
    QDir dir(folder);
    if (!dir.exists()) {
        report(QStringLiteral("No chunk folder to delete: ") + folder);
        return;
    }
    // Subfolders are not listed, and rmdir removes only an empty folder, so a session folder with
    // a subfolder in it stays and is reported.
    const auto names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        QFile file(dir.filePath(name));
        if (!file.remove())
            report(QStringLiteral("Could not delete ") + file.fileName() + QStringLiteral(": ") + file.errorString());
    }
    if (!QDir().rmdir(folder))
        report(QStringLiteral("Could not delete the folder ") + folder);
}

QList<AudioFileController::ChunkFile> AudioFileController::listChunkFiles(const QString &sid) const
{
    QList<ChunkFile> out;
    const QString folder = folderPath(sid);
    if (folder.isEmpty())
        return out;
    const QDir dir(folder);
    const auto entries = dir.entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        // Catches both "<chunk id>.raw.tmp" and "capture.tail.tmp". A temporary file was never
        // renamed, so it does not count as a finished write.
        if (name.endsWith(kTmpSuffix)) {
            if (!QFile::remove(entry.filePath()))
                report(QStringLiteral("Could not delete ") + entry.filePath());
            continue;
        }
        if (!name.endsWith(kRawSuffix))
            continue;
        const QString chunkId = name.chopped(kRawSuffix.size());
        if (!isChunkId(chunkId))
            continue;
        out.append({chunkId, timeOfChunkId(chunkId), entry.filePath(), entry.size()});
    }
    // Compares times as numbers: "s_9" comes before "s_10", which sorting by name would turn
    // round.
    std::sort(out.begin(), out.end(), [](const ChunkFile &a, const ChunkFile &b) {
        return a.timeMs != b.timeMs ? a.timeMs < b.timeMs : a.chunkId < b.chunkId;
    });
    return out;
}

// Gives 0 when the folder holds no chunk, which then becomes the time in a fresh tail's header.
qint64 AudioFileController::newestChunkTime(const QString &folder) const
{
    qint64 newest = 0;
    const auto names = QDir(folder).entryList({QStringLiteral("*.raw")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QString chunkId = name.chopped(kRawSuffix.size());
        if (isChunkId(chunkId))
            newest = std::max(newest, timeOfChunkId(chunkId));
    }
    return newest;
}

void AudioFileController::appendTail(const QString &sid, QByteArrayView bytes) const
{
    if (bytes.isEmpty())
        return;
    const QString folder = getLocalPath(sid);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        refuse(QStringLiteral("no chunk folder for this session"));
    const QString path = tailPath(sid);
    QFile file(path);
    std::optional<qint64> lastChunkMs;
    if (file.exists()) {
        // ReadWrite keeps the existing contents. Unbuffered makes a failed write show up in
        // writePieces() itself rather than in a later flush.
        if (!openPrivate(file, QIODevice::ReadWrite | QIODevice::Unbuffered))
            refuse(file.errorString());
        lastChunkMs = readTailHeader(file.read(kTailHeaderBytes));
    }
    if (!lastChunkMs) {
        // No tail yet (or a damaged one): start it after the newest chunk already on disk.
        file.close();
        writeReplacing(path, tailHeader(newestChunkTime(folder)), bytes, WriteSite::tailFile, m_gate);
        return;
    }
    // The 16 header bytes are even, so an odd total means a split sample: 23 bytes are 16 of
    // header and 7 of PCM, and the file is cut to 22.
    qint64 size = file.size();
    // A torn earlier append may have left half a sample: everything after it would be shifted.
    if ((size - kTailHeaderBytes) % 2 != 0) {
        if (!file.resize(size - 1))
            refuse(file.errorString());
        --size;
    }
    // Reading the header left the position at byte 16; without the seek the new PCM would
    // overwrite the oldest.
    if (!file.seek(size))
        refuse(file.errorString());
    try {
        writePieces(file, bytes, WriteSite::tailFile, m_gate);
    } catch (const ChunkWriteError &) {
        file.resize(size);   // the tail as it was: an append is whole or absent
        throw;
    }
}

// Call it after writeChunkFile() for the chunk of `lastChunkMs`. In the other order, a process
// dying in between would leave that PCM in neither file.
void AudioFileController::resetTail(const QString &sid, qint64 lastChunkMs, QByteArrayView leftover) const
{
    const QString folder = getLocalPath(sid);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        refuse(QStringLiteral("no chunk folder for this session"));
    writeReplacing(tailPath(sid), tailHeader(lastChunkMs), leftover, WriteSite::tailFile, m_gate);
}

AudioFileController::RecoveredTail AudioFileController::recoverTail(const QString &sid) const
{
    RecoveredTail out;
    const QString folder = folderPath(sid);
    if (folder.isEmpty())
        return out;
    QFile file(tailPath(sid));
    std::optional<qint64> lastChunkMs;
    // A tail that cannot be opened is passed over silently; only one with a bad header is
    // reported.
    if (file.open(QIODevice::ReadOnly)) {
        lastChunkMs = readTailHeader(file.read(kTailHeaderBytes));
        if (!lastChunkMs)
            report(QStringLiteral("Ignored a damaged capture tail: ") + file.fileName());
    }
    if (!lastChunkMs) {
        out.lastChunkMs = newestChunkTime(folder);
        return out;
    }
    // The position is just past the header, so this reads PCM only.
    out.pcm = file.readAll();
    out.lastChunkMs = *lastChunkMs;
    // Chunks committed after the header was written still head the tail.
    qint64 committed = 0;
    // With a header time of 1000, chunks s_1000 and s_2000 of 3200 bytes and s_3000 of 1601, the
    // first is skipped and 3200 + 1602 = 4802 bytes count as committed. A tail of 6401 PCM bytes
    // keeps 1599, of which 1598 are returned and 1 is torn; lastChunkMs becomes 3000.
    const auto entries = QDir(folder).entryInfoList({QStringLiteral("*.raw")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        const QString chunkId = entry.fileName().chopped(kRawSuffix.size());
        // The -1 keeps names that are no chunk id below a header time of 0 or more.
        const qint64 time = isChunkId(chunkId) ? timeOfChunkId(chunkId) : -1;
        if (time > *lastChunkMs) {
            // A chunk holds whole samples: a torn file (an odd size) still stood for whole ones.
            committed += (entry.size() + 1) & ~qint64(1);
            out.lastChunkMs = std::max(out.lastChunkMs, time);
        }
    }
    // The limit covers chunks that together hold more than the tail does; nothing is left then.
    out.pcm.remove(0, std::min<qint64>(committed, out.pcm.size()));
    const qsizetype whole = out.pcm.size() & ~qsizetype(1);
    out.tornBytes = out.pcm.size() - whole;
    out.pcm.truncate(whole);
    return out;
}

qint64 AudioFileController::timeOfChunkId(QStringView chunkId)
{
    // Session ids may contain "_" themselves, so the last one is the divider: "a_b_1700" gives
    // 1700.
    const qsizetype cut = chunkId.lastIndexOf(u'_');
    const QStringView digits = cut < 0 ? QStringView() : chunkId.sliced(cut + 1);
    // Eighteen digits always fit in a qint64, so the loop below cannot overflow.
    if (digits.isEmpty() || digits.size() > 18)
        return -1;
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

bool AudioFileController::isChunkId(QStringView chunkId)
{
    const qsizetype cut = chunkId.lastIndexOf(u'_');
    // The part before the divider may not be empty, so "_5" is refused. Leading zeros pass: "s_05"
    // and "s_5" are two ids with one time, which is why listChunkFiles() breaks ties by id.
    return cut > 0 && isPlainSessionId(chunkId.first(cut)) && timeOfChunkId(chunkId) >= 0;
}

QCoro::Task<QByteArray> base64OfFile(QString path, qint64 maxBytes)
{
    // A QPromise can only be moved; sharing it lets the job be copied and keeps the promise alive
    // until the worker has finished.
    auto promise = std::make_shared<QPromise<QByteArray>>();
    QFuture<QByteArray> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path = std::move(path), maxBytes] {
        QByteArray text;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = maxBytes < 0 ? file.readAll() : file.read(maxBytes);
            // A read that fails midway leaves the text empty instead of handing over the encoding
            // of a shortened file.
            if (file.error() == QFileDevice::NoError)
                text = bytes.toBase64();
        }
        // An empty file also gives empty text but is no reason for a warning; only a path that is
        // no file is reported.
        if (text.isEmpty() && !QFileInfo(path).isFile())
            qWarning().noquote() << QStringLiteral("Chunk file to encode not found: ") + path;
        // Reached after a failed read too, so the waiting coroutine gets its result and resumes.
        promise->addResult(std::move(text));
        promise->finish();
    });
    co_return co_await future;
}

QCoro::Task<QString> generateBase64FromFile(QString path)
{
    const QByteArray text = co_await base64OfFile(std::move(path));
    // Base64 uses only ASCII characters, so the Latin-1 conversion is exact.
    co_return QString::fromLatin1(text);
}

} // namespace mirel
