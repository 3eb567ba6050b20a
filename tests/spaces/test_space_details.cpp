// The space page: its view model over an in-memory repository with recorded ports (the tab an
// action opens on, the more button's steps, the screen view, the offline retry, tabs and pages in
// step, scroll forwarding to the chat button) and its view offscreen over the demo service (the
// tab shown after an edit reloaded the space, a meeting row swiped inside the pages).
#include "fake_spaces_repository.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"
#include "presentation/chat/animated_chat_fab.h"
#include "presentation/spaces/space_details_screen.h"
#include "presentation/spaces/space_meetings_tab.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"
#include "presentation/ui_kit/overlay_host.h"
#include "presentation/ui_kit/tab_controller.h"
#include "spaces_rig.h"
#include "support/await_task.h"
#include "support/chat_button_probe.h"
#include "support/kit_harness.h"
#include "support/manual_clock.h"
#include "tools/fake_service/demo_routes.h"

#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;

namespace {

// Two tests share this text: one checks that the retry passes it to the port, the other that the
// real snack bar shows it.
const QString kOffline = QStringLiteral("No internet, mirels are on standby. Try again.");

// These two coroutines finish at once with the given answer. It is taken by value, so it is kept
// in the coroutine's frame and a later change in the rig cannot alter it.
QCoro::Task<std::optional<MoreItemEnum>> sheetAnswers(std::optional<MoreItemEnum> answer) { co_return answer; }
QCoro::Task<std::optional<Space>> formAnswers(std::optional<Space> answer) { co_return answer; }

// Test rows write "no action" as an empty string, which is caught here and never looked up as a
// name.
std::optional<MoreItemEnum> action(const QString &name)
{
    return name.isEmpty() ? std::nullopt : wire::enumFromName<MoreItemEnum>(name);
}

// The page with an in-memory repository. The ports write what they were asked to `calls`, one a
// line; the sheet and the form answer what the test set. Like the view, the rig has a page view
// exactly while the space is loaded.
struct PageRig {
    // The order of the members matters: repo is built on clock, and network on connectivity.
    // Screens are handed references to these members, so a test declares its rig before the screen
    // and lets the screen go first.
    ManualClock clock;
    FakeSpacesRepository repo{clock};
    AppAnalytics analytics{std::make_unique<LocalAnalyticsSink>()};
    FakeConnectivity connectivity;
    NetworkObserver network{connectivity};
    QStringList calls;
    std::optional<MoreItemEnum> sheetAnswer;
    std::optional<Space> formAnswer;
    // This is read when ports() runs, so it must be set before open(). The two answers above are
    // read at each call and may be changed later.
    bool formWired = true;

    // The lambdas capture this, so the rig must stay where it is for as long as a screen holds its
    // ports. Each one writes its line before returning, which lets a test compare the whole
    // sequence of steps through calls.
    SpaceDetailsPorts ports()
    {
        SpaceDetailsPorts p;
        p.showMoreSheet = [this]() -> QCoro::Task<std::optional<MoreItemEnum>> {
            calls << QStringLiteral("sheet");
            return sheetAnswers(sheetAnswer);
        };
        if (formWired)
            p.showSpaceForm = [this](std::optional<Space> space) -> QCoro::Task<std::optional<Space>> {
                // "-" stands for a space without an id and "none" for no space at all, so the two
                // cases stay distinct in the record.
                calls << QStringLiteral("form ") + (space ? space->id.value_or("-") : QStringLiteral("none"));
                return formAnswers(formAnswer);
            };
        p.openSpace = [this](const QString &id, MoreItemEnum a) { calls << "open " + id + ' ' + wire::enumName(a); };
        p.openChat = [this](const QVariantMap &arguments) {
            QStringList pairs;
            // A QVariantMap is walked in key order, so the line always reads chatType, spaceId,
            // title, in whatever order the screen filled the map.
            for (auto it = arguments.cbegin(); it != arguments.cend(); ++it)
                pairs << it.key() + '=' + it.value().toString();
            calls << "chat " + pairs.join(' ');
        };
        // A page left without a result is written as "-", while a result of true is written as
        // "true".
        p.pop = [this](const QVariant &value) { calls << "pop " + (value.isValid() ? value.toString() : "-"); };
        p.offlineSnack = [this](const QString &message) { calls << "snack " + message; };
        return p;
    }

