#include "host/pulse_audio_capture.h"

#include "host/audio_capture_error.h"

#include "engine/facilities/pulse_record_drain.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

#include <pulse/pulseaudio.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mirel::host {

namespace {

constexpr std::chrono::milliseconds kFirstRetry(1000);
constexpr std::chrono::milliseconds kLongestRetry(10000);
// Both streams are read in fragments of about 100 ms, the length of the writer's blocks: shorter
// ones only wake the audio threads, the mixer and the writer more often for the same audio. A
// stream that asks the server to adjust its latency gets half its fragment size as the source's
// latency and is handed what the source pushed at each of its wake-ups: asking for 200 ms brings
// the audio about every 100 ms (asking for 100 ms brought it about every 50 ms, twice the
// wake-ups for the same audio, and set the whole source to that pace).
constexpr pa_usec_t kFragmentUsec = 200000;

QString paError(int error) { return QString::fromUtf8(pa_strerror(error)); }

struct PaLock {
    explicit PaLock(pa_threaded_mainloop *loop) : loop(loop) { pa_threaded_mainloop_lock(loop); }
    ~PaLock() { pa_threaded_mainloop_unlock(loop); }
    pa_threaded_mainloop *loop;
};

QByteArray clientName(const char *part)
{
    const QString app = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Mirel")
                                                                      : QCoreApplication::applicationName();
    return app.toUtf8() + ' ' + part;
}

// A session rate the sound server can record at, else 0.
uint32_t serverRate(double rate)
{
    if (!std::isfinite(rate) || rate < 1 || rate > PA_RATE_MAX)
        return 0;
    return uint32_t(std::llround(rate));
}

struct ServerNames {
    std::string defaultSink;
    std::string defaultSource;
};

struct SinkFacts {
    bool found = false;
    uint32_t index = PA_INVALID_INDEX;
    pa_sample_spec spec{};
    std::string monitor;
};

} // namespace

// One context on its own threaded main loop, connected synchronously.
struct PulseConnection {
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    std::function<void(pa_subscription_event_type_t, uint32_t)> onEvent; // audio thread

    ~PulseConnection() { close(); }

    QString lastError() const { return paError(pa_context_errno(context)); }

