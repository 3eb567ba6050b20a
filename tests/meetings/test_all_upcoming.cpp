// The "Up next" list against the fake service: paging 45 meetings over three pages with a
// repeated id, the day rows, the failures of a first and a later page, the card actions through
// recorded ports, the page offscreen, and a rename elsewhere reaching the page.
#include "../api/api_rig.h"
#include "data/events/app_events.h"
#include "presentation/meetings/all_upcoming_meetings_screen.h"
#include "support/kit_harness.h"

#include <QQuickItem>
#include <QWheelEvent>
#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using fake::Answer;

namespace {

// Gives one meeting as the service writes it. The summary is built from the id, and later checks
// lean on that: the rename test replaces "Meeting u-0" and the prep action expects "Meeting a".
std::string meetingJson(const QString &id, const QString &start)
{
    Json m{{"id", id.toStdString()}, {"summary", ("Meeting " + id).toStdString()}, {"end_time", nullptr}};
    // An empty start is sent as JSON null and not as an empty string, since a default-made Json is
    // null.
    m["start_time"] = start.isEmpty() ? Json() : Json(start.toStdString());
    return m.dump();
}

// A page of meetings "u-<n>" for the numbers given, each on 5 March 2026 + n/10 days.
QByteArray pageBody(const QList<int> &numbers, int page, int totalPages)
{
    // The numbers are taken as given, so a caller can repeat one to make the service list a
    // meeting twice.
    QStringList rows;
    for (int n : numbers) {
        // The division drops the remainder, so ten numbers share a day: 0 to 9 fall on 5 March, 10
        // to 19 on 6 March and 44 on 9 March. A page of 0 to 19 therefore needs two day headers.
        // The UTC time prints with a trailing Z, as in 2026-03-05T09:00:00Z.
        const QDateTime at(QDate(2026, 3, 5).addDays(n / 10), QTime(9, 0), Qt::UTC);
        rows << QString::fromStdString(meetingJson(QStringLiteral("u-%1").arg(n), at.toString(Qt::ISODate)));
    }
    // The rows are put in first, and the later arg calls look through them too, so no id or date
    // may hold a percent sign followed by a digit.
    return QStringLiteral(R"({"meetings":[%1],"page":%2,"total_pages":%3})")
        .arg(rows.join(','))
        .arg(page)
        .arg(totalPages)
        .toUtf8();
}

// Both ends are included: range(0, 19) gives twenty numbers. A start above the end gives an empty
// list.
QList<int> range(int from, int to)
{
    QList<int> out;
    for (int n = from; n <= to; ++n)
        out << n;
    return out;
}

// The page numbers the service was asked for, in order.
QStringList askedPages(const fake::FakeService &service)
{
    // Each request becomes "page/limit", so "1/20" is the first page with twenty to a page.
    // Requests for other paths are left out, and a repeated page stays in the list, which is how
    // the tests tell one request from two.
    QStringList pages;
    for (const fake::RecordedRequest &r : service.requests())
        if (r.path == QLatin1String("/meetings/upcoming"))
            pages << r.query.queryItemValue(QStringLiteral("page")) + '/' + r.query.queryItemValue(QStringLiteral("limit"));
    return pages;
}

// Makes a meeting with just an id and a start, for the day rows, which are built without the
// service. A nullopt start stands for a meeting that has none, unlike a start text that can't be
// read.
CalendarMeetingPtr meetingAt(const QString &id, const std::optional<QString> &start)
{
    auto m = std::make_shared<CalendarMeetingDo>();
    m->id = id;
    m->startTime = start;
    return m;
}

// Writes down what the screen model asks of its ports, in order. The functions from ports() hold a
// pointer to this object, so it must outlive the model that gets them and must not be moved; the
// tests declare it ahead of the model for that reason.
struct Recorded {
    QStringList calls;
    // Read when the dialog is shown, not when ports() is called, so a test can change the answer
    // between two framings on one model.
    bool frameSaves = true;
    AllUpcomingMeetingsPorts ports()
    {
        AllUpcomingMeetingsPorts p;
        p.openMeetingDetails = [this](CalendarMeetingPtr m) { calls << "details " + m->id.value_or(""); };
        // There is no co_await in the body, so the task is complete as soon as it is called. That
        // lets cardActions check the recorded call right after frame() without running the event
        // loop.
        p.showFrameDialog = [this](CalendarMeetingPtr m) -> QCoro::Task<bool> {
            calls << "frame " + m->id.value_or("");
            co_return frameSaves;
        };
        // Calls back at once, so whatever waits for the settings goes on inside the same call.
        p.readBotSettings = [this](std::function<void()> whenRead) {
            calls << "settings";
            whenRead();
        };
        p.showJoinDialog = [this](CalendarMeetingPtr m) -> QCoro::Task<bool> {
            calls << "join " + m->id.value_or("");
            co_return true;
        };
        // Adds two entries, one for each event name, so the order of the two is compared as well.
        p.announceMeetingsChanged = [this] { calls << "RefreshMeetingsEvent" << "DashboardUpdatedEvent"; };
        // Flattens the chat arguments into one line with bars between the parts. A key that is
        // absent reads as an empty text, so it shows up as nothing between two bars.
        p.openChat = [this](const QVariantMap &a) {
            calls << "chat " + a.value("chatType").toString() + " " + a.value("threadId").toString() + " | "
                    + a.value("title").toString() + " | " + a.value("initialQuery").toString() + " | "
                    + a.value("displayQuery").toString();
        };
        // A constant id keeps the recorded chat line the same on every run.
        p.newConversationId = [] { return QStringLiteral("thread-1"); };
        // The clock stands four days before the earliest start served here, 5 March, so the day
        // the tests are run on has no say in the results.
        p.now = [] { return QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC); };
        return p;
    }
};

