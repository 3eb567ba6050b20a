// The sign-in pieces as the main engine wires them: the cubit made from the engine's registry
// signs in against the fake service, the recording side's wipe installed on the engine is told
// the account, and the destination reads the stored user and fills the engine's onboarding store;
// likewise a verified registration code. What one account leaves in the app never reaches the
// next one.
#include "wiring/di/init_dependencies.h"
#include "data/services/meetings_manager.h"
#include "presentation/navigation/app_router.h"
#include "presentation/profile/local_data_cleaner.h"
#include "data/datasource/remote/app_model_api_store.h"
#include "engine/engine.h"
#include "data/network/app_model_token_store.h"
#include "presentation/auth/login_cubit.h"
#include "presentation/auth/otp_verification_cubit.h"
#include "presentation/auth/registration_cubit.h"
#include "presentation/onboarding/onboarding_option_data.h"
#include "presentation/profile/logout.h"
#include "presentation/ui_kit/image_cache.h"
#include "support/await_task.h"
#include "support/manual_clock.h"
#include "tools/fake_service/account_routes.h"
#include "tools/fake_service/demo_routes.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace mirel;
using namespace mirel::test;

namespace {

// The main engine's sign-in pieces over the fake service, wired as at start-up.
struct EngineRig {
    QTemporaryDir dir;
    fake::FakeService service;
    fake::AccountRoutes *accounts = nullptr;
    engine::EntryTable entries;
    engine::Engine engine{"main", "main", entries};
    AppModel *model = nullptr;
    QStringList wiped;
    QStringList wipedIds;

    EngineRig()
    {
        if (!service.start())
            qFatal("fake service did not start");
        accounts = fake::installDemoRoutes(service);
        auto &objects = engine.objects();
        auto *clock = objects.put<Clock>(std::make_unique<ManualClock>());
        model = objects.put<AppModel>(std::make_unique<AppModel>(std::make_unique<MemoryKeyValueStore>(),
                                                                 std::make_unique<MemorySecretStore>()));
        await(model->init());
        objects.put<AppConfiguration>(std::make_unique<AppConfiguration>(AppConfiguration::fromValues(service.baseUrl().toString())));
        auto *tokens = objects.put<TokenStore>(std::make_unique<AppModelTokenStore>(*model, ErrorSink{}));
        auto *cache = objects.put<AppCacheManager>(std::make_unique<AppCacheManager>(dir.filePath("cache"), *clock));
        auto *connectivity = objects.put<ConnectivityCheck>(std::make_unique<FakeConnectivity>());
        objects.put<AppAnalytics>(std::make_unique<AppAnalytics>(std::make_unique<LocalAnalyticsSink>()));
        objects.put<RestCommon>(std::make_unique<RestCommon>(objects.get<AppConfiguration>(), *tokens, *cache,
                                                             *connectivity, *clock));
        objects.put<ApiStore>(std::make_unique<AppModelApiStore>(*model));
        registerDependencies(objects);
        SignInHooks::of(engine).clearAllPendingData = [this](AccountIdentity account) -> QCoro::Task<> {
            wiped << account.email.value_or(QStringLiteral("<none>"));
            if (account.userId)
                wipedIds << *account.userId;
            co_return;
        };
    }
    QStringList userProperties()
    {
        QStringList names;
        auto &sink = static_cast<LocalAnalyticsSink &>(AppAnalytics::of(engine).sink());
        for (const AnalyticsRecord &r : sink.records())
            if (r.type == AnalyticsRecord::Type::userProperty)
                names << r.name;
        return names;
    }
};

} // namespace

class SignInEngineTest : public QObject {
    Q_OBJECT
private slots:
    void signInThroughTheEngine_data()
    {
        QTest::addColumn<bool>("onboarded");
        QTest::addColumn<QString>("route");
        QTest::newRow("onboarded account") << true << "/";
        QTest::newRow("new account") << false << "/onboarding/preferences";
    }
    void signInThroughTheEngine()
    {
        QFETCH(bool, onboarded);
        QFETCH(QString, route);
        EngineRig rig;
        rig.accounts->addAccount("new@demo.mirel.example", {"New", "Pass-word-1!", onboarded});
        engine::Engine &engine = rig.engine;
        AppModel *model = rig.model;
        QStringList &wiped = rig.wiped;
        // Another account was signed in before: its ids must not pass for the new account's.
        UserDo previous;
        previous.uid = QStringLiteral("previous-user");
        previous.email = QStringLiteral("previous@demo.mirel.example");
        await(model->saveUser(previous));
        AppToken previousToken;
        previousToken.accessToken = QStringLiteral("previous-token");
        previousToken.userId = QStringLiteral("previous-user");
        await(model->saveAppToken(previousToken));
        auto cubit = LoginCubit::create(engine);
        cubit->signInWithEmail("new@demo.mirel.example", "Pass-word-1!");
        QTRY_COMPARE(cubit->state().status, LoginStatus::success);
        QCOMPARE(wiped, QStringList{"new@demo.mirel.example"});
        QCOMPARE(rig.wipedIds, QStringList{});
        QVERIFY(model->isLoggedIn());

        QCOMPARE(await(destinationAfterSignIn(engine)), route);
        QCOMPARE(OnboardingOptionData::of(engine).onboardingLanguages.empty(), onboarded);
        QCOMPARE(rig.userProperties(), QStringList{"platform"});
    }

