// The meetings repository against the fake service: for every operation the method, path, query
// and body on the wire, the record its answer reads as, and its failure rule (a thrown
// ApiException, or false for delete and add-to-space). Ids travel as one encoded path segment.
#include "meetings_rig.h"
#include "support/await_task.h"
#include "support/log_capture.h"

#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using fake::Answer;

namespace {

using Rig = MeetingsApiRig;

// Writes a list as "[m1,m3]", so order, count and left-out rows all show in one comparison. A
// meeting without an id appears as "?" instead of vanishing.
QString ids(const QList<CalendarMeetingPtr> &meetings)
{
    QStringList out;
    for (const auto &m : meetings)
        out << m->id.value_or("?");
    return '[' + out.join(',') + ']';
}

// The key has to be present in the row's arguments and hold a string.
QString text(const Json &args, const char *key) { return QString::fromStdString(args[key].get<std::string>()); }

// Runs one operation by name: "ok <what it read>", "true"/"false", or "throws <kind> <status>".
QString run(MeetingsRepository &repo, const QString &op, const Json &args)
{
    // Only ApiException becomes a result text. Any other exception type leaves this function, so
    // it can never pass as an expected failure.
    try {
        if (op == "fetchUpcomingMeetings") {
            const Meetings page = await(repo.fetchUpcomingMeetings(args["limit"].get<int>(), args["page"].get<int>()));
            // A figure missing from the answer shows as -1, which keeps it apart from a real page
            // number.
            return "ok " + ids(page.meetings) + " page " + QString::number(page.page.value_or(-1)) + " of "
                + QString::number(page.totalPages.value_or(-1));
        }
        if (op == "fetchRecentMeetings") {
            const Meetings page = await(repo.fetchRecentMeetings(args["page"].get<int>()));
            return "ok " + ids(page.meetings) + " page " + QString::number(page.page.value_or(-1));
        }
        if (op == "fetchOngoingMeetings")
            return "ok " + ids(await(repo.fetchOngoingMeetings()));
        if (op == "fetchPastMeetings")
            return "ok " + ids(await(repo.fetchPastMeetings(text(args, "start"), text(args, "end"), args["page"].get<int>())));
        // The summary stands for the whole record: it shows that the answer was read into a
        // meeting.
        if (op == "fetchMeetingDetail")
            return "ok " + await(repo.fetchMeetingDetail(text(args, "id")))->summary.value_or("?");
        if (op == "searchMeetings") {
            QStringList hits;
            for (const Result &r : await(repo.searchMeetings(text(args, "query"))).results)
                hits << r.id.value_or("?");
            return "ok [" + hits.join(',') + ']';
        }
        if (op == "fetchSpaces") {
            QStringList names;
            for (const auto &s : await(repo.fetchSpaces()).spaces)
                names << s->id.value_or("?");
            return "ok [" + names.join(',') + ']';
        }
        // If a failed delete threw instead of returning false, the result would start with
        // "throws" and the row would fail, so the table checks the failure rule as well.
        if (op == "deleteMeeting")
            return await(repo.deleteMeeting(text(args, "id"))) ? "true" : "false";
        if (op == "addMeetingsToSpace") {
            QStringList meetingIds;
            for (const auto &id : args["ids"])
                meetingIds << QString::fromStdString(id.get<std::string>());
            return await(repo.addMeetingsToSpace(meetingIds, text(args, "space"))) ? "true" : "false";
        }
    } catch (const ApiException &e) {
        // Status 0 means that the exception carries no HTTP status: the connection was dropped,
        // the answer did not read, or the id was refused before sending.
        return QStringLiteral("throws %1 %2").arg(e.kindName()).arg(e.statusCode().value_or(0));
    }
    // Reached when a row names an operation that is not handled above; qFatal ends the run, so a
    // typing mistake in the table cannot go unnoticed.
    qFatal("unknown operation");
}

// The query as the service reads a form-encoded one ("+" is a blank).
QString decodedQuery(const fake::RecordedRequest &r)
{
    QStringList pairs;
    const QString encoded = r.query.query(QUrl::FullyEncoded);
    if (encoded.isEmpty())
        return {};
    // Splits while the text is still encoded, so an ampersand inside a value, sent as %26, does
    // not cut the pair in two.
    for (const QString &pair : encoded.split('&')) {
        QByteArray raw = pair.toUtf8();
        // Has to come before percent decoding: a literal plus travels as %2B and must still be a
        // plus afterwards. In " Café & Co+1 " the order keeps the blanks and the plus apart.
        raw.replace('+', ' ');
        pairs << QUrl::fromPercentEncoding(raw);
    }
    return pairs.join('&');
}

} // namespace

