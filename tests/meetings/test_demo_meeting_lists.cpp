// The demo service's meeting lists: dated around the moment it starts, filtered by date range in
// both text forms, ordered as asked, paged only when asked; every page reads as Meetings. Also
// what the lists' cards and actions ask of it: a live meeting whose bot is in the session, the bot
// scheduling settings, meetings added to a space by the lists' repository.
#include "ground/records/agenda.h"
#include "ground/records/meeting_lists.h"
#include "ground/utils/iso_date_time.h"
#include "meetings_rig.h"
#include "presentation/meetings/meetings_page_card.h"
#include "support/await_task.h"
#include "tools/fake_service/demo_routes.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

using namespace mirel;

namespace {

// The moment handed to the demo routes as their start. The ids and dates expected for 5 January
// 2026 hang on it, so moving it means rewriting those rows.
const QDateTime kStart(QDate(2026, 1, 5), QTime(9, 0, 30), Qt::UTC);

// The status stays 0 when no HTTP answer came back, for example on a refused connection. The body
// is a discarded Json value when the text does not parse.
struct Reply {
    int status = 0;
    Json body;
};

// Sends one request and blocks until it is answered, so that the tests read as plain calls.
// Failure to answer ends the process with qFatal, because QVERIFY cannot be used in a function
// that returns a value.
Reply send(fake::FakeService &service, const QByteArray &method, const QString &path, const QString &query = {},
           const QByteArray &body = {})
{
    QNetworkAccessManager network;
    QUrl url = service.baseUrl();
    url.setPath(path);
    if (!query.isEmpty())
        url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", QByteArray("Bearer ") + fake::kDemoAccessToken);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = network.sendCustomRequest(request, method, body);
    // qWaitFor keeps the event loop turning while it waits; without that the network reply would
    // never finish.
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
        qFatal("no answer");
    // The last argument turns off parse exceptions, so an error answer that is not JSON can still
    // be checked by its status.
    Reply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
              Json::parse(reply->readAll().toStdString(), nullptr, false)};
    // The status and body have been copied out by now, and the reply goes before the manager that
    // is its parent.
    delete reply;
    return out;
}

QStringList ids(const Json &list)
{
    QStringList out;
    // An entry without an id yields an empty string, so it shows up in a comparison instead of
    // being skipped.
    for (const auto &m : list)
        out << QString::fromStdString(m.value("id", std::string()));
    return out;
}

// A missing or unreadable start becomes an invalid QDateTime, which listsAroundTheStart uses to
// count undated meetings.
QDateTime startOf(const Json &m)
{
    return m.contains("start_time") ? parseIsoDateTime(QString::fromStdString(m["start_time"].get<std::string>())).value_or(QDateTime())
                                    : QDateTime();
}

// Every page of a paged list route, each read as Meetings; the meetings' JSON in order.
Json allPages(fake::FakeService &service, const QString &path, int *pages)
{
    // Asks for page after page, 20 at a time, until the total_pages of the latest answer is
    // reached. At least one request is made, and that total is left in pages for the caller to
    // check.
    Json all = Json::array();
    for (int page = 1;; ++page) {
        const Reply r = send(service, "GET", path, QStringLiteral("page=%1&limit=20").arg(page));
        if (r.status != 200)
            qFatal("page refused");
        // The result is dropped: the call is here for its exception, which makes every page prove
        // that the app's own type can read it.
        Meetings::fromJson(r.body); // throws when the page does not read
        for (const auto &m : r.body["meetings"])
            all.push_back(m);
        *pages = int(r.body["total_pages"].get<int>());
        if (page >= *pages)
            return all;
    }
}

} // namespace

// The slots share one running service, so what one of them changes stays for those declared after
// it. The test that counts a space's meetings before and after adding therefore builds a service
// of its own.
class DemoMeetingListsTest : public QObject {
    Q_OBJECT
    fake::FakeService m_service;

private slots:
    // QtTest calls this once before the other slots and skips them if it fails, so they can count
    // on a started service with its routes in place.
    void initTestCase()
    {
        QVERIFY(m_service.start());
        fake::installDemoRoutes(m_service, kStart);
    }

