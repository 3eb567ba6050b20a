#pragma once
// The host's capture service on "mirel/audio_recording". It answers every call of the channel;
// capturing itself is not available in this build, so a start reports a failure. The microphone
// permission is the recorder facility's answer for the input the app records from
// (MIREL_RECORDER_INPUT, read when the service is made; "pulse" when unset): granted when that
// capture source exists. The desktop has no permission prompt.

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
    QString m_recorderInput;
    bool m_isRunning = false;
    bool m_isPaused = false;
    std::optional<QString> m_sessionId;
};

} // namespace mirel::host
