/*
 * Records microphone audio into an AAC file and hands out file paths inside a private temporary
 * directory. start() opens a capture stream and a writer and connects them, so PCM packets go
 * straight into the file; stop() drains the stream, closes the file and answers its path. The
 * stream's signals set m_error and m_drained, and waitUntil() polls them between short sleeps.
 * stop() has nothing to answer unless start() succeeded first.
 */
#include "presentation/onboarding/voice_sample_recorder.h"

#include "engine/async.h"
#include "engine/clock.h"
#include "engine/facilities/recorder_facility.h"
#include "presentation/onboarding/aac_file_writer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <qcoro/qcorotimer.h>

#include <functional>
#include <stdexcept>
#include <string>

Q_LOGGING_CATEGORY(lcVoiceSample, "mirel.voice.sample")

namespace mirel {

namespace {

// The stream is opened with the same rate and channel count the writer gets, because packets are
// passed to write() unconverted.
constexpr AacFileWriter::Format kFormat{44100, 2, 128000};
// How long the microphone may take to deliver its first audio, or the last of it once stopped.
constexpr int kHandshakeMs = 5000;

class MicrophoneVoiceSampleRecorder final : public VoiceSampleRecorder {
public:
    explicit MicrophoneVoiceSampleRecorder(std::shared_ptr<engine::RecorderFacility> microphone)
        : m_microphone(std::move(microphone))
    {
    }
    ~MicrophoneVoiceSampleRecorder() override
    {
        // The stream first: no packet reaches a writer that is gone.
        m_stream.reset();
        m_writer.reset();
    }

    QCoro::Task<> start(QString filePath) override
    {
        // A recorder can be started again: the old stream goes before the old writer, and its
        // connections end with it, so no old packet lands in the new file.
        m_stream.reset();
        m_writer.reset();
        m_error.clear();
        m_drained = false;
        m_path = filePath;
        if (!m_microphone)
            throw std::runtime_error("no microphone");
        engine::CaptureConfig config;
        config.sampleRate = kFormat.sampleRate;
        config.channels = kFormat.channels;
        try {
            m_stream = m_microphone->open(config);
        } catch (const engine::RecorderError &e) {
            throw std::runtime_error("the recording did not start: " + e.message().toStdString());
        }
        try {
            m_writer = AacFileWriter::make();
        } catch (const std::exception &e) {
            m_stream.reset();
            throw std::runtime_error(std::string("the recording did not start: ") + e.what());
        }
        if (!m_writer->open(filePath, kFormat)) {
            // The text is copied out before the writer that holds it is destroyed.
            const QString why = m_writer->error();
            m_stream.reset();
            m_writer.reset();
            throw std::runtime_error("the recording did not start: " + why.toStdString());
        }
        // Packets come as events on this thread: none is handed over before these connections.
        engine::RecorderStream *stream = m_stream.get();
        QObject::connect(stream, &engine::RecorderStream::packet, &m_context, [this](const QByteArray &pcm) {
            // The first write error ends the recording: m_error makes later packets be skipped,
            // and the stream is told to stop.
            if (m_writer && m_error.isEmpty() && !m_writer->write(pcm)) {
                m_error = m_writer->error();
                if (m_stream)
                    m_stream->stop();
            }
        });
        QObject::connect(stream, &engine::RecorderStream::failed, &m_context, [this](const QString &error) {
            if (m_error.isEmpty())
                m_error = error;
        });
        QObject::connect(stream, &engine::RecorderStream::drained, &m_context, [this] { m_drained = true; });
        // The sample's time counts from the first audio written.
        if (!co_await waitUntil([this] { return !m_writer || m_writer->framesWritten() > 0; }))
            throw std::runtime_error("the recorder was closed");
        // waitUntil() also answers true on an error or a timeout, so the outcome is checked again
        // here.
        if (!m_error.isEmpty() || !m_writer || m_writer->framesWritten() == 0)
            throw std::runtime_error("the recording did not start: "
                                     + (m_error.isEmpty() ? std::string("no audio from the microphone")
                                                          : m_error.toStdString()));
    }