    void open(const char *part)
    {
        loop = pa_threaded_mainloop_new();
        if (!loop)
            throw AudioCaptureError::soundServer(QStringLiteral("connect"), paError(PA_ERR_INTERNAL));
        const QByteArray name = clientName(part);
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), name.constData());
        if (!context) {
            close();
            throw AudioCaptureError::soundServer(QStringLiteral("connect"), paError(PA_ERR_INTERNAL));
        }
        pa_context_set_state_callback(context, [](pa_context *, void *l) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(l), 0);
        }, loop);
        if (pa_threaded_mainloop_start(loop) < 0) {
            close();
            throw AudioCaptureError::soundServer(QStringLiteral("connect"), paError(PA_ERR_INTERNAL));
        }
        QString failure;
        {
            PaLock lock(loop);
            if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
                failure = lastError();
            } else {
                for (;;) {
                    const pa_context_state_t state = pa_context_get_state(context);
                    if (state == PA_CONTEXT_READY)
                        break;
                    if (!PA_CONTEXT_IS_GOOD(state)) {
                        failure = lastError();
                        break;
                    }
                    pa_threaded_mainloop_wait(loop);
                }
            }
        }
        if (!failure.isEmpty()) {
            close();
            throw AudioCaptureError::soundServer(QStringLiteral("connect"), failure);
        }
    }

    // Subscribes to `mask`; events go to onEvent on the audio thread. Lock held.
    void subscribe(pa_subscription_mask_t mask)
    {
        pa_context_set_subscribe_callback(context, [](pa_context *, pa_subscription_event_type_t type, uint32_t index,
                                                      void *self) {
            auto *connection = static_cast<PulseConnection *>(self);
            if (connection->onEvent)
                connection->onEvent(type, index);
        }, this);
        if (pa_operation *op = pa_context_subscribe(context, mask, nullptr, nullptr))
            pa_operation_unref(op);
    }

    // Waits for `op` with the lock held.
    void wait(pa_operation *op)
    {
        if (!op)
            return;
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(loop);
        pa_operation_unref(op);
    }

    // Lock held.
    ServerNames serverNames()
    {
        struct Ask {
            ServerNames names;
            pa_threaded_mainloop *loop;
        } ask{{}, loop};
        wait(pa_context_get_server_info(context, [](pa_context *, const pa_server_info *info, void *data) {
            auto *a = static_cast<Ask *>(data);
            if (info) {
                a->names.defaultSink = info->default_sink_name ? info->default_sink_name : "";
                a->names.defaultSource = info->default_source_name ? info->default_source_name : "";
            }
            pa_threaded_mainloop_signal(a->loop, 0);
        }, &ask));
        return ask.names;
    }

    // Lock held.
    bool sourceExists(const std::string &name)
    {
        struct Ask {
            bool found = false;
            pa_threaded_mainloop *loop;
        } ask{false, loop};
        wait(pa_context_get_source_info_by_name(context, name.c_str(), [](pa_context *, const pa_source_info *info,
                                                                           int eol, void *data) {
            auto *a = static_cast<Ask *>(data);
            if (info && eol == 0)
                a->found = true;
            pa_threaded_mainloop_signal(a->loop, 0);
        }, &ask));
        return ask.found;
    }

    // Lock held.
    SinkFacts sink(const std::string &name)
    {
        struct Ask {
            SinkFacts facts;
            pa_threaded_mainloop *loop;
        } ask{{}, loop};
        wait(pa_context_get_sink_info_by_name(context, name.c_str(), [](pa_context *, const pa_sink_info *info, int eol,
                                                                         void *data) {
            auto *a = static_cast<Ask *>(data);
            if (info && eol == 0) {
                a->facts.found = true;
                a->facts.index = info->index;
                a->facts.spec = info->sample_spec;
                a->facts.monitor = info->monitor_source_name ? info->monitor_source_name : "";
            }
            pa_threaded_mainloop_signal(a->loop, 0);
        }, &ask));
        return ask.facts;
    }

    // A record stream on `device` (null: the default source), connected and ready. Lock held.
    pa_stream *record(const char *streamName, const pa_sample_spec &spec, const char *device, uint32_t fragmentBytes,
                      pa_stream_request_cb_t onRead, void *userdata)
    {
        pa_stream *stream = pa_stream_new(context, streamName, &spec, nullptr);
        if (!stream)
            throw AudioCaptureError::soundServer(QStringLiteral("pa_stream_new"), lastError());
        pa_stream_set_state_callback(stream, [](pa_stream *, void *l) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(l), 0);
        }, loop);
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
        attr.fragsize = fragmentBytes;
        if (pa_stream_connect_record(stream, device, &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
            const QString failure = lastError();
            pa_stream_unref(stream);
            throw AudioCaptureError::soundServer(QStringLiteral("pa_stream_connect_record"), failure);
        }
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(stream);
            if (state == PA_STREAM_READY)
                break;
            if (!PA_STREAM_IS_GOOD(state)) {
                const QString failure = lastError();
                pa_stream_set_state_callback(stream, nullptr, nullptr);
                pa_stream_disconnect(stream);
                pa_stream_unref(stream);
                throw AudioCaptureError::soundServer(QStringLiteral("pa_stream_connect_record"), failure);
            }
            pa_threaded_mainloop_wait(loop);
        }
        pa_stream_set_read_callback(stream, onRead, userdata);
        return stream;
    }

    // Lock held.
    static void dropStream(pa_stream *&stream)
    {
        if (!stream)
            return;
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_set_moved_callback(stream, nullptr, nullptr);
        pa_stream_set_suspended_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }

    // Ends the loop's thread: no callback runs once this returns.
    void close()
    {
        if (!loop)
            return;
        if (context) {
            PaLock lock(loop);
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_set_subscribe_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
        loop = nullptr;
    }
};

namespace {

// The audio one pass of a source's loop reads, handed on in one piece when the pass is over: the
// server can send a pass's audio as several packets, each with its own read callback, and every
// hand-over wakes the mixer and the writer. A defer event of the loop runs the hand-over after the
// pass; a pause, a stop or a closed stream hands on what is held at once (lock held). Touched on
// the audio thread, or elsewhere with the loop locked.
struct ReadBatch {
    using HandOn = std::function<void(const void *data, size_t bytes)>;

    // Lock held.
    void open(pa_threaded_mainloop *loop, HandOn onBytes)
    {
        close();
        handOn = std::move(onBytes);
        api = pa_threaded_mainloop_get_api(loop);
        event = api->defer_new(api, [](pa_mainloop_api *, pa_defer_event *, void *self) {
            static_cast<ReadBatch *>(self)->flush();
        }, this);
        if (event)
            api->defer_enable(event, 0);
    }

    void add(const void *data, size_t size)
    {
        const auto *first = static_cast<const char *>(data);
        bytes.insert(bytes.end(), first, first + size);
        if (event)
            api->defer_enable(event, 1);
        else
            flush(); // no defer event: hand on at once
    }

    void flush()
    {
        if (event)
            api->defer_enable(event, 0);
        if (bytes.empty())
            return;
        if (handOn)
            handOn(bytes.data(), bytes.size());
        bytes.clear(); // keeps its capacity for the next pass
    }

    // Hands on what is held and lets the event go (lock held).
    void close()
    {
        flush();
        if (event)
            api->defer_free(event);
        event = nullptr;
        handOn = {};
    }

