// The microphone through the PulseAudio client library: one record stream per capture, run by a
// libpulse threaded main loop. Packets are read on the library's thread and posted, as whole
// samples, to the thread that opened the stream. The stream asks for no filters (the sound
// server adds echo cancellation or noise suppression only when a stream wants it) and never
// starts a sound server of its own.
//
// Packets are whole fragments of the size the server gave the stream (it is asked for 100 ms):
// when another client shares the source at a low latency, the source runs at that client's pace
// and hands each stream a few milliseconds at a time, which are gathered here.
//
// drainAndStop() and drainAndPause() read on, on the library's thread, until the stream has handed
// over what the source captured up to the call (pulse_record_drain.h); the caller's thread never
// waits. A paused stream stays connected, reading and dropping, so that the source goes on at the
// pace the stream asked for (a sink's monitor would otherwise run as far ahead as the sink's
// latency, and hand a new stream nothing of that) and resume() keeps what it captures from then on.

#include "engine/facilities/pulse_record_drain.h"
#include "engine/facilities/recorder_facility.h"

#include <QCoreApplication>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QPromise>
#include <qcoro/qcorofuture.h>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <limits>
#include <thread>
#include <utility>

namespace mirel::engine {

namespace {

constexpr int kConnectTimeoutMs = 5000;
constexpr int kQueryTimeoutMs = 3000;

QString pulseError(int code) { return QString::fromUtf8(pa_strerror(code)); }

QByteArray clientName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QByteArrayLiteral("Mirel") : name.toUtf8();
}

// A property list freed with its owner.
struct Props {
    Props() : list(pa_proplist_new()) {}
    ~Props() { pa_proplist_free(list); }
    void set(const char *key, const QByteArray &value) { pa_proplist_sets(list, key, value.constData()); }
    pa_proplist *list;
};

void startDeadline(pa_mainloop_api *api, int timeoutMs, pa_time_event_cb_t callback, void *userdata,
                   pa_time_event **out)
{
    timeval when;
    pa_gettimeofday(&when);
    pa_timeval_add(&when, pa_usec_t(timeoutMs) * PA_USEC_PER_MSEC);
    *out = api->time_new(api, &when, callback, userdata);
}

// --- Whether a capture source exists (run on a worker thread with a private main loop) ---

struct SourceQuery {
    pa_mainloop *loop = nullptr;
    QByteArray name; // empty: any source that is not the monitor of an output
    bool found = false;
};

void onQuerySource(pa_context *, const pa_source_info *info, int eol, void *userdata)
{
    auto *query = static_cast<SourceQuery *>(userdata);
    if (eol != 0) { // the end of the list, or an error such as "no such entity"
        pa_mainloop_quit(query->loop, 0);
        return;
    }
    if (info && (!query->name.isEmpty() || info->monitor_of_sink == PA_INVALID_INDEX))
        query->found = true;
}

void onQueryContextState(pa_context *context, void *userdata)
{
    auto *query = static_cast<SourceQuery *>(userdata);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) {
        pa_operation *op = query->name.isEmpty()
                               ? pa_context_get_source_info_list(context, onQuerySource, query)
                               : pa_context_get_source_info_by_name(context, query->name.constData(),
                                                                    onQuerySource, query);
        if (op)
            pa_operation_unref(op);
        else
            pa_mainloop_quit(query->loop, 1);
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
        pa_mainloop_quit(query->loop, 1);
    }
}

void onQueryDeadline(pa_mainloop_api *, pa_time_event *, const timeval *, void *userdata)
{
    pa_mainloop_quit(static_cast<SourceQuery *>(userdata)->loop, 1);
}

bool captureSourceExists(const QByteArray &name, const QByteArray &client)
{
    SourceQuery query;
    query.name = name;
    query.loop = pa_mainloop_new();
    if (!query.loop)
        return false;
    pa_mainloop_api *api = pa_mainloop_get_api(query.loop);
    Props props;
    props.set(PA_PROP_APPLICATION_NAME, client);
    pa_context *context = pa_context_new_with_proplist(api, client.constData(), props.list);
    pa_time_event *deadline = nullptr;
    if (context) {
        pa_context_set_state_callback(context, onQueryContextState, &query);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
            startDeadline(api, kQueryTimeoutMs, onQueryDeadline, &query, &deadline);
            int ret = 0;
            pa_mainloop_run(query.loop, &ret);
        }
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    if (deadline)
        api->time_free(deadline);
    pa_mainloop_free(query.loop);
    return query.found;
}

