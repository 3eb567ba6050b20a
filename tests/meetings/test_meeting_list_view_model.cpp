// The meetings view model: day grouping in local time, removal by id or event id, clones that
// share records but not lists, appending further pages; the month bounds sent with month
// requests; the list models QML reads. Every test pins its own time zone.
#include "presentation/meetings/calendar_meeting_ui_data.h"
#include "presentation/meetings/meeting_list_model.h"
#include "presentation/meetings/month_window.h"

#include <QtTest>
#include <ctime>

using namespace mirel;

namespace {

void pinZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

// "id@start": a meeting with that id and start; "-" for no start, "@" alone for no id. An event
// id follows after "#": "p3@2024-03-01T10:00:00Z# evt-9".
CalendarMeetingPtr meeting(const QString &spec)
{
    auto m = std::make_shared<CalendarMeetingDo>();
    QString rest = spec;
    if (const qsizetype hash = rest.indexOf('#'); hash >= 0) {
        m->eventId = rest.mid(hash + 1);
        rest = rest.left(hash);
    }
    const qsizetype at = rest.indexOf('@');
    const QString id = at < 0 ? rest : rest.left(at);
    const QString start = at < 0 ? QString() : rest.mid(at + 1);
    if (!id.isEmpty())
        m->id = id;
    if (!start.isEmpty() && start != "-")
        m->startTime = start;
    return m;
}

QList<CalendarMeetingPtr> meetings(const QStringList &specs)
{
    QList<CalendarMeetingPtr> out;
    for (const QString &spec : specs)
        out << meeting(spec);
    return out;
}

// Rows as "3 MAR" for headers and the meeting's id (or "?" without one) for cards.
QStringList rows(const MeetingSection &section)
{
    QStringList out;
    for (const auto &row : section) {
        if (row->type == ListItemType::ITEM_CARD)
            out << (row->meeting && row->meeting->id ? *row->meeting->id : QStringLiteral("?"));
        else
            out << wire::enumName(row->type) + ' ' + row->headerText.value_or(QString());
    }
    return out;
}

QString sections(const CalendarMeetingUIData &ui)
{
    return rows(ui.ongoingMeetings).join(',') + " | " + rows(ui.upcomingMeetings).join(',') + " | "
        + rows(ui.pastMeetings).join(',');
}

} // namespace

