/*
 * Keeps a reset token in memory under a random handle, which deposit creates and redeem trades
 * back for the token once.
 */
#include "presentation/auth/reset_token_handover.h"

#include "engine/engine.h"

#include <QRandomGenerator>

namespace mirel {

ResetTokenHandover &ResetTokenHandover::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<ResetTokenHandover>([] { return std::make_unique<ResetTokenHandover>(); });
}

QString ResetTokenHandover::deposit(const QString &resetToken)
{
    // The 16 random bytes become 32 hex characters, which need no escaping in a route's query.
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    const QString handle = QString::fromLatin1(bytes.toHex());
    // Only the latest reset is pending.
    m_tokens.clear();
    m_tokens.insert(handle, resetToken);
    return handle;
}

std::optional<QString> ResetTokenHandover::redeem(const QString &handle)
{
    const auto it = m_tokens.find(handle);
    if (handle.isEmpty() || it == m_tokens.end())
        return std::nullopt;
    // Copied out first, since erasing the entry invalidates the iterator.
    QString token = *it;
    m_tokens.erase(it);
    return token;
}

} // namespace mirel
