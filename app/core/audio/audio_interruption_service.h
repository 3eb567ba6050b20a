#pragma once
// Listens on "mirel/audio_interruption" for interruptions and audio-route changes. The host
// serves no such channel, so nothing arrives; the handler is there for when one does.

namespace mirel {

namespace engine {
class Engine;
}

class AudioInterruptionService {
public:
    static constexpr const char *kChannel = "mirel/audio_interruption";

    // Installs the logic's handler and prints "🎤 AudioInterruptionService initialized".
    static void initialize(engine::Engine &engine);
};

} // namespace mirel