    void dateRangeOrderAndPaging_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // The ten meetings of the start day, oldest first. The rows below are this list, its
        // reverse, or a slice of it.
        const QStringList today{"demo-recent-04", "demo-recent-03", "demo-recent-02", "demo-recent-01", "demo-meeting-live",
                                "demo-joinable-now", "demo-joinable-soon", "demo-meeting-next", "demo-upcoming-01", "demo-upcoming-02"};
        QStringList newestFirst = today;
        std::reverse(newestFirst.begin(), newestFirst.end());
        QTest::newRow("a day, T form, ascending")
            << "start_date=2026-01-05T00:00:00.000&end_date=2026-01-05T23:59:59.999&order=asc" << today;
        QTest::newRow("a day, blank form, descending")
            << "start_date=2026-01-05 00:00:00.000&end_date=2026-01-05 23:59:59.999&order=desc" << newestFirst;
        QTest::newRow("no order is newest first") << "start_date=2026-01-05T00:00:00.000&end_date=2026-01-05T23:59:59.999"
                                                  << newestFirst;
        // The bounds carry no zone, so 08:00 to 08:45 is taken as UTC whatever zone the machine is
        // in.
        QTest::newRow("bounds are inclusive, read as UTC wall time")
            << "start_date=2026-01-05 08:00:00.000&end_date=2026-01-05 08:45:00.000&order=asc"
            << QStringList{"demo-recent-01", "demo-meeting-live"};
        // 09:00 at +01:00 is 08:00 UTC, the same span as the row above; ignoring the offset would
        // put the start after the end. The plus is written %2B because a bare one in a query reads
        // as a blank.
        QTest::newRow("a bound with a zone of its own keeps it")
            << "start_date=2026-01-05T09:00:00.000%2B01:00&end_date=2026-01-05T08:45:00Z&order=asc"
            << QStringList{"demo-recent-01", "demo-meeting-live"};
        QTest::newRow("paged when a limit is sent")
            << "start_date=2026-01-05T00:00:00&end_date=2026-01-05T23:59:59&order=asc&limit=3"
            << QStringList{"demo-recent-04", "demo-recent-03", "demo-recent-02"};
        // Ten meetings in threes make four pages, and the fourth holds just the tenth.
        QTest::newRow("last page") << "start_date=2026-01-05T00:00:00&end_date=2026-01-05T23:59:59&order=asc&page=4&limit=3"
                                   << QStringList{"demo-upcoming-02"};
        QTest::newRow("the fixed recordings, by dates alone")
            << "start_date=2025-03-01&end_date=2025-03-31&order=desc"
            << QStringList{"demo-meeting-3", "demo-meeting-2", "demo-meeting-1"};
    }
    void dateRangeOrderAndPaging()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        const Reply r = send(m_service, "GET", "/meetings/", query);
        QCOMPARE(r.status, 200);
        QCOMPARE(ids(r.body["meetings"]), expected);
        // Without a limit the answer must not carry page fields at all, so their absence is
        // checked as well as their presence.
        const bool paged = query.contains("limit=");
        QCOMPARE(r.body.contains("page"), paged);
        // Both paged rows cut the same ten meetings by three, hence the one fixed total: 10 / 3
        // rounded up is 4.
        if (paged)
            QCOMPARE(r.body["total_pages"], Json(4));
        Meetings::fromJson(r.body);
    }

    void unreadableBoundIsRefused()
    {
        QCOMPARE(send(m_service, "GET", "/meetings/", "start_date=tomorrow").status, 422);
        // This bound has the right shape but a thirteenth month, so matching the pattern is not
        // enough to be accepted.
        QCOMPARE(send(m_service, "GET", "/meetings/", "end_date=2026-13-01T00:00:00").status, 422);
        const Reply all = send(m_service, "GET", "/meetings/");
        QCOMPARE(ids(all.body["meetings"]).last(), QString("demo-meeting-undated")); // no bounds: undated last
    }

    // What the lists need to show every kind of card, in pages the app pages through.
    void listsAroundTheStart()
    {
        const Reply ongoing = send(m_service, "GET", "/meetings/ongoing");
        QCOMPARE(ids(ongoing.body["meetings"]), QStringList{"demo-meeting-live"});
        QVERIFY(startOf(ongoing.body["meetings"][0]) <= kStart);

        int pages = 0;
        const Json upcoming = allPages(m_service, "/meetings/upcoming", &pages);
        // Two pages of 20, together with the minimum of 25 below, place the list between 25 and 40
        // meetings.
        QCOMPARE(pages, 2);
        QVERIFY(upcoming.size() >= 25);
        int denied = 0;
        // Starting from kStart makes the first comparison check that even the soonest meeting lies
        // after the start; each later one demands a strictly later time than its predecessor.
        QDateTime previous = kStart;
        for (const auto &m : upcoming) {
            QVERIFY(startOf(m) > previous); // soonest first, all still to come
            previous = startOf(m);
            denied += m.value("denied", false) ? 1 : 0;
        }
        QCOMPARE(denied, 1);
        // After the loop, previous holds the start of the last and therefore latest meeting.
        QVERIFY(previous > kStart.addDays(3)); // over the coming days

        const Json recent = allPages(m_service, "/meetings/recent", &pages);
        QCOMPARE(pages, 3);
        int today = 0, yesterday = 0, older = 0, undated = 0, unfinishedInsights = 0;
        for (const auto &m : recent) {
            const QDateTime at = startOf(m);
            // The undated meeting has to be set aside here, since it has no day to count back
            // from.
            if (!at.isValid()) {
                ++undated;
                continue;
            }
            QVERIFY(at < kStart);
            const qint64 daysBack = at.date().daysTo(kStart.date());
            (daysBack == 0 ? today : daysBack == 1 ? yesterday : older) += 1;
            // A missing flag counts as finished, so just an explicit false on an audio_stream
            // meeting is counted.
            if (m.value("meeting_type", std::string()) == "audio_stream" && !m.value("insight_generation_finished", true))
                ++unfinishedInsights;
        }
        // With the undated one this makes at least 46 meetings, which agrees with the three pages
        // of 20.
        QVERIFY(today >= 3 && yesterday >= 3 && today + yesterday + older >= 45);
        QCOMPARE(undated, 1);
        QCOMPARE(unfinishedInsights, 1);
    }

    void searchHitsCarryCategoryAndDescription()
    {
        const Reply r = send(m_service, "GET", "/meetings/search", "searchTerm=Northwind");
        QCOMPARE(r.body["results"].size(), std::size_t(1));
        QVERIFY(r.body["results"][0]["category"].is_string());
        // The key has to be present; its value is not examined, so a null would pass.
        QVERIFY(r.body["results"][0].contains("description"));
        const SearchMeetingResponse read = SearchMeetingResponse::fromJson(r.body);
        // Comparing with a filled optional checks both that the category was read and what it
        // says.
        QCOMPARE(read.results[0].category, std::optional<QString>("Takeaways"));
    }

    void meetingsAddedToASpaceByList()
    {
        // One known and one unknown id in a single request: the answer is still 200, the known
        // meeting is added and the other is left out.
        const Reply added = send(m_service, "POST", "/spaces/demo-space-1/meetings", {},
                                 R"({"meeting_ids":["demo-recent-01","no-such-meeting"]})");
        QCOMPARE(added.status, 200);
        const Reply space = send(m_service, "GET", "/spaces/demo-space-1");
        QStringList listed;
        for (const auto &id : space.body["meeting_ids"])
            listed << QString::fromStdString(id.get<std::string>());
        QVERIFY(listed.contains("demo-recent-01"));
        QVERIFY(!listed.contains("no-such-meeting"));
        // The id list is empty, so the 404 can come from the unknown space alone.
        QCOMPARE(send(m_service, "POST", "/spaces/no-such-space/meetings", {}, R"({"meeting_ids":[]})").status, 404);
    }

    // The live card of the ongoing meeting shows the bot in the session (and its live-notes link).
    void liveMeetingHasItsBotInSession()
    {
        const Reply ongoing = send(m_service, "GET", "/meetings/ongoing");
        QCOMPARE(ongoing.status, 200);
        const CalendarMeetingPtr live = CalendarMeetingDo::fromJson(ongoing.body["meetings"][0]);
        QCOMPARE(liveBotPill(*live).text, QStringLiteral("In session"));
        QVERIFY(startOf(ongoing.body["meetings"][0]) <= kStart);
        // A missing or unreadable end turns into an invalid date-time, which sorts before valid
        // ones and so fails this check.
        QVERIFY(parseIsoDateTime(live->endTime.value_or(QString())).value_or(QDateTime()) > kStart);
    }

    // The join settings read the user's bot scheduling before they open.
    void botSchedulingIsAnswered()
    {
        const Reply r = send(m_service, "GET", "/meetings/settings/bot-scheduling");
        QCOMPARE(r.status, 200);
        // The settings sit under "preferences" in the answer, not at its top level.
        const BotSettingsResponse settings = BotSettingsResponse::fromJson(r.body["preferences"]);
        // An optional tells a flag that was not sent apart from one that is false; here it has to
        // be sent and true.
        QCOMPARE(settings.defaultScheduleBots, std::optional<bool>(true));
        QCOMPARE(settings.userId, std::optional<QString>(QStringLiteral("demo-user")));
    }

    // The lists' add-to-space request (the repository's, one meeting in a list) is kept: the
    // space's meetings, its detail and the spaces list show it afterwards; adding it again keeps
    // one copy, and an unknown space is refused.
    void meetingAddedByTheListsRepositoryIsKept()
    {
        // A fresh rig with its own demo data, so the meeting added to the shared service earlier
        // does not disturb the counts.
        test::MeetingsApiRig rig;
        fake::installDemoRoutes(rig.service, kStart);
        rig.service.allowWithoutBearer([](const fake::RecordedRequest &) { return true; });
        // Reads the count from the spaces list, not from the detail, so the list has to follow the
        // change too. A space without a count gives -1 and a space not on the first page gives -2.
        const auto countOf = [&](const QString &space) {
            const Reply list = send(rig.service, "GET", "/spaces/", "page=1&limit=20");
            for (const auto &row : list.body["spaces"])
                if (row["id"] == space.toStdString())
                    return row.value("meetings_count", -1);
            return -2;
        };
        const QString space = QStringLiteral("demo-space-1");
        const int before = countOf(space);
        // Rules out both negative results; otherwise a later before + 1 could be compared against
        // an error value.
        QVERIFY(before >= 0);

        QVERIFY(test::await(rig.repository->addMeetingsToSpace({QStringLiteral("demo-recent-07")}, space)));
        const Reply meetings = send(rig.service, "GET", "/spaces/demo-space-1/meetings", "page=1&limit=20");
        QVERIFY(ids(meetings.body["meetings"]).contains(QStringLiteral("demo-recent-07")));
        const Reply detail = send(rig.service, "GET", "/spaces/demo-space-1");
        const Json &kept = detail.body["meeting_ids"];
        QVERIFY(std::find(kept.begin(), kept.end(), Json("demo-recent-07")) != kept.end());
        // The rise by exactly one also relies on demo-recent-07 not being in the space beforehand.
        QCOMPARE(countOf(space), before + 1);

        // The repeat is reported as a success, yet the count stays where it was.
        QVERIFY(test::await(rig.repository->addMeetingsToSpace({QStringLiteral("demo-recent-07")}, space)));
        QCOMPARE(countOf(space), before + 1);
        QVERIFY(!test::await(rig.repository->addMeetingsToSpace({QStringLiteral("demo-recent-07")},
                                                                QStringLiteral("no-such-space"))));
    }
};

QTEST_GUILESS_MAIN(DemoMeetingListsTest)
#include "test_demo_meeting_lists.moc"
