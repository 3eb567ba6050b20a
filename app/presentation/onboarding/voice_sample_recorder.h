#pragma once
// Recording of the voice sample the voice setup sends for checking, and where the samples live.
//
// VoiceSampleRecorder is what a recording page records with: makeMicrophoneVoiceSampleRecorder()
// records a microphone of the recorder facility (the app's: the sound server's default capture
// source) at 44.1 kHz in 2 channels into AAC-LC at 128 kbit/s in an m4a container, written as the
// audio comes (AacFileWriter); tests give one that writes a fixture.
//
// VoiceSampleFiles is a page's private directory (0700, under the system's temporary folder)
// holding its samples, named "audio_<ms since the epoch>.m4a"; the directory and whatever is left
// in it go with the object.

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirel {

namespace engine {
class RecorderFacility;
}
class Clock;

class VoiceSampleRecorder {
public:
    virtual ~VoiceSampleRecorder() = default;
    // Starts recording into `filePath`; throws when the recording cannot start.
    virtual QCoro::Task<> start(QString filePath) = 0;
    // Stops the recording; answers the path of the written file, or nothing when none was
    // written. May throw.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
};

std::unique_ptr<VoiceSampleRecorder> makeMicrophoneVoiceSampleRecorder(std::shared_ptr<engine::RecorderFacility> microphone);

class VoiceSampleFiles {
public:
    VoiceSampleFiles();
    VoiceSampleFiles(const VoiceSampleFiles &) = delete;
    VoiceSampleFiles &operator=(const VoiceSampleFiles &) = delete;

    // False when the private directory could not be made.
    bool isValid() const;
    QString directory() const;
    // A new file path for the time `clock` reads: never the same as an earlier one of this
    // object, even within one millisecond.
    QString nextPath(const Clock &clock);
    // Removes `path` when it lies in the private directory; true when nothing of it is left.
    bool remove(const QString &path) const;

private:
    QTemporaryDir m_dir;
    qint64 m_lastStamp = 0;
};

} // namespace mirel
