// The fake service's recording upload socket: the opening sequences, what it keeps of the frames
// and how it answers them, its faults, refusals at the upgrade, and the inspection routes.
#include "tools/fake_service/fake_service.h"
#include "tools/fake_service/upload_socket.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QWebSocket>
#include <QtTest>
#include <nlohmann/json.hpp>

#include <memory>

using namespace mirel::fake;
using Json = nlohmann::json;

namespace {

// A raw client of the socket: keeps every message the fake sends, and whether it closed.
class Client {
public:
    // The connections use the socket itself as context object, so they go away with it and cannot
    // call back into a Client that is gone.
    Client()
    {
        // Parsing runs with exceptions off, so text that is not JSON becomes a discarded value. It
        // still counts as a message, and the comparison in the test fails instead of an exception
        // crossing the event loop.
        QObject::connect(&m_ws, &QWebSocket::textMessageReceived, &m_ws,
                         [this](const QString &text) { got.push_back(Json::parse(text.toStdString(), nullptr, false)); });
        QObject::connect(&m_ws, &QWebSocket::connected, &m_ws, [this] { opened = true; });
        QObject::connect(&m_ws, &QWebSocket::disconnected, &m_ws, [this] { closed = true; });
    }
    // Waits for either outcome, but succeeds only if the upgrade went through. A connection that
    // opens and is closed at once still counts as opened. The flags are never reset, so each
    // Client serves one connection.
    bool open(const FakeService &service, const QString &query)
    {
        m_ws.open(QUrl(service.socketUrl().toString() + QLatin1String(FakeUploadSocket::kPath) + "?" + query));
        return QTest::qWaitFor([this] { return opened || closed; }, 5000) && opened;
    }
    // Waits for at least this many messages in all, the opening answer included. A test that must
    // rule out extra messages has to compare the size of got itself.
    bool waitFor(std::size_t messages, int ms = 5000)
    {
        return QTest::qWaitFor([this, messages] { return got.size() >= messages; }, ms);
    }
    bool waitClosed() { return QTest::qWaitFor([this] { return closed; }, 5000); }
    void send(const Json &message) { m_ws.sendTextMessage(QString::fromStdString(message.dump())); }
    void sendRaw(const QString &text) { m_ws.sendTextMessage(text); }
    // Builds one data frame. The audio travels as base64 text inside the JSON message, not as a
    // binary frame.
    void data(const QString &sid, const QString &chunkId, const QByteArray &bytes)
    {
        send(Json{{"type", "data"}, {"data", bytes.toBase64().toStdString()}, {"id", sid.toStdString()},
                  {"chunk_id", chunkId.toStdString()}});
    }

    std::vector<Json> got;
    bool opened = false;
    bool closed = false;

private:
    // Declared last so that it is destroyed first: the handlers write to the fields above, which
    // must still exist if a signal comes while the socket shuts down.
    QWebSocket m_ws;
};

// Sends an upgrade request by hand, in pieces, and gives the status of the answer (0: none).
int upgradeStatus(const FakeService &service, const QString &pathAndQuery, const QList<QByteArray> &pieces = {})
{
    // A plain TCP socket is used so that the HTTP status of a refused upgrade can be read, and so
    // that the head can be cut at chosen places.
    QTcpSocket tcp;
    tcp.connectToHost(QHostAddress::LocalHost, service.socketPort());
    // This call blocks without running the event loop. The system completes the handshake for a
    // listening port by itself, so a server on this same thread need not run yet.
    if (!tcp.waitForConnected(3000))
        return 0;
    const QByteArray head = "GET " + pathAndQuery.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                            "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                            "Sec-WebSocket-Version: 13\r\n\r\n";
    // When pieces are given they are the whole request and pathAndQuery is not used, so they must
    // carry the path themselves and end with the blank line that closes the head.
    const QList<QByteArray> parts = pieces.isEmpty() ? QList<QByteArray>{head} : pieces;
    for (const QByteArray &part : parts) {
        tcp.write(part);
        // Flushing and then running the event loop for 50 ms pushes each piece out on its own and
        // gives the fake time to read it before the next is written.
        tcp.flush();
        QTest::qWait(50);
    }
    if (!QTest::qWaitFor([&tcp] { return tcp.canReadLine(); }, 3000))
        return 0;
    // A line such as "HTTP/1.1 503 ..." splits into "HTTP/1.1", "503" and the rest, so the status
    // is the second part. Text that is not a number gives 0, the same as no answer.
    const QList<QByteArray> statusLine = tcp.readLine().split(' ');
    return statusLine.size() >= 2 ? statusLine[1].toInt() : 0;
}

Json json(const QByteArray &text) { return Json::parse(text.toStdString(), nullptr, false); }

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data supplies rows. Each run starts its own FakeService, so sessions, faults and counts do not
// carry over; only the network manager is shared.
class FakeUploadSocketTest : public QObject {
    Q_OBJECT
    QNetworkAccessManager m_net;

