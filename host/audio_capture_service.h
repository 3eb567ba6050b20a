#pragma once
// The host's capture service on "mirel/audio_recording". It answers every call of the channel;
// capturing itself is not available in this build, so a start reports a failure.

#include "engine/method_channel.h"

#include <QObject>
#include <optional>

namespace mirel::engine { class Engine; }

namespace mirel::host {

class AudioCaptureService : public QObject {
    Q_OBJECT
public:
    static AudioCaptureService *registerWith(engine::Engine &mainEngine);
    static AudioCaptureService *shared();
    ~AudioCaptureService() override;

private:
    explicit AudioCaptureService(engine::Engine &mainEngine);
    void handle(const engine::MethodCall &call, engine::MethodResultPtr result);
    engine::MethodChannel m_channel;
    bool m_isRunning = false;
    bool m_isPaused = false;
    std::optional<QString> m_sessionId;
};

} // namespace mirel::host
