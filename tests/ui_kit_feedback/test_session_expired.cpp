// The session-expired dialog wired as start-up wires it in the main engine: against the fake
// service, a token refresh answered 401 shows the dialog once (requests that share the refresh,
// and a later refused refresh while it shows, add none), signs nobody out, and shows nothing in
// another engine.
#include "data/network/rest_common.h"
#include "presentation/ui_kit/feedback/alert_dialogs.h"
#include "presentation/ui_kit/overlay_host.h"
#include "support/await_task.h"
#include "support/kit_harness.h"
#include "support/manual_clock.h"
#include "tools/fake_service/fake_service.h"

#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirel;
using namespace std::chrono_literals;
using fake::Answer;
using fake::FakeService;

class SessionExpiredTest : public QObject {
    Q_OBJECT
private slots:
    void refusedRefreshShowsTheDialogOnce()
    {
        FakeService service;
        QVERIFY(service.start());
        service.on("POST", "/authentication/refresh", Answer::json(R"({"detail":"refresh token expired"})", 401));
        service.on("GET", "/authentication/me", Answer::json(R"({"me":1})"));

        // What the client uses outlives the engines (declared first, destroyed last).
        QTemporaryDir dir;
        test::ManualClock clock;
        InMemoryTokenStore tokens;
        FakeConnectivity connectivity;
        AppCacheManager cache(dir.filePath("ApiResponsesCache"), clock);
        test::KitEngines kits;
        engine::Engine &main = kits.first.engine();
        StoredToken token;
        token.accessToken = "access-0";
        token.refreshToken = "refresh-0";
        token.accessTokenExpiresAt = "2020-01-01T00:00:00"; // long past: every request refreshes first
        tokens.saveToken(token);
        auto *rest = main.objects().put(std::make_unique<RestCommon>(
            AppConfiguration::fromValues(service.baseUrl().toString()), tokens, cache, connectivity, clock,
            RestTimings{2000ms, 1, 500ms, 2000ms}));
        installSessionExpiredDialog(main);

        // Two requests share one refused refresh; one dialog.
        auto first = rest->request(URLCommon::URL_GET_USER);
        auto second = rest->request(URLCommon::URL_GET_USER);
        test::await(std::move(first));
        test::await(std::move(second));
        QCOMPARE(service.requestsTo("/authentication/refresh").size(), 1);
        auto &host = OverlayHost::of(main);
        QCOMPARE(host.entriesOfKind(kAlertDialogKind).size(), 1);
        QVERIFY(AlertManager::of(main).isDialogShowing());

        // Another refused refresh while it shows adds nothing.
        test::await(rest->callRefreshAuthToken());
        QCOMPARE(service.requestsTo("/authentication/refresh").size(), 2);
        QCOMPARE(host.entriesOfKind(kAlertDialogKind).size(), 1);

        // Drawn in the main engine's window only; nobody is signed out.
        QTRY_VERIFY(kits.first.root());
        QTRY_COMPARE(host.entriesOfKind(kAlertDialogKind).first()->properties().value("title").toString(),
                     QStringLiteral("Your session has expired"));
        QVERIFY(OverlayHost::of(kits.second.engine()).entries().isEmpty());
        QCOMPARE(tokens.token()->accessToken, std::optional<QString>("access-0"));
        QCOMPARE(tokens.token()->refreshToken, std::optional<QString>("refresh-0"));

        // Closed, a later refused refresh shows it again.
        host.entriesOfKind(kAlertDialogKind).first()->close(QStringLiteral("ok"));
        test::await(rest->callRefreshAuthToken());
        QCOMPARE(host.entriesOfKind(kAlertDialogKind).size(), 1);
    }
};

QTEST_MAIN(SessionExpiredTest)
#include "test_session_expired.moc"
