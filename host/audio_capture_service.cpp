/*
 * Serves the recording channel on the host side and runs at most one recording at a time. Sound
 * flows from the microphone and system sources, on their own threads, into a mixer and from there
 * to a chunk writer. Stopping and pausing first drain both sources; calls and sleep notices that
 * arrive meanwhile wait in a queue and run in order afterwards. System sleep pauses a running
 * recording and waking resumes it, unless the user had paused it. Changes to the writer go through
 * the mixer's queue, so they land after audio already captured.
 */
#include "host/audio_capture_service.h"

#include "engine/async.h"
#include "engine/channel_value.h"
#include "engine/engine.h"
#include "engine/facilities/recorder_facility.h"
#include "host/audio_capture_error.h"
#include "host/audio_mixer.h"
#include "host/chunk_writer.h"
#include "host/host_context.h"
#include "host/pulse_audio_capture.h"
#include "host/sleep_watcher.h"

#include <QRegularExpression>

#include <cmath>

namespace mirel::host {

namespace {
// Does not own the service: the main engine is its QObject parent and deletes it, and the
// destructor clears this pointer.
AudioCaptureService *g_shared = nullptr;

constexpr double kDefaultSampleRate = 24000;
constexpr double kLowestSampleRate = 10;

// Success is also true for requests with nothing to do, such as stopping when nothing is
// recording.
QVariantMap answer(bool success, const QString &message)
{
    return {{QStringLiteral("success"), success}, {QStringLiteral("message"), message}};
}

// Asks the recorder facility of `input` whether its capture source exists, off the GUI thread
// where that takes a round trip to the sound server, and answers {"granted": bool}.
QCoro::Task<> answerPermission(QString input, engine::MethodResultPtr result)
{
    // Declared before the facility, so it is destroyed after the facility that was given a
    // reference to it. Both live in the coroutine's frame across the wait below.
    SystemClock clock; // a file input paces its packets on it; asking never plays anything
    std::shared_ptr<engine::RecorderFacility> facility;
    try {
        facility = engine::makeRecorderFacility(input, clock);
    } catch (const std::exception &e) {
        // A facility that cannot be made is logged and leaves granted false, so the caller still
        // gets an ordinary reply.
        MIREL_HOST_LOG << "MIREL_RECORDER_INPUT:" << e.what();
    }
    bool granted = false;
    if (facility) {
        QCoro::Task<bool> asking = facility->hasPermission();
        granted = co_await std::move(asking);
    }
    result->success(QVariantMap{{QStringLiteral("granted"), granted}});
}

QString describe(const std::exception &e)
{
    if (const auto *capture = dynamic_cast<const AudioCaptureError *>(&e))
        return capture->description();
    return QString::fromUtf8(e.what());
}
} // namespace

// The two factories make new sources for each recording, while the sleep and route watchers are
// made once and live as long as the service. No data root is set here, so the constructor falls
// back to the writer's default.
AudioCaptureBackend AudioCaptureBackend::system(Clock &clock)
{
    AudioCaptureBackend backend;
    backend.makeMicrophone = [](double rate, FrameHandler onFrames) -> std::unique_ptr<AudioSource> {
        return std::make_unique<MicrophoneCapture>(rate, std::move(onFrames));
    };
    backend.makeSystemTap = [](double rate, FrameHandler onFrames) -> std::unique_ptr<AudioSource> {
        return std::make_unique<SystemAudioTap>(rate, std::move(onFrames));
    };
    backend.sleep = std::make_unique<LogindSleepWatcher>(QDBusConnection::systemBus());
    backend.routes = std::make_unique<PulseRouteWatcher>(clock);
    return backend;
}

AudioCaptureService *AudioCaptureService::shared() { return g_shared; }

AudioCaptureService *AudioCaptureService::registerWith(engine::Engine &mainEngine, Clock &clock)
{
    // Only the first call creates the service; later calls return it and ignore the engine and
    // clock they pass.
    if (!g_shared)
        g_shared = new AudioCaptureService(mainEngine.messenger(), clock, AudioCaptureBackend::system(clock),
                                           &mainEngine);
    return g_shared;
}

AudioCaptureService::AudioCaptureService(engine::Messenger *messenger, Clock &clock, AudioCaptureBackend backend,
                                         QObject *parent)
    : QObject(parent)
    , m_channel(messenger, QStringLiteral("mirel/audio_recording"), engine::Side::Host)
    , m_clock(clock)
    , m_makeMicrophone(std::move(backend.makeMicrophone))
    , m_makeSystemTap(std::move(backend.makeSystemTap))
    , m_sleep(std::move(backend.sleep))
    , m_routes(std::move(backend.routes))
    , m_dataRoot(backend.dataRoot.isEmpty() ? ChunkWriter::defaultDataRoot() : backend.dataRoot)
    , m_recorderInput(qEnvironmentVariable("MIREL_RECORDER_INPUT", QStringLiteral("pulse")))
{
    serveChannel(m_channel, this, &AudioCaptureService::handle);
    // A backend may come without a sleep or route watcher; those events then do not occur. Missing
    // source factories are noticed only when a recording starts.
    if (m_sleep)
        connect(m_sleep.get(), &SleepSource::prepareForSleep, this, &AudioCaptureService::onPrepareForSleep);
    if (m_routes)
        connect(m_routes.get(), &AudioRouteWatcher::routeChanged, this, [this] {
            // A route change is only reported to the logic; the recording's state is left as it
            // is.
            sendEvent(QStringLiteral("onAudioRouteChanged"),
                      {{QStringLiteral("deviceName"), QStringLiteral("default")}, {QStringLiteral("paused"), false}});
        });
}

AudioCaptureService::~AudioCaptureService()
{
    // A service built directly, not through registerWith, must not clear the shared one.
    if (g_shared == this)
        g_shared = nullptr;
    // The handler goes first, so a call still queued finds no handler instead of reaching an
    // object being torn down.
    m_channel.setMethodCallHandler({});
    teardown();
}

bool AudioCaptureService::isValidSessionId(const QString &sessionId)
{
    // \A and \z tie the pattern to the whole text, and \z, unlike $, also refuses a trailing
    // newline. For example "a_1-b" passes, while "../x", an empty id and one of 129 characters
    // fail.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9_-]{1,128}\\z"));
    return pattern.match(sessionId).hasMatch();
}

void AudioCaptureService::handle(const engine::MethodCall &call, engine::MethodResultPtr result)
{
    if (m_drainingSources) { // handled in order, once the sources have handed on their audio
        // The copies keep the arguments and the reply handle alive; if the handle were dropped
        // here, the caller would be answered null at once.
        m_waiting.push_back([this, call, result] { handle(call, result); });
        return;
    }
    const engine::ArgReader args(call.arguments);
    const QString &m = call.method;
    if (m == QLatin1String("startRecording")) {
        // Checked before the arguments, so a second start succeeds without changing the current
        // session or rate, even when it names another id.
        if (m_isRunning)
            return result->success(answer(true, QStringLiteral("already recording")));
        const QString id = args.string(QStringLiteral("sessionId"));
        if (id.isEmpty())
            return result->success(answer(false, QStringLiteral("sessionId required")));
        if (!isValidSessionId(id))
            return result->success(answer(false, QStringLiteral("invalid sessionId")));
        const double rate = args.number(QStringLiteral("sampleRate")).value_or(kDefaultSampleRate);
        // The finite check is needed for NaN, since NaN < 10 is false and would pass the second
        // test. A rate of 10 is accepted, 9.9 is not.
        if (!std::isfinite(rate) || rate < kLowestSampleRate)
            return result->success(answer(false, QStringLiteral("Failed to start: invalid sampleRate")));
        result->success(startRecording(id, rate));
    } else if (m == QLatin1String("stopRecording")) {
        if (!m_isRunning)
            return result->success(answer(true, QStringLiteral("not recording")));
        // Answered only after teardown, so "stopped" means the writer has been finalized.
        drainSources([this, result] {
            teardown();
            result->success(answer(true, QStringLiteral("stopped")));
        });
    } else if (m == QLatin1String("pauseRecording")) {
        if (!m_isRunning || m_isPaused) {
            m_pausedBySleep = false; // asked while sleep holds it: the user's pause from now on
            return result->success(answer(true, QStringLiteral("already paused or not recording")));
        }
        drainSources([this, result] {
            pauseParts();
            result->success(answer(true, QStringLiteral("paused")));
        });
    } else if (m == QLatin1String("resumeRecording")) {
        result->success(resumeRecording());
    } else if (m == QLatin1String("updateSessionId")) {
        const QString id = args.string(QStringLiteral("sessionId"));
        if (id.isEmpty())
            return result->success(answer(false, QStringLiteral("sessionId required")));
        if (!isValidSessionId(id))
            return result->success(answer(false, QStringLiteral("invalid sessionId")));
        // Accepted without a recording too; a later start replaces it. During a recording this
        // field changes at once, while the writer follows when the mixer reaches the queued step.
        m_sessionId = id;
        if (m_chunkWriter) {
            // After the audio the mixer holds, so the switch falls exactly between two batches.
            std::shared_ptr<ChunkWriter> writer = m_chunkWriter;
            // The captured shared pointer keeps the writer alive even if a teardown releases
            // m_chunkWriter before the step runs.
            m_mixer->afterQueued([writer, id] { writer->updateSessionId(id); });
        }
        result->success(answer(true, QStringLiteral("session updated")));
    } else if (m == QLatin1String("getServiceState")) {
        result->success(QVariantMap{{QStringLiteral("isRunning"), m_isRunning},
                                    {QStringLiteral("isPaused"), m_isPaused},
                                    {QStringLiteral("sessionId"), m_sessionId ? QVariant(*m_sessionId) : QVariant()}});
    } else if (m == QLatin1String("requestMicrophonePermission")) {
        // A failure to ask answers "not granted" (the reply handle answers null if dropped).
        spawn(answerPermission(m_recorderInput, result), [result](std::exception_ptr error) {
            MIREL_HOST_LOG << "microphone permission:" << describeError(error);
            result->success(QVariantMap{{QStringLiteral("granted"), false}});
        });
    } else {
        result->notImplemented();
    }
}

// Expects an id and rate already checked by handle. The parts are built from the writer back to
// the sources, so the receiving end exists before any audio arrives.
QVariantMap AudioCaptureService::startRecording(const QString &sessionId, double sampleRate)
{
    try {
        m_chunkWriter = std::make_shared<ChunkWriter>(sessionId, sampleRate, m_channel, m_dataRoot, m_clock);
        m_mixer = std::make_shared<AudioMixer>(sampleRate, m_chunkWriter);
        // The handlers run on the sources' threads; the mixer outlives both sources.
        AudioMixer *mixer = m_mixer.get();
        if (!m_makeMicrophone || !m_makeSystemTap)
            throw AudioCaptureError::deviceUnavailable(QStringLiteral("no capture backend"));
        m_micCapture = m_makeMicrophone(sampleRate, [mixer](std::vector<float> s) { mixer->feedMicrophone(std::move(s)); });
        m_systemTap = m_makeSystemTap(sampleRate, [mixer](std::vector<float> s) { mixer->feedSystem(std::move(s)); });
        m_micCapture->start();
        m_systemTap->start();
    } catch (const std::exception &e) {
        const QString description = describe(e);
        // Releases whatever was built before the throw. If the system tap fails to start, the
        // microphone already running is stopped here.
        teardown();
        return answer(false, QStringLiteral("Failed to start: ") + description);
    }
    // State is set only once both sources have started, so a failed start leaves the service not
    // running.
    m_sessionId = sessionId;
    m_isRunning = true;
    m_isPaused = false;
    m_pausedBySleep = false;
    return answer(true, QStringLiteral("started"));
}

void AudioCaptureService::drainSources(std::function<void()> then)
{
    // With no pair of sources there is nothing to wait for, and the continuation runs at once.
    if (!m_micCapture || !m_systemTap)
        return then();
    m_drainingSources = true;
    // One count for each source: the first callback takes it from 2 to 1 and returns, the second
    // reaches 0 and goes on. It is a plain int, so both callbacks must run on the same thread.
    auto left = std::make_shared<int>(2);
    QPointer<AudioCaptureService> self(this);
    auto one = [self, left, then] {
        if (!self || --*left > 0)
            return;
        // Cleared before the waiting calls run, or handle would put them straight back in the
        // queue.
        self->m_drainingSources = false;
        then();
        // What was asked meanwhile, in order, until one of them drains again.
        while (self && !self->m_drainingSources && !self->m_waiting.empty()) {
            // Taken out of the queue before it runs, because it may start another drain or destroy
            // the service. With resume, stop and start waiting, resume runs, stop begins a drain
            // and ends this loop, and start is left for that drain's own loop.
            std::function<void()> next = std::move(self->m_waiting.front());
            self->m_waiting.pop_front();
            next();
        }
    };
    m_micCapture->drain(one);
    m_systemTap->drain(one);
}

// Needs a running recording whose sources are drained; the parts are used without null checks.
void AudioCaptureService::pauseParts()
{
    m_micCapture->pause();
    m_systemTap->pause();
    std::shared_ptr<ChunkWriter> writer = m_chunkWriter;
    // Queued behind the audio the mixer holds, so sound captured before the pause is still
    // written.
    m_mixer->afterQueued([writer] { writer->pause(); });
    m_isPaused = true;
}

QVariantMap AudioCaptureService::resumeRecording()
{
    if (!m_isRunning || !m_isPaused)
        return answer(true, QStringLiteral("not paused"));
    try {
        // The microphone goes first because its failure is the one handled: nothing else has been
        // resumed yet, m_isPaused stays true, and the caller can try again.
        m_micCapture->resume();
    } catch (const std::exception &e) {
        m_micCapture->pause(); // stays paused with the rest
        return answer(false, QStringLiteral("Failed to resume: ") + describe(e));
    }
    m_systemTap->resume();
    std::shared_ptr<ChunkWriter> writer = m_chunkWriter;
    m_mixer->afterQueued([writer] { writer->resume(); });
    m_isPaused = false;
    m_pausedBySleep = false;
    return answer(true, QStringLiteral("resumed"));
}

// Also used for a half-built recording and from the destructor, so each part may be null. The
// sources must stop before the mixer is synced, and the sync must come before finalize, or late
// audio would miss the last chunk.
void AudioCaptureService::teardown()
{
    if (m_micCapture)
        m_micCapture->stop();
    if (m_systemTap)
        m_systemTap->stop();
    // Both sources are quiet now: what the mixer holds reaches the writer before its last chunk.
    if (m_mixer)
        m_mixer->sync();
    if (m_chunkWriter)
        m_chunkWriter->finalize();
    // The sources go before the mixer because their handlers hold a raw pointer to it.
    m_micCapture.reset();
    m_systemTap.reset();
    m_mixer.reset();
    m_chunkWriter.reset();
    m_sessionId.reset();
    m_isRunning = false;
    m_isPaused = false;
    m_pausedBySleep = false;
}

void AudioCaptureService::onPrepareForSleep(bool sleeping)
{
    if (m_drainingSources) {
        // Judged again after the drain, when the state is settled. If the user's pause was
        // draining as sleep came, the rerun finds the recording paused and returns, so waking does
        // not resume it.
        m_waiting.push_back([this, sleeping] { onPrepareForSleep(sleeping); });
        return;
    }
    if (sleeping) {
        if (!m_isRunning || m_isPaused)
            return;
        drainSources([this] {
            pauseParts();
            // Marks the pause as one that waking may undo; a pause request from the user during
            // sleep clears it.
            m_pausedBySleep = true;
            sendEvent(QStringLiteral("onRecordingPausedDueToCall"));
        });
        return;
    }
    if (!m_isRunning || !m_isPaused || !m_pausedBySleep)
        return;
    try {
        m_micCapture->resume();
    } catch (const std::exception &e) {
        // Unlike resumeRecording, a microphone failure here is only logged, and the system sound
        // and the writer still resume.
        qWarning().noquote() << QStringLiteral("AudioCapture: mic resume after wake failed: ") + describe(e);
    }
    m_systemTap->resume();
    std::shared_ptr<ChunkWriter> writer = m_chunkWriter;
    m_mixer->afterQueued([writer] { writer->resume(); });
    m_isPaused = false;
    m_pausedBySleep = false;
    sendEvent(QStringLiteral("onRecordingResumedAfterCall"));
}

void AudioCaptureService::sendEvent(const QString &method, const QVariantMap &arguments)
{
    // An empty map is sent as a null value, so an event without details carries no arguments. No
    // reply callback is given, so the logic's answer is ignored.
    m_channel.invokeMethod(method, arguments.isEmpty() ? QVariant() : QVariant(arguments));
}

} // namespace mirel::host
