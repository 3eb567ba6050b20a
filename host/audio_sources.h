#pragma once
// The two sources of a capture run and the sample handling they share.
//
// A source hands Float32 mono samples at the session's rate to its frame handler, on its audio
// thread; the capture service points the handlers at the mixer's feeds, which only queue work.
// The real sources (pulse_audio_capture.h) record from the sound server; tests give the service
// fakes.

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace mirel::host {

using FrameHandler = std::function<void(std::vector<float>)>;

class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Throws AudioCaptureError.
    virtual void start() = 0;
    // Stops for good; no frame is handed on once it returns.
    virtual void stop() = 0;
    // Hands on what the source captured up to the call (a source holds back as much as its
    // latency, up to seconds) without holding up the caller, then runs `done` on the caller's
    // thread; a pause() or stop() after that ends there at once. None of it runs when the
    // source is destroyed first. A source that holds nothing back runs `done` at once.
    virtual void drain(std::function<void()> done) { done(); }
    // Drops what arrives from now on (the flag is read on the audio thread).
    virtual void pause() = 0;
    // Hands samples on again; throws AudioCaptureError when the source cannot go on.
    virtual void resume() = 0;
};

// Makes a source for a session rate and a frame handler.
using AudioSourceFactory = std::function<std::unique_ptr<AudioSource>(double sampleRate, FrameHandler onFrames)>;

// The format of the system-audio stream: interleaved, 32-bit float or signed 16-bit integer.
struct TapFormat {
    double sampleRate = 0;
    int channels = 0;
    bool isFloat = true;
    int bytesPerFrame = 0; // 0: taken as 4
};

// One interleaved buffer in `format` to mono: each frame's channels are averaged, 16-bit values
// scaled by 1/32768 first. A buffer shorter than one frame gives nothing; a trailing partial frame
// is left out.
std::vector<float> downmix(const void *data, size_t bytes, const TapFormat &format);

// Linear interpolation from one rate to another over a stream cut into buffers. The phase and the
// last input sample carry over from one buffer to the next, so no output is lost at buffer edges
// and the output length follows the ideal ratio within one sample however many buffers come. At
// an integer ratio down (48 kHz to 24 kHz) output i is input sample 2i; equal rates pass samples
// through unchanged.
class LinearResampler {
public:
    LinearResampler(double fromRate, double toRate);
    std::vector<float> process(const float *input, size_t count);
    std::vector<float> process(const std::vector<float> &input) { return process(input.data(), input.size()); }
    double fromRate() const { return m_from; }
    double toRate() const { return m_to; }

private:
    double m_from;
    double m_to;
    int64_t m_produced = 0; // output samples so far
    int64_t m_consumed = 0; // input samples before the current buffer
    float m_last = 0;
    bool m_haveLast = false;
};

// What the system-audio source does with each buffer it reads, apart from the sound server: the
// stream format kept under a lock (the reader and the format watcher run on different threads),
// the paused flag, the downmix, the resampler (started anew when the format's rate changes) and
// the frame handler.
class TapInputProcessor {
public:
    TapInputProcessor(double targetSampleRate, FrameHandler onFrames);

    void setFormat(std::optional<TapFormat> format);
    std::optional<TapFormat> format() const;
    void setPaused(bool paused) { m_paused.store(paused); }
    bool paused() const { return m_paused.load(); }

    // One buffer read from the stream (called on the audio thread).
    void handleInput(const void *data, size_t bytes);

private:
    const double m_targetRate;
    FrameHandler m_onFrames;
    mutable std::mutex m_formatLock;
    std::optional<TapFormat> m_format;
    std::atomic<bool> m_paused{false};
    std::optional<LinearResampler> m_resampler; // audio thread only
};

} // namespace mirel::host
