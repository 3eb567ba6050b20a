// The route table, the page stack and the navigation functions, with the observers the root
// navigator gets.
#include "engine/engine.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/navigation.h"
#include "presentation/today/today_page_model.h"
#include "support/await_task.h"
#include "support/log_capture.h"

#include <QtTest>

// Lets rootRule_data use an optional string as a column type and QFETCH read it back. The macro
// specialises a Qt template, so it has to stand at global scope, before the anonymous namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

using namespace mirel;

namespace {

// A router with a view attached, signed in as `email` (or signed out).
struct Rig {
    // Declaration order matters, since members are initialised from top to bottom. The router
    // takes the key and reads email, and the analytics initialiser writes to sink. If sink were
    // declared after analytics, its nullptr initialiser would wipe out the address just stored
    // there.
    NavigatorKey key;
    std::optional<QString> email;
    // The callback reads email at the moment the router asks, with nullopt standing for signed
    // out. It captures this, so a Rig has to stay where it was built.
    AppRouter router{key, [this] { return email; }};
    LocalAnalyticsSink *sink = nullptr;
    // The lambda runs on the spot: it keeps the raw address of the sink for screenViews() and
    // hands ownership to the analytics object. The pointer is therefore only good while analytics
    // holds that sink.
    AppAnalytics analytics{[this] {
        auto s = std::make_unique<LocalAnalyticsSink>();
        sink = s.get();
        return s;
    }()};
    std::shared_ptr<RouteObserver> routeObserver = std::make_shared<RouteObserver>();

    explicit Rig(std::optional<QString> signedInAs = QStringLiteral("dana@demo.mirel.example"))
        : email(std::move(signedInAs))
    {
        // The builder is set before the view is attached because attaching creates the root page.
        // Set later, the observers would miss that page, and observersSeeNamedRoutes expects
        // "root/RoutePage" as its first record.
        router.setObserverBuilder([this] {
            // The route observer is the shared member, so a test can subscribe to the same
            // instance the navigator notifies. The analytics observer is made afresh on each call
            // and points to the rig's analytics.
            return std::vector<std::shared_ptr<NavigatorObserver>>{routeObserver,
                                                                   std::make_shared<AnalyticsNavigatorObserver>(&analytics)};
        });
        router.attachView();
    }
    // Relies on a stack that is not empty, which attachView() in the constructor provides.
    QString topScreen() const { return router.stack().last().screen; }
    QVariantMap topArguments() const { return router.stack().last().arguments; }
    // Renders the screen views in recorded order as "name/detail", for example "search/RoutePage",
    // and skips records of other types.
    QStringList screenViews() const
    {
        QStringList out;
        for (const auto &r : sink->records())
            if (r.type == AnalyticsRecord::Type::screenView)
                out << r.name + "/" + r.detail;
        return out;
    }
};

// Takes the task by value so that the coroutine frame owns it until it finishes; the result is
// dropped.
QCoro::Task<> discard(QCoro::Task<QVariant> task) { co_await std::move(task); }
// A push task completes only when its page leaves the stack, so awaiting it in a test would hold
// the test up. QCoro tasks run eagerly up to their first suspension and go on after the Task
// object is dropped, so the page is already on the stack when this returns.
void start(QCoro::Task<QVariant> task) { discard(std::move(task)); }

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, and the
// slot of the same name then runs once per row. Tests that need a router build their own, so no
// navigation state passes from one to the next.
class RoutesTest : public QObject {
    Q_OBJECT
private slots:
    void tableIsInOrder()
    {
        // The whole list is compared, so adding, removing, renaming or moving a route in the table
        // means changing this list too.
        const QStringList names{"root", "auth-landing", "login", "register", "verify-otp", "forgot-password",
                                "reset-password", "meetings", "onboarding", "onboarding-preferences",
                                "onboarding-voice-intro", "onboarding-voice-setup", "meeting-detail", "meeting-files",
                                "profile", "spaces", "space-detail", "space-add-meetings", "notifications", "search",
                                "chat", "dev-network", "new-voice-recorder", "today", "all-meetings",
                                "all-upcoming-meetings"};
        QStringList actual;
        for (const auto &r : AppRouter::routes())
            actual << r.name;
        QCOMPARE(actual, names);
    }

