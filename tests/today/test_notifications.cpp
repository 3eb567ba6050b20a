// The notifications page against the fake service: paging by twelve, refresh from page 1, the
// meeting-state reloads, the day labels and headers, deleting one and clearing all, the page
// offscreen.
#include "../api/api_rig.h"
#include "data/events/app_events.h"
#include "presentation/notifications/notifications_model.h"
#include "support/kit_harness.h"

#include <QPromise>
#include <QQuickItem>
#include <QColor>
#include <QGuiApplication>
#include <QWheelEvent>
#include <QtTest>
#include <qcoro/qcorofuture.h>

using namespace mirel;
using namespace mirel::test;
using fake::Answer;

namespace {

// `count` notifications numbered from `first`, each an hour older than the one before, starting
// at 2026-03-05 15:00 UTC.
QByteArray notificationsBody(int first, int count)
{
    Json rows = Json::array();
    for (int i = 0; i < count; ++i) {
        const int n = first + i;
        // The offset follows n, not i, so a second page carries on in time where the first ended:
        // n-0 is 15:00 UTC, n-12 is 03:00 UTC, which is 22:00 on 4 March in New York.
        const QDateTime at = QDateTime(QDate(2026, 3, 5), QTime(15, 0), Qt::UTC).addSecs(-3600 * n);
        rows.push_back(Json{{"id", QStringLiteral("n-%1").arg(n).toStdString()},
                            {"title", QStringLiteral("Title %1").arg(n).toStdString()},
                            {"body", "Body"},
                            {"timestamp", at.toString(Qt::ISODate).toStdString()}});
    }
    return QByteArray::fromStdString(Json{{"notifications", rows}}.dump());
}

QCoro::Task<bool> answered(bool yes) { co_return yes; }
// The future is taken by value, so the coroutine keeps its own handle on the result after answer()
// has destroyed the promise.
QCoro::Task<bool> answeredLater(QFuture<bool> answer) { co_return co_await answer; }

// One model with the service, lifecycle, bus and recorders it works against. The model is declared
// last and so destroyed first, before the members that its references and the ports' captured
// `this` reach.
struct Rig {
    ApiRig api{QDateTime(QDate(2026, 3, 5), QTime(20, 0), Qt::UTC)}; // 15:00 in New York
    ManualAppLifecycleSource lifecycle;
    EventBus bus;
    QStringList asked;      // the confirmation sheets, in order
    bool answerYes = true;
    std::unique_ptr<QPromise<bool>> held; // the next delete sheet waits for `answer`
    // Call it before the swipe: confirmDelete looks at `held` when the sheet opens, so a later
    // call does not hold back a sheet already answered.
    void holdAnswer()
    {
        held = std::make_unique<QPromise<bool>>();
        held->start();
    }
    // Needs a holdAnswer() before it, as `held` is null otherwise. The promise is moved out first,
    // so a sheet opened after this one falls back to answerYes. The result goes in before
    // finish(), because the waiting coroutine reads it once the future is finished.
    void answer(bool yes)
    {
        const std::unique_ptr<QPromise<bool>> sheet = std::move(held);
        sheet->addResult(yes);
        sheet->finish();
    }
    QList<QPair<QString, Json>> events;
    std::unique_ptr<NotificationsModel> model;

    Rig() { api.service.clearAnswers(); }

    NotificationsPorts ports()
    {
        // The real requests; the sheets, analytics and clock recorded here.
        NotificationsPorts p = NotificationsPorts::requests(api.api());
        // Noted when the sheet is asked for, so a cancelled one counts in `asked` too.
        p.confirmDelete = [this] {
            asked << "Delete notification";
            return held ? answeredLater(held->future()) : answered(answerYes);
        };
        p.confirmClearAll = [this] {
            asked << "Clear All";
            return answered(answerYes);
        };
        p.logEvent = [this](const QString &name, const Json &parameters) { events.append({name, parameters}); };
        // The rig's clock instead of the system's keeps "Today" the same whatever day the test
        // runs.
        p.now = [this] { return api.clock.now(); };
        return p;
    }

