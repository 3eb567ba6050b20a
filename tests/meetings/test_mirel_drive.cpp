// mirel-drive against the demo service in this process: the day sync on today prints its loading
// callback and both publications, the live meeting leading the ongoing section; steps that
// cannot run end with an error line and status 1.
#include "tools/fake_service/demo_routes.h"
#include "tools/fake_service/fake_service.h"

#include <QProcess>
#include <QtTest>

using namespace mirel;

namespace {

struct Run {
    int status = -1;
    QList<nlohmann::ordered_json> lines;
};

Run drive(const fake::FakeService &service, const QStringList &args, const QString &tz = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!tz.isEmpty())
        env.insert("TZ", tz);
    env.insert("MIREL_API_ROOT", service.baseUrl().toString());
    env.insert("MIREL_TOKEN_JSON",
               R"({"access_token":"demo-access-token","access_token_expires_at":"2099-01-01T00:00:00"})");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MIREL_DRIVE_TOOL), args);
    Run run;
    // The service answers from this process's event loop.
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 30000)) {
        p.kill();
        p.waitForFinished();
        return run;
    }
    run.status = p.exitCode();
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            run.lines << nlohmann::ordered_json::parse(line.toStdString());
    return run;
}

QString output(const Run &run)
{
    QStringList out;
    for (const auto &line : run.lines)
        out << QString::fromStdString(line.dump());
    return out.join('\n');
}

} // namespace

class MirelDriveTest : public QObject {
    Q_OBJECT
private slots:
    // The meetings bloc: a full load prints loading, then the lists, then loaded, with meetings as
    // their records; a search prints its steps and ends with the hits.
    void meetingsLoadAndSearch()
    {
        fake::FakeService service;
        QVERIFY(service.start());
        const QDateTime start = QDateTime::currentDateTimeUtc();
        fake::installDemoRoutes(service, start);
        const std::string live = fake::demoMeetingsAround(start)["ongoing"][0]["id"];

        const Run load = drive(service, {"meetings", R"([{"event":"MeetingsLoadRequested","silent":false}])"});
        QCOMPARE(load.status, 0);
        QVERIFY2(load.lines.size() >= 2, qPrintable(output(load)));
        QCOMPARE(load.lines.first()["state"], "MeetingsState");
        QCOMPARE(load.lines.first()["status"], "loading");
        const auto &loaded = load.lines.last();
        QCOMPARE(loaded["status"], "loaded");
        QCOMPARE(loaded["ongoingMeetings"][0]["id"], live);
        QCOMPARE(loaded["upcomingMeetings"].size(), 20u);
        QVERIFY(loaded["recentMeetings"].size() > 0);
        QVERIFY(loaded["meetingsError"].is_null());

        const Run search = drive(service, {"meetings", R"([{"event":"MeetingsSearchQueryChanged","query":"Weekly"}])"});
        QCOMPARE(search.status, 0);
        QCOMPARE(search.lines.last()["searchStatus"], "done");
        QCOMPARE(search.lines.last()["completedSearchQuery"], "weekly");
        QVERIFY2(search.lines.last()["searchResults"].size() > 0, qPrintable(output(search)));

        const Run wrong = drive(service, {"meetings", R"([{"event":"MeetingsTeleported"}])"});
        QCOMPARE(wrong.status, 1);
    }

    void daySyncOnToday()
    {
        fake::FakeService service;
        QVERIFY(service.start());
        const QDateTime start = QDateTime::currentDateTimeUtc();
        fake::installDemoRoutes(service, start);
        const auto demo = fake::demoMeetingsAround(start);
        const std::string live = demo["ongoing"][0]["id"];
        // The demo's recordings lie an hour and more before the start: shortly after midnight
        // none of them falls on today yet.
        bool recordedToday = false;
        for (const auto &m : demo["recent"]) {
            if (!m.contains("start_time"))
                continue;
            const QDateTime at = QDateTime::fromString(QString::fromStdString(m["start_time"]), Qt::ISODate).toUTC();
            recordedToday = recordedToday || (at.date() == start.date() && at <= start);
        }

        const Run run = drive(service, {"day-sync"}, QStringLiteral("UTC"));
        QCOMPARE(run.status, 0);
        QVERIFY2(run.lines.size() == 4, qPrintable(output(run)));
        QCOMPARE(run.lines[0], nlohmann::ordered_json({{"onLoading", true}}));
        QCOMPARE(run.lines[1]["state"], "CalendarMeetingUIData");
        QCOMPARE(run.lines[1]["ongoingMeetings"].size(), 0u); // the first publication shows the old content
        QCOMPARE(run.lines[2], nlohmann::ordered_json({{"onLoading", false}}));
        const auto &loaded = run.lines[3];
        QCOMPARE(loaded["state"], "CalendarMeetingUIData");
        QCOMPARE(loaded["servingMode"], "SHOW_ALL");
        QCOMPARE(loaded["ongoingMeetings"][0], "ITEM_CARD " + live);
        QCOMPARE(!loaded["pastMeetings"].empty(), recordedToday);
        if (recordedToday)
            QVERIFY(QString::fromStdString(loaded["pastMeetings"][0]).startsWith("RECENT_HEADER "));

        const QStringList paths = [&] {
            QStringList out;
            for (const auto &r : service.requests())
                out << r.path;
            return out;
        }();
        QCOMPARE(paths, (QStringList{"/meetings/ongoing", "/meetings/"}));
    }

