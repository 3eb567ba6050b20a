// The insights screen's controller over the demo service: opening order, the version switch and
// the injection of generated insights, toasts, pull to refresh on the manual clock, and the
// tables of the content choice, section line limits and scroll targets.
#include "presentation/meeting_insights/meeting_insights_screen.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"
#include "meetings/meetings_rig.h"
#include "tools/fake_service/demo_routes.h"

#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;
using fake::Answer;
using Content = MeetingInsightsScreenController::Content;
using IK = MeetingInsightsState::Kind;
using GK = SolvaneStatusBlocState::Kind;

namespace {

// The controller is declared last and so destroyed first, while the repository, clock, version and
// toast list that it and its ports refer to still exist.
struct Fixture {
    MeetingsApiRig rig;
    MeetingInsightsRepositoryImpl insights{*rig.client};
    AppAnalytics analytics{std::make_unique<LocalAnalyticsSink>()};
    NetworkObserver network{rig.connectivity};
    InsightsLayoutVersion version = InsightsLayoutVersion::v3;  // as if chosen elsewhere before
    QStringList versionsSet;
    QStringList toasts;
    // Held by pointer because the controller starts its fetches on construction, and the routes
    // and ports have to be ready before that.
    std::unique_ptr<MeetingInsightsScreenController> screen;

    explicit Fixture(const QString &meetingId = QStringLiteral("demo-meeting-1"))
    {
        // Has to come before the controller is made, since the opening requests would otherwise
        // find no demo routes.
        fake::installDemoRoutes(rig.service);
        // Accepts requests that carry no bearer token, so the tests do not depend on a sign-in.
        rig.service.allowWithoutBearer([](const fake::RecordedRequest &) { return true; });
        MeetingInsightsScreenPorts ports{
            [this] { return version; },
            [this](InsightsLayoutVersion v) {
                // Stores the version as well as recording it, because the getter port above reads
                // the same field. Without this the controller would keep seeing the old version
                // after a switch.
                version = v;
                versionsSet << (v == InsightsLayoutVersion::v2 ? "v2" : "v3");
            },
            [this](const QString &text) { toasts << text; }};
        screen = std::make_unique<MeetingInsightsScreenController>(meetingId, insights, *rig.repository, analytics, network,
                                                                   rig.clock, ports);
    }
    const MeetingInsightsState &state() { return screen->insightsBloc().state(); }
    // Gives an empty text both without insights and with an empty list, since value(0) returns a
    // default item when there is none. Tests use the id to tell the layouts apart: "summary" is
    // classic, "executive_brief" is generated.
    QString firstItemId() { return state().insights ? state().insights->insights.value(0).id : QString(); }
};

} // namespace

class MeetingInsightsScreenTest : public QObject {
    Q_OBJECT
private slots:
    // Always opens on the classic insights; logs, then the three fetches and the meeting record.
    void openingOrder()
    {
        Fixture f;
        // Checked before the event loop runs, so the reset from the fixture's v3 to v2 has to
        // happen within the controller's constructor.
        QCOMPARE(f.versionsSet, QStringList{"v2"});
        QTRY_COMPARE(f.screen->content(), Content::Insights);
        QTRY_VERIFY(f.screen->meetingRecord() != nullptr);
        // The insights can be on screen before the service has seen the other requests, so the
        // count is waited for on its own.
        QTRY_COMPARE(f.rig.service.requests().size(), 4);
        QStringList paths;
        for (const auto &r : f.rig.service.requests())
            paths << r.method + ' ' + r.path;
        // The fetches run side by side on their own connections: the service may see them in any order.
        paths.sort();
        QCOMPARE(paths, (QStringList{"GET /documents/meeting/demo-meeting-1", "GET /insights/demo-meeting-1/new",
                                     "GET /meetings/demo-meeting-1", "GET /notes/"}));
        const auto &records = static_cast<LocalAnalyticsSink &>(f.analytics.sink()).records();
        // Record 0 is the screen view and record 1 the "viewed" event. Their order is part of the
        // check; later records are left out of it.
        QCOMPARE(records[0].name, QStringLiteral("MeetingInsightsScreen"));
        QCOMPARE(records[0].detail, QStringLiteral("MeetingInsights"));
        QCOMPARE(records[1].name, QStringLiteral("meeting_insights_viewed"));
        QCOMPARE(QString::fromStdString(records[1].parameters->dump()),
                 QStringLiteral("{\"meeting_id\":\"demo-meeting-1\",\"platform\":\"unknown\"}"));
        QCOMPARE(f.firstItemId(), QStringLiteral("summary"));
        QCOMPARE(f.screen->meetingName(), QStringLiteral("Weekly product sync"));
    }

