/*
 * Decides whether two account identities name the same user and converts an identity to and from
 * CBOR. Texts read from the app model or from CBOR pass through known(), and sameAccount() applies
 * it again before comparing, so a blank id counts as missing and cannot make two accounts match.
 */
#include "data/services/recording/recording_owner.h"

#include "data/datasource/local/app_model.h"

#include <QCborMap>

namespace mirel {

namespace {

std::optional<QString> known(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QCborValue textOrNull(const std::optional<QString> &text) { return text ? QCborValue(*text) : QCborValue(nullptr); }

std::optional<QString> textOf(const QCborValue &value)
{
    return value.isString() ? known(value.toString()) : std::nullopt;
}

} // namespace

QCborValue AccountIdentity::toCbor() const
{
    QCborMap map;
    map.insert(QStringLiteral("userId"), textOrNull(userId));
    map.insert(QStringLiteral("email"), textOrNull(email));
    return map;
}

AccountIdentity AccountIdentity::fromCbor(const QCborValue &value)
{
    if (!value.isMap())
        return {};
    const QCborMap map = value.toMap();
    return {textOf(map.value(QStringLiteral("userId"))), textOf(map.value(QStringLiteral("email")))};
}

AccountIdentity currentAccount(const AppModel &model)
{
    AccountIdentity identity;
    const auto user = model.getUser();
    if (user) {
        identity.userId = known(user->uid);
        identity.email = known(user->email);
    }
    // The token fills in only a missing user id, never an e-mail.
    if (!identity.userId) {
        if (const auto token = model.getAppToken())
            identity.userId = known(token->userId);
    }
    return identity;
}

bool sameAccount(const AccountIdentity &owner, const AccountIdentity &other)
{
    const auto ownerId = known(owner.userId), otherId = known(other.userId);
    // Two known ids settle the answer: different ids with one shared e-mail are still different
    // accounts.
    if (ownerId && otherId)
        return *ownerId == *otherId;
    const auto ownerEmail = known(owner.email), otherEmail = known(other.email);
    if (ownerEmail && otherEmail)
        return ownerEmail->compare(*otherEmail, Qt::CaseInsensitive) == 0;
    // Two unknown identities end here as not the same, although operator== calls them equal.
    return false;
}

} // namespace mirel
