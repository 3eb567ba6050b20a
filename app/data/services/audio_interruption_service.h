#pragma once
// Listens on "mirel/audio_interruption" for audio-session interruptions and audio-route changes
// and hands them to the recorder through three callbacks. The desktop host sends nothing on this
// channel, so on Linux none of them fires; the handler is there for a host that does.
//
//   auto &interruptions = AudioInterruptionService::of(engine);
//   interruptions.onInterruptionBegan = [this] { pauseForInterruption(); };   // last setter wins
//
// Every call is answered with an empty reply, whatever its method or arguments.

#include <QString>
#include <QVariantMap>

#include <functional>

namespace mirel {

namespace engine {
class Engine;
struct MethodCall;
}

class AudioInterruptionService {
public:
    static constexpr const char *kChannel = "mirel/audio_interruption";

    // Set by the recorder controller; each new controller replaces the previous one's.
    std::function<void()> onInterruptionBegan;
    std::function<void(bool shouldResume)> onInterruptionEnded;
    std::function<void(QVariantMap route)> onAudioRouteChanged;

    // The engine's instance, made on first use.
    static AudioInterruptionService &of(engine::Engine &engine);

    // Installs the logic's handler and prints "🎤 AudioInterruptionService initialized".
    static void initialize(engine::Engine &engine);

    // What the recorder notes as the route when it resumes. There is no route to ask the host
    // for, so the answer is fixed: every name "android", no Bluetooth.
    static QVariantMap getCurrentAudioRoute();

    // One incoming call: "onInterruptionBegan"; "onInterruptionEnded" with an optional
    // "shouldResume" (true when absent or not a bool); "onAudioRouteChanged" with the route map
    // (nothing happens without one); anything else is noted as an unknown method.
    void handleMethodCall(const engine::MethodCall &call);
};

} // namespace mirel
