// The onboarding store and the destination after a sign-in: the language step's options from the
// service's list, and the route picked for each stored user, with the languages fetched first
// (also when that request fails).
#include "presentation/onboarding/onboarding_option_data.h"
#include "data/datasource/remote/api_support.h"
#include "support/await_task.h"
#include "support/manual_clock.h"
#include "tools/fake_service/demo_routes.h"
#include "tools/fake_service/fake_scripts.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace mirel;
using namespace mirel::test;

// Checks how the onboarding store turns a languages answer into options, and how
// destinationAfterSignIn uses that store. The store accepts whatever JSON arrives and keeps an
// array, so odd answers lead to fewer options and not to an error. The route tests pass in a
// scripted fetcher and count its calls, while the last test runs the real fetch over HTTP against
// a local fake service.
class OnboardingDataTest : public QObject {
    Q_OBJECT
private slots:
    void languageStepOptions()
    {
        OnboardingOptionData data;
        QVERIFY(data.optionsForStep(0).options.isEmpty());
        data.setLanguagesFromAnswer(Json::parse(R"([{"english":"German","native":"Deutsch"},"French",{"native":"x"},7])"));
        // The four entries show the rules in turn: an object gives its english name, a string
        // gives itself, an object without english gives an empty text, and the number 7 becomes
        // "7". No entry is dropped, so positions match the answer.
        QCOMPARE(data.optionsForStep(0).options, (QStringList{"German", "French", "", "7"}));
        QCOMPARE(data.optionsForStep(0).maxSelections, 5);
        data.setLanguagesFromAnswer(Json::parse(R"({"languages":[]})"));
        // An object is not a list, even with a languages field inside. It replaces the four
        // earlier entries with an empty array.
        QVERIFY(data.onboardingLanguages.empty() && data.onboardingLanguages.is_array());
        QCOMPARE(data.optionsForStep(6).question, QString("How will you use mirel notes?"));
        // Steps run from 0 to 6; the first index past the end throws.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, data.optionsForStep(7));
        data.addPreferenceSelection(Profile{"What best describes your role?", {}});
        QCOMPARE(data.selectedOptions.profile.size(), 1);
    }

    // A fetch is expected only for a stored user who is not onboarded. The other rows go to "/"
    // with 0 calls, and their languages column is not checked.
    void destination_data()
    {
        QTest::addColumn<int>("user"); // 0: none, 1: onboarded, 2: not onboarded
        QTest::addColumn<QString>("fetch"); // "list", "fails", "object", "throws"
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("fetches");
        QTest::addColumn<int>("languages");
        QTest::newRow("no user") << 0 << "list" << "/" << 0 << 0;
        QTest::newRow("onboarded") << 1 << "list" << "/" << 0 << 0;
        QTest::newRow("not onboarded") << 2 << "list" << "/onboarding/preferences" << 1 << 2;
        QTest::newRow("languages request failed") << 2 << "fails" << "/onboarding/preferences" << 1 << 0;
        QTest::newRow("languages not a list") << 2 << "object" << "/onboarding/preferences" << 1 << 0;
        QTest::newRow("languages request threw") << 2 << "throws" << "/onboarding/preferences" << 1 << 0;
    }
    void destination()
    {
        QFETCH(int, user);
        QFETCH(QString, fetch);
        QFETCH(QString, route);
        QFETCH(int, fetches);
        QFETCH(int, languages);
        OnboardingOptionData data;
        // Starts with one old entry, so that a size of 0 after a failed fetch proves the list was
        // emptied and not merely left untouched.
        data.setLanguagesFromAnswer(Json::parse(R"(["stale"])"));
        int calls = 0;
        // Captures locals by reference, which works because await() finishes the task before this
        // slot returns.
        auto fetcher = [&]() -> QCoro::Task<std::optional<Json>> {
            ++calls;
            // Thrown inside the coroutine, the exception surfaces when the task is awaited.
            // destinationAfterSignIn has to absorb it and still return the route.
            if (fetch == "throws")
                throw std::runtime_error("boom");
            if (fetch == "fails")
                co_return std::nullopt;
            co_return fetch == "object" ? Json::object() : Json::parse(R"([{"english":"English"},"Dutch"])");
        };
        std::optional<UserDo> stored;
        // User 0 leaves the optional empty; 1 and 2 store a user whose flag is true only for 1.
        if (user) {
            stored = UserDo{};
            stored->onboardingCompleted = user == 1;
        }
        QCOMPARE(await(destinationAfterSignIn(stored, data, fetcher)), route);
        QCOMPARE(calls, fetches);
        if (fetches)
            QCOMPARE(int(data.onboardingLanguages.size()), languages);
    }

    // The app's languages request against the fake service: the list on success, nothing on a
    // refusal.
    void languagesFromTheService()
    {
        QTemporaryDir dir;
        fake::FakeService service;
        QVERIFY(service.start());
        fake::installDemoRoutes(service);
        ManualClock clock;
        InMemoryTokenStore tokens;
        FakeConnectivity connectivity;
        AppCacheManager cache(dir.filePath("cache"), clock);
        StoredToken t;
        t.accessToken = QString::fromLatin1(fake::kDemoAccessToken);
        // The expiry lies far ahead, so the stored token is not treated as expired.
        t.accessTokenExpiresAt = "2099-01-01T00:00:00";
        tokens.saveToken(t);
        RestCommon rest(AppConfiguration::fromValues(service.baseUrl().toString()), tokens, cache, connectivity, clock,
                        RestTimings{std::chrono::milliseconds(2000), 1, std::chrono::milliseconds(200),
                                    std::chrono::milliseconds(2000)});
        InMemoryApiStore store;
        // Holds plain pointers to rest, store and clock, so these must be declared first and
        // outlive the calls.
        ApiContext api{&rest, &store, &clock, {}};

        const auto answer = await(onboardingLanguagesFetch(api)());
        QVERIFY(answer && answer->is_array() && !answer->empty());

        // Replaces the working route, so the same context now meets a 500. The fetch must report
        // that as an empty optional, the case "fails" stands for in destination().
        service.on("GET", "/authentication/onboarding-languages", fake::errorBody(500, "detail", "down"));
        QVERIFY(!await(onboardingLanguagesFetch(api)()));
    }
};

QTEST_GUILESS_MAIN(OnboardingDataTest)
#include "test_onboarding_data.moc"
