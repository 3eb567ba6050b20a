// The tray's pure rules on fixed times: the status-item title (name cut, countdowns, recording
// time), the day buckets and the next meeting, and the two state maps exactly as pushed.
#include "engine/channel_value.h"
#include "wiring/desktop/tray_model.h"

#include <QtTest>

using namespace mirel;

namespace {

// The tests pass this fixed instant instead of reading a clock, so the countdowns come out exact.
// It is a local time, and local() below also starts from local wall time, so the day buckets hold
// in whatever zone the test runs.
const QDateTime kNow(QDate(2026, 1, 5), QTime(9, 0));   // local

// A negative secondsAhead puts the start in the past: -60 gives 08:59 to 09:29, a meeting still
// running at kNow although its flag says otherwise. The link is left unset.
TrayMeeting meetingAt(const QString &title, qint64 secondsAhead, bool ongoing = false)
{
    TrayMeeting m;
    m.id = QStringLiteral("m1");
    m.title = title;
    m.start = kNow.addSecs(secondsAhead);
    m.end = m.start.addSecs(1800);
    m.isOngoing = ongoing;
    return m;
}

// A null string leaves its field unset, while an empty one is stored. The bucket test uses this
// difference to cover a missing id and a blank id as two separate cases.
CalendarMeetingPtr record(const QString &id, const QString &start, const QString &end, const QString &title = {},
                          const std::optional<QString> &link = std::nullopt)
{
    auto r = std::make_shared<CalendarMeetingDo>();
    if (!id.isNull())
        r->id = id;
    if (!start.isNull())
        r->startTime = start;
    if (!end.isNull())
        r->endTime = end;
    if (!title.isNull())
        r->summary = title;
    r->meetingLink = link;
    return r;
}

// Turns a local wall time in January 2026 into UTC text. Two hours ahead of UTC, local(5, 11)
// gives 2026-01-05T09:00:00Z, which reads back as 11:00 local.
QString local(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 1, day), QTime(hour, minute)).toUTC().toString(Qt::ISODate);
}

// Keeps the list's order, so comparing the result checks the sorting as well as the membership.
QStringList ids(const QList<TrayMeeting> &list)
{
    QStringList out;
    for (const auto &m : list)
        out << m.id;
    return out;
}

} // namespace