    // Each row gives a location and the route name, screen and arguments it must resolve to. An
    // empty route name goes with NotFoundScreen.
    void locations_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QVariantMap>("arguments");
        // Expecting an empty map means that the route adds no keys at all, not even ones with null
        // values.
        const QVariantMap none;
        QTest::newRow("auth") << "/auth" << "auth-landing" << "AuthLandingScreen" << none;
        QTest::newRow("login") << "/login" << "login" << "LoginScreen" << none;
        QTest::newRow("register") << "/register" << "register" << "RegistrationScreen" << none;
        // A missing purpose becomes "registration" in the arguments, and %40 arrives decoded as
        // "@".
        QTest::newRow("otp without purpose") << "/verify-otp?email=a%40b.c" << "verify-otp" << "OtpVerificationScreen"
                                             << QVariantMap{{"email", "a@b.c"}, {"purpose", "registration"}};
        QTest::newRow("otp forgot password") << "/verify-otp?email=a%40b.c&purpose=forgotPassword" << "verify-otp"
                                             << "OtpVerificationScreen"
                                             << QVariantMap{{"email", "a@b.c"}, {"purpose", "forgotPassword"}};
        // The purpose is matched by exact case: "forgotpassword" is not "forgotPassword", so it
        // falls back to registration. With no email in the query, no email key appears either.
        QTest::newRow("otp other purpose") << "/verify-otp?purpose=forgotpassword" << "verify-otp"
                                           << "OtpVerificationScreen" << QVariantMap{{"purpose", "registration"}};
        QTest::newRow("forgot") << "/forgot-password" << "forgot-password" << "ForgotPasswordScreen" << none;
        // The email in the query is left out of the arguments, and the token is percent-decoded:
        // "t%2B1" gives "t+1".
        QTest::newRow("reset: token, not email") << "/reset-password?email=a%40b.c&token=t%2B1" << "reset-password"
                                                 << "ResetPasswordScreen" << QVariantMap{{"token", "t+1"}};
        QTest::newRow("meetings") << "/meetings" << "meetings" << "MoreMeetingsScreen" << none;
        QTest::newRow("onboarding is sign-in") << "/onboarding" << "onboarding" << "LoginScreen" << none;
        QTest::newRow("preferences") << "/onboarding/preferences" << "onboarding-preferences"
                                     << "UserPreferenceSelectionScreen" << none;
        QTest::newRow("voice intro") << "/onboarding/voice-intro" << "onboarding-voice-intro" << "SetUpVoiceIntroScreen" << none;
        QTest::newRow("voice setup") << "/onboarding/voice-setup" << "onboarding-voice-setup" << "SetUpVoiceScreen" << none;
        // The path has to be split before it is decoded. Decoding first would turn a%2Fb into two
        // segments, and the location would no longer match the route with a single id.
        QTest::newRow("meeting, decoded") << "/meetings/a%2Fb%20c" << "meeting-detail" << "MobileMeetingInsightsScreen"
                                          << QVariantMap{{"meetingId", "a/b c"}};
        QTest::newRow("meeting, trailing slash") << "/meetings/m1/" << "meeting-detail" << "MobileMeetingInsightsScreen"
                                                 << QVariantMap{{"meetingId", "m1"}};
        QTest::newRow("meeting files") << "/meetings/m1/files" << "meeting-files" << "MeetingFilesPage"
                                       << QVariantMap{{"meetingId", "m1"}};
        QTest::newRow("profile") << "/profile" << "profile" << "ProfileScreen" << none;
        // An empty section counts as absent, so the page gets no section key rather than an empty
        // string.
        QTest::newRow("profile, empty section") << "/profile?section=" << "profile" << "ProfileScreen" << none;
        // The query is split into pairs before decoding. Otherwise the escaped "&" and "=" would
        // cut the value "a&b=c" apart.
        QTest::newRow("profile, section with & and =") << "/profile?section=a%26b%3Dc" << "profile" << "ProfileScreen"
                                                       << QVariantMap{{"section", "a&b=c"}};
        QTest::newRow("spaces") << "/spaces" << "spaces" << "SpacesScreen" << none;
        QTest::newRow("space with item") << "/spaces/space-detail/s1/file/" << "space-detail" << "SpaceDetails"
                                         << QVariantMap{{"spaceId", "s1"}, {"moreItem", "file"}};
        QTest::newRow("space, no trailing slash") << "/spaces/space-detail/s1/delete" << "space-detail" << "SpaceDetails"
                                                  << QVariantMap{{"spaceId", "s1"}, {"moreItem", "delete"}};
        // ":more" is the filler that navigateToSpaceDetails writes when no item is given, so it
        // must not reach the page as a moreItem.
        QTest::newRow("space, literal :more") << "/spaces/space-detail/s1/:more/" << "space-detail" << "SpaceDetails"
                                              << QVariantMap{{"spaceId", "s1"}};
        // An item that is not recognised is dropped and the space still opens, rather than leading
        // to NotFoundScreen.
        QTest::newRow("space, unknown item") << "/spaces/space-detail/s1/Chat/" << "space-detail" << "SpaceDetails"
                                             << QVariantMap{{"spaceId", "s1"}};
        QTest::newRow("space add") << "/spaces/space-add-meetings/s1" << "space-add-meetings" << "SpaceAddMeetings"
                                   << QVariantMap{{"spaceId", "s1"}};
        QTest::newRow("notifications") << "/notifications" << "notifications" << "NotificationScreen" << none;
        QTest::newRow("search") << "/search" << "search" << "SearchScreen" << none;
        // The escaped question mark belongs to the id. It must not be taken for the start of a
        // query.
        QTest::newRow("chat") << "/chat/c%3F1" << "chat" << "ChatScreen" << QVariantMap{{"chatId", "c?1"}};
        QTest::newRow("network") << "/dev/network" << "dev-network" << "NetworkInspectorScreen" << none;
        QTest::newRow("voice recorder ignores its token") << "/new-voice-recorder/x" << "new-voice-recorder"
                                                          << "VoiceNoteScreen" << none;
        QTest::newRow("today") << "/today" << "today" << "TodayScreen" << none;
        QTest::newRow("all meetings") << "/all-meetings" << "all-meetings" << "WebMeetingsScreen" << none;
        // The source parameter is accepted in the location but not handed on as an argument.
        QTest::newRow("upcoming") << "/all-upcoming-meetings?source=meetings" << "all-upcoming-meetings"
                                  << "AllUpcomingMeetingsScreen" << none;
        // A location without a match still puts a page on the stack, and that page carries the
        // location as it was asked for.
        QTest::newRow("unknown") << "/nowhere" << "" << "NotFoundScreen" << QVariantMap{{"location", "/nowhere"}};
        // An id segment has to hold at least one character, so the empty one between the two
        // slashes matches no route.
        QTest::newRow("meeting with no id") << "/meetings//files" << "" << "NotFoundScreen"
                                            << QVariantMap{{"location", "/meetings//files"}};
        QTest::newRow("chat without id") << "/chat" << "" << "NotFoundScreen" << QVariantMap{{"location", "/chat"}};
    }
    void locations()
    {
        QFETCH(QString, location);
        QFETCH(QString, route);
        QFETCH(QString, screen);
        QFETCH(QVariantMap, arguments);
        Rig rig;
        rig.router.go(location);
        // go() leaves one entry even for a nested path such as /meetings/m1/files; the parent
        // pages are not stacked under it.
        QCOMPARE(rig.router.stack().size(), 1);
        QCOMPARE(rig.router.stack().last().routeName, route);
        QCOMPARE(rig.topScreen(), screen);
        QCOMPARE(rig.topArguments(), arguments);
    }

