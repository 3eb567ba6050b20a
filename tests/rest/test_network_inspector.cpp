// The developer's network page: the REST client's exchanges as rows (every attempt, the status or
// why none came, newest first, at most the capacity), and the page drawn offscreen over them.
#include "data/network/network_traffic.h"
#include "data/network/rest_common.h"
#include "presentation/dashboard/network_inspector_model.h"
#include "presentation/navigation/app_router.h"
#include "support/await_task.h"
#include "support/kit_harness.h"
#include "support/manual_clock.h"
#include "tools/fake_service/fake_service.h"
#include "wiring/router/page_table.h"

#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirel;
using mirel::test::await;
using namespace std::chrono_literals;
using fake::Answer;

namespace {

// Member order matters here. The cache is built from dir and clock, so both come before it, and
// rest comes last so that it is destroyed before the tokens, cache, connectivity and clock it was
// given.
struct Rig {
    QTemporaryDir dir;
    fake::FakeService service;
    test::ManualClock clock;
    InMemoryTokenStore tokens;
    FakeConnectivity connectivity;
    AppCacheManager cache;
    std::unique_ptr<RestCommon> rest;

    Rig() : cache(dir.filePath("ApiResponsesCache"), clock)
    {
        if (!service.start())
            qFatal("fake service did not start");
        // The client is made in the body because its configuration takes the address of a service
        // that has already started. The first timing is the deadline of one attempt and the second
        // the number of attempts, here 300 ms and three.
        rest = std::make_unique<RestCommon>(AppConfiguration::fromValues(service.baseUrl().toString()), tokens, cache,
                                            connectivity, clock, RestTimings{300ms, 3, 200ms, 2000ms});
        StoredToken t;
        t.accessToken = "access-0";
        t.refreshToken = "refresh-0";
        // An expiry this far ahead keeps the client from refreshing first, which would add a row
        // of its own to the traffic.
        t.accessTokenExpiresAt = "2099-01-01T00:00:00";
        tokens.saveToken(t);
    }
    QString url(const QString &pathAndQuery) const { return service.baseUrl().toString() + pathAndQuery; }
};

QVariant cell(const NetworkInspectorModel &model, int row, NetworkInspectorModel::Role role)
{
    return model.data(model.index(row), role);
}

NetworkTraffic::Exchange exchange(int n)
{
    return {QDateTime::fromSecsSinceEpoch(n, Qt::UTC), "GET", QStringLiteral("https://x/%1").arg(n), 200, {}, n};
}

} // namespace