    // This opens space s1 and starts loading it. No tab factories are given, so these screens run
    // without models for their tabs.
    std::unique_ptr<SpaceDetailsScreen> open(std::optional<MoreItemEnum> more = std::nullopt)
    {
        auto screen = std::make_unique<SpaceDetailsScreen>(QStringLiteral("s1"), more, repo, analytics, network, ports(),
                                                           SpaceTabFactories{}, [](std::exception_ptr e) {
                                                               // An exception that the screen hands to this
                                                               // callback is thrown again, so an unexpected failure
                                                               // cannot pass silently.
                                                               std::rethrow_exception(e);
                                                           });
        SpaceDetailsScreen *s = screen.get();
        // The connection is made before start(), since a repository without latency may finish
        // loading inside that call and its state change would be missed. With the screen as
        // context object, the connection ends with it.
        QObject::connect(s, &SpaceDetailsScreen::stateChanged, s, [s] { s->setPageViewAttached(s->loaded()); });
        s->start();
        return screen;
    }

    // The cast holds because the rig itself builds analytics with a LocalAnalyticsSink.
    LocalAnalyticsSink &sink() { return static_cast<LocalAnalyticsSink &>(analytics.sink()); }

    // The records so far, each "name k=v ..." ("view Screen/Class" for screen views).
    QStringList records()
    {
        QStringList out;
        for (const AnalyticsRecord &r : sink().records()) {
            if (r.type == AnalyticsRecord::Type::screenView) {
                out << "view " + r.name + '/' + r.detail;
                continue;
            }
            QString text = r.name;
            if (r.parameters)
                for (auto it = r.parameters->begin(); it != r.parameters->end(); ++it)
                    text += QStringLiteral(" %1=%2").arg(QString::fromStdString(it.key()),
                                                         QString::fromStdString(it.value().get<std::string>()));
            out << text;
        }
        return out;
    }
    // Returning and clearing in one step lets a test drop the records of the load and then compare
    // only what its own action logged.
    QStringList take()
    {
        QStringList out = records();
        sink().clear();
        return out;
    }
};

// Lets queued work (the after-frame steps) run.
void settle()
{
    // There are three passes because work run in one may queue more for the next. The manual clock
    // does not move here, so anything waiting on a latency stays pending.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A missing item gives a text of its own, so it cannot be mistaken for an item whose text is
// empty.
QString textOf(KitEngine &kit, const char *name)
{
    QQuickItem *item = kit.find(QString::fromLatin1(name));
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

QQuickItem *loadPage(KitEngine &kit, QObject *model)
{
    // setSource() passes viewModel as an initial property, so the page has its model when its
    // bindings are first evaluated. The model reaches the Loader as an ordinary property before
    // that.
    QQuickItem *loader = kit.create(
        "Loader { anchors.fill: parent; property QtObject vm\n"
        "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/spaces/SpaceDetailsPage.qml', {viewModel: vm}) }",
        {{"vm", QVariant::fromValue(model)}});
    if (!loader)
        return nullptr;
    (void)QTest::qWaitFor([loader] { return loader->property("item").value<QQuickItem *>() != nullptr; }, 2000);
    // The result of the wait is ignored because a page that did not load in time gives null here,
    // and the callers check for that.
    return loader->property("item").value<QQuickItem *>();
}

// A horizontal drag across `item` by `dx` in small steps, as a hand would.
void drag(QQuickWindow *window, QQuickItem *item, int dx)
{
    const QPoint start = centreOf(item);
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    // Twelve moves about a frame apart let the view track a movement instead of seeing a single
    // jump. Multiplying before dividing makes the last step land exactly on dx: with 288, the
    // steps are 24, 48 and so on up to 288.
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        QTest::mouseMove(window, start + QPoint(dx * i / steps, 0));
        QTest::qWait(16);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(dx, 0));
}

} // namespace

// Tests with only a PageRig call the screen's methods directly and use settle() and the manual
// clock to move time on. Tests with a KitEngine load the real page, which follows the screen by
// itself, and poll with QTRY because drawing and requests take real time.
class TestSpaceDetails : public QObject {
    Q_OBJECT

private slots:
    // The action the page was opened for picks the first tab once the page view exists, not
    // before, and never opens a sheet.
    void opensOnTheActionsTab_data()
    {
        QTest::addColumn<QString>("more");
        QTest::addColumn<int>("page");
        // Pages are numbered 0 overview, 1 meetings, 2 files. Chat shares the files page, while
        // edit and delete have no page of their own and leave the first one showing.
        QTest::newRow("no action (the literal :more)") << "" << 0;
        QTest::newRow("chat") << "chat" << 2;
        QTest::newRow("file") << "file" << 2;
        QTest::newRow("meeting") << "meeting" << 1;
        QTest::newRow("edit") << "edit" << 0;
        QTest::newRow("delete") << "delete" << 0;
    }
    void opensOnTheActionsTab()
    {
        QFETCH(QString, more);
        QFETCH(int, page);
        PageRig rig;
        // The latency runs on the rig's manual clock, so the loading state lasts until the test
        // advances it. This also ensures that no jump can happen before the spy below is attached.
        rig.repo.latency.insert(QStringLiteral("fetchSpaceById"), 100ms);
        auto screen = rig.open(action(more));
        QSignalSpy jumps(screen.get(), &SpaceDetailsScreen::pageJumpRequested);
        settle(); // the first frame: still loading, no page view
        QVERIFY(screen->loading());
        QCOMPARE(jumps.size(), 0);
        rig.clock.advance(100ms);
        QVERIFY(screen->loaded());
        QCOMPARE(screen->currentPage(), 0); // the jump waits for the frame after the loaded state
        settle();
        QCOMPARE(screen->currentPage(), page);
        QCOMPARE(screen->tabs()->index(), page);
        // Page 0 is where the view starts, so a jump is requested only for the other pages.
        QCOMPARE(jumps.size(), page == 0 ? 0 : 1);
        QCOMPARE(rig.calls, QStringList());
    }

