// The fake service answers, records, fails, delays and drops as it is told.
#include "tools/fake_service/fake_service.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QtTest>
#include <nlohmann/json.hpp>

using namespace mirel::fake;

// Tests an HTTP service by talking to it over real connections. Each test, and each data row,
// starts a FakeService of its own, so no queued answer or log entry carries over; only m_net is
// shared. get() and send() return before any answer is there, and the test must let the event loop
// run, through finished(), QTRY_VERIFY or qWait, before it looks at the reply.
class FakeServiceTest : public QObject {
    Q_OBJECT
    QNetworkAccessManager m_net;

    QNetworkReply *get(const FakeService &s, const QString &pathAndQuery)
    {
        QNetworkRequest request(QUrl(s.baseUrl().toString() + pathAndQuery));
        request.setRawHeader("Authorization", "Bearer t");
        return m_net.get(request);
    }

    // Takes the verb as bytes so that one helper covers POST and DELETE. The content type says
    // JSON whatever the body holds, including the deliberately unparsable "not json" further down.
    QNetworkReply *send(const FakeService &s, const QByteArray &method, const QString &pathAndQuery, const QByteArray &body)
    {
        QNetworkRequest request(QUrl(s.baseUrl().toString() + pathAndQuery));
        request.setRawHeader("Authorization", "Bearer t");
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        return m_net.sendCustomRequest(request, method, body);
    }
    static int status(QNetworkReply *reply)
    {
        // The attribute is unset until the response head has arrived and stays unset on a dropped
        // connection. An invalid QVariant converts to 0, so 0 means "no HTTP answer".
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }
    static nlohmann::json finished(QNetworkReply *reply)
    {
        // Waiting runs the event loop, for at most 5 seconds. QVERIFY cannot be used here because
        // it returns without a value, so a missing answer ends the whole run.
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000))
            qFatal("no answer");
        // Deletion is only scheduled. The reply stays usable until events are next processed, so
        // callers may still read status() or error() straight afterwards, but not after another
        // wait.
        reply->deleteLater();
        // With exceptions switched off, an empty or non-JSON body gives a discarded value instead
        // of throwing. readAll() also empties the reply, so the body can be had only once.
        return nlohmann::json::parse(reply->readAll().toStdString(), nullptr, false);
    }

