#pragma once
// Hands the password-reset token from the code check to the reset screen in memory. The reset
// route keeps its query form ("/reset-password?email=...&token=..."), but its `token` value is a
// random one-time handle, never the token itself, so routes, their logs and links from outside
// never carry it. One per main engine; a handle is good once.

#include <QHash>
#include <QString>
#include <optional>

namespace mirel {

namespace engine {
class Engine;
}

class ResetTokenHandover {
public:
    static ResetTokenHandover &of(engine::Engine &engine);

    // Keeps `resetToken` and answers the handle to put in the route.
    QString deposit(const QString &resetToken);
    // The token kept under `handle`, removed; nothing for an unknown or used handle.
    std::optional<QString> redeem(const QString &handle);

private:
    QHash<QString, QString> m_tokens;
};

} // namespace mirel
