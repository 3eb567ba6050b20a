// The demo service's meetings as the tray sorts them, started at 09:00 local time: an ongoing
// meeting with an https link as the next one, three more today (one without a link), one
// tomorrow and at least two later.
#include "ground/records/calendar_meeting_do.h"
#include "tools/fake_service/demo_routes.h"
#include "wiring/desktop/tray_model.h"

#include <QtTest>

using namespace mirel;

class DemoTrayTest : public QObject {
    Q_OBJECT

private slots:
    void demoMeetingsFillTheTray()
    {
        const QDateTime start(QDate(2026, 1, 5), QTime(9, 0));
        const auto dated = fake::demoMeetingsAround(start);
        QList<CalendarMeetingPtr> ongoing, upcoming;
        for (const auto &m : dated["ongoing"])
            ongoing << CalendarMeetingDo::fromJson(m);
        for (const auto &m : dated["upcoming"])
            upcoming << CalendarMeetingDo::fromJson(m);
        const TraySnapshot snap = tray::applyMeetings(ongoing, upcoming, start);

        QVERIFY(snap.next && snap.next->isOngoing);
        QVERIFY(snap.next->meetingLink && snap.next->meetingLink->startsWith("https://"));
        int todayUpcoming = 0, withoutLink = 0;
        for (const auto &m : snap.today) {
            if (m.isOngoing)
                continue;
            ++todayUpcoming;
            if (!m.meetingLink || m.meetingLink->isEmpty())
                ++withoutLink;
        }
        QVERIFY(todayUpcoming >= 3);
        QVERIFY(withoutLink >= 1);
        QVERIFY(!snap.tomorrow.isEmpty());
        QVERIFY(snap.later.size() >= 2);
    }
};

QTEST_GUILESS_MAIN(DemoTrayTest)
#include "test_demo_tray.moc"
