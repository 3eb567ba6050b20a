/*
 * Lets a record stream run on until its reader has reached the point where the capture stood when
 * the drain began, then reports whether it got there. start() arms a repeating tick and asks the
 * server for timing; onTiming() turns the answer into a byte target and a time budget; check()
 * weighs the reader's count against both and ends the drain through finish(). This state is shared
 * with the stream's reader, so it is touched with the loop locked. drainRecordStream() wraps the
 * same object in a blocking wait.
 */
#include "engine/facilities/pulse_record_drain.h"

namespace mirel::engine {

namespace {

// The drain looks again this often: whether the audio is in, the stream still records, the time
// is up.
constexpr pa_usec_t kTickUsec = 10 * PA_USEC_PER_MSEC;

bool recording(pa_stream *stream)
{
    return pa_stream_get_state(stream) == PA_STREAM_READY
           && pa_context_get_state(pa_stream_get_context(stream)) == PA_CONTEXT_READY;
}

pa_usec_t since(pa_usec_t start) { return pa_rtclock_now() - start; }

void armTick(pa_mainloop_api *api, pa_time_event *event)
{
    timeval when;
    pa_gettimeofday(&when);
    pa_timeval_add(&when, kTickUsec);
    api->time_restart(event, &when);
}

} // namespace

bool RecordDrain::start(pa_threaded_mainloop *loop, pa_stream *stream, RecordCursor &cursor, DrainLimits limits,
                        Done done)
{
    // A drain still running is dropped here, and its callback is not called.
    cancel();
    if (!loop || !stream || !recording(stream))
        return false;
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(loop);
    timeval first;
    pa_gettimeofday(&first);
    pa_timeval_add(&first, kTickUsec);
    m_tick = api->time_new(api, &first, onTick, this);
    if (!m_tick)
        return false;
    m_loop = loop;
    m_stream = stream;
    m_cursor = &cursor;
    m_limits = limits;
    m_done = std::move(done);
    m_reading = false;
    m_since = pa_rtclock_now();
    // Where the capture stands now: the stream's time is what the server has put into the
    // stream plus what the source still holds (its latency) and the way over.
    m_timing = pa_stream_update_timing_info(stream, onTiming, this);
    return true;
}

void RecordDrain::cancel()
{
    if (m_timing) {
        if (pa_operation_get_state(m_timing) == PA_OPERATION_RUNNING)
            pa_operation_cancel(m_timing); // the answer, should it still come, is not waited for
        pa_operation_unref(m_timing);
        m_timing = nullptr;
    }
    if (m_tick) {
        pa_threaded_mainloop_get_api(m_loop)->time_free(m_tick);
        m_tick = nullptr;
    }
    m_done = {};
}

void RecordDrain::onTick(pa_mainloop_api *api, pa_time_event *event, const timeval *, void *self)
{
    // A time event fires once, so it is set again for the next tick. This comes before check(),
    // which may free the event through finish().
    armTick(api, event);
    static_cast<RecordDrain *>(self)->check();
}

void RecordDrain::onTiming(pa_stream *, int success, void *self)
{
    auto *drain = static_cast<RecordDrain *>(self);
    // Released and cleared first, so that the cancel() inside finish() does not release it again.
    if (drain->m_timing) {
        pa_operation_unref(drain->m_timing);
        drain->m_timing = nullptr;
    }
    pa_usec_t captured = 0;
    if (!success || !recording(drain->m_stream) || pa_stream_get_time(drain->m_stream, &captured) != 0)
        return drain->finish(false); // the cursor stays as it was
    const pa_sample_spec *spec = pa_stream_get_sample_spec(drain->m_stream);
    drain->m_target = pa_usec_to_bytes(captured, spec);
    drain->m_cursor->end = drain->m_target;
    // The reader may already be past the target, where the unsigned subtraction would wrap. With
    // the default limits at 48000 bytes a second, 48000 bytes to come allow 1000 + 500 = 1500 ms,
    // while 144000 bytes would give 3500 and are capped at 3000.
    const uint64_t toCome = drain->m_target > drain->m_cursor->read ? drain->m_target - drain->m_cursor->read : 0;
    drain->m_budget = std::min(pa_bytes_to_usec(toCome, spec) + pa_usec_t(drain->m_limits.marginMs) * PA_USEC_PER_MSEC,
                               pa_usec_t(drain->m_limits.capMs) * PA_USEC_PER_MSEC);
    drain->m_since = pa_rtclock_now();
    drain->m_reading = true;
    drain->check();
}

void RecordDrain::check()
{
    if (!m_tick)
        return;
    if (!m_reading) {
        if (!recording(m_stream) || since(m_since) >= pa_usec_t(m_limits.answerMs) * PA_USEC_PER_MSEC)
            finish(false);
        return;
    }
    // Tested before the stream's state, so a stream that breaks after delivering everything still
    // counts as complete.
    if (m_cursor->read >= m_target)
        finish(true);
    else if (!recording(m_stream) || since(m_since) >= m_budget)
        finish(false);
}

void RecordDrain::finish(bool complete)
{
    // Moved out because cancel() empties m_done. The callback runs last, when this object is idle
    // again.
    Done done = std::move(m_done);
    cancel();
    if (done)
        done(complete);
}

bool drainRecordStream(pa_threaded_mainloop *loop, pa_stream *stream, RecordCursor &cursor,
                       const DrainLimits &limits)
{
    struct Outcome {
        bool over = false;
        bool complete = false;
    } outcome;
    RecordDrain drain;
    const bool started = drain.start(loop, stream, cursor, limits, [&outcome, loop](bool complete) {
        outcome.over = true;
        outcome.complete = complete;
        pa_threaded_mainloop_signal(loop, 0);
    });
    if (!started)
        return false;
    // The wait gives up the lock while it sleeps, which lets the callbacks run. Other signals on
    // this loop can wake it too, hence the flag.
    while (!outcome.over)
        pa_threaded_mainloop_wait(loop);
    return outcome.complete;
}

} // namespace mirel::engine
