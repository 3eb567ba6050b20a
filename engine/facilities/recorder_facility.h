#pragma once
// The recorder facility: the microphone as the recording logic sees it. A stream opened with a
// capture configuration delivers packets of raw PCM (signed 16-bit little-endian, whole samples
// only) as queued events on the thread that opened it, until it is stopped, fails or (for a file
// input) reaches the end of its input.
//
// Backends, chosen by an input text (`makeRecorderFacility`):
//   "pulse"           the sound server's default capture source (libpulse)
//   "pulse:<source>"  one named capture source; it must exist
//   "wav:<file>"      a 16-bit PCM WAV file of the configured rate and channels, played out at a
//                     pace on the injected clock (WavInputOptions)
// Tests use the scripted fake in tests/support/scripted_recorder.h.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>
#include <utility>

namespace mirel {
class Clock;
}

namespace mirel::engine {

// What a capture is asked for. Gain control, echo cancellation and noise suppression are never
// applied: a backend refuses a configuration that asks for one.
struct CaptureConfig {
    int sampleRate = 24000;
    int channels = 1;
    bool autoGain = false;
    bool echoCancel = false;
    bool noiseSuppress = false;

    // Bytes in `ms` milliseconds of audio (whole frames).
    qint64 bytesFor(qint64 ms) const { return qint64(sampleRate) * ms / 1000 * channels * 2; }
};

// Cuts a byte stream into whole frames: push() returns the whole frames received so far and keeps
// the bytes of an incomplete frame for the next push.
class WholeFrames {
public:
    explicit WholeFrames(int frameBytes = 2) : m_frameBytes(qMax(1, frameBytes)) {}
    QByteArray push(QByteArrayView bytes)
    {
        QByteArray out = std::exchange(m_carry, {});
        out.append(bytes);
        const qsizetype rest = out.size() % m_frameBytes;
        if (rest) {
            m_carry = out.right(rest);
            out.chop(rest);
        }
        return out;
    }
    qsizetype carried() const { return m_carry.size(); }

private:
    int m_frameBytes;
    QByteArray m_carry;
};

// Opening a stream failed; the text says why and is fit to show.
class RecorderError : public std::runtime_error {
public:
    explicit RecorderError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// One running capture. Signals arrive as events on the opening thread; after stop() none does.
// Destroying the stream stops it.
class RecorderStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Stops at once: what the source still holds is lost.
    virtual void stop() = 0;
    // Stops once what the source had captured up to the call has been handed over, without
    // blocking the caller. A source holds back audio for as long as its latency (a device's buffer:
    // up to seconds), so the stream reads on for that long (a few seconds at most) and keeps
    // nothing captured after the call. True when that audio is still to come: its packets follow
    // as events, then drained(), and the stream is stopped. False when there is nothing to wait
    // for: the stream is already stopped (a backend that holds nothing back just stops).
    virtual bool drainAndStop()
    {
        stop();
        return false;
    }
    // As drainAndStop(), but the capture stays open and quiet until resume(): a source that hands
    // its audio over ahead of time (a sink's monitor runs as far ahead as the sink's latency) has
    // given a stream opened later nothing of what it handed over before. A backend that cannot
    // pause stops instead.
    virtual bool drainAndPause() { return drainAndStop(); }
    // Goes on after drainAndPause() (once drained() came) with what the source captures from now
    // on. False when this stream cannot (it was stopped or failed): open a new one.
    virtual bool resume() { return false; }

signals:
    // Raw PCM, an even number of bytes; an odd byte from the source is carried to the next packet.
    void packet(QByteArray pcm);
    // After drainAndStop() or drainAndPause() answered true: the last of the audio captured up to
    // the call has been handed over. Once; no packet follows until resume().
    void drained();
    // The capture broke off (the source vanished, the sound server went away, a read failed).
    // Reported once; no packet follows.
    void failed(QString error);
    // The input has ended (file inputs only). The stream stays open and quiet.
    void finished();
    // File inputs only: emitted just before each packet with the byte offset into the file's
    // PCM data that the packet reaches (the offset to start from to continue after it). When a
    // handler stops the stream here, the packet is not handed over and the facility's next stream
    // starts with it.
    void progress(qint64 nextInputOffset);
};

class RecorderFacility {
public:
    virtual ~RecorderFacility() = default;
    // Whether a capture source is there to record from (the desktop has no permission prompt).
    virtual QCoro::Task<bool> hasPermission() = 0;
    // Waits until the capture runs (a few seconds at most) and throws RecorderError when it cannot
    // start. One stream at a time.
    virtual std::unique_ptr<RecorderStream> open(const CaptureConfig &config) = 0;
};

// Options of a file input.
struct WavInputOptions {
    double pace = 1.0;     // speed against real time: 100 ms packets every 100 ms / pace
    qint64 offset = 0;     // bytes into the PCM data to start at, floored to a whole frame
    bool stopAtEnd = false; // for the owner: stop the recording when the stream reports finished()
};

// A parsed input text.
struct RecorderInput {
    enum class Kind { pulse, wav };
    Kind kind = Kind::pulse;
    QString source; // pulse: the named source, empty for the default one
    QString file;   // wav: the file path
};

// Parses "pulse", "pulse:<source>" or "wav:<file>"; throws std::invalid_argument on anything else.
RecorderInput parseRecorderInput(const QString &text);

// The facility for an input text; throws std::invalid_argument on a bad text or bad options.
// The clock (file inputs) must outlive the facility and its streams.
std::shared_ptr<RecorderFacility> makeRecorderFacility(const QString &text, Clock &clock,
                                                       WavInputOptions wav = {});

// The backends themselves. An empty source name means the default capture source.
std::shared_ptr<RecorderFacility> makePulseRecorderFacility(const QString &sourceName = {});
std::shared_ptr<RecorderFacility> makeWavRecorderFacility(const QString &path, Clock &clock,
                                                          WavInputOptions options = {});

} // namespace mirel::engine