class TrayModelTest : public QObject {
    Q_OBJECT

private slots:
    void titleOfNextMeeting_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("secondsAhead");
        QTest::addColumn<bool>("ongoing");
        QTest::addColumn<QString>("expected");
        // 27 characters; the 19th is a space, trimmed before the ellipsis.
        QTest::newRow("long name cut") << "Quarterly planning session!" << qint64(300) << false
                                       << QString::fromUtf8("Quarterly planning\u2026 \u2022 in 5m");
        // A name of 20 characters stays whole; cutting starts with the 21st.
        QTest::newRow("exactly 20") << "Twenty chars exactly" << qint64(300) << false
                                    << QString::fromUtf8("Twenty chars exactly \u2022 in 5m");
        // A name that trims to nothing takes the bullet with it, leaving the countdown alone.
        QTest::newRow("spaces only") << "     " << qint64(300) << false << "in 5m";
        // Less than a full minute reads "Now"; the row at 60 seconds is where counting begins.
        QTest::newRow("30 s") << "Sync" << qint64(30) << false << QString::fromUtf8("Sync \u2022 Now");
        QTest::newRow("60 s") << "Sync" << qint64(60) << false << QString::fromUtf8("Sync \u2022 in 1m");
        // Minutes are rounded down: 3599 / 60 is 59, so the hour form has to wait for 3600.
        QTest::newRow("59 min 59 s") << "Sync" << qint64(3599) << false << QString::fromUtf8("Sync \u2022 in 59m");
        QTest::newRow("60 min") << "Sync" << qint64(3600) << false << QString::fromUtf8("Sync \u2022 in 1h");
        QTest::newRow("90 min") << "Sync" << qint64(5400) << false << QString::fromUtf8("Sync \u2022 in 1h 30m");
        QTest::newRow("9 h 59 min") << "Sync" << qint64(35940) << false << QString::fromUtf8("Sync \u2022 in 9h 59m");
        // 36000 seconds are 600 minutes, the first value without a countdown. The row above, at
        // 599 minutes, still has one.
        QTest::newRow("10 h: name only") << "Sync" << qint64(36000) << false << "Sync";
        // A start in the past is enough for "Live" without the ongoing flag, and the next row
        // shows that the flag is enough with a start ten minutes ahead.
        QTest::newRow("start passed") << "Sync" << qint64(-60) << false << QString::fromUtf8("Sync \u2022 Live");
        QTest::newRow("ongoing ahead") << "Sync" << qint64(600) << true << QString::fromUtf8("Sync \u2022 Live");
        // Neither part is left here: the name is blank and the start too far off for a countdown.
        QTest::newRow("blank, 10 h") << "  " << qint64(36000) << false << "";
    }
    void titleOfNextMeeting()
    {
        QFETCH(QString, title);
        QFETCH(qint64, secondsAhead);
        QFETCH(bool, ongoing);
        QFETCH(QString, expected);
        // The empty braces stand for a default recording state, one that is not recording, so the
        // meeting decides the title.
        QCOMPARE(tray::trayTitle({}, meetingAt(title, secondsAhead, ongoing), kNow), expected);
    }

    void titleWhileRecording_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("expected");
        QTest::newRow("59 s") << qint64(59) << false << QString::fromUtf8("\u25CF 00:59");
        QTest::newRow("1 h") << qint64(3600) << false << QString::fromUtf8("\u25CF 1:00:00");
        // 3725 is 3600 + 120 + 5. The hour takes no leading zero, while minutes and seconds keep
        // two digits.
        QTest::newRow("3725 s") << qint64(3725) << false << QString::fromUtf8("\u25CF 1:02:05");
        QTest::newRow("paused 125 s") << qint64(125) << true << QString::fromUtf8("\u2759\u2759 02:05");
        // A negative duration is shown as zero, not with a minus sign.
        QTest::newRow("negative") << qint64(-5) << false << QString::fromUtf8("\u25CF 00:00");
    }
    void titleWhileRecording()
    {
        QFETCH(qint64, seconds);
        QFETCH(bool, paused);
        QFETCH(QString, expected);
        // The start time is left out, so the title must come from the elapsed seconds alone.
        TrayRecording rec{true, paused, seconds, std::nullopt};
        // The recording wins over a next meeting.
        QCOMPARE(tray::trayTitle(rec, meetingAt("Sync", 300), kNow), expected);
    }

    void titleWithoutNextMeetingIsEmpty() { QCOMPARE(tray::trayTitle({}, std::nullopt, kNow), QString()); }

    // The buckets around Monday 09:00 local: an ongoing meeting begun yesterday sits in today;
    // a record whose end does not read, or without an id, is nowhere; equal starts keep the
    // list's order for the next meeting; a meeting that ended is today's but not next.
    void bucketsAndNextMeeting()
    {
        const QList<CalendarMeetingPtr> ongoing{
            record("since-yesterday", local(4, 22), local(5, 10), "Night shift"),
        };
        // Deliberately out of order, so the expected lists can't come out right without sorting by
        // start.
        const QList<CalendarMeetingPtr> upcoming{
            record("later-b", local(9, 9), local(9, 10)),
            record("ended", local(5, 7), local(5, 8)),
            record("bad-end", local(5, 11), "soon"),
            record("no-end", local(5, 11), QString()),
            record(QString(), local(5, 11), local(5, 12)),
            record("", local(5, 11), local(5, 12)),
            record("today-b", local(5, 15), local(5, 16)),
            record("today-a", local(5, 15), local(5, 16), "A"),
            record("tomorrow-late", local(6, 23, 59), local(7, 0, 30)),
            record("later-a", local(7, 0), local(7, 1)),
            record("tomorrow-early", local(6, 0), local(6, 1)),
        };
        const auto withOngoing = tray::applyMeetings(ongoing, upcoming, kNow);
        // "ended" leads the upcoming ones with its 07:00 start. "today-b" and "today-a" both start
        // at 15:00 and keep their input order, so the sort must be stable.
        QCOMPARE(ids(withOngoing.today), QStringList({"since-yesterday", "ended", "today-b", "today-a"}));
        // An upcoming meeting is placed by its start day: "tomorrow-late" begins at 23:59 on the
        // 6th and stays here although it ends on the 7th.
        QCOMPARE(ids(withOngoing.tomorrow), QStringList({"tomorrow-early", "tomorrow-late"}));
        // "later-a" starts at midnight on the 7th, the first moment that no longer counts as
        // tomorrow.
        QCOMPARE(ids(withOngoing.later), QStringList({"later-a", "later-b"}));
        QVERIFY(withOngoing.next);
        QCOMPARE(withOngoing.next->id, "since-yesterday");
        QVERIFY(withOngoing.next->isOngoing);

        const auto upcomingOnly = tray::applyMeetings({}, upcoming, kNow);
        QCOMPARE(upcomingOnly.next->id, "today-b");   // equal starts: the earlier in the list
        QCOMPARE(upcomingOnly.next->title, "Untitled meeting");
        QCOMPARE(upcomingOnly.today.first().id, "ended");
    }

    void nothingToShow()
    {
        // The start is present but empty, so it can't be read, and a good end time doesn't save
        // the record.
        const auto empty = tray::applyMeetings({}, {record("x", "", local(5, 10))}, kNow);
        QVERIFY(empty.today.isEmpty() && empty.tomorrow.isEmpty() && empty.later.isEmpty());
        QVERIFY(!empty.next);
    }

    // The maps carry channel kinds only: null for absent values, integers for times.
    void stateMaps_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("paused");
        // These two columns are QVariant so that an invalid value can stand for the expected null.
        QTest::addColumn<QVariant>("startedAt");
        QTest::addColumn<QVariant>("pausedElapsed");
        QTest::newRow("idle") << false << false << QVariant() << QVariant();
        // The test hands over 125 elapsed seconds in each row, yet they are expected in the map
        // just for the paused one.
        QTest::newRow("running") << true << false << QVariant(qint64(1000)) << QVariant();
        QTest::newRow("paused keeps start") << true << true << QVariant(qint64(1000)) << QVariant(qint64(125));
    }
    void stateMaps()
    {
        QFETCH(bool, recording);
        QFETCH(bool, paused);
        QFETCH(QVariant, startedAt);
        QFETCH(QVariant, pausedElapsed);
        TrayRecording rec{recording, paused, 125,
                          startedAt.isValid() ? std::optional<qint64>(startedAt.toLongLong()) : std::nullopt};
        TraySnapshot snap;
        TrayMeeting m = meetingAt("Sync", 300);
        m.meetingLink = QStringLiteral("https://meet.example/abc");
        snap.today = {m};
        snap.next = m;

        const QVariantMap trayMap = tray::trayStateMap(true, rec, snap, QStringLiteral("1.2.3"));
        QVERIFY(engine::isChannelValue(trayMap));
        // QVariantMap keeps its keys sorted, hence the alphabetical list. The check also matters
        // for the lookups below, where a missing key and a null value would look the same.
        QCOMPARE(trayMap.keys(), QStringList({"appVersion", "isAuthenticated", "isPaused", "isRecording", "later", "next",
                                              "recordingPausedElapsedSeconds", "recordingStartedAtMs", "today", "tomorrow"}));
        QCOMPARE(trayMap["isRecording"], QVariant(recording));
        QCOMPARE(trayMap["isPaused"], QVariant(paused));
        QCOMPARE(trayMap["recordingStartedAtMs"], startedAt);
        QCOMPARE(trayMap["recordingPausedElapsedSeconds"], pausedElapsed);
        QCOMPARE(trayMap["appVersion"], QVariant("1.2.3"));
        const QVariantMap meeting = trayMap["next"].toMap();
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(meeting, (QVariantMap{{"id", "m1"},
                                       {"title", "Sync"},
                                       {"startMs", qint64(m.start.toMSecsSinceEpoch())},
                                       {"endMs", qint64(m.end.toMSecsSinceEpoch())},
                                       {"meetingLink", "https://meet.example/abc"},
                                       {"isOngoing", false}}));
        // QVariant compares numbers by value across integer types, so the map comparison alone
        // would not notice a narrower type here.
        QCOMPARE(meeting["startMs"].typeId(), QMetaType::LongLong);
        QCOMPARE(trayMap["today"].toList(), QVariantList{meeting});

        const QVariantMap pillMap = tray::pillStateMap(rec, QStringLiteral("Standup"));
        QVERIFY(engine::isChannelValue(pillMap));
        QCOMPARE(pillMap, (QVariantMap{{"isRecording", recording},
                                       {"isPaused", paused},
                                       {"recordingStartedAtMs", startedAt},
                                       {"recordingPausedElapsedSeconds", pausedElapsed},
                                       {"meetingTitle", "Standup"}}));
    }

    void emptyTrayMapHasNulls()
    {
        const QVariantMap map = tray::trayStateMap(false, {}, {}, std::nullopt);
        QVERIFY(!map["next"].isValid());
        QVERIFY(!map["appVersion"].isValid());
        QCOMPARE(map["today"].toList(), QVariantList());
        // On a const map, reading a missing key also gives an invalid value; this shows that the
        // keys are there and hold null.
        QVERIFY(map.contains("next") && map.contains("appVersion"));
    }
};

// No GUI application is created, so this test runs without a display.
QTEST_GUILESS_MAIN(TrayModelTest)
#include "test_tray_model.moc"
