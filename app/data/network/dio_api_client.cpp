#include "data/network/dio_api_client.h"

#include "ground/utils/network_log.h"
#include "ground/utils/uri_components.h"

namespace mirel {

DioApiClient::DioApiClient(HttpClient &dio, QList<Interceptor *> interceptors, const AppConfiguration &config,
                           AppCacheManager &cache, ConnectivityCheck &connectivity, DioTimeouts timeouts)
    : m_dio(dio), m_ownCache(std::make_unique<CacheInterceptor>(cache, connectivity))
{
    QString root = config.apiRoot.toString(QUrl::FullyEncoded);
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    m_dio.options.baseUrl = root;
    m_dio.options.contentType = "application/json";
    m_dio.options.connectTimeout = timeouts.connect;
    m_dio.options.receiveTimeout = timeouts.receive;
    interceptors.append(m_ownCache.get());
    m_dio.interceptors = interceptors;
}

DioApiClient::~DioApiClient()
{
    m_dio.interceptors.removeAll(m_ownCache.get());
}

QCoro::Task<ApiResult<Json>> DioApiClient::send(ApiRequest request)
{
    // An id that did not stay one segment of its route ("." or ".." however encoded, an empty
    // one between two others) would address another route: refused unsent.
    if (hasPathSteps(request.path)) {
        qCInfo(lcMirelNetwork).noquote() << ">>API refused :: " + QString::fromLatin1(request.method)
                + ": an id that cannot be one path segment";
        co_return Failure{BadRequestException(unusableIdMessage())};
    }
    try {
        RequestOptions options = m_dio.optionsFor(request.method, request.path);
        options.queryParameters = std::move(request.queryParameters);
        options.data = std::move(request.data);
        options.form = std::move(request.form);
        if (options.form)
            options.setHeader("content-type", "multipart/form-data");
        HttpOutcome outcome = co_await m_dio.fetch(std::move(options));
        if (outcome.response)
            co_return Success<Json>{std::move(outcome.response->data)};
        co_return Failure{mapDioException(*outcome.error)};
    } catch (const std::exception &e) {
        co_return Failure{UnknownException(QString::fromUtf8(e.what()))};
    }
}

} // namespace mirel
