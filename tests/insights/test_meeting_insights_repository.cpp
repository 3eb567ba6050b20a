// The insights repository: the layout conversion as fixture pairs (body in, body out), the shared
// reader's framing rule, the status and trigger failure tables against the fake service, and the
// other operations' requests and failure rules on the wire.
#include "data/repositories/meeting_insights_repository.h"
#include "meetings/meetings_rig.h"
#include "support/await_task.h"

#include <QFile>
#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using fake::Answer;

namespace {

// The base is constructed before the member, so the client exists when the repository is given a
// reference to it.
struct Rig : MeetingsApiRig {
    MeetingInsightsRepositoryImpl insights{*client};
};

// The directory macro has to expand to a string literal, because it is joined to the file name at
// compile time.
Json fixtureCases()
{
    QFile file(QStringLiteral(MIREL_INSIGHTS_FIXTURES "/layout_conversion.json"));
    // Ends the run when the file cannot be opened. An empty result would leave the conversion test
    // without rows and hide that nothing was compared.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("conversion fixtures missing");
    return Json::parse(file.readAll().toStdString());
}

QByteArray bytes(const Json &j) { return QByteArray::fromStdString(j.dump()); }

// Carries no framing, so in the reader test a set frameProvided flag can come from the top-level
// framing alone.
Json meetingRow(const char *id)
{
    return Json{{"id", id}, {"summary", "Weekly sync"}, {"bot_session_id", "sess-1"}};
}

// A generated answer without an "insights" key. Conversion makes two items of it, the executive
// brief first and then the "decisions" section, and several tests use that count of two as proof
// that the conversion ran.
Json generatedBody()
{
    return Json{{"meetingData", meetingRow("m-1")},
                {"executiveBrief", Json::array({"Holds"})},
                {"sections", Json::array({Json{{"id", "decisions"}, {"title", "Decisions"},
                                               {"items", Json::array({Json{{"title", "Ship"}}})}}})}};
}

} // namespace