// Holds the fake service and, for tests below the screen model, a cubit of its own. The cubit is
// declared last so that it is destroyed first, while the api it fetches over still exists. Tests
// that build a screen model hand that model its own cubit and leave this one null, so they must
// not call settled() or state(), which dereference it.
struct UpcomingRig {
    ApiRig rig;
    std::unique_ptr<AllUpcomingMeetingsCubit> cubit;

    UpcomingRig() { rig.service.clearAnswers(); }
    // Making the cubit already asks for page 1, so the answers have to be registered before this
    // is called.
    void start() { cubit = std::make_unique<AllUpcomingMeetingsCubit>(AllUpcomingMeetingsCubit::fetchOver(rig.api())); }
    // Runs the event loop until no handler is left, for at most five seconds, and returns false if
    // time runs out. The wait ends at once when the count is already zero, so it relies on a call
    // such as loadMoreLater() having raised the count before it returns.
    bool settled() { return QTest::qWaitFor([this] { return cubit->runningHandlers() == 0; }, 5000); }
    const AllUpcomingMeetingsState &state() const { return cubit->state(); }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data feeds rows to the one it is
// named after. Nothing carries over between tests: those that need the service make their own
// UpcomingRig.
class AllUpcomingTest : public QObject {
    Q_OBJECT
private slots:
    void pagesThroughFortyFiveMeetingsMergingARepeatedId()
    {
        UpcomingRig r;
        // Answers registered for the same path are used up in order, one request each here, so
        // this one serves page 1 and the two below serve pages 2 and 3.
        r.rig.service.on("GET", "/meetings/upcoming", Answer{200, pageBody(range(0, 19), 1, 3), "application/json", {}, false, 1});
        // Page 2 repeats u-19 from page 1 and itself twice lists u-25.
        QList<int> second = range(20, 38);
        // This copy of u-19 comes first on page 2, right after the original that ends page 1.
        second.prepend(19);
        // Index 8 falls between 26 and 27, so the two copies of 25 are not neighbours and a check
        // against the previous entry alone would not catch them. Page 2 now has 21 entries, of
        // which 19 are new.
        second.insert(8, 25);
        r.rig.service.on("GET", "/meetings/upcoming", Answer{200, pageBody(second, 2, 3), "application/json", {}, false, 1});
        r.rig.service.on("GET", "/meetings/upcoming", Answer{200, pageBody(range(39, 44), 3, 3), "application/json", {}, false, 1});
        r.start();
        QVERIFY(r.settled());
        QCOMPARE(r.state().status, AllUpcomingMeetingsStatus::loaded);
        QCOMPARE(r.state().meetings.size(), 20);
        QVERIFY(r.state().hasMore);

        // Two scroll notices while page 2 loads ask once.
        r.cubit->loadMoreLater();
        r.cubit->loadMoreLater();
        QVERIFY(r.settled());
        // Twenty from page 1 and 19 new ones make 39. Had the second notice been queued and not
        // dropped, page 3 would have loaded too and the count would be 45.
        QCOMPARE(r.state().meetings.size(), 39);
        QCOMPARE(r.state().currentPage, 2);
        r.cubit->loadMoreLater();
        QVERIFY(r.settled());
        QCOMPARE(r.state().meetings.size(), 45);
        QCOMPARE(r.state().currentPage, 3);
        QVERIFY(!r.state().hasMore);
        // After the last page a further notice must send nothing; the list of asked pages below
        // has no fourth entry.
        r.cubit->loadMoreLater();
        QVERIFY(r.settled());

        QCOMPARE(askedPages(r.rig.service), QStringList({"1/20", "2/20", "3/20"}));
        QStringList ids;
        for (const CalendarMeetingPtr &m : r.state().meetings)
            ids << *m->id;
        QCOMPARE(ids.count("u-19"), 1);
        QCOMPARE(ids.count("u-25"), 1);
        // Places 18 to 20 span the seam between the pages: u-19 keeps the place it got from page 1
        // and u-20 follows it directly.
        QCOMPARE(ids.mid(18, 3), QStringList({"u-18", "u-19", "u-20"}));
        QCOMPARE(ids.last(), QStringLiteral("u-44"));
    }