    struct Reply {
        int status = 0;
        QByteArray body;
        QByteArray contentType;
    };
    // Makes an HTTP request look synchronous by running the event loop until the reply is
    // finished. A timeout aborts the program, because QVERIFY expands to a bare return and cannot
    // be used in a function that returns a value.
    Reply call(const FakeService &s, const QByteArray &method, const QString &path, const QByteArray &body = {})
    {
        QNetworkRequest request(QUrl(s.baseUrl().toString() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = m_net.sendCustomRequest(request, method, body);
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000))
            qFatal("no answer");
        // Deletion waits until control is back in the event loop, so the reply can still be read
        // in the return statement below.
        reply->deleteLater();
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
    }

private slots:
    // What the fake says first, by what the upgrade asks and what it already knows.
    void openingSequences_data()
    {
        QTest::addColumn<QString>("existing");         // a session created beforehand ("" none)
        QTest::addColumn<QString>("replacement");      // replacementSessionId while it is created
        // How the fake answers a create for a session it already holds; it has no effect on rows
        // where the session is new.
        QTest::addColumn<QString>("knownReply");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("closedByFake");

        const QString resumed = QStringLiteral("session_resumed");
        QTest::newRow("create, new") << "" << "" << resumed << "session_id=s1&type=create"
                                     << QByteArray(R"({"type":"session_created","session_id":"s1"})") << false;
        // The client asks for s1 but is told r9, so the id in the answer is the one the session
        // goes by from then on.
        QTest::newRow("create, new, replaced id") << "" << "r9" << resumed << "session_id=s1&type=create"
                                                  << QByteArray(R"({"type":"session_created","session_id":"r9"})") << false;
        QTest::newRow("create, known") << "s1" << "" << resumed << "session_id=s1&type=create"
                                       << QByteArray(R"({"type":"session_resumed","session_id":"s1"})") << false;
        QTest::newRow("create, known, answered created") << "s1" << "" << "session_created" << "session_id=s1&type=create"
                                                         << QByteArray(R"({"type":"session_created","session_id":"s1"})") << false;
        QTest::newRow("create, known, answered error") << "s1" << "" << "error" << "session_id=s1&type=create"
                                                       << QByteArray(R"({"type":"error"})") << true;
        QTest::newRow("resume, known") << "s1" << "" << resumed << "session_id=s1"
                                       << QByteArray(R"({"type":"session_resumed","session_id":"s1"})") << false;
        // The replacement is used up when the first client creates the session. A later request
        // for s1 must still find that session and be answered with r9.
        QTest::newRow("resume, by the id before its replacement") << "s1" << "r9" << resumed << "session_id=s1"
                                                                  << QByteArray(R"({"type":"session_resumed","session_id":"r9"})") << false;
        QTest::newRow("create again, by the id before its replacement") << "s1" << "r9" << resumed << "session_id=s1&type=create"
                                                                        << QByteArray(R"({"type":"session_resumed","session_id":"r9"})") << false;
        // Without type=create an id that is not known is an error, not a new session.
        QTest::newRow("resume, unknown") << "" << "" << resumed << "session_id=s1"
                                         << QByteArray(R"({"type":"error"})") << true;
        QTest::newRow("no session id") << "" << "" << resumed << "type=create"
                                       << QByteArray(R"({"type":"error"})") << true;
    }
    void openingSequences()
    {
        QFETCH(QString, existing);
        QFETCH(QString, replacement);
        QFETCH(QString, knownReply);
        QFETCH(QString, query);
        QFETCH(QByteArray, expected);
        QFETCH(bool, closedByFake);
        FakeService service;
        QVERIFY(service.start());
        // A reference into the service, valid only as long as the service lives.
        FakeUploadSocket &socket = service.uploadSocket();
        UploadSocketFaults faults;
        faults.replacementSessionId = replacement;   // taken by the first creation
        faults.knownSessionCreateReply = knownReply;
        socket.setFaults(faults);
        // The first client lives only inside this block, so its connection is dropped before the
        // second one opens. Waiting for its opening message makes sure the session exists by then.
        if (!existing.isEmpty()) {
            Client first;
            QVERIFY(first.open(service, "session_id=" + existing + "&type=create"));
            QVERIFY(first.waitFor(1));
        }

        Client client;
        // Rows that end in an error open as well: here the fake accepts the upgrade, then sends
        // the error as a message and closes.
        QVERIFY(client.open(service, query));
        QVERIFY(client.waitFor(1));
        QCOMPARE(client.got.size(), std::size_t(1));
        QCOMPARE(client.got[0], json(expected));
        if (closedByFake)
            QVERIFY(client.waitClosed());
        else
            QVERIFY(!client.closed);
        // The row without a session id has no session to look up.
        if (!query.contains("session_id"))
            return;
        // The lookup by s1 must work in the remaining rows, including those where the session was
        // renamed to r9 and the one where resuming s1 failed: the failed attempt is recorded too.
        const auto session = socket.session("s1");
        QVERIFY(session);
        // The last connection is the one under test, since rows with an existing session have an
        // earlier one from the first client.
        QCOMPARE(session->connections.last().closedByFake, closedByFake);
        QCOMPARE(session->connections.last().query, query);
    }

