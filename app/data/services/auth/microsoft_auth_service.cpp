/*
 * Obtains a Microsoft authorisation code through the system browser and returns it with the
 * verifier that belongs to it. signInWithMicrosoft() sets up the flow, opens the page and
 * suspends; the answer comes by another way, as a signal from the hook that runs takeCallback().
 * m_flow and m_state link the two: a link passes only when its `state` equals m_state while m_flow
 * is open, and its code then ends the flow and resumes the coroutine. A newer sign-in, cancel()
 * and the destructor end a waiting flow with nothing.
 */
#include "data/services/auth/microsoft_auth_service.h"

#include "data/services/auth/pkce.h"
#include "data/services/auth/sign_in_callback_hook.h"
#include "data/services/auth/sign_in_log.h"
#include "engine/async.h"
#include "engine/facilities/url_facility.h"

#include <QUrlQuery>

namespace mirel {

namespace {
QString encoded(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// The one value of `key`, or nothing when it is missing or repeated.
std::optional<QString> single(const QUrlQuery &query, const QString &key)
{
    const QStringList values = query.allQueryItemValues(key, QUrl::FullyDecoded);
    if (values.size() != 1)
        return std::nullopt;
    return values.first();
}
} // namespace

QUrl microsoftAuthorizeUrl(const QUrl &authority, const QString &clientId, const QString &challenge,
                           const QString &state)
{
    const QList<QPair<QString, QString>> items{
        {QStringLiteral("client_id"), clientId},
        {QStringLiteral("redirect_uri"), QLatin1String(kMicrosoftRedirectUri)},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("scope"), QStringLiteral("openid profile offline_access User.Read Calendars.ReadWrite Mail.ReadWrite")},
        {QStringLiteral("prompt"), QStringLiteral("select_account")},
        {QStringLiteral("code_challenge"), challenge},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("state"), state},
    };
    QStringList parts;
    for (const auto &[key, value] : items)
        parts << key + QLatin1Char('=') + encoded(value);
    QUrl url = authority;
    // An authority with or without a closing slash gives the same address: an empty path or /
    // becomes /common/oauth2/v2.0/authorize, and /x becomes /x/common/oauth2/v2.0/authorize.
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + QStringLiteral("common/oauth2/v2.0/authorize"));
    url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

BrowserMicrosoftAuthService::BrowserMicrosoftAuthService(AppConfiguration config,
                                                         std::shared_ptr<engine::UrlFacility> urls,
                                                         SignInCallbackHook &hook, ClockSource clock,
                                                         QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_urls(std::move(urls)), m_hook(&hook), m_clock(std::move(clock))
{
    connect(&hook, &SignInCallbackHook::callbackReceived, this, &BrowserMicrosoftAuthService::takeCallback);
}

BrowserMicrosoftAuthService::~BrowserMicrosoftAuthService()
{
    // The waiting coroutine resumes later with nothing and touches nothing of this object.
    if (m_flow)
        m_flow->end(std::nullopt);
}

void BrowserMicrosoftAuthService::cancel()
{
    // m_state is left as it was; a redirect that still arrives is dropped because the flow is no
    // longer open.
    if (m_flow)
        m_flow->end(std::nullopt);
}

QCoro::Task<std::optional<MicrosoftAuthResult>> BrowserMicrosoftAuthService::signInWithMicrosoft()
{
    try {
        // The earlier flow must be ended before m_flow is overwritten; after that, cancel() and
        // takeCallback() no longer reach it.
        if (m_flow)
            m_flow->end(std::nullopt);
        // A callback that arrived while nothing waited is not this flow's.
        if (m_hook)
            m_hook->takePending();

        // The verifier stays in this frame until it is returned with the code. `flow` is a second
        // owner, so a later sign-in can replace m_flow while this one is suspended.
        const QString verifier = pkce::newVerifier();
        auto flow = std::make_shared<BrowserFlow<QString>>();
        m_flow = flow;
        m_state = pkce::newState();
        flow->setDeadline(m_clock(), m_config.signInTimeout());

        // m_flow and m_state are set by now, so a redirect can be matched as soon as the browser
        // opens. A failure ends the flow, and the co_await below gives nothing.
        if (m_config.microsoftClientId.isEmpty()) {
            qCWarning(lcSignIn) << "Microsoft sign-in is not configured (no client id)";
            flow->end(std::nullopt);
        } else if (!m_urls || !m_urls->openUrl(microsoftAuthorizeUrl(m_config.microsoftAuthority, m_config.microsoftClientId,
                                                                     pkce::challengeFor(verifier), m_state))) {
            qCWarning(lcSignIn) << "Microsoft sign-in error: the browser could not be opened";
            flow->end(std::nullopt);
        }

        // From here on only the frame's own values are used: the service may be gone.
        const std::optional<QString> code = co_await *flow;
        if (!code)
            co_return std::nullopt;
        co_return MicrosoftAuthResult{*code, verifier};
    } catch (...) {
        qCWarning(lcSignIn).noquote() << "Microsoft sign-in error:" << describeError(std::current_exception());
        co_return std::nullopt;
    }
}

void BrowserMicrosoftAuthService::takeCallback()
{
    // Always taken, so nothing from outside stays behind in the hook.
    const std::optional<QString> link = m_hook ? m_hook->takePending() : std::nullopt;
    if (!link || !m_flow || !m_flow->isOpen())
        return;
    // The link comes from the desktop, so scheme and host are checked before the query is read. A
    // mismatch leaves the flow waiting for its own redirect.
    const QUrl url(*link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("mirel") || url.host() != QLatin1String("oauth-callback"))
        return;
    const QUrlQuery query(url);
    const std::optional<QString> state = single(query, QStringLiteral("state"));
    if (!state || *state != m_state)
        return;

    // This flow's redirect: it ends the flow whatever it carries.
    m_state.clear();
    // The `state` is spent by now: the same link a second time no longer matches it.
    if (query.hasQueryItem(QStringLiteral("error"))) {
        qCInfo(lcSignIn).noquote() << "Microsoft OAuth error:"
                                   << loggableErrorCode(query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded));
        m_flow->end(std::nullopt);
        return;
    }
    const std::optional<QString> code = single(query, QStringLiteral("code"));
    // A missing, repeated or empty code counts as a failed sign-in.
    if (!code || code->isEmpty()) {
        m_flow->end(std::nullopt);
        return;
    }
    m_flow->end(*code);
}

} // namespace mirel
