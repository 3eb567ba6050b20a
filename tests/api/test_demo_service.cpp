// The demo data of the fake service: every route answers with a body that mirel-wire reads as its
// record (so the client's records and the fake cannot drift apart), and the state that flows need.
#include "api_rig.h"
#include "data/datasource/remote/meeting_api.h"
#include "tools/fake_service/upload_socket.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QWebSocket>

using namespace mirel;
using namespace mirel::test;

namespace {

// Checks the demo routes over real HTTP: a test starts a FakeService, installs the routes, then
// sends requests either raw through send() or, where the app's own call matters, through the
// client functions of an ApiRig. Bodies come back as JSON and are compared directly or handed to
// the separate mirel-wire program by wireRead(), which answers an empty string for success. Tests
// build their own service because several of them delete, edit or end things, and the expected
// values assume untouched demo data. Within a test the calls depend on their order, since later
// requests read the state that earlier ones left.
struct Reply {
    int status = 0;
    QByteArray body;
};

// Blocks until the answer is in, so a test can issue requests one after another and rely on their
// effects. The body is left out for GET; other methods, DELETE included, carry "{}" unless the
// caller passes something else.
Reply send(fake::FakeService &service, const QByteArray &method, const QString &path, const QString &query,
           const QByteArray &body = "{}", const QByteArray &contentType = "application/json")
{
    QNetworkAccessManager network;
    QUrl url = service.baseUrl();
    // This replaces the whole path of the base address. A '?' in it would be encoded as part of
    // the path, which is why the query is a separate argument.
    url.setPath(path);
    if (!query.isEmpty())
        url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", QByteArray("Bearer ") + fake::kDemoAccessToken);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply *reply = method == "GET" ? network.get(request) : network.sendCustomRequest(request, method, body);
    // The wait keeps the event loop running, without which the reply could not finish. After five
    // seconds the whole test program is aborted, because no caller could go on without an answer.
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
        qFatal("no answer");
    // With no HTTP status, as after a failed connection, the attribute is an invalid variant and
    // the status becomes 0, which fails the callers' status checks. The body is copied out before
    // the reply is deleted.
    Reply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    delete reply;
    return out;
}

// Runs `mirel-wire read <record> -` on `json`; answers its stderr, empty when the read succeeded.
QString wireRead(const QString &record, const Json &json)
{
    QProcess p;
    p.start(QStringLiteral(MIREL_WIRE_TOOL), {"read", record, "-"});
    p.write(QByteArray::fromStdString(json.dump()));
    // Marks the end of the input once the buffered JSON is written; a tool that reads standard
    // input to its end would otherwise wait until the timeout.
    p.closeWriteChannel();
    // Also false when the program could not be started, so a wrong tool path shows up with this
    // same text.
    if (!p.waitForFinished(10000))
        return "mirel-wire did not finish";
    // The exit code is appended so that a failure which printed nothing still gives a text that is
    // not empty, and so is not taken for success.
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError()) + " (exit " + QString::number(p.exitCode()) + ")";
}

// An entry without an id gives an empty string instead of an exception, so the result has as many
// entries as the list.
QStringList ids(const Json &list)
{
    QStringList out;
    for (const auto &m : list)
        out << QString::fromStdString(m.value("id", std::string()));
    return out;
}

} // namespace

