#pragma once
// The meetings repository over the fake service on loopback, with a manual clock (5 January 2026,
// 09:00 UTC), an always-online connectivity check and a response cache in a temporary folder. The
// API root is the service's address, or that address with `rootPath` (e.g. "/api/v2") after it.
#include "data/network/dio_api_client.h"
#include "data/repositories/meetings_repository.h"
#include "ground/cache/app_cache_manager.h"
#include "ground/config/app_configuration.h"
#include "ground/connectivity/connectivity.h"
#include "support/manual_clock.h"
#include "tools/fake_service/fake_service.h"

#include <QTemporaryDir>
#include <QtGlobal>

#include <memory>

namespace mirel::test {

struct MeetingsApiRig {
    QTemporaryDir dir;
    fake::FakeService service;
    ManualClock clock{QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC)};
    FakeConnectivity connectivity;
    AppCacheManager cache{dir.filePath("ApiResponsesCache"), clock};
    HttpClient dio;
    std::unique_ptr<DioApiClient> client;
    std::unique_ptr<MeetingsRepositoryImpl> repository;

    explicit MeetingsApiRig(const QString &rootPath = {})
    {
        using namespace std::chrono_literals;
        if (!service.start())
            qFatal("fake service did not start");
        client = std::make_unique<DioApiClient>(dio, QList<Interceptor *>{},
                                                AppConfiguration::fromValues(service.baseUrl().toString() + rootPath), cache,
                                                connectivity, DioTimeouts{2000ms, 2000ms});
        repository = std::make_unique<MeetingsRepositoryImpl>(*client);
    }
};

} // namespace mirel::test
