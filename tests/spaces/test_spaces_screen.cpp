// The spaces list page's view model over its real bloc and the fake service, with every sheet,
// snack bar and navigation recorded: what the body shows, paging and its loading-more row, the
// delete outcome, the end of a pull to refresh, the create flow offline, the more sheet's
// actions; then the page itself offscreen.
#include "spaces_rig.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"
#include "data/services/meetings_manager.h"
#include "presentation/spaces/spaces_screen.h"
#include "support/kit_harness.h"

#include <QColor>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using fake::Answer;

namespace {

QByteArray spacesPage(const QStringList &ids, int page, int totalPages)
{
    QStringList rows;
    for (const QString &id : ids)
        rows << QStringLiteral("{\"id\":\"%1\",\"name\":\"Space %1\"}").arg(id);
    return QStringLiteral("{\"spaces\":[%1],\"page\":%2,\"total_pages\":%3}")
        .arg(rows.join(','))
        .arg(page)
        .arg(totalPages)
        .toUtf8();
}

Answer once(const QByteArray &body, int status = 200, int delayMs = 0)
{
    Answer a = Answer::json(body, status);
    a.times = 1;
    a.delay = std::chrono::milliseconds(delayMs);
    return a;
}

QString idOf(const std::optional<Space> &space) { return space ? space->id.value_or("?") : QStringLiteral("new"); }

// The sheets answer at once with what the rig was told, writing down that they were asked.
QCoro::Task<std::optional<Space>> answerForm(QStringList *log, std::optional<Space> given, std::optional<Space> answer)
{
    *log << QStringLiteral("form ") + idOf(given);
    co_return answer;
}
QCoro::Task<std::optional<MoreItemEnum>> answerSheet(QStringList *log, std::optional<MoreItemEnum> answer)
{
    *log << QStringLiteral("more");
    co_return answer;
}
QCoro::Task<bool> answerConfirm(QStringList *log, bool answer)
{
    *log << QStringLiteral("confirm");
    co_return answer;
}
QCoro::Task<> closeAddMeetings(QStringList *log, QString spaceId)
{
    *log << QStringLiteral("addMeetings ") + spaceId;
    co_return;
}

struct ScreenRig : SpacesApiRig {
    NetworkObserver network{connectivity};
    LocalAnalyticsSink *sink = new LocalAnalyticsSink;
    AppAnalytics analytics{std::unique_ptr<AnalyticsSink>(sink)};
    MeetingsManager manager;
    ManualAppLifecycleSource lifecycle;
    QStringList log; // what went outside the page, in order
    std::optional<Space> formAnswer;
    std::optional<MoreItemEnum> sheetAnswer;
    bool confirm = true;
    std::unique_ptr<SpacesScreenModel> model;

    // Opens the page on a first page of `ids` (one of `totalPages`).
    void open(const QStringList &ids, int totalPages = 1)
    {
        service.on("GET", "/spaces/", once(spacesPage(ids, 1, totalPages)));
        open();
    }
    void open()
    {
        SpacesScreenPorts p;
        p.isOffline = [this] { return network.isOffline(); };
        p.showOfflineSnack = [this] { log << QStringLiteral("offlineSnack"); };
        p.showSnack = [this](const QString &text) { log << QStringLiteral("snack %1 [%2]").arg(text, model->body()); };
        p.showForm = [this](std::optional<Space> space) { return answerForm(&log, std::move(space), formAnswer); };
        p.showMoreSheet = [this] { return answerSheet(&log, sheetAnswer); };
        p.confirmDelete = [this] { return answerConfirm(&log, confirm); };
        p.openSpace = [this](const QString &id, std::optional<MoreItemEnum> action) {
            log << QStringLiteral("openSpace %1 %2").arg(id, action ? wire::enumName(*action) : QStringLiteral("-"));
        };
        p.openAddMeetings = [this](const QString &id) { return closeAddMeetings(&log, id); };
        p.openChat = [this](const QVariantMap &a) {
            log << QStringLiteral("chat %1 %2 %3")
                       .arg(a.value("chatType").toString(), a.value("threadId").toString(), a.value("spaceId").toString());
        };
        p.newThreadId = [] { return QStringLiteral("t-1"); };
        p.goBack = [this] { log << QStringLiteral("back"); };
        model = std::make_unique<SpacesScreenModel>(
            SpacesScreenDeps{spaces, network, analytics, manager, lifecycle, nullptr, std::nullopt, {}}, std::move(p));
    }

