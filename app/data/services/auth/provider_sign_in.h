#pragma once
// The two browser sign-in providers as the login flows see them. Each flow opens the system
// browser and ends with a result or with nothing (cancelled, refused, failed, timed out); callers
// treat nothing as a cancelled sign-in and show no message. `cancel()` ends a pending flow with
// nothing (the logging-in dialog's "Cancel"). Nothing here is ever logged: codes, verifiers and
// tokens are secrets.

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

namespace mirel {

namespace engine {
class Engine;
}

// What a Google sign-in yields to its callers: the access token for one request.
struct GoogleAccount {
    QString email;
    QString accessToken;
};

class GoogleAuthService {
public:
    virtual ~GoogleAuthService() = default;
    // Signing in: the account, or nothing.
    virtual QCoro::Task<std::optional<GoogleAccount>> signInWithGoogle() = 0;
    // Linking a calendar account: always asks which account.
    virtual QCoro::Task<std::optional<GoogleAccount>> signInForAccountLinking() = 0;
    // Forgets the signed-in account; errors reach the caller.
    virtual QCoro::Task<> signOut() = 0;
    virtual void cancel() = 0;
};

// One successful Microsoft authorisation: the code and this flow's PKCE verifier, which the
// service redeems.
struct MicrosoftAuthResult {
    QString code;
    QString codeVerifier;
};

class MicrosoftAuthService {
public:
    virtual ~MicrosoftAuthService() = default;
    virtual QCoro::Task<std::optional<MicrosoftAuthResult>> signInWithMicrosoft() = 0;
    virtual void cancel() = 0;
};

// The redirect address of the Microsoft flow; the login envelope repeats it.
inline constexpr const char *kMicrosoftRedirectUri = "mirel://oauth-callback";

// The engine's providers, one each per engine, made on first use from its configuration, URL
// facility, clock and sign-in hook. Tests may put their own under the interface type first.
GoogleAuthService &googleAuthServiceOf(engine::Engine &engine);
MicrosoftAuthService &microsoftAuthServiceOf(engine::Engine &engine);

} // namespace mirel
