// The spaces repository against the fake service: for every operation the method, path and query
// on the wire, what its answer reads as, and its failure rule (a thrown ApiException, the client's
// result unopened, or false). Ids travel as one encoded segment; the multipart upload is read back
// part by part; the demo service stores an upload and lists it.
#include "spaces_rig.h"
#include "support/await_task.h"
#include "tools/fake_service/demo_routes.h"
#include "tools/fake_service/fake_scripts.h"

#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using fake::Answer;

namespace {

// The key must be present and hold a string: args is const, so the subscript cannot add a missing
// entry. A new row therefore has to give each key its operation reads.
QString text(const Json &args, const char *key) { return QString::fromStdString(args[key].get<std::string>()); }

// An absent key means "not given", which is not the same as an empty string. The row "recent
// without a space" leaves "space" out and expects a query with no space_id at all.
std::optional<QString> optionalText(const Json &args, const char *key)
{
    if (!args.contains(key))
        return std::nullopt;
    return text(args, key);
}

// The id argument is a callable that turns one element into a QString, so one helper serves lists
// of values and of pointers. Order and duplicates are kept, and an empty list reads "[]".
template <class List, class Id>
QString idsOf(const List &list, Id id)
{
    QStringList out;
    for (const auto &item : list)
        out << id(item);
    return '[' + out.join(',') + ']';
}

// The total is the answer's own number, not the length of the list, so the two can differ. A
// document read without an id shows as "?".
QString documents(const SpaceDocumentsResponse &r)
{
    return "ok " + idsOf(r.documents, [](const SpaceDocument &d) { return d.documentId.value_or("?"); }) + " total "
        + QString::number(r.total);
}

// Call it only after isSuccess() has said no, because failure() is dereferenced unchecked. A
// failure that carries no HTTP status prints 0, as in "failure NetworkException 0".
template <class T>
QString failureOf(const ApiResult<T> &result)
{
    const ApiException &e = result.failure()->exception;
    return QStringLiteral("failure %1 %2").arg(e.kindName()).arg(e.statusCode().value_or(0));
}

// Runs one operation by name: "ok <what it read>", "true"/"false", "result ..."/"failure <kind>
// <status>" for the operations that answer the client's result, or "throws <kind> <status>".
QString run(SpacesRepository &repo, const QString &op, const Json &args)
{
    // Each await stays inside the try so that a thrown ApiException becomes text. "throws" and
    // "failure" are kept apart on purpose: an operation that starts throwing where it used to
    // return a failure changes its line and fails its rows.
    try {
        if (op == "fetchSpaceById")
            return "ok " + await(repo.fetchSpaceById(text(args, "id"))).name.value_or("?");
        if (op == "getSpaceOverview") {
            const SpaceOverviewResponse o = await(repo.getSpaceOverview(text(args, "id")));
            // Missing lists are a valid answer and get their own wording, so they cannot be
            // mistaken for lists that are present but empty, which count as 0.
            if (!o.spaceOverview)
                return "ok " + o.id + " no lists";
            const SpaceOverviewPayload &p = *o.spaceOverview;
            // Each arg call fills the lowest-numbered marker left in the whole string, including
            // text already filled in. An id in a row must therefore not contain something like
            // "%2", or a later count would land inside it.
            return QStringLiteral("ok %1 board %2 decisions %3 risks %4 recent %5")
                .arg(o.id)
                .arg(p.executionBoard.size())
                .arg(p.decisions.size())
                .arg(p.risksOpenQuestions.size())
                .arg(p.recentMeetings.size());
        }
        if (op == "fetchDocumentsBySpaceId")
            return documents(await(repo.fetchDocumentsBySpaceId(text(args, "id"))));
        if (op == "fetchDocumentsByMeetingId")
            return documents(await(repo.fetchDocumentsByMeetingId(text(args, "id"))));
        if (op == "deleteDocument")
            return "ok " + await(repo.deleteDocument(text(args, "id"))).documentId.value_or("?");
        if (op == "fetchSpaces") {
            // The requested page goes out in the query, while the page printed below comes from
            // the answer. A page number or page count the answer leaves out prints as -1.
            const SpacesResponse r = await(repo.fetchSpaces(args["page"].get<int>()));
            return "ok " + idsOf(r.spaces, [](const SpacePtr &s) { return s->id.value_or("?"); }) + " page "
                + QString::number(r.page.value_or(-1)) + " of " + QString::number(r.totalPages.value_or(-1));
        }
        if (op == "deleteSpaceById") {
            const ApiResult<SpaceDeleteResponse> r = await(repo.deleteSpaceById(text(args, "id")));
            // Failures come back as a value here, so the result has to be opened before its data
            // is used.
            if (!r.isSuccess())
                return failureOf(r);
            // The request succeeding and the service agreeing are two things: a 200 with
            // "success":false prints "result success 0". A missing field also prints 0, since
            // arg() writes a bool as 1 or 0.
            return QStringLiteral("result success %1").arg(r.success()->data.success.value_or(false));
        }
        if (op == "fetchMeetingsFromSpace") {
            // The optional is empty when the service answers with no body, which the row with a
            // bare "200" expects as "ok nothing". Failures of this operation are thrown, so an
            // empty optional does not stand for one.
            const std::optional<MeetingsListResponse> r = await(repo.fetchMeetingsFromSpace(text(args, "id")));
            if (!r)
                return QStringLiteral("ok nothing");
            return "ok " + idsOf(r->meetings, [](const RecentMeetingOverview &m) { return m.id; }) + " of "
                + QString::number(r->totalMeetings);
        }
        if (op == "fetchRecentMeetings") {
            // The printed page is the one the answer names: "recent without a space" asks for page
            // 1, gets a body saying page 2, and expects "page 2 of 4".
            const UpcomingMeetingListResponse r =
                await(repo.fetchRecentMeetings(args["page"].get<int>(), optionalText(args, "space")));
            return "ok " + idsOf(r.meetings, [](const UpcomingMeetingItem &m) { return m.id; }) + " page "
                + QString::number(r.page) + " of " + QString::number(r.totalPages);
        }
        if (op == "searchMeetings") {
            const MeetingSearchResponse r = await(repo.searchMeetings(text(args, "term")));
            // The summary is printed next to the id because the hit's "title" in the JSON is
            // expected to arrive there: title "Q3 plan" on m1 reads "m1:Q3 plan".
            return "ok " + idsOf(r.results, [](const UpcomingMeetingItem &m) { return m.id + ':' + m.summary.value_or("?"); });
        }
        if (op == "pushMeetingsToSpace") {
            QStringList ids;
            for (const auto &id : args["ids"])
                ids << QString::fromStdString(id.get<std::string>());
            // Only a bool comes back, so a refusal, a lost connection and an id that may not be
            // sent all read "false". An exception escaping from this operation would print "throws
            // ..." instead and fail the row.
            return await(repo.pushMeetingsToSpace(ids, text(args, "space"))) ? "true" : "false";
        }
        if (op == "removeMeetingFromSpace") {
            const ApiResult<SpaceDetailResponse> r =
                await(repo.removeMeetingFromSpace(text(args, "meeting"), text(args, "space")));
            if (!r.isSuccess())
                return failureOf(r);
            // An answer without meeting ids is treated like an empty list and leaves nothing after
            // "result ".
            return "result " + r.success()->data.meetingIds.value_or(QStringList()).join(',');
        }
    } catch (const ApiException &e) {
        // Status 0 stands for an exception without an HTTP status, such as a lost connection or a
        // body that does not read.
        return QStringLiteral("throws %1 %2").arg(e.kindName()).arg(e.statusCode().value_or(0));
    }
    // A misspelt operation name in a row aborts the whole program instead of failing that row.
    // qFatal does not return, which is why no value is returned after it.
    qFatal("unknown operation");
}

// The query as the service reads a form-encoded one ("+" is a blank), pairs in order.
QString decodedQuery(const fake::RecordedRequest &r)
{
    // The query is taken fully encoded so that the split below sees only real separators; an
    // ampersand inside a value is still "%26" at that point.
    const QString encoded = r.query.query(QUrl::FullyEncoded);
    if (encoded.isEmpty())
        return {};
    QStringList pairs;
    for (const QString &pair : encoded.split('&')) {
        QByteArray raw = pair.toUtf8();
        // Plus signs are turned into blanks before the percent escapes are decoded. In the other
        // order a "%2B" would first become "+" and then a blank, and the search term "co+1" would
        // read "co 1".
        raw.replace('+', ' ');
        pairs << QUrl::fromPercentEncoding(raw);
    }
    return pairs.join('&');
}

// A part with a file name prints that name instead of its content, so binary bytes never enter the
// compared text; the upload test compares them separately. Example: "source_type=space meeting_id=
// space_id=s1 file=file plan.pdf".
QString partsOf(const QList<fake::MultipartPart> &parts)
{
    QStringList out;
    for (const auto &p : parts)
        out << QString::fromUtf8(p.name) + '=' + (p.fileName ? "file " + QString::fromUtf8(*p.fileName) : QString::fromUtf8(p.body));
    return out.join(' ');
}

} // namespace

