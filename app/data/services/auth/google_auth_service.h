#pragma once
// The Google sign-in in the system browser, in the form for installed applications: the
// authorisation-code flow with PKCE (S256) and a random `state`, the redirect coming back to a
// listener on 127.0.0.1 on a port the system picks. A request on another path or with another
// `state` gets an error page and the flow goes on waiting. The client redeems its own code at
// the configured token endpoint and hands the access token to its caller for one request; a
// refresh token in the answer is dropped, and nothing is stored.

#include "data/services/auth/browser_flow.h"
#include "data/services/auth/provider_sign_in.h"
#include "ground/config/app_configuration.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <functional>
#include <memory>

namespace mirel {

namespace engine {
class UrlFacility;
}
class Clock;

// The Google scopes: "openid email profile" and the calendar.
inline constexpr const char *kGoogleScopes = "openid email profile https://www.googleapis.com/auth/calendar";
// The path of the redirect on the loopback listener.
inline constexpr const char *kGoogleRedirectPath = "/callback";

// The authorisation address: client_id, redirect_uri, response_type, scope, code_challenge,
// code_challenge_method, state, and prompt=select_account when `chooseAccount`.
QUrl googleAuthorizeUrl(const QUrl &endpoint, const QString &clientId, const QString &redirectUri,
                        const QString &challenge, const QString &state, bool chooseAccount);

class LoopbackGoogleAuthService final : public QObject, public GoogleAuthService {
    Q_OBJECT
public:
    using ClockSource = std::function<Clock &()>;

    LoopbackGoogleAuthService(AppConfiguration config, std::shared_ptr<engine::UrlFacility> urls,
                              ClockSource clock, QObject *parent = nullptr);
    ~LoopbackGoogleAuthService() override;

    QCoro::Task<std::optional<GoogleAccount>> signInWithGoogle() override;
    // Forgets the signed-in account first and asks Google to show the account chooser.
    QCoro::Task<std::optional<GoogleAccount>> signInForAccountLinking() override;
    QCoro::Task<> signOut() override;
    void cancel() override;

    bool isWaiting() const { return m_flow && m_flow->isOpen(); }
    // The e-mail address of the account signed in last (empty when unknown or signed out).
    std::optional<QString> signedInEmail() const { return m_signedIn; }

private:
    QCoro::Task<std::optional<GoogleAccount>> run(bool chooseAccount, QString errorPrefix);
    void redeem(const std::shared_ptr<BrowserFlow<GoogleAccount>> &flow, const QString &code,
                const QString &verifier, const QString &redirectUri, const QString &errorPrefix);

    AppConfiguration m_config;
    std::shared_ptr<engine::UrlFacility> m_urls;
    ClockSource m_clock;
    QNetworkAccessManager m_network;
    std::shared_ptr<BrowserFlow<GoogleAccount>> m_flow;
    std::optional<QString> m_signedIn;
};

} // namespace mirel
