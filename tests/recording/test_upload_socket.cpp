// The upload socket client: its address, its end message and the ids it accepts from the
// service; then against the fake service's upload socket: session creation, replaced ids, what
// the owner and the completion callbacks hear, the connect time-out, sends, refresh, dispose.
#include "data/datasource/remote/voice_note_websocket_controller.h"

#include "recording/recording_rig.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "tools/fake_service/socket_front.h"
#include "tools/fake_service/upload_socket.h"

#include <QWebSocket>
#include <QtTest>

using namespace mirel;
using namespace std::chrono_literals;

namespace {

const QString kSid = QStringLiteral("65f1a2b3c4d5e6f708192a3b");

// The recorder's side: every report as one line.
struct Reports : ILiveAudioWssCallback {
    QStringList lines;
    void onSessionConnected() override { lines << QStringLiteral("connected"); }
    void onSessionDataResponse(const QString &type, const QString &chunkId) override { lines << type + u' ' + chunkId; }
    void onSessionError(const QString &message) override { lines << QStringLiteral("error: ") + message; }
    void onSessionDisconnected() override { lines << QStringLiteral("disconnected"); }
    void onSessionEnded() override { lines << QStringLiteral("ended"); }
    void onSessionCancelled() override { lines << QStringLiteral("cancelled"); }
    void onSessionRejected(const QString &message) override { lines << QStringLiteral("rejected: ") + message; }
};

// A rig, a recorder and one socket controller; `answers` collects its completion calls.
struct Wire {
    test::RecordingRig rig;
    fake::FakeUploadSocket &fake = rig.service.uploadSocket();
    Reports reports;
    QList<bool> answers;
    std::unique_ptr<VoiceNoteWebsocketController> socket = make(kSid);

    std::unique_ptr<VoiceNoteWebsocketController> make(const QString &sid)
    {
        return std::make_unique<VoiceNoteWebsocketController>(reports, sid, rig.context);
    }
    WssCompletion done()
    {
        return [this](bool ok) { answers << ok; };
    }
    QStringList queries(const QString &sid) const
    {
        QStringList out;
        if (const auto session = fake.session(sid))
            for (const auto &c : session->connections)
                out << c.query;
        return out;
    }
    QStringList frameTypes() const
    {
        QStringList out;
        for (const auto &f : fake.frames())
            out << f.type;
        return out;
    }
};

// A socket route of the test's own on the fake's socket port ("/probe/audio/stream/ws"), and a
// context whose REST client points the socket root there.
struct OwnRoute {
    OwnRoute(Wire &w, fake::SocketRoute route)
        : rest(AppConfiguration::fromValues(w.rig.service.baseUrl().toString(),
                                            w.rig.service.baseUrl().toString() + QStringLiteral("/health"), {},
                                            w.rig.service.socketUrl().toString() + QStringLiteral("/probe/")),
               *w.rig.tokens, *w.rig.cache, w.rig.connectivity, w.rig.clock),
          context(w.rig.context)
    {
        w.rig.service.addSocketRoute(std::move(route));
        context.rest = &rest;
    }
    RestCommon rest;
    RecordingContext context;
};

bool connectAndWait(Wire &w, VoiceNoteWebsocketController &socket)
{
    test::await(socket.connectWebsocket(w.done()));
    return QTest::qWaitFor([&] { return socket.state() == VoiceWssState::CONNECTED; }, 5000);
}

QDateTime utc(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs); }

// JSON written with ' for " (keeps the expected frames readable).
QByteArray json(const char *text) { return QByteArray(text).replace('\'', '"'); }

} // namespace

class TestUploadSocket : public QObject {
    Q_OBJECT
private slots:
    void address_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("expected");

