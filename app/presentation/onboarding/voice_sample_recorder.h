#pragma once
// Recording of the voice sample the voice setup sends for checking, and where the samples live.
//
// VoiceSampleRecorder is what a recording page records with: makeQtVoiceSampleRecorder() gives
// the QtMultimedia one (the default audio input, AAC-LC in an m4a container, 44.1 kHz, 2 channels,
// 128 kbit/s; the media backend of the process is chosen at start-up); tests give one that writes
// a fixture.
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

std::unique_ptr<VoiceSampleRecorder> makeQtVoiceSampleRecorder();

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
