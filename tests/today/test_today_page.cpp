// The Today page model over the fake service: the state it shows, sections cut at three with
// "View more", the confirm-and-remove sequence in clock time (and a cancel that changes
// nothing), Prep's chat arguments, the analytics of each showing; the page offscreen, and the
// up-next card's "Frame" clicked through to the frame dialog, and the error state pulled to
// refresh.
#include "../api/api_rig.h"
#include "data/events/app_events.h"
#include "engine/async.h"
#include "presentation/meetings/frame_meeting_dialog.h"
#include "presentation/today/today_page_model.h"
#include "presentation/ui_kit/markdown/markdown_model.h"
#include "support/kit_harness.h"

#include <QPromise>
#include <functional>
#include <QQuickItem>
#include <QColor>
#include <QWheelEvent>
#include <QtTest>
#include <qcoro/qcorofuture.h>

using namespace mirel;
using namespace mirel::test;
using fake::Answer;

namespace {

// Gives the array elements without brackets, so serve() can set them between its own. items("n",
// 2) yields two objects with uuids n-0 and n-1 and titles "n 0" and "n 1"; n = 0 yields empty
// bytes, which leaves a valid empty array. The items are all high-confidence red flags, and the
// icon checks in pageLoadsOffscreen() rely on that.
QByteArray items(const QString &prefix, int n)
{
    QStringList rows;
    for (int i = 0; i < n; ++i)
        rows << QStringLiteral(R"({"type":"red_flag","title":"%1 %2","item_uuid":"%1-%2","confidence":"high"})").arg(prefix).arg(i);
    return rows.join(',').toUtf8();
}

// A confirmation that is already answered: the task completes without suspending, so a test has no
// dialog to drive.
QCoro::Task<bool> answered(bool yes) { co_return yes; }

// The vertical gap from the bottom of `above` to the top of `below`, in scene points.
qreal gapBetween(QQuickItem *above, QQuickItem *below)
{
    // Both edges are mapped to the scene first, because the two items may have different parents
    // and their own y values would not compare. Overlapping items give a negative gap.
    return below->mapToScene(QPointF(0, 0)).y() - above->mapToScene(QPointF(0, above->height())).y();
}

// A join sheet that stays open until `closed` finishes.
QCoro::Task<bool> sheetClosed(QFuture<void> closed, bool saved)
{
    // Both parameters are taken by value, so they live in the coroutine's frame and stay valid
    // after the port that made the task has returned.
    co_await closed;
    co_return saved;
}

// The Today page model with everything it depends on, built per test. The order of use is serve(),
// then changes to the answers or to frameDialog, then start(), then loaded(). The model is
// declared after the service, the lifecycle source and the bus it is given, so it is destroyed
// before them. The ports capture the rig's address, so a rig has to stay where it was made.
struct Rig {
    ApiRig api;
    ManualAppLifecycleSource lifecycle;
    EventBus bus;
    // The answer both confirmations give. It is read when a confirmation is asked for, so a test
    // can switch it after start().
    bool yes = true;
    // One log, in call order, for confirmations, analytics events and chats;
    // itemDetailsCloseThenConfirm() adds the opening of the details. Analytics land here too, so
    // tests filter by a word or clear the list before comparing it whole.
    QStringList calls;
    QStringList sheets; // the meeting ids a join sheet opened for
    // The promise behind the join sheet opened last, null until one opens and replaced by the
    // next. Finishing it is how a test closes the sheet. The rig owns it, not the model, so a
    // sheet can still close after the model is gone.
    std::unique_ptr<QPromise<void>> sheet;
    // What the sheet reports when it closes. The value is copied as the sheet opens, so set it
    // before attendWithMirel(); a later change does not reach a sheet already open.
    bool saved = false;
    // Copied into the ports by start(), so it has to be set before that call. Tests that never
    // frame a meeting leave it empty.
    std::function<QCoro::Task<bool>(QString, CalendarMeetingPtr)> frameDialog;
    std::unique_ptr<TodayPageModel> model;
    // Unlike frameDialog this is looked up through the rig at each call, so it may be set after
    // start(). It must be set before an item is opened, since calling an empty std::function
    // throws.
    std::function<QCoro::Task<QVariant>(const QString &uuid)> openDetails;

    // Drops the answers the service holds at this point, so that a test meets the ones registered
    // by serve() or by itself.
    Rig() { api.service.clearAnswers(); }
    // Registers the answers for the four GET requests a load makes; tests that wait for a reload
    // count on that number. yourNext and watch are item counts, and ongoing adds a running
    // meeting. Call it before start(), because the model loads without waiting for a page to be
    // shown.
    void serve(int yourNext, int watch, bool ongoing = false)
    {
        api.service.on("GET", "/authentication/me", Answer::json(R"({"name":"Ada Lovelace"})"));
        api.service.on("GET", "/meetings/ongoing",
                       Answer::json(ongoing ? R"({"meetings":[{"id":"live","summary":"Live one"}]})" : R"({"meetings":[]})"));
        // The upcoming meeting is served whether or not one is running, so with ongoing set both
        // kinds are there and the model has to choose between them.
        api.service.on("GET", "/meetings/upcoming", Answer::json(R"({"meetings":[{"id":"up","summary":"Plan"}],"page":1,"total_pages":1})"));
        api.service.on("GET", "/insights/today-dashboard",
                       Answer::json("{\"your_next\":[" + items("n", yourNext) + "],\"watch\":[" + items("w", watch)
                                    + "],\"momentum_bar\":{\"percentage\":-40,\"status\":\"dropping\"}}"));
    }
    // Fills the ports with recorders and builds the model on the rig's manual clock, so removals
    // wait for clock.advance() rather than for real time. The answers and frameDialog have to be
    // in place by now.
    void start()
    {
        TodayPagePorts p;
        p.confirmMarkDone = [this] { calls << "confirm done"; return answered(yes); };
        p.confirmDelete = [this] { calls << "confirm delete"; return answered(yes); };
        // Logged as the name, a space and the compact JSON, for example: web_today_screen_viewed
        // {"platform":"unknown"}.
        p.logEvent = [this](const QString &name, const Json &params) { calls << name + " " + QString::fromStdString(params.dump()); };
        // The four arguments are joined into one line so that a test can compare a chat whole, as
        // prepAndTheRecordHook() does.
        p.openChat = [this](const QVariantMap &a) {
            calls << "chat " + a["threadId"].toString() + " | " + a["title"].toString() + " | " + a["initialQuery"].toString()
                    + " | " + a["displayQuery"].toString();
        };
        // A fixed id keeps the logged chat line predictable.
        p.newThreadId = [] { return QStringLiteral("t-1"); };
        p.showJoinSheet = [this](CalendarMeetingPtr m) {
            sheets << m->id.value_or(QString());
            sheet = std::make_unique<QPromise<void>>();
            // A QPromise has to be started for its later finish() to be reported properly to
            // whoever watches the future.
            sheet->start();
            return sheetClosed(sheet->future(), saved);
        };
        p.showFrameDialog = frameDialog;
        // The same manual clock the model gets for its timers, so the time it reads and the delays
        // it waits for move together.
        p.now = [this] { return api.clock.now(); };
        p.openItemDetails = [this](const QString &uuid) { return openDetails(uuid); };
        TodayViewModelDeps deps{api.api(), [] { return true; }, [] { return false; }, [] { return std::nullopt; }};
        model = std::make_unique<TodayPageModel>(deps, p, api.clock, lifecycle, &bus);
    }
    // Runs the event loop for up to 5 s until the view leaves "loading". It is also true for
    // "error", so tests that care check view() as well. Just after a reload is triggered it may
    // return at once, because the view has not changed yet; such tests wait on the request count
    // first.
    bool loaded() { return QTest::qWaitFor([this] { return model->view() != QLatin1String("loading"); }, 5000); }
    // The Today page over the model in `kit`'s window.
    QQuickItem *show(KitEngine &kit)
    {
        // setSource() with initial properties gives the page its viewModel before its bindings
        // first run; assigning it afterwards would let them run against null. start() must come
        // first, since the model's pointer is taken here. Tests declare the KitEngine after the
        // Rig, so the window is destroyed before the model it shows.
        return kit.create("Loader { anchors.fill: parent; property QtObject vm\n"
                          "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/today/TodayPage.qml', {viewModel: vm}) }",
                          {{"vm", QVariant::fromValue<QObject *>(model.get())}});
    }
    QStringList shownUuids() const
    {
        // Flattens the sections in page order. It lists what is shown, so items beyond the cut at
        // three are left out unless their section is expanded.
        QStringList out;
        for (const QVariant &s : model->sections())
            for (const QVariant &i : s.toMap()["items"].toList())
                out << i.toMap()["uuid"].toString();
        return out;
    }
    // Gives an empty map for a section that is not on the page. Its badge then reads 0 and its
    // items as an empty list, so a test that must tell a missing section from an empty one has to
    // look at sections() itself.
    QVariantMap section(const QString &key) const
    {
        for (const QVariant &s : model->sections())
            if (s.toMap()["key"] == key)
                return s.toMap();
        return {};
    }
};

} // namespace