// --- One record stream ---

class PulseRecorderStream final : public RecorderStream {
public:
    ~PulseRecorderStream() override { stop(); }

    // Connects and waits until the stream records; throws RecorderError (and holds nothing) when
    // that fails.
    void start(const QByteArray &source, const CaptureConfig &config)
    {
        try {
            connectStream(source, config);
        } catch (...) {
            release();
            throw;
        }
    }

    void stop() override
    {
        m_stopped = true;
        m_draining = false;
        release();
    }

    bool drainAndStop() override { return startDrain(false); }
    bool drainAndPause() override { return startDrain(true); }

    bool resume() override
    {
        if (m_stopped || m_failed || !m_paused || !m_loop)
            return false;
        Lock lock(m_loop);
        if (!m_running || !m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
            return false;
        // The source still holds audio captured before the resume (as much as its latency): from
        // where the server's time puts the resume on, everything is kept.
        m_cursor.reopen();
        m_heldFrom = m_cursor.read;
        m_held.clear();
        if (pa_operation *op = pa_stream_update_timing_info(m_stream, onResumeTiming, this)) {
            pa_operation_unref(op);
            m_holding = true;
            m_cursor.begin = std::numeric_limits<uint64_t>::max();
        }
        m_paused = false;
        return true;
    }

private:
    struct Lock {
        explicit Lock(pa_threaded_mainloop *loop) : loop(loop) { pa_threaded_mainloop_lock(loop); }
        ~Lock() { pa_threaded_mainloop_unlock(loop); }
        pa_threaded_mainloop *loop;
    };

    // Owner's thread.
    bool startDrain(bool pause)
    {
        if (m_stopped || m_draining)
            return false;
        if (m_paused) { // drained at its pause already
            if (!pause)
                stop();
            return false;
        }
        bool started = false;
        if (m_loop && !m_failed) {
            Lock lock(m_loop);
            if (m_running && m_stream)
                started = m_drain.start(m_loop, m_stream, m_cursor, {}, [this, pause](bool complete) {
                    drainOver(pause && complete);
                });
        }
        if (!started) { // not recording: nothing more will come but what was read
            release();
            if (!m_gathered.isEmpty())
                m_pending.append(std::exchange(m_gathered, {}));
            if (m_pending.isEmpty() || m_failed) {
                stop();
                return false;
            }
            m_draining = true;
            QMetaObject::invokeMethod(this, [this] { finishDrain(false); }, Qt::QueuedConnection);
            return true;
        }
        m_draining = true;
        return true;
    }

    // Library thread, loop locked: the stream has delivered what it had to (or cannot). A pause
    // keeps the stream reading, and dropping what it reads, until the resume: a stream corked or
    // opened anew would first be handed what the source held from before the resume, in amounts
    // the server does not tell.
    void drainOver(bool keepOpen)
    {
        flushPacket();
        postDrainEnd(keepOpen);
    }

    // Library thread, loop locked.
    void postDrainEnd(bool paused)
    {
        QMetaObject::invokeMethod(this, [this, paused] { finishDrain(paused); }, Qt::QueuedConnection);
    }

    // Owner's thread: hands on what is left, lets the stream go unless it paused, then drained().
    void finishDrain(bool paused)
    {
        if (!m_draining) // stopped meanwhile
            return;
        if (!paused)
            release(); // the library's thread has ended: everything it read is in m_pending
        QList<QByteArray> packets;
        if (m_loop) {
            Lock lock(m_loop);
            packets.swap(m_pending);
            m_deliveryPosted = false;
        } else {
            packets.swap(m_pending);
        }
        m_paused = paused;
        if (!paused)
            m_stopped = true;
        QPointer<PulseRecorderStream> self(this);
        for (const QByteArray &pcm : packets) {
            emit packet(pcm);
            if (!self || !m_draining) // a handler stopped the stream
                return;
        }
        m_draining = false;
        emit drained();
    }

    // Library thread, loop locked: the audio gathered for the next packet goes out as it is.
    void flushPacket()
    {
        if (m_gathered.isEmpty())
            return;
        m_pending.append(std::exchange(m_gathered, {}));
        postDelivery();
    }

    void postDelivery()
    {
        if (m_deliveryPosted)
            return;
        m_deliveryPosted = true;
        QMetaObject::invokeMethod(this, [this] { deliverPending(); }, Qt::QueuedConnection);
    }

    void connectStream(const QByteArray &source, const CaptureConfig &config)
    {
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop)
            throw RecorderError(QStringLiteral("Could not start the sound client"));
        pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
        const QByteArray client = clientName();
        {
            Props props;
            props.set(PA_PROP_APPLICATION_NAME, client);
            m_context = pa_context_new_with_proplist(api, client.constData(), props.list);
        }
        if (!m_context)
            throw RecorderError(QStringLiteral("Could not start the sound client"));
        pa_context_set_state_callback(m_context, onContextState, this);
        if (pa_threaded_mainloop_start(m_loop) < 0)
            throw RecorderError(QStringLiteral("Could not start the sound client"));

        Lock lock(m_loop);
        startDeadline(api, kConnectTimeoutMs, onDeadline, this, &m_deadline);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            throw RecorderError(QStringLiteral("Could not reach the sound server: %1")
                                    .arg(pulseError(pa_context_errno(m_context))));
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY)
                break;
            if (!PA_CONTEXT_IS_GOOD(state))
                throw RecorderError(QStringLiteral("Could not reach the sound server: %1")
                                        .arg(pulseError(pa_context_errno(m_context))));
            if (m_timedOut)
                throw RecorderError(QStringLiteral("The sound server did not answer"));
            pa_threaded_mainloop_wait(m_loop);
        }

        const pa_sample_spec format{PA_SAMPLE_S16LE, uint32_t(config.sampleRate), uint8_t(config.channels)};
        if (!pa_sample_spec_valid(&format))
            throw RecorderError(QStringLiteral("The capture configuration is not valid"));
        {
            Props props;
            props.set(PA_PROP_MEDIA_NAME, QByteArrayLiteral("Microphone"));
            // Even where the server would add echo cancellation on its own, this stream wants none.
            props.set(PA_PROP_FILTER_SUPPRESS, QByteArrayLiteral("echo-cancel"));
            m_stream = pa_stream_new_with_proplist(m_context, "Microphone", &format, nullptr, props.list);
        }
        if (!m_stream)
            throw RecorderError(QStringLiteral("Could not open a capture stream: %1")
                                    .arg(pulseError(pa_context_errno(m_context))));
        pa_stream_set_state_callback(m_stream, onStreamState, this);
        pa_stream_set_read_callback(m_stream, onReadable, this);

        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.tlength = uint32_t(-1);
        attr.prebuf = uint32_t(-1);
        attr.minreq = uint32_t(-1);
        attr.fragsize = uint32_t(config.bytesFor(100)); // about 100 ms per packet
        // A named source is what the user chose: fail rather than move to another one.
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY
                                             | (source.isEmpty() ? 0 : PA_STREAM_DONT_MOVE));
        const QString what = source.isEmpty()
                                 ? QStringLiteral("the default capture source")
                                 : QStringLiteral("the capture source \"%1\"").arg(QString::fromUtf8(source));
        if (pa_stream_connect_record(m_stream, source.isEmpty() ? nullptr : source.constData(), &attr,
                                     flags) < 0)
            throw RecorderError(QStringLiteral("Could not open %1: %2")
                                    .arg(what, pulseError(pa_context_errno(m_context))));
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(m_stream);
            if (state == PA_STREAM_READY)
                break;
            if (!PA_STREAM_IS_GOOD(state))
                throw RecorderError(QStringLiteral("Could not open %1: %2")
                                        .arg(what, pulseError(pa_context_errno(m_context))));
            if (m_timedOut)
                throw RecorderError(QStringLiteral("The sound server did not open %1").arg(what));
            pa_threaded_mainloop_wait(m_loop);
        }
        api->time_free(m_deadline);
        m_deadline = nullptr;
        m_frames = WholeFrames(2 * config.channels);
        // Whole packets of the fragment size the server gave the stream, in whole frames.
        const qint64 frameBytes = 2 * config.channels;
        qint64 fragment = config.bytesFor(100);
        if (const pa_buffer_attr *given = pa_stream_get_buffer_attr(m_stream))
            if (given->fragsize >= uint32_t(frameBytes) && given->fragsize <= uint32_t(config.bytesFor(1000)))
                fragment = given->fragsize;
        m_packetBytes = qMax(frameBytes, fragment / frameBytes * frameBytes);
        m_running = true;
    }

    // Tears the client down; no callback runs afterwards. Safe to call more than once.
    void release()
    {
        if (!m_loop)
            return;
        {
            Lock lock(m_loop);
            m_running = false;
            m_drain.cancel();
            if (m_deadline) {
                pa_threaded_mainloop_get_api(m_loop)->time_free(m_deadline);
                m_deadline = nullptr;
            }
            if (m_stream) {
                pa_stream_set_read_callback(m_stream, nullptr, nullptr);
                pa_stream_set_state_callback(m_stream, nullptr, nullptr);
                pa_stream_disconnect(m_stream);
                pa_stream_unref(m_stream);
                m_stream = nullptr;
            }
            if (m_context) {
                pa_context_set_state_callback(m_context, nullptr, nullptr);
                pa_context_disconnect(m_context);
                pa_context_unref(m_context);
                m_context = nullptr;
            }
        }
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }

    // Library thread, loop locked.
    static void onContextState(pa_context *context, void *userdata)
    {
        auto *self = static_cast<PulseRecorderStream *>(userdata);
        if (self->m_running && !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
            self->postFailure(QStringLiteral("Lost the sound server: %1")
                                  .arg(pulseError(pa_context_errno(context))));
        pa_threaded_mainloop_signal(self->m_loop, 0);
    }

    static void onStreamState(pa_stream *stream, void *userdata)
    {
        auto *self = static_cast<PulseRecorderStream *>(userdata);
        if (self->m_running && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
            self->postFailure(QStringLiteral("The capture source went away: %1")
                                  .arg(pulseError(pa_context_errno(pa_stream_get_context(stream)))));
        pa_threaded_mainloop_signal(self->m_loop, 0);
    }

    static void onDeadline(pa_mainloop_api *, pa_time_event *, const timeval *, void *userdata)
    {
        auto *self = static_cast<PulseRecorderStream *>(userdata);
        self->m_timedOut = true;
        pa_threaded_mainloop_signal(self->m_loop, 0);
    }

    // Library thread, loop locked.
    static void onResumeTiming(pa_stream *stream, int success, void *userdata)
    {
        auto *self = static_cast<PulseRecorderStream *>(userdata);
        if (!self->m_holding)
            return;
        self->m_holding = false;
        pa_usec_t now = 0;
        uint64_t from = self->m_heldFrom; // not known: everything read since the resume is kept
        if (success && pa_stream_get_time(stream, &now) == 0)
            from = std::max<uint64_t>(from, pa_usec_to_bytes(now, pa_stream_get_sample_spec(stream)));
        self->m_cursor.begin = from;
        const uint64_t skip = std::min<uint64_t>(from - self->m_heldFrom, uint64_t(self->m_held.size()));
        const QByteArray kept = std::exchange(self->m_held, {}).mid(qsizetype(skip));
        if (!kept.isEmpty())
            self->gather(kept);
    }

    static void onReadable(pa_stream *stream, size_t, void *userdata)
    {
        auto *self = static_cast<PulseRecorderStream *>(userdata);
        QByteArray read;
        for (;;) {
            const void *data = nullptr;
            size_t size = 0;
            if (pa_stream_peek(stream, &data, &size) < 0) {
                self->postFailure(QStringLiteral("Could not read from the capture source: %1")
                                      .arg(pulseError(pa_context_errno(pa_stream_get_context(stream)))));
                return;
            }
            if (size == 0)
                break;
            // Past the end a drain set (the moment of a pause or stop) nothing is kept, nor what
            // the server still sends from before a pause.
            const RecordCursor::Span keep = self->m_cursor.next(size);
            if (self->m_holding) { // all of it, until the server tells what to keep
                if (data)
                    self->m_held.append(static_cast<const char *>(data), qsizetype(size));
                else
                    self->m_held.append(qsizetype(size), '\0');
            } else if (data)
                read.append(static_cast<const char *>(data) + keep.offset, qsizetype(keep.count));
            else // a hole: keep the time line with silence
                read.append(qsizetype(keep.count), '\0');
            pa_stream_drop(stream);
        }
        self->gather(read);
    }

    // Library thread, loop locked: gathered into whole packets, since the server may hand over a
    // few milliseconds at a time.
    void gather(const QByteArray &read)
    {
        const QByteArray pcm = m_frames.push(read);
        if (pcm.isEmpty())
            return;
        m_gathered.append(pcm);
        if (m_gathered.size() < m_packetBytes)
            return;
        qsizetype at = 0;
        for (; m_gathered.size() - at >= m_packetBytes; at += m_packetBytes)
            m_pending.append(m_gathered.mid(at, m_packetBytes));
        m_gathered.remove(0, at);
        postDelivery();
    }

    // Owner's thread: hands on the packets read so far.
    void deliverPending()
    {
        if (m_stopped || m_failed || !m_loop)
            return;
        QList<QByteArray> packets;
        {
            Lock lock(m_loop);
            packets.swap(m_pending);
            m_deliveryPosted = false;
        }
        QPointer<PulseRecorderStream> self(this);
        for (const QByteArray &pcm : packets) {
            if (!self || m_stopped || m_failed)
                return;
            emit packet(pcm);
        }
    }

    void postFailure(const QString &error)
    {
        if (m_failurePosted)
            return;
        m_failurePosted = true;
        QMetaObject::invokeMethod(
            this,
            [this, error] {
                if (m_stopped || m_failed)
                    return;
                m_failed = true;
                emit failed(error);
            },
            Qt::QueuedConnection);
    }

    pa_threaded_mainloop *m_loop = nullptr;
    // Touched under the loop's lock:
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    pa_time_event *m_deadline = nullptr;
    bool m_timedOut = false;
    bool m_running = false;
    bool m_failurePosted = false;
    WholeFrames m_frames;
    RecordCursor m_cursor;
    QList<QByteArray> m_pending; // read, not yet handed on (the owner takes them under the lock)
    bool m_deliveryPosted = false;
    QByteArray m_gathered;       // read, short of a whole packet
    qsizetype m_packetBytes = 4800;
    RecordDrain m_drain;
    // After a resume, until the server tells where the capture stands: what is read is held
    // here, from m_heldFrom, since the first of it was captured before the resume.
    bool m_holding = false;
    uint64_t m_heldFrom = 0;
    QByteArray m_held;
    // Touched on the owner's thread only:
    bool m_stopped = false;
    bool m_failed = false;
    bool m_draining = false; // between drainAndStop()/drainAndPause() and drained()
    bool m_paused = false;
};

class PulseRecorderFacility final : public RecorderFacility {
public:
    explicit PulseRecorderFacility(const QString &source) : m_source(source.toUtf8()) {}

    QCoro::Task<bool> hasPermission() override
    {
        QPromise<bool> promise;
        QFuture<bool> answer = promise.future();
        promise.start();
        std::thread([promise = std::move(promise), source = m_source, client = clientName()]() mutable {
            promise.addResult(captureSourceExists(source, client));
            promise.finish();
        }).detach();
        co_return co_await answer;
    }

    std::unique_ptr<RecorderStream> open(const CaptureConfig &config) override
    {
        if (config.autoGain || config.echoCancel || config.noiseSuppress)
            throw RecorderError(QStringLiteral("The microphone is recorded without gain control, echo "
                                               "cancellation or noise suppression"));
        auto stream = std::make_unique<PulseRecorderStream>();
        stream->start(m_source, config);
        return stream;
    }

private:
    QByteArray m_source;
};

} // namespace

std::shared_ptr<RecorderFacility> makePulseRecorderFacility(const QString &sourceName)
{
    return std::make_shared<PulseRecorderFacility>(sourceName);
}

} // namespace mirel::engine