    // Data kept per chunk id (the first copy wins), acked, assembled by the number after the
    // last "_"; pauses counted, ends kept raw; the inspection JSON never holds the audio or token.
    void framesAreKeptAnsweredAndShown()
    {
        FakeService service;
        QVERIFY(service.start());
        Client client;
        // The session id itself holds an underscore, so a chunk id such as a_b_10 has two and only
        // the part after the last may be read as the number. The token holds an escaped plus sign
        // to check that it is hidden in its encoded form as well.
        QVERIFY(client.open(service, "token=s3cr%2Bt&session_id=a_b&type=create"));
        QVERIFY(client.waitFor(1));
        // The lengths are given because the samples contain zero bytes, at which a plain C string
        // would end. Sizes of 4, 2 and 6 tell the chunks apart.
        const QByteArray one("\x01\x00\x02\x00", 4), two("\x03\x00", 2), ten("\x0a\x00\x0b\x00\x0c\x00", 6);
        // The chunks go out as 10, 2, 1. Arrival order and text order (1, 10, 2) both differ from
        // the number order 1, 2, 10, so neither could pass for it.
        client.data("a_b", "a_b_10", ten);
        client.data("a_b", "a_b_2", two);
        client.data("a_b", "a_b_1", one);
        client.data("a_b", "a_b_2", two);                 // repeated, same bytes
        client.data("a_b", "a_b_1", QByteArray("\xff\xff", 2)); // repeated, other bytes: not kept
        // Data that cannot be decoded is answered with an error. It is still logged as a frame,
        // but yields no chunk.
        client.send(Json{{"type", "data"}, {"data", "not base64!"}, {"id", "a_b"}, {"chunk_id", "a_b_3"}});
        client.send(Json{{"type", "pause"}, {"id", "a_b"}});
        client.send(Json{{"type", "pause"}, {"id", "a_b"}});
        const QString end = QStringLiteral(R"({"type":"end","id":"a_b","title":"T","device_type":"android"})");
        // Sent as raw text because Json::dump would write the keys in sorted order, and the test
        // later compares the stored end with this exact string.
        client.sendRaw(end);
        // Nine frames bring seven answers, since the two pauses get none: five acks, one error and
        // one session_ended. With the opening message that makes eight.
        QVERIFY(client.waitFor(8));
        std::vector<Json> expected;
        expected.push_back(json(R"({"type":"session_created","session_id":"a_b"})"));
        // Repeats are acked like first arrivals, even when their bytes differ.
        for (const char *id : {"a_b_10", "a_b_2", "a_b_1", "a_b_2", "a_b_1"})
            expected.push_back(Json{{"type", "chunk_received"}, {"chunk_id", id}});
        expected.push_back(json(R"({"type":"error"})"));
        expected.push_back(json(R"({"type":"session_ended"})"));
        QCOMPARE(client.got, expected);

        const auto sha = [](const QByteArray &b) { return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex().toStdString(); };
        const auto frames = call(service, "GET", "/_fake/upload-socket/frames");
        QCOMPARE(frames.status, 200);
        QVERIFY(!frames.body.contains("s3cr") && !frames.body.contains(ten.toBase64()));
        const Json f = json(frames.body);
        // The log holds all nine frames, also those that were repeated, undecodable or unanswered.
        QCOMPARE(f.size(), std::size_t(9));
        QCOMPARE(f[0]["index"], 0);
        QCOMPARE(f[0]["connection"], 1);
        QVERIFY(QDateTime::fromString(QString::fromStdString(f[0]["time"].get<std::string>()), Qt::ISODateWithMs).isValid());
        // Takes out the fields that depend on position or time, so that the rest of a frame can be
        // compared as a whole and an unexpected extra field fails the test.
        const auto frame = [&f](std::size_t i) {
            Json out = f[i];
            out.erase("index");
            out.erase("connection");
            out.erase("time");
            return out;
        };
        // On a first arrival sameAsFirst is null rather than false, because there is no earlier
        // copy to compare with.
        QCOMPARE(frame(0), (Json{{"type", "data"}, {"sessionId", "a_b"}, {"chunkId", "a_b_10"}, {"bytes", 6},
                                 {"sha256", sha(ten)}, {"repeat", false}, {"sameAsFirst", nullptr}}));
        QCOMPARE(frame(3)["repeat"], true);
        QCOMPARE(frame(3)["sameAsFirst"], true);
        // Frame 4 is the second a_b_1, sent with other bytes. It is flagged as different here,
        // while the session goes on holding the first copy.
        QCOMPARE(frame(4)["sameAsFirst"], false);
        QVERIFY(frame(5)["bytes"].is_null());
        QCOMPARE(frame(6), (Json{{"type", "pause"}, {"sessionId", "a_b"}, {"chunkId", nullptr}, {"bytes", nullptr},
                                 {"sha256", nullptr}, {"repeat", false}, {"sameAsFirst", nullptr}}));

        const auto session = call(service, "GET", "/_fake/upload-socket/sessions/a_b");
        QCOMPARE(session.status, 200);
        QVERIFY(!session.body.contains("s3cr"));
        const Json s = json(session.body);
        // Only the value of the token is replaced in the stored query; the other parameters stay
        // as sent. The connection is listed as open because the client is still connected.
        QCOMPARE(s["connections"], json(R"([{"index":1,"query":"token=<token>&session_id=a_b&type=create","status":101,)"
                                         R"("silent":false,"closedByFake":false,"open":true,"answer":"session_created"}])"));
        // Chunks are listed in assembly order, not arrival order. For a_b_1, arrivals counts the
        // differing copy too, while size and hash are those of the first.
        QCOMPARE(s["chunks"], (Json{{{"chunkId", "a_b_1"}, {"bytes", 4}, {"sha256", sha(one)}, {"arrivals", 2}},
                                    {{"chunkId", "a_b_2"}, {"bytes", 2}, {"sha256", sha(two)}, {"arrivals", 2}},
                                    {{"chunkId", "a_b_10"}, {"bytes", 6}, {"sha256", sha(ten)}, {"arrivals", 1}}}));
        QCOMPARE(s["pauses"], 2);
        QCOMPARE(s["cancelled"], false);
        QCOMPARE(s["ends"], Json::array({end.toStdString()}));

        const auto audio = call(service, "GET", "/_fake/upload-socket/sessions/a_b/audio");
        QCOMPARE(audio.status, 200);
        QCOMPARE(audio.contentType, QByteArray("application/octet-stream"));
        // The audio is the 4, 2 and 6 bytes joined in number order, 12 in all. The HTTP route and
        // the direct call must give the same bytes.
        QCOMPARE(audio.body, one + two + ten);
        QCOMPARE(service.uploadSocket().audio("a_b"), one + two + ten);
        QCOMPARE(call(service, "GET", "/_fake/upload-socket/sessions/nobody").status, 404);
        QCOMPARE(call(service, "GET", "/_fake/upload-socket/sessions/nobody/audio").status, 404);
    }

