// The chat stream client over scripted answers of the fake service.
#include "chat_rig.h"

#include <QTcpServer>

using namespace mirel;
using namespace mirel::test;

// Runs the stream client against a local fake service and compares the exact events that scripted
// answers produce. A typical test registers an answer for a POST path, calls connect, lets an
// EventLog listen to the returned stream, waits for it to close and then compares. The answer has
// to be registered before connect. The two metatypes let step lists and request models travel
// through data rows.
Q_DECLARE_METATYPE(std::vector<mirel::fake::StreamStep>)
Q_DECLARE_METATYPE(mirel::ChatMeetingRequestModel)

class SseClientTest : public QObject {
    Q_OBJECT
private slots:
    // Rows pair an HTTP status and the pieces of a body with the events expected and the number of
    // lines reported as malformed. A 200 answer that ends normally closes with done; another
    // status gives a single error event and nothing after it.
    void scripts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<std::vector<StreamStep>>("steps");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("skipped"); // debug lines for malformed lines

        // No script sends this line: the client adds the event itself when the body ends normally.
        const QString done = "{\"done\":true}";
        // Three pieces carry four lines, because the second piece holds two; events follow lines,
        // not network reads.
        QTest::newRow("kinds in body order")
            << 200
            << pieces({"{\"progress\":\"Reading\"}" "\n", "{\"answer\":\"Hel\"}" "\n" "{\"answer\":\"lo\"}" "\n",
                       "{\"actionable\":[\"One\",\"Two\"]}" "\n"})
            << QStringList{"{\"progress\":\"Reading\"}", "{\"answer\":\"Hel\"}", "{\"answer\":\"lo\"}",
                           "{\"actionable\":[\"One\",\"Two\"]}", done}
            << 0;
        // The cuts fall inside characters: C3 | A9 is one letter and F0 9F | 98 80 is one emoji.
        // Decoding piece by piece would give replacement characters, so bytes must be joined until
        // the line is complete.
        QTest::newRow("character split across pieces")
            << 200 << pieces({"{\"answer\":\"caf\xC3", "\xA9 \xF0\x9F", "\x98\x80\"}\n"})
            << QStringList{QString::fromUtf8("{\"answer\":\"caf\xC3\xA9 \xF0\x9F\x98\x80\"}"), done} << 0;
        // The CR closing the first piece and the LF opening the second form one line break. The
        // stray LF must yield neither an event nor a malformed line.
        QTest::newRow("CR, LF and CRLF, CR and LF in separate pieces")
            << 200 << pieces({"{\"answer\":\"a\"}" "\r", "\n" "{\"answer\":\"b\"}" "\r" "{\"answer\":\"c\"}" "\n"})
            << QStringList{"{\"answer\":\"a\"}", "{\"answer\":\"b\"}", "{\"answer\":\"c\"}", done} << 0;
        // Lines of spaces or tabs count as blank too, and blank lines are not reported as
        // malformed.
        QTest::newRow("only blank lines") << 200 << pieces({"\n\n   \r\n", "\t\n"}) << QStringList{done} << 0;
        // The end of the body also ends a line: the two halves join into one answer, which must
        // come before done.
        QTest::newRow("last line without newline")
            << 200 << pieces({"{\"answer\":\"a\"}" "\n" "{\"answ", "er\":\"end\"}"})
            << QStringList{"{\"answer\":\"a\"}", "{\"answer\":\"end\"}", done} << 0;
        // Three lines are skipped: one with an SSE field prefix, which is not JSON as a whole, one
        // cut-off object, and one array where an object is required. The valid line after them
        // still arrives.
        QTest::newRow("field syntax and broken JSON skipped")
            << 200 << pieces({"data: {\"answer\":\"x\"}\n", "{\"answer\":\n", "[1]\n", "{\"answer\":\"y\"}" "\n"})
            << QStringList{"{\"answer\":\"y\"}", done} << 3;
        // One wrong element spoils the whole list: ["a",1] is skipped rather than shortened to
        // ["a"]. With the number, the null and the plain string that makes four.
        QTest::newRow("mistyped values skipped")
            << 200
            << pieces({"{\"answer\":5}" "\n", "{\"progress\":null}" "\n", "{\"actionable\":[\"a\",1]}" "\n",
                       "{\"actionable\":\"a\"}" "\n", "{\"progress\":\"p\"}" "\n"})
            << QStringList{"{\"progress\":\"p\"}", done} << 4;
        // A line gives at most one event. An object without a known key gives none, yet it is not
        // malformed, so the count stays 0.
        QTest::newRow("answer wins over progress, unknown keys ignored silently")
            << 200 << pieces({"{\"progress\":\"p\",\"answer\":\"a\",\"x\":1}" "\n", "{\"other\":\"z\"}" "\n"})
            << QStringList{"{\"answer\":\"a\"}", done} << 0;
        QTest::newRow("401 with a body: the body is not read")
            << 401 << pieces({"{\"answer\":\"secret\"}" "\n"}) << QStringList{"{\"error\":\"Server returned 401\"}"} << 0;
        // The message is built from the status alone; the service's own "boom" text does not show
        // up in the event.
        QTest::newRow("500 with a body")
            << 500 << pieces({"{\"detail\":\"boom\"}" "\n"}) << QStringList{"{\"error\":\"Server returned 500\"}"} << 0;
    }
    // The log capture starts before connect so that debug lines written while the body is parsed
    // are counted.
    void scripts()
    {
        QFETCH(int, status);
        QFETCH(std::vector<StreamStep>, steps);
        QFETCH(QStringList, expected);
        QFETCH(int, skipped);
        SseRig rig;
        rig.service.on("POST", "/chat/message-global/stream", Answer::streamed(steps, status));
        LogCapture log;
        EventLog events;
        events.listen(rig.client->connect(ChatMeetingRequestModel{"t1", "q", {}, {}}, ChatType::mirel));
        QVERIFY(events.waitClosed());
        QCOMPARE(events.events, expected);
        // Lines are counted by this exact text. Changing the wording in the client makes the count
        // 0 and fails the rows that expect 3 and 4.
        QCOMPARE(log.lines().filter("SseClient: skipping malformed line: ").size(), skipped);
    }

    void closeMidBodyIsAnError()
    {
        SseRig rig;
        auto steps = pieces({"{\"answer\":\"part\"}" "\n"});
        // This extra step waits 50 ms, carries no bytes and sets the last field. Without it the
        // same body would end in done, as in the rows of scripts().
        steps.push_back(StreamStep{50ms, {}, true});
        rig.service.on("POST", "/chat/message-global/stream", Answer::streamed(steps));
        EventLog events;
        events.listen(rig.client->connect(ChatMeetingRequestModel{"t1", "q", {}, {}}, ChatType::mirel));
        QVERIFY(events.waitClosed());
        QCOMPARE(events.events.size(), 2);
        QCOMPARE(events.events[0], "{\"answer\":\"part\"}");
        // The error text is not fixed here, only its presence: the opening takes 10 characters and
        // the closing 2, so a length above 12 means a message that is not empty.
        QVERIFY2(events.events[1].startsWith("{\"error\":\"") && events.events[1].size() > 12, qPrintable(events.events[1]));
    }

    void refusedConnectionIsAnError()
    {
        InMemoryTokenStore tokens;
        SystemClock clock;
        // Listening without a port number lets the system pick a free one. The number must be read
        // before close(), which resets it; afterwards nobody listens there and the connection is
        // refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const auto port = closed.serverPort();
        closed.close();
        SseClient client(AppConfiguration::fromValues(QStringLiteral("http://127.0.0.1:%1").arg(port)), tokens, clock);
        EventLog events;
        events.listen(client.connect(ChatMeetingRequestModel{"t1", "q", {}, {}}, ChatType::mirel));
        QVERIFY(events.waitClosed());
        // An error ends the stream by itself; a done event after it would make this 2.
        QCOMPARE(events.events.size(), 1);
        QVERIFY(events.events[0].startsWith("{\"error\":\""));
    }

    // Bodies are compared byte for byte, so key order counts, and an id that is not set must be
    // left out instead of sent as null. The chat type travels as an int and is cast back in
    // request().
    void request_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<ChatMeetingRequestModel>("request");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("meeting") << int(ChatType::meeting) << ChatMeetingRequestModel{"t1", "What?", "m1", {}}
                                 << "/chat/message/stream" << QByteArray("{\"thread_id\":\"t1\",\"query\":\"What?\",\"meeting_id\":\"m1\"}");
        QTest::newRow("space") << int(ChatType::space) << ChatMeetingRequestModel{"t2", "Q \"é\"", {}, "s1"}
                               << "/chat/message-space/stream"
                               << QByteArray("{\"thread_id\":\"t2\",\"query\":\"Q \\\"é\\\"\",\"space_id\":\"s1\"}");
        QTest::newRow("global carries neither") << int(ChatType::mirel) << ChatMeetingRequestModel{"t3", "Hi", {}, {}}
                                                << "/chat/message-global/stream" << QByteArray("{\"thread_id\":\"t3\",\"query\":\"Hi\"}");
    }
    void request()
    {
        QFETCH(int, type);
        QFETCH(ChatMeetingRequestModel, request);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        SseRig rig;
        // A single blank line is a body without events, so done alone is expected and the test can
        // concentrate on what was sent.
        rig.service.on("POST", path, Answer::streamed(pieces({"\n"})));
        EventLog events;
        events.listen(rig.client->connect(request, ChatType(type)));
        QVERIFY(events.waitClosed());
        QCOMPARE(events.events, QStringList{"{\"done\":true}"});
        const auto sent = rig.service.requestsTo("POST", path);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].body, body);
        QCOMPARE(sent[0].header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer chat-token"));
        QVERIFY(sent[0].query.isEmpty());
    }

    void tokenIsReadAtCallTime()
    {
        SseRig rig;
        rig.service.on("POST", "/chat/message-global/stream", Answer::streamed(pieces({"\n"})));
        StoredToken fresh;
        fresh.accessToken = QStringLiteral("fresh-token");
        // The client already exists here, so one that had kept the token from its construction
        // would send the rig's token instead of this one.
        rig.tokens.saveToken(fresh);
        EventLog first;
        first.listen(rig.client->connect(ChatMeetingRequestModel{"t", "q", {}, {}}, ChatType::mirel));
        QVERIFY(first.waitClosed());
        rig.tokens.clear();
        // From here on the service insists on a token that the store has just lost, which turns
        // the second call into a 401.
        rig.service.requireBearer(QStringLiteral("fresh-token"));
        EventLog second;
        second.listen(rig.client->connect(ChatMeetingRequestModel{"t", "q", {}, {}}, ChatType::mirel));
        QVERIFY(second.waitClosed());
        const auto sent = rig.service.requestsTo("POST", "/chat/message-global/stream");
        QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer fresh-token"));
        // With an empty store the header is still sent, with the literal word null in place of a
        // token.
        QCOMPARE(sent[1].header("Authorization"), QByteArray("Bearer null"));
        QCOMPARE(second.events, QStringList{"{\"error\":\"Server returned 401\"}"});
    }

    void firstEventArrivesBeforeTheBodyEnds()
    {
        SseRig rig;
        // The 1500 ms pause lies between the two answers. An event before 1000 ms and the next at
        // 1400 ms or later show that lines are passed on as they arrive, not collected until the
        // end.
        rig.service.on("POST", "/chat/message-global/stream",
                       Answer::streamed(pieces({"{\"answer\":\"early\"}" "\n", "{\"answer\":\"late\"}" "\n"}, 1500ms)));
        EventLog events;
        events.listen(rig.client->connect(ChatMeetingRequestModel{"t", "q", {}, {}}, ChatType::mirel));
        QVERIFY(events.waitClosed(8000));
        QCOMPARE(events.events.size(), 3);
        QVERIFY2(events.at[0] < 1000, qPrintable(QString::number(events.at[0])));
        QVERIFY(events.at[1] >= 1400);
    }

    void headLimit()
    {
        SseRig rig(300ms);
        Answer hang = Answer::streamed(pieces({"{\"answer\":\"too late\"}" "\n"}));
        // The answer would start after 3000 ms but the test waits 2500 ms at most, so the close
        // must come from the 300 ms limit.
        hang.delay = 3000ms;
        rig.service.on("POST", "/chat/message-global/stream", hang);
        EventLog events;
        events.listen(rig.client->connect(ChatMeetingRequestModel{"t", "q", {}, {}}, ChatType::mirel));
        QVERIFY(events.waitClosed(2500));
        QCOMPARE(events.events, QStringList{"{\"error\":\"Connection timed out\"}"});
        // Gives a second event time to show up, such as another error from the abandoned request.
        QTest::qWait(100);
        QCOMPARE(events.events.size(), 1);
    }

    void silentBodyIsNotCut()
    {
        // The limit is the same 300 ms as in headLimit(), yet the pause inside the body is 800 ms.
        // The limit therefore covers the wait for the answer to begin, not gaps between pieces.
        SseRig rig(300ms);
        rig.service.on("POST", "/chat/message-global/stream",
                       Answer::streamed(pieces({"\n", "{\"answer\":\"after a pause\"}" "\n"}, 800ms)));
        EventLog events;
        events.listen(rig.client->connect(ChatMeetingRequestModel{"t", "q", {}, {}}, ChatType::mirel));
        QVERIFY(events.waitClosed(4000));
        QCOMPARE(events.events, (QStringList{"{\"answer\":\"after a pause\"}", "{\"done\":true}"}));
    }

    void disconnectMidAnswer()
    {
        SseRig rig;
        rig.service.on("POST", "/chat/message-global/stream",
                       Answer::streamed(pieces({"{\"answer\":\"1\"}" "\n", "{\"answer\":\"2\"}" "\n",
                                                "{\"answer\":\"3\"}" "\n"}, 300ms)));
        EventLog events;
        events.listen(rig.client->connect(ChatMeetingRequestModel{"t", "q", {}, {}}, ChatType::mirel));
        QVERIFY(QTest::qWaitFor([&] { return !events.events.isEmpty(); }, 3000));
        rig.client->disconnect();
        // Checked without returning to the event loop: disconnect() must close the stream before
        // it returns. The second call below then finds nothing left to close.
        QVERIFY(events.closed);
        rig.client->disconnect();
        // The two remaining pieces are due within about 600 ms, so 900 ms would reveal a late one.
        // A disconnect adds neither done nor error.
        QTest::qWait(900);
        QCOMPARE(events.events, QStringList{"{\"answer\":\"1\"}"});
    }

    void disconnectFromInsideAListener()
    {
        SseRig rig;
        // Both answers come in one piece, so the second line can already be waiting when the
        // listener disconnects on the first. The client must look for that between lines, or "2"
        // would be seen as well.
        rig.service.on("POST", "/chat/message-global/stream",
                       Answer::streamed(pieces({"{\"answer\":\"1\"}" "\n" "{\"answer\":\"2\"}" "\n"})));
        auto stream = rig.client->connect(ChatMeetingRequestModel{"t", "q", {}, {}}, ChatType::mirel);
        QStringList seen;
        QObject::connect(stream.get(), &SseStream::received, stream.get(), [&](const SseEvent &e) {
            seen << e.text;
            rig.client->disconnect();
        });
        QVERIFY(QTest::qWaitFor([&] { return stream->isClosed(); }, 3000));
        QTest::qWait(200);
        QCOMPARE(seen, QStringList{"1"});
    }
};


QTEST_GUILESS_MAIN(SseClientTest)
#include "test_sse_client.moc"