    void dayRows_data()
    {
        QTest::addColumn<QStringList>("starts"); // one per meeting; "" for none
        QTest::addColumn<QStringList>("rows");
        // The start at 23:30 UTC has to stay under 5 MAR. A day read in a zone ahead of UTC would
        // put m2 under 6 MAR.
        QTest::newRow("one day then the next")
            << QStringList{"2026-03-05T09:00:00Z", "2026-03-05T11:00:00Z", "2026-03-05T23:30:00Z", "2026-03-06T08:00:00Z"}
            << QStringList{"5 MAR", "m0", "m1", "m2", "6 MAR", "m3"};
        // A meeting without a start and one whose start can't be read fall under the same label,
        // so they share one header and neither is dropped.
        QTest::newRow("no start and an unreadable one")
            << QStringList{"2026-03-05T09:00:00Z", "", "soon"} << QStringList{"5 MAR", "m0", "UNKNOWN DATE", "m1", "m2"};
        // Headers follow the runs in the order given. The rows are neither sorted nor gathered by
        // day, so a return to 5 March opens that day again.
        QTest::newRow("a day split by another gets a second header")
            << QStringList{"2026-03-05T09:00:00Z", "2026-03-06T09:00:00Z", "2026-03-05T10:00:00Z"}
            << QStringList{"5 MAR", "m0", "6 MAR", "m1", "5 MAR", "m2"};
        QTest::newRow("no meetings") << QStringList{} << QStringList{};
    }
    void dayRows()
    {
        QFETCH(QStringList, starts);
        QFETCH(QStringList, rows);
        QList<CalendarMeetingPtr> meetings;
        // Ids count up from m0 in the order of the starts, so an expected row names its meeting by
        // position. An empty start is passed on as no value at all.
        for (int i = 0; i < starts.size(); ++i)
            meetings << meetingAt(QStringLiteral("m%1").arg(i), starts[i].isEmpty() ? std::nullopt : std::optional(starts[i]));
        QStringList got;
        // Headers and meetings are flattened into one list of texts, so a single comparison covers
        // the grouping, the labels and the order. The meeting pointer is read only for entries
        // that are not headers.
        for (const UpcomingDateEntry &e : buildUpcomingDateEntries(meetings))
            got << (e.isHeader ? e.label : *e.meeting->id);
        QCOMPARE(got, rows);
    }

