#pragma once
// Whose pending recordings these are. The recorder remembers the signed-in account when a
// recording starts; a later sign-in wipes the pending recording data only when it is another
// account's.
//
//   AccountIdentity me = currentAccount(appModel);
//   if (!sameAccount(owner, signedIn)) { ... wipe ... }

#include <QCborValue>
#include <QString>

#include <optional>

namespace mirel {

class AppModel;

struct AccountIdentity {
    std::optional<QString> userId;
    std::optional<QString> email;

    bool isKnown() const { return userId || email; }

    // A CBOR map {"userId": text|null, "email": text|null}.
    QCborValue toCbor() const;
    // Reads what toCbor() wrote; a value that is not such a map gives an unknown identity.
    static AccountIdentity fromCbor(const QCborValue &value);

    friend bool operator==(const AccountIdentity &, const AccountIdentity &) = default;
};

// The signed-in account as the app model holds it: the stored user's id, else the token's user
// id; the stored user's e-mail. Empty or blank texts count as unknown.
AccountIdentity currentAccount(const AppModel &model);

// The same account: by user id when both know theirs, else by e-mail (case does not matter) when
// both know theirs, else not the same.
bool sameAccount(const AccountIdentity &owner, const AccountIdentity &other);

} // namespace mirel
