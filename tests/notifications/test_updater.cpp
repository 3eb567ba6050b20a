// The updater over the fake service's update feed: which feed offers an update (newer, same,
// older, malformed, another system, a failing feed), the set-up sequence and its retry, the
// hourly schedule on the manual clock, one notification per version per run, and the Download
// action opening only the offered https page.
#include "support/fake_url_facility.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "support/recording_notification_facility.h"
#include "tools/fake_service/appcast_routes.h"
#include "tools/fake_service/fake_service.h"
#include "wiring/desktop/appcast.h"
#include "wiring/desktop/desktop_updater_service.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

using namespace mirel;
using namespace std::chrono_literals;

namespace {

const QVersionNumber kRunning(1, 4, 2);

// One updater with a fake feed, a hand-driven clock and recording facilities around it. The
// updater is declared last on purpose: it holds a pointer to the clock and a callback into this
// rig, and members are destroyed in reverse order, so it goes before the things it uses.
struct Rig {
    fake::FakeService service;
    test::ManualClock clock;
    std::shared_ptr<test::RecordingNotificationFacility> notifications = std::make_shared<test::RecordingNotificationFacility>();
    std::shared_ptr<test::FakeUrlFacility> urls = std::make_shared<test::FakeUrlFacility>();
    QString feedSetting;
    std::unique_ptr<DesktopUpdaterService> updater;

    Rig()
    {
        // Starting comes first because the routes and the feed address below are built on the
        // running service.
        if (!service.start())
            qFatal("fake service did not start");
        fake::installAppcastRoutes(service, kRunning);
        feedSetting = feedUrl();
        DesktopUpdaterService::Dependencies deps;
        deps.clock = &clock;
        deps.notifications = notifications;
        deps.urls = urls;
        // The address is handed over as a callback, not a value, so a test can change feedSetting
        // after construction and the next initialize() sees the change. failedSetUpIsRetried
        // depends on this.
        deps.feedSetting = [this] { return feedSetting; };
        deps.runningVersion = kRunning;
        updater = std::make_unique<DesktopUpdaterService>(std::move(deps));
    }

    QString feedUrl() const { return service.baseUrl().toString() + QLatin1String(fake::kAppcastPath); }
    // Replaces the feed's answer. Earlier answers for the path are cleared first, so a failure set
    // by a test does not outlive the call. With an empty name nothing new is set and the caller
    // supplies its own answer, as feeds() does with its 503.
    void serve(const QString &fixture)
    {
        service.clearAnswers("GET", fake::kAppcastPath);
        if (!fixture.isEmpty()) {
            fake::Answer answer;
            answer.body = fake::appcastFixture(fixture, kRunning);
            answer.contentType = "application/rss+xml";
            service.on("GET", fake::kAppcastPath, answer);
        }
    }
    // Counts requests whatever they were answered with: a check that got a 500 is included.
    int feedRequests() const { return int(service.requestsTo("GET", fake::kAppcastPath).size()); }
    QStringList titles() const
    {
        QStringList out;
        for (const auto &r : notifications->posted)
            out << r.title;
        return out;
    }
    // Runs one hourly turn and waits for its check.
    void nextHour()
    {
        // The spy exists before the clock moves, so a check that ends during advance() is counted
        // as well. On a timeout the macro returns from this helper only; the calling test goes on
        // with the failure recorded.
        QSignalSpy checked(updater.get(), &DesktopUpdaterService::checked);
        clock.advance(DesktopUpdaterService::kCheckInterval);
        QTRY_COMPARE(checked.size(), 1);
    }
};

// Starts the set-up coroutine and keeps the event loop turning until it completes. True means that
// initialize() came back within 10 s, not that set-up succeeded: a refused feed address also gives
// true, so callers look at isInitialized() themselves.
bool initialize(DesktopUpdaterService &updater)
{
    bool done = false;
    // The updater and the flag are parameters and not captures. The lambda object is a temporary
    // that is gone after this statement, while the coroutine may still be suspended; captures
    // would then dangle, but parameters are kept in the coroutine frame.
    [](DesktopUpdaterService &u, bool &d) -> QCoro::Task<> {
        co_await u.initialize();
        d = true;
    }(updater, done);
    return QTest::qWaitFor([&] { return done; }, 10000);
}

} // namespace