    // Ties in the number after the last "_" (and ids without one) keep their arrival order.
    void assemblyOrder_data()
    {
        QTest::addColumn<QStringList>("arrivals");
        QTest::addColumn<QStringList>("assembled");
        // Sorted as text, s_10 would come before s_9.
        QTest::newRow("numbers, not text") << QStringList{"s_9", "s_10", "s_1"} << QStringList{"s_1", "s_9", "s_10"};
        // The numbers compared are 5 and 3; the 1 and 2 in the middle play no part.
        QTest::newRow("only the last part counts") << QStringList{"s_1_5", "s_2_3"} << QStringList{"s_2_3", "s_1_5"};
        QTest::newRow("ties by arrival") << QStringList{"x_2", "y_2", "x_1"} << QStringList{"x_1", "x_2", "y_2"};
        // Ids without a number go after the numbered ones, so s_2 comes first although it arrived
        // second.
        QTest::newRow("no number last, by arrival") << QStringList{"s_b", "s_2", "s_a"} << QStringList{"s_2", "s_b", "s_a"};
    }
    void assemblyOrder()
    {
        QFETCH(QStringList, arrivals);
        QFETCH(QStringList, assembled);
        FakeService service;
        QVERIFY(service.start());
        Client client;
        QVERIFY(client.open(service, "session_id=s&type=create"));
        QByteArray expectedAudio;
        // Each chunk carries its own id as its bytes, so the assembled audio spells out the order
        // used.
        for (const QString &id : arrivals)
            client.data("s", id, id.toUtf8());
        // One opening message plus one ack per chunk. Waiting for the acks makes sure that every
        // chunk has been handled before the session is read.
        QVERIFY(client.waitFor(1 + arrivals.size()));
        QStringList order;
        const auto session = service.uploadSocket().session("s");
        QVERIFY(session);
        for (const UploadSocketChunk &chunk : session->chunks)
            order << chunk.chunkId;
        QCOMPARE(order, assembled);
        for (const QString &id : assembled)
            expectedAudio += id.toUtf8();
        QCOMPARE(service.uploadSocket().audio("s"), expectedAudio);
    }

