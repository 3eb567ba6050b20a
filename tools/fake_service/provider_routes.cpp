/*
 * Plays the sign-in side of two OAuth providers using the authorization code flow with PKCE. The
 * authorize page checks the request, stores a grant under a new code and offers links back to the
 * redirect address. The token route, or a direct call for Microsoft codes, redeems that code once
 * against the stored grant. Google access tokens are remembered so that other code can ask which
 * account they belong to. The two providers share all this logic and differ in client, redirect
 * rule, scopes and secret.
 */
#include "provider_routes.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUuid>
#include <QUrlQuery>
#include <nlohmann/json.hpp>

namespace mirel::fake {

namespace {
const QString kMicrosoftAuthorizePath = QStringLiteral("/common/oauth2/v2.0/authorize");
const QString kMicrosoftTokenPath = QStringLiteral("/common/oauth2/v2.0/token");
const QString kGoogleAuthorizePath = QStringLiteral("/google/authorize");
const QString kGoogleTokenPath = QStringLiteral("/google/token");

// Computes the S256 challenge for a verifier. A SHA-256 hash has 32 bytes, which make 43 base64url
// characters without padding, the length the authorize page demands.
QString s256(const QString &verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString value(const QUrlQuery &query, const char *key)
{
    return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

// Escapes the title but inserts the body as HTML, so callers must escape any text they put into
// it.
Answer page(int status, const QString &title, const QString &body)
{
    Answer a;
    a.status = status;
    a.contentType = "text/html; charset=utf-8";
    a.body = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head><body><h1>%1</h1>%2</body></html>")
                 .arg(title.toHtmlEscaped(), body)
                 .toUtf8();
    return a;
}

Answer oauthError(int status, const char *error)
{
    return Answer::json(QByteArray::fromStdString(nlohmann::json{{"error", error}}.dump()), status);
}

// Values are encoded before joining, so an "&" or "=" inside the state cannot split the query.
// Strict mode keeps that encoding as it is. A query already present in the redirect address is
// replaced.
QUrl withRedirectQuery(const QString &redirectUri, const QList<QPair<QString, QString>> &items)
{
    QUrl url(redirectUri);
    QStringList parts;
    for (const auto &[k, v] : items)
        parts << k + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(v));
    url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

bool isLoopbackRedirect(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1") && url.port() > 0;
}

// The form body of a token request. Form encoding writes a blank as "+".
QUrlQuery formOf(const QByteArray &body)
{
    QByteArray text = body;
    // Must happen before the query is parsed. A real plus sign arrives as "%2B" and is not
    // affected.
    text.replace('+', "%20");
    return QUrlQuery(QString::fromLatin1(text));
}
} // namespace

FakeProviders::FakeProviders(FakeService &service, Options options)
    : QObject(&service), m_service(service), m_options(std::move(options))
{
    // The object is a child of the service, and the router captures it, so both share one
    // lifetime.
    service.setRouter([this](const RecordedRequest &request) { return route(request); });
}

QUrl FakeProviders::microsoftAuthority() const { return m_service.baseUrl().resolved(QUrl(QStringLiteral("/"))); }
QUrl FakeProviders::googleAuthorizeUrl() const { return m_service.baseUrl().resolved(QUrl(kGoogleAuthorizePath)); }
QUrl FakeProviders::googleTokenUrl() const { return m_service.baseUrl().resolved(QUrl(kGoogleTokenPath)); }

QList<QPair<QByteArray, QString>> FakeProviders::environment() const
{
    QList<QPair<QByteArray, QString>> env{
        {"MIREL_MICROSOFT_AUTHORITY", microsoftAuthority().toString()},
        {"MIREL_MICROSOFT_CLIENT_ID", m_options.microsoftClientId},
        {"MIREL_GOOGLE_AUTHORIZE_URL", googleAuthorizeUrl().toString()},
        {"MIREL_GOOGLE_TOKEN_URL", googleTokenUrl().toString()},
        {"MIREL_GOOGLE_CLIENT_ID", m_options.googleClientId},
    };
    // The secret is listed only when one is set, matching the token route, which then does not ask
    // for it.
    if (!m_options.googleClientSecret.isEmpty())
        env.append({"MIREL_GOOGLE_CLIENT_SECRET", m_options.googleClientSecret});
    return env;
}

std::optional<Answer> FakeProviders::route(const RecordedRequest &request)
{
    if (request.method == "GET" && request.path == kMicrosoftAuthorizePath)
        return authorizePage(request, QStringLiteral("microsoft"));
    if (request.method == "GET" && request.path == kGoogleAuthorizePath)
        return authorizePage(request, QStringLiteral("google"));
    if (request.method == "POST" && request.path == kMicrosoftTokenPath)
        return token(request, QStringLiteral("microsoft"));
    if (request.method == "POST" && request.path == kGoogleTokenPath)
        return token(request, QStringLiteral("google"));
    return std::nullopt;
}

// Checks the request, and on success stores a grant and shows a page with two links. Nothing is
// stored for a request that fails.
Answer FakeProviders::authorizePage(const RecordedRequest &request, const QString &provider)
{
    const QUrlQuery &q = request.query;
    const bool microsoft = provider == QLatin1String("microsoft");
    const QString clientId = microsoft ? m_options.microsoftClientId : m_options.googleClientId;
    const QString redirectUri = value(q, "redirect_uri");
    const QString challenge = value(q, "code_challenge");
    const QString state = value(q, "state");
    const QStringList scopes = value(q, "scope").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList required = microsoft
        ? QStringList{QStringLiteral("openid"), QStringLiteral("User.Read"), QStringLiteral("Calendars.ReadWrite")}
        : QStringList{QStringLiteral("openid"), QStringLiteral("email"), QStringLiteral("profile"),
                      QStringLiteral("https://www.googleapis.com/auth/calendar")};

    static const QRegularExpression challengeForm(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    // The first failed check names the problem, except among scopes, where the last missing one is
    // reported. A Microsoft request with only "openid" says "missing scope Calendars.ReadWrite".
    QString problem;
    if (value(q, "client_id") != clientId)
        problem = QStringLiteral("unknown client");
    else if (microsoft ? redirectUri != QLatin1String("mirel://oauth-callback") : !isLoopbackRedirect(QUrl(redirectUri)))
        problem = QStringLiteral("redirect address not registered");
    else if (value(q, "response_type") != QLatin1String("code"))
        problem = QStringLiteral("response type must be code");
    else if (value(q, "code_challenge_method") != QLatin1String("S256") || !challengeForm.match(challenge).hasMatch())
        problem = QStringLiteral("an S256 code challenge is required");
    else if (state.isEmpty())
        problem = QStringLiteral("state is required");
    else
        for (const QString &scope : required)
            if (!scopes.contains(scope))
                problem = QStringLiteral("missing scope ") + scope;
    // The error is shown on the page instead of being sent to the redirect address, which may
    // itself be the part that was refused.
    if (!problem.isEmpty())
        return page(400, QStringLiteral("Sign-in error"), QStringLiteral("<p>%1</p>").arg(problem.toHtmlEscaped()));

    // The random UUID makes each code distinct; the counter is shared with the token route, so if
    // a code takes 5, the next token takes 6.
    const QString code = microsoft ? QStringLiteral("M.fake-%1.%2").arg(++m_counter).arg(QUuid::createUuid().toString(QUuid::Id128))
                                   : QStringLiteral("4/fake-%1-%2").arg(++m_counter).arg(QUuid::createUuid().toString(QUuid::Id128));
    // Holds everything redeem() compares later, so a code works only for the same provider,
    // client, redirect address and challenge.
    m_grants.insert(code, Grant{provider, clientId, redirectUri, challenge});

    const QUrl proceed = withRedirectQuery(redirectUri, {{QStringLiteral("code"), code}, {QStringLiteral("state"), state}});
    // The cancel link returns the state as well, so the client can match the refusal to its
    // request.
    const QUrl cancel = withRedirectQuery(
        redirectUri, {{QStringLiteral("error"), QStringLiteral("access_denied")},
                      {QStringLiteral("error_description"), QStringLiteral("The user cancelled.")},
                      {QStringLiteral("state"), state}});
    const QString title = microsoft ? QStringLiteral("Sign in with Microsoft (fake)") : QStringLiteral("Sign in with Google (fake)");
    return page(200, title,
                QStringLiteral("<p>Continue as %1?</p><p><a id=\"continue\" href=\"%2\">Continue</a> "
                               "<a id=\"cancel\" href=\"%3\">Cancel</a></p>")
                    .arg(m_options.email.toHtmlEscaped(), proceed.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                         cancel.toString(QUrl::FullyEncoded).toHtmlEscaped()));
}

// Checks a code against its grant and uses it up. The grant is removed before the comparison, so a
// wrong verifier or redirect address also spends the code and a second try fails.
bool FakeProviders::redeem(const QString &provider, const QString &code, const QString &clientId,
                           const QString &redirectUri, const QString &verifier)
{
    const auto it = m_grants.constFind(code);
    if (it == m_grants.constEnd())
        return false;
    // Copied because erasing the entry invalidates the iterator.
    const Grant grant = *it;
    m_grants.erase(it);
    return grant.provider == provider && grant.clientId == clientId && grant.redirectUri == redirectUri
        && !verifier.isEmpty() && s256(verifier) == grant.challenge;
}

// Redeems without an HTTP token request. It shares the grants with the token route, so a code
// spent through one is gone for the other.
bool FakeProviders::redeemMicrosoftCode(const QString &code, const QString &verifier, const QString &redirectUri)
{
    return redeem(QStringLiteral("microsoft"), code, m_options.microsoftClientId, redirectUri, verifier);
}

// Redeeming comes last, so a request refused for its grant type, client or secret leaves the code
// usable.
Answer FakeProviders::token(const RecordedRequest &request, const QString &provider)
{
    const QUrlQuery form = formOf(request.body);
    const bool microsoft = provider == QLatin1String("microsoft");
    if (value(form, "grant_type") != QLatin1String("authorization_code"))
        return oauthError(400, "unsupported_grant_type");
    const QString clientId = microsoft ? m_options.microsoftClientId : m_options.googleClientId;
    if (value(form, "client_id") != clientId)
        return oauthError(401, "invalid_client");
    if (!microsoft && !m_options.googleClientSecret.isEmpty() && value(form, "client_secret") != m_options.googleClientSecret)
        return oauthError(401, "invalid_client");
    if (!redeem(provider, value(form, "code"), clientId, value(form, "redirect_uri"), value(form, "code_verifier")))
        return oauthError(400, "invalid_grant");

    const int n = ++m_counter;
    const QString access = QStringLiteral("fake-%1-access-%2").arg(provider).arg(n);
    // Only Google tokens are recorded, which is what googleAccountOf() looks up.
    if (!microsoft)
        m_googleTokens.insert(access, m_options.email);
    // Becomes the middle of the three dot-separated parts of the id_token. It has to be base64url
    // without padding to fit the JWT form, and email is its only claim.
    const QByteArray claims = QByteArray::fromStdString(nlohmann::json{{"email", m_options.email.toStdString()}}.dump())
                                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const nlohmann::ordered_json answer{
        {"access_token", access.toStdString()},
        {"expires_in", 3599},
        {"token_type", "Bearer"},
        {"refresh_token", QStringLiteral("fake-%1-refresh-%2").arg(provider).arg(n).toStdString()},
        {"id_token", ("eyJhbGciOiJub25lIn0." + claims + ".fake").toStdString()},
    };
    return Answer::json(QByteArray::fromStdString(answer.dump()));
}

// Gives nullopt for a token that was not issued here, including Microsoft ones.
std::optional<QString> FakeProviders::googleAccountOf(const QString &accessToken) const
{
    const auto it = m_googleTokens.constFind(accessToken);
    if (it == m_googleTokens.constEnd())
        return std::nullopt;
    return *it;
}

// Lets a test follow a link without a browser. The pattern relies on the exact markup of
// authorizePage(), with id before href, so change both together. The label must match in full, and
// an empty URL means no such link.
QUrl FakeProviders::linkOnPage(const QByteArray &html, const QString &label)
{
    static const QRegularExpression link(QStringLiteral("<a id=\"[a-z]+\" href=\"([^\"]*)\">([^<]*)</a>"));
    auto matches = link.globalMatch(QString::fromUtf8(html));
    while (matches.hasNext()) {
        const auto m = matches.next();
        if (m.captured(2) == label) {
            QString href = m.captured(1);
            // Undoes the HTML escaping of the separators; otherwise the second query item would be
            // read as "amp;state".
            href.replace(QLatin1String("&amp;"), QLatin1String("&"));
            return QUrl(href, QUrl::StrictMode);
        }
    }
    return {};
}

} // namespace mirel::fake
