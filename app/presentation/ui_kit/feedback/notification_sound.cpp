#include "notification_sound.h"

#include "engine/engine.h"

#include <QSoundEffect>

namespace mirel {

NotificationSound &NotificationSound::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<NotificationSound>(
        [] { return std::make_unique<SoundEffectNotificationSound>(); });
}

QUrl NotificationSound::assetUrl() { return QUrl(QStringLiteral("qrc:/Mirel/assets/sound.wav")); }

SoundEffectNotificationSound::SoundEffectNotificationSound() = default;
SoundEffectNotificationSound::~SoundEffectNotificationSound() = default;

void SoundEffectNotificationSound::play()
{
    if (!m_effect) {
        m_effect = std::make_unique<QSoundEffect>();
        m_effect->setSource(assetUrl());
    }
    // Plays from the start once the sample is loaded (at once when it already is).
    m_effect->stop();
    m_effect->play();
}

} // namespace mirel