    // Register the page answers before this: the first load is already under way when the
    // constructor returns.
    void start() { model = std::make_unique<NotificationsModel>(lifecycle, nullptr, std::nullopt, &bus, ports()); }
    // Answers are not tied to a page number; they are served in the order they were registered.
    // With `times` at 1 an answer serves one request, and -1 lets the same page serve a reload as
    // well.
    void answerPage(int first, int count, int times = 1)
    {
        api.service.on("GET", "/notifications/", Answer{200, notificationsBody(first, count), "application/json", {}, false, times});
    }
    // Reads what was really sent, as "page/limit": "2/12" is the second page of twelve. The exact
    // path keeps deletes out.
    QStringList pagesAsked() const
    {
        QStringList out;
        for (const fake::RecordedRequest &r : api.service.requests())
            if (r.method == "GET" && r.path == QLatin1String("/notifications/"))
                out << r.query.queryItemValue("page") + "/" + r.query.queryItemValue("limit");
        return out;
    }
    // The prefix matches both a single id and "/notifications/all", so one count covers both kinds
    // of delete.
    int count(const QByteArray &method) const
    {
        int n = 0;
        for (const fake::RecordedRequest &r : api.service.requests())
            n += r.method == method && r.path.startsWith(QLatin1String("/notifications/"));
        return n;
    }
    // True at once when nothing is loading, so it also suits a scroll that is expected to ask
    // nothing.
    bool settled() { return QTest::qWaitFor([this] { return !model->loading(); }, 5000); }
    // Scrolls to the end and waits for the page it loads.
    void scrollToEnd()
    {
        // A position equal to the extent is the end of the list; pagesThroughTheList uses 100 of
        // 500 for a place short of it.
        model->scrolled(500, 500);
        QVERIFY(settled());
    }
};

} // namespace

// Tests that need the service build a Rig of their own, so answers, recorded requests and clock do
// not carry over from one to the next.
class NotificationsTest : public QObject {
    Q_OBJECT
private slots:
    // `nextPage` is page() once paging has ended. It starts at 1 and moves on after a full page of
    // 12 only: 12 then 11 leaves 2, while 11 at once leaves 1.
    void pagesThroughTheList_data()
    {
        QTest::addColumn<QList<int>>("pageSizes");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<int>("nextPage");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("12 then 11 ends") << QList<int>{12, 11} << QStringList{"1/12", "2/12"} << 23 << 2 << false;
        QTest::newRow("a third page") << QList<int>{12, 12, 5} << QStringList{"1/12", "2/12", "3/12"} << 29 << 3 << false;
        QTest::newRow("11 at once") << QList<int>{11} << QStringList{"1/12"} << 11 << 1 << false;
        QTest::newRow("empty") << QList<int>{0} << QStringList{"1/12"} << 0 << 1 << false;
    }
    void pagesThroughTheList()
    {
        QFETCH(QList<int>, pageSizes);
        QFETCH(QStringList, asked);
        Rig r;
        // Runs on across the pages so that ids do not repeat: sizes 12, 12 and 5 start at 0, 12
        // and 24 and end at 29, the expected `loaded`.
        int first = 0;
        for (int size : pageSizes) {
            r.answerPage(first, size);
            first += size;
        }
        r.start();
        QVERIFY(r.model->loading());
        QVERIFY(r.settled());
        // Each row with several pages begins with a full one, so after the first load more is
        // expected exactly there.
        QCOMPARE(r.model->hasMore(), pageSizes.size() > 1);
        // Scrolling short of the end asks nothing; at the end each full page leads to the next.
        r.model->scrolled(100, 500);
        QVERIFY(!r.model->loading());
        // Runs two scrolls more than the remaining pages need: for 12 and 11 it scrolls three
        // times where one loads page 2. The extra ones show that a short page ends the requests.
        for (int i = 1; i < pageSizes.size() + 2; ++i)
            r.scrollToEnd();
        QCOMPARE(r.pagesAsked(), asked);
        QTEST(int(r.model->notifications().size()), "loaded");
        QTEST(r.model->page(), "nextPage");
        QTEST(r.model->hasMore(), "hasMore");
        QCOMPARE(r.model->empty(), first == 0);
        QCOMPARE(r.model->showClearAll(), first > 0);
        // value(0) on an empty list gives a default notification, whose id is unset.
        QCOMPARE(r.model->notifications().value(0).id, first ? std::optional<QString>("n-0") : std::nullopt);
    }

