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
#include <limits>

namespace mirel::engine {

// Where the reader of one record stream stands. Touched with the stream's loop locked.
struct RecordCursor {
    uint64_t read = 0;                                   // bytes delivered so far, holes included
    uint64_t end = std::numeric_limits<uint64_t>::max(); // nothing past this is handed on

    // Counts `size` bytes just peeked and answers how many of them, from their start, may be
    // handed on.
    size_t take(size_t size)
    {
        const uint64_t from = read;
        read += size;
        return from >= end ? 0 : size_t(std::min<uint64_t>(size, end - from));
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

// Call with `loop` locked, from a thread other than the loop's own, while the stream's read
// callback reads through `cursor`. Sets `cursor.end` to where the capture stood at the call and
// waits until the stream has delivered that much. True when it has; false when the stream is not
// recording, the server did not answer in time (`cursor` is then left as it was) or the audio did
// not come within the limits.
bool drainRecordStream(pa_threaded_mainloop *loop, pa_stream *stream, RecordCursor &cursor,
                       const DrainLimits &limits = {});

} // namespace mirel::engine
