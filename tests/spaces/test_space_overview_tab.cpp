// The overview tab of a space page: which face an answer gets, the momentum card's relative
// time, the board sections' detail lines and their "View all" / "View less", the recent meetings
// opening their page, the demo service's two shapes of overview, and the tab drawn offscreen.
#include "data/network/dio_api_client.h"
#include "fake_spaces_repository.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"
#include "ground/di/service_locator.h"
#include "presentation/navigation/app_router.h"
#include "presentation/spaces/space_overview_tab.h"
#include "spaces_rig.h"
#include "support/kit_harness.h"
#include "support/manual_clock.h"
#include "tools/fake_service/demo_routes.h"
#include "wiring/router/dev_paths.h"
#include "wiring/router/page_table.h"

#include <QQuickItem>
#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;

namespace {

// Wednesday 5 March 2025, noon UTC (the tests run with TZ=UTC).
const QDateTime kNow(QDate(2025, 3, 5), QTime(12, 0), Qt::UTC);

// Items are numbered from 1 while rows are indexed from 0, so "Task 4" is the title of row 3. All
// share one owner and one meeting date, Monday 3 March 2025, two days before kNow, which is why
// their detail lines end in "Mon".
Json items(const char *prefix, int count)
{
    Json out = Json::array();
    for (int i = 1; i <= count; ++i)
        out.push_back(Json{{"title", std::string(prefix) + " " + std::to_string(i)},
                           {"owner", "Sam"},
                           {"meeting_date", "2025-03-03T15:00:00Z"}});
    return out;
}

// Ids run m1, m3, m4 and so on, but the second is "a/b ?": a slash, a space and a question mark
// would each break a route path if the id were not encoded. The card at index 2 therefore has the
// id "m3".
Json meetings(int count)
{
    Json out = Json::array();
    for (int i = 1; i <= count; ++i)
        out.push_back(Json{{"id", i == 2 ? std::string("a/b ?") : "m" + std::to_string(i)},
                           {"title", "Sync " + std::to_string(i)},
                           {"start_time", "2025-03-03T15:00:00Z"},
                           {"end_time", "2025-03-03T15:30:00Z"},
                           {"attendees", Json::array({"a@x.example", "b@x.example"})}});
    return out;
}

// An overview of space "s1" with that many items in each list.
Json overviewWith(int board, int decisions, int risks, int recent)
{
    // The update time is exactly 48 hours before kNow, so the card reads "2 days ago", and a
    // momentum bar of 40 is drawn as "+40% momentum". Tests that compare those texts depend on
    // these values.
    return Json{{"id", "s1"},
                {"last_updated_at", "2025-03-03T12:00:00Z"},
                {"space_moment", {{"momentum_bar", 40}, {"momentum_status", "rising"}, {"drivers", {"Launch date agreed"}}}},
                {"space_overview",
                 {{"execution_board", items("Task", board)},
                  {"decisions", items("Decision", decisions)},
                  {"risks_open_questions", items("Risk", risks)},
                  {"recent_meetings", meetings(recent)}}}};
}

// A tab over an in-memory repository answering `overview` (the id alone when null).
struct TabFixture {
    // Members are built in this order and destroyed in reverse. The repository needs the clock and
    // the observer needs the connectivity, so each follows what it uses. The model comes last, so
    // it goes first, while everything handed to it still exists.
    ManualClock clock{kNow};
    FakeSpacesRepository repo{clock};
    AppAnalytics analytics{std::make_unique<LocalAnalyticsSink>()};
    FakeConnectivity connectivity;
    NetworkObserver network{connectivity};
    QStringList opened;
    std::unique_ptr<SpaceOverviewTabModel> model;

