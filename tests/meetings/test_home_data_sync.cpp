// The day sync of the meetings screen against the fake service: the day bounds it sends, which
// requests a day makes, how the answer is split into the three sections, what two overlapping
// loads leave behind, and a meeting whose start does not read as a date.
#include "../api/api_rig.h"
#include "data/services/meetings_manager.h"
#include "presentation/meetings/home_data_sync_service.h"

#include <QtTest>
#include <ctime>

using namespace mirel;
using namespace mirel::test;
using fake::Answer;

namespace {

// Changes the local zone of the whole process. tzset makes the C library read TZ again; without it
// the old zone could stay in force for local times.
void pinZone(const QByteArray &tz)
{
    qputenv("TZ", tz);
    ::tzset();
}

// "ongoing [a] upcoming [b] past [RECENT_HEADER 5 JAN, c]"
QString describe(const MeetingSection &section)
{
    // Rows keep their order, so a comparison with the text checks sorting and header positions
    // along with membership.
    QStringList rows;
    for (const MeetingListItemPtr &row : section) {
        // Cards are the rows whose meeting is read; for other rows the enum name and header text
        // are printed. A card without an id shows as "?".
        if (row->type == ListItemType::ITEM_CARD)
            rows << row->meeting->id.value_or("?");
        else
            rows << wire::enumName(row->type) + ' ' + row->headerText.value_or("");
    }
    return '[' + rows.join(", ") + ']';
}

QString describe(const CalendarMeetingUIData &ui)
{
    return "ongoing " + describe(ui.ongoingMeetings) + " upcoming " + describe(ui.upcomingMeetings) + " past "
        + describe(ui.pastMeetings);
}

// The request log reduced to "GET /meetings/ongoing" and "GET /meetings/ end_date=..&order=..",
// the query read as the service reads a form-encoded one ("+" is a blank), keys sorted.
QStringList requestLines(const fake::FakeService &service)
{
    QStringList out;
    for (const fake::RecordedRequest &r : service.requests()) {
        QStringList pairs;
        // The query is taken fully encoded, so an ampersand inside a value is still %26 and cannot
        // split a pair.
        const QString encoded = r.query.query(QUrl::FullyEncoded);
        for (const QString &pair : encoded.split('&', Qt::SkipEmptyParts)) {
            QByteArray raw = pair.toUtf8();
            // Has to come before the percent decoding: afterwards a genuine plus, sent as %2B,
            // could not be told from a blank.
            raw.replace('+', ' ');
            pairs << QUrl::fromPercentEncoding(raw);
        }
        // Sorting makes the line independent of the order in which the parameters were sent; the
        // order of the requests themselves is kept.
        pairs.sort();
        out << QString::fromLatin1(r.method) + ' ' + r.path + (pairs.isEmpty() ? QString() : ' ' + pairs.join('&'));
    }
    return out;
}

// The list is pasted in as it stands, so the caller supplies the commas between meetings. An empty
// one gives a valid body with no meetings.
QByteArray meetingsBody(const QString &list) { return ("{\"meetings\":[" + list + "]}").toUtf8(); }

// A sync service with what it told its loading callback and how often it published.
struct SyncRig {
    ApiRig api;
    MeetingsManager manager;
    QList<bool> loading;
    QStringList errors;
    int publications = 0;
    // Declared last so that it is destroyed first, while the manager it was built with still
    // exists.
    std::unique_ptr<HomeDataSyncService> sync;

    explicit SyncRig(QDateTime now) : api(now)
    {
        // Starts the service without canned answers, so what it returns is what each test
        // registers.
        api.service.clearAnswers();
        // The callback and the connection below capture this, so a rig has to stay where it was
        // built.
        sync = std::make_unique<HomeDataSyncService>(api.api(), manager, [this](bool on) { loading << on; },
                                                     api.clock.now());
        // Connected after construction, so publications counts what the loads emit from then on.
        QObject::connect(sync.get(), &HomeDataSyncService::published, [this] { ++publications; });
    }