// QtTest runs each private slot as a test of its own, and a slot ending in _data supplies the rows
// for the slot it is named after. The tests share no state: each builds its own Rig and, where it
// needs a window, its own KitEngine.
class TodayPageTest : public QObject {
    Q_OBJECT
private slots:
    void sectionsCutAtThree()
    {
        Rig r;
        // Four is one past the cut and three lies exactly on it, so the first section gets a
        // toggle and the second gets none.
        r.serve(4, 3);
        r.start();
        QVERIFY(r.loaded());
        QCOMPARE(r.model->view(), QStringLiteral("page"));
        QCOMPARE(r.model->greeting(), QStringLiteral("Hi, Ada"));
        QCOMPARE(r.model->summary(), QStringLiteral("A full list of today\u2019s priorities, risks, and shifts."));
        QVERIFY(!r.model->firstUse());
        QCOMPARE(r.model->sections().size(), 2); // the empty sections leave no trace
        // The badge counts the section's items, here 4, not the 3 that are shown.
        QCOMPARE(r.section("yourNext")["badge"].toInt(), 4);
        QCOMPARE(r.section("yourNext")["items"].toList().size(), 3);
        QCOMPARE(r.section("yourNext")["toggleText"].toString(), QStringLiteral("View more"));
        QCOMPARE(r.section("watch")["toggleText"].toString(), QString());
        r.model->toggleSection("yourNext");
        QCOMPARE(r.section("yourNext")["items"].toList().size(), 4);
        QCOMPARE(r.section("yourNext")["toggleText"].toString(), QStringLiteral("View less"));
        // Expansion survives a reload; a DashboardUpdatedEvent reloads.
        const int before = r.api.service.requests().size();
        r.bus.fire(DashboardUpdatedEvent{});
        // Waits for the four requests of a load. loaded() alone could pass on the old page before
        // the reload has begun.
        QVERIFY(QTest::qWaitFor([&] { return r.api.service.requests().size() >= before + 4; }, 5000));
        QVERIFY(r.loaded());
        // Polled, because the requests are counted before their answers have been applied.
        QTRY_COMPARE(r.section("yourNext")["items"].toList().size(), 4);
        QCOMPARE(r.model->momentum()["percentage"].toString(), QStringLiteral("-40% momentum"));
        // Alpha runs from 0 to 255, so 4 is a tint of under two percent.
        QCOMPARE(r.model->momentum()["pillBackground"].value<QColor>().alpha(), 4);
        QCOMPARE(r.model->upNext()["title"].toString(), QStringLiteral("UP NEXT"));
    }

    void confirmThenRemoveInClockTime()
    {
        Rig r;
        r.serve(2, 0);
        r.start();
        QVERIFY(r.loaded());
        // Cancel: nothing changes.
        r.yes = false;
        r.model->markAsDone("n-0");
        // The expected result is that nothing changes, which cannot be polled for, so the
        // cancelled confirmation just gets a moment to run.
        QTest::qWait(20);
        QVERIFY(r.model->removing().isEmpty());
        QCOMPARE(r.shownUuids(), QStringList({"n-0", "n-1"}));
        // Yes: flagged at once, removed after 300 ms, the flag cleared with it.
        r.yes = true;
        r.model->dismiss("n-0");
        // The flag is set once the confirmation's task has come back, hence the polling. However
        // long that takes, the item cannot go early, as the manual clock has not moved.
        QTRY_VERIFY(r.model->removing().contains("n-0"));
        QVERIFY(r.section("yourNext")["items"].toList().first().toMap()["removing"].toBool());
        // One millisecond short of the delay the item must still be listed. The next step reaches
        // 300 and the list is compared without polling, so the removal has to happen within
        // advance() itself.
        r.api.clock.advance(std::chrono::milliseconds(299));
        QCOMPARE(r.shownUuids(), QStringList({"n-0", "n-1"}));
        r.api.clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(r.shownUuids(), QStringList({"n-1"}));
        QVERIFY(r.model->removing().isEmpty());
        // Takes the clock to 350 ms in all before the status update is looked for among the
        // requests.
        r.api.clock.advance(std::chrono::milliseconds(50));
        QTRY_VERIFY(std::any_of(r.api.service.requests().begin(), r.api.service.requests().end(), [](const auto &q) {
            return q.body == R"({"item_uuid":"n-0","status":"removed"})";
        }));
        // The last item gone: the first-use page, quiet summary.
        r.model->markAsDone("n-1");
        QTRY_VERIFY(r.model->removing().contains("n-1"));
        // The same 300 and 50 ms as above, taken in one step.
        r.api.clock.advance(std::chrono::milliseconds(350));
        QVERIFY(r.model->firstUse());
        QVERIFY(r.model->summary().startsWith(QStringLiteral("Mirel\u2019s been quiet")));
        // Three questions were asked: the cancelled one and the two that were accepted. A
        // cancelled confirmation still counts as asked.
        QCOMPARE(r.calls.filter("confirm").size(), 3);
    }

    void prepAndTheRecordHook()
    {
        Rig r;
        r.serve(1, 0, true);
        r.start();
        QVERIFY(r.loaded());
        QCOMPARE(r.model->upNext()["title"].toString(), QStringLiteral("LIVE"));
        QVERIFY(!r.model->upNext()["showAll"].toBool());
        QCOMPARE(r.model->upNext()["cards"].toList().size(), 1); // only the live one
        // Prepped once without a hook and once with one. The hook receives the chat's arguments as
        // a map, and the line from the openChat port is looked up in the log further down.
        r.model->prep(0);
        QVariantMap hooked;
        r.model->setPrepHook([&](const QVariantMap &a) { hooked = a; });
        r.model->prep(0);
        QCOMPARE(hooked["initialQuery"].toString(), QStringLiteral("/prepare_meeting Live one"));
        int started = 0;
        r.model->setStartRecordingHook([&] { ++started; });
        r.model->captureTile(1);
        QCOMPARE(started, 1);
        QVERIFY(r.calls.contains("chat t-1 | Live one | /prepare_meeting Live one | Prepare me for Live one"));
        // Viewed when made and each time shown.
        r.model->shown();
        // One event comes from building the model in start() and one from the shown() call above.
        QCOMPARE(r.calls.filter("web_today_screen_viewed {\"platform\":\"unknown\"}").size(), 2);
    }

    // Which meetings the up-next block lists: the running ones under "LIVE" on the full page, the
    // next upcoming one under "UP NEXT" on the first-use page even while one runs.
    void upNextMeetingChoice_data()
    {
        // items is the number of "your next" entries. The watch list stays empty in this test, so
        // 0 produces the first-use page. meeting is the id the single card is expected to act on.
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("ongoing");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("meeting");
        QTest::newRow("full page, one running") << 2 << true << "LIVE" << "live";
        QTest::newRow("full page, none running") << 2 << false << "UP NEXT" << "up";
        QTest::newRow("first use, one running") << 0 << true << "UP NEXT" << "up";
        QTest::newRow("first use, none running") << 0 << false << "UP NEXT" << "up";
    }
    void upNextMeetingChoice()
    {
        QFETCH(int, items);
        QFETCH(bool, ongoing);
        QFETCH(QString, title);
        QFETCH(QString, meeting);
        Rig r;
        r.serve(items, 0, ongoing);
        r.start();
        QVERIFY(r.loaded());
        QCOMPARE(r.model->firstUse(), items == 0);
        const QVariantMap block = r.model->upNext();
        QCOMPARE(block["title"].toString(), title);
        // "Show all" goes with the list of upcoming meetings; a block titled "LIVE" does not offer
        // it.
        QCOMPARE(block["showAll"].toBool(), title == "UP NEXT");
        QCOMPARE(block["cards"].toList().size(), 1);
        // Translates the expected id into the summary serve() gave that meeting.
        QCOMPARE(block["cards"].toList()[0].toMap()["title"].toString(), meeting == "live" ? "Live one" : "Plan");
        r.model->attendWithMirel(0); // the card's actions act on the meeting it shows
        QCOMPARE(r.sheets, QStringList({meeting}));
    }