    std::vector<char> bytes;
    pa_mainloop_api *api = nullptr;
    pa_defer_event *event = nullptr;
    HandOn handOn;
};

// Reads every fragment the stream holds into `batch`, counting it through `cursor`: nothing past
// the end a drain set is kept (audio thread).
void readAll(pa_stream *stream, engine::RecordCursor &cursor, ReadBatch &batch)
{
    while (pa_stream_readable_size(stream) > 0) {
        const void *data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0)
            return;
        if (bytes == 0)
            return;
        const size_t keep = cursor.take(bytes);
        if (data && keep > 0) // null with bytes: a hole, skipped
            batch.add(data, keep);
        pa_stream_drop(stream);
    }
}

// A drain of a source's stream on its audio thread (drain()), touched with the loop locked.
struct SourceDrain {
    engine::RecordDrain run;
    std::function<void()> done; // hands the caller's `done` to the main thread
    bool over = false;          // drained: a pause or stop that follows need not drain again

    // Starts draining `stream`; false when there is nothing to wait for.
    bool begin(pa_threaded_mainloop *loop, pa_stream *stream, engine::RecordCursor &cursor, ReadBatch &batch,
               QObject *mainThread, std::function<void()> whenDone)
    {
        abandon();
        over = false;
        if (!stream)
            return false;
        done = [mainThread, whenDone = std::move(whenDone)] {
            QMetaObject::invokeMethod(mainThread, whenDone, Qt::QueuedConnection);
        };
        const bool started = run.start(loop, stream, cursor, {}, [this, &batch](bool) {
            batch.flush(); // what the drain read goes on before the caller hears of it
            over = true;
            if (auto report = std::exchange(done, {}))
                report();
        });
        if (!started)
            done = {};
        return started;
    }

    // Ends a drain under way (its stream goes, or a blocking drain takes over); the caller still
    // hears that it is over.
    void abandon()
    {
        if (!run.running())
            return;
        run.cancel();
        if (auto report = std::exchange(done, {}))
            report();
    }
};

// Opens a connection named `part` into `slot`, opens the stream on it and watches the server:
// after every server change `shared->serverChanged(info)` gets the server's facts (audio thread).
// A stream that cannot be opened drops the connection again.
template <typename SharedState, typename OpenStream>
void openWatchedConnection(std::unique_ptr<PulseConnection> &slot, const char *part, SharedState *shared,
                           OpenStream &&openStream)
{
    auto connection = std::make_unique<PulseConnection>();
    connection->open(part);
    slot = std::move(connection);
    PulseConnection *pulse = slot.get();
    slot->onEvent = [shared, pulse](pa_subscription_event_type_t type, uint32_t) {
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SERVER)
            return;
        if (pa_operation *op = pa_context_get_server_info(pulse->context, [](pa_context *, const pa_server_info *info,
                                                                             void *data) {
                if (info)
                    static_cast<SharedState *>(data)->serverChanged(*info);
            }, shared))
            pa_operation_unref(op);
    };
    try {
        openStream();
    } catch (...) {
        slot.reset();
        throw;
    }
    PaLock lock(slot->loop);
    slot->subscribe(PA_SUBSCRIPTION_MASK_SERVER);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// MicrophoneCapture

struct MicrophoneCapture::Shared {
    std::atomic<bool> paused{false};
    FrameHandler onFrames;
    pa_sample_spec spec{};
    pa_stream *stream = nullptr;   // lock held
    engine::RecordCursor cursor;   // the stream's reading; lock held
    ReadBatch batch;               // one pass's audio; lock held
    SourceDrain drain;             // lock held
    std::string source;            // the default source the stream was opened on; lock held
    std::function<void()> changed; // posts a configuration change to the main thread

    // A change of the default source: compared once the server's names are in.
    void serverChanged(const pa_server_info &info)
    {
        if (info.default_source_name && source != info.default_source_name)
            changed();
    }
};

MicrophoneCapture::MicrophoneCapture(double targetSampleRate, FrameHandler onFrames)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->onFrames = std::move(onFrames);
    m_shared->spec = pa_sample_spec{PA_SAMPLE_FLOAT32NE, serverRate(targetSampleRate), 1};
    if (!pa_sample_spec_valid(&m_shared->spec))
        throw AudioCaptureError::formatUnavailable(QStringLiteral("mic target"));
    QPointer<QObject> target(&m_mainThread);
    m_shared->changed = [this, target] {
        QMetaObject::invokeMethod(target.data(), [this] { scheduleRestart(); }, Qt::QueuedConnection);
    };
}

MicrophoneCapture::~MicrophoneCapture() { stop(); }

void MicrophoneCapture::start()
{
    openWatchedConnection(m_connection, "microphone", m_shared.get(), [this] { openStream(); });
}