    // A failed first page shows the error view, not the empty text; "Try again" loads it.
    void failedFirstPageShowsTheErrorView_data()
    {
        QTest::addColumn<QByteArray>("failedBody");
        QTest::addColumn<int>("status");
        QTest::newRow("service error") << QByteArray(R"({"detail":"upstream down"})") << 503;
        // The answer succeeds as HTTP but "meetings" is a text where a list belongs, so this
        // failure arises in reading the body and must end in the same error view.
        QTest::newRow("unreadable answer") << QByteArray(R"({"meetings":"none"})") << 200;
    }
    void failedFirstPageShowsTheErrorView()
    {
        QFETCH(QByteArray, failedBody);
        QFETCH(int, status);
        UpcomingRig r;
        // The failure is served once; the good page registered after it waits for the retry.
        r.rig.service.on("GET", "/meetings/upcoming", Answer{status, failedBody, "application/json", {}, false, 1});
        r.rig.service.on("GET", "/meetings/upcoming", Answer::json(pageBody(range(0, 2), 1, 1)));
        Recorded rec;
        AllUpcomingMeetingsScreenModel model(
            std::make_unique<AllUpcomingMeetingsCubit>(AllUpcomingMeetingsCubit::fetchOver(r.rig.api())), rec.ports());
        QVERIFY(QTest::qWaitFor([&] { return model.cubit()->runningHandlers() == 0; }, 5000));
        QCOMPARE(model.cubit()->state().status, AllUpcomingMeetingsStatus::error);
        QVERIFY(model.cubit()->state().error.has_value());
        QCOMPARE(model.body(), QStringLiteral("error"));
        // With no first page there is no next one, so the call must not turn into a request for
        // page 2 or a hidden retry of page 1.
        model.loadMore(); // nothing to continue
        QVERIFY(QTest::qWaitFor([&] { return model.cubit()->runningHandlers() == 0; }, 5000));
        QCOMPARE(askedPages(r.rig.service), QStringList({"1/20"}));

        // This is the retry itself: the same model goes from "error" to "list", and the old error
        // has to be gone from the state afterwards.
        model.refresh();
        QVERIFY(QTest::qWaitFor([&] { return model.body() == QLatin1String("list"); }, 5000));
        QCOMPARE(model.cubit()->state().meetings.size(), 3);
        QVERIFY(!model.cubit()->state().error);
    }

    void emptyFirstPageShowsTheEmptyText()
    {
        UpcomingRig r;
        // A total of zero pages with no meetings is a success, so the body must be "empty" and not
        // "error", and page 1 of 0 must not count as having more.
        r.rig.service.on("GET", "/meetings/upcoming", Answer::json(R"({"meetings":[],"page":1,"total_pages":0})"));
        Recorded rec;
        AllUpcomingMeetingsScreenModel model(
            std::make_unique<AllUpcomingMeetingsCubit>(AllUpcomingMeetingsCubit::fetchOver(r.rig.api())), rec.ports());
        QVERIFY(QTest::qWaitFor([&] { return model.cubit()->runningHandlers() == 0; }, 5000));
        QCOMPARE(model.body(), QStringLiteral("empty"));
        QVERIFY(!model.cubit()->state().hasMore);
    }