// Each test function builds its own rig, and a data-driven one builds a fresh rig for each row, so
// recorded requests and prepared answers do not carry over. Counts such as "exactly one request"
// depend on that.
class SpacesRepositoryTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before operations() and then runs that function once for each row. The
    // column names here must match the QFETCH names there.
    void operations_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("answer"); // "<status> <body>", "<status>" for an empty body, or "drop"
        QTest::addColumn<QString>("method"); // empty: no request may leave
        QTest::addColumn<QString>("path");   // as sent, percent escapes kept
        QTest::addColumn<QString>("query");  // decoded
        QTest::addColumn<QString>("result");
        // The values are streamed in the order the columns were added, and each const char pointer
        // is stored as a QString. A new column has to be added in the same position in the column
        // list, the parameters and the stream.
        auto row = [](const char *name, const char *op, const char *args, const char *answer, const char *method,
                      const char *path, const char *query, const char *result) {
            QTest::newRow(name) << op << args << answer << method << path << query << result;
        };
        const char *notFound = R"(404 {"detail":"Not found"})";
        // ---- one space ----
        row("space", "fetchSpaceById", R"({"id":"s1"})", R"(200 {"id":"s1","name":"Launch"})", "GET", "/spaces/s1", "",
            "ok Launch");
        // All three special characters must be escaped: a bare "/" would add a path segment and a
        // bare "?" would start the query. Hence "a/b c?d" is expected as "a%2Fb%20c%3Fd".
        row("space id is one segment", "fetchSpaceById", R"({"id":"a/b c?d"})", R"(200 {"id":"x","name":"Odd"})", "GET",
            "/spaces/a%2Fb%20c%3Fd", "", "ok Odd");
        row("space not found throws", "fetchSpaceById", R"({"id":"gone"})", notFound, "GET", "/spaces/gone", "",
            "throws BadRequestException 404");
        // The answer is a 200, yet the name is a number where text is needed. The expected status
        // is 0, not 200, because the failure lies in reading the body.
        row("space that does not read throws", "fetchSpaceById", R"({"id":"s1"})", R"(200 {"id":"s1","name":5})", "GET",
            "/spaces/s1", "", "throws UnknownException 0");
        // Escaping cannot protect an id of "." or "..": dots are unreserved in URLs, and such a
        // segment is resolved as a step in the path. The id is refused before sending, so method
        // and path are empty and the prepared "200 {}" must stay unused.
        row("space of a dot id never leaves", "fetchSpaceById", R"({"id":".."})", "200 {}", "", "", "",
            "throws BadRequestException 0");
        // ---- overview, both shapes ----
        row("overview with its lists", "getSpaceOverview", R"({"id":"s1"})",
            R"(200 {"id":"s1","space_overview":{"execution_board":[{"title":"a"},{"title":"b"}],"decisions":[{"title":"d"}],"risks_open_questions":[],"recent_meetings":[{"id":"m1"}]}})",
            "GET", "/spaces/s1/overview", "", "ok s1 board 2 decisions 1 risks 0 recent 1");
        // The "space_overview" key is absent here, while the row above has it with an empty risks
        // list. The first reads "no lists", the second "risks 0".
        row("overview without lists", "getSpaceOverview", R"({"id":"s2"})",
            R"(200 {"id":"s2","name":"Customers","space_moment":{"momentum_bar":40}})", "GET", "/spaces/s2/overview", "",
            "ok s2 no lists");
        row("overview failure throws", "getSpaceOverview", R"({"id":"s1"})", R"(500 {"detail":"boom"})", "GET",
            "/spaces/s1/overview", "", "throws ServerException 500");
        row("overview id encoded", "getSpaceOverview", R"({"id":"s/1"})", R"(200 {"id":"s/1"})", "GET",
            "/spaces/s%2F1/overview", "", "ok s/1 no lists");
        // ---- documents ----
        const char *docs = R"(200 {"documents":[{"document_id":"d1","filename":"a.pdf"},{"document_id":"d2"}],"total":2})";
        row("documents of a space", "fetchDocumentsBySpaceId", R"({"id":"s1"})", docs, "GET", "/documents/space/s1", "",
            "ok [d1,d2] total 2");
        // Only an id that is nothing but dots is refused. Here the slash is escaped, so "..%2Fx"
        // is one ordinary segment and is sent.
        row("documents of a space, id encoded", "fetchDocumentsBySpaceId", R"({"id":"../x"})", docs, "GET",
            "/documents/space/..%2Fx", "", "ok [d1,d2] total 2");
        row("documents of a space offline", "fetchDocumentsBySpaceId", R"({"id":"s1"})", "drop", "GET",
            "/documents/space/s1", "", "throws NetworkException 0");
        // The body has no "total", and the expected result fixes the default at 0.
        row("documents of a meeting", "fetchDocumentsByMeetingId", R"({"id":"m1"})", R"(200 {"documents":[]})", "GET",
            "/documents/meeting/m1", "", "ok [] total 0");
        row("documents of a meeting that do not read", "fetchDocumentsByMeetingId", R"({"id":"m1"})",
            R"(200 {"documents":{"document_id":"d1"}})", "GET", "/documents/meeting/m1", "", "throws UnknownException 0");
        // With an empty id the path would end at "/documents/meeting/", which names no meeting, so
        // the call must fail before anything is sent.
        row("documents of an empty meeting id never leave", "fetchDocumentsByMeetingId", R"({"id":""})", "200 {}", "", "",
            "", "throws BadRequestException 0");
        row("delete a document", "deleteDocument", R"({"id":"d 1"})", R"(200 {"message":"Deleted","document_id":"d 1"})",
            "DELETE", "/documents/d%201", "", "ok d 1");
        row("delete a document refused", "deleteDocument", R"({"id":"d1"})", R"(403 {"detail":"Not yours"})", "DELETE",
            "/documents/d1", "", "throws UnauthorisedException 403");
        // ---- spaces pages and deleting a space ----
        row("spaces page 2", "fetchSpaces", R"({"page":2})",
            R"(200 {"spaces":[{"id":"s3"}],"page":2,"limit":20,"total_pages":3,"total_spaces":41})", "GET", "/spaces/",
            "page=2&limit=20", "ok [s3] page 2 of 3");
        // The arguments give only the page; the limit of 20 is added by the repository and is part
        // of what is checked. A 401 maps to the same kind as the 403 above, and only the status
        // tells them apart.
        row("spaces failure throws", "fetchSpaces", R"({"page":1})", R"(401 {"detail":"Not authenticated"})", "GET",
            "/spaces/", "page=1&limit=20", "throws UnauthorisedException 401");
        row("delete a space", "deleteSpaceById", R"({"id":"s1"})", R"(200 {"success":true,"space_id":"s1"})", "DELETE",
            "/spaces/s1", "", "result success 1");
        // A refusal inside a 200 answer is still a successful result; the caller has to look at
        // the field.
        row("delete a space, the service says no", "deleteSpaceById", R"({"id":"s1"})", R"(200 {"success":false})",
            "DELETE", "/spaces/s1", "", "result success 0");
        // The same 404 makes fetchSpaceById throw. Here it must come back unopened as the client's
        // failure, so callers of the two need different error handling.
        row("delete a space refused is the client's failure", "deleteSpaceById", R"({"id":"s1"})", notFound, "DELETE",
            "/spaces/s1", "", "failure BadRequestException 404");
        row("delete a space offline", "deleteSpaceById", R"({"id":"s1"})", "drop", "DELETE", "/spaces/s1", "",
            "failure NetworkException 0");
        row("delete a dot space never leaves", "deleteSpaceById", R"({"id":"."})", "200 {}", "", "", "",
            "failure BadRequestException 0");
        // ---- meetings of a space ----
        row("meetings of a space", "fetchMeetingsFromSpace", R"({"id":"s1"})",
            R"(200 {"meetings":[{"id":"m1","title":"Sync"}],"total_meetings":1})", "GET", "/spaces/s1/meetings", "",
            "ok [m1] of 1");
        // An answer without a blank is a status with an empty body, which for this operation means
        // "nothing" and not an unreadable answer.
        row("meetings of a space, empty body", "fetchMeetingsFromSpace", R"({"id":"s1"})", "200", "GET",
            "/spaces/s1/meetings", "", "ok nothing");
        row("meetings of a space failure throws", "fetchMeetingsFromSpace", R"({"id":"s1"})", R"(500 {"detail":"x"})",
            "GET", "/spaces/s1/meetings", "", "throws ServerException 500");
        // One entry without an id fails the whole answer; it is not skipped with the rest of the
        // list kept.
        row("meetings of a space, row without id", "fetchMeetingsFromSpace", R"({"id":"s1"})",
            R"(200 {"meetings":[{"title":"no id"}]})", "GET", "/spaces/s1/meetings", "", "throws UnknownException 0");
        // ---- recent meetings for adding, search ----
        const char *recent =
            R"(200 {"meetings":[{"id":"r1","start_time":"2026-01-05T09:00:00Z","end_time":"2026-01-05T09:30:00Z"},)"
            R"({"id":"r2","start_time":"2026-01-04T09:00:00Z","end_time":"2026-01-04T09:30:00Z"}],"page":2,"total_pages":4})";
        row("recent for a space", "fetchRecentMeetings", R"({"page":2,"space":"s 1&x=y"})", recent, "GET",
            "/meetings/recent", "page=2&limit=20&space_id=s 1&x=y", "ok [r1,r2] page 2 of 4");
        row("recent without a space", "fetchRecentMeetings", R"({"page":1})", recent, "GET", "/meetings/recent",
            "page=1&limit=20", "ok [r1,r2] page 2 of 4");
        row("recent failure throws", "fetchRecentMeetings", R"({"page":1,"space":"s1"})", R"(500 {"detail":"x"})", "GET",
            "/meetings/recent", "page=1&limit=20&space_id=s1", "throws ServerException 500");
        // The blanks at both ends must survive, so the term is neither trimmed nor otherwise
        // tidied before it is sent.
        row("search term as typed", "searchMeetings", R"({"term":" Q3 & co+1 "})",
            R"(200 {"results":[{"id":"m1","title":"Q3 plan","start_time":"2026-01-05T09:00:00Z","end_time":"2026-01-05T10:00:00Z"}],"total_results":1,"search_term":"Q3"})",
            "GET",
            "/meetings/search", "searchTerm= Q3 & co+1 ", "ok [m1:Q3 plan]");
        // The hit has an id and a title but no start and end times, and that alone makes the
        // answer unreadable. The other rows that list such meetings therefore give both times.
        row("search hit without times throws", "searchMeetings", R"({"term":"x"})",
            R"(200 {"results":[{"id":"m1","title":"Q3 plan"}]})", "GET", "/meetings/search", "searchTerm=x",
            "throws UnknownException 0");
        row("search failure throws", "searchMeetings", R"({"term":"x"})", "drop", "GET", "/meetings/search",
            "searchTerm=x", "throws NetworkException 0");
        // ---- adding and removing meetings ----
        row("push meetings", "pushMeetingsToSpace", R"({"ids":["m1","m2"],"space":"s1"})", "201 {}", "POST",
            "/spaces/s1/meetings", "", "true");
        row("push meetings refused", "pushMeetingsToSpace", R"({"ids":["m1"],"space":"s1"})", R"(500 {"detail":"x"})",
            "POST", "/spaces/s1/meetings", "", "false");
        row("push meetings offline", "pushMeetingsToSpace", R"({"ids":["m1"],"space":"s1"})", "drop", "POST",
            "/spaces/s1/meetings", "", "false");
        row("push to a dot space never leaves", "pushMeetingsToSpace", R"({"ids":["m1"],"space":".."})", "200 {}", "", "",
            "", "false");
        // Both ids are path segments and are escaped separately: "s 1" becomes "s%201" and "m/2"
        // becomes "m%2F2".
        row("remove a meeting", "removeMeetingFromSpace", R"({"meeting":"m/2","space":"s 1"})",
            R"(200 {"id":"s 1","meeting_ids":["m1"]})", "DELETE", "/spaces/s%201/meetings/m%2F2", "", "result m1");
        row("remove a meeting refused", "removeMeetingFromSpace", R"({"meeting":"m2","space":"s1"})", notFound, "DELETE",
            "/spaces/s1/meetings/m2", "", "failure BadRequestException 404");
        // "yesterday" is not a readable date, so the body fails to read although the status is
        // 200. This too is returned as a failure and not thrown.
        row("remove a meeting, answer does not read", "removeMeetingFromSpace", R"({"meeting":"m2","space":"s1"})",
            R"(200 {"created_at":"yesterday"})", "DELETE", "/spaces/s1/meetings/m2", "", "failure UnknownException 0");
        row("remove a dot meeting never leaves", "removeMeetingFromSpace", R"({"meeting":".","space":"s1"})", "200 {}", "",
            "", "", "failure BadRequestException 0");
    }
    void operations()
    {
        QFETCH(QString, op);
        QFETCH(QString, args);
        QFETCH(QString, answer);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QString, result);
        SpacesApiRig rig;
        // The route is registered under the decoded path, while the row keeps the escapes. The
        // escapes themselves are checked further down against rawPath, which holds the path as
        // sent.
        const QString route = QUrl::fromPercentEncoding(path.toUtf8());
        if (answer == "drop") {
            rig.service.on(method.toLatin1(), route, Answer::dropped());
        } else {
            // The first blank separates status and body, so later blanks stay in the body. For a
            // bare "200" indexOf gives -1, and left(-1) returns the whole string, so the status
            // still reads 200 and the body is empty.
            const qsizetype blank = answer.indexOf(' ');
            const QByteArray body = blank < 0 ? QByteArray() : answer.mid(blank + 1).toUtf8();
            rig.service.on(method.toLatin1(), route, Answer::json(body, answer.left(blank).toInt()));
        }

        QCOMPARE(run(rig.spaces, op, Json::parse(args.toStdString())), result);

        // An empty method means the id had to be refused locally. Returning here also keeps
        // first() below from being called on an empty list.
        if (method.isEmpty()) {
            QVERIFY(rig.service.requests().isEmpty());
            return;
        }
        // A dropped GET may be sent again by the network stack; each copy is the same request.
        QVERIFY(!rig.service.requests().isEmpty());
        const fake::RecordedRequest &sent = rig.service.requests().first();
        QCOMPARE(QString::fromLatin1(sent.method), method);
        QCOMPARE(sent.rawPath, path);
        QCOMPARE(decodedQuery(sent), query);
    }

    // The body of adding meetings: the ids as given, in order.
    void pushSendsTheIds()
    {
        // The ids include a blank and a repeated "m1": in the body nothing is escaped, and
        // duplicates are not dropped. Both sides are compared as parsed JSON, so spacing does not
        // matter but the order of the array does.
        SpacesApiRig rig;
        rig.service.on("POST", "/spaces/s1/meetings", Answer::json("{}"));
        QVERIFY(await(rig.spaces.pushMeetingsToSpace({"m1", "m 2", "m1"}, "s1")));
        QCOMPARE(Json::parse(rig.service.requests().first().body.toStdString()),
                 Json::parse(R"({"meeting_ids":["m1","m 2","m1"]})"));
    }

    // Every path stays under an API root that has a path of its own, with or without a leading
    // "/" in the repository's path.
    void pathsStayUnderTheApiRoot()
    {
        SpacesApiRig rig(QStringLiteral("/api/v2"));
        const QByteArray docs = R"({"documents":[],"total":0})";
        rig.service.on("GET", "/api/v2/documents/space/s1", Answer::json(docs));
        rig.service.on("GET", "/api/v2/documents/meeting/m1", Answer::json(docs));
        QCOMPARE(await(rig.spaces.fetchDocumentsBySpaceId("s1")).total, 0);
        QCOMPARE(await(rig.spaces.fetchDocumentsByMeetingId("m1")).total, 0);
        // A failed QCOMPARE leaves the function, so this count also guards the two indexed reads
        // that follow.
        QCOMPARE(rig.service.requests().size(), 2);
        QCOMPARE(rig.service.requests().at(0).rawPath, QStringLiteral("/api/v2/documents/space/s1"));
        QCOMPARE(rig.service.requests().at(1).rawPath, QStringLiteral("/api/v2/documents/meeting/m1"));
    }

    void uploadSendsOneMultipartRequest_data()
    {
        // The enum is stored as an int and cast back to SourceType in the test.
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("meeting"); // "-": not given
        QTest::addColumn<QString>("space");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("mediaType"); // "-": none
        QTest::addColumn<QString>("parts");
        // An id that is not given is still sent, as an empty field: "meeting_id=" must be there.
        // The field order matters as well, since the demo service answers 422 when fields are
        // swapped or missing.
        QTest::newRow("to a space") << int(SourceType::space) << "-" << "s1" << "plan.pdf" << "application/pdf"
                                    << "source_type=space meeting_id= space_id=s1 file=file plan.pdf";
        QTest::newRow("to a meeting") << int(SourceType::meeting) << "m 1" << "-" << "Q3 notes (final).pdf"
                                      << "application/pdf"
                                      << "source_type=meeting meeting_id=m 1 space_id= file=file Q3 notes (final).pdf";
        // The source type does not filter the ids: with a meeting as source, the space id is sent
        // all the same.
        QTest::newRow("both ids given, fields keep their order")
            << int(SourceType::meeting) << "m1" << "s1" << "x.pdf" << "application/pdf"
            << "source_type=meeting meeting_id=m1 space_id=s1 file=file x.pdf";
        QTest::newRow("no media type") << int(SourceType::space) << "-" << "s1" << "raw.bin" << "-"
                                       << "source_type=space meeting_id= space_id=s1 file=file raw.bin";
    }
    void uploadSendsOneMultipartRequest()
    {
        QFETCH(int, source);
        QFETCH(QString, meeting);
        QFETCH(QString, space);
        QFETCH(QString, fileName);
        QFETCH(QString, mediaType);
        QFETCH(QString, parts);
        SpacesApiRig rig;
        rig.service.on("POST", "/documents/",
                       Answer::json(R"({"document_id":"d9","filename":"plan.pdf","message":"Document uploaded"})"));
        // Bytes that would break a text body: NUL, CR LF, a line that looks like a boundary.
        const QByteArray bytes = fake::demoPdf() + QByteArray("\0\r\n--x\r\n\xff", 9);
        // "-" in a row means no value, which keeps "not given" distinct from an empty string.
        const auto given = [](const QString &v) { return v == "-" ? std::nullopt : std::optional<QString>(v); };

        const SpaceDocumentUploadResponse r = await(rig.spaces.uploadDocument(
            SourceType(source), UploadFile{fileName, bytes, given(mediaType)}, given(meeting), given(space)));

        QCOMPARE(r.documentId, std::optional<QString>("d9"));
        QCOMPARE(rig.service.requests().size(), 1);
        const fake::RecordedRequest &sent = rig.service.requests().first();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.rawPath, QStringLiteral("/documents/"));
        QVERIFY2(sent.header("Content-Type").startsWith("multipart/form-data; boundary="), sent.header("Content-Type"));
        const QList<fake::MultipartPart> read = fake::multipartParts(sent);
        // This comparison fixes names, order and number of parts at once, and it has to pass
        // before last() below can be relied on to be the file.
        QCOMPARE(partsOf(read), parts);
        // Compared byte for byte, because partsOf shows only the file's name. The tail added to
        // the PDF starts with a NUL and ends in 0xff, so a body cut at the NUL or converted as
        // text would differ here.
        QCOMPARE(read.last().body, bytes);
        // Without a media type no particular content type is required of the file part.
        if (mediaType != "-")
            QCOMPARE(QString::fromLatin1(read.last().contentType), mediaType);
    }

    void uploadFailureThrows_data()
    {
        QTest::addColumn<QString>("answer");
        // Kind and status, optionally followed by a blank and the message. Only a row that
        // includes the message has it checked.
        QTest::addColumn<QString>("thrown");
        QTest::newRow("too large") << R"(413 {"detail":"File too large"})" << "BadRequestException 413 File too large";
        QTest::newRow("server") << R"(500 {"detail":"boom"})" << "ServerException 500";
        QTest::newRow("offline") << "drop" << "NetworkException 0";
        QTest::newRow("answer that does not read") << R"(200 {"document_id":7})" << "UnknownException 0";
    }
    void uploadFailureThrows()
    {
        QFETCH(QString, answer);
        QFETCH(QString, thrown);
        SpacesApiRig rig;
        if (answer == "drop") {
            rig.service.on("POST", "/documents/", Answer::dropped());
        } else {
            const qsizetype blank = answer.indexOf(' ');
            rig.service.on("POST", "/documents/", Answer::json(answer.mid(blank + 1).toUtf8(), answer.left(blank).toInt()));
        }
        try {
            await(rig.spaces.uploadDocument(SourceType::space, UploadFile{"a.pdf", "%PDF", QStringLiteral("application/pdf")},
                                            std::nullopt, QStringLiteral("s1")));
            // QFAIL returns from the test, so an upload that wrongly succeeds cannot slip through
            // by skipping the catch block.
            QFAIL("no exception");
        } catch (const ApiException &e) {
            const QString got = QStringLiteral("%1 %2").arg(e.kindName()).arg(e.statusCode().value_or(0));
            QVERIFY2(thrown.startsWith(got), qPrintable(got + " / " + e.message()));
            // Anything after kind and status is the expected message. "BadRequestException 413"
            // has 23 characters, so mid(24) skips the blank and gives "File too large". The server
            // row ends at the status and skips this check.
            if (thrown.size() > got.size())
                QCOMPARE(e.message(), thrown.mid(got.size() + 1));
        }
    }

    // The demo service reads the upload, stores it and lists it under its space; delete takes it
    // away again. A space without documents lists none, and its overview comes without lists.
    void demoServiceKeepsUploadedDocuments()
    {
        SpacesApiRig rig;
        fake::installDemoRoutes(rig.service);
        // The predicate accepts every request, so the demo routes can be called here without a
        // bearer token.
        rig.service.allowWithoutBearer([](const fake::RecordedRequest &) { return true; });

        const SpaceDocumentUploadResponse up = await(rig.spaces.uploadDocument(
            SourceType::space, UploadFile{"brief.pdf", fake::demoPdf(), QStringLiteral("application/pdf")}, std::nullopt,
            QStringLiteral("demo-space-2")));
        // Checked first because the id is dereferenced for the delete further down.
        QVERIFY(up.documentId.has_value());

        const SpaceDocumentsResponse listed = await(rig.spaces.fetchDocumentsBySpaceId("demo-space-2"));
        // A total of exactly 1 also shows that this space held no documents before the upload.
        QCOMPARE(listed.total, 1);
        QCOMPARE(listed.documents.first().filename, std::optional<QString>("brief.pdf"));
        QCOMPARE(listed.documents.first().fileSizeBytes, std::optional<qint64>(fake::demoPdf().size()));
        QCOMPARE(listed.documents.first().sourceType, std::optional<QString>("space"));

        QCOMPARE(await(rig.spaces.deleteDocument(*up.documentId)).documentId, up.documentId);
        QCOMPARE(await(rig.spaces.fetchDocumentsBySpaceId("demo-space-2")).total, 0);
        // The other space and the meeting must keep their documents when the uploaded one is
        // deleted. The counts 2 and 1 come from the demo data, so changing that data means
        // changing them here.
        QCOMPARE(await(rig.spaces.fetchDocumentsBySpaceId("demo-space-1")).total, 2);
        QCOMPARE(await(rig.spaces.fetchDocumentsByMeetingId("demo-meeting-1")).total, 1);

        QVERIFY(await(rig.spaces.getSpaceOverview("demo-space-1")).spaceOverview.has_value());
        QVERIFY(!await(rig.spaces.getSpaceOverview("demo-space-2")).spaceOverview.has_value());
    }

    // The demo refuses an upload whose parts are out of order or that names no file, and answers a
    // meeting upload only for a meeting it knows.
    void demoServiceRefusesMalformedUploads_data()
    {
        QTest::addColumn<QString>("fields"); // name=value pairs separated by blanks, in order
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<int>("status");
        // The accepted form comes first as the reference; each row after it departs from it in one
        // point, so its status can be put down to that point.
        QTest::newRow("well formed") << "source_type=meeting meeting_id=demo-meeting-1 space_id=" << true << 200;
        QTest::newRow("fields swapped") << "meeting_id=demo-meeting-1 source_type=meeting space_id=" << true << 422;
        QTest::newRow("a field missing") << "source_type=meeting meeting_id=demo-meeting-1" << true << 422;
        QTest::newRow("no file") << "source_type=meeting meeting_id=demo-meeting-1 space_id=" << false << 422;
        // A meeting that does not exist gives 404, whereas a form that is wrong in itself gives
        // 422.
        QTest::newRow("unknown meeting") << "source_type=meeting meeting_id=nope space_id=" << true << 404;
        QTest::newRow("unknown source") << "source_type=team meeting_id=demo-meeting-1 space_id=" << true << 422;
    }
    void demoServiceRefusesMalformedUploads()
    {
        QFETCH(QString, fields);
        QFETCH(bool, withFile);
        QFETCH(int, status);
        SpacesApiRig rig;
        fake::installDemoRoutes(rig.service);
        rig.service.allowWithoutBearer([](const fake::RecordedRequest &) { return true; });
        // The form is built by hand and sent through the client, because uploadDocument takes a
        // file and writes the fields itself, so it could not produce these broken requests.
        FormData form;
        for (const QString &pair : fields.split(' ')) {
            // The split is at the first "=", so "space_id=" yields a field with an empty value,
            // which is not the same as leaving the field out. Values in the rows cannot contain
            // blanks, since those separate the pairs.
            const qsizetype eq = pair.indexOf('=');
            form.fields.append({pair.left(eq), pair.mid(eq + 1)});
        }
        if (withFile)
            form.file = UploadFile{"a.pdf", fake::demoPdf(), QStringLiteral("application/pdf")};
        ApiRequest request{"POST", QStringLiteral("/documents/"), {}, std::nullopt, std::make_shared<FormData>(form)};
        // The client returns failures as values, so the refused status can be read from the result
        // without a try block.
        const ApiResult<Json> result = await(rig.client->send(std::move(request)));
        if (status == 200)
            QVERIFY(result.isSuccess());
        else
            QCOMPARE(result.failure()->exception.statusCode(), std::optional<int>(status));
    }

    // The slow upload: once asked, the demo holds the answer for the given time.
    void demoServiceSlowUpload()
    {
        SpacesApiRig rig;
        fake::installDemoRoutes(rig.service);
        rig.service.allowWithoutBearer([](const fake::RecordedRequest &) { return true; });
        const ApiResult<Json> set = await(rig.client->put(QStringLiteral("/demo/faults/upload-delay"), Json{{"delay_ms", 400}}));
        QVERIFY(set.isSuccess());
        // The timer starts after the delay has been set, so that only the upload is measured.
        QElapsedTimer timer;
        timer.start();
        await(rig.spaces.uploadDocument(SourceType::space, UploadFile{"a.pdf", "%PDF-1.4", QStringLiteral("application/pdf")},
                                        std::nullopt, QStringLiteral("demo-space-1")));
        // The limit is 50 ms below the 400 ms asked for, which leaves room for coarse timers.
        // There is no upper limit, so a slow machine does not fail the test.
        QVERIFY2(timer.elapsed() >= 350, qPrintable(QString::number(timer.elapsed())));
        // A negative delay must be refused, not taken as a way to switch the delay off.
        QVERIFY(!await(rig.client->put(QStringLiteral("/demo/faults/upload-delay"), Json{{"delay_ms", -1}})).isSuccess());
    }

    // Outside tools see an upload's parts in the request log.
    void requestLogShowsUploadParts()
    {
        SpacesApiRig rig;
        rig.service.on("POST", "/documents/", Answer::json(R"({"document_id":"d1"})"));
        const QByteArray bytes = fake::demoPdf();
        // The space argument is left out, and the log is still expected to show a third part with
        // empty text.
        await(rig.spaces.uploadDocument(SourceType::meeting, UploadFile{"n.pdf", bytes, QStringLiteral("application/pdf")},
                                        QStringLiteral("m1")));
        const Json log = Json::parse(rig.service.requestLogJson().toStdString());
        const Json &parts = log.at(0).at("parts");
        // Three fields and the file. The file comes last, so the checks below can address the
        // parts by position.
        QCOMPARE(parts.size(), std::size_t(4));
        QCOMPARE(parts[0]["text"], Json("meeting"));
        QCOMPARE(parts[1]["text"], Json("m1"));
        QCOMPARE(parts[2]["text"], Json(""));
        QCOMPARE(parts[3]["fileName"], Json("n.pdf"));
        QCOMPARE(parts[3]["contentType"], Json("application/pdf"));
        QCOMPARE(parts[3]["size"].get<qint64>(), qint64(bytes.size()));
        // The log's digest is compared as text and must be lower-case hex, which is what toHex()
        // produces. Together with the size it shows that the file arrived unchanged.
        QCOMPARE(QString::fromStdString(parts[3]["sha256"].get<std::string>()),
                 QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    }
};

// The test needs an event loop but no windows, so it runs on a QCoreApplication. The moc include
// below is needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(SpacesRepositoryTest)
#include "test_spaces_repository.moc"
