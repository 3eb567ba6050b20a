#pragma once
// Where the service lives. One object per engine, read from the environment or the settings file;
// plain http/ws are accepted only for loopback hosts.

#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

class QSettings;

namespace mirel {

struct AppConfiguration {
    QUrl apiRoot;          // scheme and host (and port) of the REST API, path "/"
    QUrl onlineProbeUrl;   // the public address the second connectivity probe asks
    QUrl chatRoot;         // root of the chat answer stream
    QUrl socketRoot;       // root of the sockets (wss, or ws on loopback)
    // The web host that serves shared meetings ("https://<shareHost>/share/<id>"); https links
    // on it are the application's own links.
    QString shareHost = QLatin1String(kDefaultShareHost);
    // The privacy policies of the AI providers that the AI processing notice links to (https).
    QUrl openAIPrivacyPolicyUrl = QUrl(QLatin1String(kDefaultOpenAIPrivacyPolicy));
    QUrl groqPrivacyPolicyUrl = QUrl(QLatin1String(kDefaultGroqPrivacyPolicy));

    static constexpr const char *kDefaultApiRoot = "https://api.mirel.example/";
    static constexpr const char *kDefaultOnlineProbe = "https://example.com/";
    static constexpr const char *kDefaultShareHost = "app.mirel.example";
    static constexpr const char *kDefaultOpenAIPrivacyPolicy = "https://openai.com/policies/privacy-policy/";
    static constexpr const char *kDefaultGroqPrivacyPolicy = "https://groq.com/privacy-policy/";

    // Environment first (MIREL_API_ROOT, MIREL_ONLINE_PROBE_URL, MIREL_CHAT_ROOT,
    // MIREL_SOCKET_ROOT, MIREL_SHARE_HOST), then the settings file (keys "network/apiRoot", ...,
    // "links/shareHost"), then defaults. The AI providers' privacy policies come from the
    // settings keys "links/openAIPrivacyPolicy" and "links/groqPrivacyPolicy" (https only).
    // Chat and socket roots default to the API host. Throws std::invalid_argument on an address
    // that is not allowed.
    static AppConfiguration load(const QSettings *settings = nullptr);

    // The same rules over explicit values (empty: default).
    static AppConfiguration fromValues(const QString &apiRoot, const QString &probe = {},
                                       const QString &chatRoot = {}, const QString &socketRoot = {});

    // The API root with `path` appended as text (a leading "/" is optional, a doubled "/" collapses).
    QUrl apiUrl(const QString &pathAndQuery) const;

    // --- Browser sign-in providers ---------------------------------------------------------
    // Environment first (MIREL_MICROSOFT_AUTHORITY, MIREL_MICROSOFT_CLIENT_ID,
    // MIREL_GOOGLE_AUTHORIZE_URL, MIREL_GOOGLE_TOKEN_URL, MIREL_GOOGLE_CLIENT_ID,
    // MIREL_GOOGLE_CLIENT_SECRET, MIREL_SIGN_IN_TIMEOUT_S), then the settings file (keys
    // "signIn/microsoftAuthority", ...), then defaults. Addresses follow the API root's rule.
    // No client id is built in: a provider without one is not offered a flow. The Google client
    // secret is optional and never part of the source.
    QUrl microsoftAuthority = QUrl(QLatin1String(kDefaultMicrosoftAuthority)); // scheme and host, path "/"
    QString microsoftClientId;
    QUrl googleAuthorizeUrl = QUrl(QLatin1String(kDefaultGoogleAuthorizeUrl));
    QUrl googleTokenUrl = QUrl(QLatin1String(kDefaultGoogleTokenUrl));
    QString googleClientId;
    QString googleClientSecret;
    int signInTimeoutSeconds = kDefaultSignInTimeoutSeconds;

    static constexpr const char *kDefaultMicrosoftAuthority = "https://login.microsoftonline.com/";
    static constexpr const char *kDefaultGoogleAuthorizeUrl = "https://accounts.google.com/o/oauth2/v2/auth";
    static constexpr const char *kDefaultGoogleTokenUrl = "https://oauth2.googleapis.com/token";
    static constexpr int kDefaultSignInTimeoutSeconds = 300;
    static constexpr int kMaxSignInTimeoutSeconds = 3600;

    // How long a browser sign-in may wait for the user before it ends as cancelled.
    std::chrono::seconds signInTimeout() const { return std::chrono::seconds(signInTimeoutSeconds); }
    // Reads the block above (used by load()). Throws std::invalid_argument on a value that is not
    // allowed.
    void loadSignInProviders(const QSettings *settings);

    // ---- web application, integrations, product pages ----
    // Environment first (MIREL_WEB_APP_HOST, MIREL_WEB_APP_STAGING_HOST, MIREL_SLACK_HOST,
    // MIREL_JIRA_HOST, MIREL_PRODUCT_SITE, MIREL_PRIVACY_URL), then the
    // settings file ("links/webAppHost", "links/webAppStagingHost", "integrations/slackHost",
    // "integrations/jiraHost", "links/productSite", "links/privacyUrl"),
    // then defaults. load() reads them; fromValues() leaves the defaults.
    //
    // The web application hosts are plain host names (the return links name them:
    // "mirelapp://<webAppHost>/profile"). The integration hosts are origins: a plain host name
    // means https; a full address is accepted under the API root's rule (plain http only on this
    // machine), which is how a test points them at the fake service.
    QString webAppHost = QLatin1String(kDefaultWebAppHost);
    QString webAppStagingHost = QLatin1String(kDefaultWebAppStagingHost);
    QUrl slackRoot = QUrl(QLatin1String(kDefaultSlackRoot));
    QUrl jiraRoot = QUrl(QLatin1String(kDefaultJiraRoot));
    QUrl productSite = QUrl(QLatin1String(kDefaultProductSite));
    // The maker's privacy page; by default the product site's "/privacy".
    QUrl privacyUrl = QUrl(QLatin1String(kDefaultProductSite)).resolved(QUrl(QStringLiteral("privacy")));

    static constexpr const char *kDefaultWebAppHost = "app.mirel.example";
    static constexpr const char *kDefaultWebAppStagingHost = "staging.app.mirel.example";
    static constexpr const char *kDefaultSlackRoot = "https://slack.integrations.mirel.example";
    static constexpr const char *kDefaultJiraRoot = "https://jira.integrations.mirel.example";
    static constexpr const char *kDefaultProductSite = "https://www.mirel.example/";

    // Reads the block above from the environment and `settings` into `config`. Throws
    // std::invalid_argument on a value that breaks its rule.
    static void loadWebAndSignInSettings(AppConfiguration &config, const QSettings *settings);
};

// True for a bare host name (letters, digits, "-", "." and an optional ":port"), as the share host
// must be.
bool isPlainHostName(const QString &host);

// True for a host that names this machine (127.0.0.0/8, ::1, localhost).
bool isLoopbackHost(const QString &host);

// Checks the scheme rule: https/wss anywhere, http/ws only on loopback. Returns an error text.
std::optional<QString> checkAddress(const QUrl &url, bool socket);

} // namespace mirel