    // A cancel drops the audio kept so far and is answered.
    void cancelDropsTheAudio()
    {
        FakeService service;
        QVERIFY(service.start());
        Client client;
        QVERIFY(client.open(service, "session_id=s&type=create"));
        client.data("s", "s_1", "ab");
        client.send(Json{{"type", "cancel"}, {"id", "s"}});
        // The three messages are the opening, the ack of the chunk and the answer to the cancel.
        QVERIFY(client.waitFor(3));
        QCOMPARE(client.got[2], json(R"({"type":"session_cancelled"})"));
        const auto session = service.uploadSocket().session("s");
        QVERIFY(session->cancelled && session->chunks.isEmpty());
        QVERIFY(service.uploadSocket().audio("s").isEmpty());
        // The cancel empties the chunks but not the frame log, which still lists the data frame
        // and the cancel itself.
        QCOMPARE(service.uploadSocket().frames().size(), 2);
    }

    // The ack knobs, set over HTTP: acks delayed, withheld, or the connection closed on its Nth
    // data frame before the ack, that frame kept; a new connection counts afresh.
    void ackKnobs_data()
    {
        QTest::addColumn<QByteArray>("faults");
        QTest::addColumn<int>("acks");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("minMs");
        QTest::newRow("none") << QByteArray("{}") << 3 << false << 0;
        // The lower limit is 190 ms for a delay of 200 ms, which leaves some slack for timers that
        // fire slightly early.
        QTest::newRow("delayed") << QByteArray(R"({"ackDelayMs":200})") << 3 << false << 190;
        QTest::newRow("withheld") << QByteArray(R"({"withholdAcks":true})") << 0 << false << 0;
        // The first frame is acked, the second is kept but closes the connection without an ack,
        // and the third is lost: one ack, two chunks.
        QTest::newRow("closed at the second") << QByteArray(R"({"closeAfterDataFrames":2})") << 1 << true << 0;
    }
    void ackKnobs()
    {
        QFETCH(QByteArray, faults);
        QFETCH(int, acks);
        QFETCH(bool, closed);
        QFETCH(int, minMs);
        FakeService service;
        QVERIFY(service.start());
        QCOMPARE(call(service, "POST", "/_fake/upload-socket/faults", faults).status, 200);
        Client client;
        QVERIFY(client.open(service, "session_id=s&type=create"));
        // The opening message is taken in before the timer starts, so the time measured covers
        // only the data frames and their acks.
        QVERIFY(client.waitFor(1));
        QElapsedTimer timer;
        timer.start();
        for (int i = 1; i <= 3; ++i)
            client.data("s", QStringLiteral("s_%1").arg(i), QByteArray(2, char(i)));
        if (closed)
            QVERIFY(client.waitClosed());
        if (acks > 0)
            QVERIFY(client.waitFor(1 + acks));
        QVERIFY(timer.elapsed() >= minMs);
        // Leaves time for acks that should not come. In the withheld row there is no message to
        // wait for, so this pause is also what lets the three frames arrive before the chunks are
        // counted.
        QTest::qWait(100);
        QCOMPARE(int(client.got.size()), 1 + acks);
        QCOMPARE(client.closed, closed);
        const auto session = service.uploadSocket().session("s");
        QCOMPARE(session->chunks.size(), closed ? 2 : 3);   // the closing frame is kept, not the one after
        QCOMPARE(session->connections[0].closedByFake, closed);

        if (closed) {
            // The fault is still set to close at the second data frame. The ack for this frame
            // shows that the count belongs to the connection, not to the session.
            Client again;
            QVERIFY(again.open(service, "session_id=s"));
            again.data("s", "s_3", "cc");
            QVERIFY(again.waitFor(2));
            QCOMPARE(again.got[1], json(R"({"type":"chunk_received","chunk_id":"s_3"})"));
        }
    }

