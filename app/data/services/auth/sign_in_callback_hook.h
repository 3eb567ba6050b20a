#pragma once
// Where the browser sign-in return ("mirel://oauth-callback?code=...") arrives: the host hands it
// to the main engine's link facility, and this hook keeps the latest one for the sign-in flow to
// take. It carries a one-time code: it is never printed or stored.

#include <QObject>
#include <QString>
#include <optional>

namespace mirel {

namespace engine {
class Engine;
}

class SignInCallbackHook : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Listens on the engine's link facility; made during the main entry, before the host delivers
    // a callback that came with the launch.
    static SignInCallbackHook &install(engine::Engine &engine);

    void receive(const QString &link);
    // The callback waiting for the sign-in flow, taken once.
    std::optional<QString> takePending() { return std::exchange(m_pending, std::nullopt); }
    bool hasPending() const { return m_pending.has_value(); }

signals:
    void callbackReceived();

private:
    std::optional<QString> m_pending;
};

} // namespace mirel
