/*
 * Reads the sign-in and account answers, and builds the token and user records that are stored
 * from them. A LoginResponse feeds both AppToken::afterSignIn and UserDo::afterSignIn, and a later
 * refresh answer passes through AppToken::afterRefresh. Keys whose values are not kept are still
 * type-checked. Text for the log is made by the logText methods, which the stream operators also
 * use, so tokens are masked in one place for each record.
 */
#include "ground/records/auth_models.h"

#include "ground/utils/iso_date_time.h"

namespace mirel {

namespace {
// Shows whether a secret is present without showing it. A present but empty one also prints as
// "<redacted>"; only an absent one prints "null".
QString redacted(const std::optional<QString>& secret) {
    return secret ? QStringLiteral("<redacted>") : QStringLiteral("null");
}
QString plain(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }
QString flag(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
}  // namespace

// ---- AppToken

AppToken AppToken::read(const wire::JsonReader& r) {
    AppToken t;
    t.accessToken = r.optText("access_token");
    t.refreshToken = r.optText("refresh_token");
    t.tokenType = r.optText("token_type");
    t.accessTokenExpiresAt = r.optText("access_token_expires_at");
    t.refreshTokenExpiresAt = r.optText("refresh_token_expires_at");
    t.userId = r.optText("user_id");
    t.defaultBotName = r.optText("default_bot_name");
    return t;
}

Json AppToken::toJson() const {
    return wire::JsonWriter()
        .put("access_token", accessToken)
        .put("refresh_token", refreshToken)
        .put("token_type", tokenType)
        .put("access_token_expires_at", accessTokenExpiresAt)
        .put("refresh_token_expires_at", refreshTokenExpiresAt)
        .put("user_id", userId)
        .put("default_bot_name", defaultBotName)
        .take();
}

// A text ending in 10:00:00 gets "Z" and means 10:00 UTC, while one ending in 10:00:00+02:00 is
// left alone and means 08:00 UTC.
std::optional<QDateTime> AppToken::accessTokenExpiry() const {
    if (!accessTokenExpiresAt) return std::nullopt;
    // Works on a copy, so the added "Z" never reaches the stored text and toJson writes the expiry
    // back as it was served.
    QString text = *accessTokenExpiresAt;
    // The service writes UTC without a designator; only such texts get "Z".
    if (!hasIsoZoneDesignator(text)) text += u'Z';
    return parseIsoDateTime(text);
}

bool AppToken::isAccessTokenExpired(const QDateTime& now) const {
    const auto expiry = accessTokenExpiry();
    // A record fresh from afterSignIn has no expiry and therefore counts as expired until one that
    // carries an expiry replaces it.
    if (!expiry) return true;
    // The comparison is strict: at the exact moment of expiry the token still counts as valid.
    return now.toUTC() > *expiry;
}

AppToken AppToken::afterSignIn(const LoginResponse& login, const std::optional<AppToken>& stored) {
    AppToken t;
    t.accessToken = login.accessToken;
    t.refreshToken = login.refreshToken;
    t.tokenType = login.tokenType;
    // The sign-in answer has no bot name, so without this line signing in again would lose the
    // stored one. The stored user id and expiries are not carried over.
    if (stored) t.defaultBotName = stored->defaultBotName;
    return t;
}

AppToken AppToken::afterRefresh(AppToken answer, const std::optional<AppToken>& stored) {
    // The stored name wins even when it is absent: a stored record without a bot name clears the
    // one in the answer. With nothing stored, the answer's name stays. All other fields come from
    // the answer alone.
    if (stored) answer.defaultBotName = stored->defaultBotName;
    return answer;
}

QString AppToken::logText() const {
    // One arg call fills all seven places at once, so a "%1" inside a value is not taken for a
    // placeholder. A new secret field must go through redacted(), not plain().
    return QStringLiteral("AppToken(access_token: %1, refresh_token: %2, token_type: %3, "
                          "access_token_expires_at: %4, refresh_token_expires_at: %5, user_id: %6, "
                          "default_bot_name: %7)")
        .arg(redacted(accessToken), redacted(refreshToken), plain(tokenType), plain(accessTokenExpiresAt),
             plain(refreshTokenExpiresAt), plain(userId), plain(defaultBotName));
}

// ---- UserDo

UserDo UserDo::read(const wire::JsonReader& r) {
    // Key spellings are mixed: default_bot_name is in snake case, while the other compound keys
    // are in camel case. toJson uses the same spellings, so a change to one needs the same change
    // in the other, or stored records no longer read back.
    UserDo u;
    u.name = r.optText("name");
    u.picture = r.optText("picture");
    u.email = r.optText("email");
    u.phoneNumber = r.optText("phoneNumber");
    u.accessToken = r.optText("accessToken");
    u.uid = r.optText("uid");
    u.idToken = r.optText("idToken");
    u.defaultBotName = r.optText("default_bot_name");
    // An absent flag becomes false here and is then written back as an explicit false.
    u.onboardingCompleted = r.boolean("onboardingCompleted", false);
    u.isFirstTimeUser = r.boolean("isFirstTimeUser", false);
    u.version = r.optText("version");
    u.hasSimpleAuth = r.boolean("hasSimpleAuth", false);
    u.defaultBotScheduling = r.boolean("defaultBotScheduling", false);
    return u;
}

Json UserDo::toJson() const {
    return wire::JsonWriter()
        .put("name", name)
        .put("picture", picture)
        .put("email", email)
        .put("phoneNumber", phoneNumber)
        .put("accessToken", accessToken)
        .put("uid", uid)
        .put("idToken", idToken)
        .put("onboardingCompleted", onboardingCompleted)
        .put("isFirstTimeUser", isFirstTimeUser)
        .put("version", version)
        .put("hasSimpleAuth", hasSimpleAuth)
        .put("default_bot_name", defaultBotName)
        .put("defaultBotScheduling", defaultBotScheduling)
        .take();
}

UserDo UserDo::afterSignIn(const LoginResponse& login) {
    // Fields not set below keep their defaults. The tokens of the answer are not copied into the
    // user record; AppToken::afterSignIn takes them.
    UserDo u;
    u.name = login.name;
    u.email = login.email;
    u.onboardingCompleted = login.onboardingCompleted.value_or(false);
    return u;
}

QString UserDo::logText() const {
    // The first arg call fills %1 to %9 and the second %10 to %13, so the arguments must stay in
    // the order of the numbers, and a new field needs a new number in the right call.
    return QStringLiteral("UserDo(name: %1, picture: %2, email: %3, phoneNumber: %4, accessToken: %5, uid: %6, "
                          "idToken: %7, default_bot_name: %8, onboardingCompleted: %9, isFirstTimeUser: %10, "
                          "version: %11, hasSimpleAuth: %12, defaultBotScheduling: %13)")
        .arg(plain(name), plain(picture), plain(email), plain(phoneNumber), redacted(accessToken), plain(uid),
             redacted(idToken), plain(defaultBotName), flag(onboardingCompleted))
        .arg(flag(isFirstTimeUser), plain(version), flag(hasSimpleAuth), flag(defaultBotScheduling));
}

// ---- LoginResponse

LoginResponse LoginResponse::read(const wire::JsonReader& r) {
    LoginResponse l;
    l.accessToken = r.optText("access_token");
    l.refreshToken = r.optText("refresh_token");
    l.tokenType = r.optText("token_type");
    l.name = r.optText("name");
    l.email = r.optText("email");
    // Kept optional so that the log and keptFields() can tell "not said" from false;
    // UserDo::afterSignIn is where the two become one.
    l.onboardingCompleted = r.optBool("onboardingCompleted");
    return l;
}

Json LoginResponse::keptFields() const {
    // Carries the real tokens, unlike logText(), so the result must not be printed.
    return wire::JsonWriter()
        .put("access_token", accessToken)
        .put("refresh_token", refreshToken)
        .put("token_type", tokenType)
        .put("name", name)
        .put("email", email)
        .put("onboardingCompleted", onboardingCompleted)
        .take();
}

QString LoginResponse::logText() const {
    return QStringLiteral("LoginResponse(access_token: %1, refresh_token: %2, token_type: %3, name: %4, email: %5, "
                          "onboardingCompleted: %6)")
        .arg(redacted(accessToken), redacted(refreshToken), plain(tokenType), plain(name), plain(email),
             onboardingCompleted ? flag(*onboardingCompleted) : QStringLiteral("null"));
}

// ---- other answers

RegisterResponse RegisterResponse::read(const wire::JsonReader& r) {
    // These checks run only for the failure they raise. Dropping them as unused would let an
    // answer with wrongly typed fields pass as a success.
    r.checkBool("verification_email_sent");
    r.checkText("sent_at");
    r.checkText("valid_till");
    RegisterResponse out;
    out.email = r.optText("email");
    return out;
}

Json RegisterResponse::keptFields() const { return wire::JsonWriter().put("email", email).take(); }

VerifyForgotPasswordOtpResponse VerifyForgotPasswordOtpResponse::read(const wire::JsonReader& r) {
    r.checkText("message");
    r.checkText("valid_till");
    VerifyForgotPasswordOtpResponse out;
    out.resetToken = r.text("reset_token");
    return out;
}

Json VerifyForgotPasswordOtpResponse::keptFields() const {
    return wire::JsonWriter().put("reset_token", resetToken).take();
}

QString VerifyForgotPasswordOtpResponse::logText() const {
    // An empty token prints as nothing, so the log still tells whether the answer brought one. The
    // redacted() helper would not fit, as resetToken is not optional.
    return QStringLiteral("VerifyForgotPasswordOtpResponse(reset_token: %1)")
        .arg(resetToken.isEmpty() ? QString() : QStringLiteral("<redacted>"));
}

LinkAccountResponse LinkAccountResponse::read(const wire::JsonReader& r) {
    r.checkText("message");
    r.checkText("account_id");
    r.checkText("email");
    // The record is empty, so getting one back at all is the result: the types were right.
    return {};
}

UnlinkAccountResponse UnlinkAccountResponse::read(const wire::JsonReader& r) {
    r.checkBool("success");
    r.checkText("message");
    r.checkText("removed_account_id");
    return {};
}

LinkedAccount LinkedAccount::read(const wire::JsonReader& r) {
    LinkedAccount a;
    a.id = r.text("id");
    a.email = r.text("email");
    // Checked but not kept: a wrong type in one of these fails the account although nothing reads
    // the value later.
    r.checkText("name");
    r.checkText("picture");
    r.checkText("linked_at");
    r.checkText("last_used_at");
    r.checkBool("has_calendar_webhook");
    return a;
}

Json LinkedAccount::keptFields() const { return wire::JsonWriter().put("id", id).put("email", email).take(); }

LinkedAccountsResponse LinkedAccountsResponse::read(const wire::JsonReader& r) {
    LinkedAccountsResponse out;
    // Both providers share one element reader, so a rule added to LinkedAccount::read applies to
    // both lists.
    out.google = r.objects("google", &LinkedAccount::read);
    out.microsoft = r.objects("microsoft", &LinkedAccount::read);
    return out;
}

Json LinkedAccountsResponse::keptFields() const {
    // Created as arrays so that a provider without accounts writes [] and not null. These locals
    // hide the members of the same names, hence the "this->" in the loops.
    Json google = Json::array(), microsoft = Json::array();
    for (const auto& a : this->google) google.push_back(a.keptFields());
    for (const auto& a : this->microsoft) microsoft.push_back(a.keptFields());
    // The last two values are computed from the lists, not read from the answer. With no google
    // account and one microsoft account they are false and true.
    return wire::JsonWriter()
        .put("google", google)
        .put("microsoft", microsoft)
        .put("hasGoogleAccounts", hasGoogleAccounts())
        .put("hasAnyConnected", hasAnyConnected())
        .take();
}

QDebug operator<<(QDebug d, const AppToken& v) {
    // Restores the caller's stream settings on return, so noquote() does not leak into whatever is
    // printed next.
    QDebugStateSaver s(d);
    d.noquote() << v.logText();
    return d;
}
QDebug operator<<(QDebug d, const UserDo& v) {
    QDebugStateSaver s(d);
    d.noquote() << v.logText();
    return d;
}
QDebug operator<<(QDebug d, const LoginResponse& v) {
    QDebugStateSaver s(d);
    d.noquote() << v.logText();
    return d;
}

}  // namespace mirel