    // A later page that fails keeps paging open and is asked again; an empty one ends paging.
    void laterPages()
    {
        UpcomingRig r;
        r.rig.service.on("GET", "/meetings/upcoming", Answer{200, pageBody(range(0, 19), 1, 4), "application/json", {}, false, 1});
        r.rig.service.on("GET", "/meetings/upcoming", Answer{500, R"({"detail":"boom"})", "application/json", {}, false, 1});
        r.rig.service.on("GET", "/meetings/upcoming", Answer{200, pageBody(range(20, 24), 2, 4), "application/json", {}, false, 1});
        // Page 3 of 4 still promises another page, so it is the empty list alone that ends the
        // paging here.
        r.rig.service.on("GET", "/meetings/upcoming", Answer::json(R"({"meetings":[],"page":3,"total_pages":4})"));
        r.start();
        QVERIFY(r.settled());

        r.cubit->loadMoreLater();
        QVERIFY(r.settled());
        // The failure leaves everything page 1 brought. The page number stays at 1, so the next
        // call asks for page 2 again, and the status stays loaded, so the error view doesn't take
        // the place of a list that is already there.
        QCOMPARE(r.state().meetings.size(), 20);
        QVERIFY(r.state().hasMore);
        QVERIFY(!r.state().isLoadingMore);
        QCOMPARE(r.state().currentPage, 1);
        QCOMPARE(r.state().status, AllUpcomingMeetingsStatus::loaded);

        r.cubit->loadMoreLater();
        QVERIFY(r.settled());
        // The second try brings u-20 to u-24, five more than the twenty kept through the failure.
        QCOMPARE(r.state().meetings.size(), 25);
        QCOMPARE(r.state().currentPage, 2);

        r.cubit->loadMoreLater();
        QVERIFY(r.settled());
        QVERIFY(!r.state().hasMore);
        QCOMPARE(r.state().meetings.size(), 25);
        // The repeated "2/20" is the failed request and its retry; no page is skipped.
        QCOMPARE(askedPages(r.rig.service), QStringList({"1/20", "2/20", "2/20", "3/20"}));
    }

    void cardActions()
    {
        UpcomingRig r;
        Json page{{"page", 1}, {"total_pages", 1}};
        // Three cards for three cases: a plain meeting, one whose id is a single space, and one
        // with neither a summary nor a start. The actions below pick them by index.
        page["meetings"] = Json::array({Json::parse(meetingJson("a", "2026-03-05T09:00:00Z")),
                                        Json::parse(meetingJson(" ", "2026-03-05T10:00:00Z")),
                                        Json{{"id", "c"}, {"start_time", nullptr}}});
        const QByteArray body = QByteArray::fromStdString(page.dump());
        r.rig.service.on("GET", "/meetings/upcoming", Answer::json(body));
        Recorded rec;
        AllUpcomingMeetingsScreenModel model(
            std::make_unique<AllUpcomingMeetingsCubit>(AllUpcomingMeetingsCubit::fetchOver(r.rig.api())), rec.ports());
        auto idle = [&] { return QTest::qWaitFor([&] { return model.cubit()->runningHandlers() == 0; }, 5000); };
        QVERIFY(idle());
        // Forgets the first load, so that the pages asked from here on are only the reloads that
        // the actions cause.
        r.rig.service.clearRequests();

        model.openMeeting(0);
        model.frame(1); // a blank id: nothing
        QCOMPARE(rec.calls, QStringList({"details a"}));

        // A saved framing marks the card at once and reloads from page 1.
        rec.calls.clear();
        // Holds the object listed before the call, because the reload brings in new data. The
        // served body carries no framing mark, so the mark checked on this object can come only
        // from the frame action.
        const CalendarMeetingPtr a = model.cubit()->state().meetings[0];
        model.frame(0);
        QCOMPARE(rec.calls, QStringList({"frame a"}));
        QVERIFY(a->frameProvided);
        QVERIFY(idle());
        QCOMPARE(askedPages(r.rig.service), QStringList({"1/20"}));

        // A framing dialog that ends without saving must leave the list alone, so no request may
        // follow.
        rec.frameSaves = false;
        r.rig.service.clearRequests();
        model.frame(0);
        QVERIFY(idle());
        QVERIFY(askedPages(r.rig.service).isEmpty());

        rec.calls.clear();
        // The order matters: the settings are read before the join dialog opens, and the change is
        // announced only after it. The recorded announcement reaches no bus, so the one reload
        // checked below comes from attend() itself.
        model.attend(0);
        QVERIFY(idle());
        QCOMPARE(rec.calls, QStringList({"settings", "join a", "RefreshMeetingsEvent", "DashboardUpdatedEvent"}));
        QCOMPARE(askedPages(r.rig.service), QStringList({"1/20"}));

        rec.calls.clear();
        model.prep(0);
        model.prep(2); // no summary
        // In the second line the title is empty and the prompts end in their own space, which is
        // why two spaces stand before the bar after /prepare_meeting. No substitute title is put
        // in.
        QCOMPARE(rec.calls, QStringList({"chat mirel thread-1 | Meeting a | /prepare_meeting Meeting a | Prepare me for Meeting a",
                                         "chat mirel thread-1 |  | /prepare_meeting  | Prepare me for "}));
    }

