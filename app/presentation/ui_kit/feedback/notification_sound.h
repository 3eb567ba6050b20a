#pragma once
// The sound of the notification snack bar: "sound.wav" (app/assets/sound.wav, written by
// scripts/make_notification_sound.py) played once per call. The engine's sound is the
// NotificationSound in its ObjectRegistry, a QSoundEffect one unless something else (a test's
// counting fake) was put there first. Without an audio server it stays silent; playback problems
// are not reported.

#include <QUrl>
#include <memory>

class QSoundEffect;

namespace mirel::engine {
class Engine;
}

namespace mirel {

class NotificationSound {
public:
    virtual ~NotificationSound() = default;
    virtual void play() = 0;

    // The engine's sound, made on first use.
    static NotificationSound &of(engine::Engine &engine);
    // qrc:/Mirel/assets/sound.wav
    static QUrl assetUrl();
};

class SoundEffectNotificationSound final : public NotificationSound {
public:
    SoundEffectNotificationSound();
    ~SoundEffectNotificationSound() override;
    void play() override;

private:
    std::unique_ptr<QSoundEffect> m_effect; // made on the first play
};

} // namespace mirel
