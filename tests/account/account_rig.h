/*
 * Builds a signed-out client stack against an in-process fake service and offers a repository that
 * fails on demand. The constructor starts the service, initialises the model over in-memory
 * storage, then layers token store, REST helper, interceptors, client and repository on top, each
 * taking references to the ones before. Requests leave through the repository and client to the
 * fake, where requestsTo() reads them back, while errors handed to sink() collect in `uncaught`.
 * Signing in writes a token to the shared model, so a client that already exists picks it up
 * without being rebuilt.
 */
#pragma once
// The account tests' world: the fake service with the demo and account routes, the second REST
// client over it (signing with the preferences store's token, as in the app), the account
// repository, and the stores a sign-in writes to. Starts signed out.
#include "data/datasource/local/app_model.h"
#include "data/network/app_model_token_store.h"
#include "data/network/dio_api_client.h"
#include "data/network/rest_common.h"
#include "data/repositories/auth_repository.h"
#include "ground/analytics/app_analytics.h"
#include "ground/cache/app_cache_manager.h"
#include "ground/connectivity/connectivity.h"
#include "support/await_task.h"
#include "support/manual_clock.h"
#include "tools/fake_service/account_routes.h"
#include "tools/fake_service/demo_routes.h"
#include "tools/fake_service/fake_scripts.h"

#include <QTemporaryDir>
#include <QtTest>

namespace mirel::test {

// Member order matters: members are destroyed in reverse, so the repository and client go before
// the interceptors, stores, cache, clock and service they refer to. Keep a new member below
// whatever it borrows.
struct AccountRig {
    QTemporaryDir dir;
    fake::FakeService service;
    fake::AccountRoutes *accounts = nullptr;
    ManualClock clock{QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC)};
    // A borrowed pointer; the model owns the store.
    MemorySecretStore *secrets = nullptr; // null with a keyring of the test's own
    std::unique_ptr<AppModel> model;
    std::unique_ptr<AppModelTokenStore> tokens;
    FakeConnectivity connectivity;
    AppCacheManager cache;
    AppAnalytics analytics{std::make_unique<LocalAnalyticsSink>()};
    std::unique_ptr<RestCommon> rest;
    HttpClient dio;
    std::unique_ptr<AuthInterceptor> auth;
    LoggingInterceptor logging;
    std::unique_ptr<CacheInterceptor> cacheInterceptor;
    AnalyticsInterceptor analyticsInterceptor{analytics};
    std::unique_ptr<DioApiClient> client;
    std::unique_ptr<AuthRepositoryImpl> repository;
    QStringList uncaught;

    // The keyring, made on the rig's clock; by default one in memory (`secrets`).
    using KeyringMaker = std::function<std::unique_ptr<SecretStore>(Clock &clock)>;

    // `cache` can take `dir` and `clock` here because both are declared above it and so are
    // already constructed.
    explicit AccountRig(KeyringMaker keyring = {}) : cache(dir.filePath("ApiResponsesCache"), clock)
    {
        using namespace std::chrono_literals;
        if (!service.start())
            qFatal("fake service did not start");
        accounts = fake::installDemoRoutes(service);
        std::unique_ptr<SecretStore> secretStore;
        if (keyring) {
            secretStore = keyring(clock);
        } else {
            auto memory = std::make_unique<MemorySecretStore>();
            // Taken before the move, which leaves `memory` null.
            secrets = memory.get();
            secretStore = std::move(memory);
        }
        model = std::make_unique<AppModel>(std::make_unique<MemoryKeyValueStore>(), std::move(secretStore));
        // Runs to completion first, so the token store and client are built over an initialised
        // model.
        await(model->init());
        tokens = std::make_unique<AppModelTokenStore>(*model, sink());
        // The address is read only after start() has succeeded.
        const auto config = AppConfiguration::fromValues(service.baseUrl().toString());
        rest = std::make_unique<RestCommon>(config, *tokens, cache, connectivity, clock,
                                            RestTimings{2000ms, 3, 200ms, 2000ms});
        auth = std::make_unique<AuthInterceptor>(dio, *tokens, *rest);
        cacheInterceptor = std::make_unique<CacheInterceptor>(cache, connectivity);
        // The client gets raw interceptor pointers in the order auth, logging, cache, analytics;
        // the rig keeps ownership.
        client = std::make_unique<DioApiClient>(
            dio, QList<Interceptor *>{auth.get(), &logging, cacheInterceptor.get(), &analyticsInterceptor}, config,
            cache, connectivity, DioTimeouts{2000ms, 2000ms});
        repository = std::make_unique<AuthRepositoryImpl>(*client);
    }

