/*
 * Builds a REST client wired to a local demo service, a settable clock and in-memory stores, with
 * an account already signed in. A test takes a context from api(), passes it to the function under
 * test, then reads the recorded request with last() and any stray errors in uncaught.
 */
#pragma once
// One client against a fresh fake service, for the API function tests.
#include "data/datasource/remote/api_support.h"
#include "support/await_task.h"
#include "support/manual_clock.h"
#include "tools/fake_service/demo_routes.h"
#include "tools/fake_service/fake_service.h"

#include <QTemporaryDir>
#include <QtTest>
#include <qcoro/qcorotask.h>

namespace mirel::test {


struct ApiRig {
    // Members initialise in declaration order: the cache takes its path from dir and its time from
    // clock, so both must stay above it.
    QTemporaryDir dir;
    fake::FakeService service;
    ManualClock clock;
    InMemoryTokenStore tokens;
    FakeConnectivity connectivity;
    AppCacheManager cache;
    std::unique_ptr<RestCommon> rest;
    InMemoryApiStore store;
    QList<QString> uncaught; // what reached the uncaught-error handler

    // The demo's meetings are dated around `demoStart` (the present moment when not given).
    explicit ApiRig(QDateTime now = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC), QDateTime demoStart = {})
        : clock(now), cache(dir.filePath("ApiResponsesCache"), clock)
    {
        // Must come before the client is built, which takes its address from baseUrl().
        if (!service.start())
            qFatal("fake service did not start");
        fake::installDemoRoutes(service, demoStart);
        rest = std::make_unique<RestCommon>(AppConfiguration::fromValues(service.baseUrl().toString()), tokens, cache,
                                            connectivity, clock, RestTimings{std::chrono::milliseconds(2000), 3,
                                                                             std::chrono::milliseconds(200),
                                                                             std::chrono::milliseconds(2000)});
        StoredToken t;
        t.accessToken = QString::fromLatin1(fake::kDemoAccessToken);
        t.refreshToken = QString::fromLatin1(fake::kDemoRefreshToken);
        // Far past the default 2026 clock, so the token counts as unexpired unless a test moves
        // time beyond 2099.
        t.accessTokenExpiresAt = "2099-01-01T00:00:00";
        t.defaultBotName = "Old Bot";
        tokens.saveToken(t);
    }

    // The context points into this rig and its handler captures this, so the rig must outlive
    // every call made with it.
    ApiContext api()
    {
        ApiContext c;
        c.rest = rest.get();
        c.store = &store;
        c.clock = &clock;
        c.uncaught = [this](std::exception_ptr e) {
            // An exception_ptr can't be read directly; rethrowing it gives access to what().
            try {
                std::rethrow_exception(e);
            } catch (const std::exception &x) {
                uncaught << QString::fromUtf8(x.what());
            }
        };
        return c;
    }

    // Needs at least one request already recorded.
    const fake::RecordedRequest &last() const { return service.requests().last(); }
};

} // namespace mirel::test