    // The full meetings page: a load prints its sections, the live meeting first; a search typed
    // as the user typed it ends with its cards as search results.
    // The spaces blocs over the demo service: the first page of spaces, and the recent meetings
    // offered for adding with one ticked.
    void spacesBlocs()
    {
        fake::FakeService service;
        QVERIFY(service.start());
        fake::installDemoRoutes(service, QDateTime::currentDateTimeUtc());

        const Run spaces = drive(service, {"spaces"});
        QCOMPARE(spaces.status, 0);
        QVERIFY2(spaces.lines.size() == 3, qPrintable(output(spaces)));
        QCOMPARE(spaces.lines.at(1)["state"], "SpacesLoading");
        QCOMPARE(spaces.lines.last()["state"], "SpacesLoaded");
        QVERIFY2(!spaces.lines.last()["spaces"].empty(), qPrintable(output(spaces)));

        const Run recent = drive(service, {"space-meetings", R"([{"event":"RecentMeetingFetchRequested","spaceId":"demo-space-1"},{"wait":500},{"event":"MeetingSelectionToggled","meetingId":"x1"}])"});
        QCOMPARE(recent.status, 0);
        QCOMPARE(recent.lines.last()["state"], "UpcomingMeetingLoaded");
        QCOMPARE(recent.lines.last()["selectedIds"], nlohmann::ordered_json::array({"x1"}));
        QCOMPARE(service.requestsTo("/meetings/recent").last().query.queryItemValue("space_id"), "demo-space-1");
    }

    void moreMeetingsLoadAndSearch()
    {
        fake::FakeService service;
        QVERIFY(service.start());
        const QDateTime start = QDateTime::currentDateTimeUtc();
        fake::installDemoRoutes(service, start);
        const std::string live = fake::demoMeetingsAround(start)["ongoing"][0]["id"];

        const Run load = drive(service, {"more-meetings"});
        QCOMPARE(load.status, 0);
        QVERIFY2(!load.lines.empty(), qPrintable(output(load)));
        const auto &rows = load.lines.last()["rows"];
        QCOMPARE(rows[1]["text"], "LIVE");
        QCOMPARE(rows[2]["id"], live);
        QCOMPARE(rows[2]["type"], "ONGOING");

        const Run run = drive(service, {"more-meetings", R"([{"call":"searchChanged","text":"Weekly"}])"});
        QCOMPARE(run.status, 0);
        const auto &searched = run.lines.last();
        QCOMPARE(searched["query"], "weekly");
        QCOMPARE(searched["completedQuery"], "weekly");
        QVERIFY2(searched["rows"].size() > 1, qPrintable(output(run)));
        QCOMPARE(searched["rows"][1]["type"], "RECENT");
        QCOMPARE(service.requestsTo("/meetings/search").first().query.queryItemValue("searchTerm"), "Weekly");

        QCOMPARE(drive(service, {"more-meetings", R"([{"call":"searchChanged"}])"}).status, 1);
    }