    bool settle()
    {
        return QTest::qWaitFor([this] { return model->bloc().runningHandlers() == 0; }, 5000);
    }
    int spaceListRequests() const
    {
        int n = 0;
        for (const auto &r : service.requests())
            n += (r.method == QLatin1String("GET") && r.path == QLatin1String("/spaces/")) ? 1 : 0;
        return n;
    }
    QStringList cardNames() const
    {
        QStringList out;
        for (const QVariant &card : model->cards())
            out << card.toMap().value("name").toString();
        return out;
    }
    QList<AnalyticsRecord> events(const QString &name) const { return sink->events(name); }
};

} // namespace

class SpacesScreenTest : public QObject {
    Q_OBJECT
private slots:
    // What the body shows for the first answer; an error view logs its message each time.
    void bodies_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("body");
        QTest::newRow("spaces") << spacesPage({"s1", "s2"}, 1, 1) << 200 << false << "list";
        QTest::newRow("no spaces") << spacesPage({}, 1, 1) << 200 << false << "empty";
        QTest::newRow("no spaces, offline") << spacesPage({}, 1, 1) << 200 << true << "offline";
        QTest::newRow("refused") << QByteArray(R"({"detail":"Spaces are resting"})") << 404 << false << "error";
    }
    void bodies()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(bool, offline);
        QFETCH(QString, body);
        ScreenRig rig;
        if (offline)
            rig.connectivity.setOffline();
        rig.service.on("GET", "/spaces/", once(answer, status));
        rig.open();
        QCOMPARE(rig.model->body(), QString("shimmer"));
        QVERIFY(rig.settle());
        QCOMPARE(rig.model->body(), body);
        QCOMPARE(rig.sink->records().first().name, QString("SpacesScreen"));
        const auto errors = rig.events("space_list_error");
        QCOMPARE(errors.size(), body == "error" ? 1 : 0);
        if (body == "error") {
            QVERIFY(rig.model->errorMessage().contains("Spaces are resting"));
            QCOMPARE(QString::fromStdString((*errors.first().parameters)["error_message"].get<std::string>()),
                     rig.model->errorMessage());
            // The error view's retry fetches without asking about the connection.
            rig.connectivity.setOffline();
            rig.service.on("GET", "/spaces/", once(spacesPage({"s1"}, 1, 1)));
            rig.model->retryError();
            QVERIFY(rig.settle());
            QCOMPARE(rig.model->body(), QString("list"));
        }
        if (body == "offline") {
            // Still offline: only the snack bar; back online: fetched again.
            rig.model->retryOffline();
            QCOMPARE(rig.log, QStringList{"offlineSnack"});
            QCOMPARE(rig.spaceListRequests(), 1);
            rig.connectivity.setOnline();
            rig.service.on("GET", "/spaces/", once(spacesPage({"s1"}, 1, 1)));
            rig.model->retryOffline();
            QVERIFY(rig.settle());
            QCOMPARE(rig.model->body(), QString("list"));
        }
    }

    // Scrolling near the end asks for the next page once; the last row is the loading-more
    // indicator until the page arrives; with no page left, nothing more is asked.
    void paging()
    {
        ScreenRig rig;
        rig.open({"s1", "s2"}, 2);
        QVERIFY(rig.settle());
        rig.model->scrolled(500, 1000);
        QCOMPARE(rig.spaceListRequests(), 1);
        rig.service.on("GET", "/spaces/", once(spacesPage({"s3"}, 2, 2), 200, 150));
        rig.model->scrolled(800, 1000);
        QTRY_VERIFY(rig.model->loadingMore());
        QCOMPARE(rig.cardNames(), (QStringList{"Space s1", "Space s2"}));
        rig.model->scrolled(900, 1000); // while the page loads: nothing
        QVERIFY(rig.settle());
        QVERIFY(!rig.model->loadingMore());
        QCOMPARE(rig.cardNames(), (QStringList{"Space s1", "Space s2", "Space s3"}));
        rig.model->scrolled(1000, 1000);
        QVERIFY(rig.settle());
        QCOMPARE(rig.spaceListRequests(), 2);
        QCOMPARE(rig.service.requests().last().query.queryItemValue("page"), QString("2"));
    }

    // A delete goes out only after "Yes, Delete"; its outcome keeps the list on screen while the
    // snack bar tells it, and only a success fetches again.
    void deleteOutcome_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("snack"); // empty: no delete sent
        QTest::newRow("No") << false << 200 << "";
        QTest::newRow("deleted") << true << 200 << "Space Delete Successfully";
        QTest::newRow("refused") << true << 404 << "Space is locked";
    }
    void deleteOutcome()
    {
        QFETCH(bool, confirm);
        QFETCH(int, status);
        QFETCH(QString, snack);
        ScreenRig rig;
        rig.open({"s1", "s2"});
        QVERIFY(rig.settle());
        rig.service.on("DELETE", "/spaces/s1", once(status == 200 ? R"({"success":true})" : R"({"detail":"Space is locked"})", status));
        rig.service.on("GET", "/spaces/", once(spacesPage({"s2"}, 1, 1)));
        rig.sheetAnswer = MoreItemEnum::remove;
        rig.confirm = confirm;
        rig.model->more(0);
        QVERIFY(QTest::qWaitFor([&] { return rig.log.size() >= (confirm ? 3 : 2); }, 5000));
        QVERIFY(rig.settle());
        QCOMPARE(rig.log.mid(0, 2), (QStringList{"more", "confirm"}));
        int deletes = 0;
        for (const auto &r : rig.service.requests())
            deletes += r.method == QLatin1String("DELETE") ? 1 : 0;
        QCOMPARE(deletes, confirm ? 1 : 0);
        if (snack.isEmpty()) {
            QCOMPARE(rig.log.size(), 2);
            return;
        }
        QCOMPARE(rig.log.size(), 3);
        QVERIFY2(rig.log.at(2).startsWith("snack ") && rig.log.at(2).contains(snack), qPrintable(rig.log.at(2)));
        QVERIFY(rig.log.at(2).endsWith("[list]"));
        const bool deleted = snack == SpacesScreenModel::kDeleted;
        QCOMPARE(rig.spaceListRequests(), deleted ? 2 : 1);
        QCOMPARE(rig.cardNames(), deleted ? QStringList{"Space s2"} : (QStringList{"Space s1", "Space s2"}));
    }

    // Pull to refresh stays on until the next list or error; offline it ends at once with the
    // snack bar alone.
    void refreshEnds_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::newRow("reloaded") << false << 200 << "list";
        QTest::newRow("failed") << false << 404 << "error";
        QTest::newRow("offline") << true << 200 << "list";
    }
    void refreshEnds()
    {
        QFETCH(bool, offline);
        QFETCH(int, status);
        QFETCH(QString, body);
        ScreenRig rig;
        rig.open({"s1"});
        QVERIFY(rig.settle());
        if (offline)
            rig.connectivity.setOffline();
        rig.service.on("GET", "/spaces/", once(status == 200 ? spacesPage({"s1", "s9"}, 1, 1) : QByteArray("{}"), status, 150));
        const bool waits = rig.model->refresh();
        QCOMPARE(waits, !offline);
        QCOMPARE(rig.model->refreshing(), !offline);
        if (offline) {
            QCOMPARE(rig.log, QStringList{"offlineSnack"});
            QCOMPARE(rig.spaceListRequests(), 1);
            return;
        }
        QTRY_COMPARE(rig.model->body(), QString("shimmer"));
        QVERIFY(rig.model->refreshing()); // loading is not the end
        QVERIFY(rig.settle());
        QCOMPARE(rig.model->body(), body);
        QVERIFY(!rig.model->refreshing());
        QCOMPARE(rig.events("space_refresh").size(), 1);
    }

    // Creating: offline only the snack bar; a reported space fetches again, a closed sheet does
    // not. Coming back to the page fetches again too.
    void createAndResume()
    {
        ScreenRig rig;
        rig.open({"s1"});
        QVERIFY(rig.settle());
        rig.connectivity.setOffline();
        rig.model->create();
        QCOMPARE(rig.log, QStringList{"offlineSnack"});
        rig.connectivity.setOnline();
        rig.model->create(); // the sheet closes without a result
        QVERIFY(rig.settle());
        QCOMPARE(rig.spaceListRequests(), 1);
        Space made;
        made.id = QStringLiteral("s2");
        rig.formAnswer = made;
        rig.service.on("GET", "/spaces/", once(spacesPage({"s1", "s2"}, 1, 1)));
        rig.model->create();
        QVERIFY(rig.settle());
        QCOMPARE(rig.log, (QStringList{"offlineSnack", "form new", "form new"}));
        QCOMPARE(rig.spaceListRequests(), 2);
        QCOMPARE(rig.events("space_action_create_tap").size(), 3);

        rig.service.on("GET", "/spaces/", once(spacesPage({"s1"}, 1, 1)));
        rig.model->didPopNext();
        QVERIFY(rig.settle());
        QCOMPARE(rig.spaceListRequests(), 3);
    }

    // A card's tap opens the space (kept as the current one); the more sheet's five actions and a
    // dismissal, each with what it leads to and whether the list is fetched again.
    void cardActions_data()
    {
        QTest::addColumn<int>("action"); // -1: the sheet was dismissed; -2: the card itself
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<bool>("refetch");
        QTest::newRow("tap") << -2 << QStringList{"openSpace s1 -"} << false;
        QTest::newRow("dismissed") << -1 << QStringList{"more"} << false;
        QTest::newRow("chat") << int(MoreItemEnum::chat) << QStringList{"more", "chat space t-1 s1"} << false;
        QTest::newRow("file") << int(MoreItemEnum::file) << QStringList{"more", "openSpace s1 file"} << false;
        QTest::newRow("meeting") << int(MoreItemEnum::meeting) << QStringList{"more", "addMeetings s1"} << true;
        QTest::newRow("edit") << int(MoreItemEnum::edit) << QStringList{"more", "form s1"} << true;
    }
    void cardActions()
    {
        QFETCH(int, action);
        QFETCH(QStringList, log);
        QFETCH(bool, refetch);
        ScreenRig rig;
        rig.open({"s1", "s2"});
        QVERIFY(rig.settle());
        rig.service.on("GET", "/spaces/", once(spacesPage({"s1", "s2"}, 1, 1)));
        Space edited;
        edited.id = QStringLiteral("s1");
        rig.formAnswer = edited;
        if (action == -2) {
            rig.model->tapCard(0);
            QCOMPARE(rig.manager.currentSpace, rig.model->spaces().first());
            QCOMPARE(rig.events("space_card_tap").size(), 1);
        } else {
            if (action >= 0)
                rig.sheetAnswer = MoreItemEnum(action);
            rig.model->more(0);
        }
        QVERIFY(QTest::qWaitFor([&] { return rig.log.size() >= log.size(); }, 5000));
        QVERIFY(rig.settle());
        QCOMPARE(rig.log, log);
        QCOMPARE(rig.spaceListRequests(), refetch ? 2 : 1);
        const auto selected = rig.events("space_more_action_selected");
        QCOMPARE(selected.size(), action >= 0 ? 1 : 0);
        if (action >= 0) {
            const Json &p = *selected.first().parameters;
            QCOMPARE(p["space_id"].get<std::string>(), std::string("s1"));
            QCOMPARE(QString::fromStdString(p["action"].get<std::string>()), wire::enumName(MoreItemEnum(action)));
        }
    }

    // The page offscreen: the cards, the loading-more row, the empty state's full-width button,
    // the error view's message and the offline view's.
    void pageOffscreen()
    {
        KitEngine kit(QStringLiteral("spacesPage"));
        ScreenRig rig;
        const QStringList firstPage{"s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8"};
        rig.open(firstPage, 2);
        QVERIFY(rig.settle());
        QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/spaces\"\nSpacesPage { width: 400; height: 800 }",
                                      {{"viewModel", QVariant::fromValue<QObject *>(rig.model.get())}});
        QVERIFY2(page, qPrintable(kit.warnings()));
        QCOMPARE(findItem(page, "spacesTitle")->property("text").toString(), QString("Spaces"));
        QQuickItem *list = findItem(page, "spacesList");
        QTRY_COMPARE(list->property("count").toInt(), 8);
        QCOMPARE(findItem(findItem(page, "spacesCard_0"), "spaceName")->property("text").toString(), QString("Space s1"));
        QVERIFY(!findItem(page, "spacesEmpty")->isVisible());
        // The mouse wheel pulls to refresh at the top: one notch up shows the spinner fading in
        // (no refresh yet), a second one passes 40 and refreshes once.
        {
            QQuickItem *spinner = findItem(page, "spacesRefreshIndicator");
            QVERIFY(!spinner->isVisible());
            const int before = rig.spaceListRequests();
            const auto notchUp = [&] {
                const QPointF at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
                QWheelEvent event(at, kit.view()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QGuiApplication::sendEvent(kit.view(), &event);
            };
            notchUp();
            QTRY_VERIFY(spinner->isVisible());
            QVERIFY(spinner->opacity() > 0 && spinner->opacity() < 1);
            QCOMPARE(spinner->property("color").value<QColor>(), QColor(0xFF15272D)); // the app's progress colour
            if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty())
                kit.view()->grabWindow().save(grab + "/spaces_pulled.png");
            QCOMPARE(rig.spaceListRequests(), before);
            rig.service.on("GET", "/spaces/", once(spacesPage(firstPage, 1, 2)));
            notchUp();
            QTRY_COMPARE(rig.spaceListRequests(), before + 1);
            QCOMPARE(rig.events("space_refresh").size(), 1);
            QVERIFY(rig.settle());
            QTRY_COMPARE(list->property("count").toInt(), 8);
            QTRY_VERIFY(!spinner->isVisible());
        }
        // The next page shows the loading-more row, then its cards below, where the user was: the
        // cards on screen stay the same items.
        rig.service.on("GET", "/spaces/", once(spacesPage({"s9"}, 2, 2), 200, 200));
        list->setProperty("contentY", 200.0);
        const qreal scrolledTo = list->property("contentY").toReal();
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, 3));
        QVERIFY(item);
        const QPointer<QQuickItem> card(item);
        rig.model->scrolled(1000, 1000);
        QTRY_VERIFY(findItem(page, "spacesLoadingMore") && findItem(page, "spacesLoadingMore")->isVisible());
        QCOMPARE(findItem(page, "spacesLoadingMore")->property("color").value<QColor>(), QColor(0xFF15272D));
        if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty()) {
            // The row itself: the list stays where the user left it, above the row.
            QTest::qWait(120); // the arc grown a little, the page still loading
            const QSharedPointer<QQuickItemGrabResult> row = findItem(page, "spacesLoadingMore")->parentItem()->grabToImage();
            QSignalSpy ready(row.data(), &QQuickItemGrabResult::ready);
            QVERIFY(ready.wait());
            row->saveToFile(grab + "/spaces_loading_more_row.png");
        }
        QVERIFY(rig.settle());
        QTRY_COMPARE(list->property("count").toInt(), 9);
        QTRY_VERIFY(!findItem(page, "spacesLoadingMore")->isVisible());
        QCOMPARE(list->property("contentY").toReal(), scrolledTo);
        QVERIFY(card);
        QCOMPARE(findItem(page, "spacesCard_3"), card.data());

        ScreenRig empty;
        empty.open({});
        QVERIFY(empty.settle());
        QQuickItem *emptyPage = kit.create("import \"qrc:/Mirel/qml/pages/spaces\"\nSpacesPage { width: 400; height: 800 }",
                                           {{"viewModel", QVariant::fromValue<QObject *>(empty.model.get())}});
        QVERIFY(emptyPage);
        QQuickItem *state = findItem(emptyPage, "spacesEmpty");
        QVERIFY(state->isVisible());
        QCOMPARE(findItem(state, "emptyStateTitle")->property("text").toString(), QString("No spaces yet"));
        QCOMPARE(findItem(state, "emptyStateButton")->width(), state->width());
        QCOMPARE(state->width(), 400.0 - 32);

        ScreenRig failed;
        failed.service.on("GET", "/spaces/", once(R"({"detail":"Spaces are resting"})", 404));
        failed.open();
        QVERIFY(failed.settle());
        QQuickItem *errorPage = kit.create("import \"qrc:/Mirel/qml/pages/spaces\"\nSpacesPage { width: 400; height: 800 }",
                                           {{"viewModel", QVariant::fromValue<QObject *>(failed.model.get())}});
        QVERIFY(findItem(errorPage, "spacesError")->isVisible());
        QCOMPARE(findItem(errorPage, "spacesErrorMessage")->property("text").toString(), failed.model->errorMessage());

        // Offline: the placeholder speaks of the spaces, not of a transcript.
        ScreenRig offline;
        offline.connectivity.setOffline();
        offline.open({});
        QVERIFY(offline.settle());
        QCOMPARE(offline.model->body(), QString("offline"));
        QQuickItem *offlinePage = kit.create("import \"qrc:/Mirel/qml/pages/spaces\"\nSpacesPage { width: 400; height: 800 }",
                                             {{"viewModel", QVariant::fromValue<QObject *>(offline.model.get())}});
        QVERIFY(findItem(offlinePage, "spacesOffline")->isVisible());
        QCOMPARE(findItem(offlinePage, "offlineMessage")->property("text").toString(),
                 QString("Connect to the internet to load your spaces."));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
        delete offlinePage;
        delete errorPage;
        delete emptyPage;
        delete page;
    }
};

QTEST_MAIN(SpacesScreenTest)
#include "test_spaces_screen.moc"
