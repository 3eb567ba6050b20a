// Reminders before today's meetings, in virtual time.
#include "support/manual_clock.h"
#include "wiring/desktop/pre_meeting_reminders.h"

#include <QtTest>

using namespace mirel;
using namespace std::chrono_literals;

namespace {

// Drives the reminder scheduler with a manual clock and records each alert and cancel as text.
// Tests hand schedule() the complete list of meetings, then either call turn() for reminders that
// are already due or advance the clock for those still waiting on a timer. The clock starts at
// 9:00 AM, which is where the times in the expected texts come from.
struct Rig {
    // The clock and both lists come before the reminders, which take the clock and write to the
    // lists through their callbacks.
    test::ManualClock clock;
    QStringList shown;     // "<title>|<id>|<subtitle>|<bigText>|<button>|<shown?>|<link>"
    QStringList cancelled; // notification cancels by meeting id
    PreMeetingReminders reminders{clock,
                                  [this](const PreMeetingReminders::Alert &a) {
                                      shown << QStringList{a.title, a.meetingId, a.subtitle, a.bigText, a.buttonLabel,
                                                           a.showButton ? "button" : "no button",
                                                           a.meetingLink.value_or("<none>")}
                                                   .join('|');
                                  },
                                  [this](const QString &id) { cancelled << id; }};

    // The start is counted from the clock's present time, so the same call made after an advance
    // gives a later start and therefore a moved meeting. Keep the returned value to refer to the
    // same meeting again.
    PreMeetingReminders::Meeting meeting(const QString &id, std::chrono::seconds fromNow, bool ongoing = false)
    {
        return {id, "Standup " + id, clock.now().addSecs(fromNow.count()), QStringLiteral("https://meet.example/") + id,
                ongoing};
    }
    // Lets queued work run without moving virtual time, so only reminders that are due already can
    // appear.
    void turn()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    // Cuts each line to "<title>|<id>", for tests about which reminders came and in what order.
    QStringList titles() const
    {
        QStringList out;
        for (const QString &line : shown)
            out << line.section('|', 0, 1);
        return out;
    }
};

const QString kTen = QStringLiteral("Meeting starting in 10 min");
const QString kSoon = QStringLiteral("Meeting starting soon");

} // namespace

class PreMeetingRemindersTest : public QObject {
    Q_OBJECT

private slots:
    // Fixes the default locale, so expected texts such as "9:05 AM" do not depend on the machine's
    // settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Five minutes ahead: the ten-minute panel at once (late but before the start), the other 30 s
    // before the start; a second refresh repeats neither.
    void lateTenMinuteThenStartingSoon()
    {
        Rig rig;
        const auto m = rig.meeting("m1", 5min);
        rig.reminders.schedule({m});
        QVERIFY(rig.shown.isEmpty()); // not synchronously: on the next turn
        rig.turn();
        QCOMPARE(rig.shown, (QStringList{kTen + "|m1|9:05 AM|Standup m1||no button|https://meet.example/m1"}));
        rig.reminders.schedule({m});
        rig.turn();
        // Now 31 s before the start; the next second reaches the 30 s mark.
        rig.clock.advance(4min + 29s);
        QCOMPARE(rig.shown.size(), 1);
        rig.clock.advance(1s);
        QCOMPARE(rig.shown.last(), kSoon + "|m1|9:05 AM|Standup m1|Record Audio|button|https://meet.example/m1");
        rig.reminders.schedule({m});
        rig.turn();
        // Runs past the start, so a reminder repeated by the third refresh would have appeared by
        // now.
        rig.clock.advance(1min);
        QCOMPARE(rig.shown.size(), 2);
    }

    // At 20 s ahead both the ten-minute and the 30 s marks have passed but the start has not, so
    // both reminders come at once, the ten-minute one first.
    void firstSeenJustBeforeTheStart()
    {
        Rig rig;
        rig.reminders.schedule({rig.meeting("m1", 20s)});
        rig.turn();
        QCOMPARE(rig.titles(), (QStringList{kTen + "|m1", kSoon + "|m1"}));
    }

    void startedOrOngoingNever_data()
    {
        QTest::addColumn<int>("fromNow");
        QTest::addColumn<bool>("ongoing");
        // A start equal to the present moment already counts as started.
        QTest::newRow("started") << 0 << false;
        QTest::newRow("started a minute ago") << -60 << false;
        // Five minutes ahead would normally give a reminder, so the flag alone holds it back.
        QTest::newRow("ongoing") << 300 << true;
    }
    void startedOrOngoingNever()
    {
        QFETCH(int, fromNow);
        QFETCH(bool, ongoing);
        Rig rig;
        rig.reminders.schedule({rig.meeting("m1", std::chrono::seconds(fromNow), ongoing)});
        rig.turn();
        rig.clock.advance(20min);
        QVERIFY(rig.shown.isEmpty());
        QCOMPARE(rig.reminders.pendingTimers(), 0);
    }

