#pragma once
// The first REST client: one request for an endpoint of the table, answered with a RestCallback
// and never by throwing for a failed exchange. It refreshes an expired token first (one refresh in
// flight at a time, shared by everything that signs requests), answers GETs from the response
// cache when offline or when every attempt failed, tries a failed exchange three times (a request
// reaches the service at most three times, see single_send.h), decodes the answer by its charset
// and stores successful GET answers.

#include "ground/cache/app_cache_manager.h"
#include "ground/config/app_configuration.h"
#include "ground/records/chat_type.h"
#include "ground/connectivity/connectivity.h"
#include "data/network/url_common.h"
#include "data/network/token_store.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QString>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirel {

using Json = nlohmann::ordered_json;
// Ordered name/value pairs: path variables or query parameters, kept in the caller's order.
using Params = QList<QPair<QString, QString>>;
using Headers = QList<QPair<QByteArray, QByteArray>>;

inline constexpr const char *kNoCache = "No_cache_is_available";
inline constexpr const char *kUploadVoiceError = "Error uploading voice";

struct RestCallback {
    bool success = false;
    Json data;             // the JSON value of the answer; text when it was not JSON; null: no answer
    int statusCode = -1;   // -1: no answer; kRefusedUnsent: refused before sending
    bool dataIsText = false;
};

// The status of a request refused before it was sent (an id that cannot be one path segment;
// the data is then unusableIdMessage()).
inline constexpr int kRefusedUnsent = 0;

// The response cache on top of the file cache. Keys are full URL texts.
class ApiCacheService {
public:
    explicit ApiCacheService(AppCacheManager &cache) : m_cache(cache) {}
    void saveTocCache(const QString &key, const QByteArray &body);
    void saveDataWithCache(const QString &key, const QByteArray &bytes);
    RestCallback readFromCache(const QString &key); // throws when the cached text is not JSON
    QString getDataFromCache(const QString &key);

private:
    AppCacheManager &m_cache;
};

struct RestTimings {
    std::chrono::milliseconds attemptDeadline{15000};   // whole attempt, not inactivity
    int attempts = 3;
    std::chrono::milliseconds probeTimeout{3000};
    std::chrono::milliseconds uploadTimeout{3600 * 1000};
};

class RestCommon : public QObject {
    Q_OBJECT
public:
    RestCommon(AppConfiguration config, TokenStore &tokens, AppCacheManager &cache,
               ConnectivityCheck &connectivity, const Clock &clock, RestTimings timings = {},
               QObject *parent = nullptr);

    QCoro::Task<RestCallback> request(URLCommon endpoint, Params pathVar = {}, Params queryParams = {},
                                      std::optional<Json> requestDo = std::nullopt);

    // The endpoint's path with each variable's value filled in as one encoded path segment.
    QString getFinalURL(URLCommon endpoint, const Params &pathVar = {}) const;
    // The full address of a call; its text is the cache key.
    QUrl finalUrl(URLCommon endpoint, const Params &pathVar = {}, const Params &queryParams = {}) const;
    Headers getHeaders(URLCommon endpoint) const;

    bool isTokenExpired() const;
    // Sends the refresh, or waits for the one already in flight.
    QCoro::Task<> callRefreshAuthToken();
    // Stores the token of a successful refresh answer. False, and nothing stored, when the answer
    // failed or holds no non-empty text "access_token" (a failed refresh: the stored tokens stay).
    bool saveTokenData(const RestCallback &answer);

    bool isInternetAvailable() const;
    QCoro::Task<bool> isInternetAvailableAlsoCheckResponse();
    QCoro::Task<RestCallback> uploadAudioPrompt(QString filePath, QString expectedText);

    // Shown when the refresh is refused (the session-expired dialog in the app).
    void setSessionExpiredHandler(std::function<void()> handler) { m_sessionExpired = std::move(handler); }

    const AppConfiguration &configuration() const { return m_config; }
    TokenStore &tokens() { return m_tokens; }
    ApiCacheService &cacheService() { return m_cacheService; }
    ConnectivityCheck &connectivity() { return m_connectivity; }
    bool refreshInFlight() const { return m_refreshing; }

    // The path builders for the second client's callers. Ids are encoded as one path segment
    // or one query component.
    static QString fetchFilesBySpaceId(const QString &spaceId);
    static QString fetchSpaceBySpaceId(const QString &spaceId);
    static QString overviewUrl(const QString &spaceId);
    static QString spaceMeetingsUrl(const QString &spaceId);
    static QString fetchRecentMeetingFromSpace(const QString &spaceId, int page);
    using ChatType = mirel::ChatType;
    // The stored conversations of a space or meeting chat, or all of them ("/chat/") for the
    // global assistant and for a space or meeting chat without an identifier.
    static QString fetchChats(ChatType type, const QString &id);

    static QString encodeSegment(const QString &value);
    // The answer to a request refused for an id that cannot be one path segment.
    static RestCallback refusedForId();
    static QString encodeQueryComponent(const QString &value);

signals:
    void refreshFinished();

private:
    struct Attempt {
        bool answered = false;
        int status = 0;
        QByteArray body;
        QByteArray contentType;
        QString error;
        int sends = 1; // how often the request went out (Qt may repeat a GET once on its own)
    };
    QCoro::Task<Attempt> sendOnce(const QByteArray &verb, QUrl url, Headers headers,
                                  std::optional<QByteArray> body);

    AppConfiguration m_config;
    TokenStore &m_tokens;
    AppCacheManager &m_cache;
    ApiCacheService m_cacheService;
    ConnectivityCheck &m_connectivity;
    const Clock &m_clock;
    RestTimings m_timings;
    QNetworkAccessManager m_network;
    std::function<void()> m_sessionExpired;
    bool m_refreshing = false;
};

// Decodes an answer body by the charset of its content type: the named charset; UTF-8 for
// application/json without one; Latin-1 otherwise or for an unknown name. Nothing when the bytes
// are not valid in that charset.
std::optional<QString> decodeBody(const QByteArray &body, const QByteArray &contentType);

} // namespace mirel
