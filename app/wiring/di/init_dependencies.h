#pragma once
// Registration of the main engine's shared network objects, all lazy single instances, in this
// order: the HTTP client, AuthInterceptor, LoggingInterceptor, CacheInterceptor,
// AnalyticsInterceptor, ApiClient (a DioApiClient), AppRepositories, AuthRepository.
//
// The factories take what they build on from the engine's registry, where start-up has put it:
// AppConfiguration, TokenStore, RestCommon, AppCacheManager, ConnectivityCheck and AppAnalytics.

#include "data/network/dio_api_client.h"
#include "ground/di/service_locator.h"

#include <qcoro/qcorotask.h>

namespace mirel {

// Performs the eight registrations and completes; creates none of the objects.
QCoro::Task<> initDependencies(engine::Engine &engine);
// The same on a registry, with the client's time-outs given.
void registerDependencies(engine::ObjectRegistry &objects, DioTimeouts timeouts = {});

} // namespace mirel
