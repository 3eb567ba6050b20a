// The meetings tab of a space and the add-meetings page, their view models against the fake
// service: what the tab shows for each answer, removal only after a yes, the offline snack bar,
// the reload after the add page closes; the add page's search pause, ticks across a search, the
// cleared search, adding (closing with true) and a refused add; the rows changed in place; and
// both views drawn offscreen.
#include "spaces_rig.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/navigation.h"
#include "wiring/router/page_table.h"
#include "presentation/spaces/space_add_meetings.h"
#include "presentation/spaces/space_meetings_bloc.h"
#include "presentation/spaces/space_meetings_tab.h"
#include "support/kit_harness.h"

#include <QColor>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using fake::Answer;
using namespace std::chrono_literals;

namespace {

// Builds the answer behind the tab's list. The total is passed apart from the ids so that a test
// can make the two differ. Every meeting gets three attendees, which tabShows reads back as "You +
// 2 more". Ids go in unescaped and through chained arg() calls, so they must hold no quotes,
// backslashes or % markers.
QByteArray spaceMeetings(const QStringList &ids, int total)
{
    QStringList rows;
    for (const QString &id : ids)
        rows << QStringLiteral("{\"id\":\"%1\",\"title\":\"Title %1\",\"start_time\":\"2026-01-05T08:00:00Z\","
                               "\"end_time\":\"2026-01-05T08:30:00Z\",\"attendees\":[\"a\",\"b\",\"c\"]}")
                    .arg(id);
    return QStringLiteral("{\"meetings\":[%1],\"total_meetings\":%2}").arg(rows.join(',')).arg(total).toUtf8();
}

// Recent meetings name their title "summary" (the search's rows say "title").
QByteArray recentPage(const QStringList &ids, int page, int totalPages)
{
    QStringList rows;
    for (const QString &id : ids)
        rows << QStringLiteral("{\"id\":\"%1\",\"summary\":\"Meeting %1\",\"start_time\":\"2026-01-05T08:00:00Z\","
                               "\"end_time\":\"2026-01-05T09:00:00Z\"}")
                    .arg(id);
    // The page and total_pages pair decides whether scrolling can load more: 1 of 2 leaves a page
    // to fetch, 1 of 1 and 2 of 2 end the list.
    return QStringLiteral("{\"meetings\":[%1],\"page\":%2,\"total_pages\":%3}").arg(rows.join(',')).arg(page).arg(totalPages).toUtf8();
}

// An answer good for a single request. Registered ahead of another answer for the same path, it
// serves the first load and leaves later loads to the next one, which is how the tests make a list
// change between two requests.
Answer once(const QByteArray &body, int status = 200)
{
    Answer a = Answer::json(body, status);
    a.times = 1;
    return a;
}

// A page that stays open until the clock passes a second (the add-meetings page of the tab).
QCoro::Task<QVariant> pageOpenForASecond(Clock *clock)
{
    // The wait runs on the rig's clock, so the page closes only once a test advances that clock by
    // a second. The clock is held by pointer and must outlive the coroutine.
    co_await delay(*clock, 1s);
    co_return QVariant();
}

// What the tab's ports saw; the confirmation sheet answers `answer`.
struct TabRig : SpacesApiRig {
    NetworkObserver network{connectivity};
    AppAnalytics analytics{std::make_unique<LocalAnalyticsSink>()};
    // Unset stands for a sheet dismissed without a choice, false for no, true for yes. It is read
    // when the sheet is asked for, so a test may set it before or after start().
    std::optional<bool> answer;
    QList<SpaceMeetingDeleteConfirmation> asked;
    QStringList opened, addPages, snacks;
    // Declared last so that it is destroyed first: the model is built on the observer and
    // analytics above, and its ports write into the lists above.
    std::unique_ptr<SpaceMeetingsTabModel> tab;

