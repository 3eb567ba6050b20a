// Deep links: reading share ids and targets from links, redeeming share ids with the service
// (the real REST client against the fake service), and what waits for a context or a sign-in.
#include "../api/api_rig.h"
#include "data/datasource/local/app_model.h"
#include "engine/engine.h"
#include "engine/facilities/link_facility.h"
#include "engine/facilities/window_facility.h"
#include "ground/analytics/app_analytics.h"
#include "ground/utils/network_log.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/deep_link_parsing.h"
#include "presentation/navigation/global_members.h"
#include "support/log_capture.h"
#include "wiring/root/my_app_state.h"

#include <QtTest>

using namespace mirel;

namespace {

// The main engine's deep-link handling over the real REST client and the fake service's demo data.
struct LinkRig {
    test::ApiRig api;
    engine::EntryTable entries;
    engine::Engine engine{"main", "main", entries};
    AppModel *model = nullptr;
    LocalAnalyticsSink *sink = nullptr;
    std::shared_ptr<engine::LinkFacility> links = std::make_shared<engine::LinkFacility>();
    std::unique_ptr<MyAppState> state;

    explicit LinkRig(bool signedIn, bool withContext = true, std::optional<QString> initialLink = std::nullopt)
    {
        auto &objects = engine.objects();
        model = objects.put(std::make_unique<AppModel>(std::make_unique<MemoryKeyValueStore>(),
                                                       std::make_unique<MemorySecretStore>()));
        test::await(model->init());
        if (signedIn)
            signIn();
        objects.put(std::move(api.rest));
        objects.put<ApiStore>(std::make_unique<InMemoryApiStore>());
        auto analytics = std::make_unique<LocalAnalyticsSink>();
        sink = analytics.get();
        objects.put(std::make_unique<AppAnalytics>(std::move(analytics)));
        links->setInitialLink(initialLink);
        objects.put(std::make_unique<engine::PlatformFacilities>(engine::PlatformFacilities{{}, {}, links}));
        state = MyAppState::create(engine);
        state->initState();
        if (withContext)
            attachView();
    }
    void attachView() { router().attachView(); }
    void signIn()
    {
        AppToken token;
        token.accessToken = QString::fromLatin1(fake::kDemoAccessToken);
        token.accessTokenExpiresAt = "2099-01-01T00:00:00";
        test::await(model->saveAppToken(token));
        UserDo user;
        user.email = "dana@demo.mirel.example";
        test::await(model->saveUser(user));
    }
    AppRouter &router() { return AppRouter::of(engine); }
    GlobalMembers &globals() { return GlobalMembers::of(engine); }
    int shareRequests() const { return int(api.service.requestsTo("/meetings/shared-meeting").size()); }
    std::optional<Json> event(const QString &name) const
    {
        const auto found = sink->events(name);
        if (found.isEmpty())
            return std::nullopt;
        return found.last().parameters.value_or(Json());
    }
};

} // namespace

