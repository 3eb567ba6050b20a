/*
 * Wires the network objects of one engine by storing factories in a ServiceLocator that lives in
 * the engine's object registry. Nothing is built at registration; the first request for an object
 * runs its factory, which pulls its dependencies from the locator or the registry. Those in the
 * registry must therefore be there by the first request, not by registration.
 */
#include "wiring/di/init_dependencies.h"

#include "data/repositories/app_repositories.h"
#include "engine/engine.h"

namespace mirel {

ServiceLocator &ServiceLocator::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<ServiceLocator>(
        [&engine] { return std::make_unique<ServiceLocator>(engine.objects()); });
}

void registerDependencies(engine::ObjectRegistry &objects, DioTimeouts timeouts)
{
    // The same lookup as in ServiceLocator::of, so whichever runs first creates the locator and
    // the other finds it.
    auto *sl = objects.getOrCreate<ServiceLocator>([&objects] { return std::make_unique<ServiceLocator>(objects); });
    // The factories run after this function has returned, so they hold plain pointers to the
    // locator and the registry.
    engine::ObjectRegistry *reg = &objects;

    sl->registerLazySingleton<HttpClient>([] { return std::make_unique<HttpClient>(); });
    sl->registerLazySingleton<AuthInterceptor>([sl, reg] {
        return std::make_unique<AuthInterceptor>(sl->get<HttpClient>(), reg->get<TokenStore>(), reg->get<RestCommon>());
    });
    sl->registerLazySingleton<LoggingInterceptor>([] { return std::make_unique<LoggingInterceptor>(); });
    sl->registerLazySingleton<CacheInterceptor>([reg] {
        return std::make_unique<CacheInterceptor>(reg->get<AppCacheManager>(), reg->get<ConnectivityCheck>());
    });
    sl->registerLazySingleton<AnalyticsInterceptor>([reg] {
        return std::make_unique<AnalyticsInterceptor>(reg->get<AppAnalytics>());
    });
    sl->registerLazySingleton<ApiClient>([sl, reg, timeouts]() -> std::unique_ptr<ApiClient> {
        HttpClient &dio = sl->get<HttpClient>();
        QList<Interceptor *> interceptors{&sl->get<AuthInterceptor>(), &sl->get<LoggingInterceptor>(),
                                          &sl->get<CacheInterceptor>(), &sl->get<AnalyticsInterceptor>()};
        return std::make_unique<DioApiClient>(dio, interceptors, reg->get<AppConfiguration>(),
                                              reg->get<AppCacheManager>(), reg->get<ConnectivityCheck>(), timeouts);
    });
    sl->registerLazySingleton<AppRepositories>([sl]() -> std::unique_ptr<AppRepositories> {
        // Requested only so that the client exists before the repositories do; the returned
        // reference is not used.
        sl->get<ApiClient>();
        return std::make_unique<AppRepositoryImpl>();
    });
    sl->registerLazySingleton<AuthRepository>([sl]() -> std::unique_ptr<AuthRepository> {
        return std::make_unique<AuthRepositoryImpl>(sl->get<ApiClient>());
    });
}

QCoro::Task<> initDependencies(engine::Engine &engine)
{
    // Runs without suspending, so the registrations are in place before the task completes.
    registerDependencies(engine.objects());
    co_return;
}

} // namespace mirel
