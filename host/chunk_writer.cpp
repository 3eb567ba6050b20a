/*
 * Converts mixed float samples to 16-bit ones and collects them in two buffers: one is cut into
 * 0.1-second blocks for live audio and level events, the other into 10-second files. Writes,
 * pauses, resumes and session switches are queued on one serial queue, so each takes effect in
 * call order and the buffers need no lock. finalize() waits for that queue and writes what is left
 * as a shorter chunk. Events leave through post(), which hands them to the messenger's thread.
 */
#include "host/chunk_writer.h"

#include "host/audio_capture_error.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace mirel::host {

namespace {

void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        throw AudioCaptureError::fileSystem(QStringLiteral("cannot create the folder ") + path);
}

// The samples as 16-bit little-endian bytes (a plain copy on a little-endian machine).
void toLittleEndian(const int16_t *samples, size_t count, char *out)
{
    qToLittleEndian<int16_t>(samples, qsizetype(count), out);
}

// Makes a copy of its own because the event is delivered later, when the stream buffer has already
// been erased or refilled.
QByteArray littleEndian(const int16_t *samples, size_t count)
{
    QByteArray bytes(qsizetype(count * 2), Qt::Uninitialized);
    toLittleEndian(samples, count, bytes.data());
    return bytes;
}

} // namespace

// At 24000 Hz a chunk is 240000 samples and a live block 2400. The folder is made here, on the
// caller's thread, so a failure reaches the caller as an exception.
ChunkWriter::ChunkWriter(const QString &sessionId, double sampleRate, engine::MethodChannel channel,
                         const QString &dataRoot, Clock &clock)
    : m_channel(std::move(channel))
    , m_clock(clock)
    , m_dataRoot(dataRoot)
    , m_sampleRate(sampleRate)
    , m_chunkSamples(qint64(sampleRate * 10))
    , m_streamSamples(qint64(sampleRate * 0.1))
    , m_sessionId(sessionId)
    , m_directory(directoryFor(dataRoot, sessionId))
    , m_queue(QStringLiteral("mirel.audio.chunkwriter"))
{
    makeFolder(m_directory);
}

ChunkWriter::~ChunkWriter() = default;

QString ChunkWriter::directoryFor(const QString &dataRoot, const QString &sessionId)
{
    return QDir(dataRoot).filePath(QStringLiteral("audio_raw/") + sessionId);
}

QString ChunkWriter::defaultDataRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// Scales by 32767, so 1.0 gives 32767, -1.0 gives -32767 and 0.5 gives 16383. NaN and out-of-range
// values must be caught before the cast, which is undefined for them; the mixer's clamp lets NaN
// through.
int16_t ChunkWriter::toPcm(float x)
{
    const float v = x * 32767.0f;
    if (std::isnan(v))
        return 0;
    if (v > 32767.0f)
        return 32767;
    if (v < -32768.0f)
        return -32768;
    return int16_t(v); // truncates toward zero
}

void ChunkWriter::write(std::vector<float> samples)
{
    m_queue.async([this, samples = std::move(samples)] { writeNow(samples); });
}

// Samples queued before the pause are still taken. A partly filled chunk stays in the buffer, so
// after a resume one file can hold audio from both sides of the pause.
void ChunkWriter::pause()
{
    m_queue.async([this] { m_paused = true; });
}

void ChunkWriter::resume()
{
    m_queue.async([this] { m_paused = false; });
}

void ChunkWriter::updateSessionId(const QString &sessionId)
{
    m_queue.async([this, sessionId] { switchSession(sessionId); });
}

// Blocks until the writes queued earlier have run, so their samples are in the remainder. With an
// empty buffer no file is made, so a repeated call adds nothing.
void ChunkWriter::finalize()
{
    m_queue.sync([this] {
        if (m_pcmBuffer.empty())
            return;
        persist(m_pcmBuffer.data(), m_pcmBuffer.size());
        m_pcmBuffer.clear();
    });
}

void ChunkWriter::sync()
{
    m_queue.sync([] {});
}

void ChunkWriter::writeNow(const std::vector<float> &samples)
{
    if (m_paused)
        return;
    for (const float x : samples) {
        const int16_t v = toPcm(x);
        m_pcmBuffer.push_back(v);
        m_streamBuffer.push_back(v);
    }
    drainStreaming();
    drainChunks();
}