    explicit TabFixture(const Json &overview = Json())
    {
        // A default-constructed Json is null, and then the fake repository keeps the answer it was
        // built with.
        if (!overview.is_null())
            repo.overview = SpaceOverviewResponse::fromJson(overview);
    }
    // Creating the model is what sends the request, so this is kept apart from the constructor: a
    // test sets latency or failures on the repository first and then calls open(). Without latency
    // the answer is already in place on return. The reference belongs to the fixture, and a second
    // call would replace the model behind it.
    SpaceOverviewTabModel &open()
    {
        SpaceOverviewTabPorts ports;
        // Taps are written down instead of navigating, so a test can compare the meeting ids in
        // the order they were opened.
        ports.openMeeting = [this](const QString &id) { opened << id; };
        model = std::make_unique<SpaceOverviewTabModel>(repo, analytics, network, clock, std::move(ports),
                                                        QStringLiteral("s1"));
        return *model;
    }
};

// A section that is not there gives an empty map, whose "rows" read as an empty list and whose
// "showToggle" reads as false. A missing section thus shows up as a failed comparison in the
// caller and not as a crash.
QVariantMap section(const SpaceOverviewTabModel &model, const QString &key)
{
    for (const QVariant &s : model.sections())
        if (s.toMap().value("key").toString() == key)
            return s.toMap();
    return {};
}

// Keeps the model's order, so comparing the result checks both which sections exist and how they
// are arranged.
QStringList sectionKeys(const SpaceOverviewTabModel &model)
{
    QStringList out;
    for (const QVariant &s : model.sections())
        out << s.toMap().value("key").toString();
    return out;
}

QStringList rowTitles(const QVariantMap &section)
{
    QStringList out;
    for (const QVariant &r : section.value("rows").toList())
        out << r.toMap().value("title").toString();
    return out;
}

QString text(QQuickItem *item) { return item ? item->property("text").toString() : QStringLiteral("<none>"); }

} // namespace