class DeepLinksTest : public QObject {
    Q_OBJECT
private slots:
    void shareIds_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("shareId"); // empty: none
        QTest::newRow("path") << "mirelapp://x/share/share-1" << "share-1";
        QTest::newRow("web path, trailing slash") << "https://app.mirel.example/share/share-1/" << "share-1";
        QTest::newRow("share with nothing after") << "https://h/share" << "";
        QTest::newRow("share with an empty segment after") << "https://h/share//x" << "";
        QTest::newRow("two share segments: the first wins") << "https://h/share/a/share/b" << "a";
        QTest::newRow("path segment decoded and trimmed") << "https://h/share/%20a%2Fb%20" << "a/b";
        QTest::newRow("fragment path") << "https://h/#/share/f1?x=1" << "f1";
        QTest::newRow("fragment query without a leading slash") << "https://h/#go?share-id=f2" << "f2";
        QTest::newRow("fragment without a query") << "https://h/#go" << "";
        QTest::newRow("share-id") << "https://h/open?share-id=%20q1%20" << "q1";
        QTest::newRow("share_id") << "https://h/open?share_id=q2" << "q2";
        QTest::newRow("empty share-id hides share_id") << "https://h/open?share-id=&share_id=q3" << "";
        QTest::newRow("url parameter") << "https://h/open?url=https%3A%2F%2Fo.example%2Fshare%2Fu1" << "u1";
        QTest::newRow("url parameter without a share path") << "https://h/open?url=https%3A%2F%2Fo.example%2Fx" << "";
        QTest::newRow("meeting link") << "mirelapp://x/meetings/m1" << "";
    }
    void shareIds()
    {
        QFETCH(QString, link);
        QFETCH(QString, shareId);
        QCOMPARE(deeplink::extractShareIdFromUri(deeplink::parseLink(link)).value_or(QString()), shareId);
    }

    void targets_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target"); // empty: none
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::newRow("meeting") << "mirelapp://x/meetings/m1" << "/meetings/m1" << "MobileMeetingInsightsScreen"
                                 << QVariantMap{{"meetingId", "m1"}};
        QTest::newRow("meeting files still open the meeting") << "mirelapp://x/meetings/m1/files" << "/meetings/m1"
                                                              << "MobileMeetingInsightsScreen"
                                                              << QVariantMap{{"meetingId", "m1"}};
        QTest::newRow("meeting id escapes decoded once") << "mirelapp://x/meetings/a%2Fb%3Fc" << "/meetings/a%2Fb%3Fc"
                                                         << "MobileMeetingInsightsScreen"
                                                         << QVariantMap{{"meetingId", "a/b?c"}};
        QTest::newRow("meeting in the fragment") << "https://h/#/meetings/m2" << "/meetings/m2"
                                                 << "MobileMeetingInsightsScreen" << QVariantMap{{"meetingId", "m2"}};
        QTest::newRow("space opens the space page") << "mirelapp://x/spaces/s1" << "/spaces/space-detail/s1/:more/"
                                                    << "SpaceDetails" << QVariantMap{{"spaceId", "s1"}};
        QTest::newRow("space without id") << "mirelapp://x/spaces/" << "" << "" << QVariantMap{};
        QTest::newRow("chat alone does nothing") << "mirelapp://x/chat" << "" << "" << QVariantMap{};
        QTest::newRow("chat") << "mirelapp://x/chat/c%201" << "/chat/c%201" << "ChatScreen" << QVariantMap{{"chatId", "c 1"}};
        QTest::newRow("profile") << "mirelapp://x/profile" << "/profile" << "ProfileScreen" << QVariantMap{};
        QTest::newRow("profile section") << "mirelapp://x/profile?section=calendar" << "/profile?section=calendar"
                                         << "ProfileScreen" << QVariantMap{{"section", "calendar"}};
        QTest::newRow("profile section with & and =") << "mirelapp://x/profile/?section=a%26b%3Dc"
                                                      << "/profile?section=a%26b%3Dc" << "ProfileScreen"
                                                      << QVariantMap{{"section", "a&b=c"}};
        QTest::newRow("profile section in the fragment is not seen") << "https://h/#/profile?section=x" << "/profile"
                                                                     << "ProfileScreen" << QVariantMap{};
        QTest::newRow("anything else") << "mirelapp://x/somewhere" << "" << "" << QVariantMap{};
    }
    void targets()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(QString, screen);
        QFETCH(QVariantMap, arguments);
        const auto found = deeplink::targetPathOf(deeplink::parseLink(link));
        QCOMPARE(found.value_or(QString()), target);
        if (target.isEmpty())
            return;
        // The screen gets exactly the link's text.
        NavigatorKey key;
        AppRouter router(key, [] { return std::optional<QString>("x"); });
        router.go(target);
        QCOMPARE(router.stack().last().screen, screen);
        QCOMPARE(router.stack().last().arguments, arguments);
    }

    // The id comes from the service: whatever it holds stays one path segment of the address,
    // and reading the address back gives the same id.
    void shareAddress_data()
    {
        QTest::addColumn<QString>("shareId");
        QTest::addColumn<QString>("address");
        QTest::newRow("plain") << "abc" << "https://app.mirel.example/share/abc";
        QTest::newRow("dashes and underscores") << "a-B_9" << "https://app.mirel.example/share/a-B_9";
        QTest::newRow("path, query and fragment characters")
            << "x/../y?z=1#f" << "https://app.mirel.example/share/x%2F%2E%2E%2Fy%3Fz%3D1%23f";
        QTest::newRow("space and non-ASCII") << "a b\u00e9" << "https://app.mirel.example/share/a%20b%C3%A9";
    }
    void shareAddress()
    {
        QFETCH(QString, shareId);
        QFETCH(QString, address);
        const QString built = deeplink::buildShareUrl("app.mirel.example", shareId);
        QCOMPARE(built, address);
        QCOMPARE(deeplink::extractShareIdFromUri(deeplink::parseLink(built)), std::optional<QString>(shareId));
    }

    void redemption_data()
    {
        QTest::addColumn<QString>("shareId");
        QTest::addColumn<QStringList>("locations");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("resolved");
        QTest::newRow("resolved") << "share-demo-meeting-2" << QStringList{"/meetings/demo-meeting-2"}
                                  << "[DeepLink] Path-based" << true;
        QTest::newRow("camel-case meeting id") << "share-camel" << QStringList{} << "" << true;
        QTest::newRow("not found") << "share-nope" << QStringList{"/"}
                                   << "[DeepLink] Failed to access shared meeting: <redacted>" << false;
        QTest::newRow("blank meeting id") << "share-blank" << QStringList{"/"}
                                          << "[DeepLink] No meeting ID in response for share: <redacted>" << false;
    }
    void redemption()
    {
        QFETCH(QString, shareId);
        QFETCH(QStringList, locations);
        QFETCH(QString, line);
        QFETCH(bool, resolved);
        test::LogCapture log;
        LinkRig rig(true);
        rig.links->deliverLink("mirelapp://x/share/" + shareId);
        QTRY_COMPARE(rig.shareRequests(), 1);
        QTRY_VERIFY(!rig.globals().pendingShareId);
        QTRY_VERIFY(!rig.state->isHandlingSharedMeeting());
        if (!locations.isEmpty())
            QTRY_COMPARE(rig.router().locations(), locations);
        else
            QTRY_VERIFY(rig.router().locations().first().startsWith("/meetings/"));
        if (!line.isEmpty() && !resolved)
            QVERIFY2(log.all().contains(line), qPrintable(log.all()));
        const auto body = Json::parse(rig.api.service.requestsTo("/meetings/shared-meeting").first().body.toStdString());
        QCOMPARE(QString::fromStdString(body.at("share_id").get<std::string>()), shareId);
        QVERIFY2(!log.all().contains(shareId), qPrintable(log.all())); // a share id opens the meeting to anyone
        QCOMPARE(rig.event("deep_link_received")->dump(), Json({{"deep_link_url", "/share/<redacted>"},
                                                                {"platform", "unknown"}})
                                                              .dump());
        QCOMPARE(rig.event("deep_link_resolved").has_value(), resolved);
        if (resolved)
            QCOMPARE(rig.event("deep_link_resolved")->dump(), Json({{"share_id", "<redacted>"}}).dump());
    }

    // Every link is logged through the redaction: the path stays readable, no token, code,
    // secret or share id reaches any line, wherever in the link it sits.
    void linksAreLoggedWithoutSecrets_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("logged");   // the redacted link as the log shows it
        QTest::addColumn<QStringList>("secrets");
        QTest::newRow("reset token") << "mirelapp://x/reset-password?token=tok-S3CRET&lang=en"
                                     << "mirelapp://x/reset-password?token=<redacted>&lang=en" << QStringList{"tok-S3CRET"};
        QTest::newRow("sign-in return") << "mirel://oauth-callback?code=c0de-S3CRET&state=st"
                                        << "mirel://oauth-callback?code=<redacted>&state=st" << QStringList{"c0de-S3CRET"};
        QTest::newRow("share path") << "mirelapp://x/share/sh-S3CRET" << "mirelapp://x/share/<redacted>"
                                    << QStringList{"sh-S3CRET"};
        QTest::newRow("share query") << "mirelapp://x/open?share-id=sh-S3CRET" << "mirelapp://x/open?share-id=<redacted>"
                                     << QStringList{"sh-S3CRET"};
        QTest::newRow("share in fragment") << "mirelapp://x/#/share/sh-S3CRET" << "mirelapp://x/#/share/<redacted>"
                                           << QStringList{"sh-S3CRET"};
        QTest::newRow("share in a nested link")
            << "mirelapp://x/?url=https%3A%2F%2Fapp.example%2Fshare%2Fsh-S3CRET%3Faccess_token%3Dtk-S3CRET"
            << "mirelapp://x/?url=https://app.example/share/<redacted>?access_token=<redacted>"
            << QStringList{"sh-S3CRET", "tk-S3CRET"};
        QTest::newRow("user info") << "https://ann:pw-S3CRET@app.example/meetings/m1?Client_Secret=cs-S3CRET"
                                   << "https://app.example/meetings/m1?Client_Secret=<redacted>"
                                   << QStringList{"pw-S3CRET", "cs-S3CRET"};
    }
    void linksAreLoggedWithoutSecrets()
    {
        QFETCH(QString, link);
        QFETCH(QString, logged);
        QFETCH(QStringList, secrets);
        QCOMPARE(redactedLink(link), logged);

        test::LogCapture log;
        LinkRig rig(true, false, link); // as the launch link
        rig.links->deliverLink(link);   // and as one relayed later
        QTRY_VERIFY(log.all().contains("[DeepLink] Stream link received: " + logged));
        QTRY_VERIFY(log.all().contains("[DeepLink] Processing incoming link: " + logged));
        QVERIFY(log.all().contains("[DeepLink] Initial link detected: " + logged));
        QTest::qWait(50);
        for (const QString &secret : secrets) {
            QVERIFY2(!log.all().contains(secret), qPrintable(log.all()));
            QVERIFY2(!QString::fromStdString(rig.event("deep_link_received")->dump()).contains(secret), qPrintable(secret));
        }
    }

    void oneRedemptionAtATime()
    {
        LinkRig rig(true);
        rig.links->deliverLink("mirelapp://x/share/share-demo-meeting-1");
        rig.links->deliverLink("mirelapp://x/share/share-demo-meeting-2");
        QTRY_VERIFY(!rig.state->isHandlingSharedMeeting());
        QTRY_COMPARE(rig.router().locations(), QStringList{"/meetings/demo-meeting-1"});
        QTest::qWait(100);
        QCOMPARE(rig.shareRequests(), 1);
    }

    void signedOutShareWaitsForSignIn()
    {
        test::LogCapture log;
        LinkRig rig(false);
        rig.links->deliverLink("mirelapp://x/share/share-demo-meeting-2");
        QTRY_VERIFY(log.all().contains("[DeepLink] User not authenticated, share will be handled after login"));
        QTest::qWait(100);
        QCOMPARE(rig.shareRequests(), 0);
        QCOMPARE(rig.globals().pendingShareId, std::optional<QString>("share-demo-meeting-2"));

        rig.signIn(); // a sign-in stores a token and a user
        QTRY_COMPARE(rig.shareRequests(), 1);
        QTRY_COMPARE(rig.router().locations(), QStringList{"/meetings/demo-meeting-2"});
    }

    void pathWaitsForContextAndSignIn()
    {
        test::LogCapture log;
        LinkRig rig(false, false, QStringLiteral("mirelapp://x/chat/c1?id=legacy-7"));
        QTRY_VERIFY(log.all().contains("[DeepLink] No context, storing pending path: /chat/c1"));
        QVERIFY(log.all().contains("[DeepLink] Initial link detected: mirelapp://x/chat/c1?id=legacy-7"));
        QCOMPARE(rig.globals().deepLinkMeetingId, std::optional<QString>("legacy-7"));
        rig.attachView();
        QTest::qWait(50);
        QCOMPARE(rig.globals().pendingDeepLinkPath, std::optional<QString>("/chat/c1")); // nobody signed in
        rig.signIn();
        QTRY_COMPARE(rig.router().locations(), QStringList{"/chat/c1"});
        QVERIFY(!rig.globals().pendingDeepLinkPath);
    }

    void pathWaitsForTheViewWhenSignedIn()
    {
        LinkRig rig(true, false);
        rig.links->deliverLink("mirelapp://x/meetings/m9");
        QTRY_COMPARE(rig.globals().pendingDeepLinkPath, std::optional<QString>("/meetings/m9"));
        rig.attachView();
        QTRY_COMPARE(rig.router().locations(), QStringList{"/meetings/m9"});
    }

    void failureIsReportedCut()
    {
        NavigatorKey key;
        AppRouter router(key, [] { return std::optional<QString>("x"); });
        router.attachView();
        EventBus bus;
        GlobalMembers globals(bus);
        LocalAnalyticsSink *sink = nullptr;
        auto owned = std::make_unique<LocalAnalyticsSink>();
        sink = owned.get();
        AppAnalytics analytics(std::move(owned));
        const std::string longError(150, 'e');
        MyAppState::Dependencies deps;
        deps.router = &router;
        deps.globals = &globals;
        deps.analytics = &analytics;
        deps.isAuthenticated = [] { return true; };
        deps.accessSharedMeeting = [longError](QString) -> QCoro::Task<RestCallback> {
            throw std::runtime_error(longError);
            co_return RestCallback{};
        };
        MyAppState state(deps);
        test::LogCapture log;
        test::await(state.handleIncomingLink("mirelapp://x/share/s1"));
        QVERIFY(log.all().contains(QString::fromStdString("[DeepLink] Error accessing shared meeting: " + longError)));
        const auto events = sink->events("deep_link_failed");
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().parameters->at("error_message").get<std::string>(), std::string(100, 'e'));
        QVERIFY(!globals.pendingShareId);
        QVERIFY(!state.isHandlingSharedMeeting());
    }
};

QTEST_MAIN(DeepLinksTest)
#include "test_deep_links.moc"
