// The meetings manager: local deletions and their filter, space counts, ownership, the time
// range text, the platform icon and clearing.
#include "data/datasource/local/app_model.h"
#include "data/services/meetings_manager.h"
#include "engine/engine.h"

#include <QtTest>
#include <qcoro/qcorotask.h>

#include <ctime>

using namespace mirel;

namespace {
// Checks the meetings manager mostly through its public fields: a test builds a manager, fills in
// the current meeting or the loaded spaces with these small builders, calls one method and
// compares the result. Where ownership matters, the manager learns the signed-in user from a
// callback given to its constructor, so tests can supply a user, none, or a failure. The last test
// takes managers from two engines instead, where the user comes from the engine's stored
// preferences.
CalendarMeetingPtr meeting(std::optional<QString> id, std::optional<QString> eventId = std::nullopt)
{
    auto m = std::make_shared<CalendarMeetingDo>();
    m->id = std::move(id);
    m->eventId = std::move(eventId);
    return m;
}

SpacePtr space(const QString &id, qint64 count)
{
    auto s = std::make_shared<Space>();
    s->id = id;
    s->meetingsCount = count;
    return s;
}

std::optional<UserDo> userWithEmail(std::optional<QString> email)
{
    UserDo u;
    u.email = std::move(email);
    return u;
}
} // namespace

class MeetingsManagerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The expected time texts are in UTC. The variable alone is not enough: tzset makes the C
        // library read it again.
        qputenv("TZ", "UTC");
        tzset();
    }

    void locallyDeletedMeetingsAreFilteredOut_data()
    {
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<QString>("meetingId");
        QTest::addColumn<QString>("eventId");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("marked with spaces") << QStringList{"  m1 "} << "m1" << "" << true;
        // Here the blanks are in the meeting's id rather than in the mark, so both sides of the
        // comparison have to be trimmed.
        QTest::newRow("record id with spaces") << QStringList{"m1"} << " m1 " << "" << true;
        // A mark hides a meeting if it matches either the record id or the calendar event id.
        QTest::newRow("calendar event id") << QStringList{"ev9"} << "m1" << "ev9" << true;
        QTest::newRow("other meeting") << QStringList{"m2"} << "m1" << "ev9" << false;
        QTest::newRow("blank marks ignored") << QStringList{"", "   "} << "" << "" << false;
        // A leading minus is this table's own notation for unmarking. The trailing blank in "-m1 "
        // shows that unmarking trims too, since "m1 " has to remove "m1".
        QTest::newRow("marked then unmarked") << QStringList{"m1", "-m1 "} << "m1" << "" << false;
    }
    void locallyDeletedMeetingsAreFilteredOut()
    {
        QFETCH(QStringList, marked);
        QFETCH(QString, meetingId);
        QFETCH(QString, eventId);
        QFETCH(bool, hidden);
        MeetingsManager manager;
        for (const QString &m : marked) {
            if (m.startsWith('-'))
                manager.unmarkMeetingDeletedLocally(m.mid(1));
            else
                manager.markMeetingDeletedLocally(m);
        }
        // Blank marks must not be stored at all, not merely fail to match.
        QVERIFY(!manager.locallyDeletedMeetingIds.contains(""));
        // An empty table cell stands for an absent id, as the column type cannot hold a missing
        // value.
        auto target = meeting(meetingId.isEmpty() ? std::nullopt : std::optional<QString>(meetingId),
                              eventId.isEmpty() ? std::nullopt : std::optional<QString>(eventId));
        auto other = meeting(QString("keep"));
        // A meeting with neither id has nothing to match and stays in the list in every row.
        auto noIds = meeting(std::nullopt);
        const QList<CalendarMeetingPtr> in{other, target, noIds};
        // The comparison covers order as well, and list elements are compared as pointers, so the
        // filter must pass on the same meeting objects.
        const QList<CalendarMeetingPtr> expected =
            hidden ? QList<CalendarMeetingPtr>{other, noIds} : in;
        QCOMPARE(manager.filterOutLocallyDeletedMeetings(in), expected);
    }

    void nothingToFilterGivesTheSameList()
    {
        MeetingsManager manager;
        const QList<CalendarMeetingPtr> in{meeting(QString("a"))};
        // With no marks the result shares its data with the input, so the list is not rebuilt when
        // there is nothing to hide.
        QVERIFY(manager.filterOutLocallyDeletedMeetings(in).isSharedWith(in));
        manager.markMeetingDeletedLocally("x");
        QVERIFY(manager.filterOutLocallyDeletedMeetings({}).isEmpty());
    }

    void increaseMeetingCountCopiesTheGivenCount()
    {
        MeetingsManager manager;
        // The id s1 appears twice as separate objects, so an update that stopped at the first
        // match would leave the third entry at 3.
        manager.loadedSpaces = {space("s1", 3), space("s2", 7), space("s1", 3)};
        Space updated;
        updated.id = "s1";
        updated.meetingsCount = 4;
        manager.increaseMeetingCount(updated);
        // Both s1 entries go from 3 to the given 4, and s2 keeps its 7.
        QCOMPARE(manager.loadedSpaces[0]->meetingsCount, std::optional<qint64>(4));
        QCOMPARE(manager.loadedSpaces[1]->meetingsCount, std::optional<qint64>(7));
        QCOMPARE(manager.loadedSpaces[2]->meetingsCount, std::optional<qint64>(4));
    }

    void ownership_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("hasUser");
        QTest::addColumn<bool>("expected");
        QTest::newRow("same address") << "ada@example.com" << "ada@example.com" << true << true;
        // Addresses are compared exactly, so a different capital letter is enough to lose
        // ownership.
        QTest::newRow("case differs") << "Ada@example.com" << "ada@example.com" << true << false;
        QTest::newRow("no user") << "ada@example.com" << "" << false << false;
        // Owner and address are equal here, both empty, yet this must not count as ownership; a
        // plain equality test would say yes.
        QTest::newRow("empty owner") << "" << "" << true << false;
        QTest::newRow("empty e-mail") << "ada@example.com" << "" << true << false;
    }
    void ownership()
    {
        QFETCH(QString, owner);
        QFETCH(QString, email);
        QFETCH(bool, hasUser);
        QFETCH(bool, expected);
        // The lambda stands in for the lookup of the signed-in user; nullopt means nobody is
        // signed in.
        MeetingsManager manager([&]() -> std::optional<UserDo> {
            return hasUser ? userWithEmail(email) : std::nullopt;
        });
        // Asked before a meeting is set, so the missing meeting has to give false rather than a
        // null access.
        QVERIFY(!manager.isMeetingOwner()); // no current meeting
        manager.currentMeeting = meeting(QString("m"));
        manager.currentMeeting->owner = owner;
        QCOMPARE(manager.isMeetingOwner(), expected);
    }

    void damagedStoredUserOwnsNothing()
    {
        // A stored user that cannot be decoded makes the lookup throw. isMeetingOwner has to
        // absorb that and answer false, even though the meeting has an owner.
        MeetingsManager manager([]() -> std::optional<UserDo> { throw wire::WireError("$", "bad"); });
        manager.currentMeeting = meeting(QString("m"));
        manager.currentMeeting->owner = "ada@example.com";
        QVERIFY(!manager.isMeetingOwner());
    }

    void timeRangeText()
    {
        MeetingsManager manager;
        manager.currentMeeting = meeting(QString("m"));
        manager.currentMeeting->startTime = "2026-03-05T14:30:00Z";
        // The fraction of a second is accepted on one end and absent on the other. 14:30 becomes
        // 02:30 PM, and the date is written once, before the start time.
        manager.currentMeeting->endTime = "2026-03-05T15:15:00.000Z";
        QCOMPARE(manager.getDurationWithDateAndTime(), QString("05 Mar 02:30 PM - 03:15 PM"));
        // Times without a zone mark are read too; with the zone set to UTC in initTestCase, 09:05
        // stays 09:05 AM.
        manager.currentMeeting->startTime = "2026-03-05T09:05:00";
        manager.currentMeeting->endTime = "2026-03-05T10:00:00";
        QCOMPARE(manager.getDurationWithDateAndTime(), QString("05 Mar 09:05 AM - 10:00 AM"));
        // An end time that cannot be parsed raises invalid_argument instead of giving a partial
        // text, so callers have to be ready for it.
        manager.currentMeeting->endTime = "soon";
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, manager.getDurationWithDateAndTime());
    }

    void icon_data()
    {
        QTest::addColumn<QString>("meetingType");
        QTest::addColumn<bool>("hasMeeting");
        QTest::addColumn<QString>("icon");
        const QString zoom = "assets/images/icon_zoom.webp", meet = "assets/images/icon_google_meet.webp";
        QTest::newRow("zoom") << "zoom" << true << zoom;
        // The type is matched exactly: only lower-case "zoom" gets the Zoom icon, and the other
        // rows, including the one with no meeting, fall back to the Meet icon.
        QTest::newRow("Zoom in capitals") << "Zoom" << true << meet;
        QTest::newRow("teams") << "teams" << true << meet;
        QTest::newRow("voice note") << "audio_stream" << true << meet;
        QTest::newRow("no meeting") << "" << false << meet;
    }
    void icon()
    {
        QFETCH(QString, meetingType);
        QFETCH(bool, hasMeeting);
        QFETCH(QString, icon);
        MeetingsManager manager;
        if (hasMeeting) {
            manager.currentMeeting = meeting(QString("m"));
            manager.currentMeeting->meetingType = meetingType;
        }
        QCOMPARE(manager.meetingIcon(), icon);
    }

    void clearAllForgetsEverything()
    {
        MeetingsManager manager;
        // Kept in a local variable because the same meeting is needed again after the manager has
        // let go of it.
        auto hiddenMeeting = meeting(QString("gone"));
        manager.currentMeeting = hiddenMeeting;
        manager.currentSpace = space("s", 1);
        manager.loadedSpaces = {space("s", 1)};
        manager.currentMeetingAgenda = {Agenda{"Intro", {}, {}, {}, {}, {}, {}}};
        manager.markMeetingDeletedLocally("gone");
        // Confirms that the mark works before clearing; otherwise the final size of 1 would prove
        // nothing.
        QVERIFY(manager.filterOutLocallyDeletedMeetings({hiddenMeeting}).isEmpty());
        manager.clearAll();
        QVERIFY(!manager.currentMeeting && !manager.currentSpace);
        QVERIFY(manager.loadedSpaces.isEmpty() && manager.currentMeetingAgenda.isEmpty());
        // The same meeting passes the filter again, so the local deletion marks were cleared along
        // with the visible fields.
        QCOMPARE(manager.filterOutLocallyDeletedMeetings({hiddenMeeting}).size(), 1);
    }

    void oneManagerPerEngineWithThatEnginesUser()
    {
        engine::EntryTable entries;
        engine::Engine a("a", "x", entries), b("b", "x", entries);
        // The user record is written through data() before the store is moved into the model,
        // because the pointer is empty after the move.
        auto secrets = std::make_unique<MemorySecretStore>();
        (*secrets->data())[AppModel::kUserData] = R"({"email": "ada@example.com"})";
        // Placed only among the objects of engine a, which is what makes the two managers differ
        // below. The engine takes ownership, and the returned pointer is used just to start the
        // model.
        auto *model = a.objects().put(std::make_unique<AppModel>(std::make_unique<MemoryKeyValueStore>(),
                                                                 std::move(secrets)));
        // The stored user has to be loaded before ownership is asked.
        QVERIFY(QCoro::waitFor(model->init()));
        auto &ma = MeetingsManager::of(a);
        QCOMPARE(&MeetingsManager::of(a), &ma);
        auto &mb = MeetingsManager::of(b);
        QVERIFY(&mb != &ma);
        // Both managers get a meeting with the same owner, so the different answers can come only
        // from the user each engine knows.
        for (auto *m : {&ma, &mb}) {
            m->currentMeeting = meeting(QString("m"));
            m->currentMeeting->owner = "ada@example.com";
        }
        QVERIFY(ma.isMeetingOwner());
        QVERIFY(!mb.isMeetingOwner()); // engine b has no preferences store
    }
};

QTEST_MAIN(MeetingsManagerTest)
#include "test_meetings_manager.moc"