class SpaceOverviewTabTest : public QObject {
    Q_OBJECT
private slots:
    // The face of a loaded overview: only a payload whose four lists are all empty is "not
    // available"; no payload at all shows the momentum card alone.
    void availability_data()
    {
        QTest::addColumn<QByteArray>("payload"); // the overview's remaining keys, as JSON
        QTest::addColumn<QString>("face");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<int>("recent");

        // With no payload the tab cannot say that there is nothing to summarise, so the face is
        // "sections" with no section in it. The next rows differ from this one just by having a
        // payload object.
        QTest::newRow("no payload") << QByteArray("{}") << "sections" << QStringList{} << 0;
        QTest::newRow("all four empty")
            << QByteArray(R"({"space_overview":{"execution_board":[],"decisions":[],"risks_open_questions":[],"recent_meetings":[]}})")
            << "empty" << QStringList{} << 0;
        QTest::newRow("empty object counts as all empty") << QByteArray(R"({"space_overview":{}})") << "empty"
                                                          << QStringList{} << 0;
        QTest::newRow("the older key, all empty") << QByteArray(R"({"space_detail":{"decisions":[]}})") << "empty"
                                                  << QStringList{} << 0;
        // An array in place of the object is treated as if the key were absent, hence "sections"
        // and not "empty".
        QTest::newRow("a payload that is not an object is ignored")
            << QByteArray(R"({"space_overview":[]})") << "sections" << QStringList{} << 0;
        QTest::newRow("one risk") << QByteArray(R"({"space_overview":{"risks_open_questions":[{"title":"r"}]}})")
                                  << "sections" << QStringList{"risks"} << 0;
        // Recent meetings have no entry in sections(), yet one of them is enough to keep the face
        // from being "empty".
        QTest::newRow("recent meetings only")
            << QByteArray(R"({"space_overview":{"recent_meetings":[{"id":"m1"}]}})") << "sections" << QStringList{} << 1;
        // The payload names the lists in another order than the one expected, so the order of the
        // sections comes from the model. The items are empty objects: an item without any field
        // still counts and brings its section up.
        QTest::newRow("every list, in order")
            << QByteArray(R"({"space_overview":{"risks_open_questions":[{}],"decisions":[{}],"execution_board":[{}]}})")
            << "sections" << QStringList{"executionBoard", "decisions", "risks"} << 0;
    }
    void availability()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, face);
        QFETCH(QStringList, sections);
        QFETCH(int, recent);
        // The rows give just the keys that matter to them; the id is added here so that each
        // answer is a complete overview of the space the fixture opens.
        Json overview = Json::parse(payload.constData());
        overview["id"] = "s1";
        TabFixture f(overview);
        SpaceOverviewTabModel &tab = f.open();
        QCOMPARE(tab.face(), face);
        QCOMPARE(sectionKeys(tab), sections);
        QCOMPARE(tab.recentMeetings().size(), recent);
    }

    // Loading, then the answer; a failed request leaves nothing on screen and is not repeated.
    void loadingAndFailure()
    {
        TabFixture f(overviewWith(1, 0, 0, 0));
        // Latency is measured on the manual clock, so the tab stays in "loading" until the test
        // moves that clock, with no real waiting.
        f.repo.latency.insert(QStringLiteral("getSpaceOverview"), 500ms);
        SpaceOverviewTabModel &tab = f.open();
        QCOMPARE(tab.face(), QStringLiteral("loading"));
        QVERIFY(tab.momentum().isEmpty());
        // Moving the clock by the full latency delivers the answer before advance() returns, which
        // is why the face is compared at once without polling.
        f.clock.advance(500ms);
        QCOMPARE(tab.face(), QStringLiteral("sections"));
        // Comparing the whole call list also shows that loading took a single request.
        QCOMPARE(f.repo.calls, QStringList{"getSpaceOverview s1"});

        // The repository holds a usable overview here too, so an empty screen can come from
        // nothing but the failure set on the next line.
        TabFixture failing(overviewWith(1, 0, 0, 0));
        failing.repo.failures.insert(QStringLiteral("getSpaceOverview"), QStringLiteral("Exception: boom"));
        SpaceOverviewTabModel &broken = failing.open();
        QCOMPARE(broken.face(), QStringLiteral("none"));
        QVERIFY(broken.sections().isEmpty());
        QVERIFY(broken.momentum().isEmpty());
        // A retry timed on this clock would fire within the minute and add a second entry to the
        // calls.
        failing.clock.advance(60s);
        QCOMPARE(failing.repo.calls, QStringList{"getSpaceOverview s1"});
    }

    // The time since the overview was updated, in words; nothing when there is no usable time.
    void relativeTime_data()
    {
        QTest::addColumn<std::optional<QString>>("timestamp");
        QTest::addColumn<std::optional<QString>>("phrase");
        // Wraps the text in an optional, so that an empty timestamp, t(""), stays a different case
        // from an absent one, none. Both must end without a phrase.
        const auto t = [](const char *s) { return std::optional<QString>(QString::fromLatin1(s)); };
        const std::optional<QString> none;

        QTest::newRow("absent") << none << none;
        QTest::newRow("empty") << t("") << none;
        QTest::newRow("not a date") << t("yesterday") << none;
        // The text has the right shape but February has no 30th day, so it must be refused and not
        // rolled over into March.
        QTest::newRow("no such day") << t("2025-02-30T10:00:00Z") << none;
        QTest::newRow("seconds ago") << t("2025-03-05T11:59:30Z") << t("just now");
        // One hour in the future gives a negative age, which falls in with the ages under a
        // minute.
        QTest::newRow("ahead of now") << t("2025-03-05T13:00:00Z") << t("just now");
        // Exactly 60 seconds is the first age that counts as a minute, and the unit is singular at
        // one.
        QTest::newRow("one minute") << t("2025-03-05T11:59:00Z") << t("1 minute ago");
        // The age is 59 minutes and 59 seconds; units are cut down to whole ones, not rounded, so
        // this is not yet an hour.
        QTest::newRow("59 minutes") << t("2025-03-05T11:00:01Z") << t("59 minutes ago");
        // 13:00 at +02:00 is 11:00 UTC, one hour before kNow. If the offset were dropped the time
        // would lie an hour ahead and read "just now".
        QTest::newRow("offset zone") << t("2025-03-05T13:00:00+02:00") << t("1 hour ago");
        // Without a zone the text is read as local time. 09:00 is three hours before noon just
        // because the tests run in UTC; another TZ would change the phrase.
        QTest::newRow("no zone is local") << t("2025-03-05T09:00:00") << t("3 hours ago");
        // The age is 23 hours and 30 minutes. The date is already yesterday's, but days are
        // counted in full 24 hours and not by the calendar.
        QTest::newRow("23 hours") << t("2025-03-04T12:30:00Z") << t("23 hours ago");
        QTest::newRow("two days") << t("2025-03-03T12:00:00Z") << t("2 days ago");
        // From 19 January to 5 March is 12 + 28 + 5 = 45 days, more than one month and less than
        // two.
        QTest::newRow("45 days") << t("2025-01-19T12:00:00Z") << t("1 month ago");
        QTest::newRow("400 days") << t("2024-01-31T12:00:00Z") << t("1 year ago");
    }
    void relativeTime()
    {
        QFETCH(std::optional<QString>, timestamp);
        QFETCH(std::optional<QString>, phrase);
        // The function is first checked on its own with kNow passed in; the card below gets the
        // same moment from the fixture's clock, so both must give the same phrase.
        QCOMPARE(relativeTimeSince(timestamp, kNow), phrase);

        // On the card: "Last updated " and the phrase, or no time at all; the rest still shows.
        Json overview = overviewWith(1, 0, 0, 0);
        // For the absent case the key stays in the answer with a JSON null, so the card is tried
        // with a null value and not with a missing key.
        overview["last_updated_at"] = timestamp ? Json(timestamp->toStdString()) : Json();
        TabFixture f(overview);
        SpaceOverviewTabModel &tab = f.open();
        QCOMPARE(tab.momentum().value("lastUpdated").toString(),
                 phrase ? QStringLiteral("Last updated ") + *phrase : QString());
        // An unreadable time must cost the card its time line and nothing more: the board section
        // is still built from the same answer.
        QCOMPARE(sectionKeys(tab), QStringList{"executionBoard"});
    }

    // The line under an item's title: owner (execution board only) and the friendly date of the
    // meeting the item came from, "NA" for what is missing; the item's own due date is not used.
    void detailLines_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("sectionKey");
        QTest::addColumn<QString>("detail");

        // 3 March is two days before kNow, recent enough for the weekday's name alone.
        QTest::newRow("board, this week") << "execution_board"
                                          << QByteArray(R"({"owner":"Sam","meeting_date":"2025-03-03T15:00:00Z"})")
                                          << "executionBoard" << QString::fromUtf8("Owner: Sam \u2022 Due: Mon");
        // 24 February is nine days before kNow, where a weekday would be ambiguous, so day and
        // month are shown.
        QTest::newRow("board, older") << "execution_board"
                                      << QByteArray(R"({"owner":"Lee","meeting_date":"2025-02-24T15:00:00Z"})")
                                      << "executionBoard" << QString::fromUtf8("Owner: Lee \u2022 Due: 24 Feb");
        QTest::newRow("board, neither") << "execution_board" << QByteArray(R"({"due_date":"2025-03-14"})")
                                        << "executionBoard" << QString::fromUtf8("Owner: NA \u2022 Due: NA");
        // The item has an owner, but a decision's line leaves it out. The meeting is on the same
        // day as kNow and still gets its weekday, "Wed".
        QTest::newRow("decision") << "decisions" << QByteArray(R"({"owner":"Dana","meeting_date":"2025-03-05T09:00:00Z"})")
                                  << "decisions" << "Due: Wed";
        QTest::newRow("decision without date") << "decisions" << QByteArray(R"({"due_date":"2025-03-14"})")
                                               << "decisions" << "Due: NA";
        QTest::newRow("risk without date") << "risks_open_questions" << QByteArray(R"({"severity":"high"})")
                                           << "risks" << "Due: NA";
        // A date that cannot be parsed is passed through as it came; "NA" is kept for a date that
        // is missing.
        QTest::newRow("risk, date not readable") << "risks_open_questions" << QByteArray(R"({"meeting_date":"soon"})")
                                                 << "risks" << "Due: soon";
    }
    void detailLines()
    {
        QFETCH(QString, list);
        QFETCH(QByteArray, item);
        QFETCH(QString, sectionKey);
        QFETCH(QString, detail);
        Json payload = Json::object();
        // The payload holds a single list with a single item, and the other three lists are absent
        // altogether, so the row found below can come from this item alone.
        payload[list.toStdString()] = Json::array({Json::parse(item.constData())});
        TabFixture f(Json{{"id", "s1"}, {"space_overview", payload}});
        SpaceOverviewTabModel &tab = f.open();
        const QVariantList rows = section(tab, sectionKey).value("rows").toList();
        // Checked before first() is used, because first() on an empty list is not allowed; a
        // missing section stops the test here.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().toMap().value("detail").toString(), detail);
        QCOMPARE(rows.first().toMap().value("title").toString(), QString()); // no title: empty text
    }

    // Above three items a section shows three and "View all"; a tap shows them all and
    // "View less", another folds it again. Each section has its own flag.
    void viewAllToggles_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("count");
        // Three and four items are the two sides of the limit: with three the section is complete
        // and has no toggle, with four one row is held back.
        for (const char *key : {"executionBoard", "decisions", "risks"}) {
            QTest::addRow("%s, 3 items", key) << QString::fromLatin1(key) << 3;
            QTest::addRow("%s, 4 items", key) << QString::fromLatin1(key) << 4;
        }
    }
    void viewAllToggles()
    {
        QFETCH(QString, key);
        QFETCH(int, count);
        const bool board = key == "executionBoard", decisions = key == "decisions";
        // The section under test gets count items and the other two get five, so they have hidden
        // rows that would appear if a tap reached the wrong flag. For "risks" with 4 items the
        // call is overviewWith(5, 5, 4, 0).
        TabFixture f(overviewWith(board ? count : 5, decisions ? count : 5, board || decisions ? 5 : count, 0));
        SpaceOverviewTabModel &tab = f.open();
        // The spy is set up after the overview has loaded, so the signals of loading are not
        // counted and one tap must give exactly one.
        QSignalSpy changed(&tab, &SpaceOverviewTabModel::changed);

        QVariantMap s = section(tab, key);
        QCOMPARE(rowTitles(s).size(), 3);
        QCOMPARE(s.value("showToggle").toBool(), count > 3);
        // The text is "View all" even where the toggle is not shown; the view has to go by
        // showToggle and not by an empty text.
        QCOMPARE(s.value("toggleText").toString(), QStringLiteral("View all"));
        if (count <= 3)
            return;

        tab.toggleSection(key);
        QCOMPARE(changed.size(), 1);
        s = section(tab, key);
        QCOMPARE(rowTitles(s).size(), 4);
        QCOMPARE(s.value("toggleText").toString(), QStringLiteral("View less"));
        // With a shared flag these sections would now list all five of their rows.
        for (const QVariant &other : tab.sections())
            if (other.toMap().value("key") != key)
                QCOMPARE(rowTitles(other.toMap()).size(), 3);

        tab.toggleSection(key);
        QCOMPARE(rowTitles(section(tab, key)).size(), 3);
        QCOMPARE(section(tab, key).value("toggleText").toString(), QStringLiteral("View all"));
    }

    // Five recent meetings show three cards; a tap opens the meeting's page with its id as one
    // encoded path segment, and a card that is not shown opens nothing.
    void recentMeetingOpensItsPage()
    {
        KitEngine kit(QStringLiteral("overviewRoutes"));
        NavigatorKey key;
        AppRouter router(key, [] { return std::optional<QString>(QStringLiteral("dana@demo.mirel.example")); });
        // The list page goes on the stack first, so the meeting page has something to be opened on
        // top of, and both appear in the locations compared below.
        router.go(QStringLiteral("/spaces"));

        TabFixture f(overviewWith(0, 0, 0, 5));
        // These are the real ports, which navigate through the router. The fixture's open() would
        // put in its recording port, so the tab is built by hand and the fixture lends just its
        // repository, analytics, observer and clock.
        SpaceOverviewTabPorts ports = SpaceOverviewTabPorts::of(kit.engine(), router);
        SpaceOverviewTabModel tab(f.repo, f.analytics, f.network, f.clock, std::move(ports), QStringLiteral("s1"));
        QCOMPARE(tab.recentMeetings().size(), 3);
        QCOMPARE(tab.recentMeetings().at(1).toMap().value("title").toString(), QStringLiteral("Sync 2"));

        // Index 3 exists in the answer but is beyond the three cards shown. It is asked for before
        // the valid index, so that a page it wrongly opened would stand in the locations compared
        // below.
        tab.openRecentMeeting(3);
        tab.openRecentMeeting(1);
        // "a/b ?" becomes a%2Fb%20%3F. Left as it is, the slash would split the id into two
        // segments and the question mark would begin a query. The exact list also proves that
        // index 3 added no location.
        QTRY_COMPARE(router.locations(), (QStringList{"/spaces", "/meetings/a%2Fb%20%3F"}));
        QCOMPARE(router.stack().last().screen, QStringLiteral("MobileMeetingInsightsScreen"));
    }

    // End to end over the demo service: a space with a full overview, and one answering no
    // "space_overview" (the momentum card alone).
    void demoOverviews()
    {
        SpacesApiRig rig;
        fake::installDemoRoutes(rig.service);
        // The test signs nobody in, so the service is told to answer requests that carry no bearer
        // token.
        rig.service.allowWithoutBearer([](const fake::RecordedRequest &) { return true; });
        AppAnalytics analytics{std::make_unique<LocalAnalyticsSink>()};
        NetworkObserver network{rig.connectivity};

        // The ports are left empty because no meeting is opened here. This repository talks to the
        // fake service, so unlike in the fixture tests the face has to be waited for.
        SpaceOverviewTabModel full(rig.spaces, analytics, network, rig.clock, {}, QStringLiteral("demo-space-1"));
        QTRY_COMPARE(full.face(), QStringLiteral("sections"));
        QCOMPARE(sectionKeys(full), (QStringList{"executionBoard", "decisions", "risks"}));
        // A toggle means that the demo space has more than three board items, so the demo data can
        // be used to try "View all".
        QCOMPARE(section(full, "executionBoard").value("showToggle").toBool(), true);
        QCOMPARE(full.momentum().value("drivers").toStringList().size(), 2);
        QCOMPARE(full.recentMeetings().size(), 1);

        SpaceOverviewTabModel bare(rig.spaces, analytics, network, rig.clock, {}, QStringLiteral("demo-space-2"));
        QTRY_COMPARE(bare.face(), QStringLiteral("sections"));
        // This is the served counterpart of the "no payload" case: the face is "sections" although
        // there is neither a section nor a meeting to list.
        QVERIFY(bare.sections().isEmpty());
        QVERIFY(bare.recentMeetings().isEmpty());
        QVERIFY(bare.momentum().value("drivers").toStringList().isEmpty());
        // Only the fixed start is compared, since the phrase after it depends on the demo
        // service's timestamp and the rig's clock.
        QVERIFY(bare.momentum().value("lastUpdated").toString().startsWith("Last updated "));
    }

    // The tab drawn offscreen on a loaded overview: the card, the sections, "View all", a
    // recent meeting tap, the recent "View all" and scrolling reach the model and the host.
    void tabDrawsALoadedOverview()
    {
        KitEngine kit(QStringLiteral("overviewTab"), {440, 700});
        // Four board items put one row behind the toggle, single decisions and risks leave theirs
        // hidden, and five meetings leave two without a card.
        TabFixture f(overviewWith(4, 1, 1, 5));
        SpaceOverviewTabModel &tab = f.open();
        // The wrapper plays the host page: it counts add-meeting requests and collects the
        // reported scroll offsets in properties, which the test reads back with property().
        QQuickItem *view = kit.create("import \"qrc:/Mirel/qml/pages/spaces\"\n"
                                      "SpaceOverviewTab { width: 440; height: 700; property int adds: 0\n"
                                      "  property var offsets: []\n"
                                      "  onAddMeetingRequested: adds++; onUserScrolled: (offset) => offsets.push(offset) }",
                                      {{QStringLiteral("model"), QVariant::fromValue<QObject *>(&tab)}});
        // The QML warnings become the failure message, since a null view says nothing about the
        // import or binding that failed.
        QVERIFY2(view, qPrintable(kit.warnings()));
        QVERIFY(kit.find("overviewSections")->isVisible());
        QVERIFY(!kit.find("overviewLoading")->isVisible());
        QVERIFY(!kit.find("overviewEmpty")->isVisible());
        QCOMPARE(text(kit.find("overviewLastUpdated")), QStringLiteral("Last updated 2 days ago"));
        QCOMPARE(text(kit.find("overviewDriver_0")), QStringLiteral("Launch date agreed"));
        QCOMPARE(text(kit.find("momentumPillText")), QStringLiteral("+40% momentum"));
        QCOMPARE(text(kit.find("overviewSectionTitle_executionBoard")), QStringLiteral("Execution board"));
        QCOMPARE(text(kit.find("overviewRowDetail_executionBoard_0")), QString::fromUtf8("Owner: Sam \u2022 Due: Mon"));
        // A folded row is not created at all, so looking it up gives null. A toggle that is not
        // needed does exist and is merely invisible, as the next line checks.
        QVERIFY(!kit.find("overviewRowTitle_executionBoard_3"));
        QVERIFY(!kit.find("overviewToggle_decisions")->isVisible());

        QQuickItem *toggle = kit.find("overviewToggle_executionBoard");
        QVERIFY(toggle->isVisible());
        // Before the first layout the toggle may still sit near the top, and a click on its centre
        // would land on something else.
        QTRY_VERIFY(centreOf(toggle).y() > 150); // below the momentum card once laid out
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(toggle));
        QCOMPARE(text(kit.find("overviewRowTitle_executionBoard_3")), QStringLiteral("Task 4"));
        QCOMPARE(text(kit.find("overviewToggleText_executionBoard")), QStringLiteral("View less"));

        // Drag the column up by hand: the offset is reported while it moves under the pointer
        // and once more where it comes to rest.
        auto *flick = kit.find("overviewSections");
        // Without more content than fits the height there would be nothing to scroll, and the
        // checks on the offsets below would fail for the wrong reason.
        QVERIFY(flick->property("contentHeight").toReal() > flick->height());
        QPoint at(220, 600);
        QTest::mousePress(kit.view(), Qt::LeftButton, {}, at);
        // Twelve moves of 40 pixels take the pointer from y = 600 to y = 120, still inside the 700
        // pixel view. Small timed steps make it a drag that the Flickable follows, where a single
        // jump might give just one report.
        for (int step = 0; step < 12; ++step) {
            at.ry() -= 40;
            QTest::mouseMove(kit.view(), at, 16);
        }
        // Counted before the button is released, to tell the reports made during the drag from
        // those that follow it.
        const int whileDragging = view->property("offsets").toList().size();
        // Not every move has to give a report, because a Flickable uses up the start of a drag as
        // its threshold; two are enough to show that it reports continuously.
        QVERIFY2(whileDragging >= 2, qPrintable(QString::number(whileDragging)));
        QTest::mouseRelease(kit.view(), Qt::LeftButton, {}, at, 16);
        // After the release the column may glide on or spring back; "moving" covers both, so the
        // final position is stable once it is false.
        QTRY_VERIFY(!flick->property("moving").toBool());
        const QVariantList offsets = view->property("offsets").toList();
        QVERIFY(offsets.size() > whileDragging);
        // The host must end up with the true resting position; an offset left over from the glide
        // would leave it out of step with the column.
        QCOMPARE(offsets.last().toReal(), flick->property("contentY").toReal());
        QVERIFY(offsets.last().toReal() > 0);
        // The rest of the column, so the recent meetings are in view.
        QMetaObject::invokeMethod(flick, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, -4000));
        // A negative velocity scrolls towards the end. The cards must have stopped before their
        // centres are read for the clicks below.
        QTRY_VERIFY(!flick->property("moving").toBool());

        QVERIFY(!kit.find("overviewRecentMeeting_3"));
        // The card at index 2 is the last one shown and carries the id "m3", which reaches the
        // host through the fixture's recording port.
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(kit.find("overviewRecentMeeting_2")));
        QCOMPARE(f.opened, QStringList{"m3"});
        // Unlike the toggles of the sections, which unfold rows in the model, this "View all" goes
        // to the host as an add-meeting request.
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(kit.find("overviewRecentViewAll")));
        QCOMPARE(view->property("adds").toInt(), 1);
        // Checked last, so that warnings raised by the clicks and the scrolling count as well as
        // those from loading.
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // Nothing to summarise: the empty state, whose button is the add-meeting action.
    void tabDrawsTheEmptyState()
    {
        KitEngine kit(QStringLiteral("overviewEmpty"), {440, 700});
        // All four lists are present and empty, which gives the "empty" face. The answer still has
        // a momentum card, but it is hidden along with the sections.
        TabFixture f(overviewWith(0, 0, 0, 0));
        SpaceOverviewTabModel &tab = f.open();
        QQuickItem *view = kit.create("import \"qrc:/Mirel/qml/pages/spaces\"\n"
                                      "SpaceOverviewTab { width: 440; height: 700; property int adds: 0\n"
                                      "  onAddMeetingRequested: adds++ }",
                                      {{QStringLiteral("model"), QVariant::fromValue<QObject *>(&tab)}});
        QVERIFY2(view, qPrintable(kit.warnings()));
        QVERIFY(kit.find("overviewEmpty")->isVisible());
        QVERIFY(!kit.find("overviewSections")->isVisible());
        QCOMPARE(text(kit.find("emptyStateTitle")), QStringLiteral("Nothing to summarize yet"));
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(kit.find("emptyStateButton")));
        QCOMPARE(view->property("adds").toInt(), 1);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The developer path opens the tab on a page of its own for the space it names; the page's
    // view model is the tab made from the engine's client, connectivity and analytics.
    void devPathOpensTheTabPage()
    {
        // Declared before the engine, so it is destroyed after it: the client registered below
        // keeps using the rig's connection, cache and connectivity.
        SpacesApiRig rig;
        fake::installDemoRoutes(rig.service);
        rig.service.allowWithoutBearer([](const fake::RecordedRequest &) { return true; });
        KitEngine kit(QStringLiteral("overviewDev"));
        engine::ObjectRegistry &objects = kit.engine().objects();
        // The page's view model is put together from what is registered here, so all of it has to
        // be in place before the path is opened.
        objects.put<ConnectivityCheck>(std::make_unique<FakeConnectivity>());
        objects.put<AppAnalytics>(std::make_unique<AppAnalytics>(std::make_unique<LocalAnalyticsSink>()));
        // The client is built when it is first asked for. The lambda holds the rig by reference,
        // so the rig has to outlive this registration.
        ServiceLocator::of(kit.engine()).registerLazySingleton<ApiClient>([&rig]() -> std::unique_ptr<ApiClient> {
            return std::make_unique<DioApiClient>(rig.dio, QList<Interceptor *>{},
                                                  AppConfiguration::fromValues(rig.service.baseUrl().toString()),
                                                  rig.cache, rig.connectivity);
        });
        NavigatorKey key;
        AppRouter router(key, [] { return std::optional<QString>(QStringLiteral("dana@demo.mirel.example")); });
        PageTable table(router, &kit.engine());
        QCOMPARE(table.componentFor(QStringLiteral("SpaceOverviewDevPage")),
                 QUrl("qrc:/Mirel/qml/pages/spaces/SpaceOverviewDevPage.qml"));

        // The part after the slash is the space's id, which the view model must report back as its
        // spaceId().
        QVERIFY(openDevPath(kit.engine(), router, QStringLiteral("dev:space-overview/demo-space-1")));
        const Page &page = router.stack().last();
        QCOMPARE(page.screen, QStringLiteral("SpaceOverviewDevPage"));
        // The cast gives null both when the page has no view model and when it has one of another
        // type, so the check below covers the two cases.
        auto *tab = qobject_cast<SpaceOverviewTabModel *>(table.viewModelFor(page.id));
        QVERIFY(tab);
        QCOMPARE(tab->spaceId(), QStringLiteral("demo-space-1"));
        QTRY_COMPARE(tab->face(), QStringLiteral("sections"));
        // Shows that the tab loaded through the registered client and for the space in the path,
        // not from some other source.
        QCOMPARE(rig.service.requests().last().path, QStringLiteral("/spaces/demo-space-1/overview"));
    }
};

// Drawing items needs a GUI application object, which this main creates. The moc file is included
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(SpaceOverviewTabTest)
#include "test_space_overview_tab.moc"