    // Building the model is enough to begin the first load, so the service's answers and an
    // offline state that the load should meet have to be set before this call.
    void start(const QString &spaceId = QStringLiteral("s1"))
    {
        SpaceMeetingsTabPorts ports;
        ports.confirmDelete = [this](SpaceMeetingDeleteConfirmation texts) {
            asked << texts;
            // A lambda coroutine keeps its captures in the lambda object, and the temporary one
            // returned from here is gone at the end of the statement. The answer is therefore
            // passed as a parameter, which is copied into the coroutine's own frame.
            const std::optional<bool> a = answer;
            return [](std::optional<bool> a) -> QCoro::Task<std::optional<bool>> { co_return a; }(a);
        };
        ports.openAddMeetings = [this](QString id) {
            // The id is noted as soon as the page is asked for, while the returned task stays
            // unfinished. A test can so tell the opening from the closing, after which the model
            // reloads.
            addPages << id;
            return pageOpenForASecond(&clock);
        };
        ports.openMeeting = [this](const QString &id) { opened << id; };
        ports.showSnack = [this](const QString &m) { snacks << m; };
        ports.now = [this] { return clock.now(); };
        tab = std::make_unique<SpaceMeetingsTabModel>(spaces, network, analytics, std::move(ports), spaceId);
    }
    // Runs the event loop until no handler of the bloc is running, and gives false after 5
    // seconds, so callers wrap it in QVERIFY. It returns at once when nothing is running yet; work
    // that starts outside a handler, such as a confirmation, may need a further wait before this
    // call means anything.
    bool settle() { return QTest::qWaitFor([this] { return tab->bloc().runningHandlers() == 0; }, 5000); }
    int count(const QString &method, const QString &path) const
    {
        // One path can receive several methods, so the requests to it are filtered: each
        // comparison adds 1 for a match and 0 otherwise.
        int n = 0;
        for (const auto &r : service.requestsTo(path))
            n += r.method == method;
        return n;
    }
};

// The counterpart of TabRig for the add page. Its model also takes the clock, because the pause
// before a search is measured on it, and tests step through that pause with clock.advance().
struct AddRig : SpacesApiRig {
    NetworkObserver network{connectivity};
    AppAnalytics analytics{std::make_unique<LocalAnalyticsSink>()};
    // An empty list means the page is still open. A successful add appends true and going back
    // appends an empty value, so the two ways of closing can be told apart.
    QVariantList closedWith;
    std::unique_ptr<SpaceAddMeetingsModel> page;

    void start()
    {
        SpaceAddMeetingsPorts ports;
        ports.close = [this](const QVariant &v) { closedWith << v; };
        ports.now = [this] { return clock.now(); };
        page = std::make_unique<SpaceAddMeetingsModel>(spaces, network, analytics, clock, std::move(ports), "s1");
    }
    bool settle() { return QTest::qWaitFor([this] { return page->bloc().runningHandlers() == 0; }, 5000); }
    // Gives the rows in shown order with a star after each ticked one, so a single comparison
    // covers order, content and ticks: m1 ticked and m2 not gives "m1*", "m2". Ticked meetings
    // that are not among the current rows do not appear; tickedCount() covers those.
    QStringList ids() const
    {
        QStringList out;
        for (const auto &r : page->rows()->all())
            out << r.id + (r.ticked ? "*" : "");
        return out;
    }
    // Reads the title from the card data the view gets. Recent meetings and search results name
    // the field differently in their JSON, and both must arrive here under "title".
    QStringList titles() const
    {
        QStringList out;
        for (const auto &r : page->rows()->all())
            out << r.card.value("title").toString();
        return out;
    }
};

// QVariant::fromValue stores the static type of its argument. Going through QObject* makes the
// variant hold a plain object pointer, which fits the "property QtObject vm" of the QML snippets.
QObject *asObject(QObject *o) { return o; }

} // namespace

// The tests that need a model build their own rig, so request counts start at zero and no state
// passes from one test to the next. A slot ending in _data feeds rows to the test of the same
// name.
class SpaceMeetingsPagesTest : public QObject {
    Q_OBJECT
private slots:
    // ---- the meetings tab ----