    QCoro::Task<std::optional<QString>> stop() override
    {
        if (!m_stream || !m_writer)
            co_return std::nullopt;
        // What the microphone captured up to now still comes; then the file is closed.
        if (m_stream->drainAndStop() && !co_await waitUntil([this] { return m_drained; }))
            co_return std::nullopt;
        m_stream.reset();
        const bool written = m_writer->finish() && m_writer->framesWritten() > 0;
        // An error during the recording is only logged: the path is still answered if the file
        // closed properly with at least one frame and is not empty on disk.
        if (!written || !m_error.isEmpty())
            qCWarning(lcVoiceSample).noquote()
                << "recording ended with an error:" << (m_error.isEmpty() ? m_writer->error() : m_error);
        m_writer.reset();
        if (!written || QFileInfo(m_path).size() <= 0)
            co_return std::nullopt;
        co_return m_path;
    }

private:
    // Waits until `done()`, an error, or the handshake time is up. False when this recorder was
    // destroyed meanwhile: then nothing of it may be touched.
    QCoro::Task<bool> waitUntil(std::function<bool()> done)
    {
        // The guard lives in the coroutine, not in the recorder, so it can be asked after the
        // recorder is gone.
        auto alive = lifeGuard(&m_context);
        const QDeadlineTimer deadline(kHandshakeMs);
        while (!done() && m_error.isEmpty() && !deadline.hasExpired()) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            if (!alive)
                co_return false;
        }
        co_return true;
    }

    // Receiver of the stream's connections and the object lifeGuard() watches; declared first, so
    // it is destroyed last.
    QObject m_context;
    std::shared_ptr<engine::RecorderFacility> m_microphone;
    std::unique_ptr<engine::RecorderStream> m_stream;
    std::unique_ptr<AacFileWriter> m_writer;
    QString m_path;
    QString m_error;
    bool m_drained = false;
};

} // namespace

std::unique_ptr<VoiceSampleRecorder> makeMicrophoneVoiceSampleRecorder(std::shared_ptr<engine::RecorderFacility> microphone)
{
    return std::make_unique<MicrophoneVoiceSampleRecorder>(std::move(microphone));
}

VoiceSampleFiles::VoiceSampleFiles() : m_dir(QDir::tempPath() + QStringLiteral("/mirel-voice-XXXXXX"))
{
    // mkdtemp makes it 0700 already; say so in case of a differing platform.
    if (m_dir.isValid())
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool VoiceSampleFiles::isValid() const { return m_dir.isValid(); }

QString VoiceSampleFiles::directory() const { return m_dir.path(); }

QString VoiceSampleFiles::nextPath(const Clock &clock)
{
    qint64 stamp = clock.now().toMSecsSinceEpoch();
    // Stamps strictly increase even if the clock stands still or goes back: after 1000, a reading
    // of 1000 gives 1001, and a reading of 990 then gives 1002.
    if (stamp <= m_lastStamp)
        stamp = m_lastStamp + 1;
    m_lastStamp = stamp;
    return m_dir.path() + QStringLiteral("/audio_") + QString::number(stamp) + QStringLiteral(".m4a");
}

bool VoiceSampleFiles::remove(const QString &path) const
{
    if (path.isEmpty() || !m_dir.isValid())
        return true;
    const QFileInfo info(path);
    // Only files directly in the directory are deleted; one in a subdirectory is refused as well.
    // A refused path still answers true if no such file exists.
    if (info.absoluteDir() != QDir(m_dir.path())) {
        qCWarning(lcVoiceSample) << "a sample outside the private directory was not removed";
        return !info.exists();
    }
    return !info.exists() || QFile::remove(info.absoluteFilePath());
}

} // namespace mirel