class DemoServiceTest : public QObject {
    Q_OBJECT
private slots:
    // The rows come from the service's own route table, so a route added there is covered here
    // without a new row.
    void everyRouteReadsAsItsRecord_data()
    {
        QTest::addColumn<QByteArray>("method");
        // The concrete sample path to request; the row name shows the route's pattern instead.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        // Four forms are understood: empty for plain JSON, "Name" for the whole body, "Name@key"
        // for one member, and "Name[]@key" for a list whose elements are read one by one.
        QTest::addColumn<QString>("record");
        // Routes without a sample body get a small object with a title, a name and a query.
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("sentType");
        for (const auto &route : fake::demoRoutes())
            QTest::newRow(qPrintable(route.method + ' ' + route.pattern + (route.sampleQuery.isEmpty() ? "" : "?" + route.sampleQuery)))
                << route.method << route.samplePath << route.sampleQuery << route.record
                << (route.sampleBody.isEmpty() ? QByteArray(R"({"title":"T","name":"N","query":"q"})") : route.sampleBody)
                << (route.sampleContentType.isEmpty() ? QByteArray("application/json") : route.sampleContentType);
    }
    void everyRouteReadsAsItsRecord()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QString, record);
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, sentType);
        fake::FakeService service;
        QVERIFY(service.start());
        fake::installDemoRoutes(service);
        const Reply reply = send(service, method, path, query, sent, sentType);
        QVERIFY2(reply.status >= 200 && reply.status <= 299, qPrintable(QString::number(reply.status) + reply.body));
        if (path.startsWith(QLatin1String("/media/"))) { // the demo recordings are WAV files
            QVERIFY(reply.body.startsWith("RIFF"));
            return;
        }
        // Lines are parsed one at a time, so JSON spread over several lines would fail. Blank
        // lines are skipped only for paths ending in "/stream"; elsewhere an empty body splits
        // into one blank line, which does not parse and fails the row.
        if (record.isEmpty()) {
            // Plain JSON, or one JSON object per line for the chat stream.
            for (const QByteArray &line : reply.body.split('\n'))
                if (!line.trimmed().isEmpty() || !path.endsWith("/stream"))
                    QVERIFY2(!Json::parse(line.toStdString(), nullptr, false).is_discarded(), line.constData());
            return;
        }
        const Json body = Json::parse(reply.body.toStdString());
        // Splits the record name from the member. With "Item[]@items", at is 6, the key is
        // "items", left(6) is "Item[]" and left(4), without the brackets, is "Item".
        const qsizetype at = record.indexOf('@');
        if (at < 0) {
            const QString error = wireRead(record, body);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            return;
        }
        const std::string key = record.mid(at + 1).toStdString();
        // Must come before the lookups below: body is const, and indexing a const object with an
        // absent key is undefined.
        QVERIFY(body.contains(key));
        if (record.left(at).endsWith("[]")) {
            // An empty list would pass the loop without a single element having been read.
            QVERIFY(!body[key].empty());
            for (const Json &element : body[key]) {
                const QString error = wireRead(record.left(at - 2), element);
                QVERIFY2(error.isEmpty(), qPrintable(error));
            }
        } else {
            const QString error = wireRead(record.left(at), body[key]);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
    }

    // The onboarding languages carry both names, so the pages label them "Deutsch - German"
    // rather than "- German".
    void onboardingLanguagesHaveBothNames()
    {
        fake::FakeService service;
        QVERIFY(service.start());
        fake::installDemoRoutes(service);
        const Json languages = Json::parse(send(service, "GET", "/authentication/onboarding-languages", {}).body.toStdString());
        QVERIFY(languages.is_array() && languages.size() > 1);
        for (const Json &language : languages) {
            // A missing key and an empty string fail alike; the message prints the whole entry so
            // that the culprit can be found.
            QVERIFY2(!language.value("english", std::string()).empty(), language.dump().c_str());
            QVERIFY2(!language.value("native", std::string()).empty(), language.dump().c_str());
        }
    }

    // The five named bodies must parse as objects, whatever their keys hold, while the plain text
    // one is compared byte for byte because it is not JSON at all.
    void errorBodiesAreJsonOrText()
    {
        for (const char *name : {"detail_text", "detail_array", "message_number", "message_blank", "no_known_key"})
            QVERIFY(Json::parse(fake::demoErrorBody(name).toStdString()).is_object());
        QCOMPARE(fake::demoErrorBody("plain_text"), QByteArray("Service temporarily unavailable"));
    }

    void bearerIsRequired()
    {
        fake::FakeService service;
        QVERIFY(service.start());
        fake::installDemoRoutes(service);
        QNetworkAccessManager network;
        // Built by hand because send() attaches the bearer to its requests.
        QNetworkReply *reply = network.get(QNetworkRequest(service.baseUrl().resolved(QUrl("/meetings/ongoing"))));
        QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, 5000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
        delete reply;
    }

    void deletedMeetingLeavesTheLists()
    {
        fake::FakeService service;
        QVERIFY(service.start());
        fake::installDemoRoutes(service);
        QCOMPARE(send(service, "DELETE", "/meetings/demo-meeting-2", {}).status, 200);
        QCOMPARE(send(service, "GET", "/meetings/demo-meeting-2", {}).status, 404);
        // A second delete must answer 404 as well, so deleting is not silently repeatable.
        QCOMPARE(send(service, "DELETE", "/meetings/demo-meeting-2", {}).status, 404);
        // The large limit keeps the checks below from depending on which page a meeting falls on.
        const Json recent = Json::parse(send(service, "GET", "/meetings/recent", "page=1&limit=100").body.toStdString());
        const QStringList listed = ids(recent["meetings"]);
        QVERIFY(!listed.contains("demo-meeting-2"));
        // The neighbours must still be there; otherwise an empty list would satisfy the check
        // above.
        QVERIFY(listed.contains("demo-meeting-1") && listed.contains("demo-meeting-3"));
        const Json inSpace = Json::parse(send(service, "GET", "/spaces/demo-space-2/meetings", {}).body.toStdString());
        QVERIFY(inSpace["meetings"].empty());
    }

    // Shared meetings are redeemed by the share id the app's own API function sends.
    void sharedMeetingByShareId_data()
    {
        QTest::addColumn<QString>("shareId");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("answer"); // members the answer must hold, as JSON
        const QString notFound = R"({"detail":"Shared meeting not found"})";
        // A share id is "share-" followed by the meeting id.
        QTest::newRow("past meeting") << "share-demo-meeting-2" << 200 << R"({"meeting_id":"demo-meeting-2","share_id":"share-demo-meeting-2"})";
        QTest::newRow("ongoing meeting") << "share-demo-meeting-live" << 200 << R"({"meeting_id":"demo-meeting-live"})";
        // This id answers with "meetingId" in place of "meeting_id", so both spellings reach the
        // client.
        QTest::newRow("camel-case key") << "share-camel" << 200 << R"({"meetingId":"demo-meeting-1"})";
        // The blank id arrives unchanged with status 200; judging it is left to whoever reads the
        // answer.
        QTest::newRow("blank meeting id") << "share-blank" << 200 << R"({"meeting_id":"  "})";
        QTest::newRow("meeting that does not exist") << "share-demo-meeting-9" << 404 << notFound;
        QTest::newRow("prefix only") << "share-" << 404 << notFound;
        QTest::newRow("not a share id") << "demo-meeting-1" << 404 << notFound;
        QTest::newRow("case matters") << "SHARE-demo-meeting-1" << 404 << notFound;
        QTest::newRow("empty") << "" << 404 << notFound;
    }
    void sharedMeetingByShareId()
    {
        QFETCH(QString, shareId);
        QFETCH(int, status);
        QFETCH(QString, answer);
        ApiRig rig;
        const RestCallback cb = await(accessSharedMeeting(rig.api(), shareId));
        QCOMPARE(cb.statusCode, status);
        QCOMPARE(cb.success, status == 200);
        const Json expected = Json::parse(answer.toStdString());
        // Only the listed members are compared, so the answer may hold more than the row names.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(cb.data.contains(it.key()) && cb.data[it.key()] == it.value(), cb.data.dump().c_str());
        // The two booleans add up to 1 only when exactly one spelling is present; an answer with
        // both or neither fails.
        if (status == 200)
            QCOMPARE(cb.data.contains("meeting_id") + cb.data.contains("meetingId"), 1);
        // The id travels in the JSON body exactly as given, even when empty, where the body is
        // {"share_id":""}.
        QCOMPARE(rig.last().body, QByteArray::fromStdString(Json{{"share_id", shareId.toStdString()}}.dump()));
    }

    // The share id the share-link route hands out redeems, until the meeting is deleted.
    void sharedMeetingGoneWithItsMeeting()
    {
        ApiRig rig;
        const RestCallback link = await(createMeetingShareLink(rig.api(), "demo-meeting-3"));
        // If the link answer lacks the id, this becomes an empty string, the redeeming call gets
        // 404, and the comparison of the meeting id below fails.
        const QString shareId = QString::fromStdString(link.data.value("share_id", std::string()));
        const RestCallback shared = await(accessSharedMeeting(rig.api(), shareId));
        QCOMPARE(shared.data.value("meeting_id", std::string()), std::string("demo-meeting-3"));
        QCOMPARE(await(rig.rest->request(URLCommon::URL_DELETE_MEETING, {{"meeting_id", "demo-meeting-3"}})).statusCode, 200);
        QCOMPARE(await(accessSharedMeeting(rig.api(), shareId)).statusCode, 404);
    }

    // Insight edits are merged into the stored insights as the service does: an edited section,
    // found by its id, takes the fields the edit carries and keeps the rest; the other sections
    // stay; an unknown id changes nothing; a later edit of a section lays over the earlier one.
    // Both bodies still read as their record.
    void insightEditsMergeBySection_data()
    {
        QTest::addColumn<QString>("meeting");
        QTest::addColumn<QString>("read");    // the body read back
        QTest::addColumn<QByteArrayList>("edits");
        QTest::addColumn<QByteArray>("expected"); // {"<JSON pointer>": value, ...}
        // The edit touches index 1 only. The title it does not carry survives, and the sections at
        // 0, 2 and 4 keep their places.
        QTest::newRow("classic list section")
            << "demo-meeting-1" << "/new"
            << QByteArrayList{R"({"insights":[{"id":"action_items","content":[{"text":"Ship it","attributes":{"owner":"Sam"}}]}]})"}
            << QByteArray(R"({"/insights/0/id":"summary","/insights/1/title":"Action items",
                              "/insights/1/content":[{"text":"Ship it","attributes":{"owner":"Sam"}}],
                              "/insights/2/id":"risks","/insights/4/id":"talking_points"})");
        QTest::newRow("classic, an unknown section")
            << "demo-meeting-1" << "/new" << QByteArrayList{R"({"insights":[{"id":"nope","content":[]}]})"}
            << QByteArray(R"({"/insights/1/id":"action_items","/insights/4/id":"talking_points"})");
        // The first edit sets title and content, the second only content: the title "Open risks"
        // stays, while the content becomes [B] and not [A, B], since a carried field is replaced
        // whole.
        QTest::newRow("classic, two edits of one section")
            << "demo-meeting-1" << "/new"
            << QByteArrayList{R"({"insights":[{"id":"risks","title":"Open risks","content":[{"text":"A"}]}]})",
                              R"({"insights":[{"id":"risks","content":[{"text":"B"}]}]})"}
            << QByteArray(R"({"/insights/2/title":"Open risks","/insights/2/content":[{"text":"B"}]})");
        // This meeting keeps its content in sections and a narrative, and its insights list must
        // stay empty. The edited section keeps its label "Risks" and its place at index 1.
        QTest::newRow("generated sections and narrative")
            << "demo-recent-01" << "/solvane"
            << QByteArrayList{R"({"sections":[{"id":"risks","items":[{"title":"Late press kit"}]}],"narrative":"N"})"}
            << QByteArray(R"({"/sections/0/id":"action_items","/sections/1/label":"Risks",
                              "/sections/1/items":[{"title":"Late press kit"}],"/sections/2/id":"decisions",
                              "/narrative":"N","/insights":[]})");
    }
    void insightEditsMergeBySection()
    {
        QFETCH(QString, meeting);
        QFETCH(QString, read);
        QFETCH(QByteArrayList, edits);
        QFETCH(QByteArray, expected);
        fake::FakeService service;
        QVERIFY(service.start());
        fake::installDemoRoutes(service);
        // Sent in the order of the row, which the case with two edits of one section relies on.
        for (const QByteArray &edit : edits)
            QCOMPARE(send(service, "PATCH", "/insights/" + meeting + "/edit", {}, edit).status, 200);
        const Reply reply = send(service, "GET", "/insights/" + meeting + read, {});
        QCOMPARE(reply.status, 200);
        const Json body = Json::parse(reply.body.toStdString());
        const Json wanted = Json::parse(expected.toStdString());
        // An absent pointer yields null, which differs from the expected values in the rows, so a
        // missing member fails instead of throwing.
        for (const auto &[pointer, value] : wanted.items())
            QVERIFY2(body.value(Json::json_pointer(pointer), Json()) == value, qPrintable(QString::fromStdString(pointer)));
        const QString error = wireRead("FormattedNewInsightsResponse", body);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // No meeting until the session's end message reached the upload socket (the app asks again);
    // then one meeting, the same for every later call.
    void endedRecordingBecomesAMeeting()
    {
        fake::FakeService service;
        QVERIFY(service.start());
        fake::installDemoRoutes(service);
        const auto end = [&service] {
            return Json::parse(send(service, "POST", "/audio/end", {}, R"({"session_id":"s-9"})").body.toStdString());
        };
        const Json early = end();
        // Success does not mean that a meeting exists yet: the call succeeds with a null id.
        QVERIFY(early["success"].get<bool>());
        QVERIFY(early["meeting_id"].is_null());

        QWebSocket socket;
        // The session id in the query has to match the one that end() posts, or the two would
        // concern different sessions.
        socket.open(QUrl(service.socketUrl().toString() + QLatin1String(fake::FakeUploadSocket::kPath)
                         + QStringLiteral("?session_id=s-9&type=create&token=") + service.accessToken()));
        QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
        // An open socket is not enough; the id stays null until the end message.
        QVERIFY(end()["meeting_id"].is_null());
        socket.sendTextMessage(QStringLiteral(R"({"type":"end","id":"s-9","title":"T","device_type":"android"})"));
        // Sending returns before the service has read the message. Without this wait the next call
        // could still find no meeting.
        QTRY_VERIFY(!service.uploadSocket().session(QStringLiteral("s-9"))->ends.isEmpty());

        const Json ended = end();
        const QString id = QString::fromStdString(ended["meeting_id"].get<std::string>());
        QVERIFY(!id.isEmpty());
        // Repeating the call must not create a second meeting.
        QCOMPARE(end()["meeting_id"], ended["meeting_id"]);
        QCOMPARE(send(service, "GET", "/meetings/" + id, {}).status, 200);
        QCOMPARE(send(service, "GET", "/meetings/" + id + "/transcripts", {}).status, 200);
    }
};

// Networking and child processes need an application object with an event loop, but no display.
QTEST_GUILESS_MAIN(DemoServiceTest)
#include "test_demo_service.moc"