    void rootRule_data()
    {
        QTest::addColumn<std::optional<QString>>("email");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("settled");
        // The root page key is "dashboard_" followed by the e-mail, so it differs from one account
        // to another.
        QTest::newRow("user and token") << std::optional<QString>("dana@demo.mirel.example") << "DashboardScreen"
                                        << "dashboard_dana@demo.mirel.example" << QStringList{"/"};
        // An empty e-mail is still a value and counts as signed in. Only nullopt leads to the
        // sign-in landing, so a test for emptiness of the string would be the wrong check here.
        QTest::newRow("user without e-mail") << std::optional<QString>("") << "DashboardScreen" << "dashboard_"
                                             << QStringList{"/"};
        // Signed out, the root first shows EmptyPage with no key, and the stack moves on to /auth
        // afterwards.
        QTest::newRow("user only, or neither") << std::optional<QString>() << "EmptyPage" << "" << QStringList{"/auth"};
    }
    void rootRule()
    {
        QFETCH(std::optional<QString>, email);
        QFETCH(QString, screen);
        QFETCH(QString, key);
        QFETCH(QStringList, settled);
        Rig rig(email);
        // The first page is checked before the event loop runs. QTRY_COMPARE below processes
        // events, and by then the signed-out root has already given way to /auth, so these checks
        // cannot move after it.
        QCOMPARE(rig.topScreen(), screen);
        QCOMPARE(rig.router.stack().last().key, key);
        QTRY_COMPARE(rig.router.locations(), settled);
    }