class TestUpdater : public QObject {
    Q_OBJECT

private slots:
    void feeds_data();
    void feeds();
    void itemRules_data();
    void itemRules();
    void feedAddresses_data();
    void feedAddresses();
    void setUpRunsOnceAndChecksHourly();
    void failedSetUpIsRetried();
    void downloadOpensOnlyTheOfferedPage();
    void fixturesAreChosenThroughTheAnswersRoute();
};

// The log column holds text that must appear in the captured log. Where it is empty, feeds() does
// not look at the log and checks just that nothing was posted.
void TestUpdater::feeds_data()
{
    QTest::addColumn<QString>("fixture");   // empty: the feed answers 503
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("log");
    QTest::newRow("newer") << "appcast-newer" << QStringList{"Mirel 1.5.0 is available"} << "Update available: 1.5.0";
    QTest::newRow("same") << "appcast-same" << QStringList{} << "";
    QTest::newRow("older") << "appcast-older" << QStringList{} << "";
    QTest::newRow("another system") << "appcast-other-system" << QStringList{} << "";
    QTest::newRow("malformed") << "appcast-malformed" << QStringList{} << "Update check failed: the feed is not well-formed";
    QTest::newRow("feed down") << "" << QStringList{} << "Update check failed: the feed answered 503";
}

void TestUpdater::feeds()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, titles);
    QFETCH(QString, log);
    Rig rig;
    rig.serve(fixture);
    // This has to come after serve(), which clears the answers for the path.
    if (fixture.isEmpty())
        rig.service.on("GET", fake::kAppcastPath, fake::Answer::failure(503));
    test::LogCapture capture;
    QVERIFY(initialize(*rig.updater));
    QVERIFY(rig.updater->isInitialized());   // a failed check is no failed set-up
    // The first check is part of set-up: its one request is already counted when initialize()
    // completes, without any turn of the clock.
    QCOMPARE(rig.feedRequests(), 1);
    QCOMPARE(rig.titles(), titles);
    if (!log.isEmpty())
        QVERIFY2(capture.all().contains(log), qPrintable(capture.all()));
    if (!titles.isEmpty()) {
        const auto &posted = rig.notifications->posted[0];
        QCOMPARE(posted.id, DesktopUpdaterService::kNotificationId);
        QCOMPARE(posted.body, "A new version is ready to download.");
        QCOMPARE(posted.actions.size(), 1);
        QCOMPARE(posted.actions[0].title, "Download");
        // The payload carries the page that the Download action later opens, so the link must come
        // through from the feed unchanged.
        QCOMPARE(posted.payload, "https://downloads.mirel.example/linux/1.5.0/mirel.tar.gz");
    }
}

