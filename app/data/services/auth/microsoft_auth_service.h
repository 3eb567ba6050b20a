#pragma once
// The Microsoft sign-in in the system browser: the authorisation-code flow with PKCE (S256) and a
// random `state`. The browser hands the redirect "mirel://oauth-callback?..." to the desktop,
// which starts (or relays to) Mirel; it arrives through the link facility at the sign-in hook.
// A callback counts only while a flow waits, only once, and only with that flow's `state`;
// anything else is dropped without a word. The code is not redeemed here: the caller sends it
// with the verifier to the service.

#include "data/services/auth/browser_flow.h"
#include "data/services/auth/provider_sign_in.h"
#include "ground/config/app_configuration.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace mirel {

namespace engine {
class UrlFacility;
}
class Clock;
class SignInCallbackHook;

// The authorisation address: client_id, redirect_uri, response_type, scope, prompt,
// code_challenge, code_challenge_method, then state, each value percent-encoded.
QUrl microsoftAuthorizeUrl(const QUrl &authority, const QString &clientId, const QString &challenge,
                           const QString &state);

class BrowserMicrosoftAuthService final : public QObject, public MicrosoftAuthService {
    Q_OBJECT
public:
    using ClockSource = std::function<Clock &()>;

    BrowserMicrosoftAuthService(AppConfiguration config, std::shared_ptr<engine::UrlFacility> urls,
                                SignInCallbackHook &hook, ClockSource clock, QObject *parent = nullptr);
    ~BrowserMicrosoftAuthService() override;

    // Ends an earlier flow with nothing, opens the authorisation page and waits for the redirect,
    // the user's cancel or the time-out.
    QCoro::Task<std::optional<MicrosoftAuthResult>> signInWithMicrosoft() override;
    void cancel() override;
    bool isWaiting() const { return m_flow && m_flow->isOpen(); }

private:
    void takeCallback();

    AppConfiguration m_config;
    std::shared_ptr<engine::UrlFacility> m_urls;
    QPointer<SignInCallbackHook> m_hook;
    ClockSource m_clock;
    std::shared_ptr<BrowserFlow<QString>> m_flow; // the waiting flow's outcome: the code
    QString m_state;
};

} // namespace mirel