    void timersTenMinutesAhead()
    {
        Rig rig;
        rig.reminders.schedule({rig.meeting("m1", 1h)});
        // The ten-minute mark is at 50 min, one second further on. The second mark, 59 min 30 s,
        // is reached by the 9 min 30 s advance below.
        rig.clock.advance(49min + 59s);
        QVERIFY(rig.shown.isEmpty());
        rig.clock.advance(1s);
        QCOMPARE(rig.titles(), (QStringList{kTen + "|m1"}));
        rig.clock.advance(9min + 30s);
        QCOMPARE(rig.titles(), (QStringList{kTen + "|m1", kSoon + "|m1"}));
    }

    // A meeting that leaves today's list loses its timers and notifications; back again, it is
    // reminded again.
    void leavingTheList()
    {
        Rig rig;
        const auto m = rig.meeting("m1", 5min);
        rig.reminders.schedule({m, rig.meeting("m2", 1h)});
        rig.turn();
        QCOMPARE(rig.shown.size(), 1);
        // The clock has not moved since the first call, so m2 has the same start and only m1 is
        // cancelled.
        rig.reminders.schedule({rig.meeting("m2", 1h - 0s)});
        QCOMPARE(rig.cancelled, QStringList{"m1"});
        // Reaches m1's 30 s mark; its timer went with the meeting, so nothing new appears.
        rig.clock.advance(4min + 30s);
        QCOMPARE(rig.titles(), (QStringList{kTen + "|m1"}));
        // Here m still has its first start, 9:05, but m2 is built from the advanced clock and now
        // starts at 10:04:30, too far off to add a line below.
        rig.reminders.schedule({m, rig.meeting("m2", 1h)}); // 30 s before m1's start
        rig.turn();
        rig.clock.advance(1s);
        QCOMPARE(rig.titles(), (QStringList{kTen + "|m1", kTen + "|m1", kSoon + "|m1"}));
    }

    // A rescheduled meeting is reminded at its new time only.
    void movedMeeting()
    {
        Rig rig;
        // Starts at 9:20, so its marks are 9:10 and 9:19:30.
        auto m = rig.meeting("m1", 20min);
        rig.reminders.schedule({m});
        rig.clock.advance(5min);
        m.start = m.start.addSecs(20 * 60); // now 35 minutes ahead
        rig.reminders.schedule({m});
        // The move cancels by id even though no reminder had been shown yet.
        QCOMPARE(rig.cancelled, QStringList{"m1"});
        rig.clock.advance(5min + 30s); // the old ten-minute and starting-soon times pass
        QVERIFY(rig.shown.isEmpty());
        // Runs from 9:10:30 to 9:30:00, past the old 9:19:30 mark and exactly onto the new
        // ten-minute mark for 9:40.
        rig.clock.advance(19min + 30s);
        QCOMPARE(rig.titles(), (QStringList{kTen + "|m1"}));
        QCOMPARE(rig.shown.last().section('|', 2, 2), QStringLiteral("9:40 AM"));
        // Moved again after its ten-minute reminder: reminded again for the new time.
        m.start = m.start.addSecs(30 * 60);
        rig.reminders.schedule({m});
        // The start is now 10:10. This stops at 10:00:00, its ten-minute mark, having passed
        // 9:39:30, where the dropped starting-soon reminder would have come.
        rig.clock.advance(30min);
        QCOMPARE(rig.titles(), (QStringList{kTen + "|m1", kTen + "|m1"}));
    }

    void cancelAllStopsPendingReminders()
    {
        Rig rig;
        // One meeting waits on a timer and the other is already due but not yet shown, so
        // cancelAll() has to stop both kinds.
        rig.reminders.schedule({rig.meeting("m1", 1h), rig.meeting("m2", 5min)});
        rig.reminders.cancelAll(); // sign-out, before the late one's turn
        rig.turn();
        rig.clock.advance(2h);
        QVERIFY(rig.shown.isEmpty());
        QCOMPARE(rig.reminders.pendingTimers(), 0);
    }

    void popupTime_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("morning") << QTime(9, 5) << "9:05 AM";
        QTest::newRow("noon") << QTime(12, 0) << "12:00 PM";
        QTest::newRow("afternoon") << QTime(13, 30) << "1:30 PM";
        // The hour after midnight is written as 12, not 0.
        QTest::newRow("midnight") << QTime(0, 15) << "12:15 AM";
    }
    void popupTime()
    {
        QFETCH(QTime, time);
        QFETCH(QString, text);
        QCOMPARE(PreMeetingReminders::formatPopupTime(QDateTime(QDate(2026, 1, 5), time)), text);
    }
};

// No GUI is needed, but the application object is, because turn() relies on its event loop.
QTEST_GUILESS_MAIN(PreMeetingRemindersTest)
#include "test_pre_meeting_reminders.moc"
