#pragma once
// Signed-in state and account answers: the token record, the user record, the answers of
// sign-in, registration, password-reset codes and calendar-account linking, and the linked
// calendar accounts. All readers are strict (see ground/wire/README.md): a wrong JSON kind fails
// the whole read with its path; absent equals null; defaults only for absent values.
//
// Tokens, id tokens and codes never reach a log: these records have no toString(); logText()
// and qDebug() show them as "<redacted>".

#include "ground/wire/reader.h"
#include "ground/wire/writer.h"

#include <QDateTime>
#include <QDebug>
#include <QList>
#include <QString>

#include <optional>

namespace mirel {

struct LoginResponse;

// The stored token record. Mutable: the default bot name is assigned after construction.
struct AppToken {
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<QString> tokenType;
    std::optional<QString> accessTokenExpiresAt;   // ISO-8601 as served
    std::optional<QString> refreshTokenExpiresAt;  // stored and written back only
    std::optional<QString> userId;
    std::optional<QString> defaultBotName;

    static AppToken read(const wire::JsonReader& r);
    static AppToken fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;  // all seven keys, table order, absent as null

    // The access-token expiry as an instant. A text without a zone designator is read as UTC
    // ("Z" appended); a text that already carries "Z" or a numeric offset is read as given.
    // nullopt when absent or not a date.
    std::optional<QDateTime> accessTokenExpiry() const;
    // True when the expiry is absent (or unreadable) or nowUtc is after it; no safety margin.
    bool isAccessTokenExpired(const QDateTime& now) const;

    // The record stored after a sign-in: the three token fields of the answer only (so both
    // expiries are absent), with the default bot name of the previously stored record.
    static AppToken afterSignIn(const LoginResponse& login, const std::optional<AppToken>& stored);
    // The record stored after a refresh: the answer's record with the stored default bot name
    // (when a record was stored) in place of the answer's own.
    static AppToken afterRefresh(AppToken answer, const std::optional<AppToken>& stored);

    QString logText() const;
    friend bool operator==(const AppToken&, const AppToken&) = default;
};

// The stored user record. Mutable: a screen may change onboardingCompleted and store it again.
struct UserDo {
    std::optional<QString> name;
    std::optional<QString> picture;
    std::optional<QString> email;
    std::optional<QString> phoneNumber;
    std::optional<QString> accessToken;
    std::optional<QString> uid;
    std::optional<QString> idToken;
    std::optional<QString> defaultBotName;
    bool onboardingCompleted = false;
    bool isFirstTimeUser = false;
    std::optional<QString> version;
    bool hasSimpleAuth = false;
    bool defaultBotScheduling = false;

    static UserDo read(const wire::JsonReader& r);
    static UserDo fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;  // thirteen keys; default_bot_name between hasSimpleAuth and defaultBotScheduling

    // The user stored after a sign-in: name, e-mail and onboardingCompleted (false when absent).
    static UserDo afterSignIn(const LoginResponse& login);

    QString logText() const;
    friend bool operator==(const UserDo&, const UserDo&) = default;
};

// Answer of the sign-in request and of the sign-up code verification. No writer of its own;
// keptFields() shows what it keeps (tokens included) for checks from outside.
struct LoginResponse {
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<QString> tokenType;
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<bool> onboardingCompleted;

    static LoginResponse read(const wire::JsonReader& r);
    static LoginResponse fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json keptFields() const;
    QString logText() const;
};

// Answer of the registration request: checks the types of verification_email_sent, sent_at and
// valid_till, keeps only the e-mail.
struct RegisterResponse {
    std::optional<QString> email;

    static RegisterResponse read(const wire::JsonReader& r);
    static RegisterResponse fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json keptFields() const;
};

// Answer of the password-reset code check: keeps the reset token ("" when absent).
struct VerifyForgotPasswordOtpResponse {
    QString resetToken;

    static VerifyForgotPasswordOtpResponse read(const wire::JsonReader& r);
    static VerifyForgotPasswordOtpResponse fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json keptFields() const;
    QString logText() const;
};

// Answer of linking a calendar account: types checked, nothing kept.
struct LinkAccountResponse {
    static LinkAccountResponse read(const wire::JsonReader& r);
    static LinkAccountResponse fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json keptFields() const { return Json::object(); }
};

// Answer of unlinking a calendar account: types checked, nothing kept.
struct UnlinkAccountResponse {
    static UnlinkAccountResponse read(const wire::JsonReader& r);
    static UnlinkAccountResponse fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json keptFields() const { return Json::object(); }
};

// One linked calendar account: keeps id and e-mail ("" when absent); checks the types of name,
// picture, linked_at, last_used_at and has_calendar_webhook.
struct LinkedAccount {
    QString id;
    QString email;

    static LinkedAccount read(const wire::JsonReader& r);
    static LinkedAccount fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json keptFields() const;
    friend bool operator==(const LinkedAccount&, const LinkedAccount&) = default;
};

// The user's linked calendar accounts by provider (each list empty when absent).
struct LinkedAccountsResponse {
    QList<LinkedAccount> google;
    QList<LinkedAccount> microsoft;

    bool hasGoogleAccounts() const { return !google.isEmpty(); }
    bool hasAnyConnected() const { return hasGoogleAccounts() || !microsoft.isEmpty(); }

    static LinkedAccountsResponse read(const wire::JsonReader& r);
    static LinkedAccountsResponse fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json keptFields() const;
};

QDebug operator<<(QDebug d, const AppToken& v);
QDebug operator<<(QDebug d, const UserDo& v);
QDebug operator<<(QDebug d, const LoginResponse& v);

}  // namespace mirel
