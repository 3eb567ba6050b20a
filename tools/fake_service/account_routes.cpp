/*
 * Answers the demo service's requests under /authentication/ from tables held in memory, so
 * sign-up, sign-in, password reset, calendar linking and account deletion can be played through.
 * installAccountRoutes puts these routes ahead of a fallback router, and answer picks a handler by
 * method and path. A registration waits in m_pending until its code is confirmed and it moves to
 * m_accounts; a confirmed forgotten-password code yields a token in m_resetTokens that
 * resetPassword spends. Sign-ins end in signedIn, which records the address in m_signedIn, and the
 * signed-in password change and the deletion act on that address.
 */
#include "account_routes.h"

namespace mirel::fake {

namespace {
using OJson = nlohmann::ordered_json;

// The trailing slash matters: answer cuts this prefix off and compares what is left with bare
// names such as "login".
const QString kAuth = QStringLiteral("/authentication/");

Answer ok(const OJson &body) { return Answer::json(QByteArray::fromStdString(body.dump())); }
Answer refuse(int status, const char *detail) { return Answer::failure(status, QByteArray::fromStdString(OJson{{"detail", detail}}.dump())); }

// A validation refusal naming the missing fields.
Answer missing(const QStringList &fields)
{
    // Starts as an array so that detail stays a list here, while refuse puts plain text under the
    // same key.
    OJson detail = OJson::array();
    for (const QString &f : fields)
        detail.push_back(OJson{{"loc", {"body", f.toStdString()}}, {"msg", "field required"}, {"type", "value_error.missing"}});
    return Answer::failure(422, QByteArray::fromStdString(OJson{{"detail", detail}}.dump()));
}

OJson bodyOf(const RecordedRequest &r)
{
    // The false turns parse exceptions off; an empty or malformed body comes back as discarded and
    // is handed on as null, which the field checks then report as missing.
    OJson body = OJson::parse(r.body.toStdString(), nullptr, false);
    return body.is_discarded() ? OJson() : body;
}

// Gives an empty string for a body that is no object and for a key that is absent or not text, so
// callers that must tell these from empty text run absent first.
QString str(const OJson &body, const char *key)
{
    if (!body.is_object())
        return {};
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The keys of `body` that are missing or not text.
QStringList absent(const OJson &body, std::initializer_list<const char *> keys)
{
    // A body that is no object lists every key as missing. Empty text counts as present:
    // {"email":""} has no gap for email. The contains test must come before body[k], because
    // reading an absent key of a const object is undefined.
    QStringList out;
    for (const char *k : keys)
        if (!body.is_object() || !body.contains(k) || !body[k].is_string())
            out << QString::fromLatin1(k);
    return out;
}

std::string s(const QString &t) { return t.toStdString(); }

const QSet<QString> &publicPaths()
{
    // Built on the first call and then shared. reset-password is left out because its body decides
    // whether it is public; see isPublic.
    static const QSet<QString> paths{kAuth + "login",      kAuth + "register",        kAuth + "verify-otp",
                                     kAuth + "resend-otp", kAuth + "forgot-password", kAuth + "verify-forgot-password-otp"};
    return paths;
}
} // namespace

// The service becomes the QObject parent and so deletes this object; m_service stays a plain
// reference to it.
AccountRoutes::AccountRoutes(FakeService &service) : QObject(&service), m_service(service)
{
    // Name and onboarding state come from the demo data, with defaults when a key is absent; the
    // password is the constant.
    const OJson user = demoData()["user"];
    addAccount(QString::fromLatin1(kDemoEmail),
               Account{QString::fromStdString(user.value("name", std::string("Dana Demo"))),
                       QString::fromLatin1(kDemoPassword), user.value("onboardingCompleted", true)});
    // One registration is already waiting, so verify-otp and resend-otp can be tried without
    // registering first.
    m_pending.insert(QString::fromLatin1(kDemoPendingEmail),
                     Account{QStringLiteral("Nico Newcomer"), QString::fromLatin1(kDemoPassword), false});
    // Lets reset-password be tried without the forgotten-password steps, once, since resetPassword
    // takes the token out.
    m_resetTokens.insert(QString::fromLatin1(kDemoResetToken), QString::fromLatin1(kDemoEmail));
    // The demo user counts as signed in from the start, so a password change or deletion works
    // before any login.
    m_signedIn = QString::fromLatin1(kDemoEmail);
    // The demo's linked calendar accounts, each with an id to unlink it by.
    m_linked = demoData()["linked_accounts"];
    // Both providers end up with an array, which linkAccount appends to and unlinkAccount walks.
    // Entries that already have an id keep it; the others are numbered from m_counter, google's
    // first.
    for (const char *provider : {"google", "microsoft"}) {
        if (!m_linked.contains(provider) || !m_linked[provider].is_array())
            m_linked[provider] = OJson::array();
        for (OJson &a : m_linked[provider])
            if (!a.contains("id"))
                a["id"] = s(QStringLiteral("demo-linked-%1").arg(++m_counter));
    }
}

// Looks the address up in lower case and returns a copy, so changing the result does not change
// the stored account; resetPassword uses an iterator for that.
std::optional<AccountRoutes::Account> AccountRoutes::account(const QString &email) const
{
    const auto it = m_accounts.find(email.toLower());
    if (it == m_accounts.end())
        return std::nullopt;
    return *it;
}

// Decides from the request alone whether it may come without a bearer, as nobody has a token yet
// while signing in or registering.
bool AccountRoutes::isPublic(const RecordedRequest &request)
{
    if (request.method != "POST")
        return false;
    if (publicPaths().contains(request.path))
        return true;
    if (request.path == kAuth + "reset-password") {
        const OJson body = bodyOf(request);
        // Only the reset by token is public. A body with current_password, even beside a
        // reset_token, needs the bearer, which matches resetPassword, where current_password is
        // tested first.
        return body.is_object() && body.contains("reset_token") && !body.contains("current_password");
    }
    return false;
}

// Sample requests for the POST routes and the unlinking, with bodies built on the seeded accounts,
// code and token.
QList<DemoRoute> AccountRoutes::catalog()
{
    // Uses one path both as the pattern and as the address to call. The DELETE entry is written
    // out by hand because its pattern holds {provider} while its sample path names google.
    auto route = [](const char *method, const char *path, const char *record, const OJson &body) {
        const QString p = QString::fromLatin1(path);
        return DemoRoute{method, p, QString::fromLatin1(record), p, {}, QByteArray::fromStdString(body.dump())};
    };
    const std::string demo = kDemoEmail;
    return {
        route("POST", "/authentication/login", "LoginResponse",
              OJson{{"method", "simple_auth"}, {"data", {{"email", demo}, {"password", kDemoPassword}}}}),
        route("POST", "/authentication/register", "RegisterResponse",
              OJson{{"email", "someone@demo.mirel.example"}, {"password", kDemoPassword}, {"name", "Some One"}}),
        route("POST", "/authentication/verify-otp", "LoginResponse", OJson{{"email", kDemoPendingEmail}, {"otp", kDemoOtp}}),
        route("POST", "/authentication/resend-otp", "", OJson{{"email", kDemoPendingEmail}}),
        route("POST", "/authentication/forgot-password", "", OJson{{"email", demo}}),
        route("POST", "/authentication/verify-forgot-password-otp", "VerifyForgotPasswordOtpResponse",
              OJson{{"email", demo}, {"otp", kDemoOtp}}),
        route("POST", "/authentication/reset-password", "",
              OJson{{"reset_token", kDemoResetToken}, {"new_password", "New-pass-2!"}}),
        route("POST", "/authentication/link-account", "LinkAccountResponse",
              OJson{{"method", "google"}, {"data", {{"access_token", "demo-google-access"}}}}),
        DemoRoute{"DELETE", QStringLiteral("/authentication/accounts/{provider}"), QStringLiteral("UnlinkAccountResponse"),
                  QStringLiteral("/authentication/accounts/google"), {},
                  QByteArray::fromStdString(OJson{{"account_id", "demo-linked-1"}}.dump())},
        route("POST", "/authentication/request-deletion", "", OJson()),
        route("POST", "/authentication/verify-deletion", "", OJson{{"otp", kDemoOtp}}),
    };
}

// An empty result means the request is not for these routes and lets the fallback try it; a
// refusal is an answer and ends the search.
std::optional<Answer> AccountRoutes::answer(const RecordedRequest &r)
{
    if (!r.path.startsWith(kAuth))
        return std::nullopt;
    const QString name = r.path.mid(kAuth.size());
    const OJson body = bodyOf(r);
    if (r.method == "DELETE" && name.startsWith(QLatin1String("accounts/"))) {
        // The 9 is the length of "accounts/": "accounts/google" leaves "google". Decoding comes
        // before the slash test, so "a%2Fb" is turned away like "a/b".
        const QString provider = QUrl::fromPercentEncoding(name.mid(9).toUtf8());
        if (provider.isEmpty() || provider.contains(QLatin1Char('/')))
            return std::nullopt;
        return unlinkAccount(provider, body);
    }
    if (r.method == "GET" && name == "accounts")
        return ok(m_linked);
    if (r.method != "POST")
        return std::nullopt;
    if (name == "login") return login(body);
    if (name == "register") return registration(body);
    if (name == "verify-otp") return verifyOtp(body);
    if (name == "resend-otp") return resendOtp(body);
    if (name == "forgot-password") return forgotPassword(body);
    if (name == "verify-forgot-password-otp") return verifyForgotPasswordOtp(body);
    if (name == "reset-password") return resetPassword(body);
    if (name == "link-account") return linkAccount(body);
    if (name == "request-deletion") return requestDeletion();
    if (name == "verify-deletion") return verifyDeletion(body);
    return std::nullopt;
}

// The account must already be in m_accounts, otherwise the answer carries an empty name; login and
// verifyOtp see to that before calling.
Answer AccountRoutes::signedIn(const QString &email)
{
    const Account a = m_accounts.value(email.toLower());
    // There is one signed-in address for the whole service, so the latest sign-in replaces the one
    // before. The tokens below come from the service and do not tell accounts apart.
    m_signedIn = email.toLower();
    const QString access = m_service.accessToken().isEmpty() ? QStringLiteral("fake-access-token") : m_service.accessToken();
    const QString refresh = m_service.refreshToken().isEmpty() ? QStringLiteral("fake-refresh-token") : m_service.refreshToken();
    return ok(OJson{{"access_token", s(access)}, {"refresh_token", s(refresh)}, {"token_type", "bearer"},
                    {"name", s(a.name)}, {"email", s(email.toLower())}, {"onboardingCompleted", a.onboardingCompleted}});
}

// Returns the address the provider vouches for, or nothing to refuse. When m_providerCheck is set
// it replaces the built-in rules entirely, for unknown methods too.
std::optional<QString> AccountRoutes::checkProvider(const QString &method, const OJson &data) const
{
    if (m_providerCheck)
        return m_providerCheck(method, data);
    if (method == "google")
        return str(data, "access_token").isEmpty() ? std::nullopt : std::optional<QString>(kDemoEmail);
    if (method == "microsoft") {
        const QString verifier = str(data, "code_verifier");
        // 43 to 128 characters is the length PKCE allows for a code verifier, so a client that
        // sends a shorter one is refused here as well.
        const bool complete = !str(data, "code").isEmpty() && str(data, "redirect_uri") == "mirel://oauth-callback"
            && verifier.size() >= 43 && verifier.size() <= 128;
        return complete ? std::optional<QString>(kDemoEmail) : std::nullopt;
    }
    return std::nullopt;
}

Answer AccountRoutes::login(const OJson &body)
{
    // The shape is checked before the method, so an unknown method without data gets 422, and with
    // data 400.
    if (!body.is_object() || !body.contains("method") || !body.contains("data") || !body["data"].is_object())
        return missing({"method", "data"});
    const QString method = str(body, "method");
    const OJson &data = body["data"];
    if (method == "simple_auth") {
        if (const QStringList gaps = absent(data, {"email", "password"}); !gaps.isEmpty())
            return missing(gaps);
        const auto a = account(str(data, "email"));
        // An unknown address and a wrong password get the same refusal, so the answer does not
        // show which it was.
        if (!a || a->password != str(data, "password"))
            return refuse(401, "Invalid email or password");
        return signedIn(str(data, "email"));
    }
    if (method == "google" || method == "microsoft") {
        const auto email = checkProvider(method, data);
        if (!email)
            return refuse(401, "Could not verify the sign-in with the provider");
        if (!account(*email))
            addAccount(*email, Account{email->section(QLatin1Char('@'), 0, 0), {}, false});
        return signedIn(*email);
    }
    return refuse(400, "Unknown sign-in method");
}

Answer AccountRoutes::registration(const OJson &body)
{
    if (const QStringList gaps = absent(body, {"email", "password", "name"}); !gaps.isEmpty())
        return missing(gaps);
    const QString email = str(body, "email").toLower();
    if (account(email))
        return refuse(400, "Email already registered");
    // Only confirmed accounts block an address. Registering again while one is waiting replaces
    // the waiting name and password.
    m_pending.insert(email, Account{str(body, "name"), str(body, "password"), false});
    return ok(OJson{{"message", "Verification code sent"}, {"email", s(email)}, {"verification_email_sent", true},
                    {"sent_at", "2026-01-05T09:00:00Z"}, {"valid_till", "2026-01-05T09:10:00Z"}});
}

Answer AccountRoutes::verifyOtp(const OJson &body)
{
    if (const QStringList gaps = absent(body, {"email", "otp"}); !gaps.isEmpty())
        return missing(gaps);
    const QString email = str(body, "email").toLower();
    if (!m_pending.contains(email))
        return refuse(400, "No registration is waiting for this address");
    if (str(body, "otp") != QLatin1String(kDemoOtp))
        return refuse(400, "Invalid or expired code");
    // take removes the waiting entry as the account is added, so repeating the call is refused. A
    // wrong code returns earlier and leaves the entry for another try.
    addAccount(email, m_pending.take(email));
    return signedIn(email);
}

// Changes nothing: the code is the same constant each time, so one given earlier still works.
Answer AccountRoutes::resendOtp(const OJson &body)
{
    if (const QStringList gaps = absent(body, {"email"}); !gaps.isEmpty())
        return missing(gaps);
    if (!m_pending.contains(str(body, "email").toLower()))
        return refuse(400, "No registration is waiting for this address");
    return ok(OJson{{"message", "Verification code sent"}});
}

// Stores nothing either, so verifyForgotPasswordOtp works without this call having come first.
Answer AccountRoutes::forgotPassword(const OJson &body)
{
    if (const QStringList gaps = absent(body, {"email"}); !gaps.isEmpty())
        return missing(gaps);
    // The same answer whether or not the address has an account.
    return ok(OJson{{"message", "If the address has an account, a code was sent"}});
}

Answer AccountRoutes::verifyForgotPasswordOtp(const OJson &body)
{
    if (const QStringList gaps = absent(body, {"email", "otp"}); !gaps.isEmpty())
        return missing(gaps);
    const QString email = str(body, "email").toLower();
    if (!account(email) || str(body, "otp") != QLatin1String(kDemoOtp))
        return refuse(400, "Invalid or expired code");
    // The counter keeps tokens distinct even for one address: count 4 and hash 0x1f give
    // "reset-4-1f". Earlier unspent tokens stay valid.
    const QString token = QStringLiteral("reset-%1-%2").arg(++m_counter).arg(qHash(email), 0, 16);
    m_resetTokens.insert(token, email);
    return ok(OJson{{"message", "Code verified"}, {"reset_token", s(token)}, {"valid_till", "2026-01-05T09:10:00Z"}});
}

Answer AccountRoutes::resetPassword(const OJson &body)
{
    if (body.is_object() && body.contains("current_password")) {
        // The signed-in change (the bearer check already ran).
        if (const QStringList gaps = absent(body, {"current_password", "new_password"}); !gaps.isEmpty())
            return missing(gaps);
        // A deleted account is no longer found here and gets the same refusal as a wrong password.
        auto it = m_accounts.find(m_signedIn);
        if (it == m_accounts.end() || it->password != str(body, "current_password"))
            return refuse(400, "Current password is incorrect");
        it->password = str(body, "new_password");
        return ok(OJson{{"message", "Password changed successfully"}});
    }
    if (const QStringList gaps = absent(body, {"reset_token", "new_password"}); !gaps.isEmpty())
        return missing(gaps);
    // take spends the token even if the account has since gone. The field check comes first, so a
    // request without new_password does not cost the token. An unknown token gives an empty
    // address, refused below.
    const QString email = m_resetTokens.take(str(body, "reset_token"));
    auto it = m_accounts.find(email);
    if (email.isEmpty() || it == m_accounts.end())
        return refuse(400, "Invalid or expired reset token");
    it->password = str(body, "new_password");
    return ok(OJson{{"message", "Password reset successfully"}});
}

Answer AccountRoutes::linkAccount(const OJson &body)
{
    // str copes with a body that is no object, so it may run before the shape check. An
    // unsupported method is reported as a missing field, unlike in login.
    const QString method = str(body, "method");
    if (!body.is_object() || !body.contains("data") || !body["data"].is_object()
        || (method != "google" && method != "microsoft"))
        return missing({"method", "data"});
    const auto email = checkProvider(method, body["data"]);
    if (!email)
        return refuse(401, "Could not verify the account with the provider");
    // Takes its number from the counter that reset tokens use too, so numbers may skip:
    // "google-linked-7" can follow "google-linked-5". Linking the same address twice adds two
    // entries, each with its own id.
    const std::string id = s(QStringLiteral("%1-linked-%2").arg(method).arg(++m_counter));
    m_linked[s(method)].push_back(OJson{{"id", id}, {"email", s(*email)}, {"name", s(email->section(QLatin1Char('@'), 0, 0))},
                                        {"linked_at", "2026-01-05T09:00:00Z"}, {"has_calendar_webhook", true}});
    return ok(OJson{{"message", "Account linked"}, {"account_id", id}, {"email", s(*email)}});
}

Answer AccountRoutes::unlinkAccount(const QString &provider, const OJson &body)
{
    // Must come before m_linked is indexed, since indexing with an unknown name would add that key
    // to the list GET accounts returns.
    if (provider != "google" && provider != "microsoft")
        return refuse(404, "Unknown provider");
    if (const QStringList gaps = absent(body, {"account_id"}); !gaps.isEmpty())
        return missing(gaps);
    // Starts as an array so that unlinking the last account leaves an empty list, not null. The
    // list is written back only when the id was found.
    OJson kept = OJson::array();
    bool found = false;
    for (const OJson &a : m_linked[s(provider)]) {
        if (a.value("id", std::string()) == body["account_id"].get<std::string>())
            found = true;
        else
            kept.push_back(a);
    }
    if (!found)
        return refuse(404, "Account not linked");
    m_linked[s(provider)] = kept;
    return ok(OJson{{"success", true}, {"message", "Account unlinked"}, {"removed_account_id", body["account_id"]}});
}

// Records nothing; verifyDeletion checks the code alone and does not need this call first.
Answer AccountRoutes::requestDeletion()
{
    return ok(OJson{{"message", "Verification code sent"}, {"email", s(m_signedIn)}, {"valid_till", "2026-01-05T09:10:00Z"}});
}

Answer AccountRoutes::verifyDeletion(const OJson &body)
{
    if (const QStringList gaps = absent(body, {"otp"}); !gaps.isEmpty())
        return missing(gaps);
    if (str(body, "otp") != QLatin1String(kDemoOtp))
        return refuse(400, "Invalid or expired code");
    // Only the account goes; m_signedIn keeps the address until the next sign-in, and linked
    // calendars stay.
    m_accounts.remove(m_signedIn);
    return ok(OJson{{"message", "Account deleted"}});
}

AccountRoutes *installAccountRoutes(FakeService &service, FakeService::Router fallback)
{
    // The service owns the routes as their parent, so the pointer held by the router below lives
    // as long as the service does.
    auto *routes = new AccountRoutes(service);
    service.allowWithoutBearer(&AccountRoutes::isPublic);
    service.setRouter([routes, fallback = std::move(fallback)](const RecordedRequest &request) -> std::optional<Answer> {
        if (auto a = routes->answer(request))
            return a;
        // The fallback may be empty, and calling an empty function object would throw; with none,
        // the request stays unanswered here.
        return fallback ? fallback(request) : std::nullopt;
    });
    return routes;
}

} // namespace mirel::fake