private slots:
    void healthAnswersAndIsRecorded()
    {
        FakeService s;
        QVERIFY(s.start());
        QVERIFY(s.httpPort() != 0 && s.socketPort() != 0);
        auto *reply = get(s, "/health?x=1");
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(reply->readAll(), QByteArray(R"({"status":"ok"})"));
        QCOMPARE(s.requests().size(), 1);
        QCOMPARE(s.requests()[0].method, QByteArray("GET"));
        QCOMPARE(s.requests()[0].path, QString("/health"));
        QCOMPARE(s.requests()[0].query.queryItemValue("x"), QString("1"));
        // get() sets the header as "Authorization"; asking for it in lower case checks that the
        // lookup ignores case, as HTTP header names require.
        QCOMPARE(s.requests()[0].header("authorization"), QByteArray("Bearer t"));
        reply->deleteLater();
    }

    void answersInOrderThenFailsDelaysAndDrops()
    {
        FakeService s;
        QVERIFY(s.start());
        // Two answers are queued for the same route. The 503 is good for one request, so the first
        // request uses it up and the second reaches the slow answer behind it.
        Answer once = Answer::failure(503);
        once.times = 1;
        s.on("GET", "/x", once);
        Answer slow = Answer::json(R"({"ok":true})");
        slow.delay = std::chrono::milliseconds(150);
        s.on("GET", "/x", slow);
        s.on("GET", "/gone", Answer::dropped());

        auto *first = get(s, "/x");
        QTRY_VERIFY(first->isFinished());
        QCOMPARE(first->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 503);

        QElapsedTimer t;
        t.start();
        auto *second = get(s, "/x");
        QTRY_VERIFY(second->isFinished());
        // The limit is 10 ms below the 150 ms delay, to leave room for timers that fire slightly
        // early.
        QVERIFY(t.elapsed() >= 140);
        QCOMPARE(second->readAll(), QByteArray(R"({"ok":true})"));

        auto *dropped = get(s, "/gone");
        QTRY_VERIFY(dropped->isFinished());
        QVERIFY(dropped->error() != QNetworkReply::NoError);
        // An error alone would also fit a 4xx or 5xx answer. The absent status shows that the
        // connection closed without any response.
        QVERIFY(!dropped->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());

        auto *missing = get(s, "/nowhere");
        QTRY_VERIFY(missing->isFinished());
        QCOMPARE(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        QCOMPARE(s.requestsTo("/x").size(), 2);
        for (auto *r : {first, second, dropped, missing})
            r->deleteLater();
    }

    // A client that leaves before a delayed or held answer is due leaves the service answering.
    void outlivesClientsThatLeaveEarly_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("drop");
        QTest::newRow("delayed") << 200 << false << false;
        QTest::newRow("held") << 0 << true << false;
        QTest::newRow("delayed drop") << 200 << false << true;
    }
    void outlivesClientsThatLeaveEarly()
    {
        QFETCH(int, delayMs);
        QFETCH(bool, held);
        QFETCH(bool, drop);
        FakeService s;
        QVERIFY(s.start());
        // A delayed drop matters as much as a delayed body: when it comes due, the service has to
        // act on a connection that has already gone.
        Answer late = drop ? Answer::dropped() : Answer::json(R"({"late":true})");
        late.delay = std::chrono::milliseconds(delayMs);
        // The gate has to be in place before on() takes the answer. The test keeps its own pointer
        // through late and opens the gate once the client has left.
        if (held)
            late.gate = std::make_shared<AnswerGate>();
        s.on("GET", "/slow", late);

        // A plain socket gives exact control over when the client leaves, and unlike the network
        // manager it never sends the request again by itself.
        auto *client = new QTcpSocket;
        client->connectToHost(QHostAddress::LocalHost, s.httpPort());
        QVERIFY(client->waitForConnected(5000));
        client->write("GET /slow HTTP/1.1\r\nHost: localhost\r\n\r\n");
        // A request is logged on arrival, before its answer is due. Without this wait the client
        // could leave before the service had read anything, and the test would prove nothing.
        QTRY_COMPARE(s.requestsTo("/slow").size(), 1);
        client->abort();
        delete client;
        QTest::qWait(50); // the server sees the connection go
        if (late.gate)
            late.gate->open();
        // Waits until the late answer has certainly come due: 300 ms for the delayed rows, 100 ms
        // for the held one. Only then does the health check show that the service survived it.
        QTest::qWait(delayMs + 100);

        auto *reply = get(s, "/health");
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(status(reply), 200);
        reply->deleteLater();
    }

    // A route's own answer (GET /health's) is what it answers once its queued answers are used up;
    // queuing answers in front of it never removes it, and clearing them brings it back.
    void queuedAnswersLeaveTheRoutesOwnAnswer_data()
    {
        QTest::addColumn<QList<int>>("queuedTimes"); // one 503 answer per entry, in order
        QTest::addColumn<bool>("clearAfterFirst");
        QTest::addColumn<QList<int>>("statuses");   // of five requests in a row
        QTest::newRow("one use") << QList<int>{1} << false << QList<int>{503, 200, 200, 200, 200};
        // Two answers with two uses each cover four requests, so only the fifth gets the route's
        // own 200.
        QTest::newRow("two answers of two uses") << QList<int>{2, 2} << false << QList<int>{503, 503, 503, 503, 200};
        QTest::newRow("always") << QList<int>{-1} << false << QList<int>{503, 503, 503, 503, 503};
        // An answer with times -1 repeats only while it is last in the queue. With another behind
        // it, it serves one request and gives way, so the two 503s are one from each answer.
        QTest::newRow("always, then one use") << QList<int>{-1, 1} << false << QList<int>{503, 503, 200, 200, 200};
        QTest::newRow("cleared") << QList<int>{-1} << true << QList<int>{503, 200, 200, 200, 200};
    }
    void queuedAnswersLeaveTheRoutesOwnAnswer()
    {
        QFETCH(QList<int>, queuedTimes);
        QFETCH(bool, clearAfterFirst);
        QFETCH(QList<int>, statuses);
        FakeService s;
        QVERIFY(s.start());
        for (int times : queuedTimes) {
            const QByteArray body = R"({"method":"GET","path":"/health","status":503,"times":)" + QByteArray::number(times) + "}";
            // Each queuing request is finished before the next is sent, which keeps the answers in
            // the order of the row.
            QCOMPARE(finished(send(s, "POST", "/_fake/answers", body)), nlohmann::json::parse(R"({"queued":true})"));
        }
        QList<int> seen;
        for (int i = 0; i < statuses.size(); ++i) {
            auto *reply = get(s, "/health");
            const auto body = finished(reply);
            seen << status(reply);
            if (status(reply) == 200)
                QCOMPARE(body, nlohmann::json::parse(R"({"status":"ok"})"));
            // Clears after the first answer has been seen, so the row shows an unlimited 503 in
            // effect and then gone: 503 once, then 200 four times.
            if (i == 0 && clearAfterFirst)
                s.clearAnswers("GET", QStringLiteral("/health"));
        }
        QCOMPARE(seen, statuses);
    }

    // A client that gives up before a delayed or held answer is written consumes nothing: the
    // next request gets that answer, and the route's own answer comes after it.
    void clientsThatLeaveEarlyConsumeNothing_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("delayed") << false;
        QTest::newRow("held") << true;
    }
    void clientsThatLeaveEarlyConsumeNothing()
    {
        QFETCH(bool, held);
        FakeService s;
        QVERIFY(s.start());
        std::shared_ptr<AnswerGate> gate;
        // A gate is a shared object in this process and cannot be written in JSON, so the held
        // answer is queued directly, while the delayed one goes over HTTP.
        if (held) {
            Answer late = Answer::failure(503);
            late.times = 1;
            gate = std::make_shared<AnswerGate>();
            late.gate = gate;
            s.on("GET", "/health", late);
        } else {
            finished(send(s, "POST", "/_fake/answers",
                          R"({"method":"GET","path":"/health","status":503,"delayMs":400,"times":1})"));
        }

        for (int client = 1; client <= 2; ++client) {
            QTcpSocket early;
            early.connectToHost(QHostAddress::LocalHost, s.httpPort());
            QVERIFY(early.waitForConnected(5000));
            early.write("GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
            // The expected count is the client's number, 1 and then 2. Requests abandoned by their
            // clients are still logged even though they use up no answer.
            QTRY_COMPARE(s.requestsTo("/health").size(), client);
            early.abort();
            QTest::qWait(50); // the server sees the connection go
        }

        QElapsedTimer t;
        t.start();
        auto *third = get(s, "/health");
        if (gate) {
            QTest::qWait(100);
            QVERIFY(!third->isFinished());
            gate->open();
        }
        finished(third);
        QCOMPARE(status(third), 503);
        // The delay must run afresh for this request. Had it been counted from the second
        // client's, at least 50 ms would already have passed, leaving about 350 of the 400 ms,
        // which is under the limit.
        if (!held)
            QVERIFY(t.elapsed() >= 380);
        // The 503 had a single use and the third request took it, so this one falls back to the
        // route's own answer.
        auto *fourth = get(s, "/health");
        QCOMPARE(finished(fourth), nlohmann::json::parse(R"({"status":"ok"})"));
        QCOMPARE(status(fourth), 200);
    }

    // Tools outside the process read the log and queue answers over HTTP; the inspection requests
    // themselves stay out of the log.
    void inspectionRoutesShowTheLogAndQueueAnswers()
    {
        FakeService s;
        QVERIFY(s.start());
        // The method is given in lower case and must still match the POST requests below.
        auto *queued = send(s, "POST", "/_fake/answers",
                            R"({"method":"post","path":"/y","status":418,"body":{"a":1},"times":1})");
        QCOMPARE(finished(queued), nlohmann::json::parse(R"({"queued":true})"));
        auto *dropping = send(s, "POST", "/_fake/answers", R"({"method":"GET","path":"/z","drop":true,"delayMs":20})");
        QCOMPARE(status(dropping), 0); // not finished yet
        finished(dropping);
        QCOMPARE(status(dropping), 200);

        auto *first = send(s, "POST", "/y?k=1&k=2&q=a%20b", R"({"n":1})");
        QCOMPARE(finished(first), nlohmann::json::parse(R"({"a":1})"));
        QCOMPARE(status(first), 418);
        auto *second = send(s, "POST", "/y", "not json");
        finished(second);
        QCOMPARE(status(second), 404); // the queued answer was for one request
        auto *dropped = get(s, "/z");
        finished(dropped);
        QVERIFY(dropped->error() != QNetworkReply::NoError && status(dropped) == 0);

        const auto log = finished(get(s, "/_fake/requests"));
        // Qt sends a GET again once after a dropped connection, so /z may be there twice.
        QVERIFY(log.size() >= 3);
        for (const auto &entry : log)
            QVERIFY(!entry["path"].get<std::string>().starts_with("/_fake/"));
        QCOMPARE(log[0]["method"], "POST");
        QCOMPARE(log[0]["path"], "/y");
        // A key that occurs twice becomes an array in the order sent, a single one stays a plain
        // string, and %20 is decoded to a space.
        QCOMPARE(log[0]["query"], nlohmann::json::parse(R"({"k":["1","2"],"q":"a b"})"));
        QCOMPARE(log[0]["headers"]["Authorization"], "Bearer t");
        // The log gives a body as parsed JSON where it parses, as a string where it does not, and
        // as null where the request had none.
        QCOMPARE(log[0]["body"], nlohmann::json::parse(R"({"n":1})"));
        QCOMPARE(log[1]["body"], "not json");
        QVERIFY(log[2]["body"].is_null());

        finished(send(s, "DELETE", "/_fake/requests", {}));
        QVERIFY(s.requests().isEmpty());
    }

    // Routers added later answer after canned answers and the first router, in the order added;
    // added inspections answer /_fake/ paths no built-in one knows, with the query, unlogged.
    void addedRoutersAndInspectionsJoinInOrder()
    {
        FakeService s;
        QVERIFY(s.start());
        s.setRouter([](const RecordedRequest &r) -> std::optional<Answer> {
            if (r.path == QLatin1String("/first"))
                return Answer::json(R"({"by":"first"})");
            return std::nullopt;
        });
        s.addRouter([](const RecordedRequest &r) -> std::optional<Answer> {
            if (r.path.startsWith(QLatin1String("/added")))
                return Answer::json(R"({"by":"added"})");
            return std::nullopt;
        });
        // Accepts every request, so it has to be added last: a router added after it would never
        // be asked.
        s.addRouter([](const RecordedRequest &) -> std::optional<Answer> { return Answer::json(R"({"by":"last"})"); });
        s.addInspection([](const QByteArray &method, const QString &path, const QUrlQuery &query,
                           const QByteArray &) -> std::optional<Answer> {
            if (method == "GET" && path == QLatin1String("/_fake/probe"))
                return Answer::json(QByteArray(R"({"k":")") + query.queryItemValue(QStringLiteral("k")).toUtf8() + "\"}");
            return std::nullopt;
        });
        // The path also matches the "/added" router, so getting "canned" back proves that canned
        // answers come first.
        s.on("GET", QStringLiteral("/added/canned"), Answer::json(R"({"by":"canned"})"));

        QCOMPARE(finished(get(s, "/first")), nlohmann::json::parse(R"({"by":"first"})"));
        QCOMPARE(finished(get(s, "/added/x")), nlohmann::json::parse(R"({"by":"added"})"));
        QCOMPARE(finished(get(s, "/added/canned")), nlohmann::json::parse(R"({"by":"canned"})"));
        QCOMPARE(finished(get(s, "/other")), nlohmann::json::parse(R"({"by":"last"})"));
        QCOMPARE(finished(get(s, "/_fake/probe?k=v")), nlohmann::json::parse(R"({"k":"v"})"));
        auto *unknown = get(s, "/_fake/nothing");
        finished(unknown);
        // The catch-all router would have answered this path, so the 404 shows that routers are
        // not asked about /_fake/ paths.
        QCOMPARE(status(unknown), 404);
        // Four ordinary requests were made; the two to /_fake/ paths are not counted.
        QCOMPARE(s.requests().size(), 4);
    }

    void inspectionRefusesMalformedAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no path") << QByteArray(R"({"method":"GET"})");
        QTest::newRow("not an object") << QByteArray(R"([1])");
        QTest::newRow("status of the wrong kind") << QByteArray(R"({"method":"GET","path":"/a","status":"ok"})");
        QTest::newRow("status out of range") << QByteArray(R"({"method":"GET","path":"/a","status":42})");
        // Zero uses is refused, while 1 and -1 are accepted elsewhere in these tests.
        QTest::newRow("zero times") << QByteArray(R"({"method":"GET","path":"/a","times":0})");
    }
    void inspectionRefusesMalformedAnswers()
    {
        QFETCH(QByteArray, body);
        FakeService s;
        QVERIFY(s.start());
        auto *reply = send(s, "POST", "/_fake/answers", body);
        finished(reply);
        QCOMPARE(status(reply), 400);
        // A refused answer must leave nothing behind. In the rows that name /a, a 404 here shows
        // that the route was not created in spite of the 400.
        auto *probe = get(s, "/a");
        finished(probe);
        QCOMPARE(status(probe), 404);
    }
};

// The tests need an event loop and networking but no windows, so they run on a QCoreApplication
// and work without a display.
QTEST_GUILESS_MAIN(FakeServiceTest)
#include "test_fake_service.moc"
