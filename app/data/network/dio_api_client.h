#pragma once
// The second REST client. Repositories send requests with paths they write themselves; every
// call completes with an ApiResult and never by throwing.

#include "data/network/api_result.h"
#include "data/network/http_client.h"
#include "data/network/interceptors.h"
#include "ground/config/app_configuration.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace mirel {

template <typename T>
using Decoder = std::function<T(const Json &)>;

// One call of the client, before decoding.
struct ApiRequest {
    QByteArray method;
    QString path;
    Params queryParameters;
    std::optional<Json> data;
    std::shared_ptr<const FormData> form;
};

class ApiClient {
public:
    virtual ~ApiClient() = default;

    // Sends one request; a Success carries the decoded answer body.
    virtual QCoro::Task<ApiResult<Json>> send(ApiRequest request) = 0;

    template <typename T = Json>
    QCoro::Task<ApiResult<T>> get(QString path, Decoder<T> decoder = {}, Params queryParameters = {})
    {
        ApiRequest request{"GET", std::move(path), std::move(queryParameters), std::nullopt, {}};
        ApiResult<Json> raw = co_await send(std::move(request));
        co_return decodeWith<T>(raw, decoder);
    }
    template <typename T = Json>
    QCoro::Task<ApiResult<T>> post(QString path, std::optional<Json> data = std::nullopt, Decoder<T> decoder = {})
    {
        ApiRequest request{"POST", std::move(path), {}, std::move(data), {}};
        ApiResult<Json> raw = co_await send(std::move(request));
        co_return decodeWith<T>(raw, decoder);
    }
    template <typename T = Json>
    QCoro::Task<ApiResult<T>> put(QString path, Json data, Decoder<T> decoder = {})
    {
        ApiRequest request{"PUT", std::move(path), {}, std::move(data), {}};
        ApiResult<Json> raw = co_await send(std::move(request));
        co_return decodeWith<T>(raw, decoder);
    }
    template <typename T = Json>
    QCoro::Task<ApiResult<T>> patch(QString path, Json data)
    {
        ApiRequest request{"PATCH", std::move(path), {}, std::move(data), {}};
        ApiResult<Json> raw = co_await send(std::move(request));
        co_return decodeWith<T>(raw, Decoder<T>{});
    }
    // DELETE ("delete" is a keyword).
    template <typename T = Json>
    QCoro::Task<ApiResult<T>> delete_(QString path, Decoder<T> decoder = {}, std::optional<Json> data = std::nullopt)
    {
        ApiRequest request{"DELETE", std::move(path), {}, std::move(data), {}};
        ApiResult<Json> raw = co_await send(std::move(request));
        co_return decodeWith<T>(raw, decoder);
    }
    // Multipart POST: every field, then the part "file".
    template <typename T = Json>
    QCoro::Task<ApiResult<T>> upload(QString path, Decoder<T> decoder, UploadFile file,
                                     QList<QPair<QString, QString>> fields = {})
    {
        auto form = std::make_shared<FormData>(FormData{std::move(fields), std::move(file)});
        ApiRequest request{"POST", std::move(path), {}, std::nullopt, std::move(form)};
        ApiResult<Json> raw = co_await send(std::move(request));
        co_return decodeWith<T>(raw, decoder);
    }

    // The decoder's value, or without one the body itself (read by T::fromJson for a wire
    // record); a decoder or reader that throws, or a body of the wrong type, gives an
    // UnknownException::unreadableAnswer (the error's text goes to the log, not to the screen).
    template <typename T>
    static ApiResult<T> decodeWith(const ApiResult<Json> &raw, const Decoder<T> &decoder)
    {
        if (const Failure *f = raw.failure())
            return *f;
        const Json &data = raw.success()->data;
        try {
            if (decoder)
                return Success<T>{decoder(data)};
            if constexpr (std::is_same_v<T, Json>) {
                return Success<T>{data};
            } else if constexpr (std::is_same_v<T, QString>) {
                if (!data.is_string())
                    throw std::runtime_error("the answer is not text");
                return Success<T>{QString::fromStdString(data.get<std::string>())};
            } else if constexpr (requires { T::fromJson(data); }) {
                return Success<T>{T::fromJson(data)};
            } else
                return Success<T>{data.get<T>()};
        } catch (const std::exception &e) {
            return Failure{UnknownException::unreadableAnswer(e)};
        }
    }
};

struct DioTimeouts {
    std::chrono::milliseconds connect{30000};
    std::chrono::milliseconds receive{30000};
};

class DioApiClient final : public ApiClient {
public:
    // Sets the client's base address (the API root), content type and time-outs, and its
    // interceptors: `interceptors` in order, then one more CacheInterceptor of its own.
    DioApiClient(HttpClient &dio, QList<Interceptor *> interceptors, const AppConfiguration &config,
                 AppCacheManager &cache, ConnectivityCheck &connectivity, DioTimeouts timeouts = {});
    ~DioApiClient() override;

    QCoro::Task<ApiResult<Json>> send(ApiRequest request) override;

    HttpClient &dio() { return m_dio; }

private:
    HttpClient &m_dio;
    std::unique_ptr<CacheInterceptor> m_ownCache;
};

} // namespace mirel