    // Silent connections are listed but never spoken to; closeAllNow closes every open one;
    // DELETE clears the faults still pending.
    void silentOpensCloseAllNowAndClearing()
    {
        FakeService service;
        QVERIFY(service.start());
        QCOMPARE(call(service, "POST", "/_fake/upload-socket/faults", R"({"silentOpens":1})").status, 200);
        Client silent;
        QVERIFY(silent.open(service, "session_id=s&type=create"));
        silent.data("s", "s_1", "ab");
        // Silence can only be shown by waiting: the pause gives the fake time to answer the
        // opening or the frame if it were going to.
        QTest::qWait(200);
        QVERIFY(silent.got.empty());
        Client spoken;
        QVERIFY(spoken.open(service, "session_id=s&type=create"));
        QVERIFY(spoken.waitFor(1));
        // The answer is session_created and not session_resumed, so the silent connection did not
        // create the session although it asked to.
        QCOMPARE(spoken.got[0]["type"], "session_created");
        QVERIFY(service.uploadSocket().audio("s").isEmpty());
        // The frame sent on the silent connection is logged, yet its bytes do not become audio.
        QCOMPARE(service.uploadSocket().frames().size(), 1);

        QCOMPARE(call(service, "POST", "/_fake/upload-socket/faults", R"({"closeAllNow":true})").status, 200);
        QVERIFY(silent.waitClosed() && spoken.waitClosed());
        const Json s = json(service.uploadSocket().sessionJson("s"));
        QCOMPARE(s["connections"].size(), std::size_t(2));
        QCOMPARE(s["connections"][0]["silent"], true);
        // A null answer marks a connection to which no opening message was sent.
        QCOMPARE(s["connections"][0]["answer"], nullptr);
        QCOMPARE(s["connections"][1]["silent"], false);
        for (const Json &c : s["connections"]) {
            QCOMPARE(c["closedByFake"], true);
            QCOMPARE(c["open"], false);
        }

        // Any one of these faults left in place would stop the next client: it would be refused,
        // left unanswered or get no ack. Its success therefore shows that DELETE cleared all
        // three.
        QCOMPARE(call(service, "POST", "/_fake/upload-socket/faults",
                      R"({"silentOpens":2,"withholdAcks":true,"refuseOpens":3})").status, 200);
        QCOMPARE(call(service, "DELETE", "/_fake/upload-socket/faults").status, 200);
        Client after;
        QVERIFY(after.open(service, "session_id=s"));
        after.data("s", "s_1", "ab");
        QVERIFY(after.waitFor(2));
        QCOMPARE(after.got[1]["type"], "chunk_received");

        // Forgetting everything closes what is still open and starts the counts again.
        service.uploadSocket().clear();
        QVERIFY(after.waitClosed());
        QVERIFY(!service.uploadSocket().session("s"));
        QCOMPARE(service.uploadSocket().openConnections(), 0);
        Client fresh;
        QVERIFY(fresh.open(service, "session_id=s"));
        QVERIFY(fresh.waitFor(1));
        // A resume of s succeeded earlier in this test. The error now shows that the session is
        // forgotten, and the failed attempt is then recorded as connection 1 of a new record.
        QCOMPARE(fresh.got[0]["type"], "error");
        QCOMPARE(service.uploadSocket().session("s")->connections[0].index, 1);
    }

