/*
 * Receives audio interruption and route events on a method channel and forwards them to the
 * callbacks that are set. The engine's object store holds the service; initialize binds the
 * channel handler to that instance, and each call is answered and then dispatched by its method
 * name. Callbacks are looked up when an event arrives, so they may be set or replaced after
 * initialize.
 */
#include "data/services/audio_interruption_service.h"

#include "engine/engine.h"
#include "engine/method_channel.h"

#include <QDebug>
#include <QMetaType>

namespace mirel {

AudioInterruptionService &AudioInterruptionService::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<AudioInterruptionService>(
        [] { return std::make_unique<AudioInterruptionService>(); });
}

void AudioInterruptionService::initialize(engine::Engine &engine)
{
    AudioInterruptionService &service = of(engine);
    engine::MethodChannel channel(engine.messenger(), QString::fromLatin1(kChannel), engine::Side::Logic);
    // The handler holds the service by reference, so the instance must outlive any call that can
    // still reach the handler.
    channel.setMethodCallHandler([&service](const engine::MethodCall &call, engine::MethodResultPtr result) {
        // Answered first: a callback that throws must not leave the host without its reply.
        result->success();
        service.handleMethodCall(call);
    });
    qDebug().noquote() << QStringLiteral("🎤 AudioInterruptionService initialized");
}

QVariantMap AudioInterruptionService::getCurrentAudioRoute()
{
    const QString name = QStringLiteral("android");
    return {{QStringLiteral("routeId"), name},
            {QStringLiteral("inputName"), name},
            {QStringLiteral("inputType"), name},
            {QStringLiteral("isUsingBluetooth"), false}};
}

void AudioInterruptionService::handleMethodCall(const engine::MethodCall &call)
{
    const bool isMap = call.arguments.typeId() == QMetaType::QVariantMap;
    // Calling an empty std::function throws, so each callback is tested first and an event nobody
    // listens for is dropped.
    if (call.method == u"onInterruptionBegan") {
        if (onInterruptionBegan)
            onInterruptionBegan();
    } else if (call.method == u"onInterruptionEnded") {
        // Only a real bool can change this: {"shouldResume": false} gives false, while the text
        // "false" or arguments that are not a map leave it true.
        bool shouldResume = true;
        if (isMap) {
            const QVariant value = call.arguments.toMap().value(QStringLiteral("shouldResume"));
            if (value.typeId() == QMetaType::Bool)
                shouldResume = value.toBool();
        }
        if (onInterruptionEnded)
            onInterruptionEnded(shouldResume);
    } else if (call.method == u"onAudioRouteChanged") {
        if (isMap && onAudioRouteChanged)
            onAudioRouteChanged(call.arguments.toMap());
    } else {
        qDebug().noquote() << QStringLiteral("⚠️ Unknown method: ") + call.method;
    }
}

} // namespace mirel
