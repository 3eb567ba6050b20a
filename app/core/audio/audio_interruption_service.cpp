#include "core/audio/audio_interruption_service.h"

#include "engine/engine.h"
#include "engine/method_channel.h"

#include <QDebug>

namespace mirel {

void AudioInterruptionService::initialize(engine::Engine &engine)
{
    engine::MethodChannel channel(engine.messenger(), QString::fromLatin1(kChannel), engine::Side::Logic);
    channel.setMethodCallHandler([](const engine::MethodCall &, engine::MethodResultPtr result) {
        // Interruptions pause nothing yet: the recorder reacts to them once it exists.
        result->success();
    });
    qDebug().noquote() << QStringLiteral("🎤 AudioInterruptionService initialized");
}

} // namespace mirel