void MicrophoneCapture::openStream()
{
    PaLock lock(m_connection->loop);
    const ServerNames names = m_connection->serverNames();
    if (names.defaultSource.empty() || !m_connection->sourceExists(names.defaultSource))
        throw AudioCaptureError::deviceUnavailable(QStringLiteral("microphone"));
    Shared *shared = m_shared.get();
    shared->cursor = {};
    shared->drain.over = false;
    pa_stream *stream = m_connection->record(
        "Mirel microphone", shared->spec, names.defaultSource.c_str(), uint32_t(pa_usec_to_bytes(kFragmentUsec, &shared->spec)),
        [](pa_stream *s, size_t, void *data) {
            auto *self = static_cast<Shared *>(data);
            readAll(s, self->cursor, self->batch);
        },
        shared);
    shared->batch.open(m_connection->loop, [shared](const void *bytes, size_t size) {
        if (shared->paused.load())
            return;
        const auto *first = static_cast<const float *>(bytes);
        std::vector<float> samples(first, first + size / sizeof(float));
        if (!samples.empty() && shared->onFrames)
            shared->onFrames(std::move(samples));
    });
    pa_stream_set_moved_callback(stream, [](pa_stream *, void *data) { static_cast<Shared *>(data)->changed(); }, shared);
    pa_stream_set_suspended_callback(stream, [](pa_stream *s, void *data) {
        if (pa_stream_is_suspended(s) == 1)
            static_cast<Shared *>(data)->changed();
    }, shared);
    // A stream that fails later is a configuration change too.
    pa_stream_set_state_callback(stream, [](pa_stream *s, void *data) {
        if (pa_stream_get_state(s) == PA_STREAM_FAILED)
            static_cast<Shared *>(data)->changed();
    }, shared);
    shared->stream = stream;
    shared->source = names.defaultSource;
    if (shared->paused.load())
        if (pa_operation *op = pa_stream_cork(stream, 1, nullptr, nullptr))
            pa_operation_unref(op);
}

void MicrophoneCapture::closeStream()
{
    if (!m_connection)
        return;
    PaLock lock(m_connection->loop);
    m_shared->drain.abandon();
    m_shared->batch.close();
    PulseConnection::dropStream(m_shared->stream);
}

// Reads on until the stream has handed over what the source captured up to now (a paused stream
// had that at its pause, a drained one at its drain). Lock held.
void MicrophoneCapture::drainStream()
{
    m_shared->drain.abandon();
    if (m_shared->stream && !m_shared->paused.load() && !m_shared->drain.over)
        engine::drainRecordStream(m_connection->loop, m_shared->stream, m_shared->cursor);
    m_shared->batch.flush(); // what the drain read, before a pause keeps it back
}

void MicrophoneCapture::drain(std::function<void()> done)
{
    bool started = false;
    if (m_connection && !m_shared->paused.load()) {
        PaLock lock(m_connection->loop);
        started = m_shared->drain.begin(m_connection->loop, m_shared->stream, m_shared->cursor, m_shared->batch,
                                        &m_mainThread, done);
    }
    if (!started)
        done();
}

void MicrophoneCapture::stop()
{
    if (!m_connection)
        return;
    {
        PaLock lock(m_connection->loop);
        drainStream();
    }
    closeStream();
    m_connection.reset(); // ends the audio thread
}

void MicrophoneCapture::pause()
{
    if (!m_connection) {
        m_shared->paused.store(true);
        return;
    }
    PaLock lock(m_connection->loop);
    drainStream();
    m_shared->paused.store(true);
    if (m_shared->stream)
        if (pa_operation *op = pa_stream_cork(m_shared->stream, 1, nullptr, nullptr))
            pa_operation_unref(op);
}

void MicrophoneCapture::resume()
{
    if (!m_connection)
        throw AudioCaptureError::deviceUnavailable(QStringLiteral("microphone"));
    m_shared->paused.store(false);
    bool haveStream = false;
    {
        PaLock lock(m_connection->loop);
        m_shared->drain.over = false;
        if (m_shared->stream && pa_stream_get_state(m_shared->stream) == PA_STREAM_READY) {
            m_shared->cursor.reopen();
            struct Ask {
                int success = 0;
                pa_threaded_mainloop *loop;
            } ask{0, m_connection->loop};
            m_connection->wait(pa_stream_cork(m_shared->stream, 0, [](pa_stream *, int success, void *data) {
                auto *a = static_cast<Ask *>(data);
                a->success = success;
                pa_threaded_mainloop_signal(a->loop, 0);
            }, &ask));
            if (!ask.success) {
                m_shared->paused.store(true);
                throw AudioCaptureError::soundServer(QStringLiteral("pa_stream_cork"), m_connection->lastError());
            }
            haveStream = true;
        }
    }
    if (haveStream)
        return;
    // The stream went away while paused (or a restart failed): open a new one.
    closeStream();
    try {
        openStream();
    } catch (...) {
        m_shared->paused.store(true);
        throw;
    }
}

void MicrophoneCapture::scheduleRestart()
{
    if (m_restartQueued)
        return;
    m_restartQueued = true;
    QMetaObject::invokeMethod(&m_mainThread, [this] {
        m_restartQueued = false;
        restartAfterConfigChange();
    }, Qt::QueuedConnection);
}

