#include "presentation/onboarding/voice_sample_recorder.h"

#include "engine/async.h"
#include "engine/clock.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QUrl>
#include <qcoro/qcorotimer.h>

#include <stdexcept>

Q_LOGGING_CATEGORY(lcVoiceSample, "mirel.voice.sample")

namespace mirel {

namespace {

constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
constexpr int kBitRate = 128000;
// How long the media backend may take to begin or to finish writing.
constexpr int kHandshakeMs = 5000;

class QtVoiceSampleRecorder final : public VoiceSampleRecorder {
public:
    QtVoiceSampleRecorder()
    {
        m_session.setAudioInput(&m_input);
        m_session.setRecorder(&m_recorder);
        QMediaFormat format(QMediaFormat::Mpeg4Audio);
        format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
        m_recorder.setMediaFormat(format);
        m_recorder.setAudioSampleRate(kSampleRate);
        m_recorder.setAudioChannelCount(kChannels);
        m_recorder.setAudioBitRate(kBitRate);
        m_recorder.setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
        m_recorder.setQuality(QMediaRecorder::HighQuality);
        QObject::connect(&m_recorder, &QMediaRecorder::errorOccurred, &m_context,
                         [this](QMediaRecorder::Error, const QString &text) { m_error = text; });
    }
    ~QtVoiceSampleRecorder() override
    {
        m_context.disconnect();
        QObject::disconnect(&m_recorder, nullptr, &m_context, nullptr);
        m_recorder.stop();
    }

    QCoro::Task<> start(QString filePath) override
    {
        m_error.clear();
        // Without an input device Qt 6.4's FFmpeg backend crashes inside record(): refuse first.
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            throw std::runtime_error("no audio input device");
        m_input.setDevice(device);
        m_recorder.setOutputLocation(QUrl::fromLocalFile(filePath));
        m_recorder.record();
        co_await waitFor(QMediaRecorder::RecordingState);
        if (!m_error.isEmpty() || m_recorder.recorderState() != QMediaRecorder::RecordingState)
            throw std::runtime_error("the recording did not start: "
                                     + (m_error.isEmpty() ? std::string("no answer from the media backend")
                                                          : m_error.toStdString()));
        // The backend reports recording before the sound server delivers anything: the sample's
        // time counts from the first audio written.
        co_await waitForAudio();
    }

    QCoro::Task<std::optional<QString>> stop() override
    {
        m_recorder.stop();
        co_await waitFor(QMediaRecorder::StoppedState);
        const QString written = m_recorder.actualLocation().toLocalFile();
        if (!m_error.isEmpty())
            qCWarning(lcVoiceSample).noquote() << "recording ended with an error:" << m_error;
        if (written.isEmpty() || QFileInfo(written).size() <= 0)
            co_return std::nullopt;
        co_return written;
    }

private:
    // Waits until the recorder reaches `wanted`, reports an error, or the handshake time is up.
    // The recorder is a member: the guard stops the wait when this object goes meanwhile.
    QCoro::Task<> waitFor(QMediaRecorder::RecorderState wanted)
    {
        auto alive = lifeGuard(&m_context);
        const QDeadlineTimer deadline(kHandshakeMs);
        // Looked at now and then: errors come without a state change, and the backend's signals
        // come from its own threads.
        while (alive && m_recorder.recorderState() != wanted && m_error.isEmpty() && !deadline.hasExpired())
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        if (!alive)
            throw std::runtime_error("the recorder was closed");
    }

    // Waits until the recorder has written some audio, or the handshake time is up.
    QCoro::Task<> waitForAudio()
    {
        auto alive = lifeGuard(&m_context);
        const QDeadlineTimer deadline(kHandshakeMs);
        while (alive && m_recorder.duration() <= 0 && m_error.isEmpty() && !deadline.hasExpired())
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        if (!alive)
            throw std::runtime_error("the recorder was closed");
    }

    QObject m_context;
    QAudioInput m_input;
    QMediaRecorder m_recorder;
    QMediaCaptureSession m_session; // goes first, letting go of the input and the recorder
    QString m_error;
};

} // namespace

std::unique_ptr<VoiceSampleRecorder> makeQtVoiceSampleRecorder() { return std::make_unique<QtVoiceSampleRecorder>(); }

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
    if (info.absoluteDir() != QDir(m_dir.path())) {
        qCWarning(lcVoiceSample) << "a sample outside the private directory was not removed";
        return !info.exists();
    }
    return !info.exists() || QFile::remove(info.absoluteFilePath());
}

} // namespace mirel
