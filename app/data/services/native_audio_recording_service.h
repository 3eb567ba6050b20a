#pragma once
// The logic's caller of the host's capture channel "mirel/audio_recording". Only the microphone
// permission is asked for there; the capture itself goes through the recorder facility.
//
//   const bool granted = co_await NativeAudioRecordingService::requestMicrophonePermission(engine);

#include <qcoro/qcorotask.h>

namespace mirel {

namespace engine {
class Engine;
class Messenger;
}

class NativeAudioRecordingService {
public:
    static constexpr const char *kChannel = "mirel/audio_recording";

    // Invokes "requestMicrophonePermission" without arguments. True only when the reply is a map
    // whose "granted" is the boolean true; any other reply is false, and a failed call (an error,
    // no handler, not implemented) is printed as "❌ requestMicrophonePermission failed: <error>"
    // and answered false. Never throws.
    static QCoro::Task<bool> requestMicrophonePermission(engine::Engine &engine);
    static QCoro::Task<bool> requestMicrophonePermission(engine::Messenger &messenger);
};

} // namespace mirel
