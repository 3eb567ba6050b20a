#pragma once
// The recording tests' world: a fake service on loopback (its REST root and its upload socket),
// a temporary documents folder, a temporary box store with the four recording stores open, a
// manual clock, an in-memory app model signed in with a token the fake accepts, the REST client
// over it and a filled RecordingContext.
//
//   test::RecordingRig rig;                     // everything started; the fake's demo routes off
//   VoiceNoteWebsocketController socket(callback, sid, rig.context);
//   rig.clock.advance(20s);
//
// Tests that want the fake's bearer check call rig.service.requireBearer(rig.accessToken()).

#include "data/datasource/local/app_model.h"
#include "data/datasource/local/recording_stores.h"
#include "data/network/app_model_token_store.h"
#include "data/network/rest_common.h"
#include "data/services/recording/connectivity_monitor.h"
#include "data/services/recording/recording_context.h"
#include "ground/analytics/app_analytics.h"
#include "ground/cache/app_cache_manager.h"
#include "ground/connectivity/connectivity.h"
#include "support/manual_clock.h"
#include "tools/fake_service/fake_service.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace mirel::test {

struct RecordingRig {
    // The token the rig signs in with (never expires).
    static constexpr const char *kAccessToken = "rec.test-token+/=";
    static constexpr const char *kUserId = "user-rec-1";
    static constexpr const char *kUserEmail = "rita@rec.example";

    explicit RecordingRig(bool startService = true);
    ~RecordingRig();
    RecordingRig(const RecordingRig &) = delete;
    RecordingRig &operator=(const RecordingRig &) = delete;

    QTemporaryDir dir;                 // documents/ and data/ below it
    fake::FakeService service;
    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC)};
    std::unique_ptr<AppModel> model;
    std::unique_ptr<AppModelTokenStore> tokens;
    FakeConnectivity connectivity;
    std::unique_ptr<AppCacheManager> cache;
    AppAnalytics analytics{std::make_unique<LocalAnalyticsSink>()};
    std::unique_ptr<RestCommon> rest;
    std::unique_ptr<ConnectivityMonitor> monitor;
    RecordingStores stores;
    RecordingContext context;
    QStringList uncaught;

    QString documentsDir() const;
    QString dataDir() const;
    QString accessToken() const { return QString::fromLatin1(kAccessToken); }

    // Replaces the stored token (e.g. one already expired, to see the refresh run).
    void setToken(const QString &accessToken, const QString &expiresAt = QStringLiteral("2099-01-01T00:00:00"));
    // Closes and reopens the box store, as a restart would.
    void reopenStores();
};

} // namespace mirel::test