    // Signs the client in as the demo account, with a token the fake accepts.
    void signInAsDemo(std::optional<QString> botName = std::nullopt)
    {
        AppToken t;
        t.accessToken = QString::fromLatin1(fake::kDemoAccessToken);
        t.refreshToken = QString::fromLatin1(fake::kDemoRefreshToken);
        // Far beyond the rig clock's start in January 2026, so moderate clock advances do not
        // reach the expiry.
        t.accessTokenExpiresAt = QStringLiteral("2099-01-01T00:00:00");
        t.defaultBotName = botName;
        await(model->saveAppToken(t));
    }

    ErrorSink sink()
    {
        // The sink captures `this`, so the rig must stay in place and outlive whatever holds a
        // sink.
        return [this](std::exception_ptr e) { uncaught << describeError(e); };
    }
    // The unchecked cast holds because `analytics` is constructed with a LocalAnalyticsSink.
    LocalAnalyticsSink &events() { return static_cast<LocalAnalyticsSink &>(analytics.sink()); }
    QList<fake::RecordedRequest> requestsTo(const char *path) const { return service.requestsTo(QString::fromLatin1(path)); }
};

// A repository whose every request answers the given failure.
class FailingRepository final : public AuthRepository {
public:
    // The exception is kept and passed on unmoved, so repeated calls give the same failure.
    // Arguments are ignored and nothing is sent.
    explicit FailingRepository(ApiClient &client, ApiException e) : m_client(client), m_exception(std::move(e)) {}
    // Hands out the real client, so calls made directly on it are not forced to fail.
    ApiClient &apiClient() override { return m_client; }
    QCoro::Task<ApiResult<LoginResponse>> login(Json) override { co_return Failure{m_exception}; }
    QCoro::Task<ApiResult<RegisterResponse>> register_(Json) override { co_return Failure{m_exception}; }
    QCoro::Task<ApiResult<LoginResponse>> verifyOtp(Json) override { co_return Failure{m_exception}; }
    QCoro::Task<ApiResult<VerifyForgotPasswordOtpResponse>> verifyForgotPasswordOtp(Json) override { co_return Failure{m_exception}; }
    QCoro::Task<ApiResult<Json>> resendOtp(Json) override { co_return Failure{m_exception}; }
    QCoro::Task<ApiResult<Json>> forgotPassword(Json) override { co_return Failure{m_exception}; }
    QCoro::Task<ApiResult<Json>> resetPassword(Json) override { co_return Failure{m_exception}; }
    QCoro::Task<ApiResult<LinkAccountResponse>> linkAccount(Json) override { co_return Failure{m_exception}; }
    QCoro::Task<ApiResult<UnlinkAccountResponse>> unlinkAccount(QString, QString) override { co_return Failure{m_exception}; }
    QCoro::Task<ApiResult<Json>> requestDeletion() override { co_return Failure{m_exception}; }
    QCoro::Task<ApiResult<Json>> verifyDeletion(Json) override { co_return Failure{m_exception}; }

private:
    // Borrowed: the client must outlive this repository.
    ApiClient &m_client;
    ApiException m_exception;
};

// The keys of a JSON object body, in order; {"<none>"} for an empty body.
inline QStringList bodyKeys(const QByteArray &body)
{
    // Handled before parsing, since empty text is not valid JSON. An empty object is different:
    // `{}` gives an empty list.
    if (body.isEmpty())
        return {QStringLiteral("<none>")};
    QStringList keys;
    // Malformed text throws here. A body of {"code":1,"email":2} gives "code", "email"; the values
    // are dropped.
    const Json json = Json::parse(body.toStdString());
    for (auto it = json.begin(); it != json.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

} // namespace mirel::test
