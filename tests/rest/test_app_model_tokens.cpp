// The REST clients keep their token in the preferences store: in the keyring entry, never in
// the plain preferences, and a refresh through the first client lands there.
#include "data/datasource/local/app_model.h"
#include "data/network/app_model_token_store.h"
#include "data/network/rest_common.h"
#include "support/await_task.h"
#include "support/manual_clock.h"
#include "tools/fake_service/fake_service.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace mirel;
using fake::FakeService;

// Joins an in-memory AppModel, the AppModelTokenStore on top of it and, in the first test, a
// RestCommon talking to the fake service, then follows a token into storage. The model must finish
// init() before tokens are saved or read. What a save brings about may show after the call
// returns, so the tests poll for it with QTRY_VERIFY.
class AppModelTokensTest : public QObject {
    Q_OBJECT
private slots:
    void refreshSavesThroughThePreferencesStore()
    {
        // The data blocks are shared with the stores, so the test can still inspect raw contents
        // after the model has taken the stores over.
        auto plainData = std::make_shared<MemoryKeyValueStore::Data>();
        auto secretData = std::make_shared<MemorySecretStore::Data>();
        AppModel model(std::make_unique<MemoryKeyValueStore>(plainData), std::make_unique<MemorySecretStore>(secretData));
        QVERIFY(test::await(model.init()));
        AppToken signedIn;
        signedIn.accessToken = "access-0";
        signedIn.refreshToken = "refresh-0";
        // A refresh concerns the tokens alone, so this field shows whether saving them overwrites
        // the rest of the stored record.
        signedIn.defaultBotName = "Mirel Bot";
        test::await(model.saveAppToken(signedIn));

        std::exception_ptr failure;
        AppModelTokenStore tokens(model, [&](std::exception_ptr e) { failure = e; });
        QCOMPARE(tokens.token()->accessToken, std::optional<QString>("access-0"));

        QTemporaryDir dir;
        FakeService service;
        QVERIFY(service.start());
        service.requireBearer("access-0");
        service.enableRefresh("refresh-0", /*rotate=*/true);
        test::ManualClock clock;
        FakeConnectivity connectivity;
        AppCacheManager cache(dir.filePath("c"), clock);
        RestCommon rest(AppConfiguration::fromValues(service.baseUrl().toString()), tokens, cache, connectivity, clock);
        // No expiry stored after sign-in: the first request refreshes.
        service.on("GET", "/authentication/me", fake::Answer::json(R"({"id":"u1"})"));
        QVERIFY(test::await(rest.request(URLCommon::URL_GET_USER)).success);
        // The service still accepts access-0, so the refresh came from the missing expiry and not
        // from a 401.
        QCOMPARE(service.refreshCount(), 1);

        QTRY_VERIFY(model.getAppToken()->accessToken == std::optional<QString>("access-1"));
        const AppToken stored = *model.getAppToken();
        QCOMPARE(stored.refreshToken, std::optional<QString>("refresh-1"));
        QCOMPARE(stored.defaultBotName, std::optional<QString>("Mirel Bot"));
        QVERIFY(secretData->value(AppModel::kAppToken).contains("refresh-1"));
        // Looks through the plain values for both new tokens and names the offending key on
        // failure.
        for (const auto &[key, value] : *plainData)
            QVERIFY2(!value.toString().contains("access-1") && !value.toString().contains("refresh-1"), qPrintable(key));
        QVERIFY(!failure);
    }

    void failedKeyringWriteKeepsTheTokenForThisRun()
    {
        auto secrets = std::make_unique<MemorySecretStore>();
        auto *rawSecrets = secrets.get();
        AppModel model(std::make_unique<MemoryKeyValueStore>(), std::move(secrets));
        QVERIFY(test::await(model.init()));
        // Set after init(), so loading is undisturbed and the refusal hits the save below.
        rawSecrets->failWrites = true;
        std::exception_ptr failure;
        AppModelTokenStore tokens(model, [&](std::exception_ptr e) { failure = e; });
        StoredToken t;
        t.accessToken = "new";
        // Must be announced before the save: Qt Test fails the test if the expected warning does
        // not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the keyring refused"));
        tokens.saveToken(t);
        QTRY_VERIFY(!model.secureStorageNotice().isEmpty());
        QCOMPARE(tokens.token()->accessToken, std::optional<QString>("new"));
        QVERIFY(!failure); // a refusing keyring is no failure: the token is kept for this run
    }
};

QTEST_GUILESS_MAIN(AppModelTokensTest)
#include "test_app_model_tokens.moc"