    // The count line is the answer's total, not the rows shown, with no singular form.
    void tabShows_data()
    {
        // Column names and types have to match the QFETCH lines of tabShows, which looks the
        // values up by name at run time.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("rows");
        QTest::newRow("one") << 200 << spaceMeetings({"m1"}, 1) << false << "list" << "1 MEETINGS IN THE SPACE" << 1;
        // Total and row count differ here, 7 against 2, so a count line taken from the number of
        // rows would fail.
        QTest::newRow("total beyond the rows")
            << 200 << spaceMeetings({"m1", "m2"}, 7) << false << "list" << "7 MEETINGS IN THE SPACE" << 2;
        QTest::newRow("no meetings") << 200 << spaceMeetings({}, 0) << false << "empty" << "0 MEETINGS IN THE SPACE" << 0;
        // This row and the next get the same 500 answer; only the connection state differs, and it
        // alone turns "none" into "offline". Neither shows a count line, since no total ever
        // arrived.
        QTest::newRow("failure") << 500 << QByteArray(R"({"detail":"down"})") << false << "none" << "" << 0;
        QTest::newRow("offline") << 500 << QByteArray(R"({"detail":"down"})") << true << "offline" << "" << 0;
    }
    void tabShows()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, offline);
        QFETCH(QString, view);
        QFETCH(QString, count);
        QFETCH(int, rows);
        TabRig rig;
        rig.service.on("GET", "/spaces/s1/meetings", Answer::json(body, status));
        if (offline)
            rig.connectivity.setOffline();
        rig.start();
        // Checked before the event loop has run, while the first load is still open.
        QCOMPARE(rig.tab->view(), "loading");
        QVERIFY(rig.settle());
        QCOMPARE(rig.tab->view(), view);
        QCOMPARE(rig.tab->countText(), count);
        QCOMPARE(rig.tab->rows().size(), rows);
        if (rows > 0) {
            const QVariantMap first = rig.tab->rows().first().toMap();
            QCOMPARE(first.value("title").toString(), "Title m1");
            // The three attendees a, b and c count the user as one of them: "You" and 3 - 1 = 2
            // more.
            QCOMPARE(first.value("attendees").toString(), "You + 2 more");
        }
    }

    // A swiped row asks first; only a yes sends the removal, after which the list loads again.
    // A refused removal leaves the list as it was.
    void removeAsksFirst_data()
    {
        QTest::addColumn<int>("answer");  // 1 yes, 0 no, -1 dismissed
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("deletes");
        QTest::addColumn<int>("loads");
        // The loads column includes the one made at the start, so 2 means one reload after the
        // removal.
        QTest::newRow("yes") << 1 << 200 << 1 << 2;
        QTest::newRow("no") << 0 << 200 << 0 << 1;
        QTest::newRow("dismissed") << -1 << 200 << 0 << 1;
        // The DELETE goes out but is refused, so no reload follows and the loads stay at 1.
        QTest::newRow("yes, refused") << 1 << 404 << 1 << 1;
    }
    void removeAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(int, status);
        QFETCH(int, deletes);
        QFETCH(int, loads);
        TabRig rig;
        rig.service.on("GET", "/spaces/s1/meetings", Answer::json(spaceMeetings({"m1", "m2"}, 2)));
        rig.service.on("DELETE", "/spaces/s1/meetings/m2", Answer::json(R"({"id":"s1"})", status));
        // For -1 the rig's answer stays unset, which is the dismissed sheet.
        if (answer >= 0)
            rig.answer = answer == 1;
        rig.start();
        QVERIFY(rig.settle());

        // Rows are addressed from zero, so index 1 is m2, the meeting named in the sheet's text
        // and in the DELETE path.
        rig.tab->removeMeeting(1);
        QVERIFY(rig.settle());
        // The confirmation is awaited before any removal is sent, so the first settle can find
        // nothing running. The short pause lets queued events go through, and the second settle
        // waits for whatever they started.
        QTest::qWait(20);
        QVERIFY(rig.settle());
        QCOMPARE(rig.asked.size(), 1);
        QCOMPARE(rig.asked[0].title, "Delete this meeting?");
        QCOMPARE(rig.asked[0].subtitle, "This will remove Title m2 from your space. You can't undo this.");
        QCOMPARE(rig.asked[0].confirmText, "Delete");
        QCOMPARE(rig.asked[0].secondaryText, "No");
        QCOMPARE(rig.count("DELETE", "/spaces/s1/meetings/m2"), deletes);
        QCOMPARE(rig.count("GET", "/spaces/s1/meetings"), loads);
        QCOMPARE(rig.tab->view(), "list");
        // Two rows are expected even after a yes, because the fake service goes on answering with
        // both meetings. The load count above is what tells the cases apart.
        QCOMPARE(rig.tab->rows().size(), 2);
    }

    // A missing title is put in as empty text, which leaves the two spaces around it side by side.
    void untitledMeetingSubtitle()
    {
        QCOMPARE(spaceMeetingDeleteConfirmation(std::nullopt).subtitle,
                 "This will remove  from your space. You can't undo this.");
    }

    // Offline: "Retry" and the empty state's button show the snack bar only; online they act.
    // The pill opens the add page without asking, and the list loads again once it closes.
    void offlineAndAdd()
    {
        TabRig rig;
        // The order of these two lines matters: the first load uses up the empty answer and later
        // loads get the list with m1.
        rig.service.on("GET", "/spaces/s1/meetings", once(spaceMeetings({}, 0)));
        rig.service.on("GET", "/spaces/s1/meetings", Answer::json(spaceMeetings({"m1"}, 1)));
        rig.start();
        QVERIFY(rig.settle());
        QCOMPARE(rig.tab->view(), "empty");

        rig.connectivity.setOffline();
        rig.tab->addFirstMeeting();
        rig.tab->retry();
        QVERIFY(rig.settle());
        // One entry for addFirstMeeting() and one for retry(): each blocked action shows its own
        // snack bar, and neither opens a page nor sends a request.
        QCOMPARE(rig.snacks, QStringList({kSpacesOfflineSnack, kSpacesOfflineSnack}));
        QVERIFY(rig.addPages.isEmpty());
        QCOMPARE(rig.count("GET", "/spaces/s1/meetings"), 1);

        rig.tab->addMeeting();  // the pill: no check
        QCOMPARE(rig.addPages, QStringList({"s1"}));
        // Back online before the page closes, so that the reload after closing is not held up by
        // the connection.
        rig.connectivity.setOnline();
        // Real time passes here but the rig's clock stands still, so the page is still open. A
        // reload that did not wait for the closing would show up as a second GET.
        QTest::qWait(20);
        QCOMPARE(rig.count("GET", "/spaces/s1/meetings"), 1);
        rig.clock.advance(1s);  // the page closes
        QTRY_COMPARE(rig.count("GET", "/spaces/s1/meetings"), 2);
        QVERIFY(rig.settle());
        QCOMPARE(rig.tab->view(), "list");

        rig.tab->retry();
        QVERIFY(rig.settle());
        // The third GET: one from the start, one after the add page closed, one from this retry.
        QCOMPARE(rig.count("GET", "/spaces/s1/meetings"), 3);
        rig.tab->openMeeting(0);
        // The list has one row, so index 5 is out of range and must be ignored; only m1 is opened.
        rig.tab->openMeeting(5);
        QCOMPARE(rig.opened, QStringList({"m1"}));
    }

    // ---- the add-meetings page ----

    // The whole path: a tick, a search 400 ms after the last key keeping the tick, another tick,
    // the clear button bringing the list back at once with both ticks, and the add closing the
    // page with true.
    void addPageFlow()
    {
        AddRig rig;
        // This answer is not limited to one use, because clearing the search asks for the recent
        // meetings again.
        rig.service.on("GET", "/meetings/recent", Answer::json(recentPage({"m1", "m2"}, 1, 1)));
        rig.service.on("GET", "/meetings/search",
                       Answer::json(R"({"results":[{"id":"m7","title":"Sync","start_time":"2026-01-05T08:00:00Z","end_time":"2026-01-05T09:00:00Z"}],"search_term":"sync"})"));
        rig.service.on("POST", "/spaces/s1/meetings", Answer::json("{}"));
        rig.start();
        QCOMPARE(rig.page->view(), "loading");
        QVERIFY(rig.settle());
        QCOMPARE(rig.page->view(), "list");
        QCOMPARE(rig.page->addLabel(), "Add meeting");
        rig.page->toggle("m1");
        QVERIFY(rig.settle());
        QCOMPARE(rig.ids(), QStringList({"m1*", "m2"}));
        QCOMPARE(rig.titles(), QStringList({"Meeting m1", "Meeting m2"}));
        QCOMPARE(rig.page->addLabel(), "Add 1 to meeting");

        // Each key starts the pause anew. "sync" comes 300 ms after "sy"; 399 ms later, 699 ms
        // have passed since the first key but only 399 since the last, so nothing may have been
        // sent. One more millisecond completes the 400.
        rig.page->setSearchText("sy");
        rig.clock.advance(300ms);
        rig.page->setSearchText("sync");
        rig.clock.advance(399ms);
        // Gives a request sent too early real time to reach the service, so that the zero below
        // proves something.
        QTest::qWait(30);
        QCOMPARE(rig.service.requestsTo("/meetings/search").size(), 0);
        rig.clock.advance(1ms);
        QVERIFY(rig.settle());
        // A single request for both texts: the search for "sy" was replaced before its pause ran
        // out.
        QCOMPARE(rig.service.requestsTo("/meetings/search").size(), 1);
        QCOMPARE(rig.ids(), QStringList({"m7"}));
        QCOMPARE(rig.titles(), QStringList({"Sync"}));
        rig.page->toggle("m7");
        QVERIFY(rig.settle());
        // m1 is not among the search results, yet it is still counted: ticks belong to the page,
        // not to the rows shown.
        QCOMPARE(rig.page->addLabel(), "Add 2 to meeting");

        rig.page->clearSearch();
        QCOMPARE(rig.page->searchText(), QString());
        QVERIFY(rig.settle());  // no pause
        // The first load plus the one from clearing. The clock was not advanced in between, so the
        // reload cannot have waited for the search pause.
        QCOMPARE(rig.service.requestsTo("/meetings/recent").size(), 2);
        QCOMPARE(rig.ids(), QStringList({"m1*", "m2"}));
        // Two are ticked though the rows show one star, since m7 came from the search and is not
        // in the recent list.
        QCOMPARE(rig.page->tickedCount(), 2);
        // Well past the 400 ms pause. Had the emptied search text also started a delayed load, it
        // would appear now as a third request.
        rig.clock.advance(1s);
        QTest::qWait(30);
        QCOMPARE(rig.service.requestsTo("/meetings/recent").size(), 2);

        rig.page->add();
        QVERIFY(rig.settle());
        QCOMPARE(rig.closedWith, QVariantList{QVariant(true)});
        // Both sides are parsed before comparing, so spacing and key order do not matter, while
        // the order of the ids in the array does. m7 is sent although its row is no longer shown.
        QCOMPARE(Json::parse(rig.service.requestsTo("/spaces/s1/meetings").first().body.toStdString()),
                 Json::parse(R"({"meeting_ids":["m1","m7"]})"));
        // A successful add drops the ticks, which takes the button back to its plain label.
        QCOMPARE(rig.page->tickedCount(), 0);
        QCOMPARE(rig.page->addLabel(), "Add meeting");
    }

    // A refused add keeps the page open with its ticks; nothing ticked sends nothing; back closes
    // without a value.
    void addRefusedOrEmpty()
    {
        AddRig rig;
        rig.service.on("GET", "/meetings/recent", Answer::json(recentPage({"m1", "m2"}, 1, 1)));
        rig.service.on("POST", "/spaces/s1/meetings", Answer::json(R"({"detail":"no"})", 500));
        rig.start();
        QVERIFY(rig.settle());
        // Nothing is ticked yet, so this call must end without a POST.
        rig.page->add();
        QVERIFY(rig.settle());
        QCOMPARE(rig.service.requestsTo("/spaces/s1/meetings").size(), 0);

        rig.page->toggle("m2");
        // m1 is ticked and unticked again, which leaves m2 as the only tick to send and to keep
        // after the refusal.
        rig.page->toggle("m1");
        rig.page->toggle("m1");
        QVERIFY(rig.settle());
        rig.page->add();
        QVERIFY(rig.settle());
        QCOMPARE(rig.service.requestsTo("/spaces/s1/meetings").size(), 1);
        QVERIFY(rig.closedWith.isEmpty());
        QCOMPARE(rig.page->view(), "list");
        QCOMPARE(rig.ids(), QStringList({"m1", "m2*"}));
        QCOMPARE(rig.page->addLabel(), "Add 1 to meeting");

        rig.page->goBack();
        QCOMPARE(rig.closedWith, QVariantList({QVariant()}));
    }

    // The view's rows change in place: a tick changes one row, the next page adds rows, and only
    // a different list replaces them (so the list keeps its scroll position).
    void rowsChangeInPlace()
    {
        AddRig rig;
        // Page 1 of 2 tells the model that there is more to load; the next line serves that second
        // page. Each is used once, so the order of registration decides which load gets which.
        rig.service.on("GET", "/meetings/recent", once(recentPage({"m1", "m2"}, 1, 2)));
        rig.service.on("GET", "/meetings/recent", once(recentPage({"m3"}, 2, 2)));
        rig.service.on("GET", "/meetings/search", Answer::json(R"({"results":[{"id":"m9","start_time":"2026-01-05T08:00:00Z","end_time":"2026-01-05T09:00:00Z"}]})"));
        rig.start();
        QVERIFY(rig.settle());
        SpaceAddMeetingRows *rows = rig.page->rows();
        // The spies are attached after the first load, so filling the list for the first time is
        // not counted.
        QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);

        rig.page->toggle("m2");
        QVERIFY(rig.settle());
        QCOMPARE(changed.size(), 1);
        // The first argument of dataChanged is the top left index of the change; row 1 is m2.
        QCOMPARE(changed.first().first().value<QModelIndex>().row(), 1);

        // A position of 900 against 1000 is close enough to the end to ask for the next page.
        // loadingMore() has to be true right after the call, before any answer, since the view's
        // progress row depends on it.
        rig.page->listScrolled(900, 1000);
        QVERIFY(rig.page->loadingMore());
        QVERIFY(rig.settle());
        QVERIFY(!rig.page->loadingMore());
        // The added page arrives as one insertion without a reset, and the tick on m2 outlives it.
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(rig.ids(), QStringList({"m1", "m2*", "m3"}));
        QCOMPARE(resets.size(), 0);
        // The role is found by the name the QML side uses, so the test does not depend on role
        // numbers.
        QCOMPARE(rows->data(rows->index(1), rows->roleNames().key("ticked")).toBool(), true);

        rig.page->setSearchText("x");
        rig.clock.advance(400ms);
        QVERIFY(rig.settle());
        // Search results are a different list, and here a reset is the expected signal. It must be
        // exactly one, so the view does not jump twice.
        QCOMPARE(resets.size(), 1);
        QCOMPARE(rig.ids(), QStringList({"m9"}));
    }

    // ---- routes and views ----

    void routeOpensTheAddPage()
    {
        KitEngine kit(QStringLiteral("spaceRoutes"));
        NavigatorKey key;
        AppRouter router(key, [] { return std::optional<QString>(QStringLiteral("dana@demo.mirel.example")); });
        PageTable table(router, &kit.engine());
        QCOMPARE(table.componentFor("SpaceAddMeetings"), QUrl("qrc:/Mirel/qml/pages/spaces/SpaceAddMeetingsPage.qml"));
        // The id holds a slash and a space on purpose. A bare slash would split the path into
        // another segment, so the path has to encode the id and the router has to decode it for
        // "a/b c" to come back whole.
        router.go(spaceAddMeetingsPath("a/b c"));
        QCOMPARE(router.stack().last().screen, QStringLiteral("SpaceAddMeetings"));
        QCOMPARE(router.stack().last().arguments.value("spaceId").toString(), "a/b c");
    }

    // The tab drawn offscreen: the count line and cards; a swipe past the threshold asks to
    // delete that row; a drag reports the offset; the empty state after the last meeting went.
    void tabViewOffscreen()
    {
        TabRig rig;
        rig.service.on("GET", "/spaces/s1/meetings", once(spaceMeetings({"m1", "m2"}, 2)));
        rig.service.on("GET", "/spaces/s1/meetings", Answer::json(spaceMeetings({}, 0)));
        // A no, so the swipe further down asks its question without removing anything.
        rig.answer = false;
        rig.start();
        QVERIFY(rig.settle());
        KitEngine kit(QStringLiteral("spaceMeetingsTab"), QSize(420, 760));
        // setSource() hands the model over as an initial property, so the tab has it from creation
        // on and its bindings do not first run against a missing model, which could leave warnings
        // for the check at the end.
        QQuickItem *loader = kit.create(
            "Loader { anchors.fill: parent; property QtObject vm\n"
            "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/spaces/SpaceMeetingsTab.qml', {model: vm}) }",
            {{"vm", QVariant::fromValue(asObject(rig.tab.get()))}});
        QVERIFY(loader);
        QTRY_VERIFY(kit.find("spaceMeetingCard1"));
        QCOMPARE(kit.find("spaceMeetingsCount")->property("text").toString(), "2 MEETINGS IN THE SPACE");
        QVERIFY(kit.find("spaceMeetingsAddPill")->isVisible());
        QCOMPARE(findItem(kit.find("spaceMeetingCard1"), "spaceMeetingTitle")->property("text").toString(), "Title m2");
        // Edge to edge, as the other tabs: the space page pads all three.
        kit.view()->grabWindow();
        // The grab just above makes the window lay out and draw, without which positions could
        // still be stale. The swipe row starts at 0 and spans the full 420 of the view, so the tab
        // adds no side padding.
        QCOMPARE(kit.find("spaceMeetingSwipe0")->mapToScene(QPointF(0, 0)).x(), 0.0);
        QCOMPARE(kit.find("spaceMeetingSwipe0")->width(), 420.0);
        QCOMPARE(kit.find("spaceMeetingsCount")->mapToScene(QPointF(0, 0)).x(), 0.0);
        grab(kit, "space_meetings_tab.png");
        // Its pull ring (stroke 2.5) is in the app's progress colour.
        QCOMPARE(kit.find("refreshSpinner")->property("color").value<QColor>(), QColor(0xFF15272D));
        QCOMPARE(kit.find("refreshSpinner")->property("strokeWidth").toReal(), 2.5);
        // It rests 40 below the list's top.
        QCOMPARE(kit.find("refreshSpinner")->y(), 40.0);
        // Pulled down by the mouse, the ring shows how far, standing still; let go short of the
        // threshold it goes.
        {
            QQuickItem *ring = kit.find("refreshSpinner");
            QVERIFY(!ring->isVisible());
            // Both drags start on a card, so they also cover the list taking the gesture over from
            // the item under the pointer.
            const QPoint from = centreOf(kit.find("spaceMeetingCard0"));
            QTest::mousePress(kit.view(), Qt::LeftButton, {}, from);
            // Eight steps of 16 add up to 128, the offset of the release below. Small steps let
            // the list recognise a drag, which one large jump may not do.
            for (int i = 1; i <= 8; ++i)
                QTest::mouseMove(kit.view(), from + QPoint(0, 16 * i), 16);
            QTRY_VERIFY(ring->isVisible());
            const qreal sweep = ring->property("pullSweep").toReal();
            QVERIFY2(sweep > 0 && sweep < 270, qPrintable(QString::number(sweep)));
            QVERIFY(!ring->property("spinning").toBool());
            grab(kit, "space_meetings_tab_pulled.png");
            QTest::mouseRelease(kit.view(), Qt::LeftButton, {}, from + QPoint(0, 128), 16);
            QTRY_VERIFY(!ring->isVisible());
            // The list has to come to rest first, or leftover movement would mix with the next
            // drag.
            QTRY_COMPARE(qobject_cast<QQuickItem *>(kit.find("pageScrollFlickable"))->property("moving").toBool(), false);
        }

        // A drag of the list reports its offset to the host.
        QSignalSpy scrolled(kit.find("spaceMeetingsTab"), SIGNAL(userScrolled(double)));
        // The signal belongs to a QML item and has no C++ member to point at, hence the spy's
        // string form. This drag goes up by 8 x 20 = 160, which moves the content towards its end,
        // so the reported offset is positive.
        const QPoint at = centreOf(kit.find("spaceMeetingCard0"));
        QTest::mousePress(kit.view(), Qt::LeftButton, {}, at);
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(kit.view(), at - QPoint(0, 20 * i), 16);
        QTest::mouseRelease(kit.view(), Qt::LeftButton, {}, at - QPoint(0, 160), 16);
        QTRY_VERIFY(!scrolled.isEmpty());
        QVERIFY(scrolled.first().first().toDouble() > 0);
        QTRY_COMPARE(qobject_cast<QQuickItem *>(kit.find("pageScrollFlickable"))->property("moving").toBool(), false);

        QQuickItem *swipe = kit.find("spaceMeetingSwipe1");
        // The swipe is triggered through the item's own property and leftSwipe rather than by
        // mouse, so the test covers which row is asked about, not the gesture.
        swipe->setProperty("offset", -200);
        QVERIFY(QMetaObject::invokeMethod(swipe, "leftSwipe"));
        QTRY_COMPARE(rig.asked.size(), 1);
        QVERIFY(rig.asked[0].subtitle.contains("Title m2"));

        // The single-use answer with two meetings is spent, so this load gets the empty list.
        rig.tab->refresh();
        QVERIFY(rig.settle());
        QTRY_VERIFY(kit.find("spaceMeetingsEmpty")->isVisible());
        QVERIFY(!kit.find("spaceMeetingsList")->isVisible());
        QCOMPARE(findItem(kit.find("spaceMeetingsEmpty"), "emptyStateTitle")->property("text").toString(),
                 "Start by adding a meeting");
        // QML problems such as failed bindings would not fail a check by themselves; comparing the
        // collected warnings with an empty text makes them count.
        QCOMPARE(kit.warnings(), QString());
    }

    // Scrolled down the tab, a meeting removed: after the reload the list stays where it was and
    // the cards above the removed one are the same items.
    void removalKeepsThePlace()
    {
        TabRig rig;
        QStringList ids;
        // Twenty cards make the list far taller than the 760 of the view, so there is something to
        // scroll.
        for (int i = 0; i < 20; ++i)
            ids << QStringLiteral("m%1").arg(i);
        rig.service.on("GET", "/spaces/s1/meetings", once(spaceMeetings(ids, 20)));
        QStringList rest = ids;
        // Ids run from m0, so index and number agree and this takes out m7.
        rest.removeAt(7);
        rig.service.on("GET", "/spaces/s1/meetings", Answer::json(spaceMeetings(rest, 19)));
        rig.service.on("DELETE", "/spaces/s1/meetings/m7", Answer::json(R"({"id":"s1"})"));
        rig.answer = true;
        rig.start();
        QVERIFY(rig.settle());
        KitEngine kit(QStringLiteral("spaceMeetingsPlace"), QSize(420, 760));
        QQuickItem *loader = kit.create(
            "Loader { anchors.fill: parent; property QtObject vm\n"
            "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/spaces/SpaceMeetingsTab.qml', {model: vm}) }",
            {{"vm", QVariant::fromValue(asObject(rig.tab.get()))}});
        QVERIFY(loader);
        QTRY_VERIFY(kit.find("spaceMeetingSwipe19"));
        kit.view()->grabWindow();   // laid out
        auto *flick = qobject_cast<QQuickItem *>(kit.find("pageScrollFlickable"));
        QQuickItem *sixth = kit.find("spaceMeetingSwipe6");
        // contentY is measured in the flickable's content item, so the card's top is mapped into
        // that item first. This puts the card at index 6 at the top of the view, with the card to
        // be removed just below it.
        flick->setProperty("contentY", sixth->mapToItem(flick->property("contentItem").value<QQuickItem *>(), QPointF()).y());
        const qreal place = flick->property("contentY").toReal();
        // Guards the test itself: near the top, a list that jumped back to its start might pass
        // unnoticed.
        QVERIFY(place > 300);
        // A QPointer turns null when its item is destroyed. That tells a kept card from a rebuilt
        // one, where a plain pointer would be left dangling.
        const QPointer<QQuickItem> card(sixth);

        rig.tab->removeMeeting(7);
        // Waits for the request first, because settle() could return before the confirmed removal
        // has started.
        QTRY_COMPARE(rig.count("DELETE", "/spaces/s1/meetings/m7"), 1);
        QVERIFY(rig.settle());
        QTRY_COMPARE(rig.tab->view(), "list");
        QCOMPARE(rig.tab->rows().size(), 19);
        // With 19 meetings the last index is 18, so the loss of this item shows that the view has
        // taken in the new list. Only then is it useful to compare the position.
        QTRY_VERIFY(!kit.find("spaceMeetingSwipe19"));
        QCOMPARE(flick->property("contentY").toReal(), place);
        QVERIFY(card);
        QCOMPARE(kit.find("spaceMeetingSwipe6"), card.data());
        // Everything after the removed card moves up by one: index 7 now shows m8.
        QCOMPARE(findItem(kit.find("spaceMeetingCard7"), "spaceMeetingTitle")->property("text").toString(), "Title m8");
        QCOMPARE(kit.warnings(), QString());
    }

    // The add page drawn offscreen: a tap on a tick ticks it and the button counts it; the
    // clear button asks for the list at once.
    void addPageViewOffscreen()
    {
        AddRig rig;
        rig.service.on("GET", "/meetings/recent", Answer::json(recentPage({"m1", "m2", "m3"}, 1, 1)));
        rig.start();
        QVERIFY(rig.settle());
        KitEngine kit(QStringLiteral("spaceAddMeetings"), QSize(420, 760));
        QQuickItem *loader = kit.create(
            "Loader { anchors.fill: parent; property QtObject vm\n"
            "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/spaces/SpaceAddMeetingsPage.qml', {viewModel: vm}) }",
            {{"vm", QVariant::fromValue(asObject(rig.page.get()))}});
        QVERIFY(loader);
        QTRY_VERIFY(kit.find("spaceAddMeetingTick1"));
        // The divider under the search row keeps 7.5 clear of the pill (it touched the pill's border).
        QQuickItem *pill = kit.find("spaceAddMeetingsSearchPill");
        QQuickItem *divider = kit.find("spaceAddMeetingsDivider");
        // The pill's lower edge and the divider item's upper edge are both at 64 in the scene, so
        // the items meet without overlapping and the clear space has to come from inside the
        // divider's height of 16.
        QCOMPARE(pill->mapToScene(QPointF(0, pill->height())).y(), 64.0);
        QCOMPARE(divider->mapToScene(QPointF(0, 0)).y(), 64.0);
        QCOMPARE(divider->height(), 16.0);
        QCOMPARE(findItem(kit.find("spaceAddMeetingCard1"), "spaceMeetingTitle")->property("text").toString(), "Meeting m2");
        QCOMPARE(findItem(kit.find("spaceAddMeetingsButton"), "mirelButtonLabel")->property("text").toString(), "Add meeting");
        // A real click, so the whole way is covered: the tick item, the model's toggle, then the
        // row and button updating from the model.
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(kit.find("spaceAddMeetingTick1")));
        QVERIFY(rig.settle());
        QTRY_VERIFY(kit.find("spaceAddMeetingTick1")->property("ticked").toBool());
        QCOMPARE(findItem(kit.find("spaceAddMeetingsButton"), "mirelButtonLabel")->property("text").toString(),
                 "Add 1 to meeting");
        grab(kit, "space_add_meetings.png");

        QQuickItem *field = findItem(kit.find("spaceAddMeetingsSearch"), "searchField");
        // Typing is imitated by setting the field's text, which must reach the model. The clock is
        // not advanced, so the search for "sy" is still pending when the clear button is clicked.
        field->setProperty("text", "sy");
        QCOMPARE(rig.page->searchText(), "sy");
        QTRY_VERIFY(kit.find("searchClear")->isVisible());
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(kit.find("searchClear")));
        QCOMPARE(rig.page->searchText(), QString());
        QVERIFY(rig.settle());
        // The first load and the one from clearing; the zero on the next line shows that the
        // pending search was dropped.
        QCOMPARE(rig.service.requestsTo("/meetings/recent").size(), 2);
        QCOMPARE(rig.service.requestsTo("/meetings/search").size(), 0);
        // The reload may replace the row items, so the tick is looked up again on each try and
        // checked for null before its property is read.
        QTRY_VERIFY(kit.find("spaceAddMeetingTick1") && kit.find("spaceAddMeetingTick1")->property("ticked").toBool());
        QCOMPARE(kit.warnings(), QString());
    }

    // While the next page of meetings loads, the list ends in the progress row, in the app's
    // progress colour.
    void addPageLoadingMoreRow()
    {
        AddRig rig;
        rig.service.on("GET", "/meetings/recent", once(recentPage({"m1", "m2", "m3"}, 1, 2)));
        Answer later = once(recentPage({"m4"}, 2, 2));
        // Keeps the second page under way long enough to look at the progress row: the 200 ms wait
        // below and the 200 ms inside grab() together stay under 800.
        later.delay = std::chrono::milliseconds(800);
        rig.service.on("GET", "/meetings/recent", later);
        rig.start();
        QVERIFY(rig.settle());
        KitEngine kit(QStringLiteral("spaceAddMeetingsMore"), QSize(420, 760));
        QQuickItem *loader = kit.create(
            "Loader { anchors.fill: parent; property QtObject vm\n"
            "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/spaces/SpaceAddMeetingsPage.qml', {viewModel: vm}) }",
            {{"vm", QVariant::fromValue(asObject(rig.page.get()))}});
        QVERIFY(loader);
        QTRY_VERIFY(kit.find("spaceAddMeetingTick2"));
        rig.page->listScrolled(900, 1000);
        QVERIFY(rig.page->loadingMore());
        QQuickItem *row = kit.find("spaceAddMeetingsLoadingMore");
        QTRY_VERIFY(row && row->isVisible());
        // value(0) gives null for a row without children, so the check below fails cleanly instead
        // of reading out of range.
        QQuickItem *spinner = row->childItems().value(0);
        QVERIFY(spinner);
        QCOMPARE(spinner->property("palette").value<QObject *>()->property("dark").value<QColor>(), QColor(0xFF15272D));
        QTest::qWait(200);
        grab(kit, "space_add_meetings_loading_more.png");
        QVERIFY(rig.settle());
        QTRY_VERIFY(!row->isVisible());
        QCOMPARE(kit.warnings(), QString());
    }

private:
    // Saves a picture of the window for looking at by eye and checks nothing. Without
    // MIREL_GRAB_DIR it returns before the wait, so ordinary runs lose no time. The folder must
    // already exist, as saving does not create it.
    static void grab(KitEngine &kit, const QString &file)
    {
        const QString dir = qEnvironmentVariable("MIREL_GRAB_DIR");
        if (dir.isEmpty())
            return;
        QTest::qWait(200);
        kit.view()->grabWindow().save(dir + '/' + file);
    }
};

// The test class is declared in a .cpp file, so its generated moc code has to be included after
// it, on the line that follows.
QTEST_MAIN(SpaceMeetingsPagesTest)
#include "test_space_meetings_pages.moc"
