#pragma once
// The main engine's two bridges to the host: the status item on "mirel/tray_native" and the
// recording pill on "mirel/recording_pill_native". The tray service pushes its state maps
// through them and receives the panels' action keys from them. One of each per main engine,
// made on first use; making one installs its incoming-call handler.
//
// Outgoing calls never fail for the caller: a missing host side or an error answer is swallowed.

#include "engine/method_channel.h"

#include <QByteArray>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class TrayNativeMacosBridge {
public:
    using ActionHandler = std::function<void(const QString &key, const QVariantMap &arguments)>;

    explicit TrayNativeMacosBridge(engine::Engine &engine);
    static TrayNativeMacosBridge &instance(engine::Engine &engine);

    void setActionHandler(ActionHandler handler) { m_handler = std::move(handler); }

    QCoro::Task<> setTitle(QString title);
    QCoro::Task<> setTooltip(QString tooltip);
    QCoro::Task<> setIconBytes(QByteArray png);
    QCoro::Task<> pushState(QVariantMap state);

private:
    QCoro::Task<> invoke(QString method, QVariant arguments);
    void handleCall(const engine::MethodCall &call, engine::MethodResultPtr result);

    engine::MethodChannel m_channel;
    ActionHandler m_handler;
};

class RecordingPillNativeBridge {
public:
    using ActionHandler = std::function<void(const QString &key)>;

    explicit RecordingPillNativeBridge(engine::Engine &engine);
    static RecordingPillNativeBridge &instance(engine::Engine &engine);

    void setActionHandler(ActionHandler handler) { m_handler = std::move(handler); }

    QCoro::Task<> pushState(QVariantMap state);
    QCoro::Task<> showPill();
    QCoro::Task<> hidePill();

private:
    QCoro::Task<> invoke(QString method, QVariant arguments);
    void handleCall(const engine::MethodCall &call, engine::MethodResultPtr result);

    engine::MethodChannel m_channel;
    ActionHandler m_handler;
};

// The key of an "action" call: the text `key` of a map argument; none for anything else.
std::optional<QString> actionKeyOf(const engine::MethodCall &call);

} // namespace mirel
