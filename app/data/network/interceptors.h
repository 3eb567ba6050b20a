#pragma once
// The interceptors of the second REST client, in the order the client runs them:
// AuthInterceptor, LoggingInterceptor, CacheInterceptor, AnalyticsInterceptor, and a second
// CacheInterceptor that DioApiClient appends itself.

#include "data/network/http_client.h"
#include "data/network/rest_common.h"
#include "data/network/token_store.h"
#include "ground/analytics/app_analytics.h"
#include "ground/cache/app_cache_manager.h"
#include "ground/connectivity/connectivity.h"

namespace mirel {

// Signs requests with the stored access token. After a 401 it refreshes the token through the
// first client's shared refresh (one refresh in flight for everything that signs requests) and
// sends the request once more. A retried request is marked and never retried again, so a service
// that keeps refusing the token cannot cause endless refreshing; the first 401 is then reported.
class AuthInterceptor final : public Interceptor {
public:
    static constexpr const char *kRetriedMark = "mirel.auth.retried";

    AuthInterceptor(HttpClient &dio, TokenStore &tokens, RestCommon &rest)
        : m_dio(dio), m_tokens(tokens), m_rest(rest) {}

    QCoro::Task<InterceptorResult> onRequest(RequestOptions &options) override;
    QCoro::Task<InterceptorResult> onError(HttpError &error) override;

private:
    std::optional<QString> accessToken() const;
    HttpClient &m_dio;
    TokenStore &m_tokens;
    RestCommon &m_rest;
};

// Passes everything on unchanged.
class LoggingInterceptor final : public Interceptor {};

// Offline GETs are answered from the shared response cache; successful GET answers are stored
// in it, keyed by the full request address. Answers that carry credentials are never cached.
class CacheInterceptor final : public Interceptor {
public:
    CacheInterceptor(AppCacheManager &cache, ConnectivityCheck &connectivity)
        : m_cache(cache), m_connectivity(connectivity) {}

    QCoro::Task<InterceptorResult> onRequest(RequestOptions &options) override;
    QCoro::Task<InterceptorResult> onResponse(HttpResponse &response) override;

    static QString cacheKey(const RequestOptions &options);

private:
    AppCacheManager &m_cache;
    ConnectivityCheck &m_connectivity;
};

// Reports every failed call except a cancelled one as "api_call_error".
class AnalyticsInterceptor final : public Interceptor {
public:
    explicit AnalyticsInterceptor(AppAnalytics &analytics) : m_analytics(analytics) {}
    QCoro::Task<InterceptorResult> onError(HttpError &error) override;

private:
    AppAnalytics &m_analytics;
};

} // namespace mirel