    void pageLoadsOffscreen()
    {
        UpcomingRig r;
        r.rig.service.on("GET", "/meetings/upcoming", Answer::json(pageBody(range(0, 12), 1, 1)));
        Recorded rec;
        AllUpcomingMeetingsScreenModel model(
            std::make_unique<AllUpcomingMeetingsCubit>(AllUpcomingMeetingsCubit::fetchOver(r.rig.api())), rec.ports());
        // Made after the model, so the page is torn down first and its bindings never outlive the
        // object they read.
        KitEngine kit(QStringLiteral("upNext"), QSize(420, 800));
        // The model goes in as a property of the Loader, which hands it on when it sets the
        // source. The page thus has its viewModel from the start and no binding runs against null.
        QQuickItem *loader = kit.create(
            "Loader { anchors.fill: parent; property QtObject vm\n"
            "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/meetings/AllUpcomingMeetingsPage.qml', {viewModel: vm}) }",
            {{"vm", QVariant::fromValue<QObject *>(&model)}});
        QVERIFY(loader);
        QVERIFY(QTest::qWaitFor([&] { return model.body() == QLatin1String("list"); }, 5000));
        // The model can reach "list" before the page has shown it, so the item is waited for, and
        // looked up before its visibility is read.
        QTRY_VERIFY(kit.find("upNextList") && kit.find("upNextList")->isVisible());
        QCOMPARE(kit.find("upNextTitle")->property("text").toString(), QStringLiteral("Up next"));
        const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR");
        // Pictures are saved only when the variable names a folder. The result of the save isn't
        // checked, so it can't fail the test.
        if (!grab.isEmpty()) {
            QTest::qWait(200);
            kit.view()->grabWindow().save(grab + "/all_upcoming.png");
        }
        // Warnings gathered while the page ran, such as a broken binding, fail the test even when
        // the page looks right.
        QCOMPARE(kit.warnings(), QString());
    }

    // The list pulls to refresh on a desktop too: the wheel turned up at the top starts the list
    // over from page 1, once; turned up away from the top it only scrolls.
    void wheelAtTheTopRefreshes()
    {
        UpcomingRig r;
        r.rig.service.on("GET", "/meetings/upcoming", Answer::json(pageBody(range(0, 12), 1, 1)));
        Recorded rec;
        AllUpcomingMeetingsScreenModel model(
            std::make_unique<AllUpcomingMeetingsCubit>(AllUpcomingMeetingsCubit::fetchOver(r.rig.api())), rec.ports());
        KitEngine kit(QStringLiteral("upNextWheel"), QSize(420, 800));
        QVERIFY(kit.create("Loader { anchors.fill: parent; property QtObject vm\n"
                           "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/meetings/AllUpcomingMeetingsPage.qml', {viewModel: vm}) }",
                           {{"vm", QVariant::fromValue<QObject *>(&model)}}));
        kit.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(kit.view()));
        QQuickItem *list = nullptr;
        // The thirteen meetings lie on two days, so more than ten rows means the list has been
        // filled and not just created.
        QTRY_VERIFY((list = kit.find("upNextList")) && list->isVisible() && list->property("count").toInt() > 10);
        kit.view()->grabWindow();
        QCOMPARE(askedPages(r.rig.service), QStringList({"1/20"}));
        const auto turnUp = [&](int notches) {
            const QPointF over(210, 400);
            for (int i = 0; i < notches; ++i) {
                // An angle of 120 is one notch of an ordinary mouse wheel, and a positive y turns
                // it up. There is no pixel delta and no scroll phase, as with a plain wheel and
                // unlike a touchpad.
                QWheelEvent turn(over, kit.view()->mapToGlobal(over), QPoint(), QPoint(0, 120), Qt::NoButton,
                                 Qt::NoModifier, Qt::NoScrollPhase, false);
                QGuiApplication::sendEvent(kit.view(), &turn);
            }
        };
        // Eight notches are sent without the event loop running in between, and together they may
        // cause just one reload.
        turnUp(8);
        QTRY_COMPARE(askedPages(r.rig.service), QStringList({"1/20", "1/20"}));
        QTRY_VERIFY(model.body() == QLatin1String("list") && model.cubit()->runningHandlers() == 0);
        // The list is looked up again because the reload may have rebuilt it, and the old pointer
        // could then be dangling.
        QTRY_VERIFY((list = kit.find("upNextList")) && list->isVisible());
        QTest::qWait(450); // the wheel rests