    // "Attend with Mirel" on the shown card: the sheet opens for that meeting, the page redraws
    // with the meeting marked, and only the sheet's closing (saved or dismissed) reloads.
    void attendOpensTheJoinSheet_data()
    {
        QTest::addColumn<bool>("ongoing");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("meeting");
        QTest::newRow("live meeting, saved") << true << true << "live";
        QTest::newRow("next meeting, dismissed") << false << false << "up";
    }
    void attendOpensTheJoinSheet()
    {
        QFETCH(bool, ongoing);
        QFETCH(bool, saved);
        QFETCH(QString, meeting);
        Rig r;
        r.serve(1, 0, ongoing);
        // Set before the sheet opens, because the port copies the value at that moment.
        r.saved = saved;
        r.start();
        QVERIFY(r.loaded());
        // A load asks for the dashboard once, so the number of these requests serves as the number
        // of loads.
        const auto loads = [&] { return r.api.service.requestsTo("/insights/today-dashboard").size(); };
        const qsizetype before = loads();
        QSignalSpy redraws(r.model.get(), &TodayPageModel::changed);

        r.model->attendWithMirel(1); // no second card
        QVERIFY(r.sheets.isEmpty());
        r.model->attendWithMirel(0);
        QCOMPARE(r.sheets, QStringList({meeting}));
        QVERIFY(r.model->joinSheetOpened().contains(meeting));
        // The spy was already listening when attendWithMirel(1) was called, so a count of one also
        // shows that an index past the last card redraws nothing.
        QCOMPARE(redraws.size(), 1);
        QTest::qWait(100);
        QCOMPARE(loads(), before); // nothing reloads while the sheet is open

        // Resumes sheetClosed(), which hands the saved flag back to the model. Both rows expect
        // exactly one reload, whatever the flag says.
        r.sheet->finish();
        QTRY_COMPARE(loads(), before + 1);
        QVERIFY(r.loaded());
        QCOMPARE(r.model->view(), QStringLiteral("page"));
    }

    // The page goes away while the sheet is open: its closing reaches nothing.
    void joinSheetOutlivesThePage()
    {
        Rig r;
        r.serve(1, 0);
        r.start();
        QVERIFY(r.loaded());
        r.model->attendWithMirel(0);
        QCOMPARE(r.sheets, QStringList({"up"}));
        const qsizetype before = r.api.service.requests().size();
        // Destroys the model while the sheet's task is still suspended. The promise belongs to the
        // rig, so finishing it next resumes the task with no model left; a request or an uncaught
        // error would show that the closing still reached something.
        r.model.reset();
        r.sheet->finish();
        QTest::qWait(100);
        QCOMPARE(r.api.service.requests().size(), before);
        QVERIFY(r.api.uncaught.isEmpty());
    }

