#include "host/audio_capture_service.h"

#include "engine/async.h"
#include "engine/channel_value.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "engine/facilities/recorder_facility.h"
#include "host/host_context.h"

namespace mirel::host {

namespace {
AudioCaptureService *g_shared = nullptr;

QVariantMap answer(bool success, const QString &message)
{
    return {{QStringLiteral("success"), success}, {QStringLiteral("message"), message}};
}

// Asks the recorder facility of `input` whether its capture source exists, off the GUI thread
// where that takes a round trip to the sound server, and answers {"granted": bool}.
QCoro::Task<> answerPermission(QString input, engine::MethodResultPtr result)
{
    SystemClock clock; // a file input paces its packets on it; asking never plays anything
    std::shared_ptr<engine::RecorderFacility> facility;
    try {
        facility = engine::makeRecorderFacility(input, clock);
    } catch (const std::exception &e) {
        MIREL_HOST_LOG << "MIREL_RECORDER_INPUT:" << e.what();
    }
    bool granted = false;
    if (facility) {
        QCoro::Task<bool> asking = facility->hasPermission();
        granted = co_await std::move(asking);
    }
    result->success(QVariantMap{{QStringLiteral("granted"), granted}});
}
} // namespace

AudioCaptureService *AudioCaptureService::shared() { return g_shared; }

AudioCaptureService *AudioCaptureService::registerWith(engine::Engine &mainEngine)
{
    if (!g_shared)
        g_shared = new AudioCaptureService(mainEngine);
    return g_shared;
}

AudioCaptureService::AudioCaptureService(engine::Engine &mainEngine)
    : QObject(&mainEngine)
    , m_channel(mainEngine.messenger(), QStringLiteral("mirel/audio_recording"), engine::Side::Host)
    , m_recorderInput(qEnvironmentVariable("MIREL_RECORDER_INPUT", QStringLiteral("pulse")))
{
    serveChannel(m_channel, this, &AudioCaptureService::handle);
}

AudioCaptureService::~AudioCaptureService()
{
    if (g_shared == this)
        g_shared = nullptr;
    m_channel.setMethodCallHandler({});
}

void AudioCaptureService::handle(const engine::MethodCall &call, engine::MethodResultPtr result)
{
    const engine::ArgReader args(call.arguments);
    const QString &m = call.method;
    if (m == QLatin1String("startRecording")) {
        if (m_isRunning)
            return result->success(answer(true, QStringLiteral("already recording")));
        if (args.string(QStringLiteral("sessionId")).isEmpty())
            return result->success(answer(false, QStringLiteral("sessionId required")));
        result->success(answer(false, QStringLiteral("Failed to start: system audio capture is not available")));
    } else if (m == QLatin1String("stopRecording")) {
        result->success(answer(true, m_isRunning ? QStringLiteral("stopped") : QStringLiteral("not recording")));
        m_isRunning = m_isPaused = false;
        m_sessionId.reset();
    } else if (m == QLatin1String("pauseRecording")) {
        result->success(answer(true, QStringLiteral("already paused or not recording")));
    } else if (m == QLatin1String("resumeRecording")) {
        result->success(answer(true, QStringLiteral("not paused")));
    } else if (m == QLatin1String("updateSessionId")) {
        const QString id = args.string(QStringLiteral("sessionId"));
        if (id.isEmpty())
            return result->success(answer(false, QStringLiteral("sessionId required")));
        m_sessionId = id;
        result->success(answer(true, QStringLiteral("session updated")));
    } else if (m == QLatin1String("getServiceState")) {
        result->success(QVariantMap{{QStringLiteral("isRunning"), m_isRunning},
                                    {QStringLiteral("isPaused"), m_isPaused},
                                    {QStringLiteral("sessionId"),
                                     m_isRunning && m_sessionId ? QVariant(*m_sessionId) : QVariant()}});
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

} // namespace mirel::host