    void goPushPop()
    {
        Rig rig;
        start(rig.router.push("/meetings"));
        start(rig.router.push("/search"));
        QCOMPARE(rig.router.locations(), (QStringList{"/", "/meetings", "/search"}));

        // go to "/" from deep leaves exactly the root (the same dashboard).
        const quint64 rootId = rig.router.stack().first().id;
        rig.router.go("/");
        QCOMPARE(rig.router.locations(), QStringList{"/"});
        // The same entry id shows that the root was kept and the pages above it removed, not that
        // a new root was built at the same location.
        QCOMPARE(rig.router.stack().first().id, rootId);

        // Any other go replaces the stack.
        rig.router.go("/today");
        QCOMPARE(rig.router.locations(), QStringList{"/today"});

        // Back from a last page that is not the root leads to the root; the root stays.
        QVERIFY(rig.router.pop());
        QCOMPARE(rig.router.locations(), QStringList{"/"});
        QCOMPARE(rig.topScreen(), QStringLiteral("DashboardScreen"));
        // At the root pop() reports false and changes nothing, while the pop from /today above
        // reports true because it led somewhere.
        QVERIFY(!rig.router.pop());
        QCOMPARE(rig.router.locations(), QStringList{"/"});
    }

    void pushCompletesWithThePopValue()
    {
        Rig rig;
        // The outer optional tells "not finished yet" from "finished with a null value", which a
        // plain QVariant could not do.
        std::optional<QVariant> result;
        // The lambda has no captures and gets all it needs as parameters. The lambda object is
        // gone at the end of this statement, but parameters live on in the coroutine frame, and
        // the referenced result is a local that outlasts the wait.
        [](QCoro::Task<QVariant> t, std::optional<QVariant> &r) -> QCoro::Task<> { r = co_await std::move(t); }(
            rig.router.push("/search"), result);
        QVERIFY(rig.router.pop(QVariant(QStringLiteral("picked"))));
        // The awaiting coroutine may resume only through the event loop, so the check retries
        // while events are processed.
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->toString(), QString("picked"));