class MeetingListViewModelTest : public QObject {
    Q_OBJECT
private slots:
    void pastMeetingsAreGroupedByLocalDay_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("newest first")
            << QByteArray("UTC") << QStringList{"a@2024-03-03T15:00:00Z", "b@2024-03-03T09:00:00Z", "c@2024-03-02T10:00:00Z"}
            << QStringList{"RECENT_HEADER 3 MAR", "a", "b", "RECENT_HEADER 2 MAR", "c"};
        QTest::newRow("not sorted: a day heads two runs")
            << QByteArray("UTC") << QStringList{"a@2024-03-03T15:00:00Z", "b@2024-03-02T10:00:00Z", "c@2024-03-03T09:00:00Z"}
            << QStringList{"RECENT_HEADER 3 MAR", "a", "RECENT_HEADER 2 MAR", "b", "RECENT_HEADER 3 MAR", "c"};
        QTest::newRow("local day west of UTC")
            << QByteArray("America/New_York") << QStringList{"a@2024-03-03T02:00:00Z", "b@2024-03-02T23:00:00Z"}
            << QStringList{"RECENT_HEADER 2 MAR", "a", "b"};
        QTest::newRow("local day east of UTC")
            << QByteArray("Asia/Tokyo") << QStringList{"a@2024-12-31T16:00:00Z", "b@2024-12-31T14:00:00Z"}
            << QStringList{"RECENT_HEADER 1 JAN", "a", "RECENT_HEADER 31 DEC", "b"};
        QTest::newRow("no zone is local time, offsets are honoured")
            << QByteArray("Europe/Berlin") << QStringList{"a@2024-03-07T00:30:00", "b@2024-03-07T23:30:00-02:00"}
            << QStringList{"RECENT_HEADER 7 MAR", "a", "RECENT_HEADER 8 MAR", "b"};
        QTest::newRow("missing or unparsable start")
            << QByteArray("UTC") << QStringList{"a@-", "b@yesterday", "c@2024-02-30T10:00:00Z", "d@2024-03-05T10:00:00Z"}
            << QStringList{"RECENT_HEADER UNKNOWN DATE", "a", "b", "c", "RECENT_HEADER 5 MAR", "d"};
    }
    void pastMeetingsAreGroupedByLocalDay()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QStringList, given);
        QFETCH(QStringList, expected);
        pinZone(zone);
        CalendarMeetingUIData ui;
        ui.addPastMeetings(meetings({"old@2020-01-01T00:00:00Z"}));
        ui.addPastMeetings(meetings(given));
        QCOMPARE(rows(ui.pastMeetings), expected);
    }

    // Only the upcoming section sets the upcoming flag; each add replaces its section.
    void sectionsReplaceAndFlagUpcoming()
    {
        pinZone("UTC");
        CalendarMeetingUIData ui;
        QVERIFY(ui.isNoData());
        const auto live = meeting("live@2024-03-05T10:00:00Z");
        const auto next = meeting("next@2024-03-05T12:00:00Z");
        const auto done = meeting("done@2024-03-04T12:00:00Z");
        ui.addOnGoingMeetings({meeting("stale")});
        ui.addOnGoingMeetings({live});
        ui.addUpcomingMeetings({next});
        ui.addPastMeetings({done});
        QCOMPARE(sections(ui), QString("live | next | RECENT_HEADER 4 MAR,done"));
        QVERIFY(next->isUpcoming);
        QVERIFY(!live->isUpcoming && !done->isUpcoming);
        QCOMPARE(ui.servingMode, ServingMode::SHOW_ALL);
        ui.clearAllStates();
        QVERIFY(ui.isNoData());
    }

    void removalByIdOrEventId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QString>("expected");
        const QString all = "o1,dup | u1 | RECENT_HEADER 3 MAR,p1,RECENT_HEADER 2 MAR,abc,RECENT_HEADER 1 MAR,p3,dup";
        QTest::newRow("padded id, emptied day header goes")
            << " abc " << true << "o1,dup | u1 | RECENT_HEADER 3 MAR,p1,RECENT_HEADER 1 MAR,p3,dup";
        QTest::newRow("event id with a leading space")
            << "evt-9" << true << "o1,dup | u1 | RECENT_HEADER 3 MAR,p1,RECENT_HEADER 2 MAR,abc,RECENT_HEADER 1 MAR,dup";
        QTest::newRow("padded id in the record") << "u1" << true
            << "o1,dup |  | RECENT_HEADER 3 MAR,p1,RECENT_HEADER 2 MAR,abc,RECENT_HEADER 1 MAR,p3,dup";
        QTest::newRow("every section that holds it")
            << "dup" << true << "o1 | u1 | RECENT_HEADER 3 MAR,p1,RECENT_HEADER 2 MAR,abc,RECENT_HEADER 1 MAR,p3";
        QTest::newRow("blank") << "   " << false << all;
        QTest::newRow("no match") << "ab" << false << all;
    }
    void removalByIdOrEventId()
    {
        QFETCH(QString, id);
        QFETCH(bool, removed);
        QFETCH(QString, expected);
        pinZone("UTC");
        CalendarMeetingUIData ui;
        const auto upcoming = meeting(" u1 @2024-03-09T10:00:00Z");
        ui.addOnGoingMeetings(meetings({"o1@2024-03-05T10:00:00Z", "dup@2024-03-05T10:00:00Z"}));
        ui.addUpcomingMeetings({upcoming});
        ui.addPastMeetings(meetings({"p1@2024-03-03T10:00:00Z", "abc@2024-03-02T10:00:00Z",
                                     "p3@2024-03-01T10:00:00Z# evt-9", "dup@2024-03-01T09:00:00Z"}));
        const MeetingListItemPtr firstPastRow = ui.pastMeetings.first();
        upcoming->isUpcoming = false;

        QCOMPARE(ui.removeMeetingById(id), removed);
        QCOMPARE(sections(ui).replace(" u1 ", "u1"), expected);
        if (!removed) {
            QCOMPARE(ui.pastMeetings.first(), firstPastRow); // untouched, not rebuilt
            QVERIFY(!upcoming->isUpcoming);
        } else if (!ui.upcomingMeetings.isEmpty()) {
            QVERIFY(upcoming->isUpcoming); // rebuilt through addUpcomingMeetings
        }
    }

    void cloneSharesRecordsNotLists()
    {
        pinZone("UTC");
        CalendarMeetingUIData ui;
        const auto a = meeting("a@2024-03-03T10:00:00Z");
        ui.addOnGoingMeetings({meeting("o")});
        ui.addPastMeetings({a});
        const CalendarMeetingUIData published = ui.clone();

        a->summary = QStringLiteral("Renamed");
        QCOMPARE(published.pastMeetings.at(1)->meeting->summary, std::optional<QString>("Renamed"));
        QCOMPARE(published.pastMeetings.at(1), ui.pastMeetings.at(1)); // the same row object

        ui.appendPastMeetings(meetings({"b@2024-03-02T10:00:00Z"}));
        ui.addOnGoingMeetings({});
        ui.removeMeetingById("a");
        QCOMPARE(sections(published), QString("o |  | RECENT_HEADER 3 MAR,a"));
        QCOMPARE(sections(ui), QString(" |  | RECENT_HEADER 2 MAR,b"));
    }

    void appendContinuesTheLastDay_data()
    {
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("page");
        QTest::addColumn<QStringList>("expected");
        const QStringList shown{"a@2024-03-05T18:00:00Z", "b@2024-03-05T12:00:00Z"};
        QTest::newRow("same day continues, next day gets a header")
            << shown << QStringList{"c@2024-03-05T11:00:00Z", "d@2024-03-05T10:00:00Z", "e@2024-03-05T09:00:00Z", "f@2024-03-04T10:00:00Z"}
            << QStringList{"RECENT_HEADER 5 MAR", "a", "b", "c", "d", "e", "RECENT_HEADER 4 MAR", "f"};
        QTest::newRow("a repeated page adds nothing")
            << shown << QStringList{"a@2024-03-05T18:00:00Z", "b@2024-03-05T12:00:00Z"}
            << QStringList{"RECENT_HEADER 5 MAR", "a", "b"};
        QTest::newRow("overlapping page adds only the new meetings")
            << shown << QStringList{"b@2024-03-05T12:00:00Z", "g@2024-03-04T12:00:00Z"}
            << QStringList{"RECENT_HEADER 5 MAR", "a", "b", "RECENT_HEADER 4 MAR", "g"};
        QTest::newRow("ids compared exactly; no id is always new")
            << shown << QStringList{" a@2024-03-05T08:00:00Z", "@2024-03-05T07:00:00Z", "@2024-03-05T07:00:00Z"}
            << QStringList{"RECENT_HEADER 5 MAR", "a", "b", " a", "?", "?"};
        QTest::newRow("empty section starts with a header")
            << QStringList{} << QStringList{"x@2024-03-05T10:00:00Z"} << QStringList{"RECENT_HEADER 5 MAR", "x"};
        QTest::newRow("empty page") << shown << QStringList{} << QStringList{"RECENT_HEADER 5 MAR", "a", "b"};
    }
    void appendContinuesTheLastDay()
    {
        QFETCH(QStringList, shown);
        QFETCH(QStringList, page);
        QFETCH(QStringList, expected);
        pinZone("UTC");
        CalendarMeetingUIData ui;
        ui.addPastMeetings(meetings(shown));
        ui.appendPastMeetings(meetings(page));
        QCOMPARE(rows(ui.pastMeetings), expected);
    }

    // A section whose last header is not a day header of this page's making still continues it.
    void appendTakesTheLabelOfTheLastHeaderRow()
    {
        pinZone("UTC");
        CalendarMeetingUIData ui;
        ui.pastMeetings = {MeetingListItem::header(ListItemType::COMING_UP_HEADER, "5 MAR"),
                           MeetingListItem::card(meeting("a@2024-03-05T10:00:00Z")),
                           MeetingListItem::header(ListItemType::SPACER, "")};
        ui.appendPastMeetings(meetings({"b@2024-03-05T09:00:00Z"}));
        QCOMPARE(rows(ui.pastMeetings), QStringList({"COMING_UP_HEADER 5 MAR", "a", "SPACER ", "b"}));
    }

    void monthBounds_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("key");
        QTest::newRow("February 2024, leap year") << QByteArray("UTC") << "2024-02-14T12:00:00Z"
            << "2024-02-01T00:00:00.000" << "2024-02-29T23:59:59.999" << "2024-02";
        QTest::newRow("December 2024 rolls into January") << QByteArray("UTC") << "2024-12-31T23:00:00Z"
            << "2024-12-01T00:00:00.000" << "2024-12-31T23:59:59.999" << "2024-12";
        QTest::newRow("March 2024 at +02:00") << QByteArray("Etc/GMT-2") << "2024-03-15T12:00:00Z"
            << "2024-02-29T22:00:00.000" << "2024-03-31T21:59:59.999" << "2024-03";
        QTest::newRow("Berlin March 2024: each bound its own offset") << QByteArray("Europe/Berlin") << "2024-03-31T12:00:00Z"
            << "2024-02-29T23:00:00.000" << "2024-03-31T21:59:59.999" << "2024-03";
        QTest::newRow("Berlin October 2024") << QByteArray("Europe/Berlin") << "2024-10-10T12:00:00Z"
            << "2024-09-30T22:00:00.000" << "2024-10-31T22:59:59.999" << "2024-10";
        QTest::newRow("the local month, not the UTC one") << QByteArray("Pacific/Kiritimati") << "2024-01-31T12:00:00Z"
            << "2024-01-31T10:00:00.000" << "2024-02-29T09:59:59.999" << "2024-02";
        QTest::newRow("west of UTC, January 2025") << QByteArray("America/New_York") << "2025-01-05T12:00:00Z"
            << "2025-01-01T05:00:00.000" << "2025-02-01T04:59:59.999" << "2025-01";
    }
    void monthBounds()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, instant);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, key);
        pinZone(zone);
        const QDateTime day = QDateTime::fromString(instant, Qt::ISODate);
        QVERIFY(day.isValid());
        QCOMPARE(zonelessIsoText(localAsUtc(monthStartLocal(day))), start);
        QCOMPARE(zonelessIsoText(localAsUtc(monthEndLocal(day))), end);
        QCOMPARE(monthKey(day), key);
        QCOMPARE(monthStartLocal(day).time(), QTime(0, 0));
        QCOMPARE(monthEndLocal(day).time(), QTime(23, 59, 59, 999));
    }

    // QML shows the clone it was given, not the view model that keeps changing.
    void listModelsShowThePublishedClone()
    {
        pinZone("UTC");
        CalendarMeetingUIData ui;
        auto a = CalendarMeetingDo::fromJson(Json::parse(R"({"id":"a","summary":"Sync","start_time":"2024-03-05T10:00:00Z"})"));
        ui.addPastMeetings({a});
        MeetingSectionsModel models;
        QSignalSpy published(&models, &MeetingSectionsModel::published);
        models.publish(ui.clone());
        ui.addPastMeetings({});

        QCOMPARE(published.size(), 1);
        QVERIFY(!models.noData());
        MeetingListModel *past = models.past();
        QCOMPARE(past->rowCount(), 2);
        const auto value = [past](int row, const char *role) {
            return past->data(past->index(row), past->roleNames().key(role));
        };
        QCOMPARE(value(0, "type").toString(), QString("RECENT_HEADER"));
        QCOMPARE(value(0, "headerText").toString(), QString("5 MAR"));
        QCOMPARE(value(1, "type").toString(), QString("ITEM_CARD"));
        QCOMPARE(value(1, "meetingId").toString(), QString("a"));
        QCOMPARE(value(1, "meeting").toMap().value("summary").toString(), QString("Sync"));
        QCOMPARE(models.ongoing()->rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(MeetingListViewModelTest)
#include "test_meeting_list_view_model.moc"
