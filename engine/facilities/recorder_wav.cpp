// A WAV file as the microphone: checks the file's format against the capture configuration, then
// plays its PCM out in 100 ms packets paced on the injected clock. Successive streams of one
// facility continue where the previous one stopped, as a live source would after a pause.

#include "engine/clock.h"
#include "engine/facilities/recorder_facility.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtEndian>

#include <cmath>

namespace mirel::engine {

namespace {

struct WavLayout {
    qint64 dataStart = 0; // file position of the first PCM byte
    qint64 dataSize = 0;  // PCM bytes, whole frames, no further than the file's end
};

quint32 le32(const char *p) { return qFromLittleEndian<quint32>(p); }
quint16 le16(const char *p) { return qFromLittleEndian<quint16>(p); }

// Reads the RIFF header and the chunk list up to "data"; throws RecorderError on a file that is
// no WAV file or holds another format than `config` asks for (16-bit PCM only).
WavLayout readLayout(QFile &file, const CaptureConfig &config)
{
    const QString name = QFileInfo(file.fileName()).fileName();
    const QByteArray riff = file.read(12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        throw RecorderError(QStringLiteral("%1 is not a WAV file").arg(name));

    const qint64 fileSize = file.size();
    qint64 pos = 12;
    bool haveFormat = false;
    while (pos + 8 <= fileSize) {
        if (!file.seek(pos))
            break;
        const QByteArray head = file.read(8);
        if (head.size() < 8)
            break;
        const QByteArray id = head.left(4);
        const qint64 size = le32(head.constData() + 4);
        if (id == "fmt ") {
            if (size < 16)
                throw RecorderError(QStringLiteral("%1 has a damaged format chunk").arg(name));
            const QByteArray fmt = file.read(qMin<qint64>(size, 40));
            if (fmt.size() < 16)
                throw RecorderError(QStringLiteral("%1 has a damaged format chunk").arg(name));
            quint16 tag = le16(fmt.constData());
            // WAVE_FORMAT_EXTENSIBLE: the real tag leads the sub-format GUID.
            if (tag == 0xFFFE && fmt.size() >= 26)
                tag = le16(fmt.constData() + 24);
            const int channels = le16(fmt.constData() + 2);
            const qint64 rate = le32(fmt.constData() + 4);
            const int bits = le16(fmt.constData() + 14);
            if (tag != 1 || channels != config.channels || rate != config.sampleRate || bits != 16) {
                throw RecorderError(
                    QStringLiteral("%1 must hold 16-bit PCM at %2 Hz with %3 channel(s); it holds "
                                   "%4 at %5 Hz with %6 channel(s)")
                        .arg(name)
                        .arg(config.sampleRate)
                        .arg(config.channels)
                        .arg(tag == 1 ? QStringLiteral("%1-bit PCM").arg(bits)
                                      : QStringLiteral("encoding %1").arg(tag))
                        .arg(rate)
                        .arg(channels));
            }
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                throw RecorderError(QStringLiteral("%1 has no format chunk before its data").arg(name));
            WavLayout layout;
            layout.dataStart = pos + 8;
            // Streamed files carry a placeholder length: trust the file's end instead.
            layout.dataSize = qMin(size, fileSize - layout.dataStart);
            const qint64 frame = 2LL * config.channels;
            layout.dataSize -= layout.dataSize % frame;
            return layout;
        }
        pos += 8 + size + (size & 1);
    }
    throw RecorderError(QStringLiteral("%1 holds no audio data").arg(name));
}

class WavRecorderStream final : public RecorderStream {
public:
    WavRecorderStream(std::unique_ptr<QFile> file, WavLayout layout, std::shared_ptr<qint64> position,
                      qint64 frameBytes, qint64 packetBytes, double pace, Clock &clock)
        : m_file(std::move(file)), m_layout(layout), m_position(std::move(position)),
          m_frameBytes(frameBytes), m_packetBytes(packetBytes), m_intervalMs(100.0 / pace), m_clock(clock),
          m_started(clock.now())
    {
        scheduleNext();
    }
    ~WavRecorderStream() override { stop(); }

    void stop() override
    {
        m_stopped = true;
        m_timer.reset();
        m_file->close();
    }

private:
    void scheduleNext()
    {
        const qint64 due = qint64(std::llround(double(m_ticks + 1) * m_intervalMs));
        const qint64 elapsed = m_started.msecsTo(m_clock.now());
        m_timer = m_clock.schedule(std::chrono::milliseconds(qMax<qint64>(0, due - elapsed)), false,
                                   [this] { tick(); });
    }

    void tick()
    {
        ++m_ticks;
        QPointer<RecorderStream> self(this);
        const qint64 left = m_layout.dataSize - *m_position;
        QByteArray pcm;
        if (left > 0) {
            if (!m_file->seek(m_layout.dataStart + *m_position)) {
                fail(QStringLiteral("Could not read the WAV file: %1").arg(m_file->errorString()));
                return;
            }
            pcm = m_file->read(qMin(left, m_packetBytes));
            if (pcm.isEmpty() && m_file->error() != QFileDevice::NoError) {
                fail(QStringLiteral("Could not read the WAV file: %1").arg(m_file->errorString()));
                return;
            }
            // A file cut short under us ends at its last whole frame.
            pcm.chop(pcm.size() % m_frameBytes);
            if (pcm.size() < qMin(left, m_packetBytes))
                m_layout.dataSize = *m_position + pcm.size();
        }
        if (!pcm.isEmpty()) {
            // The position outlives this stream when a handler destroys it.
            const std::shared_ptr<qint64> position = m_position;
            const qint64 next = *position + pcm.size();
            emit progress(next);
            if (!self || m_stopped) // not handed over: the next stream starts with it
                return;
            *position = next;
            emit packet(pcm);
            if (!self || m_stopped)
                return;
        }
        if (*m_position >= m_layout.dataSize) {
            m_timer.reset();
            m_file->close();
            emit finished();
            return;
        }
        scheduleNext();
    }

    void fail(const QString &error)
    {
        stop();
        emit failed(error);
    }

    std::unique_ptr<QFile> m_file;
    WavLayout m_layout;
    std::shared_ptr<qint64> m_position; // bytes into the PCM data, shared with the facility
    qint64 m_frameBytes;
    qint64 m_packetBytes;
    double m_intervalMs;
    Clock &m_clock;
    QDateTime m_started;
    qint64 m_ticks = 0;
    bool m_stopped = false;
    std::unique_ptr<ClockTimer> m_timer;
};

class WavRecorderFacility final : public RecorderFacility {
public:
    WavRecorderFacility(QString path, Clock &clock, WavInputOptions options)
        : m_path(std::move(path)), m_clock(clock), m_options(options),
          m_position(std::make_shared<qint64>(options.offset))
    {
    }

    QCoro::Task<bool> hasPermission() override
    {
        const QFileInfo info(m_path);
        co_return info.isFile() && info.isReadable();
    }

    std::unique_ptr<RecorderStream> open(const CaptureConfig &config) override
    {
        if (config.autoGain || config.echoCancel || config.noiseSuppress)
            throw RecorderError(QStringLiteral("A file input applies no gain control, echo "
                                               "cancellation or noise suppression"));
        if (config.sampleRate <= 0 || config.channels <= 0)
            throw RecorderError(QStringLiteral("The capture configuration is not valid"));
        auto file = std::make_unique<QFile>(m_path);
        // Unbuffered: each packet is read from the file as it is then, not from a stale buffer.
        if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw RecorderError(QStringLiteral("Could not open the WAV file %1: %2")
                                    .arg(QFileInfo(m_path).fileName(), file->errorString()));
        const WavLayout layout = readLayout(*file, config);
        const qint64 frame = 2LL * config.channels;
        *m_position -= *m_position % frame;
        *m_position = qMin(*m_position, layout.dataSize);
        return std::make_unique<WavRecorderStream>(std::move(file), layout, m_position, frame,
                                                   config.bytesFor(100), m_options.pace, m_clock);
    }

private:
    QString m_path;
    Clock &m_clock;
    WavInputOptions m_options;
    std::shared_ptr<qint64> m_position;
};

} // namespace

std::shared_ptr<RecorderFacility> makeWavRecorderFacility(const QString &path, Clock &clock,
                                                          WavInputOptions options)
{
    if (!std::isfinite(options.pace) || options.pace <= 0)
        throw std::invalid_argument("the file input's pace must be a positive number");
    if (options.offset < 0)
        throw std::invalid_argument("the file input's offset must not be negative");
    return std::make_shared<WavRecorderFacility>(path, clock, options);
}

} // namespace mirel::engine
