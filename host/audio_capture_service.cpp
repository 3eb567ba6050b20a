#include "host/audio_capture_service.h"

#include "engine/channel_value.h"
#include "engine/engine.h"
#include "host/host_context.h"

namespace mirel::host {

namespace {
AudioCaptureService *g_shared = nullptr;

QVariantMap answer(bool success, const QString &message)
{
    return {{QStringLiteral("success"), success}, {QStringLiteral("message"), message}};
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
        // The desktop grants microphone access without a prompt.
        result->success(QVariantMap{{QStringLiteral("granted"), true}});
    } else {
        result->notImplemented();
    }
}

} // namespace mirel::host