        // Away from the top the same turns scroll back up and refresh nothing.
        list->setProperty("contentY", list->property("originY").toReal() + 300);
        // Lays the list out at its new place, so the next notch meets it 300 below the top.
        kit.view()->grabWindow();
        turnUp(1);
        QTest::qWait(450);
        // A request that must not come can only be waited out, hence the pause before this. The
        // count also catches a late extra reload from the first eight notches.
        QCOMPARE(askedPages(r.rig.service).size(), 2);
        QCOMPARE(kit.warnings(), QString());
    }

    // A meeting renamed on its own page (which announces RefreshMeetingsEvent) shows its new
    // title on the Up next page under it; the list stays on screen while it reloads, and a reload
    // that fails keeps it.
    void renameElsewhereShowsTheNewTitle()
    {
        UpcomingRig r;
        Answer first = Answer::json(pageBody(range(0, 3), 1, 1));
        // Served once, so the first reload falls through to the renamed page and the second to the
        // failure.
        first.times = 1;
        r.rig.service.on("GET", "/meetings/upcoming", first);
        QByteArray renamed = pageBody(range(0, 3), 1, 1);
        // The quotes are part of the search, so just the whole summary of u-0 matches and its id
        // stays as it was.
        renamed.replace("\"Meeting u-0\"", "\"Launch review\"");
        Answer after = Answer::json(renamed);
        after.times = 1;
        // The delay keeps the reload open long enough to see that the old title is still on
        // screen.
        after.delay = std::chrono::milliseconds(200);
        r.rig.service.on("GET", "/meetings/upcoming", after);
        r.rig.service.on("GET", "/meetings/upcoming", Answer::failure(500));
        // Made before the model here, because the model's ports need the event bus that belongs to
        // this engine.
        KitEngine kit(QStringLiteral("upNextRename"), QSize(420, 800));
        Recorded rec;
        AllUpcomingMeetingsPorts ports = rec.ports();
        // The same bus the test fires on below; it is how the model hears of changes made
        // elsewhere.
        ports.bus = &EventBus::of(kit.engine());
        AllUpcomingMeetingsScreenModel model(
            std::make_unique<AllUpcomingMeetingsCubit>(AllUpcomingMeetingsCubit::fetchOver(r.rig.api())), ports);
        QVERIFY(kit.create("Loader { anchors.fill: parent; property QtObject vm\n"
                           "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/meetings/AllUpcomingMeetingsPage.qml', {viewModel: vm}) }",
                           {{"vm", QVariant::fromValue<QObject *>(&model)}}));
        // The titles of the cards on screen, top to bottom.
        const auto titles = [&] {
            kit.view()->grabWindow();
            QList<QQuickItem *> found;
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                // A hidden item ends the walk there, so cards that are kept but not shown are not
                // counted.
                if (!item->isVisible())
                    return;
                if (item->objectName() == u"meetingCardTitle")
                    found << item;
                for (QQuickItem *child : item->childItems())
                    walk(child);
            };
            if (QQuickItem *list = kit.find("upNextList"))
                walk(list);
            // Child items come in no promised order from top to bottom, so they are sorted by
            // their height in the scene.
            std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
                return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
            });
            QStringList out;
            for (QQuickItem *item : found)
                out << item->property("text").toString();
            return out;
        };
        // value(0) gives an empty text while there are no cards yet, so the check is simply tried
        // again.
        QTRY_COMPARE(titles().value(0), QStringLiteral("Meeting u-0"));

        EventBus::of(kit.engine()).fire(RefreshMeetingsEvent{});
        // The request is recorded while its answer is still held back by the delay, so the next
        // two checks run in the middle of the reload.
        QTRY_COMPARE(r.rig.service.requestsTo("GET", "/meetings/upcoming").size(), 2);
        QCOMPARE(titles().value(0), QStringLiteral("Meeting u-0")); // still listed while it loads
        QCOMPARE(model.body(), QStringLiteral("list"));
        QTRY_COMPARE(titles().value(0), QStringLiteral("Launch review"));
        QCOMPARE(titles().size(), 4);

        EventBus::of(kit.engine()).fire(RefreshMeetingsEvent{});
        QTRY_COMPARE(r.rig.service.requestsTo("GET", "/meetings/upcoming").size(), 3);
        // The failed answer has to be fully handled before the title is checked, or the check
        // would pass just because nothing had happened yet.
        QTRY_VERIFY(model.cubit()->runningHandlers() == 0);
        QCOMPARE(titles().value(0), QStringLiteral("Launch review"));
        QCOMPARE(model.body(), QStringLiteral("list"));
        QCOMPARE(kit.warnings(), QString());
    }

    // Scrolled to the end of page 1, the next page arrives under the user's place: the list
    // does not jump back to the top and the cards on screen stay the same items.
    void nextPageKeepsThePlace()
    {
        UpcomingRig r;
        r.rig.service.on("GET", "/meetings/upcoming", Answer{200, pageBody(range(0, 19), 1, 2), "application/json", {}, false, 1});
        r.rig.service.on("GET", "/meetings/upcoming", Answer::json(pageBody(range(20, 29), 2, 2)));
        Recorded rec;
        AllUpcomingMeetingsScreenModel model(
            std::make_unique<AllUpcomingMeetingsCubit>(AllUpcomingMeetingsCubit::fetchOver(r.rig.api())), rec.ports());
        KitEngine kit(QStringLiteral("upNextPaging"), QSize(420, 800));
        QQuickItem *loader = kit.create(
            "Loader { anchors.fill: parent; property QtObject vm\n"
            "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/meetings/AllUpcomingMeetingsPage.qml', {viewModel: vm}) }",
            {{"vm", QVariant::fromValue<QObject *>(&model)}});
        QVERIFY(loader);
        QQuickItem *list = nullptr;
        // Twenty meetings on two days make 22 rows with their headers, so more than 20 means page
        // 1 is in place.
        QTRY_VERIFY((list = kit.find("upNextList")) && list->isVisible() && list->property("count").toInt() > 20);
        const int firstCount = list->property("count").toInt();
        // The furthest the list can scroll: the height of the content less that of the view,
        // counted from originY, which need not be zero in a ListView.
        const qreal end = list->property("contentHeight").toReal() - list->height() + list->property("originY").toReal();
        list->setProperty("contentY", end);
        kit.view()->grabWindow(); // lays the list out at its new place before it is asked
        int shownIndex = -1;
        // indexAt takes content coordinates, so this asks for the row 40 below the top edge of the
        // view. It gives -1 where there is no row, and 0 would mean the list never left its top;
        // both fail the check below.
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, shownIndex), Q_ARG(qreal, 20), Q_ARG(qreal, end + 40));
        QVERIFY(shownIndex > 0);
        QQuickItem *shown = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, shown), Q_ARG(int, shownIndex));
        QVERIFY(shown);
        // The test never calls loadMore(); reaching the end of the list is what brings the next
        // page.
        QTRY_VERIFY(list->property("count").toInt() > firstCount); // page 2 arrived
        // Leaves time for a late jump to show before the position is compared.
        QTest::qWait(50);
        QCOMPARE(list->property("contentY").toReal(), end);
        QQuickItem *still = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, still), Q_ARG(int, shownIndex));
        // The same pointer means the card was kept. Replacing all the rows would have made a new
        // item, even with the position unchanged.
        QCOMPARE(still, shown);
        const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR");
        if (!grab.isEmpty())
            kit.view()->grabWindow().save(grab + "/all_upcoming_page2.png");
        QCOMPARE(kit.warnings(), QString());
    }
};

// The test class has Q_OBJECT in a .cpp file, so its moc output must be included after it, as the
// next line does.
QTEST_MAIN(AllUpcomingTest)
#include "test_all_upcoming.moc"
