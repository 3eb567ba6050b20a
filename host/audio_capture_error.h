#pragma once
// The error of the capture parts; its description is what a failed "startRecording" or
// "resumeRecording" answers after "Failed to start: " / "Failed to resume: ".

#include <QString>

#include <stdexcept>

namespace mirel::host {

class AudioCaptureError : public std::runtime_error {
public:
    enum class Kind { FormatUnavailable, DeviceUnavailable, SoundServer, FileSystem };

    // "Audio format unavailable: " + detail
    static AudioCaptureError formatUnavailable(const QString &detail)
    {
        return {Kind::FormatUnavailable, QStringLiteral("Audio format unavailable: ") + detail};
    }
    // "Audio device unavailable: " + detail
    static AudioCaptureError deviceUnavailable(const QString &detail)
    {
        return {Kind::DeviceUnavailable, QStringLiteral("Audio device unavailable: ") + detail};
    }
    // "PulseAudio " + operation + " failed: " + the sound server's error text
    static AudioCaptureError soundServer(const QString &operation, const QString &errorText)
    {
        return {Kind::SoundServer, QStringLiteral("PulseAudio ") + operation + QStringLiteral(" failed: ") + errorText};
    }
    // A folder or file of the chunk store.
    static AudioCaptureError fileSystem(const QString &text) { return {Kind::FileSystem, text}; }

    Kind kind() const { return m_kind; }
    QString description() const { return m_description; }

private:
    AudioCaptureError(Kind kind, const QString &description)
        : std::runtime_error(description.toStdString()), m_kind(kind), m_description(description)
    {
    }
    Kind m_kind;
    QString m_description;
};

} // namespace mirel::host