    // The more button: its analytics, the sheet, and what each answer leads to.
    void moreButtonSteps_data()
    {
        // formReports tells whether the form hands back a space or is closed without one.
        // lastFetch is the id of the latest load, which shows whether the page reloaded and with
        // which id.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("formWired");
        QTest::addColumn<bool>("formReports");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("lastFetch");

        const QStringList sheet{"sheet"};
        QTest::newRow("dismissed") << "" << true << false << sheet << "s1";
        // From the more button these three actions open the space again through the openSpace
        // port; they do not switch the tab of the page already showing, which stays at 0.
        QTest::newRow("chat: a page on Files") << "chat" << true << false << sheet + QStringList{"open s1 chat"} << "s1";
        QTest::newRow("file") << "file" << true << false << sheet + QStringList{"open s1 file"} << "s1";
        QTest::newRow("meeting") << "meeting" << true << false << sheet + QStringList{"open s1 meeting"} << "s1";
        // The returned space has a different id on purpose: fetching "s1-saved" proves that the
        // reload uses the form's answer and not the id the page was opened with.
        QTest::newRow("edit, saved: the returned space again")
            << "edit" << true << true << sheet + QStringList{"form s1"} << "s1-saved";
        QTest::newRow("edit, closed") << "edit" << true << false << sheet + QStringList{"form s1"} << "s1";
        // Delete goes through the same form as edit. A returned space means it was carried out, so
        // the page leaves with true and is not loaded again.
        QTest::newRow("delete, done: leaves with true")
            << "delete" << true << true << sheet + QStringList{"form s1", "pop true"} << "s1";
        QTest::newRow("delete, closed") << "delete" << true << false << sheet + QStringList{"form s1"} << "s1";
        // Without the form port the edit ends after the sheet, yet the chosen action is still
        // logged.
        QTest::newRow("edit without a form") << "edit" << false << false << sheet << "s1";
    }
    void moreButtonSteps()
    {
        QFETCH(QString, answer);
        QFETCH(bool, formWired);
        QFETCH(bool, formReports);
        QFETCH(QStringList, calls);
        QFETCH(QString, lastFetch);
        PageRig rig;
        // This has to be set before open(), which builds the ports.
        rig.formWired = formWired;
        rig.sheetAnswer = action(answer);
        if (formReports) {
            Space saved;
            saved.id = QStringLiteral("s1-saved");
            rig.formAnswer = saved;
        }
        auto screen = rig.open();
        settle();
        // The records of the first load are dropped here.
        rig.take();
        await(screen->runMore());
        QCOMPARE(rig.calls, calls);
        QStringList events{"space_more_tap platform=unknown space_id=s1"};
        if (!answer.isEmpty())
            events << "space_more_action_selected platform=unknown space_id=s1 action=" + answer;
        // The list is narrowed to the button's own events, because a reload after an edit logs
        // records of its own.
        const QStringList logged = rig.records().filter(QStringLiteral("space_more"));
        QCOMPARE(logged, events);
        QCOMPARE(rig.repo.calls.last(), "fetchSpaceById " + lastFetch);
        QVERIFY(screen->loaded());
        QCOMPARE(screen->currentPage(), 0);
    }

