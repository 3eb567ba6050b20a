// The live-transcript socket and the relay both live screens use, against the fake service's
// socket on loopback through a real QWebSocket.
#include "data/datasource/remote/live_transcript_socket.h"
#include "data/events/app_events.h"
#include "data/events/event_bus.h"
#include "presentation/meetings/live/live_transcript_relay.h"
#include "recording/recording_rig.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "tools/fake_service/transcript_socket.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace mirel;
using namespace std::chrono_literals;

namespace {

// One relay over the rig's REST client, with everything it publishes and shows collected.
struct Live {
    static constexpr const char *kMeeting = "live-1";

    // Members are destroyed in reverse order, so the relay goes first, then the subscription,
    // while the bus and the rig's REST client that they refer to still exist. Keep the rig and the
    // bus above them.
    test::RecordingRig rig;
    EventBus bus{[this](std::exception_ptr e) { busErrors << describeError(e); }};
    QStringList events;     // "type", "type:count" or "segment:speaker|text|label"
    QStringList snacks;
    QStringList busErrors;
    int changes = 0;
    Subscription subscription;
    std::unique_ptr<LiveTranscriptRelay> relay;

    // Passing std::nullopt builds a relay with no meeting id; leaving the argument out uses
    // "live-1".
    explicit Live(std::optional<QString> meetingId = QString::fromLatin1(kMeeting))
    {
        // Flattens an event to one string so that a test can compare whole runs as a list. A
        // segment wins over a count, and an event with neither is only its type. A missing time
        // leaves an empty last part, as in "segment:Ana|Hi|".
        subscription = bus.on<LiveCalendarTranscriptEvent>([this](const LiveCalendarTranscriptEvent &e) {
            const auto &r = e.response;
            if (r.data)
                events << QStringLiteral("segment:%1|%2|%3").arg(r.data->utterance.speaker, r.data->utterance.text,
                                                                 r.data->utterance.timeLabel);
            else if (r.segmentCount)
                events << QStringLiteral("%1:%2").arg(r.type).arg(*r.segmentCount);
            else
                events << r.type;
        });
        ErrorSink sink = [this](std::exception_ptr e) { rig.uncaught << describeError(e); };
        relay = std::make_unique<LiveTranscriptRelay>(
            bus, *rig.rest, std::move(meetingId), sink,
            LiveTranscriptRelay::Hooks{[this] { ++changes; }, [this](const QString &t) { snacks << t; }});
    }
    fake::FakeTranscriptSocket &fake() { return rig.service.transcriptSocket(); }
    // Waits for both ends, because the client can count as connected before the service has listed
    // the connection, and a frame sent in between would have nobody to go to. Gives false after 5
    // seconds, so callers wrap it in QVERIFY.
    bool open()
    {
        relay->start();
        return QTest::qWaitFor([this] { return relay->isWebSocketConnected() && fake().openConnections() == 1; }, 5000);
    }
};

QByteArray segment(const char *speaker, const char *text, const char *timestamp = nullptr)
{
    Json data{{"speaker", speaker}, {"text", text}};
    // Without a timestamp the key is left out altogether, which is a different frame from one
    // holding a JSON null.
    if (timestamp)
        data["timestamp"] = timestamp;
    return QByteArray::fromStdString(Json{{"type", "transcript_segment"}, {"data", data}}.dump());
}

// A port nothing listens on.
quint16 closedPort()
{
    QTcpServer server;
    // Port 0 lets the system pick a free number. Closing the server before returning leaves that
    // number without a listener, so a connect to it is refused at once instead of running into a
    // timeout.
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// Counts what a bare socket reports.
struct Counter : IWebSocketCallback {
    QStringList calls;
    void onWSConnected() override { calls << QStringLiteral("connected"); }
    // Keeps the two ways of ending apart, since the same callback reports a failure and an
    // ordinary close.
    void onWSDisconnected(bool failed) override { calls << (failed ? QStringLiteral("failed") : QStringLiteral("closed")); }
    void onWSDataReceived(const Json &m) override { calls << QString::fromStdString(m.dump()); }
};

} // namespace

// Each test builds its own rig, directly or through Live, so connections, tokens and collected
// events never carry over from one test to the next.
class TestLiveTranscriptSocket : public QObject {
    Q_OBJECT
private slots:
    // What each message publishes. A sentinel segment follows every frame, so "nothing" shows as
    // the sentinel alone.
    void messageTable_data()
    {
        QTest::addColumn<QByteArray>("frame");
        // The events as Live writes them. In the first row 10:05 UTC plus five and a half hours is
        // 15:35, hence "03:35 PM".
        QTest::addColumn<QStringList>("published");
        // TZ is Asia/Kolkata (UTC+05:30).
        QTest::newRow("segment, UTC time") << segment("Ana", "Hello", "2026-03-02T10:05:00Z")
                                           << QStringList{"segment:Ana|Hello|03:35 PM"};
        QTest::newRow("segment, no time") << segment("Ana", "Hi") << QStringList{"segment:Ana|Hi|"};
        // A time that cannot be parsed is shown as it was sent; the line is not dropped.
        QTest::newRow("segment, time not a date") << segment("Ana", "Hi", "soon")
                                                  << QStringList{"segment:Ana|Hi|soon"};
        QTest::newRow("count") << QByteArray(R"({"type":"segments_count","data":{"total_segments":12}})")
                               << QStringList{"segments_count:12"};
        // An empty data object still publishes the event, only without a count. Leaving data out
        // entirely is an error instead, see badFramesKeepTheSocket.
        QTest::newRow("count, empty data") << QByteArray(R"({"type":"segments_count","data":{}})")
                                           << QStringList{"segments_count"};
        // Frames without a usable type are skipped quietly: the test also requires the uncaught
        // list to stay empty, so they must not raise an error.
        QTest::newRow("no type") << QByteArray(R"({"data":{"text":"x"}})") << QStringList{};
        QTest::newRow("null type") << QByteArray(R"({"type":null})") << QStringList{};
        QTest::newRow("unknown type") << QByteArray(R"({"type":"speaker_changed","data":{}})") << QStringList{};
        // The relay publishes this type itself when its socket ends, so a frame that carries the
        // name must not pass for a real disconnect.
        QTest::newRow("service never sends disconnects")
            << QByteArray(R"({"type":"websocket_disconnected"})") << QStringList{};
    }
    void messageTable()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QStringList, published);
        Live live;
        QVERIFY(live.open());
        live.fake().sendText(frame);
        live.fake().sendText(segment("S", "sentinel"));
        // An expected empty list would match at once, before the frame was even read. The sentinel
        // gives the wait something to reach, and as frames arrive in order, the one under test has
        // been handled by then.
        published << QStringLiteral("segment:S|sentinel|");
        QTRY_COMPARE(live.events, published);
        QVERIFY(live.relay->isWebSocketConnected());
        QCOMPARE(live.rig.uncaught, QStringList{});
    }

    // "transcript_finished": the client closes with 1000; the finish comes before the disconnect
    // and no snack is shown.
    void finishedClosesNormally()
    {
        Live live;
        QVERIFY(live.open());
        QCOMPARE(live.relay->state(), WssStates::CONNECTED);
        live.fake().sendText(segment("Ana", "one"));
        live.fake().sendText(R"({"type":"transcript_finished"})");
        // Sent right behind the finish, so it can reach the client before the close completes. It
        // must not show up in the events.
        live.fake().sendText(segment("Ana", "after the end"));
        QTRY_COMPARE(live.events, (QStringList{"segment:Ana|one|", "transcript_finished", "websocket_disconnected"}));
        QCOMPARE(live.rig.uncaught, QStringList{});
        // The code is known to the service only once the client's close frame has reached it,
        // hence a wait and not a plain compare.
        QTRY_COMPARE(live.fake().connections().value(0).clientCloseCode, std::optional<int>(1000));
        // Leaves time for a second disconnect or a late line to appear before the count is checked
        // again.
        QTest::qWait(50);
        QCOMPARE(live.events.size(), 3);
        QCOMPARE(live.snacks, QStringList{});
        QCOMPARE(live.relay->state(), WssStates::DISCONNECTED);
        QVERIFY(!live.relay->isWebSocketConnected());
    }

    // The demo's script: the history count, the lines, the end, then the disconnect.
    void demoScriptPlays()
    {
        Live live;
        // Has to be in place before the relay starts, because the script is looked up by meeting
        // id for the connection about to be made.
        live.fake().setScript(QString::fromLatin1(Live::kMeeting),
                              fake::FakeTranscriptSocket::demoScript(2, 3, std::chrono::milliseconds(10)));
        live.relay->start();
        // One count, three lines, the finish and the disconnect make six events. The 2 passed to
        // demoScript only comes back as the history count; it adds no lines.
        QTRY_COMPARE(live.events.size(), 6);
        QCOMPARE(live.events.first(), QStringLiteral("segments_count:2"));
        QVERIFY(live.events[1].startsWith(QStringLiteral("segment:")));
        QCOMPARE(live.events.mid(4), (QStringList{"transcript_finished", "websocket_disconnected"}));
        QCOMPARE(live.snacks, QStringList{});
    }

    // A refused port: one failure, one snack, one event; nothing retried.
    void refusedPortFailsOnce()
    {
        Live live;
        test::RecordingRig &rig = live.rig;
        const QString api = rig.service.baseUrl().toString();
        // Live's constructor has already made a relay on the working client, but it was never
        // started. Both the client and the relay are replaced here, so that the one under test
        // dials the closed port.
        rig.rest = std::make_unique<RestCommon>(
            AppConfiguration::fromValues(api, api + QStringLiteral("/health"), {},
                                         QStringLiteral("ws://127.0.0.1:%1").arg(closedPort())),
            *rig.tokens, *rig.cache, rig.connectivity, rig.clock, RestTimings{2000ms, 3, 500ms, 2000ms});
        // The error sink and the change hook stay empty, so the failure path has to work with the
        // snack hook alone.
        live.relay = std::make_unique<LiveTranscriptRelay>(
            live.bus, *rig.rest, QStringLiteral("live-1"), ErrorSink{},
            LiveTranscriptRelay::Hooks{{}, [&live](const QString &t) { live.snacks << t; }});
        live.relay->start();
        QTRY_COMPARE(live.snacks, QStringList{"Websocket Connection failed"});
        QTRY_COMPARE(live.events, QStringList{"websocket_disconnected"});
        // Long enough for a repeated report to show, which the two waits above would not notice.
        QTest::qWait(200);
        QCOMPARE(live.snacks.size(), 1);
        QCOMPARE(live.events.size(), 1);
        QCOMPARE(live.relay->state(), WssStates::DISCONNECTED);
    }

    // A dropped connection gives Qt's error and then its disconnect: reported once, as a failure.
    void errorThenDisconnectReportsOnce()
    {
        test::RecordingRig rig;
        Counter counter;
        QStringList uncaught;
        // Built without a relay, so that the counter sees the raw callbacks before the relay turns
        // them into events and snacks.
        LiveTranscriptSocket socket(counter, *rig.rest, QStringLiteral("m1"), {});
        test::await(socket.connectWebsocket());
        QCOMPARE(counter.calls, QStringList{"connected"});
        QVERIFY(socket.isConnected());
        rig.service.transcriptSocket().abortAll();
        QTRY_COMPARE(counter.calls, (QStringList{"connected", "failed"}));
        QTest::qWait(100);
        QCOMPARE(counter.calls.size(), 2);
        QCOMPARE(socket.state(), WssStates::DISCONNECTED);
        QVERIFY(!socket.isConnected());
    }

    // Leaving while the socket still opens: the late open is closed at once, nothing is called,
    // and connectWebsocket returns.
    void disposeWhileConnectingCallsNothing()
    {
        test::RecordingRig rig;
        QTcpServer silent;   // accepts the connection, never answers the handshake
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        const QString api = rig.service.baseUrl().toString();
        RestCommon rest(AppConfiguration::fromValues(api, api + QStringLiteral("/health"), {},
                                                     QStringLiteral("ws://127.0.0.1:%1").arg(silent.serverPort())),
                        *rig.tokens, *rig.cache, rig.connectivity, rig.clock);
        Counter counter;
        LiveTranscriptSocket socket(counter, rest, QStringLiteral("m1"), {});
        bool returned = false;
        // The socket and the flag are parameters, not captures: a coroutine keeps its parameters
        // in its own frame, while captures live in the lambda object. Both are references, so the
        // test waits for the flag before they go out of scope.
        auto run = [](LiveTranscriptSocket &s, bool &done) -> QCoro::Task<> {
            co_await s.connectWebsocket();
            done = true;
        };
        // Spawned, not awaited: the handshake is never answered, so awaiting here would keep the
        // test from reaching dispose().
        mirel::spawn(run(socket, returned), {});
        // A pending connection proves that TCP is up while the handshake is still open, which is
        // the moment this test needs.
        QTRY_VERIFY(silent.hasPendingConnections());
        QTcpSocket *peer = silent.nextPendingConnection();
        QCOMPARE(socket.state(), WssStates::CONNECTING);
        socket.dispose();
        QCOMPARE(socket.state(), WssStates::DISCONNECTED);
        QTRY_VERIFY(returned);
        // Seen from the other end, the client has really let go of the connection and not just
        // changed its own state.
        QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(counter.calls, QStringList{});

        // Disposed while the expired token is refreshed: no socket is opened at all.
        rig.setToken(QStringLiteral("old-token"), QStringLiteral("2020-01-01T00:00:00"));
        rig.service.enableRefresh(QStringLiteral("rec-refresh-token"), false);
        LiveTranscriptSocket second(counter, *rig.rest, QStringLiteral("m1"), {});
        bool secondReturned = false;
        mirel::spawn(run(second, secondReturned), {});
        // No event loop runs between the spawn and this call, so the refresh reply cannot have
        // been read yet.
        second.dispose();
        QTRY_VERIFY(secondReturned);
        QTest::qWait(50);
        // The first socket went to the silent server, so a connection counted here could only come
        // from the second one.
        QCOMPARE(rig.service.transcriptSocket().connections().size(), 0);
        QCOMPARE(counter.calls, QStringList{});
    }

    // The address: meeting id then the token refreshed just before, each one query value; the
    // Content-Type header on the handshake; a bad token is closed by the service (1008).
    void addressAndHandshake()
    {
        // The space, slash, "&" and "=" would split or change the query if the id were not encoded
        // as one value.
        Live live(QStringLiteral("m 1/ü&x=y"));
        live.rig.setToken(QStringLiteral("old-token"), QStringLiteral("2020-01-01T00:00:00"));
        live.rig.service.enableRefresh(QStringLiteral("rec-refresh-token"), false);
        live.rig.service.requireBearer(QStringLiteral("old-token"));   // the refresh replaces it
        QVERIFY(live.open());
        QCOMPARE(live.rig.service.refreshCount(), 1);
        const auto c = live.fake().connections().value(0);
        QCOMPARE(c.meetingId, QStringLiteral("m 1/ü&x=y"));
        QVERIFY(c.token != QStringLiteral("old-token"));
        QCOMPARE(c.token, live.rig.service.accessToken());
        QCOMPARE(c.contentType, QByteArray("application/json"));

        // Three rules in one address: the base's trailing slash is not doubled, a missing meeting
        // id is written as "null", and the plus is escaped as %2B because a bare one can be read
        // as a space.
        const QUrl url = LiveTranscriptSocket::endpointUrl(QUrl(QStringLiteral("wss://api.example/v1/")), std::nullopt,
                                                           QStringLiteral("a+b"));
        QCOMPARE(url.toString(QUrl::FullyEncoded),
                 QStringLiteral("wss://api.example/v1/meetings/transcript/ws?meeting_id=null&token=a%2Bb"));

        Live refused;
        // The service now expects a token that the rig does not hold, so the handshake is made but
        // the connection is not accepted.
        refused.rig.service.requireBearer(QStringLiteral("someone-else"));
        refused.relay->start();
        QTRY_COMPARE(refused.events, QStringList{"websocket_disconnected"});
        QCOMPARE(refused.fake().connections().value(0).accepted, false);
    }

    // Binary, malformed and count-without-data frames go to the uncaught-error sink; the socket
    // stays open and later lines still arrive.
    void badFramesKeepTheSocket()
    {
        Live live;
        QVERIFY(live.open());
        live.fake().sendBinary(QByteArray("\x01\x02", 2));
        live.fake().sendText("{not json");
        live.fake().sendText(R"({"type":"segments_count"})");
        live.fake().sendText(segment("Ana", "still here"));
        QTRY_COMPARE(live.events, QStringList{"segment:Ana|still here|"});
        // No wait is needed: frames are handled in order, so once the last line is in, each of the
        // three bad ones has left its error.
        QCOMPARE(live.rig.uncaught.size(), 3);
        QVERIFY(live.relay->isWebSocketConnected());
        QCOMPARE(live.fake().openConnections(), 1);
    }

    // Leaving the screen while connected closes the socket; nothing is published or shown.
    void leavingWhileOpenIsSilent()
    {
        Live live;
        QVERIFY(live.open());
        live.relay->dispose();
        QTRY_COMPARE(live.fake().connections().value(0).clientCloseCode, std::optional<int>(1000));
        QTest::qWait(50);
        QCOMPARE(live.events, QStringList{});
        QCOMPARE(live.snacks, QStringList{});
    }

    // With every category on, a run (open, lines, a refused open) logs neither token nor address.
    void logHoldsNoToken()
    {
        // Started before any socket exists, and stopped only after both blocks have ended, so
        // lines written during teardown are searched as well.
        test::LogCapture capture(QStringLiteral("*.debug=true"));
        {
            Live live;
            QVERIFY(live.open());
            live.fake().sendText(segment("Ana", "hello"));
            live.fake().sendText("{broken");
            live.fake().sendText(R"({"type":"transcript_finished"})");
            // The line, the finish and the disconnect; the broken frame goes to the error sink and
            // publishes nothing.
            QTRY_COMPARE(live.events.size(), 3);
        }
        {
            test::RecordingRig rig;
            Counter counter;
            const QString api = rig.service.baseUrl().toString();
            RestCommon rest(AppConfiguration::fromValues(api, api + QStringLiteral("/health"), {},
                                                         QStringLiteral("ws://127.0.0.1:%1").arg(closedPort())),
                            *rig.tokens, *rig.cache, rig.connectivity, rig.clock);
            LiveTranscriptSocket socket(counter, rest, QStringLiteral("m1"), {});
            // A refused open ends the await normally and is reported through the callback, which
            // has already run when the next line compares.
            test::await(socket.connectWebsocket());
            QCOMPARE(counter.calls, QStringList{"failed"});
        }
        capture.stop();
        const QString log = capture.all();
        // Guards the checks below: with an empty log they would all pass without proving anything.
        QVERIFY(log.contains(QStringLiteral("WebSocket")));
        const QString token = QString::fromLatin1(test::RecordingRig::kAccessToken);
        QVERIFY(!log.contains(token));
        // The address carries the token in its encoded form, which can differ from the raw one, so
        // both are searched for.
        QVERIFY(!log.contains(RestCommon::encodeQueryComponent(token)));
        QVERIFY(!log.contains(QStringLiteral("token=r")));
        QVERIFY(!log.contains(QStringLiteral("meetings/transcript/ws")));
    }
};

// A socket test needs an event loop but no window, so no GUI application is created.
QTEST_GUILESS_MAIN(TestLiveTranscriptSocket)
#include "test_live_transcript_socket.moc"