class NetworkInspectorTest : public QObject {
    Q_OBJECT
private slots:
    // Every attempt is a row, the newest at the top; a status outside 2xx or no answer is marked.
    void exchangesAreListedNewestFirst()
    {
        Rig rig;
        // The model is attached before any request runs, so the rows checked below must reach it
        // while it is already watching the traffic.
        NetworkInspectorModel model(NetworkTraffic::of(*rig.rest));
        QCOMPARE(model.summary(), QString("No exchanges yet"));
        rig.service.on("GET", "/meetings/ongoing", Answer::json(R"({"meetings":[]})"));
        // A dropped connection gives no status, so the client spends all three attempts on it and
        // the traffic gains three rows from one request() call.
        rig.service.on("POST", "/audio/end", Answer::dropped());
        rig.service.on("DELETE", "/chat/t1", Answer::failure(404, R"({"detail":"gone"})"));
        QVERIFY(await(rig.rest->request(URLCommon::URL_GET_ONGOING_MEETING)).success);
        QVERIFY(!await(rig.rest->request(URLCommon::URL_AUDIO_END, {}, {}, Json{{"session_id", "s"}})).success);
        QCOMPARE(await(rig.rest->request(URLCommon::URL_DELETE_CHAT_THREADS, {{"thread_id", "t1"}})).statusCode, 404);

        // outcome is compared only when answered is true. Without an answer the wording of the
        // reason is left open, and the test asks just for some text other than 200.
        struct Row {
            const char *method;
            QString url;
            bool answered;
            QString outcome;
            bool failed;
        };
        const QList<Row> expected{
            {"DELETE", rig.url("/chat/t1"), true, "404", true},
            {"POST", rig.url("/audio/end"), false, {}, true},
            {"POST", rig.url("/audio/end"), false, {}, true},
            {"POST", rig.url("/audio/end"), false, {}, true},
            {"GET", rig.url("/meetings/ongoing"), true, "200", false},
        };
        // Three calls make five rows: one GET, three attempts at the POST and one DELETE. A 404 is
        // an answer, so the DELETE is not repeated.
        QCOMPARE(model.rowCount(), expected.size());
        QCOMPARE(model.summary(), QString("5 exchanges"));
        for (int i = 0; i < expected.size(); ++i) {
            const Row &want = expected[i];
            QCOMPARE(cell(model, i, NetworkInspectorModel::MethodRole).toString(), QString(want.method));
            QCOMPARE(cell(model, i, NetworkInspectorModel::UrlRole).toString(), want.url);
            QCOMPARE(cell(model, i, NetworkInspectorModel::FailedRole).toBool(), want.failed);
            const QString outcome = cell(model, i, NetworkInspectorModel::OutcomeRole).toString();
            if (want.answered)
                QCOMPARE(outcome, want.outcome);
            else
                QVERIFY2(!outcome.isEmpty() && outcome != "200", qPrintable(outcome)); // why no answer came
            QVERIFY(cell(model, i, NetworkInspectorModel::DurationRole).toString().endsWith(" ms"));
        }
        // No row carries the token.
        for (const auto &e : NetworkTraffic::of(*rig.rest).exchanges())
            QVERIFY(!e.url.contains("access-0"));

        // Clearing must empty the rows and bring the summary back to its starting text, not to a
        // count of zero.
        model.clear();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.summary(), QString("No exchanges yet"));
    }

    // At capacity the oldest row goes as the newest comes, one row each.
    void capacityDropsTheOldestRow()
    {
        QObject client;
        NetworkTraffic &traffic = NetworkTraffic::of(client);
        QCOMPARE(&NetworkTraffic::of(client), &traffic); // one per client
        NetworkInspectorModel model(traffic);
        int inserted = 0;
        int removed = 0;
        // The signals are counted because an attached view follows them and not rowCount(). A
        // model that reset itself on each record would show the right rows and still fail here.
        connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
        connect(&model, &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
        // Two more than the capacity are recorded. Records 1 and 2 fall out, so the newest,
        // kCapacity + 2, is at row 0 and record 3 is in the last row.
        for (int n = 1; n <= NetworkTraffic::kCapacity + 2; ++n)
            traffic.record(exchange(n));
        QCOMPARE(model.rowCount(), NetworkTraffic::kCapacity);
        QCOMPARE(inserted, NetworkTraffic::kCapacity + 2);
        QCOMPARE(removed, 2);
        QCOMPARE(cell(model, 0, NetworkInspectorModel::UrlRole).toString(), QString("https://x/%1").arg(NetworkTraffic::kCapacity + 2));
        QCOMPARE(cell(model, NetworkTraffic::kCapacity - 1, NetworkInspectorModel::UrlRole).toString(), QString("https://x/3"));
    }

    void pageShowsTheExchangesAndClears()
    {
        test::KitEngine kit(QStringLiteral("network"), QSize(480, 700));
        NavigatorKey key;
        AppRouter router(key, [] { return std::optional<QString>(QStringLiteral("dana@demo.mirel.example")); });
        PageTable table(router, &kit.engine());
        // The table must name the same QML file that the Loader opens below; otherwise the rest of
        // this test would check a page the router does not lead to.
        QCOMPARE(table.componentFor(QStringLiteral("NetworkInspectorScreen")),
                 QUrl("qrc:/Mirel/qml/pages/NetworkInspectorPage.qml"));

        QObject client;
        NetworkTraffic &traffic = NetworkTraffic::of(client);
        NetworkInspectorModel model(traffic);
        traffic.record(exchange(1));
        traffic.record({QDateTime::fromSecsSinceEpoch(2, Qt::UTC), "POST", "https://x/audio/end", -1, "timed out", 15000});
        // setSource() hands viewModel over as an initial property, so the page has its model from
        // creation on. Setting it after loading would let bindings run once against nothing.
        QQuickItem *loader = kit.create(
            "Loader { anchors.fill: parent; property QtObject vm\n"
            "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/NetworkInspectorPage.qml', {viewModel: vm}) }",
            {{"vm", QVariant::fromValue<QObject *>(&model)}});
        QVERIFY(loader);
        QTRY_VERIFY(kit.find("networkInspectorList"));
        QCOMPARE(kit.find("networkInspectorSummary")->property("text").toString(), QString("2 exchanges"));
        // The list is polled, since its delegates and count may settle after the page itself can
        // be found.
        QTRY_COMPARE(kit.find("networkInspectorList")->property("count").toInt(), 2);
        QQuickItem *clear = kit.find("networkInspectorClear");
        QVERIFY(clear && clear->isVisible());
        // The click goes through the window at the button's centre in scene coordinates, so an
        // item lying over the button or a handler that is not wired up makes the test fail.
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, clear->mapToScene(QPointF(clear->width() / 2, clear->height() / 2)).toPoint());
        QTRY_COMPARE(kit.find("networkInspectorSummary")->property("text").toString(), QString("No exchanges yet"));
        QCOMPARE(kit.find("networkInspectorList")->property("count").toInt(), 0);
        // A broken binding in QML shows up as a warning and stops nothing, so the page passes only
        // if the engine reported none.
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }
};

// The page test needs a GUI application for its window and items, which this macro sets up. The
// moc file is included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(NetworkInspectorTest)
#include "test_network_inspector.moc"