    // A verified registration code signs in through the same completion, without the analytics
    // user property.
    void registrationCodeThroughTheEngine()
    {
        EngineRig rig;
        auto registration = RegistrationCubit::create(rig.engine);
        registration->registerWithEmail("New", "Person", "new@demo.mirel.example", "Pass-word-1!");
        QTRY_COMPARE(registration->state().status, RegistrationStatus::success);
        auto cubit = OtpVerificationCubit::create(rig.engine, registration->state().registeredEmailText(),
                                                  OtpPurpose::registration);
        cubit->verifyOtp(QString::fromLatin1(fake::kDemoOtp));
        QTRY_COMPARE(cubit->state().status, OtpVerificationStatus::success);
        QVERIFY(rig.model->isLoggedIn());
        QCOMPARE(rig.wiped, QStringList{"new@demo.mirel.example"});
        QVERIFY(rig.userProperties().isEmpty());
        QCOMPARE(await(destinationAfterSignIn(rig.engine)), QString("/onboarding/preferences"));
    }

    // A signs in and fills what the app keeps of a user: onboarding answers, the meetings
    // manager, the answer cache, a picture, pages on the route stack. B signs in next, after a
    // logout or after a logout whose clean-up never ran (the app quit half way): nothing of A's
    // is left, so B's onboarding starts from no answers.
    void accountDataStaysWithItsAccount_data()
    {
        QTest::addColumn<bool>("loggedOut");
        QTest::newRow("after a logout") << true;
        QTest::newRow("logout cut short") << false;
    }
    void accountDataStaysWithItsAccount()
    {
        QFETCH(bool, loggedOut);
        EngineRig rig;
        engine::Engine &engine = rig.engine;
        rig.accounts->addAccount("a@demo.mirel.example", {"Ann", "Pass-word-1!", false});
        rig.accounts->addAccount("b@demo.mirel.example", {"Ben", "Pass-word-1!", false});
        fake::Answer png = fake::Answer::json(fake::demoPicture());
        png.contentType = "image/png";
        rig.service.on("GET", "/pictures/ann.png", png);
        rig.service.allowWithoutBearer([](const fake::RecordedRequest &r) { return r.path.startsWith("/pictures/"); });
        const QString picture = rig.service.baseUrl().toString() + "/pictures/ann.png";
        auto *images = engine.objects().put<ImageCache>(
            std::make_unique<ImageCache>(rig.dir.filePath("images"), [] { return QDateTime::currentDateTimeUtc(); }));
        NavigatorKey key;
        AppRouter router(key, [&rig]() -> std::optional<QString> {
            const auto user = rig.model->getUser();
            return user ? user->email : std::nullopt;
        });
        router.attachView();
        const auto signIn = [&engine](const QString &email) {
            auto cubit = LoginCubit::create(engine);
            cubit->signInWithEmail(email, "Pass-word-1!");
            QTRY_COMPARE(cubit->state().status, LoginStatus::success);
        };

        signIn("a@demo.mirel.example");
        OnboardingOptionData &onboarding = OnboardingOptionData::of(engine);
        onboarding.addPreferenceSelection(Profile{OnboardingOptionData::kLanguagesQuestion, {"French"}});
        onboarding.onboardingVoicePrompts = QStringList{"Ann reads this"};
        onboarding.currentLanguages = QStringList{"French"};
        MeetingsManager &meetings = MeetingsManager::of(engine);
        meetings.markMeetingDeletedLocally("ann-meeting");
        meetings.loadedSpaces << std::make_shared<Space>();
        AppCacheManager &answers = engine.objects().get<AppCacheManager>();
        QVERIFY(answers.put("GET /meetings", "Ann's meetings"));
        QVERIFY(await(images->fetch(picture)).has_value());
        router.go("/");
        router.pushLocation("/profile");
        QCOMPARE(router.locations(), (QStringList{"/", "/profile"}));

        if (loggedOut) {
            LogoutSteps steps = LogoutSteps::of(engine, router);
            steps.logEvent = {};
            steps.tellService = {};
            steps.providerSignOut = {};
            // The engine's own clean-up, less the recording steps (this rig has no recording side).
            const QStringList recordingSide{"pending upload data", "voice note data", "session durations", "recording logs"};
            steps.clearLocalData = [&engine, recordingSide]() -> QCoro::Task<> {
                std::vector<LocalDataCleaner::Step> kept;
                for (auto &step : LocalDataCleaner::stepsOf(engine))
                    if (!recordingSide.contains(step.label))
                        kept.push_back(std::move(step));
                co_await LocalDataCleaner::clearAllLocalData(std::move(kept));
            };
            QObject screen;
            await(runLogout(steps, false, &screen));
            QVERIFY(!rig.model->isLoggedIn());
            // A's pages (and the data their models hold) are gone, not kept under the landing.
            QCOMPARE(router.locations(), QStringList{"/auth"});
        }

        signIn("b@demo.mirel.example");
        QVERIFY(onboarding.selectedOptions.profile.isEmpty());
        QVERIFY(onboarding.onboardingVoicePrompts.isEmpty());
        QVERIFY(!onboarding.currentLanguages.has_value());
        QVERIFY(meetings.locallyDeletedMeetingIds.isEmpty());
        QVERIFY(meetings.loadedSpaces.isEmpty());
        QVERIFY(!answers.contains("GET /meetings"));
        QVERIFY(!images->cached(picture).has_value());
    }
};

QTEST_MAIN(SignInEngineTest)
#include "test_sign_in_engine.moc"