    ErrorCallback onError()
    {
        // The returned callback writes into this rig, which must outlive any load it is passed to.
        return [this](const QString &message) { errors << message; };
    }
};

// The rig's clock time. Whether a meeting is upcoming or past in the tables below is judged
// against 9:00 on this day.
const QDateTime kNow(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);

} // namespace

// dayBounds checks the bounds computed at construction, sync follows one load from requests to
// sections, and overlappingLoads sets two loads against each other. The latter two drive the
// service through selectedDate and syncMeetingsShowAll, then compare the working data with the
// published data.
class HomeDataSyncTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this after every row, so a zone pinned by dayBounds does not leak into the
    // later tests, whose expected days are UTC days.
    void cleanup() { pinZone("UTC"); }

    void dayBounds_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QDateTime>("selected");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        // These date-times are made before a row pins its zone. They keep their wall-clock date
        // and hour, so the intended day is not shifted by that.
        const auto local = [](int y, int m, int d, int h) { return QDateTime(QDate(y, m, d), QTime(h, 0)); };
        // In the TZ notation the sign is reversed: -2 means two hours ahead of UTC, so local
        // midnight is 22:00 the evening before.
        QTest::newRow("two hours east") << QByteArray("XXX-2") << local(2024, 3, 7, 12) << "2024-03-06 22:00:00.000"
                                        << "2024-03-07 21:59:59.999";
        QTest::newRow("utc") << QByteArray("UTC") << local(2024, 3, 7, 0) << "2024-03-07 00:00:00.000"
                             << "2024-03-07 23:59:59.999";
        // 23:00 in New York is already 04:00 UTC on the 16th, yet the bounds must be those of the
        // 15th.
        QTest::newRow("five hours west") << QByteArray("America/New_York") << local(2024, 1, 15, 23)
                                         << "2024-01-15 05:00:00.000" << "2024-01-16 04:59:59.999";
        // The day begins at +01:00 and ends at +02:00, so it lasts 23 hours. Adding 24 hours to
        // the start would run an hour into the next day.
        QTest::newRow("day the clocks go forward") << QByteArray("Europe/Berlin") << local(2024, 3, 31, 12)
                                                   << "2024-03-30 23:00:00.000" << "2024-03-31 21:59:59.999";
        // The reverse case: it begins at +02:00 and ends at +01:00, which makes 25 hours.
        QTest::newRow("day the clocks go back") << QByteArray("Europe/Berlin") << local(2024, 10, 27, 12)
                                                << "2024-10-26 22:00:00.000" << "2024-10-27 22:59:59.999";
        // An instant given in UTC is taken on its local day.
        QTest::newRow("utc instant on the next local day")
            << QByteArray("Europe/Berlin") << QDateTime(QDate(2024, 3, 7), QTime(23, 30), Qt::UTC)
            << "2024-03-07 23:00:00.000" << "2024-03-08 22:59:59.999";
    }

    void dayBounds()
    {
        QFETCH(QByteArray, tz);
        QFETCH(QDateTime, selected);
        QFETCH(QString, start);
        QFETCH(QString, end);
        // The zone has to be set before the service is built, because its constructor already
        // receives the selected time.
        pinZone(tz);
        MeetingsManager manager;
        // An empty context and no loading callback are enough here, as no load is started.
        HomeDataSyncService sync(ApiContext{}, manager, {}, selected);
        QCOMPARE(sync.startDatePastMeeting(), start);
        QCOMPARE(sync.endDatePastMeeting(), end);
    }

    // One load per row at 9:00 UTC on 5 January 2026, with "gone" deleted on this device.
    void sync_data()
    {
        QTest::addColumn<int>("dayOffset");
        QTest::addColumn<QByteArray>("ongoing");   // the /meetings/ongoing answer
        QTest::addColumn<QByteArray>("day");       // the /meetings/ answer: "<status> <body>"
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QString>("sections");
        QTest::addColumn<int>("errors");

        const QString live = R"({"id":"live","start_time":"2026-01-05T08:30:00Z"})";
        const QString later = R"({"id":"later","start_time":"2026-01-05T15:00:00Z"})";
        // Starts in the future but has its transcript, and is therefore expected among the past
        // meetings.
        const QString laterDone =
            R"({"id":"later-done","start_time":"2026-01-05T16:00:00Z","transcript_available":true})";
        const QString started = R"({"id":"started","start_time":"2026-01-05T08:00:00Z"})";
        const QString gone = R"({"id":"gone","start_time":"2026-01-05T17:00:00Z"})";
        // In the sorted form that requestLines produces, with end_date first.
        const QString todayQuery =
            "end_date=2026-01-05 23:59:59.999&order=desc&start_date=2026-01-05 00:00:00.000";

        // "live" comes in both answers and stays in the ongoing section; "gone" comes in both and
        // is dropped. One header covers the two past meetings because they share a day.
        QTest::newRow("today: ongoing first, a meeting both ongoing and listed shown once")
            << 0 << meetingsBody(live + ',' + gone)
            << "200 " + meetingsBody(later + ',' + live + ',' + laterDone + ',' + started + ',' + gone)
            << QStringList{"GET /meetings/ongoing", "GET /meetings/ " + todayQuery}
            << "ongoing [live] upcoming [later] past [RECENT_HEADER 5 JAN, later-done, started]" << 0;
        // The ongoing answer holds a meeting on purpose: an ongoing section that is still empty
        // shows it was not asked for. t2 goes to the past because its transcript is finished,
        // though it lies in the future.
        QTest::newRow("tomorrow: no ongoing request, ascending, later meetings upcoming")
            << 1 << meetingsBody(live)
            << "200 " + meetingsBody(R"({"id":"t1","start_time":"2026-01-06T10:00:00Z"},)"
                                     R"({"id":"t2","start_time":"2026-01-06T11:00:00Z","transcript_finished":true})")
            << QStringList{"GET /meetings/ end_date=2026-01-06 23:59:59.999&order=asc&start_date=2026-01-06 00:00:00.000"}
            << "ongoing [] upcoming [t1] past [RECENT_HEADER 6 JAN, t2]" << 0;
        QTest::newRow("yesterday: descending, everything past")
            << -1 << meetingsBody(live)
            << "200 " + meetingsBody(R"({"id":"y2","start_time":"2026-01-04T18:00:00Z"},)"
                                     R"({"id":"y1","start_time":"2026-01-04T10:00:00Z"})")
            << QStringList{"GET /meetings/ end_date=2026-01-04 23:59:59.999&order=desc&start_date=2026-01-04 00:00:00.000"}
            << "ongoing [] upcoming [] past [RECENT_HEADER 4 JAN, y2, y1]" << 0;
        // The unreadable start gets a header of its own, and the next meeting opens a new one for
        // 5 January. Both past meetings keep the order of the answer.
        QTest::newRow("a start that is not a date is past and the rest of the day loads")
            << 0 << meetingsBody("")
            << "200 " + meetingsBody(later + R"(,{"id":"odd","start_time":"tomorrow-ish"},)" + started)
            << QStringList{"GET /meetings/ongoing", "GET /meetings/ " + todayQuery}
            << "ongoing [] upcoming [later] past [RECENT_HEADER UNKNOWN DATE, odd, RECENT_HEADER 5 JAN, started]"
            << 0;
        // The failure of one request does not take the other's result with it: "live" is still
        // shown.
        QTest::newRow("a failed day request is reported and leaves the day empty")
            << 0 << meetingsBody(live) << QByteArray(R"(404 {"detail":"nope"})")
            << QStringList{"GET /meetings/ongoing", "GET /meetings/ " + todayQuery}
            << "ongoing [live] upcoming [] past []" << 1;
    }

    void sync()
    {
        QFETCH(int, dayOffset);
        QFETCH(QByteArray, ongoing);
        QFETCH(QByteArray, day);
        QFETCH(QStringList, requests);
        QFETCH(QString, sections);
        QFETCH(int, errors);
        SyncRig rig(kNow);
        rig.manager.markMeetingDeletedLocally("gone");
        rig.api.service.on("GET", "/meetings/ongoing", Answer::json(ongoing));
        // The first blank ends the status; later ones belong to the body. "404 {...}" splits into
        // 404 and the JSON.
        const int blank = day.indexOf(' ');
        rig.api.service.on("GET", "/meetings/", Answer::json(day.mid(blank + 1), day.left(blank).toInt()));
        // Noon of the chosen day, not midnight, so the service has to find the day's bounds by
        // itself.
        rig.sync->selectedDate = kNow.addDays(dayOffset).addSecs(3 * 3600);

        await(rig.sync->syncMeetingsShowAll(rig.onError()));

        QCOMPARE(requestLines(rig.api.service), requests);
        QCOMPARE(describe(rig.sync->uiData), sections);
        QCOMPARE(describe(rig.sync->publishedData()), sections);
        QCOMPARE(rig.errors.size(), errors);
        QCOMPARE(rig.loading, (QList<bool>{true, false}));
        // One publication as the load begins and one when it ends.
        QCOMPARE(rig.publications, 2);
    }

    // Day A's answer comes late or early, or fails late; either way only day B, the latest load,
    // is shown, and nothing of day A is reported.
    void overlappingLoads_data()
    {
        QTest::addColumn<int>("delayA");
        QTest::addColumn<int>("statusA");
        QTest::addColumn<int>("delayB");
        QTest::newRow("the first day answers last") << 300 << 200 << 0;
        QTest::newRow("the first day answers first") << 100 << 200 << 400;
        QTest::newRow("the first day fails last") << 300 << 404 << 0;
    }

    void overlappingLoads()
    {
        QFETCH(int, delayA);
        QFETCH(int, statusA);
        QFETCH(int, delayB);
        SyncRig rig(kNow);
        Answer a = Answer::json(meetingsBody(R"({"id":"a1","start_time":"2026-01-03T10:00:00Z"})"), statusA);
        a.delay = std::chrono::milliseconds(delayA);
        // Each answer is good for one request, so the first load gets a and the second gets b,
        // even though both ask for the same path.
        a.times = 1;
        Answer b = Answer::json(meetingsBody(R"({"id":"b1","start_time":"2026-01-02T10:00:00Z"})"));
        b.delay = std::chrono::milliseconds(delayB);
        b.times = 1;
        rig.api.service.on("GET", "/meetings/", a);
        rig.api.service.on("GET", "/meetings/", b);

        // Both chosen days lie before today, so neither load asks for the ongoing meetings and one
        // request per load is expected.
        rig.sync->selectedDate = kNow.addDays(-2);
        auto first = rig.sync->syncMeetingsShowAll(rig.onError());
        // The first request must have arrived before the date changes; otherwise it could carry
        // the second day's bounds or take the second answer.
        QVERIFY(QTest::qWaitFor([&] { return rig.api.service.requests().size() == 1; }, 5000));
        rig.sync->selectedDate = kNow.addDays(-3);
        auto second = rig.sync->syncMeetingsShowAll(rig.onError());
        await(std::move(second));
        // Waiting for the first load as well lets its late answer or failure come in before the
        // checks, which is the moment it could do damage.
        await(std::move(first));

        QCOMPARE(rig.api.service.requests().size(), 2);
        const QString shown = "ongoing [] upcoming [] past [RECENT_HEADER 2 JAN, b1]";
        QCOMPARE(describe(rig.sync->uiData), shown);
        QCOMPARE(describe(rig.sync->publishedData()), shown);
        // Two starts but a single end: the overtaken load must not report that loading is over,
        // not even when it answers while the second is still waiting.
        QCOMPARE(rig.loading, (QList<bool>{true, true, false}));
        QCOMPARE(rig.publications, 3); // each start, then the end of the latest load
        QCOMPARE(rig.errors, QStringList());
        QVERIFY(!rig.sync->isLoading());
    }
};

QTEST_GUILESS_MAIN(HomeDataSyncTest)
#include "test_home_data_sync.moc"