    void stepsThatCannotRun_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("unknown operation") << QStringList{"day-sync", R"([{"call":"reload"}])"};
        QTest::newRow("event on a holder without events") << QStringList{"day-sync", R"([{"event":"Anything"}])"};
        QTest::newRow("day that is not a date")
            << QStringList{"day-sync", R"([{"call":"syncMeetingsShowAll","day":"someday"}])"};
        QTest::newRow("steps not an array") << QStringList{"day-sync", R"({"call":"syncMeetingsShowAll"})"};
        QTest::newRow("with not an object") << QStringList{"day-sync", "--with", "[]", "[]"};
        QTest::newRow("frame without a meeting id") << QStringList{"frame-meeting", "[]"};
        QTest::newRow("rename without a title") << QStringList{"rename-meeting", "--with", R"({"meetingId":"m1"})", "[]"};
    }

    void stepsThatCannotRun()
    {
        QFETCH(QStringList, args);
        fake::FakeService service;
        QVERIFY(service.start());
        fake::installDemoRoutes(service);
        const Run run = drive(service, args);
        QCOMPARE(run.status, 1);
        QCOMPARE(run.lines.size(), 1);
        QVERIFY(run.lines[0].contains("error"));
        QVERIFY(service.requests().isEmpty());
    }

    // The selected day given at construction, read in the zone that TZ names.
    void selectedDayWithZone_data()
    {
        QTest::addColumn<QString>("tz");
        QTest::addColumn<QString>("startDate");
        QTest::newRow("utc") << "UTC" << "2001-01-01 00:00:00.000";
        QTest::newRow("berlin") << "Europe/Berlin" << "2000-12-31 23:00:00.000";
    }

    void selectedDayWithZone()
    {
        QFETCH(QString, tz);
        QFETCH(QString, startDate);
        fake::FakeService service;
        QVERIFY(service.start());
        fake::installDemoRoutes(service);
        const Run run = drive(service, {"day-sync", "--with", R"({"selectedDate":"2001-01-01"})"}, tz);
        QCOMPARE(run.status, 0);
        QCOMPARE(service.requests().size(), 1); // a past day: no ongoing request
        QByteArray sent = service.requests()[0].query.queryItemValue("start_date", QUrl::FullyEncoded).toUtf8();
        sent.replace('+', ' ');
        QCOMPARE(QUrl::fromPercentEncoding(sent), startDate);
    }

    // Two days driven back to back without waiting: only the second one's meetings end up shown.
    void laterDayWins()
    {
        fake::FakeService service;
        QVERIFY(service.start());
        const QDateTime start = QDateTime::currentDateTimeUtc();
        fake::installDemoRoutes(service, start);
        const QString yesterday = start.toLocalTime().date().addDays(-1).toString(Qt::ISODate);
        const QString farAway = "2001-01-01";
        const Run run = drive(service, {"day-sync", QString(R"([{"call":"syncMeetingsShowAll","day":"%1"},)"
                                                            R"({"call":"syncMeetingsShowAll","day":"%2"}])")
                                                        .arg(yesterday, farAway)});
        QCOMPARE(run.status, 0);
        // Both loads start before either answers: loading starts twice and ends once.
        QStringList loading;
        for (const auto &line : run.lines)
            if (line.contains("onLoading"))
                loading << (line["onLoading"].get<bool>() ? "true" : "false");
        QCOMPARE(loading, (QStringList{"true", "true", "false"}));
        QCOMPARE(run.lines.back()["pastMeetings"].size(), 0u);
        QCOMPARE(run.lines.back()["upcomingMeetings"].size(), 0u);
    }

    // The frame dialog prefilled from a meeting record, a double save sending one framing; the
    // rename modal closing with false for an unchanged title without a request.
    void meetingDialogs()
    {
        fake::FakeService service;
        QVERIFY(service.start());
        fake::installDemoRoutes(service);
        const Run frame = drive(service, {"frame-meeting", "--with",
                                          R"({"meeting":{"id":"demo-upcoming-02","framing":{"success_criteria":["Risks surfaced"],"meeting_successfull":["A clear decision"]}}})",
                                          R"([{"call":"toggleChip","section":0,"label":"External sync"},{"call":"save"},{"call":"save"}])"});
        QCOMPARE(frame.status, 0);
        QVERIFY2(frame.lines.size() >= 4, qPrintable(output(frame)));
        QCOMPARE(frame.lines.first()["selections"], nlohmann::ordered_json::parse(R"([[],["Risks surfaced"]])"));
        QCOMPARE(frame.lines.last()["shown"], false);
        QStringList posts;
        for (const fake::RecordedRequest &r : service.requests())
            if (r.method == "POST")
                posts << r.path + ' ' + QString::fromUtf8(r.body);
        QCOMPARE(posts, QStringList{R"(/meetings/demo-upcoming-02/framing {"framing":{"primary_purpose":["External sync"],"meeting_successfull":["Risks surfaced"],"special_attention":[]}})"});

        service.clearRequests();
        const Run rename = drive(service, {"rename-meeting", "--with", R"({"meetingId":"demo-upcoming-02","title":"Budget review"})",
                                           R"([{"call":"setText","text":"Budget review "},{"call":"save"}])"});
        QCOMPARE(rename.status, 0);
        QVERIFY2(output(rename).contains(R"({"closed":false})"), qPrintable(output(rename)));
        QVERIFY(service.requests().isEmpty());

        // A step that does not read ends the run after the opening state.
        const Run wrong = drive(service, {"frame-meeting", "--with", R"({"meetingId":"demo-upcoming-02"})",
                                          R"([{"call":"toggleChip","section":"0","label":"Other"}])"});
        QCOMPARE(wrong.status, 1);
        QVERIFY2(wrong.lines.last().contains("error"), qPrintable(output(wrong)));
        QVERIFY(service.requests().isEmpty());
    }

    // The join settings: a refused save prints the snack bar and the failure with the service's
    // message; the add-by-link dialog prints its states, closes, toasts and the bus delivers the
    // started meeting, and the tool waits for that before it ends.
    void joinSettingsAndAddByLink()
    {
        fake::FakeService service;
        QVERIFY(service.start());
        fake::installDemoRoutes(service, QDateTime::currentDateTimeUtc());

        const QString with = QStringLiteral(R"({"meeting":{"id":"%1","summary":"Budget review"}})")
                                 .arg(QLatin1String(fake::kDemoNoBotsMeetingId));
        const Run join = drive(service, {"join-settings", "--with", with, R"([{"call":"done"}])"});
        QCOMPARE(join.status, 0);
        QVERIFY2(join.lines.size() >= 3, qPrintable(output(join)));
        QCOMPARE(join.lines.last()["state"], "ProfileLoadFailure");
        QCOMPARE(join.lines.last()["message"], fake::kDemoNoBotsMessage);
        QCOMPARE(join.lines[join.lines.size() - 2]["snackBar"], fake::kDemoNoBotsMessage);

        nlohmann::ordered_json steps = nlohmann::ordered_json::array();
        steps.push_back({{"call", "setLink"}, {"link", "https://zoom.us/j/123456789"}});
        steps.push_back({{"call", "submit"}});
        const Run add = drive(service, {"add-by-link", QString::fromStdString(steps.dump())});
        QCOMPARE(add.status, 0);
        QVERIFY2(add.lines.size() >= 4, qPrintable(output(add)));
        QCOMPARE(add.lines[1]["platformIcon"], "ic_zoom_small");
        const auto &event = add.lines.last();
        QCOMPARE(event["event"], "MeetingStateChangeEvent");
        QCOMPARE(event["type"], "MEETING_STARTED");
        QCOMPARE(add.lines[add.lines.size() - 2]["toast"], "Meeting added successfully!");
    }

    // Add to space: the spaces come from the service, "Add" without a choice shows the error,
    // a choice hides it, and the add closes the sheet and toasts once the service answered; an
    // unknown meeting toasts the service's "detail".
    void addToSpace_data()
    {
        QTest::addColumn<QString>("meetingId");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("success");
        QTest::addColumn<int>("countAfter");
        QTest::newRow("added") << "demo-meeting-2" << "Meeting added to space" << true << 2;
        QTest::newRow("unknown meeting") << "no-such-meeting" << "Space or meeting not found" << false << 1;
    }
    void addToSpace()
    {
        QFETCH(QString, meetingId);
        fake::FakeService service;
        QVERIFY(service.start());
        fake::installDemoRoutes(service, QDateTime::currentDateTimeUtc());
        const QString with = QStringLiteral(R"({"meeting":{"id":"%1"}})").arg(meetingId);
        const Run run = drive(service, {"add-to-space", "--with", with,
                                        R"([{"call":"submit"},{"call":"choose","spaceId":"demo-space-1"},{"call":"submit"}])"});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.lines.size() == 8, qPrintable(output(run)));
        QCOMPARE(run.lines[0]["state"], "AddToSpaceContent");
        QCOMPARE(run.lines[0]["spaces"].size(), 2u);
        QCOMPARE(run.lines[0]["showError"], false);
        QCOMPARE(run.lines[1]["showError"], true);
        QCOMPARE(run.lines[2]["selected"], "demo-space-1");
        QCOMPARE(run.lines[2]["showError"], false);
        QCOMPARE(run.lines[3]["loading"], true);
        QCOMPARE(run.lines[4]["close"], true);
        QCOMPARE(run.lines[5]["loading"], false);
        QTEST(QString::fromStdString(run.lines[6]["toast"].get<std::string>()), "toast");
        QTEST(run.lines[6]["success"].get<bool>(), "success");
        QCOMPARE(run.lines[6]["meetingSpaces"].size(), run.lines[6]["success"].get<bool>() ? 1u : 0u);
        QTEST(run.lines[7]["spaces"][0]["meetingsCount"].get<int>(), "countAfter");
    }
};


QTEST_GUILESS_MAIN(MirelDriveTest)
#include "test_mirel_drive.moc"