    // v3 on a generated meeting: the card while checking, then the ready insights injected.
    void switchToNewInsightsInjectsReadyResult()
    {
        Fixture f(QStringLiteral("demo-recent-01"));
        // Lets the classic insights arrive first, so the card seen after the switch has replaced
        // content that was really shown.
        QTRY_COMPARE(f.screen->content(), Content::Insights);
        f.screen->switchVersion(InsightsLayoutVersion::v3);
        QVERIFY(f.screen->generationBloc());
        // Compared without waiting: the switch must create the generation bloc and show the card
        // before it returns, leaving no moment with the classic insights under v3.
        QCOMPARE(f.screen->content(), Content::GenerateCard);
        QTRY_COMPARE(f.screen->content(), Content::Insights);
        QCOMPARE(f.firstItemId(), QStringLiteral("executive_brief"));
        // Just the opening request went to "/new", so the items now shown came from the status
        // answer and not from another insights fetch.
        QCOMPARE(f.rig.service.requestsTo("GET", "/insights/demo-recent-01/new").size(), 1);
    }

    // A generated result arriving after the switch back to classic is not injected.
    void noInjectionAfterSwitchingBack()
    {
        Fixture f(QStringLiteral("demo-recent-01"));
        QTRY_COMPARE(f.screen->content(), Content::Insights);
        Answer slow = Answer::json(QByteArray::fromStdString(
            Json{{"meetingData", Json{{"id", "demo-recent-01"}}}, {"executiveBrief", Json::array({"Late"})}}.dump()));
        // The delay keeps the answer away until long after both switches. The wait of 600 ms below
        // is twice as long, so a late injection would have happened by the time of the check.
        slow.delay = 300ms;
        f.rig.service.on("GET", "/insights/demo-recent-01/solvane", slow);
        f.screen->switchVersion(InsightsLayoutVersion::v3);
        // Follows the first switch with no event loop in between, so no status answer can be
        // handled while v3 is chosen.
        f.screen->switchVersion(InsightsLayoutVersion::v2);
        QVERIFY(!f.screen->generationBloc());
        QTest::qWait(600);
        QCOMPARE(f.screen->content(), Content::Insights);
        QCOMPARE(f.firstItemId(), QStringLiteral("summary"));
        // The first "v2" is the reset on opening; the other two entries are the switches made
        // here.
        QCOMPARE(f.versionsSet, (QStringList{"v2", "v3", "v2"}));
    }

    // Another meeting id: back to classic, generation bloc dropped.
    void anotherMeetingResetsVersion()
    {
        Fixture f;
        f.screen->switchVersion(InsightsLayoutVersion::v3);
        f.screen->setMeetingId(QStringLiteral("demo-meeting-2"));
        // The new meeting id has to reset the stored version too and not just the view, and must
        // do so before setMeetingId returns.
        QCOMPARE(f.version, InsightsLayoutVersion::v2);
        QVERIFY(!f.screen->generationBloc());
    }