        const QString hex = QStringLiteral("65f1a2b3c4d5e6f708192a3b");
        QTest::newRow("first connection creates") << "wss://api.mirel.example/" << "eyJ.a-b_c" << hex << true
                                                  << "wss://api.mirel.example/audio/stream/ws?token=eyJ.a-b_c&session_id=" + hex + "&type=create";
        QTest::newRow("established session") << "wss://api.mirel.example/" << "eyJ.a-b_c" << hex << false
                                             << "wss://api.mirel.example/audio/stream/ws?token=eyJ.a-b_c&session_id=" + hex;
        QTest::newRow("no session id") << "ws://127.0.0.1:4100/" << "t" << QString() << true
                                       << "ws://127.0.0.1:4100/audio/stream/ws?token=t&type=create";
        QTest::newRow("token with +/= stays one value") << "wss://api.mirel.example/" << "rec.test-token+/=" << hex << false
                                                        << "wss://api.mirel.example/audio/stream/ws?token=rec.test-token%2B%2F%3D&session_id=" + hex;
        QTest::newRow("values cannot add parameters") << "wss://api.mirel.example/" << "a&type=create b" << "x&type=create#y" << false
                                                      << "wss://api.mirel.example/audio/stream/ws?token=a%26type%3Dcreate%20b&session_id=x%26type%3Dcreate%23y";
        QTest::newRow("root with a path") << "wss://api.mirel.example/v2/" << "t" << "s1" << false
                                          << "wss://api.mirel.example/v2/audio/stream/ws?token=t&session_id=s1";
    }

    void address()
    {
        QFETCH(QString, root);
        QFETCH(QString, token);
        QFETCH(QString, sessionId);
        QFETCH(bool, create);
        QFETCH(QString, expected);
        const QUrl url = VoiceNoteWebsocketController::endpointUrl(
            QUrl(root), token, sessionId.isEmpty() ? std::nullopt : std::optional<QString>(sessionId), create);
        QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
        // What a server reads back is exactly what was given.
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), token);
        QCOMPARE(query.queryItemValue(QStringLiteral("session_id"), QUrl::FullyDecoded), sessionId);
    }

    void endMessage_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<SessionMetadata>>("record");
        QTest::addColumn<QByteArray>("expected");

        // Stored in another zone: sent in UTC, always with milliseconds.
        QDateTime created = utc("2026-03-02T11:00:00.000+01:00");
        QDateTime ended = utc("2026-03-02T10:42:07.250Z");
        SessionMetadata stopped(QStringLiteral("65f1a2b3c4d5e6f708192a3b"), QStringLiteral("Standup"), created, 0,
                                true, false, 0, 2527, ended);
        SessionMetadata running = stopped;
        running.endTime.reset();

        QTest::newRow("record with end time")
            << "65f1a2b3c4d5e6f708192a3b" << "Standup" << std::optional<SessionMetadata>(stopped)
            << json("{'type':'end','id':'65f1a2b3c4d5e6f708192a3b','title':'Standup','device_type':'android',"
                    "'start_time':'2026-03-02T10:00:00.000Z','end_time':'2026-03-02T10:42:07.250Z','duration':2527}");
        QTest::newRow("record without end time")
            << "65f1a2b3c4d5e6f708192a3b" << "Standup" << std::optional<SessionMetadata>(running)
            << json("{'type':'end','id':'65f1a2b3c4d5e6f708192a3b','title':'Standup','device_type':'android',"
                    "'start_time':'2026-03-02T10:00:00.000Z','duration':2527}");
        QTest::newRow("no record")
            << "65f1a2b3c4d5e6f708192a3b" << "Standup" << std::optional<SessionMetadata>()
            << json("{'type':'end','id':'65f1a2b3c4d5e6f708192a3b','title':'Standup','device_type':'android'}");
        QTest::newRow("title is JSON text")
            << "srv_1" << QString::fromUtf8("Q1 \"review\" \\ Zürich\n") << std::optional<SessionMetadata>()
            << QByteArray("{\"type\":\"end\",\"id\":\"srv_1\",\"title\":\"Q1 \\\"review\\\" \\\\ Z\xc3\xbcrich\\n\",\"device_type\":\"android\"}");
    }

    void endMessage()
    {
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(std::optional<SessionMetadata>, record);
        QFETCH(QByteArray, expected);
        QCOMPARE(VoiceNoteWebsocketController::endMessage(id, title, record), expected);
    }

    // The data message as the wire wants it, for base64 (copied in as it is) and for any other
    // text (escaped), and written into a buffer that held a longer message before.
    void dataMessage_data()
    {
        QTest::addColumn<QString>("chunkId");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");

        const QByteArray chunk = QByteArray(3000, '\x5a').toBase64();
        QTest::newRow("base64 chunk")
            << "65f1a2b3_1772445600000" << chunk
            << "{\"type\":\"data\",\"data\":\"" + chunk + "\",\"id\":\"65f1a2b3\",\"chunk_id\":\"65f1a2b3_1772445600000\"}";
        QTest::newRow("empty") << "65f1a2b3_1" << QByteArray()
                               << json("{'type':'data','data':'','id':'65f1a2b3','chunk_id':'65f1a2b3_1'}");
        QTest::newRow("text to escape")
            << "65f1a2b3_2" << QByteArray("a\"b\\c\nZ\xc3\xbcrich")
            << QByteArray("{\"type\":\"data\",\"data\":\"a\\\"b\\\\c\\nZ\xc3\xbcrich\",\"id\":\"65f1a2b3\",\"chunk_id\":\"65f1a2b3_2\"}");
        QTest::newRow("chunk id with a quote")
            << "65f1a2b3_\"data\":\"\"" << QByteArray("AAAA")
            << QByteArray("{\"type\":\"data\",\"data\":\"AAAA\",\"id\":\"65f1a2b3\",\"chunk_id\":\"65f1a2b3_\\\"data\\\":\\\"\\\"\"}");
    }

    void dataMessage()
    {
        QFETCH(QString, chunkId);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        QString frame;
        VoiceNoteWebsocketController::writeDataMessage(frame, QStringLiteral("65f1a2b3"), chunkId,
                                                       QByteArray(5000, 'A'));
        VoiceNoteWebsocketController::writeDataMessage(frame, QStringLiteral("65f1a2b3"), chunkId, text);
        QCOMPARE(frame.toUtf8(), expected);
    }

    void acceptableSessionIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("recorder id") << "65f1a2b3c4d5e6f708192a3b" << true;
        QTest::newRow("letters, digits, _ and -") << "Srv_09-x" << true;
        QTest::newRow("64 characters") << QString(64, QLatin1Char('a')) << true;
        QTest::newRow("65 characters") << QString(65, QLatin1Char('a')) << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("parent folder") << "../x" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("dot") << "a.b" << false;
        QTest::newRow("blank") << "a b" << false;
        QTest::newRow("non-ASCII letter") << QString::fromUtf8("sé") << false;
    }

    void acceptableSessionIds()
    {
        QFETCH(QString, id);
        QFETCH(bool, acceptable);
        QCOMPARE(isPlainSessionId(id), acceptable);
    }

    // The upgrade as the service receives it: path, encoded query, JSON content type.
    void upgradeRequestOnTheWire()
    {
        Wire w;
        std::optional<fake::RecordedRequest> seen;
        OwnRoute route(w, {QStringLiteral("/probe/audio/stream/ws"),
                           [&seen](const fake::RecordedRequest &upgrade) -> std::optional<fake::Answer> {
                               seen = upgrade;
                               return fake::Answer::failure(503);
                           },
                           {}});
        VoiceNoteWebsocketController socket(w.reports, kSid, route.context);
        test::await(socket.connectWebsocket(w.done()));
        QVERIFY(seen);
        QCOMPARE(seen->header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(seen->query.toString(QUrl::FullyEncoded),
                 QStringLiteral("token=rec.test-token%2B%2F%3D&session_id=") + kSid + QStringLiteral("&type=create"));
        QCOMPARE(w.answers, QList<bool>{false});
        QCOMPARE(socket.state(), VoiceWssState::DISCONNECTED);
    }

    // Messages that cannot be read, or are of no known type, are dropped; the connection stays
    // and later messages are handled. The first message of any kind completes the connection.
    void unreadableMessagesAreDropped()
    {
        Wire w;
        QPointer<QWebSocket> server;
        OwnRoute route(w, {QStringLiteral("/probe/audio/stream/ws"), {}, [&server](QWebSocket *s) { server = s; }});
        VoiceNoteWebsocketController socket(w.reports, kSid, route.context);
        test::await(socket.connectWebsocket(w.done()));
        QTRY_VERIFY(server);
        for (const char *text : {"not json", "[1,2]", "{\"type\":7}", "{\"no\":\"type\"}", "{\"type\":\"weird\"}"})
            server->sendTextMessage(QString::fromLatin1(text));
        server->sendBinaryMessage(QByteArray("\x01\x02"));
        server->sendTextMessage(QStringLiteral("{\"type\":\"chunk_received\",\"chunk_id\":\"x_1\"}"));
        QTRY_COMPARE(w.reports.lines, QStringList{"chunk_received x_1"});
        QCOMPARE(w.answers, QList<bool>{true});
        QVERIFY(socket.isWebsocketConnected());
        QVERIFY(!socket.sessionEstablished());
        server->close();
        QTRY_COMPARE(w.reports.lines, (QStringList{"chunk_received x_1", "disconnected"}));
        QCOMPARE(w.answers, (QList<bool>{true, false}));
        delete server.data();
    }

    // "type=create" until the service's first session message; a new controller for the same
    // session (a restored one) asks again. The token with +/= passes the service's check intact.
    void sessionCreationAcrossConnections()
    {
        Wire w;
        w.rig.service.requireBearer(w.rig.accessToken());
        QVERIFY(!w.socket->sessionEstablished());
        QVERIFY(connectAndWait(w, *w.socket));
        QVERIFY(w.socket->sessionEstablished());
        QVERIFY(w.socket->isWebsocketConnected());
        QCOMPARE(w.reports.lines, QStringList{"connected"});
        QCOMPARE(w.answers, QList<bool>{true});

        w.fake.closeAllNow();
        QTRY_COMPARE(w.reports.lines, (QStringList{"connected", "disconnected"}));
        QCOMPARE(w.answers, (QList<bool>{true, false}));
        QCOMPARE(w.socket->state(), VoiceWssState::DISCONNECTED);
        QVERIFY(!w.socket->isWebsocketConnected());

        test::await(w.socket->reconnectWss(w.done()));
        QTRY_VERIFY(w.socket->isWebsocketConnected());
        QCOMPARE(w.answers, (QList<bool>{true, false, true}));

        auto restored = w.make(kSid);
        QVERIFY(connectAndWait(w, *restored));
        const QString created = QStringLiteral("token=<token>&session_id=") + kSid + QStringLiteral("&type=create");
        QCOMPARE(w.queries(kSid), (QStringList{created, QStringLiteral("token=<token>&session_id=") + kSid, created}));
        QCOMPARE(w.reports.lines, (QStringList{"connected", "disconnected", "connected", "connected"}));
    }

    // The service may name the session anew: an acceptable name is used in every later frame,
    // while the stored record stays found by the recorder's own id; anything else is refused.
    void replacedSessionIds_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("wireId");
        QTest::newRow("acceptable") << "srv-42_b" << "srv-42_b";
        QTest::newRow("path escape refused") << "../escape" << kSid;
        QTest::newRow("too long refused") << QString(65, QLatin1Char('x')) << kSid;
    }

    void replacedSessionIds()
    {
        QFETCH(QString, replacement);
        QFETCH(QString, wireId);
        Wire w;
        SessionMetadata record(kSid, QStringLiteral("Standup"), w.rig.clock.now(), 0, true, false, 0, 754,
                               w.rig.clock.now().addSecs(754));
        w.rig.stores.sessionMetadata().saveSession(record);
        fake::UploadSocketFaults faults;
        faults.replacementSessionId = replacement;
        w.fake.setFaults(faults);

        QVERIFY(connectAndWait(w, *w.socket));
        QCOMPARE(w.socket->sessionId(), wireId);
        if (wireId != replacement)
            QCOMPARE(w.reports.lines.value(0), QStringLiteral("error: Refused session id from the service; keeping ") + kSid);
        QCOMPARE(w.reports.lines.last(), QStringLiteral("connected"));
        w.reports.lines.clear();

        const QString chunkId = wireId + QStringLiteral("_1772445600000");
        test::await(w.socket->sendAudioData(chunkId, QStringLiteral("AAECAw==")));
        QTRY_COMPARE(w.reports.lines, QStringList{"chunk_received " + chunkId});
        QVERIFY(test::await(w.socket->sendEndReq(QStringLiteral("Standup"))));
        QTRY_COMPARE(w.reports.lines, (QStringList{"chunk_received " + chunkId, "ended"}));

        QCOMPARE(w.fake.frames().at(0).sessionId, wireId);
        const auto session = w.fake.session(wireId);
        QVERIFY(session);
        QCOMPARE(session->ends, QList<QByteArray>{VoiceNoteWebsocketController::endMessage(wireId, QStringLiteral("Standup"), record)});
        QVERIFY(session->ends.first().contains("\"duration\":754"));
        QCOMPARE(w.fake.audio(wireId), QByteArray::fromHex("00010203"));
        QVERIFY(w.rig.stores.sessionMetadata().getSession(kSid)->endEventAckReceived);
    }

    // What the owner and the completion callback hear when a connection fails: one error or one
    // close per connection, completion false (after a true when the service had spoken).
    void failedConnections_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("upgrade refused") << "refuse" << QList<bool>{false} << QStringList{"error"};
        QTest::newRow("token refused") << "wrong token" << QList<bool>{false} << QStringList{"error", "rejected"};
        QTest::newRow("service error, then close") << "service error" << QList<bool>{true, false}
                                                   << QStringList{"error: Error from websocket", "disconnected"};
        QTest::newRow("closed after a data frame") << "close on data" << QList<bool>{true, false}
                                                   << QStringList{"connected", "disconnected"};
    }

    void failedConnections()
    {
        QFETCH(QString, fault);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, lines);
        Wire w;
        fake::UploadSocketFaults faults;
        if (fault == u"refuse") {
            faults.refuseOpens = 1;
        } else if (fault == u"wrong token") {
            w.rig.service.requireBearer(QStringLiteral("another-token"));
        } else if (fault == u"service error") {
            auto first = w.make(kSid);   // the session exists; creating it again is answered "error"
            QVERIFY(connectAndWait(w, *first));
            test::await(first->dispose());
            w.reports.lines.clear();
            w.answers.clear();
            faults.knownSessionCreateReply = QStringLiteral("error");
        } else if (fault == u"close on data") {
            faults.closeAfterDataFrames = 1;
        }
        w.fake.setFaults(faults);

        test::await(w.socket->connectWebsocket(w.done()));
        if (fault == u"close on data") {
            QTRY_VERIFY(w.socket->isWebsocketConnected());
            test::await(w.socket->sendAudioData(kSid + QStringLiteral("_1"), QStringLiteral("AAAA")));
        }
        QTRY_COMPARE(w.answers, answers);
        QTRY_COMPARE(w.reports.lines.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(w.reports.lines[i].startsWith(lines[i]), qPrintable(w.reports.lines.join(u'|')));
        QCOMPARE(w.socket->state(), VoiceWssState::DISCONNECTED);
        QVERIFY(!w.socket->isWebsocketConnected());
        // Nothing more arrives late (Qt may signal an error and a disconnect for one failure).
        QTest::qWait(50);
        QCOMPARE(w.reports.lines.size(), lines.size());
        QCOMPARE(w.answers, answers);
    }

    // Reconnect answers at once when connected, offline, or while a connection is starting; an
    // open socket the service never speaks on is not "connected", and the connect time-out
    // (virtual time) ends it.
    void reconnectAndTimeOut()
    {
        Wire w;
        fake::UploadSocketFaults faults;
        faults.silentOpens = 1;
        w.fake.setFaults(faults);
        test::await(w.socket->connectWebsocket(w.done()));
        QTRY_COMPARE(w.fake.openConnections(), 1);
        QCOMPARE(w.socket->state(), VoiceWssState::CONNECTING);
        QVERIFY(!w.socket->isWebsocketConnected());

        test::await(w.socket->reconnectWss(w.done()));
        test::await(w.socket->sendAudioData(kSid + QStringLiteral("_1"), QStringLiteral("AAAA")));
        QCOMPARE(w.answers, QList<bool>{false});
        QCOMPARE(w.queries(kSid).size(), 1);   // no second attempt
        QVERIFY(w.frameTypes().isEmpty());     // and no chunk sent

        w.rig.clock.advance(19900ms);
        QTest::qWait(20);
        QCOMPARE(w.socket->state(), VoiceWssState::CONNECTING);
        QCOMPARE(w.reports.lines, QStringList());
        w.rig.clock.advance(100ms);
        QCOMPARE(w.socket->state(), VoiceWssState::DISCONNECTED);
        QCOMPARE(w.answers, (QList<bool>{false, false}));
        QCOMPARE(w.reports.lines, QStringList{"error: The service did not answer within 20 s"});
        QTRY_COMPARE(w.fake.openConnections(), 0);

        w.rig.connectivity.setOffline();
        test::await(w.socket->reconnectWss(w.done()));
        QCOMPARE(w.answers, (QList<bool>{false, false, false}));
        QCOMPARE(w.queries(kSid).size(), 1);

        w.rig.connectivity.setOnline();
        test::await(w.socket->reconnectWss(w.done()));
        QTRY_VERIFY(w.socket->isWebsocketConnected());
        test::await(w.socket->reconnectWss(w.done()));
        QCOMPARE(w.answers, (QList<bool>{false, false, false, true, true}));
        QCOMPARE(w.queries(kSid).size(), 2);
        QVERIFY(w.queries(kSid).at(1).endsWith(QStringLiteral("&type=create")));   // never established before
        w.rig.clock.advance(30s);   // the time-out ended with the first message
        QVERIFY(w.socket->isWebsocketConnected());
    }

    // A connection started while another is still starting replaces it: the old one's
    // completion hears false, its close is not reported, and only the new one counts.
    void aNewConnectionReplacesAStartingOne()
    {
        Wire w;
        fake::UploadSocketFaults faults;
        faults.silentOpens = 1;
        w.fake.setFaults(faults);
        test::await(w.socket->connectWebsocket(w.done()));
        QTRY_COMPARE(w.fake.openConnections(), 1);
        QVERIFY(connectAndWait(w, *w.socket));
        QCOMPARE(w.answers, (QList<bool>{false, true}));
        QTRY_COMPARE(w.fake.openConnections(), 1);   // the silent one was closed
        w.rig.clock.advance(30s);                     // its time-out is gone with it
        QTest::qWait(20);
        QCOMPARE(w.reports.lines, QStringList{"connected"});
        QVERIFY(w.socket->isWebsocketConnected());
    }

    // Pause and cancel go out only on a live connection; a chunk send while disconnected asks for
    // a connection and sends nothing.
    void sendsNeedALiveConnection()
    {
        Wire w;
        QVERIFY(!w.socket->sendPauseReq());
        QVERIFY(!w.socket->sendCancelReq());
        QVERIFY(!test::await(w.socket->sendEndReq(QStringLiteral("t"))));
        test::await(w.socket->sendAudioData(kSid + QStringLiteral("_1"), QStringLiteral("AAAA")));
        QTRY_VERIFY(w.socket->isWebsocketConnected());   // the send connected instead
        QVERIFY(w.frameTypes().isEmpty());

        QVERIFY(w.socket->sendPauseReq());
        QVERIFY(w.socket->sendCancelReq());
        QTRY_COMPARE(w.reports.lines, (QStringList{"connected", "cancelled"}));
        QCOMPARE(w.frameTypes(), (QStringList{"pause", "cancel"}));
        QCOMPARE(w.fake.session(kSid)->pauses, 1);
        QVERIFY(w.fake.session(kSid)->cancelled);

        w.fake.closeAllNow();
        QTRY_VERIFY(!w.socket->isWebsocketConnected());
        QVERIFY(!w.socket->sendPauseReq());
        QVERIFY(!w.socket->sendCancelReq());
        QTest::qWait(20);
        QCOMPARE(w.frameTypes(), (QStringList{"pause", "cancel"}));
    }

    // An expired token is refreshed once before the open, and the new token is the one sent.
    void expiredTokenRefreshedFirst()
    {
        Wire w;
        w.rig.setToken(QStringLiteral("old-token"), QStringLiteral("2020-01-01T00:00:00"));
        w.rig.service.enableRefresh(QStringLiteral("rec-refresh-token"), false);
        w.rig.service.requireBearer(QStringLiteral("old-token"));   // the refresh replaces it
        QVERIFY(connectAndWait(w, *w.socket));
        QCOMPARE(w.rig.service.refreshCount(), 1);
        w.fake.closeAllNow();
        QTRY_COMPARE(w.socket->state(), VoiceWssState::DISCONNECTED);
        test::await(w.socket->reconnectWss(w.done()));
        QTRY_VERIFY(w.socket->isWebsocketConnected());
        QCOMPARE(w.rig.service.refreshCount(), 1);
    }

    // A token the service refuses at the upgrade (401) is refreshed once, as the REST clients do,
    // and the connection tried again with the new one. When the refresh brings no token the
    // service takes, the owner hears it once and the same token is not offered again, however
    // often a reconnect is asked for, until it changes (a new sign-in).
    void refusedTokenIsRefreshedOnce_data()
    {
        QTest::addColumn<QString>("refreshToken"); // what the fake's refresh route accepts
        QTest::addColumn<bool>("connects");
        QTest::newRow("refresh gives a token the service takes") << "rec-refresh-token" << true;
        QTest::newRow("refresh refused") << "another-refresh-token" << false;
    }
    void refusedTokenIsRefreshedOnce()
    {
        QFETCH(QString, refreshToken);
        QFETCH(bool, connects);
        Wire w;
        w.rig.setToken(QStringLiteral("revoked-token"));      // not expired: only the service knows
        w.rig.service.requireBearer(QStringLiteral("current-token"));
        w.rig.service.enableRefresh(refreshToken, false);
        test::await(w.socket->connectWebsocket(w.done()));
        QTRY_COMPARE(w.rig.service.refreshCount(), 1);
        const auto statuses = [&w] {
            QList<int> out;
            if (const auto session = w.fake.session(kSid))
                for (const auto &c : session->connections)
                    out << c.status;
            return out;
        };
        if (connects) {
            QTRY_VERIFY(w.socket->isWebsocketConnected());
            QCOMPARE(statuses(), (QList<int>{401, 101}));
            QVERIFY2(!w.reports.lines.join(u'|').contains("rejected"), qPrintable(w.reports.lines.join(u'|')));
            return;
        }
        QTRY_VERIFY(w.reports.lines.join(u'|').contains("rejected"));
        QCOMPARE(w.reports.lines.last(),
                 QStringLiteral("rejected: ") + QLatin1String(VoiceNoteWebsocketController::kRefusedSignInText));
        // The recorder asks again every couple of seconds: nothing more goes out, nothing more is said.
        const QStringList said = w.reports.lines;
        for (int i = 0; i < 5; ++i)
            test::await(w.socket->reconnectWss(w.done()));
        QTest::qWait(100);
        QCOMPARE(statuses(), QList<int>{401});
        QCOMPARE(w.rig.service.refreshCount(), 1);
        QCOMPARE(w.reports.lines, said);
        QVERIFY(!w.socket->isWebsocketConnected());

        // A new sign-in: the new token is offered at once.
        w.rig.setToken(QStringLiteral("current-token"));
        test::await(w.socket->reconnectWss(w.done()));
        QTRY_VERIFY(w.socket->isWebsocketConnected());
        QCOMPARE(statuses(), (QList<int>{401, 101}));
    }

    // After dispose the controller reports nothing, never counts as connected and stays closed.
    void disposeEndsEverything()
    {
        Wire w;
        QVERIFY(connectAndWait(w, *w.socket));
        test::await(w.socket->dispose());
        QCOMPARE(w.socket->state(), VoiceWssState::DISCONNECTED);
        QVERIFY(!w.socket->isWebsocketConnected());
        QTRY_COMPARE(w.fake.openConnections(), 0);
        test::await(w.socket->connectWebsocket(w.done()));
        test::await(w.socket->reconnectWss());
        QTest::qWait(50);
        QCOMPARE(w.queries(kSid).size(), 1);
        QCOMPARE(w.reports.lines, QStringList{"connected"});
        QCOMPARE(w.answers, QList<bool>{true});

        auto never = w.make(kSid);   // disposed before it ever opened
        test::await(never->dispose());
        QVERIFY(!never->isWebsocketConnected());
    }

    // A run with a refusal, a time-out, data and an end prints neither the token nor the address.
    void logsHoldNoTokenOrAddress()
    {
        test::LogCapture log;
        Wire w;
        w.rig.service.requireBearer(w.rig.accessToken());
        fake::UploadSocketFaults faults;
        faults.refuseOpens = 1;
        w.fake.setFaults(faults);
        test::await(w.socket->connectWebsocket(w.done()));
        faults.refuseOpens = 0;
        faults.silentOpens = 1;
        w.fake.setFaults(faults);
        test::await(w.socket->connectWebsocket(w.done()));
        w.rig.clock.advance(20s);
        QVERIFY(connectAndWait(w, *w.socket));
        test::await(w.socket->sendAudioData(kSid + QStringLiteral("_1"), QStringLiteral("AAAA")));
        QVERIFY(test::await(w.socket->sendEndReq(QStringLiteral("t"))));
        QTRY_VERIFY(w.reports.lines.contains(QStringLiteral("ended")));
        log.stop();
        const QString all = log.all() + w.reports.lines.join(u'\n');
        QVERIFY(all.contains(kSid));   // the run was logged
        for (const QString &secret : {w.rig.accessToken(), QStringLiteral("rec.test-token"), QStringLiteral("token="),
                                      QStringLiteral("/audio/stream/ws"), QString::number(w.rig.service.socketPort())})
            QVERIFY2(!all.contains(secret), qPrintable(secret));
    }
};

QTEST_GUILESS_MAIN(TestUploadSocket)
#include "test_upload_socket.moc"