bool MicrophoneCapture::restartAfterConfigChange()
{
    if (m_shared->paused.load() || !m_connection)
        return false;
    closeStream();
    try {
        openStream();
    } catch (const AudioCaptureError &e) {
        qWarning().noquote() << QStringLiteral("AudioCapture: mic restart after config change failed: ") + e.description();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// SystemAudioTap

namespace {

// The playback of another process on the recorded output, recorded on its own while this process
// plays there too. Lock held.
struct OtherPlayback {
    pa_stream *stream = nullptr;
    std::vector<char> held; // read and not yet mixed, in the tap's format
    bool primed = false;    // held once enough to ride out the two streams' uneven pace
};

// Whether a stream's properties name this process (the server's credential process id where it
// has one, else the client's own), and its binary, as the meeting monitor tells its own clients.
bool isThisProcess(const pa_proplist *properties, const std::string &ownBinary)
{
    const char *pid = pa_proplist_gets(properties, "pipewire.sec.pid");
    if (!pid)
        pid = pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_ID);
    if (!pid || std::strtoll(pid, nullptr, 10) != ::getpid())
        return false;
    const char *binary = pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_BINARY);
    if (!binary || ownBinary.empty())
        return true;
    const char *slash = std::strrchr(binary, '/');
    return ownBinary == (slash ? slash + 1 : binary);
}

std::string ownBinaryName()
{
    char binary[256] = {};
    if (!pa_get_binary_name(binary, sizeof binary))
        return {};
    const char *slash = std::strrchr(binary, '/');
    return slash ? slash + 1 : binary;
}

} // namespace

// The output's monitor carries everything the output plays, this process's own playback
// included. While this process plays into the recorded output, the tap records every other
// playback stream of that output on its own (the sound server's per-stream monitor) and hands on
// their sum in place of the monitor's audio, paced by the monitor; otherwise the monitor's audio
// goes on as it is. All of it runs on the audio thread, or elsewhere with the loop locked.
struct SystemAudioTap::Shared {
    explicit Shared(double rate, FrameHandler onFrames) : input(rate, std::move(onFrames)) {}
    TapInputProcessor input;
    pa_stream *stream = nullptr; // lock held
    engine::RecordCursor cursor; // the stream's reading; lock held
    ReadBatch batch;             // one pass's audio; lock held
    SourceDrain drain;           // lock held
    std::string sink;            // the output whose monitor is recorded; lock held
    std::function<void()> sinkChanged;

    // Leaving this process's playback out (lock held).
    pa_context *context = nullptr;
    uint32_t sinkIndex = PA_INVALID_INDEX;
    std::string monitor;
    pa_sample_spec spec{};
    size_t primeBytes = 0;       // what another stream holds before it is mixed in
    bool ownPlayback = false;    // this process plays into the recorded output
    std::map<uint32_t, OtherPlayback> others;
    std::string ownBinary = ownBinaryName();
    uint64_t generation = 0;     // of the opened monitor stream; stale listings are dropped
    bool listing = false;
    bool listAgain = false;
    std::vector<char> mixed;

    void serverChanged(const pa_server_info &info)
    {
        if (info.default_sink_name && sink != info.default_sink_name)
            sinkChanged();
    }

    size_t frameBytes() const { return pa_frame_size(&spec); }

    // One pass of the monitor's audio.
    void handOn(const void *bytes, size_t size)
    {
        if (!ownPlayback) {
            input.handleInput(bytes, size);
            return;
        }
        mixed.assign(size, 0);
        const size_t frame = frameBytes();
        const size_t most = primeBytes + 2 * size;
        for (auto &[index, other] : others) {
            if (!other.primed && other.held.size() >= primeBytes)
                other.primed = true;
            if (!other.primed)
                continue;
            const size_t take = std::min(size, other.held.size()) / frame * frame;
            addInto(mixed.data(), other.held.data(), take);
            other.held.erase(other.held.begin(), other.held.begin() + ptrdiff_t(take));
            if (take == 0)
                other.primed = false; // ran dry: it starts over once it holds enough again
            else if (other.held.size() > most) // bounds how far behind it lags
                other.held.erase(other.held.begin(),
                                 other.held.begin() + ptrdiff_t((other.held.size() - primeBytes) / frame * frame));
        }
        input.handleInput(mixed.data(), size);
    }

    void addInto(char *into, const char *from, size_t bytes) const
    {
        if (spec.format == PA_SAMPLE_FLOAT32NE) {
            const size_t n = bytes / sizeof(float);
            for (size_t i = 0; i < n; ++i) {
                float a, b;
                std::memcpy(&a, into + i * sizeof(float), sizeof a);
                std::memcpy(&b, from + i * sizeof(float), sizeof b);
                a += b;
                std::memcpy(into + i * sizeof(float), &a, sizeof a);
            }
        } else {
            const size_t n = bytes / sizeof(int16_t);
            for (size_t i = 0; i < n; ++i) {
                int16_t a, b;
                std::memcpy(&a, into + i * sizeof a, sizeof a);
                std::memcpy(&b, from + i * sizeof b, sizeof b);
                const int16_t sum = int16_t(std::clamp(int(a) + int(b), -32768, 32767));
                std::memcpy(into + i * sizeof a, &sum, sizeof sum);
            }
        }
    }

