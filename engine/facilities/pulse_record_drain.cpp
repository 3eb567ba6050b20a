#include "engine/facilities/pulse_record_drain.h"

namespace mirel::engine {

namespace {

// The waiting thread looks again this often: at each read, at the server's answer, at a stream
// that breaks, at the end of its time.
constexpr pa_usec_t kTickUsec = 10 * PA_USEC_PER_MSEC;

struct Waiter {
    pa_threaded_mainloop *loop = nullptr;
    bool answered = false;
    bool timingKnown = false;
};

void armTick(pa_mainloop_api *api, pa_time_event *event)
{
    timeval when;
    pa_gettimeofday(&when);
    pa_timeval_add(&when, kTickUsec);
    api->time_restart(event, &when);
}

// Loop thread.
void onTick(pa_mainloop_api *api, pa_time_event *event, const timeval *, void *userdata)
{
    armTick(api, event);
    pa_threaded_mainloop_signal(static_cast<Waiter *>(userdata)->loop, 0);
}

void onTiming(pa_stream *, int success, void *userdata)
{
    auto *waiter = static_cast<Waiter *>(userdata);
    waiter->answered = true;
    waiter->timingKnown = success != 0;
    pa_threaded_mainloop_signal(waiter->loop, 0);
}

bool recording(pa_stream *stream)
{
    return pa_stream_get_state(stream) == PA_STREAM_READY
           && pa_context_get_state(pa_stream_get_context(stream)) == PA_CONTEXT_READY;
}

pa_usec_t since(pa_usec_t start) { return pa_rtclock_now() - start; }

} // namespace

bool drainRecordStream(pa_threaded_mainloop *loop, pa_stream *stream, RecordCursor &cursor,
                       const DrainLimits &limits)
{
    if (!loop || !stream || !recording(stream))
        return false;
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(loop);
    Waiter waiter;
    waiter.loop = loop;
    timeval first;
    pa_gettimeofday(&first);
    pa_timeval_add(&first, kTickUsec);
    pa_time_event *tick = api->time_new(api, &first, onTick, &waiter);
    if (!tick)
        return false;

    // Where the capture stands now: the stream's time is what the server has put into the
    // stream plus what the source still holds (its latency) and the way over.
    const pa_usec_t asked = pa_rtclock_now();
    if (pa_operation *op = pa_stream_update_timing_info(stream, onTiming, &waiter)) {
        while (!waiter.answered && recording(stream) && since(asked) < pa_usec_t(limits.answerMs) * PA_USEC_PER_MSEC)
            pa_threaded_mainloop_wait(loop);
        if (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
            pa_operation_cancel(op); // the answer, should it still come, is not waited for
        pa_operation_unref(op);
    }
    pa_usec_t captured = 0;
    bool done = false;
    if (waiter.timingKnown && recording(stream) && pa_stream_get_time(stream, &captured) == 0) {
        const pa_sample_spec *spec = pa_stream_get_sample_spec(stream);
        const uint64_t target = pa_usec_to_bytes(captured, spec);
        cursor.end = target;
        const uint64_t toCome = target > cursor.read ? target - cursor.read : 0;
        const pa_usec_t budget = std::min(pa_bytes_to_usec(toCome, spec) + pa_usec_t(limits.marginMs) * PA_USEC_PER_MSEC,
                                          pa_usec_t(limits.capMs) * PA_USEC_PER_MSEC);
        const pa_usec_t from = pa_rtclock_now();
        while (cursor.read < target && recording(stream) && since(from) < budget)
            pa_threaded_mainloop_wait(loop);
        done = cursor.read >= target;
    }
    api->time_free(tick);
    return done;
}

} // namespace mirel::engine