    // Until the space is there the more button does nothing at all.
    void moreButtonInertUntilLoaded_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("loading") << "loading";
        QTest::newRow("error") << "error";
        QTest::newRow("offline") << "offline";
    }
    void moreButtonInertUntilLoaded()
    {
        QFETCH(QString, state);
        // Each state is set up through the repository and the connection alone. The loading row
        // holds the fetch back on a clock that is never advanced, so it stays loading to the end.
        PageRig rig;
        if (state == "loading")
            rig.repo.latency.insert(QStringLiteral("fetchSpaceById"), 100ms);
        else
            rig.repo.failures.insert(QStringLiteral("fetchSpaceById"), QStringLiteral("Exception: boom"));
        // The same failed fetch counts as an error or as offline depending only on the connection,
        // which must be cut before open() starts the load.
        if (state == "offline")
            rig.connectivity.setOffline();
        auto screen = rig.open();
        settle();
        QCOMPARE(screen->offline(), state == "offline");
        QCOMPARE(screen->title(), QString());
        rig.take();
        // Both entry points are tried. The first gives the test nothing to wait for, so settle()
        // follows to let any queued step show itself.
        screen->openMore();
        await(screen->runMore());
        settle();
        QCOMPARE(rig.calls, QStringList());
        // Not even the tap is logged, unlike in the loaded state, where space_more_tap comes
        // first.
        QCOMPARE(rig.records(), QStringList());
    }

    // The screen view is logged at the first loaded state only, even when an edit reloads the
    // space; the chat button carries the space and opens its chat.
    void screenViewOnceAndTheChatButton()
    {
        PageRig rig;
        Space renamed;
        renamed.id = QStringLiteral("s1");
        // The form answers with the same id, so the edit leads to a second fetch of s1 and a
        // second loaded state.
        rig.formAnswer = renamed;
        rig.sheetAnswer = MoreItemEnum::edit;
        auto screen = rig.open();
        settle();
        QCOMPARE(screen->title(), QStringLiteral("Roadmap"));
        // The order is part of the check: the screen view, then its event, then the fetch event.
        QCOMPARE(rig.take(), QStringList({"view SpaceDetails/SpaceDetail",
                                          "space_detail_screen_viewed platform=unknown space_id=s1",
                                          "space_detail_fetched platform=unknown space_id=s1"}));
        await(screen->runMore());
        settle();
        QCOMPARE(rig.repo.calls, QStringList({"fetchSpaceById s1", "fetchSpaceById s1"}));
        QVERIFY(screen->loaded());
        // The pattern catches both kinds of record: "view ..." at the start of a line for the
        // screen view, and the event whose name contains "viewed".
        QCOMPARE(rig.records().filter(QRegularExpression("^view|viewed")), QStringList());

        screen->chatFabState()->open();
        // The title comes from the loaded space, and the chat is opened through the same port that
        // the rig records.
        QCOMPARE(rig.calls.last(), QStringLiteral("chat chatType=space spaceId=s1 title=Roadmap"));
        QCOMPARE(screen->chatFabState()->label(), QStringLiteral("Chat with this space"));
    }

    // Offline at load: "Retry" only shows the snack bar while still offline, and loads the space
    // once the connection is back.
    void offlineRetry()
    {
        PageRig rig;
        // The connection is cut before open(), because the first load already runs there.
        rig.connectivity.setOffline();
        rig.repo.failures.insert(QStringLiteral("fetchSpaceById"), QStringLiteral("no route"));
        auto screen = rig.open();
        settle();
        QVERIFY(screen->offline());
        screen->retry();
        QCOMPARE(rig.calls, QStringList{"snack " + kOffline});
        // Still only one fetch: a retry while offline must not reach the repository.
        QCOMPARE(rig.repo.calls, QStringList{"fetchSpaceById s1"});
        QVERIFY(screen->offline());

        rig.connectivity.setOnline();
        rig.repo.failures.clear();
        screen->retry();
        // The fetch has no latency, so the space is loaded as soon as retry() returns and no
        // settling is needed. The single line in calls below is the earlier snack; the successful
        // retry adds none.
        QCOMPARE(rig.repo.calls.size(), 2);
        QVERIFY(screen->loaded());
        QCOMPARE(rig.calls.size(), 1);
    }