    // Asks the server which streams play into the recorded output; one listing at a time.
    void askPlayback()
    {
        if (!context || sinkIndex == PA_INVALID_INDEX)
            return;
        if (listing) {
            listAgain = true;
            return;
        }
        listing = true;
        listAgain = false;
        struct Listing {
            Shared *shared;
            uint64_t generation;
            bool own = false;
            std::set<uint32_t> others;
        };
        auto *ask = new Listing{this, generation, false, {}};
        pa_operation *op = pa_context_get_sink_input_info_list(
            context,
            [](pa_context *, const pa_sink_input_info *info, int eol, void *data) {
                auto *listing = static_cast<Listing *>(data);
                Shared *self = listing->shared;
                if (eol == 0 && info) {
                    if (info->sink == self->sinkIndex) {
                        if (isThisProcess(info->proplist, self->ownBinary))
                            listing->own = true;
                        else
                            listing->others.insert(info->index);
                    }
                    return;
                }
                if (eol > 0 && listing->generation == self->generation)
                    self->applyPlayback(listing->own, listing->others);
                self->listing = false;
                delete listing;
                if (self->listAgain)
                    self->askPlayback();
            },
            ask);
        if (op) {
            pa_operation_unref(op);
        } else {
            listing = false;
            delete ask;
        }
    }

    void applyPlayback(bool own, const std::set<uint32_t> &playing)
    {
        ownPlayback = own;
        for (auto it = others.begin(); it != others.end();) {
            const bool failed = it->second.stream && !PA_STREAM_IS_GOOD(pa_stream_get_state(it->second.stream));
            if (!own || failed || !playing.count(it->first)) {
                PulseConnection::dropStream(it->second.stream);
                it = others.erase(it);
            } else {
                ++it;
            }
        }
        if (!own)
            return;
        for (const uint32_t index : playing)
            if (!others.count(index))
                recordOther(index);
    }

    // Records one other stream's playback, in the monitor's format (audio thread: not waited for).
    void recordOther(uint32_t index)
    {
        pa_stream *other = pa_stream_new(context, "Mirel system audio (one stream)", &spec, nullptr);
        if (!other)
            return;
        if (pa_stream_set_monitor_stream(other, index) < 0) {
            pa_stream_unref(other);
            return;
        }
        OtherPlayback &slot = others[index];
        pa_stream_set_read_callback(other, [](pa_stream *s, size_t, void *data) {
            auto *held = static_cast<std::vector<char> *>(data);
            while (pa_stream_readable_size(s) > 0) {
                const void *bytes = nullptr;
                size_t size = 0;
                if (pa_stream_peek(s, &bytes, &size) < 0 || size == 0)
                    return;
                if (bytes)
                    held->insert(held->end(), static_cast<const char *>(bytes), static_cast<const char *>(bytes) + size);
                else
                    held->insert(held->end(), size, 0); // a hole: silence keeps the pace
                pa_stream_drop(s);
            }
        }, &slot.held);
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
        attr.fragsize = uint32_t(pa_usec_to_bytes(kFragmentUsec, &spec));
        if (pa_stream_connect_record(other, monitor.c_str(), &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
            pa_stream_set_read_callback(other, nullptr, nullptr);
            pa_stream_unref(other);
            others.erase(index);
            return;
        }
        slot.stream = other;
    }

    // The monitor stream goes: so do the others (lock held).
    void dropOthers()
    {
        for (auto &[index, other] : others)
            PulseConnection::dropStream(other.stream);
        others.clear();
        ownPlayback = false;
        ++generation;
    }
};

SystemAudioTap::SystemAudioTap(double targetSampleRate, FrameHandler onFrames)
{
    if (serverRate(targetSampleRate) == 0)
        throw AudioCaptureError::formatUnavailable(QStringLiteral("tap target"));
    m_shared = std::make_shared<Shared>(targetSampleRate, std::move(onFrames));
    QPointer<QObject> target(&m_mainThread);
    m_shared->sinkChanged = [this, target] {
        QMetaObject::invokeMethod(target.data(), [this] {
            if (m_followQueued)
                return;
            m_followQueued = true;
            QMetaObject::invokeMethod(&m_mainThread, [this] {
                m_followQueued = false;
                followDefaultSink();
            }, Qt::QueuedConnection);
        }, Qt::QueuedConnection);
    };
}

SystemAudioTap::~SystemAudioTap() { stop(); }

std::optional<TapFormat> SystemAudioTap::format() const { return m_shared->input.format(); }

void SystemAudioTap::start()
{
    openWatchedConnection(m_connection, "system audio", m_shared.get(), [this] { openStream(); });
    // Playback streams that come, go or move tell whether this process plays into the output.
    PaLock lock(m_connection->loop);
    Shared *shared = m_shared.get();
    m_connection->onEvent = [shared, server = std::move(m_connection->onEvent)](pa_subscription_event_type_t type,
                                                                               uint32_t index) {
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SINK_INPUT)
            shared->askPlayback();
        else if (server)
            server(type, index);
    };
    m_connection->subscribe(pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK_INPUT));
}

