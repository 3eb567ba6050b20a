#pragma once
// Draining a PulseAudio record stream before it is let go. A source hands over what it captures
// only after its own latency: a device's buffer, or a source that works in blocks, can hold
// seconds of audio the stream has not had yet, and a stream that is disconnected (or corked) at
// once loses all of it. The stream's reader counts every byte the stream delivers through a
// RecordCursor; a drain asks the server where the capture stands at that moment, lets the reader
// go on until it has read up to there and keeps back whatever comes after it, so that a pause or
// a stop ends where it was asked for.
//
// Used by the recorder facility's microphone (recorder_pulse.cpp) and the host's capture sources
// (host/pulse_audio_capture.cpp).

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>

namespace mirel::engine {

// Where the reader of one record stream stands. Touched with the stream's loop locked.
struct RecordCursor {
    uint64_t read = 0;                                   // bytes delivered so far, holes included
    uint64_t begin = 0;                                  // nothing before this is handed on
    uint64_t end = std::numeric_limits<uint64_t>::max(); // nothing past this is handed on

    // The part of `size` bytes just peeked that may be handed on: `count` bytes from `offset`.
    struct Span {
        size_t offset = 0;
        size_t count = 0;
    };
    Span next(size_t size)
    {
        const uint64_t from = read;
        read += size;
        const uint64_t first = std::max(from, begin);
        const uint64_t last = std::min(read, end);
        return first < last ? Span{size_t(first - from), size_t(last - first)} : Span{};
    }
    // Counts `size` bytes just peeked and answers how many of them, from their start, may be
    // handed on (a cursor that never skips a beginning).
    size_t take(size_t size)
    {
        const Span span = next(size);
        return span.offset == 0 ? span.count : 0;
    }
    // Hands on everything again (a paused stream that goes on).
    void reopen() { end = std::numeric_limits<uint64_t>::max(); }
};

// How long a drain may wait.
struct DrainLimits {
    int answerMs = 1000; // for the server to tell where the capture stands
    int marginMs = 500;  // on top of the time the audio still to come takes
    int capMs = 3000;    // for that audio, however much the source says it holds
};

// A drain that runs on the stream's loop, for a caller that must not wait for it (the GUI
// thread). Started with the loop locked; `done` then runs once on the loop's thread, lock held,
// with whether the stream delivered everything up to where the capture stood at the start (false:
// the stream stopped recording, the server did not answer in time, or the audio did not come
// within the limits). The stream, the loop and `cursor` must outlive the drain; cancel() (lock
// held) or destroying it ends it without calling `done`.
class RecordDrain {
public:
    using Done = std::function<void(bool complete)>;

    RecordDrain() = default;
    ~RecordDrain() { cancel(); }
    RecordDrain(const RecordDrain &) = delete;
    RecordDrain &operator=(const RecordDrain &) = delete;

    // False, and `done` is never called, when the stream is not recording.
    bool start(pa_threaded_mainloop *loop, pa_stream *stream, RecordCursor &cursor, DrainLimits limits, Done done);
    void cancel();
    bool running() const { return m_tick != nullptr; }

private:
    static void onTick(pa_mainloop_api *api, pa_time_event *event, const struct timeval *, void *self);
    static void onTiming(pa_stream *stream, int success, void *self);
    void check();
    void finish(bool complete);

    pa_threaded_mainloop *m_loop = nullptr;
    pa_stream *m_stream = nullptr;
    RecordCursor *m_cursor = nullptr;
    DrainLimits m_limits;
    Done m_done;
    pa_time_event *m_tick = nullptr;
    pa_operation *m_timing = nullptr;
    bool m_reading = false; // the server answered: reading up to m_target
    uint64_t m_target = 0;
    pa_usec_t m_since = 0;  // when the current wait began
    pa_usec_t m_budget = 0; // how long the reading may take
};

// The same, waited for: call with `loop` locked, from a thread other than the loop's own, while
// the stream's read callback reads through `cursor`. Sets `cursor.end` to where the capture stood at the call and
// waits until the stream has delivered that much. True when it has; false when the stream is not
// recording, the server did not answer in time (`cursor` is then left as it was) or the audio did
// not come within the limits.
bool drainRecordStream(pa_threaded_mainloop *loop, pa_stream *stream, RecordCursor &cursor,
                       const DrainLimits &limits = {});

} // namespace mirel::engine