    // The space screens' offline snack bar: the message as plain text, gone after 3 seconds.
    void offlineSnackShowsThreeSeconds()
    {
        KitEngine kit(QStringLiteral("spaceSnack"));
        // The engine's clock is replaced before the snack bar is shown, so its timeout runs on
        // this one and the test need not wait for real seconds.
        auto *clock = static_cast<ManualClock *>(kit.engine().objects().put<Clock>(std::make_unique<ManualClock>()));
        showSpacesOfflineSnack(kit.engine());
        OverlayEntry *bar = SnackBarMessenger::of(kit.engine()).current();
        QVERIFY(bar);
        QCOMPARE(bar->properties().value(QStringLiteral("message")).toString(), kOffline);
        // The entry may be destroyed once it has gone. The QPointer then turns null, and the check
        // below accepts that before it compares the raw pointer, whose address could by then
        // belong to something else.
        QPointer<OverlayEntry> shown(bar);
        clock->advance(2900ms);
        QCOMPARE(SnackBarMessenger::of(kit.engine()).current(), bar);
        // 2900 + 200 = 3100 ms takes the clock just past the 3 seconds, after the check at 2900
        // has shown the bar still up.
        clock->advance(200ms);
        QTRY_VERIFY(!shown || SnackBarMessenger::of(kit.engine()).current() != bar);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // A tab tap logs its tab and jumps the pages; an index outside the bar is only logged.
    void tabTaps_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<int>("page");
        QTest::newRow("overview") << 0 << "overview" << 0;
        QTest::newRow("meetings") << 1 << "meetings" << 1;
        QTest::newRow("files") << 2 << "files" << 2;
        // There are three tabs, so index 3 is the first one outside. It is logged as "unknown" and
        // the page stays at 0.
        QTest::newRow("outside") << 3 << "unknown" << 0;
    }
    void tabTaps()
    {
        QFETCH(int, index);
        QFETCH(QString, tab);
        QFETCH(int, page);
        PageRig rig;
        auto screen = rig.open();
        settle();
        rig.take();
        QSignalSpy jumps(screen.get(), &SpaceDetailsScreen::pageJumpRequested);
        screen->selectTab(index);
        QCOMPARE(rig.take(), QStringList{"space_detail_tab_changed platform=unknown tab=" + tab});
        QCOMPARE(screen->currentPage(), page);
        QCOMPARE(screen->tabs()->index(), page);
        // Neither a tap on the tab already showing nor one outside the bar asks the view to jump.
        QCOMPARE(jumps.size(), page == 0 ? 0 : 1);
    }

    // Swiping moves the tab bar to the page nearest to the view's position; a placement made by
    // a jump does not, and the overview's add-meeting action goes to Meetings.
    void swipesMoveTheTabs()
    {
        PageRig rig;
        auto screen = rig.open();
        settle();
        // The position is counted in pages and rounded to the nearest: 0.4 stays on 0, 0.6 goes to
        // 1 and 1.7 to 2. The second argument is true for a movement by hand and false for a
        // placement made by code.
        screen->pageMoved(0.4, true);
        QCOMPARE(screen->tabs()->index(), 0);
        screen->pageMoved(0.6, true);
        QCOMPARE(screen->currentPage(), 1);
        QCOMPARE(screen->tabs()->index(), 1);
        screen->pageMoved(1.7, true);
        screen->pageMoved(2.0, true);
        QCOMPARE(screen->tabs()->index(), 2);
        screen->selectTab(0);
        screen->pageMoved(0, false);
        QCOMPARE(screen->currentPage(), 0);
        QCOMPARE(screen->tabs()->index(), 0);
        // From the overview this moves the page and the tab bar together, just as a tap on
        // Meetings would.
        screen->showMeetings();
        QCOMPARE(screen->currentPage(), 1);
        QCOMPARE(screen->tabs()->index(), 1);
    }