void SystemAudioTap::openStream()
{
    PaLock lock(m_connection->loop);
    const ServerNames names = m_connection->serverNames();
    const SinkFacts sink = names.defaultSink.empty() ? SinkFacts{} : m_connection->sink(names.defaultSink);
    if (!sink.found || sink.monitor.empty())
        throw AudioCaptureError::deviceUnavailable(QStringLiteral("system audio"));
    const bool isFloat = sink.spec.format == PA_SAMPLE_FLOAT32LE || sink.spec.format == PA_SAMPLE_FLOAT32BE;
    const pa_sample_spec spec{isFloat ? PA_SAMPLE_FLOAT32NE : PA_SAMPLE_S16NE, sink.spec.rate, sink.spec.channels};
    const int sampleBytes = isFloat ? 4 : 2;
    m_shared->input.setFormat(TapFormat{double(spec.rate), int(spec.channels), isFloat, sampleBytes * int(spec.channels)});
    Shared *shared = m_shared.get();
    shared->cursor = {};
    shared->drain.over = false;
    const uint32_t fragment = uint32_t(pa_usec_to_bytes(kFragmentUsec, &spec));
    shared->stream = m_connection->record("Mirel system audio", spec, sink.monitor.c_str(), fragment,
                                          [](pa_stream *s, size_t, void *data) {
                                              auto *self = static_cast<Shared *>(data);
                                              readAll(s, self->cursor, self->batch);
                                          },
                                          shared);
    shared->batch.open(m_connection->loop, [shared](const void *bytes, size_t size) { shared->handOn(bytes, size); });
    shared->sink = names.defaultSink;
    shared->context = m_connection->context;
    shared->sinkIndex = sink.index;
    shared->monitor = sink.monitor;
    shared->spec = spec;
    shared->primeBytes = fragment;
    shared->askPlayback();
}

void SystemAudioTap::closeStream()
{
    if (!m_connection)
        return;
    PaLock lock(m_connection->loop);
    m_shared->drain.abandon();
    m_shared->batch.close();
    PulseConnection::dropStream(m_shared->stream);
    m_shared->dropOthers();
    m_shared->sinkIndex = PA_INVALID_INDEX;
}

void SystemAudioTap::followDefaultSink()
{
    if (!m_connection)
        return;
    closeStream();
    try {
        openStream();
    } catch (const AudioCaptureError &e) {
        qWarning().noquote() << QStringLiteral("AudioCapture: system audio restart after output change failed: ")
                                    + e.description();
    }
}

// As MicrophoneCapture::drainStream. Lock held.
void SystemAudioTap::drainStream()
{
    m_shared->drain.abandon();
    if (m_shared->stream && !m_shared->input.paused() && !m_shared->drain.over)
        engine::drainRecordStream(m_connection->loop, m_shared->stream, m_shared->cursor);
    m_shared->batch.flush(); // what the drain read, before a pause keeps it back
}

void SystemAudioTap::drain(std::function<void()> done)
{
    bool started = false;
    if (m_connection && !m_shared->input.paused()) {
        PaLock lock(m_connection->loop);
        started = m_shared->drain.begin(m_connection->loop, m_shared->stream, m_shared->cursor, m_shared->batch,
                                        &m_mainThread, done);
    }
    if (!started)
        done();
}

void SystemAudioTap::stop()
{
    if (!m_connection)
        return;
    {
        PaLock lock(m_connection->loop);
        drainStream();
    }
    closeStream();
    m_connection.reset();
}

void SystemAudioTap::pause()
{
    if (m_connection) {
        PaLock lock(m_connection->loop);
        drainStream();
    }
    m_shared->input.setPaused(true); // what comes after the drain's end is not handed on anyway
}

void SystemAudioTap::resume()
{
    if (m_connection) {
        PaLock lock(m_connection->loop);
        m_shared->drain.over = false;
        m_shared->cursor.reopen();
    }
    m_shared->input.setPaused(false);
}

// ---------------------------------------------------------------------------------------------
// PulseRouteWatcher

// Touched on libpulse's thread, or on the main thread with the loop's lock held.
struct PulseRouteWatcher::Watch {
    PulseRouteWatcher *owner = nullptr;
    quint64 generation = 0;
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    bool lost = false;
    bool known = false;
    ServerNames names;

    template <typename F>
    void post(F &&work)
    {
        QMetaObject::invokeMethod(owner, std::forward<F>(work), Qt::QueuedConnection);
    }

    void changed()
    {
        auto *o = owner;
        const quint64 g = generation;
        post([o, g] { o->onChanged(g); });
    }