class MeetingInsightsRepositoryTest : public QObject {
    Q_OBJECT
private slots:
    // One row per case in the fixture file. Each case needs "name", "body" and "expected", since
    // the keys are read without a check; a new case needs no change here.
    void conversionFixturePairs_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected");
        for (const Json &c : fixtureCases())
            QTest::newRow(c["name"].get<std::string>().c_str()) << bytes(c["body"]) << bytes(c["expected"]);
    }
    void conversionFixturePairs()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        Json converted = Json::parse(body.toStdString());
        // Changes its argument, so the body is parsed into a Json of its own first.
        insights::convertGeneratedLayoutInPlace(converted);
        // Both sides are dumped with the same indent, so formatting cannot make them differ, and a
        // mismatch can be read line by line.
        QCOMPARE(QString::fromStdString(converted.dump(1)), QString::fromStdString(Json::parse(expected.toStdString()).dump(1)));
    }

    // The reader works on a copy, reads the converted items and copies a non-empty framing into
    // the meeting record; an empty framing leaves the record's flag as the record reader set it.
    void readerCopiesConvertsAndFrames()
    {
        const Json body = generatedBody();
        const FormattedNewInsightsResponse read = insights::readInsightsAnswer(body);
        // The body had no "insights" before the call and must have none after it. The two variants
        // below are built from the same body and would be spoilt by a reader that converted it in
        // place.
        QVERIFY(!body.contains("insights"));
        QCOMPARE(read.insights.size(), 2);
        QCOMPARE(read.insights[0].id, QStringLiteral("executive_brief"));
        // Index 1 is the "decisions" section, which follows the brief and is read as a list.
        QCOMPARE(read.insights[1].contentTypeEnum(), InsightContentType::list);
        QCOMPARE(read.sections.size(), 1);  // the generated keys are still read
        QVERIFY(!read.meetingData->frameProvided);

        Json framed = body;
        framed["framing"] = Json{{"goal", "Agree on the launch"}};
        const FormattedNewInsightsResponse withFraming = insights::readInsightsAnswer(framed);
        QVERIFY(withFraming.meetingData->frameProvided);
        // Compares the dumped text, so the framing has to arrive in the record unchanged and not
        // just set the flag.
        QCOMPARE(QString::fromStdString(withFraming.meetingData->framing->dump()), QStringLiteral(R"({"goal":"Agree on the launch"})"));

        Json emptyFraming = body;
        // The key is present here but holds nothing, which must count the same as no framing.
        emptyFraming["framing"] = Json::object();
        QVERIFY(!insights::readInsightsAnswer(emptyFraming).meetingData->frameProvided);
        // A top-level array is refused with an exception. The status fetch turns such a body into
        // an Unknown result, as the "[1,2]" answer further down shows.
        QVERIFY_THROWS_EXCEPTION(std::exception, insights::readInsightsAnswer(Json::array()));
    }

    // For a 404 the text in detail.status picks the result; a missing, non-text or unfamiliar
    // status falls back to MeetingNotFound. 403 and 400 have fixed results, and the other statuses
    // tested end as Unknown with the detail text.
    void statusFailureTable_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("404 not started") << 404 << QByteArray(R"({"detail":{"status":"not_started"}})") << "NotStarted";
        // A numeric start time is turned into text, so 1700000000 comes out as "1700000000", and
        // the absent user stays null.
        QTest::newRow("404 in progress, numeric start, no user")
            << 404 << QByteArray(R"({"detail":{"status":"in_progress","started_at":1700000000}})") << R"(InProgress("1700000000", null))";
        QTest::newRow("404 in progress with user")
            << 404 << QByteArray(R"({"detail":{"status":"in_progress","started_at":"t0","user_id":"u-1"}})") << R"(InProgress("t0", "u-1"))";
        QTest::newRow("404 failed keeps the error only")
            << 404 << QByteArray(R"({"detail":{"status":"failed","error":"boom","failed_at":"t1"}})") << R"(Failed("boom"))";
        QTest::newRow("404 failed without error") << 404 << QByteArray(R"({"detail":{"status":"failed"}})") << "Failed(null)";
        // "queued" is a well-formed status that the reader does not know, and it must not be taken
        // for a generation in progress.
        QTest::newRow("404 other status") << 404 << QByteArray(R"({"detail":{"status":"queued"}})") << "MeetingNotFound";
        QTest::newRow("404 detail is text") << 404 << QByteArray(R"({"detail":"Meeting not found"})") << "MeetingNotFound";
        QTest::newRow("404 status not text") << 404 << QByteArray(R"({"detail":{"status":3}})") << "MeetingNotFound";
        QTest::newRow("403") << 403 << QByteArray(R"({"detail":"Not yours"})") << "NotOwner";
        // A 400 is treated like a missing meeting and its detail text is dropped, unlike 401 and
        // 500, which keep theirs.
        QTest::newRow("400") << 400 << QByteArray(R"({"detail":"bad"})") << "MeetingNotFound";
        QTest::newRow("401") << 401 << QByteArray(R"({"detail":"Expired"})") << "Unknown(Expired)";
        QTest::newRow("500") << 500 << QByteArray(R"({"detail":"Server down"})") << "Unknown(Server down)";
    }
    void statusFailureTable()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        Rig rig;
        rig.service.on("GET", "/insights/m-1/solvane", Answer::failure(status, body));
        // The failures come back as values of the result type, so nothing is thrown here. The text
        // form from describe() lets one string column cover every alternative.
        QCOMPARE(describe(await(rig.insights.fetchSolvaneStatus("m-1"))), expected);
    }

    // Success reads through the shared reader; a body that does not read, a dropped connection
    // and a refused id each have their result.
    void statusSuccessAndTransportFailures()
    {
        Rig rig;
        rig.service.on("GET", "/insights/m-1/solvane", Answer::json(bytes(generatedBody())));
        const SolvaneStatusResult ready = await(rig.insights.fetchSolvaneStatus("m-1"));
        QVERIFY(std::holds_alternative<SolvaneStatusReady>(ready));
        // The body has no "insights" key, so two items prove that the answer went through the
        // converting reader.
        QCOMPARE(std::get<SolvaneStatusReady>(ready).insights.insights.size(), 2);

        rig.service.on("GET", "/insights/m-2/solvane", Answer::json("[1,2]"));
        // Checks the prefix alone, which leaves the wording of the message free to change.
        QVERIFY(describe(await(rig.insights.fetchSolvaneStatus("m-2"))).startsWith("Unknown("));

        rig.service.on("GET", "/insights/m-3/solvane", Answer::dropped());
        QCOMPARE(describe(await(rig.insights.fetchSolvaneStatus("m-3"))), QStringLiteral("NetworkError"));

        // Forgets the earlier requests, so the empty list checked below speaks for the ".." id
        // alone.
        rig.service.clearRequests();
        // As a path segment ".." would climb out of "/insights/" and address another route, so the
        // id is refused before a request is sent.
        QCOMPARE(describe(await(rig.insights.fetchSolvaneStatus(".."))), QStringLiteral("MeetingNotFound"));
        QVERIFY(rig.service.requests().isEmpty());

        rig.service.on("GET", "/insights/a/b/solvane", Answer::failure(403)); // routes see the decoded path
        QCOMPARE(describe(await(rig.insights.fetchSolvaneStatus("a/b"))), QStringLiteral("NotOwner"));
        // The slash inside the id has to travel as %2F. Sent as it stands, it would split the id
        // "a/b" into two path segments.
        QCOMPARE(rig.service.requests().last().rawPath, QStringLiteral("/insights/a%2Fb/solvane"));
    }

    // A success status alone means Started, whatever the body holds. A 409 is told apart by
    // detail.status, and 403, 404 and 400 are decided by the status without reading a detail.
    void triggerTable_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // The numeric user id 7 becomes the text "7", the same conversion the status table shows
        // for start times.
        QTest::newRow("202 started") << 202 << QByteArray(R"({"started_at":"t0","user_id":7})") << R"(Started("t0", "7"))";
        // A body that is not an object does not turn an accepted trigger into a failure; both
        // values are just null.
        QTest::newRow("200 not an object") << 200 << QByteArray(R"(["x"])") << "Started(null, null)";
        QTest::newRow("200 null values") << 200 << QByteArray(R"({"started_at":null})") << "Started(null, null)";
        QTest::newRow("409 already generated") << 409 << QByteArray(R"({"detail":{"status":"already_generated"}})") << "AlreadyGenerated";
        QTest::newRow("409 transcript not ready") << 409 << QByteArray(R"({"detail":{"status":"transcript_not_ready"}})") << "TranscriptNotReady";
        QTest::newRow("409 in progress")
            << 409 << QByteArray(R"({"detail":{"status":"in_progress","started_at":"t0","user_id":"u"}})") << R"(InProgress("t0", "u"))";
        // With a plain text detail there is no status to read, so the text itself becomes the
        // message of Unknown.
        QTest::newRow("409 without detail object") << 409 << QByteArray(R"({"detail":"Already running elsewhere"})")
                                                   << "Unknown(Already running elsewhere)";
        QTest::newRow("403") << 403 << QByteArray("{}") << "NotOwner";
        QTest::newRow("404") << 404 << QByteArray("{}") << "MeetingNotFound";
        QTest::newRow("400") << 400 << QByteArray("{}") << "MeetingNotFound";
        QTest::newRow("500") << 500 << QByteArray(R"({"detail":"Server down"})") << "Unknown(Server down)";
    }
    void triggerTable()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        Rig rig;
        rig.service.on("POST", "/insights/m-1/solvane", Answer::json(body, status));
        QCOMPARE(describe(await(rig.insights.triggerSolvane("m-1"))), expected);
        const auto sent = rig.service.requestsTo("POST", "/insights/m-1/solvane");
        // Exactly one POST in every row, failures included, so a refused trigger is not repeated.
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent[0].body.isEmpty());
    }

    // A lost connection has its own result and is not folded into Unknown, so a caller can tell it
    // from a service error.
    void triggerNetworkError()
    {
        Rig rig;
        rig.service.on("POST", "/insights/m-1/solvane", Answer::dropped());
        QCOMPARE(describe(await(rig.insights.triggerSolvane("m-1"))), QStringLiteral("NetworkError"));
    }

    // "/new" for the classic layout, "/solvane" for the generated one; failures throw.
    void fetchInsightsByVersion()
    {
        Rig rig;
        Json classic{{"meetingData", meetingRow("m-1")},
                     {"insights", Json::array({Json{{"id", "summary"}, {"title", "Summary"}, {"contentType", "text/markdown"},
                                                    {"content", Json::array()}, {"evidence", Json::array()}}})}};
        rig.service.on("GET", "/insights/m-1/new", Answer::json(bytes(classic)));
        rig.service.on("GET", "/insights/m-1/solvane", Answer::json(bytes(generatedBody())));
        // Both routes answer for the same meeting, so the first item's id tells which one was
        // asked: "summary" exists in the "/new" body alone, and "executive_brief" comes from
        // converting the "/solvane" one.
        QCOMPARE(await(rig.insights.fetchInsights("m-1", InsightsLayoutVersion::v2)).insights[0].id, QStringLiteral("summary"));
        QCOMPARE(await(rig.insights.fetchInsights("m-1", InsightsLayoutVersion::v3)).insights[0].id, QStringLiteral("executive_brief"));

        rig.service.on("GET", "/insights/m-2/new", Answer::failure(500, R"({"detail":"Server down"})"));
        try {
            await(rig.insights.fetchInsights("m-2", InsightsLayoutVersion::v2));
            // Without this, a call that returned normally would skip the catch block and let the
            // test pass.
            QFAIL("no exception");
        } catch (const ApiException &e) {
            // The message is taken from the "detail" of the error body, and the status code is
            // kept beside it.
            QCOMPARE(e.message(), QStringLiteral("Server down"));
            QCOMPARE(e.statusCode(), 500);
        }
    }

    // Of the five entries in the first row, n2 belongs to another meeting, "junk" is not an object
    // and n4 names no meeting, which leaves A and C.
    void notesFilteredByMeeting_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("filtered, in answer order")
            << QByteArray(R"([{"id":"n1","title":"A","meeting_id":"m-1"},{"id":"n2","title":"B","meeting_id":"m-2"},
                             "junk",{"id":"n3","title":"C","meeting_id":"m-1"},{"id":"n4","title":"D"}])")
            << 200 << QStringList{"A", "C"};
        // The note inside the object would match m-1, but a list is not searched for under a key,
        // so the result is empty.
        QTest::newRow("an object, not a list") << QByteArray(R"({"notes":[{"meeting_id":"m-1"}]})") << 200 << QStringList{};
        // A failed request gives an empty list, unlike fetchInsights, which throws. A caller
        // cannot tell it from a meeting without notes.
        QTest::newRow("failure") << QByteArray(R"({"detail":"x"})") << 500 << QStringList{};
    }
    void notesFilteredByMeeting()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QStringList, titles);
        Rig rig;
        rig.service.on("GET", "/notes/", Answer::json(answer, status));
        QStringList got;
        for (const NoteData &n : await(rig.insights.fetchMeetingNotes("m-1")))
            got << n.title;
        QCOMPARE(got, titles);
    }

    // Anything but a readable total counts as 0, a failed request included, so 0 does not prove
    // that the meeting has no files.
    void fileCount_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("count");
        // The documents list is empty here, so the 3 can come from "total" alone.
        QTest::newRow("total") << QByteArray(R"({"documents":[],"total":3})") << 200 << 3;
        QTest::newRow("no total") << QByteArray(R"({"documents":[]})") << 200 << 0;
        QTest::newRow("not an object") << QByteArray("[]") << 200 << 0;
        QTest::newRow("failure") << QByteArray("{}") << 404 << 0;
    }
    void fileCount()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(int, count);
        Rig rig;
        rig.service.on("GET", "/documents/meeting/m-1", Answer::json(answer, status));
        QCOMPARE(await(rig.insights.fetchFileCount("m-1")), count);
    }

    // Both operations report a refusal through their return value and do not throw: a false for
    // the title, an unsuccessful result for the edit.
    void titleAndEditRequests()
    {
        Rig rig;
        rig.service.on("PUT", "/meetings/m-1", Answer::json("{}"));
        rig.service.on("PUT", "/meetings/m-2", Answer::failure(500));
        QVERIFY(await(rig.insights.updateMeetingTitle("m-1", "Renamed")));
        QVERIFY(!await(rig.insights.updateMeetingTitle("m-2", "Renamed")));
        // The exact bytes are compared, so the rename may send the title and no other field.
        QCOMPARE(rig.service.requestsTo("PUT", "/meetings/m-1")[0].body, QByteArray(R"({"title":"Renamed"})"));

        rig.service.on("PATCH", "/insights/m-1/edit", Answer::json(R"({"success":true})"));
        InsightsEdit edit;
        edit.narrative = Json("New story");
        edit.executiveBrief = Json::array({"One"});
        QVERIFY(await(rig.insights.editInsights("m-1", edit)).isSuccess());
        // Two fields of the edit were set and just these two are sent, narrative first. The
        // comparison is by bytes, so a changed key order or an added null for an unset field would
        // fail it.
        QCOMPARE(rig.service.requestsTo("PATCH", "/insights/m-1/edit")[0].body,
                 QByteArray(R"({"narrative":"New story","executiveBrief":["One"]})"));
        rig.service.on("PATCH", "/insights/m-2/edit", Answer::failure(400, R"({"detail":"no"})"));
        QVERIFY(!await(rig.insights.editInsights("m-2", edit)).isSuccess());
    }
};

// The awaited requests need an event loop but no window, so a core application is enough.
QTEST_GUILESS_MAIN(MeetingInsightsRepositoryTest)
#include "test_meeting_insights_repository.moc"