// Most of the checking is table-driven: each row sets one answer, runs one operation by name and
// compares both the result and the request sent. The two other slots cover what a row cannot
// express, namely the kept field texts and the log.
class MeetingsRepositoryTest : public QObject {
    Q_OBJECT
private slots:
    void operations_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("answer"); // "<status> <body>" or "drop"
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");   // as sent, percent escapes kept
        QTest::addColumn<QString>("query");  // decoded
        QTest::addColumn<QString>("body");   // "-" when none
        QTest::addColumn<QString>("result");
        // Passes the eight values on in the order of the columns above. They are all plain texts,
        // so a swapped pair would compile and show up only as a failing row.
        auto row = [](const char *name, const char *op, const char *args, const char *answer, const char *method,
                      const char *path, const char *query, const char *body, const char *result) {
            QTest::newRow(name) << op << args << answer << method << path << query << body << result;
        };
        // Shared by several rows. The service gives this answer whatever page was asked for, so
        // the "recent page 3" row sends page=3 and still reads back page 1.
        const char *page = R"(200 {"meetings":[{"id":"m1"},{"id":"m2"}],"page":1,"total_pages":2})";
        // ---- upcoming: always the first page ----
        row("upcoming sends page 1 whatever is asked", "fetchUpcomingMeetings", R"({"limit":25,"page":3})", page, "GET",
            "/meetings/upcoming", "page=1&limit=25", "-", "ok [m1,m2] page 1 of 2");
        // An HTTP error keeps its status in the exception, unlike the unreadable answer in the
        // next row, which ends with 0.
        row("upcoming failure throws", "fetchUpcomingMeetings", R"({"limit":20,"page":1})", R"(500 {"detail":"boom"})",
            "GET", "/meetings/upcoming", "page=1&limit=20", "-", "throws ServerException 500");
        // The upcoming page must contain its list. The ongoing and past operations read a missing
        // list as empty instead.
        row("upcoming page that does not read throws", "fetchUpcomingMeetings", R"({"limit":20,"page":1})",
            R"(200 {"page":1})", "GET", "/meetings/upcoming", "page=1&limit=20", "-", "throws UnknownException 0");
        const char *oneBadStart =
            R"(200 {"meetings":[{"id":"m1","start_time":"2024-03-05T10:00:00Z"},{"id":"bad","start_time":"tomorrow"},{"id":"m3"}],"page":1,"total_pages":1})";
        // An unreadable start alone does not cost a meeting its place: "bad" stays between its
        // neighbours.
        row("upcoming page with one unreadable start", "fetchUpcomingMeetings", R"({"limit":20,"page":1})", oneBadStart,
            "GET", "/meetings/upcoming", "page=1&limit=20", "-", "ok [m1,bad,m3] page 1 of 1");
        // The leniency covers the start of a meeting only; a fractional page number makes the
        // whole answer unreadable.
        row("upcoming page figure of the wrong kind still fails", "fetchUpcomingMeetings", R"({"limit":20,"page":1})",
            R"(200 {"meetings":[{"id":"bad","start_time":"x"}],"page":1.5})", "GET", "/meetings/upcoming",
            "page=1&limit=20", "-", "throws UnknownException 0");
        // ---- ongoing ----
        row("ongoing list", "fetchOngoingMeetings", "{}", page, "GET", "/meetings/ongoing", "", "-", "ok [m1,m2]");
        row("ongoing without meetings", "fetchOngoingMeetings", "{}", "200 {}", "GET", "/meetings/ongoing", "", "-", "ok []");
        row("ongoing with null meetings", "fetchOngoingMeetings", "{}", R"(200 {"meetings":null})", "GET",
            "/meetings/ongoing", "", "-", "ok []");
        // Missing and null both count as empty, but a value of another kind is an error and not an
        // empty list.
        row("ongoing meetings not a list", "fetchOngoingMeetings", "{}", R"(200 {"meetings":{"id":"m1"}})", "GET",
            "/meetings/ongoing", "", "-", "throws UnknownException 0");
        // A row that cannot be read is left out; the rest of the list stays.
        const char *oneBadRow =
            R"(200 {"meetings":[{"id":"m1"},{"id":"bad","summary":777},"m2",{"id":"m3"}],"page":1,"total_pages":1})";
        // Two of the four entries do not read, one for its numeric summary and one for being a
        // bare string, which leaves m1 and m3.
        row("ongoing rows that do not read are left out", "fetchOngoingMeetings", "{}", oneBadRow, "GET",
            "/meetings/ongoing", "", "-", "ok [m1,m3]");
        row("upcoming rows that do not read are left out", "fetchUpcomingMeetings", R"({"limit":20,"page":1})", oneBadRow,
            "GET", "/meetings/upcoming", "page=1&limit=20", "-", "ok [m1,m3] page 1 of 1");
        // The caller chooses only the page; the limit of 20 is added by the repository.
        row("recent rows that do not read are left out", "fetchRecentMeetings", R"({"page":1})", oneBadRow, "GET",
            "/meetings/recent", "page=1&limit=20", "-", "ok [m1,m3] page 1");
        row("ongoing offline", "fetchOngoingMeetings", "{}", "drop", "GET", "/meetings/ongoing", "", "-",
            "throws NetworkException 0");
        // ---- recent and date range ----
        row("recent page 3", "fetchRecentMeetings", R"({"page":3})", page, "GET", "/meetings/recent", "page=3&limit=20",
            "-", "ok [m1,m2] page 1");
        // The bounds go out exactly as given, with no conversion and no time zone added. The limit
        // of 100 and the descending order are not the caller's choice.
        row("past sends the bound texts unchanged", "fetchPastMeetings",
            R"({"start":"2024-02-29T22:00:00.000","end":"2024-03-31T21:59:59.999","page":2})", page, "GET", "/meetings/",
            "start_date=2024-02-29T22:00:00.000&end_date=2024-03-31T21:59:59.999&page=2&limit=100&order=desc", "-",
            "ok [m1,m2]");
        row("past without meetings is empty", "fetchPastMeetings", R"({"start":"a","end":"b","page":1})",
            R"(200 {"total_meetings":0})", "GET", "/meetings/", "start_date=a&end_date=b&page=1&limit=100&order=desc", "-",
            "ok []");
        row("past with one unreadable start", "fetchPastMeetings", R"({"start":"a","end":"b","page":1})", oneBadStart,
            "GET", "/meetings/", "start_date=a&end_date=b&page=1&limit=100&order=desc", "-", "ok [m1,bad,m3]");
        // The unreadable start would be forgiven, but attendees is a text here and not a list, so
        // the row is dropped and only m2 remains.
        row("past row with another fault is left out", "fetchPastMeetings", R"({"start":"a","end":"b","page":1})",
            R"(200 {"meetings":[{"id":"m1","start_time":"x","attendees":"dana"},{"id":"m2"}]})", "GET", "/meetings/",
            "start_date=a&end_date=b&page=1&limit=100&order=desc", "-", "ok [m2]");
        // 422 is reported as the same kind as 404 further down; the status tells them apart.
        row("past failure throws", "fetchPastMeetings", R"({"start":"a","end":"b","page":1})",
            R"(422 {"detail":"bad date"})", "GET", "/meetings/", "start_date=a&end_date=b&page=1&limit=100&order=desc",
            "-", "throws BadRequestException 422");
        // ---- search and details ----
        row("search term as typed", "searchMeetings", R"({"query":" Café & Co+1 "})",
            R"(200 {"results":[{"id":"r1","title":"t"}],"total_results":1})", "GET", "/meetings/search",
            "searchTerm= Café & Co+1 ", "-", "ok [r1]");
        row("detail", "fetchMeetingDetail", R"({"id":"65f0c2a1b3"})", R"(200 {"id":"65f0c2a1b3","summary":"Sync"})",
            "GET", "/meetings/65f0c2a1b3", "", "-", "ok Sync");
        // Unescaped, the slash would begin a new segment, the question mark a query and the hash a
        // fragment. Encoded, the whole id is one segment: a%2Fb%3Fc%23d.
        row("detail id is one segment", "fetchMeetingDetail", R"({"id":"a/b?c#d"})", R"(200 {"id":"x","summary":"Odd"})",
            "GET", "/meetings/a%2Fb%3Fc%23d", "", "-", "ok Odd");
        row("detail not found throws", "fetchMeetingDetail", R"({"id":"gone"})", R"(404 {"detail":"Not found"})", "GET",
            "/meetings/gone", "", "-", "throws BadRequestException 404");
        // ---- delete: a boolean, never a throw ----
        row("delete", "deleteMeeting", R"({"id":"abc"})", R"(200 {"success":false})", "DELETE", "/meetings/abc", "", "-",
            "true");
        // The status decides and not the body: the row before reads true on a 200 although its
        // body says success is false.
        row("delete refused", "deleteMeeting", R"({"id":"abc"})", R"(404 {"detail":"Not found"})", "DELETE",
            "/meetings/abc", "", "-", "false");
        row("delete offline", "deleteMeeting", R"({"id":"abc"})", "drop", "DELETE", "/meetings/abc", "", "-", "false");
        // With its slashes escaped the id stays below /meetings/. Sent as it is, it could resolve
        // to the path of the space s1.
        row("delete id with a slash stays one segment", "deleteMeeting", R"({"id":"../spaces/s1"})", "200 {}", "DELETE",
            "/meetings/..%2Fspaces%2Fs1", "", "-", "true");
        // Ids the HTTP layer would turn into path steps never leave.
        row("delete of a dot id is refused locally", "deleteMeeting", R"({"id":".."})", "200 {}", "", "", "", "-", "false");
        // An empty id would leave just /meetings/, the path of the past list. The empty method
        // column tells operations() that no request may be seen.
        row("detail of an empty id is refused locally", "fetchMeetingDetail", R"({"id":""})", "200 {}", "", "", "", "-",
            "throws BadRequestException 0");
        // Refusals follow each operation's own failure rule: false here and for delete, an
        // exception for the detail.
        row("add to a dot space is refused locally", "addMeetingsToSpace", R"({"ids":["m1"],"space":"."})", "200 {}", "",
            "", "", "-", "false");
        // ---- spaces ----
        row("spaces", "fetchSpaces", "{}", R"(200 {"spaces":[{"id":"s1","name":"Launch"}],"page":1,"total_pages":1})",
            "GET", "/spaces/", "page=1&limit=20", "-", "ok [s1]");
        row("spaces failure throws", "fetchSpaces", "{}", R"(401 {"detail":"Not authenticated"})", "GET", "/spaces/",
            "page=1&limit=20", "-", "throws UnauthorisedException 401");
        // A 201 counts as success just like the 200 in the next row.
        row("add to space", "addMeetingsToSpace", R"({"ids":["m1","m 2"],"space":"s1"})", "201 {}", "POST",
            "/spaces/s1/meetings", "", R"({"meeting_ids":["m1","m 2"]})", "true");
        // An empty selection is still posted, with an empty array, and reported as a success.
        row("add to space, id encoded", "addMeetingsToSpace", R"({"ids":[],"space":"s/1"})", "200 {}", "POST",
            "/spaces/s%2F1/meetings", "", R"({"meeting_ids":[]})", "true");
        row("add to space refused", "addMeetingsToSpace", R"({"ids":["m1"],"space":"s1"})", R"(500 {"detail":"boom"})",
            "POST", "/spaces/s1/meetings", "", R"({"meeting_ids":["m1"]})", "false");
    }
    // The meeting keeps what the service sent; the list rules read it as having no usable start.
    void unreadableStartIsKeptAsSent()
    {
        // February has no 30th day, so the start cannot be read as a date, and the end is a
        // number. Both are kept as text, the 5 as "5", and the rest of the meeting still reads.
        const auto m = readListedMeeting(Json::parse(R"({"id":"bad","summary":"S","start_time":"2024-02-30T10:00:00Z","end_time":5})"));
        QCOMPARE(m->startTime, std::optional<QString>("2024-02-30T10:00:00Z"));
        QCOMPARE(m->endTime, std::optional<QString>("5"));
        QCOMPARE(m->summary, std::optional<QString>("S"));
        // Seen from the year 2000 any readable start in 2024 would lie ahead, so false can only
        // mean that the start was not usable.
        QVERIFY(!m->isUpcomingMeeting(QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC)));
    }

    // Rows left out are logged once per list, with where the first one failed; a list that does
    // not read at all fails with a plain sentence, its reader's path in the log only.
    void unreadableRowsAreLoggedOnceAndPathsStayInTheLog()
    {
        Rig rig;
        rig.service.on("GET", "/meetings/ongoing",
                       Answer::json(R"({"meetings":[{"id":"a","summary":777},{"id":"b","summary":[]},{"id":"c"}]})"));
        // A text where the page number belongs spoils the whole answer, so this call throws
        // instead of leaving rows out.
        rig.service.on("GET", "/meetings/upcoming", Answer::json(R"({"meetings":[],"page":"one"})"));
        // Capturing begins before both calls and ends before the lines are examined, so it holds
        // the messages of each.
        LogCapture log;
        QCOMPARE(ids(await(rig.repository->fetchOngoingMeetings())), QStringLiteral("[c]"));
        // Stays empty if nothing is thrown, in which case the comparison with the expected
        // sentence fails.
        QString shown;
        try {
            await(rig.repository->fetchUpcomingMeetings(20, 1));
        } catch (const ApiException &e) {
            shown = e.message();
        }
        log.stop();
        // Two rows fail but one line is expected. It gives the count, "2 of 3", and the path of
        // the first failure.
        const QStringList leftOut = log.lines().filter(QStringLiteral("Left out"));
        QCOMPARE(leftOut.size(), 1);
        QVERIFY2(leftOut.first().contains(QStringLiteral("2 of 3")) && leftOut.first().contains(QStringLiteral("$.summary")),
                 qPrintable(leftOut.first()));
        QCOMPARE(shown, QStringLiteral("The service's answer could not be read."));
        QVERIFY(log.all().contains(QStringLiteral("$.page")));
    }

    void operations()
    {
        QFETCH(QString, op);
        QFETCH(QString, args);
        QFETCH(QString, answer);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QString, body);
        QFETCH(QString, result);
        Rig rig;
        // The service is given the decoded path as its route, while the escapes are checked
        // separately through rawPath.
        const QString route = QUrl::fromPercentEncoding(path.toUtf8());
        if (answer == "drop") {
            rig.service.on(method.toLatin1(), route, Answer::dropped());
        } else {
            // Only the first blank separates status and body, so blanks inside the JSON do no
            // harm: "404 {...}" gives 404 and the rest.
            const qsizetype blank = answer.indexOf(' ');
            rig.service.on(method.toLatin1(), route, Answer::json(answer.mid(blank + 1).toUtf8(), answer.left(blank).toInt()));
        }

        QCOMPARE(run(*rig.repository, op, Json::parse(args.toStdString())), result);

        // An empty method marks a row that must be refused locally; there is no request to
        // compare, so the test ends here.
        if (method.isEmpty()) {
            QVERIFY(rig.service.requests().isEmpty());
            return;
        }
        // Guards the call to first() below, which must not be made on an empty list.
        QVERIFY(!rig.service.requests().isEmpty());
        const fake::RecordedRequest &sent = rig.service.requests().first();
        QCOMPARE(QString::fromLatin1(sent.method), method);
        QCOMPARE(sent.rawPath, path);
        QCOMPARE(decodedQuery(sent), query);
        // A dash demands an empty body. Otherwise both sides are parsed, so spacing and the order
        // of keys do not matter.
        if (body == "-")
            QVERIFY(sent.body.isEmpty());
        else
            QCOMPARE(Json::parse(sent.body.toStdString()), Json::parse(body.toStdString()));
    }
};

// The repository needs an event loop for its network calls but no GUI, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(MeetingsRepositoryTest)
#include "test_meetings_repository.moc"