    // Refusals come at the upgrade as HTTP answers; the head may arrive in pieces.
    void upgradeRefusals_data()
    {
        QTest::addColumn<QByteArray>("faults");
        QTest::addColumn<QString>("bearer");        // the access token the bearer check wants ("" off)
        QTest::addColumn<QString>("pathAndQuery");
        QTest::addColumn<QList<int>>("statuses");   // of upgrades made one after another

        const QString ws = QString::fromLatin1(FakeUploadSocket::kPath);
        QTest::newRow("open") << QByteArray("{}") << "" << ws + "?session_id=s&type=create" << QList<int>{101};
        // The count goes down with each refused upgrade, so the third one gets through.
        QTest::newRow("refuse the next two") << QByteArray(R"({"refuseOpens":2})") << "" << ws + "?session_id=s&type=create"
                                             << QList<int>{503, 503, 101};
        // The window of one minute far outlasts the test, so both attempts fall inside it.
        QTest::newRow("refuse for a while") << QByteArray(R"({"refuseOpensForMs":60000})") << "" << ws + "?session_id=s"
                                            << QList<int>{503, 503};
        // The token in the query is percent-encoded: t%2Bk%2F%3D stands for t+k/=, so the fake has
        // to decode it before comparing.
        QTest::newRow("bearer, right token") << QByteArray("{}") << "t+k/=" << ws + "?token=t%2Bk%2F%3D&session_id=s&type=create"
                                             << QList<int>{101};
        // This decodes to t+k, the beginning of the right token; a partial match must not be
        // enough.
        QTest::newRow("bearer, wrong token") << QByteArray("{}") << "t+k/=" << ws + "?token=t%2Bk&session_id=s&type=create"
                                             << QList<int>{401};
        QTest::newRow("bearer, no token") << QByteArray("{}") << "t+k/=" << ws + "?session_id=s&type=create" << QList<int>{401};
        QTest::newRow("token unchecked without the bearer check") << QByteArray("{}") << "" << ws + "?token=x&session_id=s&type=create"
                                                                  << QList<int>{101};
        QTest::newRow("another path") << QByteArray("{}") << "" << QStringLiteral("/audio/other?session_id=s") << QList<int>{404};
    }
    void upgradeRefusals()
    {
        QFETCH(QByteArray, faults);
        QFETCH(QString, bearer);
        QFETCH(QString, pathAndQuery);
        QFETCH(QList<int>, statuses);
        FakeService service;
        QVERIFY(service.start());
        if (!bearer.isEmpty())
            service.requireBearer(bearer);
        // The request carries no bearer token and must still succeed after requireBearer, so the
        // inspection routes are not subject to that check.
        QCOMPARE(call(service, "POST", "/_fake/upload-socket/faults", faults).status, 200);
        QList<int> seen;
        // Each upgrade has been answered before the next is sent, so the order of the statuses is
        // fixed.
        for (qsizetype i = 0; i < statuses.size(); ++i)
            seen << upgradeStatus(service, pathAndQuery);
        QCOMPARE(seen, statuses);
        if (!pathAndQuery.startsWith(QLatin1String(FakeUploadSocket::kPath)))
            return;
        // Refused upgrades are recorded under the session they named, with their status, even if
        // no connection was ever opened for it.
        const auto session = service.uploadSocket().session("s");
        QVERIFY(session);
        QList<int> recorded;
        for (const UploadSocketConnection &c : session->connections) {
            recorded << c.status;
            // The encoded right and wrong tokens both begin with this text, so one check covers
            // both rows.
            QVERIFY(!c.query.contains("t%2Bk"));
        }
        QCOMPARE(recorded, statuses);
    }