    // Each successful operation fetches the insights again, which makes 2 for the pair; a refused
    // one only shows its toast.
    void toastsOfResults_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<int>("refetches");
        QTest::newRow("saved") << 200 << QStringList{"Meeting renamed", "Insights updated"} << 2;
        QTest::newRow("refused") << 500 << QStringList{"Failed to rename meeting", "Failed to update insights"} << 0;
    }
    void toastsOfResults()
    {
        QFETCH(int, status);
        QFETCH(QStringList, toasts);
        QFETCH(int, refetches);
        Fixture f;
        QTRY_COMPARE(f.screen->content(), Content::Insights);
        // Set after the opening has finished, so these answers concern the rename and the edit
        // alone.
        f.rig.service.on("PUT", "/meetings/demo-meeting-1", Answer::json("{}", status));
        f.rig.service.on("PATCH", "/insights/demo-meeting-1/edit", Answer::json("{}", status));
        // Forgets the opening fetch, which went to the same "/new" path and would otherwise be
        // counted as a refetch.
        f.rig.service.clearRequests();
        f.screen->insightsBloc().add(MeetingTitleUpdateRequested{"demo-meeting-1", "Renamed"});
        // Waits for the rename's toast before the edit is sent, which fixes the order of the two
        // texts compared below.
        QTRY_COMPARE(f.toasts.size(), 1);
        InsightsEdit edit;
        edit.narrative = Json("Story");
        f.screen->insightsBloc().add(MeetingInsightsEditRequested{"demo-meeting-1", edit});
        QTRY_COMPARE(f.toasts.size(), 2);
        QCOMPARE(f.toasts, toasts);
        QTRY_COMPARE(f.rig.service.requestsTo("GET", "/insights/demo-meeting-1/new").size(), refetches);
    }

    // The indicator stays at least 500 ms even when the fetches are quick.
    void pullToRefreshLastsHalfASecond()
    {
        Fixture f;
        bool done = false;
        // The controller and flag are passed as parameters and not captured. The closure is a
        // temporary that is gone after this statement, while the coroutine resumes later;
        // reference parameters are kept in the coroutine's own frame.
        [](MeetingInsightsScreenController &s, bool &d) -> QCoro::Task<> {
            co_await s.pullToRefresh();
            d = true;
        }(*f.screen, done);
        // The first request is the opening one and the second comes from the pull, so from here on
        // the refresh is known to be running.
        QTRY_COMPARE(f.rig.service.requestsTo("GET", "/insights/demo-meeting-1/new").size(), 2);
        // Stops one millisecond short of the limit: 499 ms must not finish the pull, and 499 + 1 =
        // 500 ms must. The clock is manual, so real time spent on the fetches does not count.
        f.rig.clock.advance(499ms);
        QVERIFY(!done);
        f.rig.clock.advance(1ms);
        QVERIFY(done);
    }

    // The order of the rules is: offline first, then under v3 the card for a generation state that
    // is not finished, then the choice by insights state. Under v2 the generation state is
    // ignored.
    void contentChoice_data()
    {
        QTest::addColumn<bool>("v3");
        QTest::addColumn<int>("generation");  // -1: no generation bloc
        QTest::addColumn<IK>("insights");
        QTest::addColumn<Content>("shown");
        QTest::newRow("v2 loading") << false << -1 << IK::MeetingInsightsLoading << Content::Shimmer;
        QTest::newRow("v2 initial") << false << -1 << IK::MeetingInsightsInitial << Content::Shimmer;
        QTest::newRow("v2 loaded") << false << -1 << IK::MeetingInsightsLoaded << Content::Insights;
        QTest::newRow("v2 error") << false << -1 << IK::MeetingInsightsError << Content::Error;
        // A rename result is a state of the insights bloc too, but carries nothing to show, so the
        // choice ends at Empty.
        QTest::newRow("v2 rename result") << false << -1 << IK::MeetingTitleUpdateSuccess << Content::Empty;
        // The generation state alone would ask for the card here, so this row fixes which of the
        // two rules comes first.
        QTest::newRow("offline wins over the card") << true << int(GK::NotStarted) << IK::MeetingInsightsOffline << Content::Offline;
        QTest::newRow("v3 checking") << true << int(GK::Checking) << IK::MeetingInsightsInitial << Content::GenerateCard;
        QTest::newRow("v3 in progress") << true << int(GK::InProgress) << IK::MeetingInsightsLoaded << Content::GenerateCard;
        QTest::newRow("v3 unavailable") << true << int(GK::Unavailable) << IK::MeetingInsightsLoaded << Content::GenerateCard;
        QTest::newRow("v3 ready") << true << int(GK::Ready) << IK::MeetingInsightsLoaded << Content::Insights;
        // For a user who is not the owner the card is skipped, and the insights state decides:
        // Initial gives the shimmer.
        QTest::newRow("v3 not owner shows the main view") << true << int(GK::NotOwner) << IK::MeetingInsightsInitial << Content::Shimmer;
        QTest::newRow("v3 without a generation bloc") << true << -1 << IK::MeetingInsightsLoaded << Content::Insights;
        QTest::newRow("v2 with a stale generation bloc") << false << int(GK::InProgress) << IK::MeetingInsightsLoaded << Content::Insights;
    }
    void contentChoice()
    {
        QFETCH(bool, v3);
        QFETCH(int, generation);
        QFETCH(IK, insights);
        QFETCH(Content, shown);
        // Turns -1 into "no bloc" and casts other numbers back to the enum they were made from in
        // the table.
        const std::optional<GK> g = generation < 0 ? std::nullopt : std::optional<GK>(GK(generation));
        QCOMPARE(MeetingInsightsScreenController::chooseContent(v3 ? InsightsLayoutVersion::v3 : InsightsLayoutVersion::v2, g, insights),
                 shown);
    }

    // The id and the title are both searched for "brief" and "narrative", regardless of case and
    // surrounding text. A brief gets 3 lines, a narrative 5 and the rest 4.
    void sectionLimits_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("narrative");
        QTest::newRow("executive brief by title, any id") << "x1" << "Executive Brief" << 3 << false;
        QTest::newRow("brief by id") << " BRIEF_notes " << "Notes" << 3 << false;
        QTest::newRow("narrative id") << "meeting_narrative" << "Story" << 5 << true;
        QTest::newRow("narrative title") << "s2" << "  The Narrative " << 5 << true;
        // Both words match here. The brief decides the line limit, so it is 3 and not 5, yet the
        // section still counts as a narrative: the two functions answer independently.
        QTest::newRow("brief beats narrative") << "narrative" << "Brief" << 3 << true;
        QTest::newRow("anything else") << "summary" << "Summary" << 4 << false;
    }
    void sectionLimits()
    {
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(int, lines);
        QFETCH(bool, narrative);
        QCOMPARE(MeetingInsightsScreenController::markdownSectionLimit(id, title), lines);
        QCOMPARE(MeetingInsightsScreenController::isNarrativeSection(id, title), narrative);
    }

    // Only the first list section of a type is its pill's target; other types have none.
    void scrollTargets()
    {
        // Sets the type alone, because the targets depend on nothing else than the types and their
        // positions.
        auto section = [](TodayItemType t) {
            InsightListSection s;
            s.itemType = t;
            return s;
        };
        const auto targets = MeetingInsightsScreenController::scrollTargets(
            {section(TodayItemType::insight), section(TodayItemType::action), section(TodayItemType::red_flag),
             section(TodayItemType::action), section(TodayItemType::theme)});
        // The actions sit at positions 1 and 3, and the first one wins. The default of -1 is no
        // valid position, so a missing entry would fail the comparison.
        QCOMPARE(targets.value(TodayItemType::action, -1), 1);
        QCOMPARE(targets.value(TodayItemType::red_flag, -1), 2);
        // No decision section is in the list, so no entry may be made up for it. The insight below
        // is the other case: it is in the list at position 0, but its type is no scroll target.
        QVERIFY(!targets.contains(TodayItemType::decision));
        QVERIFY(!targets.contains(TodayItemType::insight));

        // current + top - (inset + 80), clamped to 0 .. max
        QCOMPARE(MeetingInsightsScreenController::scrollOffsetFor(100, 400, 24, 2000), 396.0);
        // 0 + 50 - (0 + 80) = -30, which is raised to 0. The line above stays within the range:
        // 100 + 400 - (24 + 80) = 396.
        QCOMPARE(MeetingInsightsScreenController::scrollOffsetFor(0, 50, 0, 2000), 0.0);
        // 900 + 800 - (0 + 80) = 1620, which is cut to the maximum of 1000.
        QCOMPARE(MeetingInsightsScreenController::scrollOffsetFor(900, 800, 0, 1000), 1000.0);
    }
};

// The controller is tested without its view, so a core application is enough here too.
QTEST_GUILESS_MAIN(MeetingInsightsScreenTest)
#include "test_meeting_insights_screen.moc"
