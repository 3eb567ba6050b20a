#include "data/network/interceptors.h"

#include "ground/utils/network_log.h"

#include <QStringDecoder>

namespace mirel {

// ---- AuthInterceptor ----

std::optional<QString> AuthInterceptor::accessToken() const
{
    const auto token = m_tokens.token();
    if (!token || !token->accessToken || token->accessToken->isEmpty())
        return std::nullopt;
    return token->accessToken;
}

QCoro::Task<InterceptorResult> AuthInterceptor::onRequest(RequestOptions &options)
{
    if (const auto token = accessToken())
        options.setHeader("Authorization", "Bearer " + token->toUtf8());
    options.setHeader("accept", "application/json");
    options.setHeader("Content-Type", "application/json");
    co_return InterceptorResult::next();
}

QCoro::Task<InterceptorResult> AuthInterceptor::onError(HttpError &error)
{
    if (!error.response || error.response->statusCode != 401
        || error.requestOptions.extra.value(QLatin1String(kRetriedMark)).toBool())
        co_return InterceptorResult::next();

    // When another call already replaced the token this request was signed with, retry with the
    // new one instead of refreshing again (a rotated refresh token can be used only once).
    const QByteArray sentWith = error.requestOptions.header("Authorization");
    const auto current = accessToken();
    if (!current || sentWith == "Bearer " + current->toUtf8()) {
        try {
            co_await m_rest.callRefreshAuthToken();
        } catch (const std::exception &e) {
            qCInfo(lcMirelNetwork) << "token refresh failed:" << e.what();
        }
    }
    const auto token = accessToken();
    if (!token)
        co_return InterceptorResult::next();

    RequestOptions retry = error.requestOptions;
    retry.setHeader("Authorization", "Bearer " + token->toUtf8());
    retry.extra.insert(QLatin1String(kRetriedMark), true);
    HttpOutcome outcome = co_await m_dio.fetch(std::move(retry));
    if (outcome.response)
        co_return InterceptorResult::resolve(std::move(*outcome.response));
    co_return InterceptorResult::next(); // the first 401 goes on
}

// ---- CacheInterceptor ----

namespace {
bool neverCached(const RequestOptions &options)
{
    const QString path = options.uri().path();
    return path == endpointPath(URLCommon::URL_AUTH_REFRESH) || path == endpointPath(URLCommon::URL_GET_STT_TOKEN);
}
} // namespace

QString CacheInterceptor::cacheKey(const RequestOptions &options)
{
    return options.uri().toString(QUrl::FullyEncoded);
}

QCoro::Task<InterceptorResult> CacheInterceptor::onRequest(RequestOptions &options)
{
    if (options.method != "GET" || neverCached(options))
        co_return InterceptorResult::next();
    if (!m_connectivity.connectionKinds().contains(ConnectionKind::none))
        co_return InterceptorResult::next();

    const QString key = cacheKey(options);
    const auto bytes = m_cache.get(key);
    if (!bytes) {
        qCInfo(lcMirelNetwork).noquote() << "[CacheInterceptor] No cache found for: " + key;
        co_return InterceptorResult::next();
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(*bytes);
    Json value = utf8.hasError() ? Json(nullptr) : Json::parse(text.toStdString(), nullptr, false);
    if (utf8.hasError() || value.is_discarded()) {
        qCInfo(lcMirelNetwork).noquote() << "[CacheInterceptor] Error decoding cache for " + key + ": "
                + (utf8.hasError() ? QStringLiteral("not UTF-8") : QStringLiteral("not JSON"));
        co_return InterceptorResult::next();
    }
    qCInfo(lcMirelNetwork).noquote() << "[CacheInterceptor] Serving from cache: " + key;
    HttpResponse response;
    response.statusCode = 200;
    response.data = std::move(value);
    response.requestOptions = options;
    co_return InterceptorResult::resolve(std::move(response));
}

QCoro::Task<InterceptorResult> CacheInterceptor::onResponse(HttpResponse &response)
{
    const RequestOptions &options = response.requestOptions;
    if (options.method != "GET" || response.statusCode < 200 || response.statusCode > 299 || neverCached(options))
        co_return InterceptorResult::next();
    const QString key = cacheKey(options);
    qCInfo(lcMirelNetwork).noquote() << "[CacheInterceptor] Saving to cache: " + key;
    const QByteArray bytes = QByteArray::fromStdString(response.data.dump(-1, ' ', false, Json::error_handler_t::replace));
    if (!m_cache.put(key, bytes))
        qCInfo(lcMirelNetwork).noquote() << "[CacheInterceptor] Error saving to cache for " + key + ": the write failed";
    co_return InterceptorResult::next();
}

// ---- AnalyticsInterceptor ----

QCoro::Task<InterceptorResult> AnalyticsInterceptor::onError(HttpError &error)
{
    if (error.kind != HttpErrorKind::cancel) {
        Json params = Json::object();
        params["endpoint"] = error.requestOptions.uri().path().toStdString();
        params["http_method"] = error.requestOptions.method.toStdString();
        if (error.response)
            params["status_code"] = error.response->statusCode;
        QString message = error.message && !error.message->isEmpty() ? *error.message
                                                                      : QString::fromLatin1(httpErrorKindName(error.kind));
        if (message.size() > 100)
            message.truncate(100);
        params["error_message"] = message.toStdString();
        params["platform"] = AppAnalytics::kPlatform;
        m_analytics.logEvent(analytics_events::kApiCallError, params);
    }
    co_return InterceptorResult::next();
}

} // namespace mirel
