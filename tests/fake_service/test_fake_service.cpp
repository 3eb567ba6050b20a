// The fake service answers, records, fails, delays and drops as it is told.
#include "tools/fake_service/fake_service.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

using namespace mirel::fake;

class FakeServiceTest : public QObject {
    Q_OBJECT
    QNetworkAccessManager m_net;

    QNetworkReply *get(const FakeService &s, const QString &pathAndQuery)
    {
        QNetworkRequest request(QUrl(s.baseUrl().toString() + pathAndQuery));
        request.setRawHeader("Authorization", "Bearer t");
        return m_net.get(request);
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
        QCOMPARE(s.requests()[0].header("authorization"), QByteArray("Bearer t"));
        reply->deleteLater();
    }

    void answersInOrderThenFailsDelaysAndDrops()
    {
        FakeService s;
        QVERIFY(s.start());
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
        QVERIFY(t.elapsed() >= 140);
        QCOMPARE(second->readAll(), QByteArray(R"({"ok":true})"));

        auto *dropped = get(s, "/gone");
        QTRY_VERIFY(dropped->isFinished());
        QVERIFY(dropped->error() != QNetworkReply::NoError);
        QVERIFY(!dropped->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());

        auto *missing = get(s, "/nowhere");
        QTRY_VERIFY(missing->isFinished());
        QCOMPARE(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        QCOMPARE(s.requestsTo("/x").size(), 2);
        for (auto *r : {first, second, dropped, missing})
            r->deleteLater();
    }
};

QTEST_GUILESS_MAIN(FakeServiceTest)
#include "test_fake_service.moc"
