// Dependency registration in an engine's registry: order, laziness, one instance per type, the
// interceptor chain of the client it builds.
#include "data/repositories/app_repositories.h"
#include "engine/engine.h"
#include "support/await_task.h"
#include "support/manual_clock.h"
#include "wiring/di/init_dependencies.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace mirel;

// Fills an engine's object registry by hand, runs the registration on it and inspects the
// resulting ServiceLocator. Order and laziness are checked before the first get(), because a get()
// creates objects; after that, addresses are compared to show that one instance serves different
// routes to it. The second test does without an engine and uses a bare ObjectRegistry for the two
// error cases.
class DependenciesTest : public QObject {
    Q_OBJECT
private slots:
    void registrationsAreLazyAndShared()
    {
        QTemporaryDir dir;
        test::ManualClock clock;
        engine::EntryTable entries;
        engine::Engine engine("main", "main", entries);
        auto &objects = engine.objects();
        // What start-up puts in the registry first.
        objects.put(std::make_unique<AppConfiguration>(AppConfiguration::fromValues("http://127.0.0.1:9/")));
        // The template argument files the object under its interface, so it is looked up as
        // TokenStore and not by its concrete class.
        auto *tokens = objects.put<TokenStore>(std::make_unique<InMemoryTokenStore>());
        auto *cache = objects.put(std::make_unique<AppCacheManager>(dir.filePath("c"), clock));
        auto *connectivity = objects.put<ConnectivityCheck>(std::make_unique<FakeConnectivity>());
        objects.put(std::make_unique<AppAnalytics>(std::make_unique<LocalAnalyticsSink>()));
        // Comes last because it is built from the configuration, token store, cache and
        // connectivity check put in above.
        objects.put(std::make_unique<RestCommon>(objects.get<AppConfiguration>(), *tokens, *cache, *connectivity, clock));

        test::await(initDependencies(engine));
        auto &sl = ServiceLocator::of(engine);
        const std::vector<std::type_index> expected{
            typeid(HttpClient), typeid(AuthInterceptor), typeid(LoggingInterceptor), typeid(CacheInterceptor),
            typeid(AnalyticsInterceptor), typeid(ApiClient), typeid(AppRepositories), typeid(AuthRepository)};
        QVERIFY(sl.registrationOrder() == expected);
        QVERIFY(!sl.isCreated<HttpClient>() && !sl.isCreated<ApiClient>());

        // Asking for the repositories creates the client as a side effect.
        sl.get<AppRepositories>();
        QVERIFY(sl.isCreated<ApiClient>() && sl.isCreated<AnalyticsInterceptor>());
        // The repository has not been asked for yet, so creating the client must not have pulled
        // it in.
        QVERIFY(!sl.isCreated<AuthRepository>());

        // A cast to a reference throws std::bad_cast if the locator built another kind of client,
        // which fails the test here.
        auto &client = dynamic_cast<DioApiClient &>(sl.get<ApiClient>());
        QCOMPARE(&sl.get<ApiClient>(), static_cast<ApiClient *>(&client));
        QCOMPARE(&sl.get<AuthRepository>().apiClient(), static_cast<ApiClient *>(&client));
        QCOMPARE(&client.dio(), &sl.get<HttpClient>());

        const auto &chain = client.dio().interceptors;
        // Four registered interceptors plus one more at the end, checked below.
        QCOMPARE(chain.size(), 5);
        QCOMPARE(chain[0], static_cast<Interceptor *>(&sl.get<AuthInterceptor>()));
        QCOMPARE(chain[1], static_cast<Interceptor *>(&sl.get<LoggingInterceptor>()));
        QCOMPARE(chain[2], static_cast<Interceptor *>(&sl.get<CacheInterceptor>()));
        QCOMPARE(chain[3], static_cast<Interceptor *>(&sl.get<AnalyticsInterceptor>()));
        // The fifth is a cache interceptor too, but a separate object from the shared one at index
        // 2.
        QVERIFY(dynamic_cast<CacheInterceptor *>(chain[4]) && chain[4] != chain[2]);
        QCOMPARE(client.dio().options.baseUrl, QString("http://127.0.0.1:9/"));
        QCOMPARE(client.dio().options.connectTimeout, std::chrono::milliseconds(30000));
        QCOMPARE(client.dio().options.receiveTimeout, std::chrono::milliseconds(30000));
    }

    void unknownTypeIsAnError()
    {
        engine::ObjectRegistry objects;
        registerDependencies(objects);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, objects.get<ServiceLocator>().get<QObject>());
        // The registry already holds a full set from the call above, so registering again must
        // throw instead of replacing it.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, registerDependencies(objects));
    }
};

QTEST_MAIN(DependenciesTest)
#include "test_dependencies.moc"