    // Scrolling in a tab reaches the chat button only from the overview and meetings pages.
    void scrollForwarding_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("pageView");
        QTest::addColumn<bool>("folded");
        // "Folded" means that the chat button is no longer expanded after a scroll to 240.
        QTest::newRow("overview") << 0 << true << true;
        QTest::newRow("meetings") << 1 << true << true;
        QTest::newRow("files") << 2 << true << false;
        QTest::newRow("no page view") << 0 << false << false;
    }
    void scrollForwarding()
    {
        QFETCH(int, page);
        QFETCH(bool, pageView);
        QFETCH(bool, folded);
        PageRig rig;
        auto screen = rig.open();
        settle();
        screen->selectTab(page);
        // The rig attaches a page view once the space is loaded; the last row takes it away again
        // by hand, and the scroll must then have no effect.
        screen->setPageViewAttached(pageView);
        screen->onTabScroll(240);
        QCOMPARE(screen->chatFabState()->expanded(), !folded);
        screen->onTabScroll(0);
        // Back at 0 the button is expanded in every row: unfolded again for the first two, and
        // never folded for the others.
        QVERIFY(screen->chatFabState()->expanded());
    }

    // The page offscreen over the demo service: the title and description once loaded, the
    // description left out when empty, and tab taps and swipes keeping the bar and the pages in
    // step.
    void pageView()
    {
        SpacesApiRig api;
        fake::installDemoRoutes(api.service);
        // Requests are let through without a bearer token, so the test needs no sign-in.
        api.service.allowWithoutBearer([](const fake::RecordedRequest &) { return true; });
        PageRig rig;
        KitEngine kit(QStringLiteral("spacePage"), QSize(480, 900));
        // This screen loads through api.spaces, which talks to the demo service. The rig supplies
        // only the analytics, the network state and the ports, so its in-memory repository is not
        // used.
        SpaceDetailsScreen screen(QStringLiteral("demo-space-1"), std::nullopt, api.spaces, rig.analytics,
                                  rig.network, rig.ports(), SpaceTabFactories{},
                                  [](std::exception_ptr e) { std::rethrow_exception(e); });
        screen.tabs()->setEngine(&kit.engine());
        QQuickItem *page = loadPage(kit, &screen);
        QVERIFY2(page, qPrintable(kit.warnings()));
        QVERIFY(!kit.find("spaceDetailsTitle")->isVisible());
        // The load starts only after the page is up, so the hidden title above is seen in the
        // page's state before loading.
        screen.start();
        QTRY_VERIFY(screen.loaded());
        QCOMPARE(api.service.requestsTo("/spaces/demo-space-1").size(), 1);
        QCOMPARE(textOf(kit, "spaceDetailsTitle"), QStringLiteral("Spring launch"));
        QVERIFY(kit.find("spaceDetailsTitle")->isVisible());
        QCOMPARE(textOf(kit, "spaceDetailsDescription"), QStringLiteral("Everything about the launch"));
        QQuickItem *block = kit.find("spaceDetailsDescriptionBlock");
        QQuickItem *bar = kit.find("spaceDetailsTabBar");
        QVERIFY(block->isVisible());
        // The tab bar sits directly below the description block, so its y is the block's height.
        QCOMPARE(bar->y(), block->height());
        QVERIFY(kit.find("spaceChatFab")->isVisible());
        QVERIFY(chatImageIn(kit.find("spaceChatFab")));
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(kit.find("spaceChatFab")));
        QCOMPARE(rig.calls.last(), QStringLiteral("chat chatType=space spaceId=demo-space-1 title=Spring launch"));
        const QString shot = qEnvironmentVariable("MIREL_SPACE_PAGE_SCREENSHOT");
        if (!shot.isEmpty())
            kit.view()->grabWindow().save(shot);

        QQuickItem *pages = kit.find("spaceDetailsPages");
        QQuickItem *indicator = kit.find("spaceDetailsTabIndicator");
        const qreal tabWidth = kit.find("spaceDetailsTab_1")->width();
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(kit.find("spaceDetailsTab_2")));
        // The pages jump at once and are compared directly, while the tab indicator slides and has
        // to be waited for. Its place is 8 from the left plus one tab width per index.
        QCOMPARE(pages->property("contentX").toReal(), 2 * pages->width()); // at once
        QTRY_COMPARE(indicator->x(), 8 + 2 * tabWidth);                     // animated
        QCOMPARE(kit.find("spaceDetailsTabLabel_2")->property("color").value<QColor>(), QColor("#FFFFFF"));

        // Dragging to the right by 0.6 of a page moves the position from 2 to about 1.4, and the
        // view must come to rest on page 1.
        drag(kit.view(), pages, int(pages->width() * 0.6));
        // After the release the pages are still sliding into place; the position is only compared
        // once they have stopped.
        QTRY_VERIFY(!pages->property("moving").toBool());
        QCOMPARE(screen.currentPage(), 1);
        QCOMPARE(pages->property("contentX").toReal(), pages->width());
        QTRY_COMPARE(indicator->x(), 8 + tabWidth);
        QCOMPARE(screen.tabs()->index(), 1);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));

        // A space without a description: the tab bar is the body's first row.
        PageRig plain;
        // open() has already started this screen, so the page is loaded over a model that has its
        // space, the reverse of the order above.
        auto other = plain.open();
        KitEngine kit2(QStringLiteral("spacePlain"), QSize(480, 900));
        QVERIFY2(loadPage(kit2, other.get()), qPrintable(kit2.warnings()));
        QTRY_VERIFY(kit2.find("spaceDetailsTabBar"));
        QVERIFY(!kit2.find("spaceDetailsDescriptionBlock")->isVisible());
        QCOMPARE(kit2.find("spaceDetailsTabBar")->y(), 0.0);
        // The view model goes while its page is still drawn (a page leaving the stack).
        other.reset();
        // The page has to let go of everything that depended on the model. A binding that still
        // read from it would leave a warning, which the next check catches.
        QTRY_VERIFY(!kit2.find("spaceDetailsTabBar"));
        QVERIFY2(kit2.warnings().isEmpty(), qPrintable(kit2.warnings()));

        // Offline at load: the offline view speaks of the space, not of a transcript.
        PageRig away;
        away.connectivity.setOffline();
        away.repo.failures.insert(QStringLiteral("fetchSpaceById"), QStringLiteral("no route"));
        auto offline = away.open();
        // The failed load is settled before any page exists, so the page must find the offline
        // state when it is created and not through a later signal.
        settle();
        QVERIFY(offline->offline());
        KitEngine kit3(QStringLiteral("spaceOffline"), QSize(480, 900));
        QVERIFY2(loadPage(kit3, offline.get()), qPrintable(kit3.warnings()));
        QTRY_VERIFY(kit3.find("spaceDetailsOffline") && kit3.find("spaceDetailsOffline")->isVisible());
        QCOMPARE(textOf(kit3, "offlineMessage"), QStringLiteral("Connect to the internet to load this space."));
        QVERIFY2(kit3.warnings().isEmpty(), qPrintable(kit3.warnings()));
    }

    // Editing the space from a tab other than Overview: the page is made again once the space
    // has reloaded, and it shows the tab the bar names, the one the user was on.
    void editKeepsTheShownTab_data()
    {
        // Overview is included as the plain case; the other two would fail if the page made again
        // after the reload started at its first tab.
        QTest::addColumn<int>("tab");
        QTest::newRow("files") << 2;
        QTest::newRow("meetings") << 1;
        QTest::newRow("overview") << 0;
    }
    void editKeepsTheShownTab()
    {
        QFETCH(int, tab);
        SpacesApiRig api;
        fake::installDemoRoutes(api.service);
        api.service.allowWithoutBearer([](const fake::RecordedRequest &) { return true; });
        PageRig rig;
        rig.sheetAnswer = MoreItemEnum::edit;
        Space saved;
        // The saved space keeps the demo id, so the reload asks the same route again and can be
        // seen as its second request.
        saved.id = QStringLiteral("demo-space-1");
        rig.formAnswer = saved;
        KitEngine kit(QStringLiteral("spaceEdit"), QSize(480, 900));
        SpaceDetailsScreen screen(QStringLiteral("demo-space-1"), std::nullopt, api.spaces, rig.analytics,
                                  rig.network, rig.ports(), SpaceTabFactories{},
                                  [](std::exception_ptr e) { std::rethrow_exception(e); });
        screen.tabs()->setEngine(&kit.engine());
        QVERIFY2(loadPage(kit, &screen), qPrintable(kit.warnings()));
        screen.start();
        QTRY_VERIFY(kit.find("spaceDetailsPages"));
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(kit.find(QStringLiteral("spaceDetailsTab_%1").arg(tab))));
        QTRY_COMPARE(screen.tabs()->index(), tab);

        // One click runs the whole chain: the sheet port answers edit, the form port returns the
        // saved space, and the screen loads it again.
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(kit.find("spaceDetailsMore")));
        QTRY_COMPARE(api.service.requestsTo("/spaces/demo-space-1").size(), 2);   // reloaded after the edit
        QTRY_VERIFY(screen.loaded());
        QTRY_VERIFY(kit.find("spaceDetailsPages"));
        // The item is looked up only now, because the reload makes the page's contents again and a
        // pointer taken earlier would no longer be valid.
        QQuickItem *pages = kit.find("spaceDetailsPages");
        // The short wait gives any late move of the new view time to happen, so the checks below
        // see where the pages come to rest.
        QTest::qWait(100);
        QCOMPARE(screen.tabs()->index(), tab);
        QCOMPARE(screen.currentPage(), tab);
        // The position is measured from originX, since the content of the view need not begin at
        // 0.
        QCOMPARE(pages->property("contentX").toReal() - pages->property("originX").toReal(), tab * pages->width());
        QTRY_COMPARE(kit.find("spaceDetailsTabIndicator")->x(), 8 + tab * kit.find("spaceDetailsTab_1")->width());
        QCOMPARE(kit.find(QStringLiteral("spaceDetailsTabLabel_%1").arg(tab))->property("color").value<QColor>(),
                 QColor("#FFFFFF"));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // On the Meetings tab a row dragged to the left reveals its delete button and, let go past
    // the threshold, asks and removes the meeting; the pages stay on Meetings meanwhile.
    void meetingRowSwipesInsideThePages_data()
    {
        // The drag always covers 200, which each step divides evenly: 100 moves of 2, 20 of 10 or
        // 8 of 25. At about 16 ms a move, that is a slow hand and a quick one.
        QTest::addColumn<int>("step");
        QTest::newRow("2 at a time") << 2;
        QTest::newRow("10 at a time") << 10;
        QTest::newRow("25 at a time") << 25;
    }
    void meetingRowSwipesInsideThePages()
    {
        SpacesApiRig api;
        fake::installDemoRoutes(api.service);
        api.service.allowWithoutBearer([](const fake::RecordedRequest &) { return true; });
        PageRig rig;
        QList<SpaceMeetingDeleteConfirmation> asked;
        SpaceTabFactories tabs;
        // The model is given the parent passed in, which owns it; findChild() can therefore reach
        // it through the screen further down. The lambda captures locals by reference, so they
        // must live as long as the screen.
        tabs.meetings = [&](QObject *parent) -> QObject * {
            SpaceMeetingsTabPorts ports;
            ports.confirmDelete = [&asked](SpaceMeetingDeleteConfirmation texts) {
                asked << texts;
                // The confirmation is answered with yes at once. The lambda captures nothing and
                // its answer is a parameter, so the coroutine needs nothing from the temporary
                // lambda once that is gone.
                return [](std::optional<bool> a) -> QCoro::Task<std::optional<bool>> { co_return a; }(true);
            };
            ports.now = [&rig] { return rig.clock.now(); };
            return new SpaceMeetingsTabModel(api.spaces, rig.network, rig.analytics, std::move(ports),
                                             QStringLiteral("demo-space-1"), parent);
        };
        KitEngine kit(QStringLiteral("spaceSwipe"), QSize(480, 900));
        SpaceDetailsScreen screen(QStringLiteral("demo-space-1"), std::nullopt, api.spaces, rig.analytics,
                                  rig.network, rig.ports(), tabs,
                                  [](std::exception_ptr e) { std::rethrow_exception(e); });
        screen.tabs()->setEngine(&kit.engine());
        QVERIFY2(loadPage(kit, &screen), qPrintable(kit.warnings()));
        screen.start();
        QTRY_VERIFY(kit.find("spaceDetailsPages"));
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(kit.find("spaceDetailsTab_1")));
        QTRY_VERIFY(kit.find("spaceMeetingCard0") && kit.find("spaceMeetingCard0")->isVisible());
        QQuickItem *pages = kit.find("spaceDetailsPages");
        // The resting position is kept so that the pages can be compared with it during and after
        // the swipe.
        const qreal meetingsX = pages->property("contentX").toReal();
        QCOMPARE(meetingsX - pages->property("originX").toReal(), pages->width());
        // The id is read before the swipe, as the row may be gone once its meeting is deleted; it
        // is needed for the request checked at the end.
        const QString meetingId = screen.findChild<SpaceMeetingsTabModel *>()->rows().value(0).toMap().value("id").toString();
        QVERIFY(!meetingId.isEmpty());

        // Dragged 200 to the left in steps of `step`, as a hand would, slowly or fast.
        QFETCH(int, step);
        // The start point is taken once, because the card moves with the drag and its centre would
        // shift along.
        const QPoint start = centreOf(kit.find("spaceMeetingCard0"));
        QTest::mousePress(kit.view(), Qt::LeftButton, {}, start);
        for (int x = step; x <= 200; x += step) {
            QTest::mouseMove(kit.view(), start - QPoint(x, 0));
            QTest::qWait(16);
        }
        // The offset need not reach the full 200: up to 50 may be lost before the row starts to
        // follow the pointer.
        QVERIFY(kit.find("spaceMeetingSwipe0")->property("offset").toReal() < -150);
        QVERIFY(findItem(kit.find("spaceMeetingSwipe0"), "swipeRightBox")->isVisible());
        // The pages can be swiped sideways too, so this shows that the row alone took the drag.
        QCOMPARE(pages->property("contentX").toReal(), meetingsX);
        QTest::mouseRelease(kit.view(), Qt::LeftButton, {}, start - QPoint(200, 0));

        // The order is checked here: first the question naming the meeting, then one DELETE
        // request for its id.
        QTRY_COMPARE(asked.size(), 1);
        QVERIFY(asked[0].subtitle.contains(QStringLiteral("Weekly product sync")));
        QTRY_COMPARE(api.service.requestsTo("DELETE", "/spaces/demo-space-1/meetings/" + meetingId).size(), 1);
        QCOMPARE(screen.tabs()->index(), 1);
        QCOMPARE(screen.currentPage(), 1);
        // Polled, so that the pages may finish any movement after the release, but they must end
        // exactly where they were.
        QTRY_COMPARE(pages->property("contentX").toReal(), meetingsX);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }
};

QTEST_MAIN(TestSpaceDetails)
#include "test_space_details.moc"
