/*
 * Runs one Google sign-in at a time through the system browser and a loopback listener. run()
 * makes the flow, its verifier and `state`, starts the listener, opens the authorisation page and
 * suspends on the flow. The listener's handler checks the redirect and passes its code to
 * redeem(), whose reply handler ends the flow with the account. A cancel, a newer sign-in, the
 * destructor or a failure on the way ends the flow with nothing, and run() resumes by the same
 * path. m_flow is the shared state: it holds the newest flow, open or ended.
 */
#include "data/services/auth/google_auth_service.h"

#include "data/services/auth/loopback_redirect_listener.h"
#include "data/services/auth/pkce.h"
#include "data/services/auth/sign_in_log.h"
#include "engine/async.h"
#include "engine/facilities/url_facility.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>
#include <nlohmann/json.hpp>

namespace mirel {

namespace {
QString encoded(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// Key and value are encoded separately, so that only the separators stay bare: a code of "4/a+b"
// goes out as code=4%2Fa%2Bb. An unencoded + would be read back as a space.
QByteArray formBody(const QList<QPair<QString, QString>> &items)
{
    QByteArray body;
    for (const auto &[key, value] : items) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

std::optional<QString> single(const QUrlQuery &query, const QString &key)
{
    const QStringList values = query.allQueryItemValues(key, QUrl::FullyDecoded);
    // A repeated key is refused like a missing one: state=a&state=b gives two values, and taking
    // either would be a guess.
    if (values.size() != 1)
        return std::nullopt;
    return values.first();
}

std::string text(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The address in the ID token's claims, for showing which account signed in. It is read, not
// verified: nothing trusts it.
QString emailOfIdToken(const std::string &idToken)
{
    const QList<QByteArray> parts = QByteArray::fromStdString(idToken).split('.');
    if (parts.size() != 3)
        return {};
    const QByteArray claims = QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding);
    // With exceptions off, malformed JSON gives a discarded value, which is not an object and so
    // ends as an empty address.
    const auto json = nlohmann::json::parse(claims.toStdString(), nullptr, false);
    return json.is_object() ? QString::fromStdString(text(json, "email")) : QString();
}

using Page = LoopbackRedirectListener::Page;
Page signedInPage()
{
    return {200, QStringLiteral("Signed in"), QStringLiteral("You can close this window and return to Mirel.")};
}
Page cancelledPage()
{
    return {200, QStringLiteral("Sign-in cancelled"), QStringLiteral("You can close this window and return to Mirel.")};
}
Page failedPage()
{
    return {400, QStringLiteral("Sign-in failed"), QStringLiteral("Please return to Mirel and try again.")};
}
Page strayPage(int status)
{
    return {status, QStringLiteral("Sign-in failed"),
            QStringLiteral("This address does not belong to a sign-in in progress.")};
}
} // namespace

QUrl googleAuthorizeUrl(const QUrl &endpoint, const QString &clientId, const QString &redirectUri,
                        const QString &challenge, const QString &state, bool chooseAccount)
{
    QList<QPair<QString, QString>> items{
        {QStringLiteral("client_id"), clientId},
        {QStringLiteral("redirect_uri"), redirectUri},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("scope"), QLatin1String(kGoogleScopes)},
        {QStringLiteral("code_challenge"), challenge},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("state"), state},
    };
    if (chooseAccount)
        items.append({QStringLiteral("prompt"), QStringLiteral("select_account")});
    // Keep whatever query the configured endpoint carries, then ours.
    QStringList parts;
    if (endpoint.hasQuery())
        parts << endpoint.query(QUrl::FullyEncoded);
    // Values are encoded before joining, so a & or = inside one cannot start another parameter;
    // the spaces between the scopes become %20.
    for (const auto &[key, value] : items)
        parts << key + QLatin1Char('=') + encoded(value);
    QUrl url = endpoint;
    // The string is already encoded, and StrictMode takes it as it stands. An endpoint query of
    // hl=en gives hl=en&client_id=... here.
    url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

LoopbackGoogleAuthService::LoopbackGoogleAuthService(AppConfiguration config, std::shared_ptr<engine::UrlFacility> urls,
                                                     ClockSource clock, QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_urls(std::move(urls)), m_clock(std::move(clock))
{
}

LoopbackGoogleAuthService::~LoopbackGoogleAuthService()
{
    if (m_flow)
        m_flow->end(std::nullopt);
}

QCoro::Task<std::optional<GoogleAccount>> LoopbackGoogleAuthService::signInWithGoogle()
{
    return run(false, QStringLiteral("Google sign-in error:"));
}

// The old address is dropped before the flow starts, so a cancelled or failed linking leaves no
// account shown, whereas signInWithGoogle() keeps the former one until a new sign-in succeeds.
QCoro::Task<std::optional<GoogleAccount>> LoopbackGoogleAuthService::signInForAccountLinking()
{
    m_signedIn.reset();
    return run(true, QStringLiteral("Google sign-in (linking) error:"));
}

QCoro::Task<> LoopbackGoogleAuthService::signOut()
{
    // Nothing is held at Google's end by this client (no refresh token is kept): forgetting the
    // account is the whole sign-out.
    m_signedIn.reset();
    co_return;
}

void LoopbackGoogleAuthService::cancel()
{
    if (m_flow)
        m_flow->end(std::nullopt);
}

// errorPrefix is taken by value because the coroutine frame needs its own copy: the caller's
// temporary is gone once this suspends.
QCoro::Task<std::optional<GoogleAccount>> LoopbackGoogleAuthService::run(bool chooseAccount, QString errorPrefix)
{
    auto alive = lifeGuard(this);
    try {
        // An earlier run still waiting gets nothing back. Its own frame holds its flow, so
        // replacing m_flow below does not destroy it.
        if (m_flow)
            m_flow->end(std::nullopt);
        auto flow = std::make_shared<BrowserFlow<GoogleAccount>>();
        m_flow = flow;
        flow->setDeadline(m_clock(), m_config.signInTimeout());

        const QString verifier = pkce::newVerifier();
        const QString state = pkce::newState();
        auto accepted = std::make_shared<bool>(false);
        auto redirectUri = std::make_shared<QString>();
        std::weak_ptr<BrowserFlow<GoogleAccount>> weakFlow = flow;

        // The handler is made before the port is known, hence redirectUri is a shared string
        // filled in after listen(). The flow is held weakly, so a listener still around does not
        // keep a finished flow alive.
        auto *listener = new LoopbackRedirectListener(
            [this, weakFlow, state, verifier, accepted, redirectUri, errorPrefix](const QString &path,
                                                                                const QUrlQuery &query) -> Page {
                auto flow = weakFlow.lock();
                // `accepted` covers the time between the redirect and the token answer: the flow
                // is still open then, but a reload of the redirect must not send the same code
                // again.
                if (!flow || !flow->isOpen() || *accepted)
                    return strayPage(400);
                // Browsers may ask for /favicon.ico on their own; such a request must not use up
                // the flow.
                if (path != QLatin1String(kGoogleRedirectPath))
                    return strayPage(404);
                const std::optional<QString> given = single(query, QStringLiteral("state"));
                if (!given || *given != state)
                    return strayPage(400);
                *accepted = true;
                if (query.hasQueryItem(QStringLiteral("error"))) {
                    const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
                    qCInfo(lcSignIn).noquote() << errorPrefix << "the provider answered" << loggableErrorCode(error);
                    flow->end(std::nullopt);
                    // access_denied is the OAuth answer when the user refuses, so it gets the
                    // cancelled page; the caller sees the same empty result in both cases.
                    return error == QLatin1String("access_denied") ? cancelledPage() : failedPage();
                }
                const std::optional<QString> code = single(query, QStringLiteral("code"));
                if (!code || code->isEmpty()) {
                    flow->end(std::nullopt);
                    return failedPage();
                }
                redeem(flow, *code, verifier, *redirectUri, errorPrefix);
                return signedInPage();
            },
            this);
        QPointer<LoopbackRedirectListener> guard(listener);
        // Registered before the checks below, so their failures release the listener too.
        // deleteLater is needed because the flow can end inside the listener's own handler, which
        // must return before the object goes.
        flow->onEnd([guard] {
            if (guard) {
                guard->stop();
                guard->deleteLater();
            }
        });

        // Failures end the flow instead of returning, so the clean-up and the co_await below serve
        // them as well.
        if (m_config.googleClientId.isEmpty()) {
            qCWarning(lcSignIn).noquote() << errorPrefix << "Google sign-in is not configured (no client id)";
            flow->end(std::nullopt);
        } else if (!listener->listen()) {
            qCWarning(lcSignIn).noquote() << errorPrefix << "no local port for the redirect";
            flow->end(std::nullopt);
        } else {
            *redirectUri = listener->addressFor(QLatin1String(kGoogleRedirectPath));
            const QUrl address = googleAuthorizeUrl(m_config.googleAuthorizeUrl, m_config.googleClientId, *redirectUri,
                                                    pkce::challengeFor(verifier), state, chooseAccount);
            if (!m_urls || !m_urls->openUrl(address)) {
                qCWarning(lcSignIn).noquote() << errorPrefix << "the browser could not be opened";
                flow->end(std::nullopt);
            }
        }

        std::optional<GoogleAccount> account = co_await *flow;
        // The service may have been destroyed during the wait. The account still goes to the
        // caller, but m_signedIn is written only if the service lives.
        if (account && alive)
            m_signedIn = account->email;
        co_return account;
    } catch (...) {
        qCWarning(lcSignIn).noquote() << errorPrefix << describeError(std::current_exception());
        co_return std::nullopt;
    }
}

void LoopbackGoogleAuthService::redeem(const std::shared_ptr<BrowserFlow<GoogleAccount>> &flow, const QString &code,
                                       const QString &verifier, const QString &redirectUri, const QString &errorPrefix)
{
    // OAuth requires the same redirect_uri as in the authorisation request, port included, and the
    // verifier whose hash was sent there.
    QList<QPair<QString, QString>> form{
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("code"), code},
        {QStringLiteral("redirect_uri"), redirectUri},
        {QStringLiteral("client_id"), m_config.googleClientId},
        {QStringLiteral("code_verifier"), verifier},
    };
    if (!m_config.googleClientSecret.isEmpty())
        form.append({QStringLiteral("client_secret"), m_config.googleClientSecret});

    QNetworkRequest request(m_config.googleTokenUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Accept", "application/json");
    // A redirect is not followed, so the code, verifier and secret are not sent on to another
    // address; a 302 fails the status check below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply *reply = m_network.post(request, formBody(form));
    QPointer<QNetworkReply> pending(reply);
    // A cancel or time-out during the exchange aborts the request. After a normal answer the reply
    // is no longer running and is left alone.
    flow->onEnd([pending] {
        if (pending && pending->isRunning())
            pending->abort();
    });
    std::weak_ptr<BrowserFlow<GoogleAccount>> weakFlow = flow;
    // finished also comes after errors and aborts, so the reply is released first, before the
    // early returns.
    connect(reply, &QNetworkReply::finished, this, [reply, weakFlow, errorPrefix] {
        reply->deleteLater();
        auto flow = weakFlow.lock();
        if (!flow || !flow->isOpen())
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const auto json = nlohmann::json::parse(reply->readAll().toStdString(), nullptr, false);
        // An error body is still read for its code: a 400 with {"error":"invalid_grant"} logs the
        // status and that code. Without an HTTP response the status is 0.
        if (reply->error() != QNetworkReply::NoError || status != 200 || !json.is_object()) {
            const QString error = json.is_object() ? QString::fromStdString(text(json, "error")) : QString();
            qCWarning(lcSignIn).noquote() << errorPrefix << "the token endpoint answered" << status
                                          << (error.isEmpty() ? QString() : loggableErrorCode(error));
            flow->end(std::nullopt);
            return;
        }
        // Only the access token is taken; a refresh token in the answer is dropped here.
        GoogleAccount account{emailOfIdToken(text(json, "id_token")), QString::fromStdString(text(json, "access_token"))};
        // The address may be empty and the sign-in still succeeds; without an access token there
        // is nothing to hand over.
        if (account.accessToken.isEmpty()) {
            qCWarning(lcSignIn).noquote() << errorPrefix << "the token endpoint answered no access token";
            flow->end(std::nullopt);
            return;
        }
        flow->end(std::move(account));
    });
}

} // namespace mirel