        // A page that leaves the stack another way completes with null.
        std::optional<QVariant> replaced;
        [](QCoro::Task<QVariant> t, std::optional<QVariant> &r) -> QCoro::Task<> { r = co_await std::move(t); }(
            rig.router.push("/search"), replaced);
        // go() throws out the pushed /search without a pop. Its task must still complete, or
        // whoever awaits the push would wait for good.
        rig.router.go("/today");
        QTRY_VERIFY(replaced.has_value());
        QVERIFY(replaced->isNull());
    }

    // Back from a page alone on the stack (a deep link, a page opened with go) is never a dead
    // end: it leads to the root, which a signed-out user sees as the sign-in landing.
    void backFromALonePage_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("alone");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("signed in, a meeting") << true << "/meetings/m1" << QStringList{"/"};
        QTest::newRow("signed in, profile") << true << "/profile" << QStringList{"/"};
        // The pop leads to "/", and the signed-out root then redirects, so the stack settles on
        // /auth. That is why the final comparison below retries.
        QTest::newRow("signed out, sign-in form") << false << "/login" << QStringList{"/auth"};
    }
    void backFromALonePage()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, alone);
        QFETCH(QStringList, after);
        Rig rig(signedIn ? std::optional<QString>("dana@demo.mirel.example") : std::nullopt);
        rig.router.go(alone);
        QCOMPARE(rig.router.locations(), QStringList{alone});
        QVERIFY(rig.router.pop());
        QTRY_COMPARE(rig.router.locations(), after);
    }

    void authLandingRefusesBack()
    {
        Rig rig;
        // The pushed page is there to be replaced. From the root alone the landing would take the
        // place of the root itself, as the "auth landing replaces the top" row shows.
        start(rig.router.push("/login"));
        navigateToAuthLandingScreen(rig.router);
        QCOMPARE(rig.router.locations(), (QStringList{"/", "/auth"}));
        // Here the landing sits directly on the root after replacing /login, and back is refused
        // although there is a page below. Further down it is pushed above /login, and back works.
        QVERIFY(!rig.router.pop());
        QCOMPARE(rig.router.locations(), (QStringList{"/", "/auth"}));
        navigateToSignInScreen(rig.router); // replacing still works
        QCOMPARE(rig.router.locations(), (QStringList{"/", "/login"}));
        // Pushed above a page, the landing goes back to it.
        start(rig.router.push("/auth"));
        QCOMPARE(rig.router.locations(), (QStringList{"/", "/login", "/auth"}));
        QVERIFY(rig.router.pop());
        QCOMPARE(rig.router.locations(), (QStringList{"/", "/login"}));
    }

    // Each row starts from a signed-in root and gives the expected stack and the arguments of its
    // top page. Functions that return a task are wrapped in start(), so the row does not wait for
    // the page to close.
    void navigationFunctions_data()
    {
        QTest::addColumn<std::function<void(AppRouter &)>>("navigate");
        QTest::addColumn<QStringList>("stack");
        QTest::addColumn<QVariantMap>("arguments");
        using F = std::function<void(AppRouter &)>;
        const QVariantMap none;
        QTest::newRow("dashboard") << F(navigateToDashboardScreen) << QStringList{"/"} << none;
        QTest::newRow("profile") << F(navigateToProfileScreen) << QStringList{"/", "/profile"} << none;
        QTest::newRow("notifications") << F(navigateToNotificationsScreen) << QStringList{"/", "/notifications"} << none;
        QTest::newRow("upcoming") << F(navigateToAllUpcomingMeetingsScreen)
                                  << QStringList{"/", "/all-upcoming-meetings?source=meetings"} << none;
        // Builds the ports of the today page around a short-lived engine that has a fake
        // connectivity check. Engine and ports are gone when the action returns, so these rows
        // cover only what it does to the router straight away.
        const auto today = [](std::function<void(TodayPagePorts &)> act) {
            return F([act](AppRouter &r) {
                engine::EntryTable entries;
                engine::Engine engine{"main", "main", entries};
                engine.objects().put<ConnectivityCheck>(std::make_unique<FakeConnectivity>());
                TodayPagePorts ports = TodayPagePorts::of(engine, r);
                act(ports);
            });
        };
        // Without "?source=meetings", unlike the "upcoming" row above, although both open the same
        // route.
        QTest::newRow("today: show all upcoming")
            << today([](TodayPagePorts &p) { p.showAllUpcoming(); }) << QStringList{"/", "/all-upcoming-meetings"} << none;
        // openRoute takes a location that is already encoded: the stack keeps "m%201" while the
        // argument is decoded to "m 1".
        QTest::newRow("today: a meeting of the details")
            << today([](TodayPagePorts &p) { p.openRoute("/meetings/m%201"); }) << QStringList{"/", "/meetings/m%201"}
            << QVariantMap{{"meetingId", "m 1"}};
        // Pages opened without a route location are listed by locations() as the screen name in
        // angle brackets.
        QTest::newRow("today: item details")
            << today([](TodayPagePorts &p) { start(p.openItemDetails("i 1")); })
            << QStringList{"/", "<TodayItemDetailsScreen>"} << QVariantMap{{"itemUuid", "i 1"}};
        QTest::newRow("today: momentum details")
            << today([](TodayPagePorts &p) { p.openMomentumDetails(); }) << QStringList{"/", "<MomentumDetailsScreen>"} << none;
        QTest::newRow("api screen") << F([](AppRouter &r) { start(navigateToAPIScreen(r)); })
                                    << QStringList{"/", "/dev/network"} << none;
        QTest::newRow("preferences") << F([](AppRouter &r) { start(navigateToPreferenceSelectionScreen(r)); })
                                     << QStringList{"/", "/onboarding/preferences"} << none;
        QTest::newRow("registration") << F([](AppRouter &r) { start(navigateToRegistrationScreen(r)); })
                                      << QStringList{"/", "/register"} << none;
        QTest::newRow("forgot") << F([](AppRouter &r) { start(navigateToForgotPasswordScreen(r)); })
                                << QStringList{"/", "/forgot-password"} << none;
        // The dots, slash, "?", "=" and "#" of the id are all escaped, so it stays one path
        // segment and comes back unchanged after decoding. Left raw, it would split the path and
        // start a query.
        QTest::newRow("meeting id with slash and query characters")
            << F([](AppRouter &r) { start(navigateToNewDashboardScreen(r, "../x?y=1#z")); })
            << QStringList{"/", "/meetings/%2E%2E%2Fx%3Fy%3D1%23z"} << QVariantMap{{"meetingId", "../x?y=1#z"}};
        QTest::newRow("space without item") << F([](AppRouter &r) { start(navigateToSpaceDetails(r, "s 1")); })
                                            << QStringList{"/", "/spaces/space-detail/s%201/:more/"}
                                            << QVariantMap{{"spaceId", "s 1"}};
        // The enum value remove is spelled "delete" both in the location and in the argument.
        QTest::newRow("space with item")
            << F([](AppRouter &r) { start(navigateToSpaceDetails(r, "s1", MoreItemEnum::remove)); })
            << QStringList{"/", "/spaces/space-detail/s1/delete/"}
            << QVariantMap{{"spaceId", "s1"}, {"moreItem", "delete"}};
        QTest::newRow("space add meetings")
            << F([](AppRouter &r) { start(navigateToSpaceAddMeetings(r, "s/1")); })
            << QStringList{"/", "/spaces/space-add-meetings/s%2F1"} << QVariantMap{{"spaceId", "s/1"}};
        QTest::newRow("meeting files") << F([](AppRouter &r) { start(navigateToMeetingFiles(r, "m 1")); })
                                       << QStringList{"/", "/meetings/m%201/files"} << QVariantMap{{"meetingId", "m 1"}};
        // The location leaves the purpose out and the route fills in "registration". The "+" is
        // sent as %2B, so it cannot be read as a space.
        QTest::newRow("otp") << F([](AppRouter &r) { start(navigateToOtpVerificationScreen(r, "a+b@c.d")); })
                             << QStringList{"/", "/verify-otp?email=a%2Bb%40c.d"}
                             << QVariantMap{{"email", "a+b@c.d"}, {"purpose", "registration"}};
        QTest::newRow("otp for reset") << F([](AppRouter &r) { start(navigateToForgotPasswordOtpScreen(r, "a@b.c")); })
                                       << QStringList{"/", "/verify-otp?email=a%40b.c&purpose=forgotPassword"}
                                       << QVariantMap{{"email", "a@b.c"}, {"purpose", "forgotPassword"}};
        // The email is part of the location, but only the token reaches the page.
        QTest::newRow("reset") << F([](AppRouter &r) { start(navigateToResetPasswordScreen(r, "a@b.c", "t&k=1")); })
                               << QStringList{"/", "/reset-password?email=a%40b.c&token=t%26k%3D1"}
                               << QVariantMap{{"token", "t&k=1"}};
        // A fresh rig holds only the root, so replacing the top removes the root and leaves one
        // entry.
        QTest::newRow("sign in replaces the top") << F(navigateToSignInScreen) << QStringList{"/login"} << none;
        QTest::newRow("auth landing replaces the top") << F(navigateToAuthLandingScreen) << QStringList{"/auth"} << none;
        QTest::newRow("edit speakers") << F([](AppRouter &r) { start(navigateToEditSpeakersScreen(r, "m1")); })
                                       << QStringList{"/", "<EditSpeakersScreen>"} << QVariantMap{{"meetingId", "m1"}};
        QTest::newRow("live meeting") << F([](AppRouter &r) { start(navigateToLiveMeetingSessionScreen(r)); })
                                      << QStringList{"/", "<LiveMeetingScreen>"} << none;
        QTest::newRow("live calendar") << F([](AppRouter &r) { start(navigateToLiveCalendarScreen(r)); })
                                       << QStringList{"/", "<LiveCalendarScreen>"} << none;
        QTest::newRow("past meeting") << F([](AppRouter &r) { start(navigateToPastMeetingScreen(r)); })
                                      << QStringList{"/", "<PastMeetingScreen>"} << none;
        QTest::newRow("agenda") << F([](AppRouter &r) { start(navigateToAgendaTrackerScreen(r)); })
                                << QStringList{"/", "<AgendaTrackerScreen>"} << none;
        QTest::newRow("talk time") << F([](AppRouter &r) { start(navigateToTalkTimeBalanceScreen(r)); })
                                   << QStringList{"/", "<TalkTimeBalanceScreen>"} << none;
        // This opens VoiceNoteScreen as a plain page, not through the /new-voice-recorder route
        // that shows the same screen.
        QTest::newRow("voice recorder") << F([](AppRouter &r) { start(navigateToNewVoiceRecorderScreen(r)); })
                                        << QStringList{"/", "<VoiceNoteScreen>"} << none;
    }
    void navigationFunctions()
    {
        QFETCH(std::function<void(AppRouter &)>, navigate);
        QFETCH(QStringList, stack);
        QFETCH(QVariantMap, arguments);
        Rig rig;
        navigate(rig.router);
        // Compared at once, without retrying: a navigation function has to change the stack before
        // it first suspends.
        QCOMPARE(rig.router.locations(), stack);
        QCOMPARE(rig.topArguments(), arguments);
    }

    void meetingDetailsCarryTheRecord()
    {
        Rig rig;
        auto meeting = std::make_shared<CalendarMeetingDo>();
        meeting->id = "m7";
        start(navigateToMeetingDetailsScreen(rig.router, meeting));
        QCOMPARE(rig.topScreen(), QString("MeetingDetailsScreen"));
        // The meeting travels as a typed payload rather than as an argument. any_cast throws if
        // the stored type differs from CalendarMeetingPtr, and the comparison asks for the same
        // object, not an equal copy.
        QCOMPARE(std::any_cast<CalendarMeetingPtr>(rig.router.stack().last().payload), meeting);
    }

    void recorderSheet()
    {
        Rig rig;
        // The capture starts before the sheet opens, because the builder message is logged during
        // opening.
        test::LogCapture log;
        bool closed = false;
        // Sets the flag only after the awaited function finishes, which shows that its task lasts
        // as long as the sheet is open.
        [](AppRouter &r, bool &done) -> QCoro::Task<> {
            co_await navigateToNewSessionScreen(r);
            done = true;
        }(rig.router, closed);
        QVERIFY(rig.router.openSheet());
        QCOMPARE(rig.router.openSheet()->screen, QString("VoiceNoteRecorderSheet"));
        // The values are positional, so their order counts as well as their number.
        QCOMPARE(rig.router.openSheet()->arguments.value("constructionValues").toList(), (QVariantList{false, false, true}));
        const auto options = *rig.router.sheetOptions();
        QVERIFY(options.scrollControlled && !options.dismissible && !options.draggable && options.transparentBackground);
        QCOMPARE(rig.router.locations(), QStringList{"/"}); // over the stack, not in it
        QVERIFY(log.all().contains("🏗️ VoiceNoteRecorderSheet builder called"));
        QVERIFY(!log.all().contains("✅ Bottom sheet closed"));
        // With only the root on the stack a pop would report false, as goPushPop shows. True here
        // means that the pop closed the sheet.
        QVERIFY(rig.router.pop());
        // Waiting for the flag lets the coroutine run to its end, so the closing message is in the
        // log before it is checked.
        QTRY_VERIFY(closed);
        QVERIFY(log.all().contains("✅ Bottom sheet closed"));
        QVERIFY(!rig.router.openSheet());
    }

    void observersSeeNamedRoutes()
    {
        Rig rig;
        start(rig.router.push("/search"));
        start(navigateToPastMeetingScreen(rig.router)); // plain page: not reported
        rig.router.pop();                                // back to /search: reported
        rig.router.pop();                                // back to the root: reported
        navigateToSignInScreen(rig.router);              // replacement: reported
        // The trace is: root on attach, search on push, nothing for the plain page, search and
        // root on the two pops, login on the replacement. A page is thus reported again when it is
        // uncovered.
        QCOMPARE(rig.screenViews(), (QStringList{"root/RoutePage", "search/RoutePage", "search/RoutePage",
                                                 "root/RoutePage", "login/RoutePage"}));
    }

    void routeAwareHooks()
    {
        // Records the hooks in call order. It is declared before the rig and so outlives the
        // observer that is given its address.
        struct Aware : RouteAware {
            QStringList calls;
            void didPush() override { calls << "push"; }
            void didPop() override { calls << "pop"; }
            void didPushNext() override { calls << "pushNext"; }
            void didPopNext() override { calls << "popNext"; }
        } root;
        Rig rig;
        // The subscription is tied to the id of the root entry, so the hooks tell what happens to
        // that page: pushNext when another covers it, popNext when it shows again.
        rig.routeObserver->subscribe(&root, rig.router.stack().first().id);
        start(rig.router.push("/search"));
        rig.router.pop();
        rig.routeObserver->unsubscribe(&root);
        // This second push must leave no trace, so the expected list ends with the popNext from
        // before the unsubscribe.
        start(rig.router.push("/search"));
        QCOMPARE(root.calls, (QStringList{"pushNext", "popNext"}));
    }

    void logCategoryRedactsTokens()
    {
        // The rule turns on debug output for the router category, since the message under test is
        // written at that level.
        test::LogCapture log("mirel.router.debug=true");
        Rig rig;
        start(navigateToResetPasswordScreen(rig.router, "a@b.c", "SECRET-RESET"));
        log.stop();
        // Finding the push message first proves that the navigation was logged. Without it, the
        // missing token below would also pass on an empty log.
        QVERIFY(log.all().contains("push reset-password"));
        QVERIFY(!log.all().contains("SECRET-RESET"));
    }

    void contextFollowsTheView()
    {
        NavigatorKey key;
        // Built without a Rig, whose constructor attaches the view at once, to see the state
        // before that: no context and an empty stack. The fixed e-mail keeps the root from
        // redirecting to /auth.
        AppRouter router(key, [] { return std::optional<QString>("x"); });
        QVERIFY(!key.hasContext());
        QVERIFY(router.stack().isEmpty());
        router.attachView();
        QVERIFY(key.hasContext());
        QCOMPARE(router.locations(), QStringList{"/"});
        router.detachView();
        QVERIFY(!key.hasContext());
    }
};

QTEST_MAIN(RoutesTest)
#include "test_routes.moc"
