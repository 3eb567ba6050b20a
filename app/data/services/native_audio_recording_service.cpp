/*
 * Asks the host for the microphone permission over a method channel and reduces the reply to yes
 * or no. The engine overload only passes its messenger on; the other one makes the call, waits for
 * the reply and checks its shape before trusting the value.
 */
#include "data/services/native_audio_recording_service.h"

#include "engine/channel_await.h"
#include "engine/engine.h"
#include "engine/method_channel.h"

#include <QDebug>
#include <QMetaType>

#include <memory>
#include <optional>

namespace mirel {

namespace {

const QString kMethod = QStringLiteral("requestMicrophonePermission");

QString describeFailure(const engine::Reply &reply)
{
    switch (reply.kind) {
    case engine::Reply::Kind::Error:
        // With code "denied" and message "no access" this gives "denied: no access"; without a
        // message, the code alone.
        return reply.errorMessage.isEmpty() ? reply.errorCode : reply.errorCode + QStringLiteral(": ") + reply.errorMessage;
    case engine::Reply::Kind::NotImplemented:
        return QStringLiteral("%1 is not implemented by the host").arg(kMethod);
    case engine::Reply::Kind::MissingHandler:
        return QStringLiteral("no handler on %1").arg(QString::fromLatin1(NativeAudioRecordingService::kChannel));
    case engine::Reply::Kind::Success:
        break;
    }
    return {};
}

} // namespace

QCoro::Task<bool> NativeAudioRecordingService::requestMicrophonePermission(engine::Engine &engine)
{
    co_return co_await requestMicrophonePermission(*engine.messenger());
}

QCoro::Task<bool> NativeAudioRecordingService::requestMicrophonePermission(engine::Messenger &messenger)
{
    engine::MethodChannel channel(&messenger, QString::fromLatin1(kChannel), engine::Side::Logic);
    auto call = engine::invokeAndWait(channel, kMethod);
    const engine::Reply reply = co_await std::move(call);
    if (!reply.isSuccess()) {
        qDebug().noquote() << QStringLiteral("❌ requestMicrophonePermission failed: ") + describeFailure(reply);
        co_return false;
    }
    // A successful call can still carry something other than a map; that counts as not granted and
    // is not logged.
    if (reply.value.typeId() != QMetaType::QVariantMap)
        co_return false;
    const QVariant granted = reply.value.toMap().value(QStringLiteral("granted"));
    // The type is checked first because QVariant::toBool() also turns the number 1 or the text
    // "yes" into true.
    co_return granted.typeId() == QMetaType::Bool && granted.toBool();
}

} // namespace mirel