void TestUpdater::itemRules_data()
{
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<QString>("chosen");   // version, or empty
    auto item = [](const char *body) { return QByteArray("<item>") + body + "</item>"; };
    // The chosen version is printed without trailing zeros, so 1.10.0 reads 1.10. It also beats
    // 1.4.2 because segments compare as numbers: 10 is more than 4, though "1.10" sorts before
    // "1.4" as text.
    QTest::newRow("any prefix, matched by namespace")
        << item("<link>https://d.example/a</link><x:version>1.10.0</x:version><x:os>linux</x:os>") << "1.10";
    QTest::newRow("another namespace's version is not ours")
        << item("<link>https://d.example/a</link><y:version xmlns:y=\"urn:other\">9.0</y:version>") << "";
    QTest::newRow("no system means every system") << item("<link>https://d.example/a</link><x:version>2.0</x:version>") << "2";
    // Were the build number used, 900 would win and be printed. The expected 1.4.3 shows that the
    // short version is both compared with 1.4.2 and reported.
    QTest::newRow("short version wins over build") << item("<link>https://d.example/a</link><x:version>900</x:version>"
                                                          "<x:shortVersionString>1.4.3</x:shortVersionString>")
                                                   << "1.4.3";
    QTest::newRow("an http link is never offered") << item("<link>http://d.example/a</link><x:version>3.0</x:version>") << "";
    // 1.9.1 stands after 1.6 and before 1.7, so taking the first or the last item would give a
    // different result.
    QTest::newRow("newest of several, whatever the order")
        << item("<link>https://d.example/a</link><x:version>1.6</x:version>")
               + item("<link>https://d.example/b</link><x:version>1.9.1</x:version>")
               + item("<link>https://d.example/c</link><x:version>1.9.1</x:version><x:os>windows</x:os>")
               + item("<link>https://d.example/c</link><x:version>1.7</x:version>")
        << "1.9.1";
    QTest::newRow("1.4.2.0 is the running version") << item("<link>https://d.example/a</link><x:version>1.4.2.0</x:version>") << "";
}

void TestUpdater::itemRules()
{
    QFETCH(QByteArray, items);
    QFETCH(QString, chosen);
    // Binds the prefix x, which the rows use, to the appcast namespace. The parser has to go by
    // the namespace, as the prefix is an arbitrary choice of the feed.
    const QByteArray xml = "<rss version=\"2.0\" xmlns:x=\"https://mirel.app/xml-namespaces/appcast\"><channel>" + items
        + "</channel></rss>";
    // Parsing and choosing are called directly here, without a service or an updater, so a failing
    // row points at these two functions.
    const auto update = newestUpdate(parseAppcast(xml), kRunning);
    QCOMPARE(update ? update->version.toString() : QString(), chosen);
}

void TestUpdater::feedAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("https") << "https://updates.mirel.example/appcast.xml" << true;
    // Plain http is accepted where the host is this machine; the same scheme and file name on
    // another host is refused two rows down.
    QTest::newRow("http on loopback") << "http://127.0.0.1:8123/appcast.xml" << true;
    QTest::newRow("http on localhost") << "http://localhost:8123/appcast.xml" << true;
    QTest::newRow("http elsewhere") << "http://updates.mirel.example/appcast.xml" << false;
    QTest::newRow("user info") << "https://me:pw@updates.mirel.example/appcast.xml" << false;
    QTest::newRow("file") << "file:///tmp/appcast.xml" << false;
    QTest::newRow("empty") << "" << false;
}

void TestUpdater::feedAddresses()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(updateFeedAddress(text).has_value(), accepted);
}

// Follows the request count through one run: 1 after set-up, 2 after an hour with the same feed, 3
// after a failing hour, 4 after the feed recovers. The notification count stays at 1 throughout.
void TestUpdater::setUpRunsOnceAndChecksHourly()
{
    Rig rig;
    rig.serve("appcast-newer");
    QVERIFY(initialize(*rig.updater));
    QVERIFY(initialize(*rig.updater));   // a second call does nothing
    QCOMPARE(rig.feedRequests(), 1);
    QVERIFY(rig.updater->isScheduled());

    // Each hour checks again; the same version is announced once per run.
    rig.nextHour();
    QCOMPARE(rig.feedRequests(), 2);
    QCOMPARE(rig.titles(), QStringList{"Mirel 1.5.0 is available"});

    // A failing hour is only logged; the next one reads the feed again.
    rig.service.clearAnswers("GET", fake::kAppcastPath);
    rig.service.on("GET", fake::kAppcastPath, fake::Answer::failure(500));
    rig.nextHour();
    QCOMPARE(rig.feedRequests(), 3);
    // Also drops the 500 set above, so the next hour gets a well-formed feed again.
    rig.serve("appcast-same");
    rig.nextHour();
    QCOMPARE(rig.feedRequests(), 4);
    QCOMPARE(rig.notifications->posted.size(), 1);
}