    // A failed page counts as an empty one: paging ends, the list keeps what it had.
    void aFailedPageEndsPagingAndKeepsTheList()
    {
        Rig r;
        r.answerPage(0, 12);
        r.api.service.on("GET", "/notifications/", Answer::failure(500));
        r.start();
        QVERIFY(r.settled());
        r.scrollToEnd();
        QCOMPARE(r.model->notifications().size(), 12);
        QVERIFY(!r.model->hasMore());
        // hasMore() is false by now, so this scroll must send nothing: the count stays at page 1
        // and the failed page 2.
        r.scrollToEnd();
        QCOMPARE(r.pagesAsked().size(), 2);
    }

    void refreshStartsOverFromPageOne()
    {
        Rig r;
        r.answerPage(0, 12);
        r.answerPage(12, 12);
        // Numbered from 100 so that the refreshed page cannot be mistaken for the first one.
        r.answerPage(100, 12);
        r.start();
        QVERIFY(r.settled());
        r.scrollToEnd();
        QCOMPARE(r.model->notifications().size(), 24);
        r.model->refresh();
        QVERIFY(r.model->empty()); // emptied at once
        QVERIFY(QTest::qWaitFor([&] { return r.model->notifications().size() == 12; }, 5000));
        QCOMPARE(r.pagesAsked(), QStringList({"1/12", "2/12", "1/12"}));
        QCOMPARE(r.model->notifications().first().id, std::optional<QString>("n-100"));
        // Back to 1 by the refresh, then moved on by one full page. Without the reset, the two
        // earlier pages would already have brought it to 3.
        QCOMPARE(r.model->page(), 2);
    }