void ChunkWriter::drainStreaming()
{
    if (m_streamSamples < 1)
        return;
    const auto block = size_t(m_streamSamples);
    size_t taken = 0;
    // Whole blocks are passed over by offset and erased together after the loop, which moves the
    // tail only once: 5000 samples at a block of 2400 give two blocks and keep 200.
    while (m_streamBuffer.size() - taken >= block) {
        const int16_t *first = m_streamBuffer.data() + taken;
        // The peak counts -32768 as 32767, so the amplitude never exceeds 1. A peak of 16383 gives
        // about 0.5 and -6 dB; silence gets -160 because the logarithm of 0 is not finite.
        int peak = 0;
        for (size_t i = 0; i < block; ++i)
            peak = std::max(peak, first[i] == -32768 ? 32767 : std::abs(int(first[i])));
        const float amplitude = float(peak) / 32767.0f;
        const float db = amplitude > 0 ? 20.0f * std::log10(amplitude) : -160.0f;
        // One hand-over to the main thread for both events of a block, in their order.
        post({{QStringLiteral("onAudioData"),
               QVariantMap{{QStringLiteral("audioData"), littleEndian(first, block)},
                           {QStringLiteral("sessionId"), m_sessionId}}},
              {QStringLiteral("onAmplitude"),
               QVariantMap{{QStringLiteral("amplitude"), double(amplitude)}, {QStringLiteral("db"), double(db)}}}});
        taken += block;
    }
    m_streamBuffer.erase(m_streamBuffer.begin(), m_streamBuffer.begin() + qsizetype(taken));
}

void ChunkWriter::drainChunks()
{
    if (m_chunkSamples < 1)
        return;
    const auto chunk = size_t(m_chunkSamples);
    size_t taken = 0;
    while (m_pcmBuffer.size() - taken >= chunk) {
        persist(m_pcmBuffer.data() + taken, chunk);
        taken += chunk;
    }
    m_pcmBuffer.erase(m_pcmBuffer.begin(), m_pcmBuffer.begin() + qsizetype(taken));
}

// Ids are clock milliseconds, forced to rise within one writer and to miss files already in the
// folder. With a last id of 5000 and a clock set back to 4200 the next is 5001, or 5002 if
// 5001.raw exists.
qint64 ChunkWriter::nextChunkId()
{
    qint64 id = std::max(m_clock.now().toMSecsSinceEpoch(), m_lastChunkId + 1);
    while (QFileInfo::exists(QDir(m_directory).filePath(QString::number(id) + QStringLiteral(".raw"))))
        ++id;
    m_lastChunkId = id;
    return id;
}

// QSaveFile puts the file under its final name only at commit, so a failed write leaves no partial
// .raw file. onChunkReady is posted after the commit, when the file can be read. A failure is
// logged and sends no event; the callers drop the samples either way, so the buffer cannot pile
// up.
void ChunkWriter::persist(const int16_t *samples, size_t count)
{
    const QString chunkId = QString::number(nextChunkId());
    QSaveFile file(QDir(m_directory).filePath(chunkId + QStringLiteral(".raw")));
    const auto size = qint64(count * 2);
    const char *bytes = reinterpret_cast<const char *>(samples); // the file's byte order already
    if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian) {
        // One buffer for every chunk: a fresh 10 s buffer each time would be new pages to fault in.
        m_fileBytes.resize(count * 2);
        toLittleEndian(samples, count, m_fileBytes.data());
        bytes = m_fileBytes.data();
    }
    QString error;
    if (!file.open(QIODevice::WriteOnly))
        error = file.errorString();
    else if (file.write(bytes, size) != size)
        error = file.errorString();
    else if (!file.commit())
        error = file.errorString();
    if (!error.isEmpty()) {
        qWarning().noquote() << QStringLiteral("ChunkWriter: failed to write chunk %1 — %2").arg(chunkId, error);
        return;
    }
    post({{QStringLiteral("onChunkReady"),
           QVariantMap{{QStringLiteral("chunkId"), chunkId}, {QStringLiteral("sessionId"), m_sessionId}}}});
}

// The remainder is written first, while m_sessionId and m_directory still name the old session, so
// both the file and its event belong to it. If the new folder cannot be made, both members stay as
// they were and later audio goes on into the old session. The exception is caught here because
// this runs on the queue, away from the caller.
void ChunkWriter::switchSession(const QString &sessionId)
{
    if (!m_pcmBuffer.empty()) {
        persist(m_pcmBuffer.data(), m_pcmBuffer.size());
        m_pcmBuffer.clear();
    }
    const QString directory = directoryFor(m_dataRoot, sessionId);
    try {
        makeFolder(directory);
    } catch (const AudioCaptureError &e) {
        qWarning().noquote() << QStringLiteral("ChunkWriter: failed to switch session — %1").arg(e.description());
        return;
    }
    m_sessionId = sessionId;
    m_directory = directory;
}

// The queued call holds its own copy of the channel and the events and nothing of the writer, so
// it can still run after the writer is destroyed.
void ChunkWriter::post(std::vector<std::pair<QString, QVariantMap>> events)
{
    engine::Messenger *messenger = m_channel.messenger();
    if (!messenger)
        return;
    // Queued to the messenger's (main) thread; dropped if the messenger goes first.
    QMetaObject::invokeMethod(messenger, [channel = m_channel, events = std::move(events)] {
        for (const auto &[method, arguments] : events)
            channel.invokeMethod(method, arguments);
    }, Qt::QueuedConnection);
}

} // namespace mirel::host