    void askNames()
    {
        if (pa_operation *op = pa_context_get_server_info(context, [](pa_context *, const pa_server_info *info, void *data) {
                auto *self = static_cast<Watch *>(data);
                if (!info)
                    return;
                ServerNames now{info->default_sink_name ? info->default_sink_name : "",
                                info->default_source_name ? info->default_source_name : ""};
                const bool differ = now.defaultSink != self->names.defaultSink
                                    || now.defaultSource != self->names.defaultSource;
                self->names = now;
                if (self->known && differ)
                    self->changed();
                self->known = true;
            }, this))
            pa_operation_unref(op);
    }

    static void onEvent(pa_context *, pa_subscription_event_type_t type, uint32_t, void *data)
    {
        auto *self = static_cast<Watch *>(data);
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            self->askNames();
        } else if ((facility == PA_SUBSCRIPTION_EVENT_SINK || facility == PA_SUBSCRIPTION_EVENT_SOURCE)
                   && (kind == PA_SUBSCRIPTION_EVENT_NEW || kind == PA_SUBSCRIPTION_EVENT_REMOVE)) {
            self->changed();
        }
    }

    void lose()
    {
        if (lost)
            return;
        lost = true;
        auto *o = owner;
        const quint64 g = generation;
        post([o, g] { o->onLost(g); });
    }

    static void onState(pa_context *context, void *data)
    {
        auto *self = static_cast<Watch *>(data);
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) {
            pa_context_set_subscribe_callback(context, onEvent, self);
            const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE
                                                     | PA_SUBSCRIPTION_MASK_SERVER);
            if (pa_operation *op = pa_context_subscribe(context, mask, nullptr, nullptr))
                pa_operation_unref(op);
            self->askNames();
            auto *o = self->owner;
            const quint64 g = self->generation;
            self->post([o, g] { o->onReady(g); });
        } else if (!PA_CONTEXT_IS_GOOD(state)) {
            self->lose();
        }
    }
};

PulseRouteWatcher::PulseRouteWatcher(Clock &clock, QObject *parent)
    : AudioRouteWatcher(parent), m_clock(clock), m_backoff(kFirstRetry)
{
    connectNow();
}

PulseRouteWatcher::~PulseRouteWatcher()
{
    m_retry.reset();
    dropConnection();
}

void PulseRouteWatcher::connectNow()
{
    m_retry.reset();
    auto watch = std::make_unique<Watch>();
    watch->owner = this;
    watch->generation = ++m_generation;
    watch->loop = pa_threaded_mainloop_new();
    if (!watch->loop) {
        scheduleReconnect();
        return;
    }
    const QByteArray name = clientName("device watcher");
    watch->context = pa_context_new(pa_threaded_mainloop_get_api(watch->loop), name.constData());
    if (!watch->context) {
        pa_threaded_mainloop_free(watch->loop);
        scheduleReconnect();
        return;
    }
    pa_context_set_state_callback(watch->context, Watch::onState, watch.get());
    m_watch = std::move(watch);
    if (pa_threaded_mainloop_start(m_watch->loop) < 0) {
        dropConnection();
        scheduleReconnect();
        return;
    }
    bool failed = false;
    {
        PaLock lock(m_watch->loop);
        failed = pa_context_connect(m_watch->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0;
    }
    if (failed) {
        dropConnection();
        scheduleReconnect();
    }
}

void PulseRouteWatcher::dropConnection()
{
    m_connected = false;
    if (!m_watch)
        return;
    std::unique_ptr<Watch> watch = std::move(m_watch);
    if (watch->context) {
        PaLock lock(watch->loop);
        pa_context_set_state_callback(watch->context, nullptr, nullptr);
        pa_context_set_subscribe_callback(watch->context, nullptr, nullptr);
        pa_context_disconnect(watch->context);
        pa_context_unref(watch->context);
        watch->context = nullptr;
    }
    pa_threaded_mainloop_stop(watch->loop);
    pa_threaded_mainloop_free(watch->loop);
}

void PulseRouteWatcher::scheduleReconnect()
{
    const std::chrono::milliseconds wait = m_backoff;
    m_backoff = std::min(m_backoff * 2, kLongestRetry);
    QPointer<PulseRouteWatcher> weak(this);
    m_retry = m_clock.schedule(wait, false, [weak] {
        if (weak && !weak->m_watch)
            weak->connectNow();
    });
}

void PulseRouteWatcher::onReady(quint64 generation)
{
    if (!m_watch || generation != m_watch->generation)
        return;
    m_backoff = kFirstRetry;
    m_connected = true;
}

void PulseRouteWatcher::onLost(quint64 generation)
{
    if (!m_watch || generation != m_watch->generation)
        return;
    dropConnection();
    scheduleReconnect();
}

void PulseRouteWatcher::onChanged(quint64 generation)
{
    if (!m_watch || generation != m_watch->generation)
        return;
    notifyChanged();
}

} // namespace mirel::host