    void meetingStateEventsReloadExceptCalendarUpdates()
    {
        Rig r;
        r.answerPage(0, 3, -1);
        r.start();
        QVERIFY(r.settled());
        r.bus.fire(MeetingStateChangeEvent(NotificationType::CALENDAR_UPDATE));
        // A request that must not happen gives no signal to wait for, so a fixed time is allowed
        // for it to show up.
        QTest::qWait(100);
        QCOMPARE(r.pagesAsked().size(), 1);
        r.bus.fire(MeetingStateChangeEvent(NotificationType::MEETING_ENDED, QStringLiteral("m1")));
        // The service records the request before the model has the reply, hence the second wait
        // for the list.
        QVERIFY(QTest::qWaitFor([&] { return r.pagesAsked().size() == 2; }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return r.model->notifications().size() == 3; }, 5000));
        // A return to the page loads again only over an empty list.
        r.lifecycle.set(AppLifecycleState::inactive);
        r.lifecycle.set(AppLifecycleState::resumed);
        QTest::qWait(100);
        QCOMPARE(r.pagesAsked().size(), 2);
    }

    void resumingOverAnEmptyListLoadsAgain()
    {
        Rig r;
        // Served in turn: the first answer leaves the list empty, the second is there for the load
        // on resume.
        r.answerPage(0, 0);
        r.answerPage(0, 2);
        r.start();
        QVERIFY(r.settled());
        QVERIFY(r.model->empty());
        r.lifecycle.set(AppLifecycleState::inactive);
        r.lifecycle.set(AppLifecycleState::resumed);
        QVERIFY(QTest::qWaitFor([&] { return r.model->notifications().size() == 2; }, 5000));
    }

    void dayLabels_data()
    {
        // Now: 2026-03-05 15:00 in New York (20:00 UTC).
        QTest::addColumn<QString>("timestamp");
        QTest::addColumn<QString>("label");
        QTest::newRow("earlier today") << "2026-03-05T14:00:00Z" << "Today";
        // Read as local time this is half past midnight today; taken as UTC it would be 19:30 on 4
        // March and give "Yesterday".
        QTest::newRow("today, zone-less local") << "2026-03-05T00:30:00" << "Today";
        // Less than 24 hours ago, yet labelled by the calendar day: 04:59 UTC is 23:59 on 4 March
        // in New York.
        QTest::newRow("yesterday 23:59 local, 15 h ago") << "2026-03-05T04:59:00Z" << "Yesterday";
        QTest::newRow("today in UTC, yesterday here") << "2026-03-05T02:00:00Z" << "Yesterday";
        QTest::newRow("two days ago, day unpadded") << "2026-03-03T18:00:00Z" << "3 Mar 2026";
        // The offset counts: 18:00+01:00 is 17:00 UTC, noon in New York on the same day.
        QTest::newRow("last year") << "2025-12-24T18:00:00+01:00" << "24 Dec 2025";
        QTest::newRow("tomorrow is a date") << "2026-03-06T18:00:00Z" << "6 Mar 2026";
        QTest::newRow("empty") << "" << "";
        // Text that is no date gives an empty label, not the text itself.
        QTest::newRow("unreadable") << "yesterday" << "";
    }
    void dayLabels()
    {
        QFETCH(QString, timestamp);
        // Given in UTC and compared by local day, so the expected labels hold only with New York
        // as the local zone, where the day begins at 05:00 UTC.
        const QDateTime now(QDate(2026, 3, 5), QTime(20, 0), Qt::UTC);
        QTEST(notificationDateLabel(timestamp, now), "label");
        QCOMPARE(notificationDateLabel(std::nullopt, now), QString());
    }

    // Headers at the first row (8 above) and wherever the label changes (16 above).
    void rowsCarryDayHeaders()
    {
        Rig r;
        Json rows = Json::array();
        // In New York these are 13:00 and 08:00 today, 23:00 yesterday and 05:00 on 1 March.
        for (const char *at : {"2026-03-05T18:00:00Z", "2026-03-05T13:00:00Z", "2026-03-05T04:00:00Z", "2026-03-01T10:00:00Z"})
            rows.push_back(Json{{"id", at}, {"timestamp", at}});
        // With no timestamp the label is empty, which still differs from "1 Mar 2026". The row
        // therefore gets the 16 of a new group under an empty header, unlike the second row, which
        // continues "Today" with 0.
        rows.push_back(Json{{"id", "none"}});
        r.api.service.on("GET", "/notifications/", Answer::json(QByteArray::fromStdString(Json{{"notifications", rows}}.dump())));
        r.start();
        QVERIFY(r.settled());
        QStringList seen;
        for (const QVariant &v : r.model->rows()) {
            const QVariantMap row = v.toMap();
            // Header, space above and title in one string; the "-" is what a row without a title
            // shows.
            seen << QStringLiteral("%1|%2|%3").arg(row["header"].toString()).arg(row["headerSpace"].toInt()).arg(row["title"].toString());
        }
        QCOMPARE(seen, QStringList({"Today|8|-", "|0|-", "Yesterday|16|-", "1 Mar 2026|16|-", "|16|-"}));
    }

    // The swiped row stays out while the sheet asks: "Cancel" brings it back and sends nothing,
    // "Yes" takes it off the screen while the delete runs; a failed delete shows it again, a
    // done one drops it.
    void deletingOneAsksFirstAndKeepsTheRowOnFailure()
    {
        Rig r;
        r.answerPage(0, 3);
        Answer failed{500, "{}", "application/json", {}, false, 1};
        // Holds the failing reply back until open(), so the row can be observed while its delete
        // is still in flight.
        auto gate = std::make_shared<fake::AnswerGate>();
        failed.gate = gate;
        r.api.service.on("DELETE", "/notifications/n-1", failed);
        r.api.service.on("DELETE", "/notifications/n-1", Answer::json("{}"));
        r.start();
        QVERIFY(r.settled());
        // Empty for a row at rest, and also for an index past the end.
        const auto swipeOf = [&](int row) { return r.model->rows().value(row).toMap().value("swipe").toString(); };

        r.holdAnswer();
        r.model->swipeDelete(1);
        // Checked without waiting: the row must be held as soon as swipeDelete() returns.
        QCOMPARE(swipeOf(1), QStringLiteral("held"));
        QCOMPARE(swipeOf(0), QString());
        r.answer(false);
        QTRY_COMPARE(swipeOf(1), QString());
        QCOMPARE(r.count("DELETE"), 0);

        r.holdAnswer();
        r.model->swipeDelete(1);
        r.answer(true);
        QTRY_COMPARE(swipeOf(1), QStringLiteral("gone"));
        QVERIFY(QTest::qWaitFor([&] { return r.count("DELETE") >= 1; }, 5000));
        // The service has the request but its reply is still gated, so the row must not come back
        // yet.
        QCOMPARE(swipeOf(1), QStringLiteral("gone"));
        gate->open();
        QTRY_COMPARE(swipeOf(1), QString());
        QCOMPARE(r.model->notifications().size(), 3);

        // No holdAnswer() this time: answer() left `held` empty, so answerYes confirms the sheet
        // directly and the second, successful answer is used.
        r.model->swipeDelete(1);
        QVERIFY(QTest::qWaitFor([&] { return r.model->notifications().size() == 2; }, 5000));
        QCOMPARE(r.model->notifications().value(1).id, std::optional<QString>("n-2"));
        // n-2 has moved up into index 1 and must not inherit the swipe state of the row that was
        // there.
        QCOMPARE(swipeOf(1), QString());
        QCOMPARE(r.asked, QStringList({"Delete notification", "Delete notification", "Delete notification"}));
        QCOMPARE(r.api.last().rawPath, QStringLiteral("/notifications/n-1"));
    }

    void clearAllAfterYes()
    {
        Rig r;
        r.answerPage(0, 3);
        // Fails once; the answer registered next serves the second attempt.
        r.api.service.on("DELETE", "/notifications/all", Answer{500, "{}", "application/json", {}, false, 1});
        r.api.service.on("DELETE", "/notifications/all", Answer::json("{}"));
        r.start();
        QVERIFY(r.settled());
        r.answerYes = false;
        r.model->clearAllNotifications();
        QTest::qWait(50);
        QCOMPARE(r.count("DELETE"), 0);
        QVERIFY(r.events.isEmpty());

        r.answerYes = true;
        r.model->clearAllNotifications();
        QVERIFY(QTest::qWaitFor([&] { return r.count("DELETE") == 1; }, 5000));
        // The count shows that the request arrived, not that its failure has reached the model, so
        // the reply gets a moment before the list is checked.
        QTest::qWait(50);
        QCOMPARE(r.model->notifications().size(), 3); // failed: kept
        r.model->clearAllNotifications();
        QVERIFY(QTest::qWaitFor([&] { return r.model->empty(); }, 5000));
        QVERIFY(!r.model->showClearAll());
        // One event for each confirmed attempt, the failed one included; the cancelled sheet
        // logged none.
        QCOMPARE(r.events.size(), 2);
        QCOMPARE(r.events.first().first, QStringLiteral("notification_mark_all_read"));
        QCOMPARE(r.events.first().second, Json({{"platform", "unknown"}}));
    }

    void pageLoadsOffscreen()
    {
        Rig r;
        r.answerPage(0, 12);
        r.answerPage(12, 4);
        r.start();
        // Declared after the rig and so destroyed before it: the page goes away while the model it
        // shows still exists.
        KitEngine kit(QStringLiteral("notifications"), QSize(420, 800));
        // setSource() hands the model over as an initial property, so the page has it from its
        // creation on.
        QQuickItem *loader = kit.create(
            "Loader { anchors.fill: parent; property QtObject vm\n"
            "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/notifications/NotificationsPage.qml', {viewModel: vm}) }",
            {{"vm", QVariant::fromValue<QObject *>(r.model.get())}});
        QVERIFY(loader);
        QVERIFY(r.settled());
        QTRY_VERIFY(kit.find("notificationsList") && kit.find("notificationsList")->isVisible());
        QVERIFY(kit.find("notificationsClearAll")->isVisible());
        QTRY_VERIFY(kit.find("notificationDay_0"));
        QCOMPARE(kit.find("notificationDay_0")->property("text").toString(), QStringLiteral("Today"));
        // One wheel notch up at the top (short of a refresh): the spinner fades in, in the app's
        // progress colour, and goes once the wheel rests.
        {
            QQuickItem *list = kit.find("notificationsList");
            const QPointF at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
            // An angle delta of 120 is one standard wheel step, and a positive one turns the wheel
            // up.
            QWheelEvent notch(at, kit.view()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(kit.view(), &notch);
            // Looked up once; the retry below repeats only the visibility check, so the item has
            // to exist by now.
            QQuickItem *spinner = kit.find("notificationsRefreshSpinner");
            QTRY_VERIFY(spinner && spinner->isVisible());
            QCOMPARE(spinner->property("palette").value<QObject *>()->property("dark").value<QColor>(),
                     QColor(0xFF15272D));
            // A picture is saved only when the variable names a folder; the short wait lets the
            // fade get on first.
            if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty()) {
                QTest::qWait(100);
                kit.view()->grabWindow().save(grab + "/notifications_pulled.png");
            }
            QTRY_VERIFY(!spinner->isVisible());
        }
        // Scrolling the list to its end loads the second page.
        auto *list = kit.find("notificationsList");
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_COMPARE_WITH_TIMEOUT(r.model->notifications().size(), 16, 5000);

        // Scrolled into the list, a notification is deleted: the list stays where it was and
        // the rows on screen stay the same items.
        r.api.service.on("DELETE", "/notifications/n-12", Answer::json("{}"));
        // Mode 1 is ListView.Center, which puts row 8 mid-view.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 8), Q_ARG(int, 1));
        const qreal place = list->property("contentY").toReal();
        // Near the top an unchanged position would prove little, so the list must really have been
        // scrolled.
        QVERIFY(place > 100);
        QQuickItem *shown = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, shown), Q_ARG(int, 9));
        QVERIFY(shown);
        // Row 12 lies below the row 9 being watched, so its removal leaves that index on the same
        // notification.
        r.model->swipeDelete(12);
        QVERIFY(QTest::qWaitFor([&] { return r.model->notifications().size() == 15; }, 5000));
        QTest::qWait(50);
        QCOMPARE(list->property("contentY").toReal(), place);
        QQuickItem *still = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, still), Q_ARG(int, 9));
        // The same pointer means the delegate was kept; a rebuilt list would have made a new item.
        QCOMPARE(still, shown);
        const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR");
        if (!grab.isEmpty()) {
            QTest::qWait(200);
            kit.view()->grabWindow().save(grab + "/notifications.png");
        }
        // Left to the end so that QML warnings from the scrolling and the delete count as well.
        QCOMPARE(kit.warnings(), QString());
    }
};

QTEST_MAIN(NotificationsTest)
#include "test_notifications.moc"
