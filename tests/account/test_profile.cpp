// The profile bloc against the fake service, the logout steps, and the profile screen's rules.
#include "presentation/profile/local_data_cleaner.h"
#include "data/services/auth/provider_sign_in.h"
#include "profile_rig.h"
#include "presentation/onboarding/onboarding_option_data.h"
#include "presentation/profile/logout.h"
#include "presentation/profile/profile_screen.h"
#include <QTimer>
#include <qcoro/qcorosignal.h>
#include <memory>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;

namespace {

// A Google provider whose sign-out can fail.
class SignOutProvider final : public GoogleAuthService {
public:
    // The test sets this before the logout runs; signOut() reads it when it is called and, if it
    // is true, ends its task with an exception.
    bool fail = false;
    int signOuts = 0;
    // Logging out needs no sign-in, so both sign-in calls finish at once with no account. The
    // co_return makes each one a coroutine that yields a ready task.
    QCoro::Task<std::optional<GoogleAccount>> signInWithGoogle() override { co_return std::nullopt; }
    QCoro::Task<std::optional<GoogleAccount>> signInForAccountLinking() override { co_return std::nullopt; }
    // The throw happens inside a coroutine body, so the exception is kept in the returned task and
    // comes out where the caller awaits it, not at the call itself. The counter goes up first, so
    // a failing attempt counts too.
    QCoro::Task<> signOut() override
    {
        ++signOuts;
        if (fail)
            throw std::runtime_error("provider unreachable");
        // Having a co_return is what makes this function a coroutine. Without it the throw above
        // would leave the plain call directly, before there was a task to await.
        co_return;
    }
    void cancel() override {}
};

} // namespace

// The slots that need a service build their own ProfileRig as a local, so scripted answers, stored
// users and recorded requests of one test do not reach the next. Qt Test runs a slot ending in
// _data first and then calls its namesake once per row. Blocs and models answer through the event
// loop, which is why results are awaited with the QTRY macros before plain comparisons read them.
class TestProfile : public QObject {
    Q_OBJECT

private slots:
    // ---- the bloc ----

