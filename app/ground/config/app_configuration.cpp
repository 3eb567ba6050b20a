/*
 * Builds the program's addresses, host names and sign-in settings from environment variables, then
 * settings, then defaults. load() first settles the service roots through fromValues, then the
 * share host, sign-in values, policy links and web links. Some defaults derive from earlier
 * results: the chat and socket roots from the API root, the privacy page from the product site, so
 * the order matters. A value that fails its check throws std::invalid_argument, and the caller
 * gets no partly filled configuration.
 */
#include "ground/config/app_configuration.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QSettings>
#include <QtGlobal>
#include <stdexcept>

namespace mirel {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

// Returns nothing when the address is acceptable, otherwise the message to show. With `socket`
// false, https passes for any host and http only for a loopback host; with `socket` true the same
// holds for wss and ws, and https is refused.
std::optional<QString> checkAddress(const QUrl &url, bool socket)
{
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("not a valid address: %1").arg(url.toString());
    const QString scheme = url.scheme().toLower();
    const QString secure = socket ? QStringLiteral("wss") : QStringLiteral("https");
    const QString plain = socket ? QStringLiteral("ws") : QStringLiteral("http");
    if (scheme == secure)
        return std::nullopt;
    if (scheme == plain && isLoopbackHost(url.host()))
        return std::nullopt;
    return QStringLiteral("%1 must use %2 (plain %3 only on this machine): %4")
        .arg(socket ? QStringLiteral("socket address") : QStringLiteral("address"), secure, plain,
             url.toString());
}

namespace {
// Makes an address that relative paths can be appended to: a path of "/v1" becomes "/v1/". The
// query and fragment are cleared because text appended after them would not land in the path.
QUrl rootOf(const QString &text)
{
    QUrl url(text.trimmed(), QUrl::StrictMode);
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

// Turns the message of checkAddress into an exception and otherwise passes the address through, so
// a check can wrap an assignment.
QUrl checked(const QUrl &url, bool socket)
{
    if (auto error = checkAddress(url, socket))
        throw std::invalid_argument(error->toStdString());
    return url;
}

// An empty variable counts as unset and falls through to the settings, which may be null. A
// variable holding only spaces still wins here; callers that trim the result then see no value.
QString pick(const char *env, const QSettings *settings, const char *key)
{
    const QString fromEnv = qEnvironmentVariable(env);
    if (!fromEnv.isEmpty())
        return fromEnv;
    if (settings)
        return settings->value(QLatin1String(key)).toString();
    return {};
}
} // namespace

AppConfiguration AppConfiguration::fromValues(const QString &apiRoot, const QString &probe,
                                              const QString &chatRoot, const QString &socketRoot)
{
    AppConfiguration c;
    // Settled first, since the chat and socket roots fall back to it.
    c.apiRoot = checked(rootOf(apiRoot.isEmpty() ? QLatin1String(kDefaultApiRoot) : apiRoot), false);
    // Taken as written, without rootOf, so its path and query survive.
    c.onlineProbeUrl = checked(QUrl(probe.isEmpty() ? QLatin1String(kDefaultOnlineProbe) : probe), false);
    c.chatRoot = checked(chatRoot.isEmpty() ? c.apiRoot : rootOf(chatRoot), false);
    QUrl socket;
    if (socketRoot.isEmpty()) {
        // Only the scheme changes; host, port and path carry over, so an https root with path
        // "/v1/" gives a wss root with path "/v1/". An http root gives ws, which passes the check
        // because that root was already accepted as loopback.
        socket = c.apiRoot;
        socket.setScheme(c.apiRoot.scheme() == QLatin1String("https") ? QStringLiteral("wss")
                                                                       : QStringLiteral("ws"));
    } else {
        socket = rootOf(socketRoot);
    }
    c.socketRoot = checked(socket, true);
    return c;
}

bool isPlainHostName(const QString &host)
{
    // The first and last characters of the name must be letters or digits, with an optional port
    // of one to five digits. "host-1:8080" matches; "-host", "a/b" and anything with a scheme do
    // not. Being static, the pattern is built once.
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?(?::[0-9]{1,5})?$"));
    return pattern.match(host).hasMatch();
}

AppConfiguration AppConfiguration::load(const QSettings *settings)
{
    AppConfiguration c = fromValues(pick("MIREL_API_ROOT", settings, "network/apiRoot"),
                                    pick("MIREL_ONLINE_PROBE_URL", settings, "network/onlineProbeUrl"),
                                    pick("MIREL_CHAT_ROOT", settings, "network/chatRoot"),
                                    pick("MIREL_SOCKET_ROOT", settings, "network/socketRoot"));
    const QString shareHost = pick("MIREL_SHARE_HOST", settings, "links/shareHost").trimmed();
    // Without a value the member keeps its default.
    if (!shareHost.isEmpty()) {
        if (!isPlainHostName(shareHost))
            throw std::invalid_argument("the share host must be a plain host name: " + shareHost.toStdString());
        c.shareHost = shareHost.toLower();
    }
    c.loadSignInProviders(settings);
    // Reads the settings only, with no environment variable, and is stricter than checkAddress:
    // https is required even on a loopback host. `url` is assigned only after the check, so an
    // empty setting leaves the default.
    const auto policy = [settings](const char *key, QUrl &url) {
        const QString given = settings ? settings->value(QLatin1String(key)).toString().trimmed() : QString();
        if (given.isEmpty())
            return;
        const QUrl parsed(given, QUrl::StrictMode);
        if (!parsed.isValid() || parsed.scheme() != QLatin1String("https") || parsed.host().isEmpty())
            throw std::invalid_argument(std::string(key) + " must be an https address");
        url = parsed;
    };
    policy("links/openAIPrivacyPolicy", c.openAIPrivacyPolicyUrl);
    policy("links/groqPrivacyPolicy", c.groqPrivacyPolicyUrl);
    // Comes last and works on the same object, whose current values serve as the fallbacks.
    loadWebAndSignInSettings(c, settings);
    return c;
}

namespace {
// The fallback is returned as it is, without a check or lower-casing; only a given value goes
// through both.
QString hostSetting(const char *env, const QSettings *settings, const char *key, const QString &fallback)
{
    const QString value = pick(env, settings, key).trimmed();
    if (value.isEmpty())
        return fallback;
    if (!isPlainHostName(value))
        throw std::invalid_argument(std::string(env) + " must be a plain host name: " + value.toStdString());
    return value.toLower();
}

// A bare host name means https on that host; anything else must be an allowed address. Only the
// origin is kept.
QUrl originSetting(const char *env, const QSettings *settings, const char *key, const QUrl &fallback)
{
    const QString value = pick(env, settings, key).trimmed();
    if (value.isEmpty())
        return fallback;
    // The host test must come first: "localhost:8080" parsed directly would read "localhost" as
    // the scheme. Here it becomes https on port 8080.
    QUrl url = isPlainHostName(value) ? QUrl(QStringLiteral("https://") + value, QUrl::StrictMode)
                                      : QUrl(value, QUrl::StrictMode);
    // Refused explicitly, because rebuilding the origin below would otherwise drop the user name
    // and password without a word.
    if (!url.userInfo().isEmpty())
        throw std::invalid_argument(std::string(env) + " must not carry user information");
    checked(url, false);
    // Rebuilt from three parts, so path, query and fragment fall away: https on port 8443 with
    // path "/a" keeps only scheme, host and port. port() is -1 when none was given, and
    // setPort(-1) leaves it unset.
    QUrl origin;
    origin.setScheme(url.scheme().toLower());
    origin.setHost(url.host());
    origin.setPort(url.port());
    return origin;
}

// Unlike originSetting this keeps the whole address, path and query included, and needs a scheme:
// a bare host name parses as a path without a host and is refused.
QUrl pageSetting(const char *env, const QSettings *settings, const char *key, const QUrl &fallback)
{
    const QString value = pick(env, settings, key).trimmed();
    if (value.isEmpty())
        return fallback;
    const QUrl url(value, QUrl::StrictMode);
    if (!url.userInfo().isEmpty())
        throw std::invalid_argument(std::string(env) + " must not carry user information");
    return checked(url, false);
}
} // namespace

void AppConfiguration::loadWebAndSignInSettings(AppConfiguration &c, const QSettings *settings)
{
    c.webAppHost = hostSetting("MIREL_WEB_APP_HOST", settings, "links/webAppHost", c.webAppHost);
    c.webAppStagingHost =
        hostSetting("MIREL_WEB_APP_STAGING_HOST", settings, "links/webAppStagingHost", c.webAppStagingHost);
    c.slackRoot = originSetting("MIREL_SLACK_HOST", settings, "integrations/slackHost", c.slackRoot);
    c.jiraRoot = originSetting("MIREL_JIRA_HOST", settings, "integrations/jiraHost", c.jiraRoot);
    // Whether a value was given is recorded separately, since the page's default is computed from
    // the product site and not taken from c.privacyUrl.
    const bool privacyGiven = !pick("MIREL_PRIVACY_URL", settings, "links/privacyUrl").trimmed().isEmpty();
    c.productSite = pageSetting("MIREL_PRODUCT_SITE", settings, "links/productSite", c.productSite);
    if (c.productSite.path().isEmpty())
        c.productSite.setPath(QStringLiteral("/"));
    // Resolving replaces whatever follows the last slash: a site path of "/en/" gives
    // "/en/privacy", while "/en" gives "/privacy". The product site must be final before this
    // line.
    c.privacyUrl = privacyGiven ? pageSetting("MIREL_PRIVACY_URL", settings, "links/privacyUrl", c.privacyUrl)
                                : c.productSite.resolved(QUrl(QStringLiteral("privacy")));
}

// The three addresses keep their defaults when nothing is given, while the client ids and the
// secret are always assigned and so become empty. Only the Microsoft authority goes through rootOf
// and gains a trailing slash; the two Google addresses are kept as full endpoints.
void AppConfiguration::loadSignInProviders(const QSettings *settings)
{
    const QString authority = pick("MIREL_MICROSOFT_AUTHORITY", settings, "signIn/microsoftAuthority").trimmed();
    if (!authority.isEmpty())
        microsoftAuthority = checked(rootOf(authority), false);
    const QString authorize = pick("MIREL_GOOGLE_AUTHORIZE_URL", settings, "signIn/googleAuthorizeUrl").trimmed();
    if (!authorize.isEmpty())
        googleAuthorizeUrl = checked(QUrl(authorize, QUrl::StrictMode), false);
    const QString token = pick("MIREL_GOOGLE_TOKEN_URL", settings, "signIn/googleTokenUrl").trimmed();
    if (!token.isEmpty())
        googleTokenUrl = checked(QUrl(token, QUrl::StrictMode), false);
    microsoftClientId = pick("MIREL_MICROSOFT_CLIENT_ID", settings, "signIn/microsoftClientId").trimmed();
    googleClientId = pick("MIREL_GOOGLE_CLIENT_ID", settings, "signIn/googleClientId").trimmed();
    googleClientSecret = pick("MIREL_GOOGLE_CLIENT_SECRET", settings, "signIn/googleClientSecret").trimmed();
    const QString timeout = pick("MIREL_SIGN_IN_TIMEOUT_S", settings, "signIn/timeoutSeconds").trimmed();
    if (!timeout.isEmpty()) {
        bool ok = false;
        const int seconds = timeout.toInt(&ok);
        // toInt clears `ok` for texts such as "1.5" or "10s" and for numbers too large for an int,
        // so these are refused along with 0 and negative values.
        if (!ok || seconds < 1 || seconds > kMaxSignInTimeoutSeconds)
            throw std::invalid_argument("MIREL_SIGN_IN_TIMEOUT_S must be a whole number of seconds from 1 to "
                                        + std::to_string(kMaxSignInTimeoutSeconds) + ": " + timeout.toStdString());
        signInTimeoutSeconds = seconds;
    }
}

// Joins onto apiRoot as text, which works because rootOf left it ending in a slash with no query
// or fragment. "//a//b?x=//c" is appended as "a/b?x=//c"; an empty argument gives the root itself.
QUrl AppConfiguration::apiUrl(const QString &pathAndQuery) const
{
    QString rest = pathAndQuery;
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    // Collapse doubled slashes in the path part only; the query is left as written.
    const qsizetype q = rest.indexOf(QLatin1Char('?'));
    QString path = q < 0 ? rest : rest.left(q);
    const QString query = q < 0 ? QString() : rest.mid(q);
    // Repeated because one pass only halves a run of slashes: "////" becomes "//" first and "/" on
    // the next pass.
    while (path.contains(QLatin1String("//")))
        path.replace(QLatin1String("//"), QLatin1String("/"));
    // Both sides are treated as already encoded, so an escape such as %20 in the argument is not
    // encoded a second time. Callers must escape reserved characters inside their values
    // themselves.
    return QUrl::fromEncoded(apiRoot.toEncoded() + path.toUtf8() + query.toUtf8(), QUrl::TolerantMode);
}

} // namespace mirel