    // "Frame" on the up-next card opens the frame dialog for that meeting; a saved framing is
    // sent and reloads the page, a skipped one sends and reloads nothing.
    void frameFromTheUpNextCard_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("saved") << true;
        QTest::newRow("skipped") << false;
    }
    void frameFromTheUpNextCard()
    {
        QFETCH(bool, save);
        Rig r;
        r.serve(4, 0);
        r.api.service.on("POST", "/meetings/up/framing", Answer::json(R"({"message":"Framing saved"})"));
        KitEngine kit(QStringLiteral("todayFrame"), QSize(420, 900));
        // Set before start(), which copies it into the ports. The lambda refers to kit, so kit has
        // to exist first.
        r.frameDialog = [&](QString id, CalendarMeetingPtr meeting) {
            return showFrameThisMeetingDialog(kit.engine(), r.api.api(), std::move(id), std::move(meeting));
        };
        r.start();
        QVERIFY(r.show(kit));
        QVERIFY(r.loaded());
        const auto click = [&](const QString &name) {
            // Rendering a frame brings the layout up to date, so the click goes to where the item
            // is now. A failed QVERIFY2 in this lambda returns from the lambda only: the test is
            // marked as failed, but its next lines still run.
            kit.view()->grabWindow();
            QQuickItem *item = kit.find(name);
            QVERIFY2(item && item->isVisible(), qPrintable(name));
            QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(item));
        };
        QTRY_VERIFY(kit.find("frameLink") && kit.find("frameLink")->isVisible());
        QCOMPARE(kit.find("frameLink")->property("text").toString(), QStringLiteral("Frame"));
        const auto loads = [&] { return r.api.service.requestsTo("/insights/today-dashboard").size(); };
        const qsizetype before = loads();

        click("frameLink");
        QVERIFY(settledFrame(kit, QStringLiteral("bottomSheetFrame")));
        QVERIFY(kit.find("frameThisMeetingDialog"));
        if (save) {
            // The chips of group 0 are the ones sent as primary_purpose, which the request's body
            // is checked for below.
            click("frameChip0_Make a decision");
            click("frameSave");
            QTRY_COMPARE(r.api.service.requestsTo("POST", "/meetings/up/framing").size(), 1);
            const Json sent = Json::parse(r.api.service.requestsTo("POST", "/meetings/up/framing").value(0).body.toStdString());
            QCOMPARE(QString::fromStdString(sent["framing"]["primary_purpose"].dump()), QStringLiteral(R"(["Make a decision"])"));
            QTRY_COMPARE(loads(), before + 1);
        } else {
            click("frameSkip");
            QTRY_VERIFY(!kit.find("frameThisMeetingDialog"));
            // The dialog is gone by now, but a reload could still follow it. The pause gives one
            // the time to appear before the count is compared.
            QTest::qWait(100);
            QCOMPARE(loads(), before);
            QVERIFY(r.api.service.requestsTo("POST", "/meetings/up/framing").isEmpty());
        }
        QTRY_VERIFY(!kit.find("frameThisMeetingDialog"));
        QCOMPARE(kit.warnings(), QString());
    }

    // A card's frame action opens the dialog for the card's id with the upcoming meeting of that
    // id as its record: an up-next card's own record (its framing preselected), none for a live
    // card whose meeting is not upcoming, and a card without an id still opens it, for the
    // empty id and without a record.
    void frameOpensForTheCardsIdWithTheUpcomingRecord_data()
    {
        // ongoing and upcoming hold the JSON put between the brackets of the two meeting lists;
        // empty bytes mean no meeting. prefilled tells whether "Review progress" should be
        // selected when the dialog opens.
        QTest::addColumn<QByteArray>("ongoing");
        QTest::addColumn<QByteArray>("upcoming");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("prefilled");
        const QByteArray framed = R"({"id":"up","summary":"Plan","framing":{"primary_purpose":["Review progress"]}})";
        QTest::newRow("up next") << QByteArray() << framed << "up" << true;
        // The running meeting carries a framing of its own, "Explore ideas", which must not be
        // preselected. The record is looked up by id among the upcoming meetings, and "live" is
        // not one of them.
        QTest::newRow("live") << QByteArray(R"({"id":"live","summary":"Live one","framing":{"primary_purpose":["Explore ideas"]}})")
                              << framed << "live" << false;
        // The reverse case: the running entry has no framing, but an upcoming meeting with the
        // same id has one, and that record fills the dialog.
        QTest::newRow("live and upcoming") << QByteArray(R"({"id":"up","summary":"Plan, live"})") << framed << "up" << true;
        QTest::newRow("no id") << QByteArray() << QByteArray(R"({"summary":"No id"})") << "" << false;
    }
    void frameOpensForTheCardsIdWithTheUpcomingRecord()
    {
        QFETCH(QByteArray, ongoing);
        QFETCH(QByteArray, upcoming);
        QFETCH(QString, id);
        QFETCH(bool, prefilled);
        Rig r;
        r.serve(4, 0);
        // The answers from serve() for these two paths are taken out first, so that just the row's
        // own lists remain.
        r.api.service.clearAnswers("GET", "/meetings/ongoing");
        r.api.service.clearAnswers("GET", "/meetings/upcoming");
        r.api.service.on("GET", "/meetings/ongoing", Answer::json("{\"meetings\":[" + ongoing + "]}"));
        r.api.service.on("GET", "/meetings/upcoming", Answer::json("{\"meetings\":[" + upcoming + "],\"page\":1,\"total_pages\":1}"));
        KitEngine kit(QStringLiteral("todayFrameRecord"), QSize(420, 900));
        QStringList opened;
        r.frameDialog = [&](QString meetingId, CalendarMeetingPtr meeting) {
            opened << meetingId;
            return showFrameThisMeetingDialog(kit.engine(), r.api.api(), std::move(meetingId), std::move(meeting));
        };
        r.start();
        QVERIFY(r.loaded());
        QCOMPARE(r.model->upNext()["live"].toBool(), !ongoing.isEmpty());
        // Called on the model directly. The Today page is not shown in this test; the kit's window
        // is there to host the dialog.
        r.model->frame(0);
        QCOMPARE(opened, QStringList{id});
        QVERIFY(settledFrame(kit, QStringLiteral("bottomSheetFrame")));
        QQuickItem *dialog = kit.find("frameThisMeetingDialog");
        QVERIFY(dialog);
        auto *model = qobject_cast<FrameThisMeetingDialogModel *>(dialog->property("model").value<QObject *>());
        QVERIFY(model);
        QCOMPARE(model->meetingId(), id);
        // Group 0 holds the primary purposes, so a record with a framing starts with its purpose
        // selected and a missing record starts with none.
        QCOMPARE(model->selections().value(0), prefilled ? QStringList{"Review progress"} : QStringList{});
        model->skip();
        QTRY_VERIFY(!kit.find("frameThisMeetingDialog"));
        QCOMPARE(kit.warnings(), QString());
        QVERIFY(r.api.uncaught.isEmpty());
    }

    // The up-next block leaves 8 pt under its last card, then the page's 24: 32 pt to what
    // follows, on the first-use page ("Capture your first mirel") as on the full page (the first
    // section). The live dot has its glow: tinted just outside the dot, the page's own colour
    // further out.
    void upNextSpacingAndLiveGlow_data()
    {
        // below names the item expected to follow the last card: the capture title on the
        // first-use page, and the first section on the full page.
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("ongoing");
        QTest::addColumn<QString>("below");
        QTest::newRow("first use") << 0 << false << "todayCaptureTitle";
        QTest::newRow("page") << 2 << false << "todaySection_yourNext";
        QTest::newRow("live") << 2 << true << "todaySection_yourNext";
    }
    void upNextSpacingAndLiveGlow()
    {
        QFETCH(int, items);
        QFETCH(bool, ongoing);
        QFETCH(QString, below);
        Rig r;
        r.serve(items, 0, ongoing);
        r.start();
        KitEngine kit(QStringLiteral("todayUpNext"), QSize(420, 1200));
        QVERIFY(r.show(kit));
        QVERIFY(r.loaded());
        QCOMPARE(r.model->firstUse(), items == 0);
        kit.view()->grabWindow();
        QTRY_VERIFY(kit.find("todayUpNextCard_0") && kit.find("todayUpNextCard_0")->isVisible());
        QQuickItem *card = kit.find("todayUpNextCard_0");
        QQuickItem *next = kit.find(below);
        QVERIFY(next && next->isVisible());
        const qreal cardBottom = card->mapToScene(QPointF(0, card->height())).y();
        QCOMPARE(next->mapToScene(QPointF(0, 0)).y() - cardBottom, 32.0);

        // The dot and glow of the block shown (the first-use page and the full page have one each).
        QQuickItem *dot = card->parentItem()->findChild<QQuickItem *>(QStringLiteral("todayLiveDot"));
        QQuickItem *glow = card->parentItem()->findChild<QQuickItem *>(QStringLiteral("todayLiveGlow"));
        QVERIFY(dot && glow);
        // Both items exist in the block whether or not a meeting is running, so their visibility
        // is what tells the two cases apart.
        QCOMPARE(dot->isVisible(), ongoing);
        QCOMPARE(glow->isVisible(), ongoing);
        if (ongoing) {
            const QImage shot = kit.view()->grabWindow();
            // The point (4, 4) is taken as the dot's centre. The samples below use scene
            // coordinates as pixel positions in the screenshot, which agree when the device pixel
            // ratio is 1.
            const QPoint centre = dot->mapToScene(QPointF(4, 4)).toPoint();
            // Three samples: 14 px below the centre gives the page's own colour, 5 px below must
            // be tinted green, and 12 px to the left must match the page again, so the glow has to
            // end between 5 and 12 px.
            const QColor page = shot.pixelColor(centre + QPoint(0, 14));
            const QColor halo = shot.pixelColor(centre + QPoint(0, 5));
            QVERIFY2(halo != page && halo.green() > halo.red() && halo.green() > halo.blue(),
                     qPrintable(halo.name() + " on " + page.name()));
            QCOMPARE(shot.pixelColor(centre + QPoint(-12, 0)), page);
            // Screenshots are saved when MIREL_GRAB_DIR is set, for a person to look at. They play
            // no part in whether the test passes. This crop puts the dot's centre 20 px from its
            // left and top edges.
            if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty())
                shot.copy(QRect(centre - QPoint(20, 20), QSize(120, 40))).save(grab + "/today_live_dot.png");
        }
        // Each row saves its own picture under its tag with the spaces replaced, for example
        // today_up_next_first_use.png.
        if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty())
            kit.view()->grabWindow().save(grab + "/today_up_next_" + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".png");
        QCOMPARE(kit.warnings(), QString());
    }

    // The item card: 16 under the pills, a long category kept inside the card on two lines at
    // most; the momentum card's status pill semibold and centred on its row.
    void cardsLayOutAsDrawn()
    {
        Rig r;
        r.serve(0, 0);
        // Replaces the dashboard from serve(), whose items have no category. The 22 characters
        // repeated 12 times make a category of 264, far more than two lines of the card can hold.
        r.api.service.clearAnswers("GET", "/insights/today-dashboard");
        r.api.service.on("GET", "/insights/today-dashboard",
                         Answer::json(R"({"your_next":[{"type":"decision","title":"Pricing","item_uuid":"a","confidence":"low","category":")"
                                      + QByteArray("Strategy and planning ").repeated(12)
                                      + R"("}],"momentum_bar":{"percentage":12,"status":"rising"}})"));
        r.start();
        KitEngine kit(QStringLiteral("todayCards"), QSize(420, 900));
        QVERIFY(r.show(kit));
        QVERIFY(r.loaded());
        kit.view()->grabWindow();
        QTRY_VERIFY(kit.find("todayItem_yourNext_a") && kit.find("todayItem_yourNext_a")->isVisible());
        QQuickItem *card = kit.find("todayItem_yourNext_a");
        QCOMPARE(gapBetween(kit.find("todayItemPills"), kit.find("todayItemTitle")), 16.0);
        QQuickItem *category = kit.find("todayCategoryPill");
        // The pill's right edge has to stay within the card's padding of 16, compared in scene
        // coordinates.
        QVERIFY(category->mapToScene(QPointF(category->width(), 0)).x() <= card->mapToScene(QPointF(card->width() - 16, 0)).x());
        QQuickItem *categoryText = kit.find("todayCategoryText");
        // Two lines together with truncated show that the text was cut at the limit, not that it
        // happened to fit.
        QCOMPARE(categoryText->property("lineCount").toInt(), 2);
        QVERIFY(categoryText->property("truncated").toBool());

        QQuickItem *pill = kit.find("todayMomentumPill");
        QQuickItem *percentage = kit.find("todayMomentumPercentage");
        QVERIFY(pill && percentage);
        // The pill and the percentage differ in height, so their vertical centres are compared
        // rather than their tops.
        const auto middle = [](QQuickItem *item) { return item->mapToScene(QPointF(0, item->height() / 2)).y(); };
        QCOMPARE(middle(pill), middle(percentage));
        QCOMPARE(pill->findChild<QQuickItem *>("pillText")->property("font").value<QFont>().weight(), int(QFont::DemiBold));
        if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty())
            kit.view()->grabWindow().save(grab + "/today_cards.png");
        QCOMPARE(kit.warnings(), QString());
    }

    void pageLoadsOffscreen()
    {
        Rig r;
        r.serve(4, 2);
        r.start();
        KitEngine kit(QStringLiteral("today"), QSize(420, 900));
        QVERIFY(r.show(kit));
        QVERIFY(r.loaded());
        QTRY_VERIFY(kit.find("todayScroll") && kit.find("todayScroll")->isVisible());
        QCOMPARE(kit.find("todayGreeting")->property("text").toString(), QStringLiteral("Hi, Ada"));
        QVERIFY(kit.find("todayToggle_yourNext")->isVisible());
        QVERIFY(kit.find("todayCaughtUp")->isVisible());
        QVERIFY(kit.find("todayMomentum")->isVisible());
        // The type and confidence pills draw their icons: a red flag, a high-confidence check.
        const auto pillIcon = [&kit](const char *pill) -> QQuickItem * {
            // The icon is recognised by its tintQuery property, at any depth inside the pill. A
            // missing pill and a pill without an icon both give null, which the caller reports
            // under the pill's name.
            QQuickItem *item = kit.find(QString::fromLatin1(pill));
            if (!item)
                return nullptr;
            const auto all = item->findChildren<QQuickItem *>();
            for (QQuickItem *child : all)
                if (child->property("tintQuery").isValid())
                    return child;
            return nullptr;
        };
        // Whichever card's pills are found, the expected icons are the same, because all items
        // served here are high-confidence red flags.
        for (const auto &[pill, icon] : {std::pair{"todayTypePill", "flag"}, std::pair{"todayConfidencePill", "check_circle"}}) {
            QQuickItem *svg = pillIcon(pill);
            QVERIFY2(svg && svg->isVisible(), pill);
            QCOMPARE(svg->property("name").toString(), QString::fromLatin1(icon));
            QTRY_COMPARE(svg->property("status").toInt(), 1); // Image.Ready
        }
        const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR");
        if (!grab.isEmpty())
            kit.view()->grabWindow().save(grab + "/today.png");

        // Leaves time for late QML warnings to arrive before the list is checked.
        QTest::qWait(50);
        QCOMPARE(kit.warnings(), QString());
    }

    // While the page loads, its skeleton shimmers: the band moves while the skeleton shows in a
    // shown window, stands still while the window is hidden, and stops with the page loaded.
    void skeletonShimmersOnlyWhileShown()
    {
        Rig r;
        r.serve(2, 1);
        // The test and the registered answer share this gate. The profile's answer is held until
        // open() is called, and one held answer is enough to keep the whole page in its loading
        // state.
        auto gate = std::make_shared<fake::AnswerGate>();
        Answer held = Answer::json(R"({"name":"Ada Lovelace"})");
        held.gate = gate;
        // Takes away the ungated profile from serve(), which could otherwise answer at once and
        // end the loading state.
        r.api.service.clearAnswers("GET", "/authentication/me");
        r.api.service.on("GET", "/authentication/me", held);
        r.start();
        KitEngine kit(QStringLiteral("todayShimmer"), QSize(420, 900));
        QVERIFY(r.show(kit));
        QTRY_VERIFY(kit.find("todayLoading") && kit.find("todayLoading")->isVisible());
        QObject *shimmer = kit.find("todayLoading")->findChild<QObject *>("todayShimmer");
        QVERIFY(shimmer);
        QTRY_VERIFY(shimmer->property("running").toBool());
        // The phase itself is not predictable, so the test waits for it to differ from a first
        // reading.
        const qreal first = shimmer->property("phase").toReal();
        QTRY_VERIFY(shimmer->property("phase").toReal() != first);
        QTRY_VERIFY(qAbs(shimmer->property("phase").toReal()) < 0.3); // the band over the boxes
        if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty())
            kit.view()->grabWindow().save(grab + "/today_loading.png");

        // Hiding the window must stop the animation even though the model is still loading, and
        // showing it again must restart it.
        kit.view()->hide();
        QTRY_VERIFY(!shimmer->property("running").toBool());
        kit.view()->show();
        QTRY_VERIFY(shimmer->property("running").toBool());

        gate->open();
        QVERIFY(r.loaded());
        QTRY_VERIFY(!kit.find("todayLoading")->isVisible());
        QVERIFY(!shimmer->property("running").toBool());
        QCOMPARE(kit.warnings(), QString());
    }

    // The error state, like the page, is pulled to refresh: dragged down and let go, it loads
    // again, and the page shows once the service answers.
    void errorStateIsPulledToRefresh()
    {
        Rig r;
        r.serve(2, 1);
        r.api.service.clearAnswers("GET", "/authentication/me");
        Answer broken = Answer::json(R"({"name":42})"); // a profile that does not read
        // Given out once: the first load gets the broken profile and fails, and the next request
        // falls to the good answer registered after it.
        broken.times = 1;
        r.api.service.on("GET", "/authentication/me", broken);
        r.api.service.on("GET", "/authentication/me", Answer::json(R"({"name":"Ada Lovelace"})"));
        r.start();
        KitEngine kit(QStringLiteral("todayError"), QSize(420, 900));
        QVERIFY(r.show(kit));
        // An error ends the loading state too, so loaded() passes here and the next line tells
        // which state was reached.
        QVERIFY(r.loaded());
        QCOMPARE(r.model->view(), QStringLiteral("error"));
        kit.view()->grabWindow();
        QTRY_VERIFY(kit.find("todayError") && kit.find("todayError")->isVisible());
        QCOMPARE(gapBetween(kit.find("todayErrorIcon"), kit.find("todayErrorText")), 16.0);
        QCOMPARE(gapBetween(kit.find("todayErrorText"), kit.find("todayTryAgain")), 8.0);
        if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty())
            kit.view()->grabWindow().save(grab + "/today_error.png");
        // Each load asks for the profile once, so these requests count the loads in this test.
        const qsizetype asked = r.api.service.requestsTo("GET", "/authentication/me").size();

        const QPoint start(210, 300);
        QTest::mousePress(kit.view(), Qt::LeftButton, {}, start);
        // Fifteen moves of 14 px make a drag of 210 px, with about a frame between them, so the
        // page sees a pull that grows rather than one jump. The button stays down, so the spinner
        // can be checked before the release at the same 210 px.
        for (int i = 1; i <= 15; ++i) {
            QTest::mouseMove(kit.view(), start + QPoint(0, 14 * i));
            QTest::qWait(16);
        }
        // Pulled: the spinner in the app's progress colour.
        QQuickItem *spinner = kit.find("todayRefreshSpinner");
        QVERIFY(spinner && spinner->isVisible());
        QCOMPARE(spinner->property("palette").value<QObject *>()->property("dark").value<QColor>(), QColor(0xFF15272D));
        if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty())
            kit.view()->grabWindow().save(grab + "/today_pulled.png");
        QTest::mouseRelease(kit.view(), Qt::LeftButton, {}, start + QPoint(0, 210));
        // Letting go starts exactly one more load, which gets the good profile and brings the
        // page.
        QTRY_COMPARE(r.api.service.requestsTo("GET", "/authentication/me").size(), asked + 1);
        QTRY_COMPARE(r.model->view(), QStringLiteral("page"));
        kit.view()->grabWindow();
        QTRY_VERIFY(kit.find("todayGreeting")->isVisible());
        QVERIFY(!kit.find("todayError")->isVisible());

        // The wheel turned up with the page at its top pulls too: one reload, however many turns.
        const qsizetype shown = r.api.service.requestsTo("GET", "/authentication/me").size();
        const QPointF over(210, 300);
        // Eight turns of 120, the unit of one ordinary wheel notch, with a positive y for
        // scrolling up. They carry no scroll phase, as from a plain mouse wheel, so nothing in the
        // events marks where a pull ends.
        for (int i = 0; i < 8; ++i) {
            QWheelEvent turn(over, kit.view()->mapToGlobal(over), QPoint(), QPoint(0, 120), Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(kit.view(), &turn);
        }
        QTRY_COMPARE(r.api.service.requestsTo("GET", "/authentication/me").size(), shown + 1);
        QTRY_COMPARE(r.model->view(), QStringLiteral("page"));
        // A second reload might start late, so the count is checked again after a pause.
        QTest::qWait(500);
        QCOMPARE(r.api.service.requestsTo("GET", "/authentication/me").size(), shown + 1);
        QCOMPARE(kit.warnings(), QString());
    }

    // A meeting renamed on its details page (which announces RefreshMeetingsEvent) shows its new
    // title in the up-next block.
    void upNextFollowsARenameElsewhere()
    {
        Rig r;
        r.serve(2, 1);
        r.start();
        KitEngine kit(QStringLiteral("todayRename"), QSize(420, 900));
        QVERIFY(r.show(kit));
        QVERIFY(r.loaded());
        // Returns an empty string until the title is on screen, so QTRY_COMPARE can poll it
        // without touching a null item. The window is rendered at each poll to keep the layout
        // current.
        const auto upNextTitle = [&]() -> QString {
            kit.view()->grabWindow();
            QQuickItem *title = kit.find("meetingCardTitle");
            return title && title->isVisible() ? title->property("text").toString() : QString();
        };
        QTRY_COMPARE(upNextTitle(), QStringLiteral("Plan"));
        // The old list is removed first, so the reload finds the meeting with the same id under
        // its new summary.
        r.api.service.clearAnswers("GET", "/meetings/upcoming");
        r.api.service.on("GET", "/meetings/upcoming",
                         Answer::json(R"({"meetings":[{"id":"up","summary":"Launch review"}],"page":1,"total_pages":1})"));
        r.bus.fire(RefreshMeetingsEvent{});
        QTRY_COMPARE(upNextTitle(), QStringLiteral("Launch review"));
        QCOMPARE(kit.warnings(), QString());
    }

    // Scrolled down the sections, an item removed and a reload with the same data change only
    // that row: the page stays where it was and the other items keep their delegates.
    void sectionsKeepThePlace()
    {
        Rig r;
        // Eight items in both sections and a window 600 high make the page much longer than the
        // window, so there is a scroll position to lose.
        r.serve(8, 8);
        r.start();
        KitEngine kit(QStringLiteral("today"), QSize(420, 600));
        QVERIFY(r.show(kit));
        QVERIFY(r.loaded());
        // Both sections are expanded, since otherwise the cut at three would leave w-5, w-6 and
        // w-7 without a row.
        r.model->toggleSection("yourNext");
        r.model->toggleSection("watch");
        QTRY_VERIFY(kit.find("todayItem_watch_w-7"));
        QQuickItem *scroll = kit.find("todayScroll");
        QVERIFY(scroll);
        // Rendered before and after the scroll, so the position is set on a page that is already
        // laid out and the rows at the new place exist when they are looked up.
        kit.view()->grabWindow();
        scroll->setProperty("contentY", 900);
        kit.view()->grabWindow();
        // A QPointer turns null when its item is deleted, so a rebuilt row is noticed even if a
        // new item were given the same address. w-5 sits just above the row that goes away, so it
        // has no reason to move.
        QPointer<QQuickItem> kept = kit.find("todayItem_watch_w-5");
        QVERIFY(kept);
        const double contentY = scroll->property("contentY").toDouble();

        r.model->dismiss("w-6");
        QTRY_VERIFY(r.model->removing().contains("w-6"));
        r.api.clock.advance(std::chrono::milliseconds(300));
        QTRY_VERIFY(!kit.find("todayItem_watch_w-6"));
        QCOMPARE(kit.find("todayItem_watch_w-5"), kept.data());
        QCOMPARE(scroll->property("contentY").toDouble(), contentY);

        const int before = r.api.service.requests().size();
        r.bus.fire(DashboardUpdatedEvent{});
        QVERIFY(QTest::qWaitFor([&] { return r.api.service.requests().size() >= before + 4; }, 5000));
        // Nothing visible is expected to change, so there is nothing to poll for; the pause lets
        // the answers be applied. The service's list is still the original one with w-6 in it, and
        // the checks that follow are about w-5 and the scroll position.
        QTest::qWait(100);
        kit.view()->grabWindow();
        QVERIFY(kept);
        QCOMPARE(kit.find("todayItem_watch_w-5"), kept.data());
        QCOMPARE(scroll->property("contentY").toDouble(), contentY);
        QCOMPARE(kit.warnings(), QString());
    }

    // The details pages close first; what they were closed with then runs the same confirmation
    // as the swipe row, over the Today page (and nothing for a plain back).
    void itemDetailsCloseThenConfirm_data()
    {
        QTest::addColumn<QVariant>("closedWith");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("delete") << QVariant("delete") << QStringList{"details n-0", "confirm delete"};
        QTest::newRow("mark as done") << QVariant("done") << QStringList{"details n-0", "confirm done"};
        QTest::newRow("back") << QVariant() << QStringList{"details n-0"};
    }
    void itemDetailsCloseThenConfirm()
    {
        QFETCH(QVariant, closedWith);
        QFETCH(QStringList, calls);
        Rig r;
        r.serve(4, 2);
        // With the confirmation declined no removal follows, so the log ends with the question
        // itself.
        r.yes = false;
        r.start();
        QVERIFY(r.loaded());
        // Stands for the open details page. The test and the port share it, and finishing it with
        // a value closes the page with that value.
        auto page = std::make_shared<QPromise<QVariant>>();
        // A coroutine lambda keeps its captures in the closure, not in its own frame. The closure
        // stays stored in r.openDetails while the task is suspended, so page remains valid; uuid
        // is a reference and is read only before the suspension.
        r.openDetails = [&r, page](const QString &uuid) -> QCoro::Task<QVariant> {
            r.calls << "details " + uuid;
            page->start();
            co_return co_await page->future();
        };
        // Drops what building the model has logged, such as the screen view, so that the list can
        // be compared whole.
        r.calls.clear();
        r.model->openItem("n-0");
        QCOMPARE(r.calls, QStringList{"details n-0"});
        page->addResult(closedWith);
        page->finish();
        QTRY_COMPARE(r.calls, calls);
        // The row for a plain back matches at once, so the log is compared again after a pause, in
        // case a confirmation still follows.
        QTest::qWait(20);
        QCOMPARE(r.calls, calls);
    }

    // A week without evidence: the focus card follows the summary line with no gap, and the
    // topics arrive with their escapes undone (the service sends "\\n" for a line break), so
    // they render as a list rather than one line with backslashes in it, and a quote among them
    // has its bar.
    void momentumWithoutEvidenceAndEscapedTopics()
    {
        // Just the service side of the rig is used here: without start() there is no
        // TodayPageModel, and the details page is built directly on the api.
        Rig r;
        r.api.service.on("GET", "/insights/momentum-details",
                         Answer::json(R"({"momentum_bar":{"percentage":-40,"status":"dropping"},"week_start":"2025-03-03","week_end":"2025-03-09","key_topics_discussed":"- Pricing\\n- Hiring\\n\\n> Keep the launch date"})"));
        TodayDetailsPage::Ports ports;
        // Declared before the page that gets a pointer to it through the ports, so it is destroyed
        // after that page.
        markdown::MarkdownModel markdown([](const QString &) {});
        ports.markdown = &markdown;
        TodayDetailsPage momentumPage(std::make_unique<MomentumDetailsViewModel>(r.api.api()), ports);
        KitEngine kit(QStringLiteral("todayMomentumBare"), QSize(480, 900));
        QQuickItem *loader = kit.create(
            "Loader { anchors.fill: parent; property QtObject vm\n"
            "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/today/MomentumDetailsPage.qml', {viewModel: vm}) }",
            {{"vm", QVariant::fromValue<QObject *>(&momentumPage)}});
        QVERIFY(loader);
        QTRY_COMPARE(kit.find("momentumHeadline")->property("text").toString(), QStringLiteral("-40% momentum"));
        // The answer has no total_meetings, and the line then reads "0 meetings".
        QCOMPARE(kit.find("momentumSummary")->property("text").toString(), QStringLiteral("Mar 3 \u2013 Mar 9 \u00B7 0 meetings"));
        QVERIFY(!kit.find("momentumEvidence")->isVisible());
        // Hiding the evidence is not enough: it must take no room either, so the card starts
        // exactly where the summary ends.
        QCOMPARE(gapBetween(kit.find("momentumSummary"), kit.find("momentumCard")), 0.0);
        QVERIFY(!kit.find("momentumDivider")->isVisible());
        QVERIFY(!kit.find("momentumFocusTitle")->isVisible());
        QCOMPARE(momentumPage.details()->property("content").toMap()["topics"].toString(), QStringLiteral("- Pricing\n- Hiring\n\n> Keep the launch date"));
        QString shown;
        // Walks the visual tree and joins the text of the markdown blocks. getText() over the full
        // length returns what a reader sees, without formatting. It is a std::function because it
        // has to call itself.
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (item->objectName() == "markdownText") {
                QString plain;
                const int length = item->property("length").toInt();
                QMetaObject::invokeMethod(item, "getText", Q_RETURN_ARG(QString, plain), Q_ARG(int, 0), Q_ARG(int, length));
                shown += plain;
            }
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(kit.find("momentumTopics"));
        QVERIFY2(!shown.contains('\\') && shown.contains("Pricing") && shown.contains("Hiring"), qPrintable(shown));
        // The quote is set off by a 3-pt bar at its left, on the card's own white.
        QQuickItem *quote = findItem(kit.find("momentumTopics"), "markdownQuote");
        QVERIFY(quote && quote->isVisible());
        QCOMPARE(findItem(quote, "markdownQuoteBar")->width(), 3.0);
        // Fully transparent, so the quote brings no background of its own and the card shows
        // through.
        QCOMPARE(quote->property("color").value<QColor>().alpha(), 0);
        QCOMPARE(findItem(quote, "markdownQuoteText")->property("text").toString().contains("Keep the launch date"), true);
        if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty())
            kit.view()->grabWindow().save(grab + "/today_momentum_quote.png");
        QCOMPARE(kit.warnings(), QString());
    }

    // A failure text longer than the window is wide wraps, centred, within the state's padding.
    void detailErrorsWrapInANarrowWindow()
    {
        Rig r;
        r.api.service.on("GET", "/insights/momentum-details", Answer::failure(500));
        r.api.service.on("GET", "/insights/today-dashboard/details", Answer::failure(500));
        TodayDetailsPage::Ports ports;
        markdown::MarkdownModel markdown([](const QString &) {});
        ports.markdown = &markdown;
        auto item = std::make_unique<TodayItemDetailsViewModel>(r.api.api());
        // The item's view model has to be told which item to load. This happens before the page
        // takes ownership of it, while the test still holds the pointer.
        spawn(item->loadDetails("n-0"), {});
        TodayDetailsPage itemPage(std::move(item), ports);
        TodayDetailsPage momentumPage(std::make_unique<MomentumDetailsViewModel>(r.api.api()), ports);
        struct Case {
            TodayDetailsPage *page;
            const char *qml, *text, *expected;
        };
        // Both pages go through the same checks, each in a window of its own that closes before
        // the next one opens.
        for (const Case &c : {Case{&itemPage, "TodayItemDetailsPage.qml", "itemDetailsErrorText", "Failed to load item details"},
                              Case{&momentumPage, "MomentumDetailsPage.qml", "momentumErrorText", "Failed to load momentum details"}}) {
            KitEngine kit(QStringLiteral("todayDetailError"), QSize(240, 600));
            QQuickItem *loader = kit.create(
                QStringLiteral("Loader { anchors.fill: parent; property QtObject vm\n"
                               "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/today/%1', {viewModel: vm}) }")
                    .arg(QLatin1String(c.qml))
                    .toUtf8(),
                {{"vm", QVariant::fromValue<QObject *>(c.page)}});
            QVERIFY(loader);
            QTRY_VERIFY(kit.find(c.text) && kit.find(c.text)->isVisible());
            QQuickItem *text = kit.find(c.text);
            QCOMPARE(text->property("text").toString(), QString::fromLatin1(c.expected));
            QVERIFY(text->property("lineCount").toInt() > 1);
            // The inset is 16 + 48 = 64 on each side. In a window 240 wide the text has to lie
            // between x = 64 and x = 176, which leaves 112 for it and makes these sentences wrap.
            QVERIFY(text->mapToScene(QPointF(0, 0)).x() >= 16 + 48);
            QVERIFY(text->mapToScene(QPointF(text->width(), 0)).x() <= 240 - 16 - 48);
            if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty())
                kit.view()->grabWindow().save(grab + "/" + c.text + ".png");
            QCOMPARE(kit.warnings(), QString());
        }
    }

    // While the item loads, the page shows the content's shape (heading, text bars, the pills and a
    // card of meeting rows) and none of the other states; the answer replaces it with the content.
    void itemDetailsLoadingShowsTheContentsShape()
    {
        Rig r;
        Answer held = Answer::json(R"({"type":"decision","title":"n 0","meetings":[{"id":"m1","title":"Weekly"}]})");
        // Registering the answer copies it, but the copy shares this gate, so opening held.gate
        // later releases the request.
        held.gate = std::make_shared<fake::AnswerGate>();
        r.api.service.on("GET", "/insights/today-dashboard/details", held);
        TodayDetailsPage::Ports ports;
        markdown::MarkdownModel markdown([](const QString &) {});
        ports.markdown = &markdown;
        auto item = std::make_unique<TodayItemDetailsViewModel>(r.api.api());
        spawn(item->loadDetails("n-0"), {});
        TodayDetailsPage itemPage(std::move(item), ports);
        KitEngine kit(QStringLiteral("todayItemLoading"), QSize(480, 900));
        QVERIFY(kit.create("Loader { anchors.fill: parent; property QtObject vm\n"
                           "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/today/TodayItemDetailsPage.qml', {viewModel: vm}) }",
                           {{"vm", QVariant::fromValue<QObject *>(&itemPage)}}));
        QTRY_VERIFY(kit.find("itemDetailsSkeleton") && kit.find("itemDetailsSkeleton")->isVisible());
        // The width is checked as well, because an item without any size still counts as visible.
        for (const char *part : {"itemDetailsSkeletonHeading", "itemDetailsSkeletonPills", "itemDetailsSkeletonCard"})
            QVERIFY2(kit.find(part) && kit.find(part)->isVisible() && kit.find(part)->width() > 0, part);
        QVERIFY(!kit.find("itemDetailsError")->isVisible());
        QVERIFY(!kit.find("itemDetailsMeetings")->isVisible());
        if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty())
            kit.view()->grabWindow().save(grab + "/itemDetailsLoading.png");
        held.gate->open();
        QTRY_VERIFY(kit.find("itemDetailsMeetings")->isVisible());
        QVERIFY(!kit.find("itemDetailsSkeleton")->isVisible());
        QCOMPARE(kit.warnings(), QString());
    }

    // The pages themselves, clicked: back, delete and "Mark as done" close the item page with
    // nothing, "delete" and "done"; a meeting row opens its insights page; the momentum page loads.
    void detailsPagesOffscreen()
    {
        Rig r;
        // The topics are the service's Markdown: an inline picture of its choosing is neither
        // fetched nor allowed to hide the text after it, and its HTML stays text.
        const QString picture = r.api.service.baseUrl().toString() + "/pictures/spy.png";
        // Here the raw string's \n is a plain JSON escape, so the topics arrive with real line
        // breaks. The picture's address fills both %1 places, once in HTML and once in Markdown.
        // It lies on the fake service itself, so that a fetch would be recorded there.
        r.api.service.on("GET", "/insights/momentum-details",
                         Answer::json(QStringLiteral(R"({"momentum_bar":{"percentage":12,"status":"rising","evidence":"More decisions."},"week_start":"2025-03-03","week_end":"2025-03-09","total_meetings":4,"key_focus_area":"Launch readiness","key_topics_discussed":"- **Pricing** <img src='%1'> and renewals\n- ![chart](%1) Hiring"})")
                                          .arg(picture).toUtf8()));
        // The confidence comes with spaces and capitals and must still be read as high. The
        // meeting's id contains a space, which has to appear as %20 in the route opened further
        // down.
        r.api.service.on("GET", "/insights/today-dashboard/details",
                         Answer::json(R"({"type":"red_flag","title":"n 0","confidence":" HIGH ","meetings":[{"id":"m 1","title":"Weekly"}],"reason_list":["Raised twice","No owner yet","Due Friday"]})"));
        QVariantList closed;
        QStringList routes;
        TodayDetailsPage::Ports ports;
        // Closing is only recorded, so the page stays open and one test can click several of its
        // buttons in turn.
        ports.close = [&closed](const QVariant &v) { closed << v; };
        ports.openRoute = [&routes](const QString &path) { routes << path; };
        auto item = std::make_unique<TodayItemDetailsViewModel>(r.api.api());
        spawn(item->loadDetails("n-0"), {});
        TodayDetailsPage itemPage(std::move(item), ports);
        const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR");
        {
            KitEngine kit(QStringLiteral("todayItem"), QSize(480, 900));
            QQuickItem *loader = kit.create(
                "Loader { anchors.fill: parent; property QtObject vm\n"
                "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/today/TodayItemDetailsPage.qml', {viewModel: vm}) }",
                {{"vm", QVariant::fromValue<QObject *>(&itemPage)}});
            QVERIFY(loader);
            QTRY_COMPARE(kit.find("itemDetailsMentioned")->property("text").toString(),
                         QStringLiteral("Mentioned in 1 meeting recently."));
            QCOMPARE(kit.find("itemDetailsTitle")->property("text").toString(), QStringLiteral("n 0"));
            // The pills of the Today card: the high style's icon and colours, the type's icon, and
            // no category pill for an item without one.
            kit.view()->grabWindow();
            const auto iconOf = [](QQuickItem *pill) -> QQuickItem * {
                for (QQuickItem *child : pill->findChildren<QQuickItem *>())
                    if (child->property("tintQuery").isValid())
                        return child;
                return nullptr;
            };
            // The colours are null for the type pill, whose label and icon are checked but not its
            // colours.
            struct PillCase {
                const char *pill, *label, *icon, *text, *fill, *border;
            };
            for (const PillCase &c : {PillCase{"itemDetailsConfidencePill", "High confidence", "check_circle", "#0f9a54", "#ecfbf3", "#b8efd4"},
                                      PillCase{"itemDetailsTypePill", "Red flag", "flag", nullptr, nullptr, nullptr}}) {
                QQuickItem *pill = kit.find(QString::fromLatin1(c.pill));
                QVERIFY2(pill && pill->isVisible(), c.pill);
                QCOMPARE(pill->findChild<QQuickItem *>("pillText")->property("text").toString(), QString::fromLatin1(c.label));
                QQuickItem *icon = iconOf(pill);
                QVERIFY2(icon && icon->isVisible(), c.pill);
                QCOMPARE(icon->property("name").toString(), QString::fromLatin1(c.icon));
                QTRY_COMPARE(icon->property("status").toInt(), 1); // Image.Ready
                if (c.text) {
                    QCOMPARE(icon->property("color").value<QColor>().name(), QString::fromLatin1(c.text));
                    QCOMPARE(pill->property("color").value<QColor>().name(), QString::fromLatin1(c.fill));
                    QCOMPARE(pill->property("border").value<QObject *>()->property("color").value<QColor>().name(),
                             QString::fromLatin1(c.border));
                }
            }
            QVERIFY(!kit.find("itemDetailsCategoryPill")->isVisible());
            // The reasons, one a row with a divider between two.
            int reasons = 0, dividers = 0;
            // Walks the visual tree from the window's content item and adds one for each visible
            // match, since a comparison converts to 0 or 1. Hidden dividers are therefore not
            // counted.
            const std::function<void(QQuickItem *)> count = [&](QQuickItem *item) {
                reasons += item->objectName() == "itemDetailsReason" && item->isVisible();
                dividers += item->objectName() == "itemDetailsReasonDivider" && item->isVisible();
                for (QQuickItem *child : item->childItems())
                    count(child);
            };
            count(kit.view()->contentItem());
            QCOMPARE(reasons, 3);
            QCOMPARE(dividers, 2);
            if (!grab.isEmpty())
                kit.view()->grabWindow().save(grab + "/today_item.png");
            QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(kit.find("itemDetailsMarkDone")));
            QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(kit.find("itemDetailsDelete")));
            QTest::mouseClick(kit.view(), Qt::LeftButton, {}, QPoint(20, 28)); // the back arrow
            // In click order. The back arrow closes with an invalid QVariant, which is how a plain
            // back is told from an action.
            QCOMPARE(closed, (QVariantList{QVariant("done"), QVariant("delete"), QVariant()}));
            QQuickItem *row = kit.find("itemDetailsMeetings");
            // Aims 24 px above the bottom edge of the meetings block, where its single row lies,
            // rather than at the block's centre.
            QTest::mouseClick(kit.view(), Qt::LeftButton, {}, row->mapToScene(QPointF(row->width() / 2, row->height() - 24)).toPoint());
            QCOMPARE(routes, QStringList{"/meetings/m%201"});
            QCOMPARE(kit.warnings(), QString());
        }
        // The momentum page reports to the same list, so the three closings above are cleared
        // first.
        closed.clear();
        markdown::MarkdownModel markdown([](const QString &) {});
        ports.markdown = &markdown;
        TodayDetailsPage momentumPage(std::make_unique<MomentumDetailsViewModel>(r.api.api()), ports);
        {
            KitEngine kit(QStringLiteral("todayMomentum"), QSize(480, 900));
            QQuickItem *loader = kit.create(
                "Loader { anchors.fill: parent; property QtObject vm\n"
                "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/today/MomentumDetailsPage.qml', {viewModel: vm}) }",
                {{"vm", QVariant::fromValue<QObject *>(&momentumPage)}});
            QVERIFY(loader);
            // A gain is shown with an explicit plus sign.
            QTRY_COMPARE(kit.find("momentumHeadline")->property("text").toString(), QStringLiteral("+12% momentum"));
            QCOMPARE(kit.find("momentumSummary")->property("text").toString(), QStringLiteral("Mar 3 \u2013 Mar 9 \u00B7 4 meetings"));
            // 12 under the header, 16 under the bar and round the evidence, 16 either side of
            // the divider between the focus areas and the topics.
            struct Gap {
                const char *above, *below;
                qreal points;
            };
            // The items of a pair must be visible, since a hidden one could still report a
            // position and give a gap that nobody sees.
            for (const Gap &g : {Gap{"momentumHeader", "momentumBar", 12}, Gap{"momentumBar", "momentumSummary", 16},
                                 Gap{"momentumSummary", "momentumEvidence", 16}, Gap{"momentumFocus", "momentumDivider", 16},
                                 Gap{"momentumDivider", "momentumTopicsTitle", 16}, Gap{"momentumTopicsTitle", "momentumTopics", 12}}) {
                QQuickItem *above = kit.find(QString::fromLatin1(g.above));
                QQuickItem *below = kit.find(QString::fromLatin1(g.below));
                QVERIFY2(above && above->isVisible() && below && below->isVisible(), g.below);
                QCOMPARE(gapBetween(above, below), g.points);
            }
            // -0.48 pt letter spacing, as near as the font engine's 1/64 pt steps go.
            QVERIFY(qAbs(kit.find("momentumHeadline")->property("font").value<QFont>().letterSpacing() + 0.48) < 1.0 / 64);
            QQuickItem *topics = kit.find("momentumTopics");
            QVERIFY(topics);
            QString shown;
            const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
                if (item->objectName() == "markdownText") {
                    QString plain;
                    const int length = item->property("length").toInt();
                    QMetaObject::invokeMethod(item, "getText", Q_RETURN_ARG(QString, plain), Q_ARG(int, 0), Q_ARG(int, length));
                    shown += plain;
                }
                for (QQuickItem *child : item->childItems())
                    collect(child);
            };
            collect(topics);
            // The text after each picture has to survive: "and renewals" follows the HTML image
            // and "Hiring" the Markdown one. The tag itself must be readable as plain text.
            QVERIFY2(shown.contains("and renewals") && shown.contains("Hiring"), qPrintable(shown));
            QVERIFY2(shown.contains("<img"), qPrintable(shown));
            // A fetch would happen in the background, so it gets some time to reach the service
            // before the requests are counted.
            QTest::qWait(100);
            QCOMPARE(r.api.service.requestsTo("/pictures/spy.png").size(), 0);
            if (!grab.isEmpty())
                kit.view()->grabWindow().save(grab + "/today_momentum.png");
            QTest::mouseClick(kit.view(), Qt::LeftButton, {}, QPoint(20, 28));
            QCOMPARE(closed, QVariantList{QVariant()});
            QCOMPARE(kit.warnings(), QString());
        }
    }
};

// Supplies main() with the application object that the windows need. The .moc file is included
// after it because a class with Q_OBJECT that is declared in a .cpp needs its generated code in
// the same translation unit.
QTEST_MAIN(TodayPageTest)
#include "test_today_page.moc"