    void updateWritesSevenKeysAndClosesWithSuccess()
    {
        ProfileRig rig;
        auto bloc = rig.bloc();
        // The log has to exist before the event is added, since the test counts on seeing the
        // in-progress state as its first line.
        StateLog log(*bloc);
        UpdateUserRequest request;
        request.name = QStringLiteral("Dana D.");
        bloc->add(ProfileUpdateUserRequested{request});
        QTRY_COMPARE(log.lines, (QStringList{"ProfileUpdateInProgress", "ProfileUpdateSuccess"}));
        const auto sent = rig.requestsTo("/authentication/update");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].method, QByteArray("PUT"));
        const Json body = Json::parse(sent[0].body.toStdString());
        // Comparing the dumped text pins the key names, their order and the explicit nulls: a
        // request with just the name set still carries the other six keys as null instead of
        // leaving them out.
        QCOMPARE(QString::fromStdString(body.dump()),
                 QStringLiteral(R"({"defaultBotScheduling":null,"default_bot_name":null,"name":"Dana D.",)"
                                R"("onboardingCompleted":null,"profile":null,"timezone":null,"version":null})"));
        // The fake kept the name: the next record carries it.
        bloc->add(ProfileFetchMeRequested{});
        QTRY_COMPARE(bloc->state().kind, ProfileStateKind::ProfileLoadSuccess);
        QCOMPARE(bloc->state().me->name.value_or(QString()), QStringLiteral("Dana D."));
    }

    // Each row picks an event by number, the path that event calls and the states it leads to. The
    // failing update ends in ProfileLoadFailure, the same state as a failing fetch, while the
    // password has a failure state of its own.
    void failuresOfEveryKind_data()
    {
        QTest::addColumn<int>("which"); // 0 fetch, 1 update, 2 scheduling, 3 password
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("fetch") << 0 << "/authentication/me"
                               << QStringList{"ProfileLoadInProgress", "ProfileLoadFailure: Service down"};
        QTest::newRow("update") << 1 << "/authentication/update"
                                << QStringList{"ProfileUpdateInProgress", "ProfileLoadFailure: Service down"};
        // A scheduling save shows no in-progress state.
        QTest::newRow("scheduling") << 2 << "/meetings/update-scheduling"
                                    << QStringList{"ProfileLoadFailure: Service down"};
        QTest::newRow("password") << 3 << "/authentication/reset-password"
                                  << QStringList{"ChangePasswordInProgress", "ChangePasswordFailure: Service down"};
    }
    void failuresOfEveryKind()
    {
        QFETCH(int, which);
        QFETCH(QString, path);
        QFETCH(QStringList, expected);
        ProfileRig rig;
        // The method has to match the request the event sends, or the scripted failure would not
        // apply: 0 gives GET, 1 gives PUT, and both 2 and 3 give POST.
        const QByteArray method = which == 0 ? "GET" : which == 1 ? "PUT" : "POST";
        // No limit is set on how often this answer is used, because both rounds below need it.
        rig.service.on(method, path, fake::Answer::failure(400, R"({"detail":"Service down"})"));
        auto bloc = rig.bloc();
        StateLog log(*bloc);
        // Each round waits for its states before the next event is added. Two fetches under way
        // together share one in-progress state, as the two-fetch test below shows, so adding the
        // second too early would give three lines where four are expected.
        for (int round = 0; round < 2; ++round) {
            if (which == 0)
                bloc->add(ProfileFetchMeRequested{});
            else if (which == 1)
                bloc->add(ProfileUpdateUserRequested{UpdateUserRequest{}});
            else if (which == 2)
                bloc->add(ProfileUpdateMeetingSchedulingRequested{UpdateSchedulingRequest{QStringLiteral("m-1"), true, {}}});
            else
                bloc->add(ChangePasswordRequested{QStringLiteral("x"), QStringLiteral("Y")});
            // The log grows over both rounds: a fetch row waits for 2 lines and then 4, the
            // scheduling row for 1 and then 2.
            QTRY_COMPARE(log.lines.size(), expected.size() * (round + 1));
        }
        // The same failure twice is announced twice.
        QCOMPARE(log.lines, expected + expected);
    }

    void passwordAnswerAsBareTextCountsAsSuccess()
    {
        ProfileRig rig;
        // The raw string keeps its inner quotes, so the body is a JSON string and not an object.
        // The client has to accept it as the result and hand over the text without the quotes.
        rig.service.on("POST", "/authentication/reset-password", fake::Answer::json(R"("Password changed")"));
        // An empty current password is passed on purpose: the body checked below must still carry
        // the key with empty text, not drop it or send null.
        auto result = await(rig.profiles->resetPassword(QString(), QStringLiteral("New-pass-2!")));
        QVERIFY(result.success());
        QCOMPARE(result.success()->data, QStringLiteral("Password changed"));
        const Json body = Json::parse(rig.requestsTo("/authentication/reset-password")[0].body.toStdString());
        QCOMPARE(QString::fromStdString(body.dump()), QStringLiteral(R"({"current_password":"","new_password":"New-pass-2!"})"));
    }

    // Answers are taken as they arrive, not in the order of the requests. The last state therefore
    // holds the answer that came last, even though it belongs to the earlier request.
    void twoFetchesShowOneProgressThenAnswersInArrivalOrder()
    {
        ProfileRig rig;
        fake::Answer slow = fake::Answer::json(R"({"name":"First","email":"a@x"})");
        // The delay keeps the first answer back until the second has arrived, and the limit of one
        // use leaves the second request to the quick answer scripted after it.
        slow.delay = 400ms;
        slow.times = 1;
        fake::Answer quick = fake::Answer::json(R"({"name":"Second","email":"a@x"})");
        quick.times = 1;
        rig.service.on("GET", "/authentication/me", slow);
        rig.service.on("GET", "/authentication/me", quick);
        auto bloc = rig.bloc();
        StateLog log(*bloc);
        bloc->add(ProfileFetchMeRequested{});
        bloc->add(ProfileFetchMeRequested{});
        // Three lines and not four: the second fetch finds the first still loading and adds no
        // progress state of its own. Both requests are sent all the same, as the request count
        // below shows.
        QTRY_COMPARE(log.lines.size(), 3);
        QCOMPARE(log.lines, (QStringList{"ProfileLoadInProgress", "ProfileLoadSuccess", "ProfileLoadSuccess"}));
        QCOMPARE(rig.requestsTo("/authentication/me").size(), 2);
        // Index 0 is the progress state, so 1 and 2 are the two answers: the quick one first, then
        // the one delayed by 400 ms.
        QCOMPARE(log.states[1].me->name.value_or(QString()), QStringLiteral("Second"));
        QCOMPARE(log.states[2].me->name.value_or(QString()), QStringLiteral("First"));
    }

    void pictureGoesAsFilePartAndIsServed()
    {
        ProfileRig rig;
        // The length is given explicitly: four high bytes and the 16 characters after them make
        // 20. Bytes above 0x7F would change if the upload treated the content as text, so the
        // comparison of the part's body shows that it travels as raw bytes.
        const QByteArray jpeg("\xFF\xD8\xFF\xE0 fake jpeg bytes", 20);
        auto result = await(rig.profiles->updateProfilePicture(UploadFile{QStringLiteral("me.jpg"), jpeg, QStringLiteral("image/jpeg")}));
        QVERIFY(result.success());
        const auto parts = fake::multipartParts(rig.requestsTo("/authentication/update-picture")[0]);
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts[0].name, QByteArray("file"));
        QCOMPARE(parts[0].fileName.value_or(QByteArray()), QByteArray("me.jpg"));
        QCOMPARE(parts[0].body, jpeg);
        // The record now names the uploaded picture.
        auto me = await(rig.profiles->getMe());
        // The upload's answer and the record fetched afterwards must name the same picture, so a
        // screen may use either one.
        QCOMPARE(me.success()->data.picture, result.success()->data.picture);
    }

    // ---- logout ----

    void logoutAlwaysClearsAndLeaves_data()
    {
        // The rows combine a service fault with a provider fault, including both together, because
        // neither may keep the later steps from running. The flag for the bots varies along with
        // them and must reach the service unchanged.
        QTest::addColumn<int>("serviceFault"); // 0 none, 1 status 500, 2 dropped
        QTest::addColumn<bool>("signOutFails");
        QTest::addColumn<bool>("stopBots");
        QTest::newRow("all well") << 0 << false << true;
        QTest::newRow("service refuses") << 1 << false << false;
        QTest::newRow("service unreachable, provider fails") << 2 << true << true;
        QTest::newRow("provider fails") << 0 << true << false;
    }
    // Runs the real logout call and the real clearing of stored data, with small steps around them
    // that write down their order. The expected order is the same for each row, faults or not.
    void logoutAlwaysClearsAndLeaves()
    {
        QFETCH(int, serviceFault);
        QFETCH(bool, signOutFails);
        QFETCH(bool, stopBots);
        ProfileRig rig;
        // The push token and the user are stored first: the token so that the request has one to
        // carry, the user so that the clearing has something to remove.
        await(rig.model->saveFCMToken(QStringLiteral("push-1")));
        UserDo user;
        user.name = QStringLiteral("Dana");
        await(rig.model->saveUser(user));
        if (serviceFault == 1)
            rig.service.on("POST", "/authentication/logout", fake::Answer::failure(500));
        if (serviceFault == 2)
            rig.service.on("POST", "/authentication/logout", fake::Answer::dropped());
        SignOutProvider provider;
        provider.fail = signOutFails;
        // The steps below append to this list by reference. It has to outlive them, which it does
        // because the test awaits the whole logout before it returns.
        QStringList order;
        LogoutSteps steps;
        steps.logEvent = [&](QString e, Json) { order << "event " + e; };
        steps.pushToken = [&] { return rig.model->getFCMToken(); };
        // A coroutine lambda reads its captures through the lambda object, so that object must
        // live until the task ends. Here steps is a local of the test and the logout is awaited
        // before it goes out of scope.
        steps.tellService = [&](std::optional<QString> token, bool unschedule) -> QCoro::Task<bool> {
            order << "service";
            co_return co_await logout(rig.api(), token, unschedule);
        };
        // The order is noted before the provider is asked, so the step shows up even when the
        // sign-out fails. The provider's exception then passes out of this task to runLogout,
        // which must go on to the clearing.
        steps.providerSignOut = [&]() -> QCoro::Task<> {
            order << "sign-out";
            co_await provider.signOut();
        };
        // The clearing goes through LocalDataCleaner with a single named step, which empties the
        // rig's store. The list is moved in, so the cleaner owns the steps while it runs them.
        steps.clearLocalData = [&]() -> QCoro::Task<> {
            order << "clear";
            std::vector<LocalDataCleaner::Step> cleanUp;
            cleanUp.push_back(LocalDataCleaner::Step{QString::fromLatin1("shared preferences"),
                                                     [&]() { return rig.model->clearAllData(); }});
            QCoro::Task<> run = LocalDataCleaner::clearAllLocalData(std::move(cleanUp));
            co_await std::move(run);
        };
        steps.toAuth = [&] { order << "/auth"; };
        // A living object stands for the screen, so the move to the sign-in route takes place. The
        // next test passes one that is already gone.
        QObject screen;
        await(runLogout(steps, stopBots, &screen));

        // The event is logged before the service is told, so its name says nothing about how the
        // service or the provider answered.
        QCOMPARE(order, (QStringList{"event logout_success", "service", "sign-out", "clear", "/auth"}));
        QVERIFY(!rig.model->getAppToken());
        QVERIFY(!rig.model->getUser());
        QVERIFY(rig.secrets->data()->isEmpty());
        const auto sent = rig.requestsTo("/authentication/logout");
        // Asks for at least one request, not exactly one, and this holds for the dropped
        // connection too: the fake records a request even when it gives no answer.
        QVERIFY(!sent.isEmpty());
        const Json body = Json::parse(sent[0].body.toStdString());
        QCOMPARE(body["unscheduleBots"].get<bool>(), stopBots);
        QCOMPARE(QString::fromStdString(body["fcm_device_token"].get<std::string>()), QStringLiteral("push-1"));
    }

    // Two of the steps are set and the others stay empty, so this also shows that runLogout gets
    // as far as the clearing without a log, a push token, a service call or a provider.
    void logoutFromAGoneScreenStillClearsButStays()
    {
        ProfileRig rig;
        bool cleared = false, left = false;
        LogoutSteps steps;
        steps.clearLocalData = [&]() -> QCoro::Task<> { cleared = true; co_return; };
        steps.toAuth = [&] { left = true; };
        auto screen = std::make_unique<QObject>();
        // QPointer turns null when its object is destroyed. After the reset it tells runLogout
        // that there is no screen left to navigate from.
        QPointer<QObject> mounted(screen.get());
        screen.reset();
        await(runLogout(steps, false, mounted));
        QVERIFY(cleared);
        QVERIFY(!left);
    }

    // ---- the profile screen ----

    void rowsFollowTheStoredUser_data()
    {
        // The flag stands for an account that signs in with a password. It adds one row, "Change
        // password", at the head of the settings and changes nothing else.
        QTest::addColumn<bool>("simpleAuth");
        QTest::addColumn<QStringList>("settingsRows");
        QTest::newRow("password user") << true << QStringList{"Change password", "Data & privacy", "Delete my account"};
        QTest::newRow("provider user") << false << QStringList{"Data & privacy", "Delete my account"};
    }
    void rowsFollowTheStoredUser()
    {
        QFETCH(bool, simpleAuth);
        QFETCH(QStringList, settingsRows);
        const QVariantList sections = profileSections(simpleAuth);
        QStringList titles, counts;
        QStringList settings;
        // Titles and row counts are gathered for each section, but the row titles just for the
        // settings section, the one whose content depends on the flag.
        for (const QVariant &s : sections) {
            const QVariantMap m = s.toMap();
            titles << m.value("title").toString();
            counts << QString::number(m.value("rows").toList().size());
            if (m.value("title") == "SETTINGS & PRIVACY")
                for (const QVariant &r : m.value("rows").toList())
                    settings << r.toMap().value("title").toString();
        }
        QCOMPARE(titles, (QStringList{"ACCOUNT", "CONNECT YOUR TOOLS", "RECORDINGS", "HELP & SUPPORT", "SETTINGS & PRIVACY", ""}));
        // The counts are compared as text. The fifth follows the expected settings, 3 for a
        // password user and 2 for a provider user, and the last section has one row and no title.
        QCOMPARE(counts, (QStringList{"3", "1", "1", "3", QString::number(settingsRows.size()), "1"}));
        QCOMPARE(settings, settingsRows);
    }

    void pieces()
    {
        // An empty version still gives a label, with a dash in place of the number; a known one is
        // put in capitals, suffix included.
        QCOMPARE(versionLabel(QString()), QStringLiteral("VERSION: —"));
        QCOMPARE(versionLabel(QStringLiteral("1.4.2-beta")), QStringLiteral("VERSION: 1.4.2-BETA"));
        // The path and the query are there to be dropped: each address below is built from the
        // scheme and host alone, so "/somewhere?x=1" must not show up in it.
        const QUrl site(QStringLiteral("https://mirel.example/somewhere?x=1"));
        QCOMPARE(helpPageAddress(site, "faq"), QStringLiteral("https://mirel.example/#faq"));
        QCOMPARE(helpPageAddress(site, "contact"), QStringLiteral("https://mirel.example/"));
        QCOMPARE(helpPageAddress(site, "about"), QStringLiteral("https://mirel.example/why"));
        QCOMPARE(helpPageAddress(site, "privacy"), QStringLiteral("https://mirel.example/privacy"));
        // The first letter is put in capitals by Unicode rules, beyond ASCII. No name and an empty
        // name both give an empty initial.
        QCOMPARE(profileInitial(QStringLiteral("émile")), QStringLiteral("É"));
        QCOMPARE(profileInitial(QString()), QString());
        QCOMPARE(profileInitial(std::nullopt), QString());
    }

    void screenLoadsStoresAndRefreshesAfterASavedEditOnly()
    {
        ProfileRig rig;
        UserDo stored;
        stored.name = QStringLiteral("Old");
        stored.phoneNumber = QStringLiteral("+49 1");
        await(rig.model->saveUser(stored));
        OnboardingOptionData onboarding;
        ProfileScreenServices s;
        s.storedUser = [&] { return rig.model->getUser(); };
        // The user comes in by value, so the coroutine frame owns it for as long as the save
        // takes, and it can be moved on from there.
        s.saveUser = [&](UserDo u) -> QCoro::Task<> { co_await rig.model->saveUser(std::move(u)); };
        s.fetchMe = [&] { return fetchMeAwait(rig.api()); };
        s.errors = rig.sink();
        auto bloc = rig.bloc();
        // The raw pointer is taken before the bloc moves into the screen model, which owns it from
        // then on. It is good for as long as screen lives.
        ProfileBloc *blocRef = bloc.get();
        ProfileScreenModel screen(std::move(bloc), s, rig.ports(), onboarding);
        QVERIFY(!screen.loading()); // a stored user shows at once
        QCOMPARE(screen.versionText(), QStringLiteral("VERSION: —"));
        blocRef->add(ProfileFetchMeRequested{});
        QTRY_COMPARE(screen.userName(), QStringLiteral("Dana Demo"));
        // Rebuilt from the record, the phone number kept, and stored.
        QCOMPARE(rig.model->getUser()->phoneNumber.value_or(QString()), QStringLiteral("+49 1"));
        QCOMPARE(rig.model->getUser()->name.value_or(QString()), QStringLiteral("Dana Demo"));

        // The fetch above has already reached the same path; clearing the record lets the counts
        // below start from zero.
        rig.service.clearRequests();
        rig.pushAnswer = QVariant(); // back button: no answer
        await(screen.editProfileTask());
        // That nothing is sent cannot be waited for with QTRY, which would pass at once. The pause
        // gives an unwanted request time to appear before the count is read.
        QTest::qWait(100);
        QCOMPARE(rig.requestsTo("/authentication/me").size(), 0);
        rig.pushAnswer = true; // saved
        await(screen.editProfileTask());
        QTRY_COMPARE(rig.requestsTo("/authentication/me").size(), 1);
        // The count reached 1 above; reading it again after a pause catches a second request that
        // comes late.
        QTest::qWait(100);
        QCOMPARE(rig.requestsTo("/authentication/me").size(), 1);
        QCOMPARE(rig.pushed, (QStringList{"EditProfileScreen", "EditProfileScreen"}));
    }

    void languageCountSurvivesAThrowingRequest()
    {
        ProfileRig rig;
        OnboardingOptionData onboarding;
        onboarding.currentLanguages = QStringList{"English", "German"};
        ProfileScreenServices s;
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception therefore travels in the task and comes out where the model awaits it.
        s.fetchAnswers = []() -> QCoro::Task<std::optional<Json>> {
            throw std::runtime_error("answer is not a list");
            co_return std::nullopt;
        };
        s.errors = rig.sink();
        ProfileScreenModel screen(rig.bloc(), s, rig.ports(), onboarding);
        // The loading flag must fall on the failing path too. The count then comes from the
        // languages already known to the onboarding data, English and German, so 2.
        QTRY_VERIFY(!screen.languagesLoading());
        QCOMPARE(screen.languageCount(), 2);
        QVERIFY(rig.uncaught.isEmpty());

        // Answers with the languages question set the count; the last entry wins.
        const Json answers = Json::parse(
            R"([{"question":"Your preferred meeting languages","answer":["English"]},)"
            R"({"question":"What best describes your role?","answer":["Executive"]},)"
            R"({"question":"Your preferred meeting languages","answer":["German","French","Hindi"]}])");
        QCOMPARE(meetingLanguagesIn(answers).value_or(QStringList()), (QStringList{"German", "French", "Hindi"}));
        // An answer list without the languages question gives no value at all, which differs from
        // a question answered with an empty list.
        QVERIFY(!meetingLanguagesIn(Json::parse(R"([{"question":"x","answer":[]}])")));
    }

    void languagesOverlayGoesWithTheAnswerEvenAfterTheScreen()
    {
        ProfileRig rig;
        OnboardingOptionData onboarding;
        ProfileScreenServices s;
        // The timer lives in the coroutine's frame and holds the answer back for 50 ms, long
        // enough for the test to destroy the screen first. The lambda captures nothing, so it
        // needs nothing from the screen when it resumes.
        s.fetchLanguages = []() -> QCoro::Task<std::optional<Json>> {
            QTimer answer;
            answer.setSingleShot(true);
            answer.start(50);
            co_await qCoro(&answer, &QTimer::timeout);
            co_return Json::parse(R"([{"english":"German","native":"Deutsch"}])");
        };
        s.errors = rig.sink();
        auto screen = std::make_unique<ProfileScreenModel>(rig.bloc(), s, rig.ports(), onboarding);
        screen->openRow(QStringLiteral("languages"));
        // The overlay is raised inside openRow, before the answer, so the level is read without
        // waiting.
        QCOMPARE(rig.loadingLevel, 1);
        // The screen goes while the languages are asked for: the blocking overlay still goes with
        // the answer, and nothing is opened.
        screen.reset();
        QTRY_COMPARE(rig.loadingLevel, 0);
        // The overlay has gone by now; the short pause leaves time for a page opened just after it
        // to be noticed.
        QTest::qWait(20);
        QVERIFY(rig.pushed.isEmpty());
        QVERIFY(rig.uncaught.isEmpty());
    }

    void helpRowsOpenTheProductSite()
    {
        ProfileRig rig;
        OnboardingOptionData onboarding;
        ProfileScreenServices s;
        // The site has no path here, and the addresses still get their slash: "faq" becomes
        // "/#faq" and "contact" the bare "/".
        s.productSite = QUrl(QStringLiteral("https://mirel.example"));
        s.errors = rig.sink();
        ProfileScreenModel screen(rig.bloc(), s, rig.ports(), onboarding);
        for (const char *key : {"faq", "contact", "about", "privacy"})
            screen.openRow(QString::fromLatin1(key));
        QCOMPARE(rig.webPages, (QStringList{"FAQ https://mirel.example/#faq", "Contact us https://mirel.example/",
                                            "About us https://mirel.example/why",
                                            "Data & privacy https://mirel.example/privacy"}));
    }
};

// QTEST_MAIN supplies main() with an application object, whose event loop the timers and
// coroutines rely on. The moc output is included below because the Q_OBJECT class is defined in
// this source file.
QTEST_MAIN(TestProfile)
#include "test_profile.moc"
