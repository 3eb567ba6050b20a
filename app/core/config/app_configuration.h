#pragma once
// Where the service lives. One object per engine, read from the environment or the settings file;
// plain http/ws are accepted only for loopback hosts.

#include <QString>
#include <QUrl>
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
};

// True for a bare host name (letters, digits, "-", "." and an optional ":port"), as the share host
// must be.
bool isPlainHostName(const QString &host);

// True for a host that names this machine (127.0.0.0/8, ::1, localhost).
bool isLoopbackHost(const QString &host);

// Checks the scheme rule: https/wss anywhere, http/ws only on loopback. Returns an error text.
std::optional<QString> checkAddress(const QUrl &url, bool socket);

} // namespace mirel
