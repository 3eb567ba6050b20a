#pragma once
// The account routes of the fake service: signing in with a password, Google or Microsoft,
// registration with a one-time code, the forgotten-password codes and reset, linking and
// unlinking calendar accounts (listed by GET /authentication/accounts), and account deletion.
//
// Signing in, registering, the codes, the forgotten-password request and the reset by token need
// no bearer token; everything else does. POST /authentication/reset-password serves two bodies,
// told apart by their keys: {"reset_token", "new_password"} (signed out) and
// {"current_password", "new_password"} (the signed-in password change, bearer checked).
//
// Every code the fake "sends" is kDemoOtp. The demo account signs in with kDemoPassword; one
// registration (kDemoPendingEmail) waits for its code and one reset token (kDemoResetToken) is
// valid for the demo account, so each route can be tried on a fresh service. Failures can be
// scripted per route with FakeService::on() (fake_scripts.h has the error bodies).
//
// Test support only: it never checks a provider's token itself unless given a check.

#include "demo_routes.h"
#include "fake_service.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace mirel::fake {

inline constexpr const char *kDemoEmail = "dana@demo.mirel.example";
inline constexpr const char *kDemoPassword = "Demo-pass-1!";
inline constexpr const char *kDemoOtp = "123456";
inline constexpr const char *kDemoPendingEmail = "newcomer@demo.mirel.example";
inline constexpr const char *kDemoResetToken = "demo-reset-token";

class AccountRoutes : public QObject {
public:
    // Lives as long as `service`.
    explicit AccountRoutes(FakeService &service);

    // The answer for an account request; nothing when the request is not one of these routes.
    std::optional<Answer> answer(const RecordedRequest &request);
    // The requests the service takes without a bearer token.
    static bool isPublic(const RecordedRequest &request);
    // The routes with a sample request each (demo_routes.h).
    static QList<DemoRoute> catalog();

    // Checks provider credentials ("google" or "microsoft" and the envelope's data) and answers
    // the e-mail of the account they name, or nothing to refuse them. Without a check, a
    // non-empty Google access token and complete Microsoft data (redirect "mirel://oauth-callback",
    // a verifier of 43 to 128 characters) name the demo account.
    using ProviderCheck = std::function<std::optional<QString>(const QString &method, const nlohmann::ordered_json &data)>;
    void setProviderCheck(ProviderCheck check) { m_providerCheck = std::move(check); }

    struct Account {
        QString name;
        QString password;
        bool onboardingCompleted = false;
    };
    void addAccount(const QString &email, Account account) { m_accounts.insert(email.toLower(), std::move(account)); }
    std::optional<Account> account(const QString &email) const;
    // The account the bearer token belongs to (the last one signed in; the demo account at first).
    QString signedInEmail() const { return m_signedIn; }

private:
    using OJson = nlohmann::ordered_json;
    Answer signedIn(const QString &email);
    Answer login(const OJson &body);
    Answer registration(const OJson &body);
    Answer verifyOtp(const OJson &body);
    Answer resendOtp(const OJson &body);
    Answer forgotPassword(const OJson &body);
    Answer verifyForgotPasswordOtp(const OJson &body);
    Answer resetPassword(const OJson &body);
    Answer linkAccount(const OJson &body);
    Answer unlinkAccount(const QString &provider, const OJson &body);
    Answer requestDeletion();
    Answer verifyDeletion(const OJson &body);
    std::optional<QString> checkProvider(const QString &method, const OJson &data) const;

    FakeService &m_service;
    QHash<QString, Account> m_accounts;  // by lower-case e-mail
    QHash<QString, Account> m_pending;   // registrations waiting for their code
    QHash<QString, QString> m_resetTokens; // token -> e-mail, each valid once
    QString m_signedIn;
    int m_counter = 0;
    ProviderCheck m_providerCheck;
    OJson m_linked; // GET /authentication/accounts: {"google": [...], "microsoft": [...]}
};

// Adds the account routes to `service` (answered before `fallback`, which answers the rest) and
// exempts their public requests from the bearer check.
AccountRoutes *installAccountRoutes(FakeService &service, FakeService::Router fallback = {});

} // namespace mirel::fake