    // A refusal window ends; an upgrade whose head comes in several writes is still read whole.
    void refusalWindowEndsAndSplitHeadsOpen()
    {
        FakeService service;
        QVERIFY(service.start());
        UploadSocketFaults faults;
        faults.refuseOpensForMs = 300;
        service.uploadSocket().setFaults(faults);
        const QString target = QString::fromLatin1(FakeUploadSocket::kPath) + "?session_id=s&type=create";
        QCOMPARE(upgradeStatus(service, target), 503);
        // The pause alone is longer than the 300 ms window, whatever time the first attempt took.
        QTest::qWait(350);
        QCOMPARE(upgradeStatus(service, target), 101);

        const QByteArray start = "GET " + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        // The head is cut between header lines here, and the blank line that ends it comes only
        // with the last piece.
        QCOMPARE(upgradeStatus(service, target,
                               {start, "Upgrade: websocket\r\nConnection: Upgrade\r\n",
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"}),
                 101);
        // The cut falls inside the request line, in the middle of "HTTP", so the path must not be
        // judged before the line is complete.
        QCOMPARE(upgradeStatus(service, "/nowhere", {"GET /nowhere HTT", "P/1.1\r\n\r\n"}), 404);
    }

    void faultsRefuseMalformedBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not an object") << QByteArray("[1]");
        QTest::newRow("negative") << QByteArray(R"({"refuseOpens":-1})");
        QTest::newRow("wrong kind") << QByteArray(R"({"withholdAcks":"yes"})");
        QTest::newRow("unknown create reply") << QByteArray(R"({"knownSessionCreateReply":"sure"})");
    }
    void faultsRefuseMalformedBodies()
    {
        QFETCH(QByteArray, body);
        FakeService service;
        QVERIFY(service.start());
        // A valid fault is set first, so that the checks below can tell a refused body that
        // changes nothing from one that resets everything to its defaults.
        QCOMPARE(call(service, "POST", "/_fake/upload-socket/faults", R"({"ackDelayMs":5})").status, 200);
        QCOMPARE(call(service, "POST", "/_fake/upload-socket/faults", body).status, 400);
        const UploadSocketFaults kept = service.uploadSocket().faults();
        QCOMPARE(kept.ackDelayMs, 5);
        QCOMPARE(kept.refuseOpens, 0);
        QCOMPARE(kept.knownSessionCreateReply, QStringLiteral("session_resumed"));
        // Calls to the inspection routes are not listed among the requests the service records.
        QVERIFY(service.requests().isEmpty());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(FakeUploadSocketTest)
#include "test_fake_upload_socket.moc"
