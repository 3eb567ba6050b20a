/*
 * Carries tray and recording pill traffic between the app's logic and the native side, one method
 * channel for each. Incoming calls are answered at once, reduced to an action key by actionKeyOf()
 * and passed to the handler if one is set; other calls are dropped. Outgoing methods wrap their
 * values in a map where they have any and go through invoke(), which waits for the reply and
 * discards it. Callers reach each bridge through instance(), which keeps it among the engine's
 * objects.
 */
#include "wiring/desktop/tray_bridges.h"

#include "engine/channel_await.h"
#include "engine/channel_value.h"
#include "engine/engine.h"

#include <memory>

namespace mirel {

// The key must really be a string: a number such as 5 is rejected, not converted to "5". An empty
// string still counts as a key.
std::optional<QString> actionKeyOf(const engine::MethodCall &call)
{
    if (call.method != QLatin1String("action") || !engine::isStringMap(call.arguments))
        return std::nullopt;
    const QVariant key = call.arguments.toMap().value(QStringLiteral("key"));
    if (key.typeId() != QMetaType::QString)
        return std::nullopt;
    return key.toString();
}

// --- tray

TrayNativeMacosBridge::TrayNativeMacosBridge(engine::Engine &engine)
    : m_channel(engine.messenger(), QStringLiteral("mirel/tray_native"), engine::Side::Logic)
{
    // The handler captures this, so the bridge must stay at one address while the channel can call
    // it.
    m_channel.setMethodCallHandler([this](const engine::MethodCall &call, engine::MethodResultPtr result) {
        handleCall(call, std::move(result));
    });
}

TrayNativeMacosBridge &TrayNativeMacosBridge::instance(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<TrayNativeMacosBridge>(
        [&engine] { return std::make_unique<TrayNativeMacosBridge>(engine); });
}

void TrayNativeMacosBridge::handleCall(const engine::MethodCall &call, engine::MethodResultPtr result)
{
    // Replies before looking at the call, so the sender does not wait for the handler and gets
    // success even for a call that is ignored.
    result->success();
    const auto key = actionKeyOf(call);
    if (!key || !m_handler)
        return;
    // The whole map goes along, so the handler can read entries beside the key.
    m_handler(*key, call.arguments.toMap());
}

// Parameters are taken by value so that the coroutine owns them; references could dangle once the
// caller's temporaries are gone.
QCoro::Task<> TrayNativeMacosBridge::invoke(QString method, QVariant arguments)
{
    auto call = engine::invokeAndWait(m_channel, std::move(method), std::move(arguments));
    (void)co_await std::move(call);
}

QCoro::Task<> TrayNativeMacosBridge::setTitle(QString title)
{
    QVariantMap args{{QStringLiteral("title"), title}};
    co_await invoke(QStringLiteral("setTitle"), args);
}

QCoro::Task<> TrayNativeMacosBridge::setTooltip(QString tooltip)
{
    QVariantMap args{{QStringLiteral("tooltip"), tooltip}};
    co_await invoke(QStringLiteral("setTooltip"), args);
}

QCoro::Task<> TrayNativeMacosBridge::setIconBytes(QByteArray png)
{
    QVariantMap args{{QStringLiteral("bytes"), png}};
    co_await invoke(QStringLiteral("setIcon"), args);
}

QCoro::Task<> TrayNativeMacosBridge::pushState(QVariantMap state)
{
    co_await invoke(QStringLiteral("pushState"), state);
}

// --- pill

RecordingPillNativeBridge::RecordingPillNativeBridge(engine::Engine &engine)
    : m_channel(engine.messenger(), QStringLiteral("mirel/recording_pill_native"), engine::Side::Logic)
{
    m_channel.setMethodCallHandler([this](const engine::MethodCall &call, engine::MethodResultPtr result) {
        handleCall(call, std::move(result));
    });
}

RecordingPillNativeBridge &RecordingPillNativeBridge::instance(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<RecordingPillNativeBridge>(
        [&engine] { return std::make_unique<RecordingPillNativeBridge>(engine); });
}

void RecordingPillNativeBridge::handleCall(const engine::MethodCall &call, engine::MethodResultPtr result)
{
    result->success();
    const auto key = actionKeyOf(call);
    if (!key || !m_handler)
        return;
    // Unlike the tray's handler, this one gets the key alone; other entries in the map are dropped
    // here.
    m_handler(*key);
}

QCoro::Task<> RecordingPillNativeBridge::invoke(QString method, QVariant arguments)
{
    auto call = engine::invokeAndWait(m_channel, std::move(method), std::move(arguments));
    (void)co_await std::move(call);
}

QCoro::Task<> RecordingPillNativeBridge::pushState(QVariantMap state)
{
    co_await invoke(QStringLiteral("pushState"), state);
}

QCoro::Task<> RecordingPillNativeBridge::showPill()
{
    // An invalid QVariant stands for no arguments.
    co_await invoke(QStringLiteral("show"), QVariant());
}

QCoro::Task<> RecordingPillNativeBridge::hidePill()
{
    co_await invoke(QStringLiteral("hide"), QVariant());
}

} // namespace mirel