void TestUpdater::failedSetUpIsRetried()
{
    Rig rig;
    const QString good = rig.feedSetting;
    test::LogCapture capture;
    // The two refusals differ: no address at all, and an address with a scheme that is not allowed
    // for its host. After both, initialize() has completed but left neither the initialized state
    // nor a schedule behind, which is what makes another attempt possible.
    for (const QString &bad : {QString(), QStringLiteral("http://updates.mirel.example/appcast.xml")}) {
        rig.feedSetting = bad;
        QVERIFY(initialize(*rig.updater));
        QVERIFY(!rig.updater->isInitialized());
        QVERIFY(!rig.updater->isScheduled());
    }
    QVERIFY(capture.all().contains("Updater not started: no update feed address"));
    QVERIFY(capture.all().contains("Updater not started: the update feed address must be https"));
    // The address is judged before it is used, so neither refused attempt reached the feed.
    QCOMPARE(rig.feedRequests(), 0);

    rig.feedSetting = good;
    QVERIFY(initialize(*rig.updater));
    QVERIFY(rig.updater->isInitialized());
    QCOMPARE(rig.feedRequests(), 1);
    rig.nextHour();
    QCOMPARE(rig.feedRequests(), 2);   // one schedule, not one per attempt
}

void TestUpdater::downloadOpensOnlyTheOfferedPage()
{
    Rig rig;
    rig.serve("appcast-newer");
    QVERIFY(initialize(*rig.updater));
    // value(0) gives an empty entry when nothing was posted, where an index would run past the
    // end; the checks below then fail in the ordinary way.
    const auto &posted = rig.notifications->posted.value(0);
    const int id = DesktopUpdaterService::kNotificationId;
    // Three responses with one thing wrong in turn: the action, the notification id, the payload.
    // None may open a page.
    rig.notifications->respond(id, "snooze", posted.payload);
    rig.notifications->respond(1001, "DOWNLOAD", posted.payload);
    rig.notifications->respond(id, "DOWNLOAD", "javascript:alert(1)");
    QCOMPARE(rig.urls->opened, QList<QUrl>{});
    rig.notifications->respond(id, "DOWNLOAD", posted.payload);
    rig.notifications->respond(id, "", posted.payload);   // a click on the notification itself
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(rig.urls->opened, (QList<QUrl>{QUrl(posted.payload), QUrl(posted.payload)}));
}

// As tools outside the process choose a feed: by fixture name on the answers route.
void TestUpdater::fixturesAreChosenThroughTheAnswersRoute()
{
    Rig rig;
    QNetworkAccessManager network;
    // The service answers from this same thread's event loop, so the wait has to keep that loop
    // running. The spy is made before control returns to the loop and cannot miss the signal. On a
    // timeout the status attribute is unset and reads as 0, which matches neither expected code.
    auto post = [&](const QByteArray &body) {
        QNetworkRequest request(QUrl(rig.service.baseUrl().toString() + "/_fake/answers"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = network.post(request, body);
        QSignalSpy done(reply, &QNetworkReply::finished);
        done.wait(5000);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    };
    // An unknown fixture name is refused when it is posted, not later when the feed is read.
    QCOMPARE(post(R"({"method":"GET","path":"/appcast.xml","fixture":"appcast-nope"})"), 400);
    QCOMPARE(post(R"({"method":"GET","path":"/appcast.xml","fixture":"appcast-newer"})"), 200);
    QVERIFY(initialize(*rig.updater));
    QCOMPARE(rig.titles(), QStringList{"Mirel 1.5.0 is available"});
}

QTEST_MAIN(TestUpdater)
#include "test_updater.moc"
