// The shared cards in real engines: the avatar stack's slots and "+N", the meeting information
// card with and without a current meeting, and the live cards while recording and not.
#include "data/services/meetings_manager.h"
#include "presentation/ui_kit/overlay_host.h"
#include "presentation/ui_kit/shared_cards.h"
#include "data/controllers/audio_level_source.h"
#include "support/kit_harness.h"

#include <QPointer>
#include <QQuickView>
#include <QtTest>
#include <set>

using namespace mirel;
using test::KitEngine;
using test::centreOf;
using test::findItem;

namespace {

// Walks the item tree depth first, parent before children, and goes on below a match. Siblings
// come in childItems() order, which is what lets stackDrawn treat index 0 as the first avatar. The
// item must not be null.
QList<QQuickItem *> findAll(QQuickItem *item, const QString &prefix)
{
    QList<QQuickItem *> out;
    if (item->objectName().startsWith(prefix))
        out << item;
    for (QQuickItem *child : item->childItems())
        out += findAll(child, prefix);
    return out;
}

// Answers the first text found below the item; the item's own text is not read. The class is
// tested by name because QQuickText is declared in a private Qt header.
QString textOf(QQuickItem *item)
{
    // Direct children are searched before anything deeper, and the first Text among them decides,
    // even when it is empty.
    for (QQuickItem *child : item->childItems())
        if (child->inherits("QQuickText"))
            return child->property("text").toString();
    // Only with no direct Text does the search descend; here an empty result moves on to the next
    // child.
    for (QQuickItem *child : item->childItems()) {
        const QString text = textOf(child);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QStringList names(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("person%1@example.com").arg(i);
    return out;
}

// The times stay strings, so a row can hand over one that does not parse, such as "soon". The
// fixed type "zoom" is what the icon check in meetingCard relies on.
CalendarMeetingPtr meeting(QString start, QString end, QStringList attendees)
{
    auto m = std::make_shared<CalendarMeetingDo>();
    m->id = QStringLiteral("m-1");
    m->startTime = std::move(start);
    m->endTime = std::move(end);
    m->attendees = std::move(attendees);
    m->meetingType = QStringLiteral("zoom");
    return m;
}

// The bottom sheet once it slid in.
bool settledSheet(KitEngine &kit)
{
    // Looks the frame up again on each pass, since it may not exist at first. Callers wait for
    // this before they read heights or compute click positions, which would be off while the sheet
    // still moves.
    return QTest::qWaitFor([&] {
        QQuickItem *frame = kit.find(QStringLiteral("bottomSheetFrame"));
        return frame && frame->property("progress").toReal() >= 1.0;
    });
}

} // namespace

// Each test that draws builds its own KitEngine, so the warnings checked at its end come from that
// run alone. A slot ending in _data supplies the rows for the slot it is named after.
class SharedCardsTest : public QObject {
    Q_OBJECT
private slots:
    void stackSlots_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("names");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("hidden");
        QTest::addColumn<qreal>("firstX"); // right-aligned: the group ends at the width

        // 24 pt avatars, each 16.8 pt right of the one before: five fit in 100.
        QTest::newRow("nobody") << 100.0 << 0 << 0 << 0 << -1.0;
        // The group is 24 + 2 * 16.8 = 57.6 wide, so it starts at 100 - 57.6 = 42.4.
        QTest::newRow("three fit") << 100.0 << 3 << 3 << 0 << 42.4;
        // Five avatars take 24 + 4 * 16.8 = 91.2 and start at 8.8; a sixth would need 108.
        QTest::newRow("five fill the box") << 100.0 << 5 << 5 << 0 << 8.8;
        // The count takes a whole slot of the five, so one name too many hides two: four are shown
        // and 6 - 4 = 2 are left.
        QTest::newRow("six: four and +2") << 100.0 << 6 << 4 << 2 << 8.8;
        QTest::newRow("twelve: four and +8") << 100.0 << 12 << 4 << 8 << 8.8;
        // With a single slot and two names the count wins over an avatar, and it stands for both
        // names.
        QTest::newRow("one slot: only the count") << 24.0 << 2 << 0 << 2 << 0.0;
        // 24 + 16.8 is exactly the width. A rounding loss in the fit would leave one slot and turn
        // two avatars into a lone "+2".
        QTest::newRow("exact fit of two") << 40.8 << 2 << 2 << 0 << 0.0;
        // Below 24 there is no slot even for the count, so hidden stays 0 although three names
        // were given.
        QTest::newRow("too narrow for one") << 20.0 << 3 << 0 << 0 << -1.0;
    }
    void stackSlots()
    {
        QFETCH(qreal, width);
        // Within this function the fetched number hides the helper function of the same name.
        QFETCH(int, names);
        QFETCH(int, shown);
        QFETCH(int, hidden);
        QFETCH(qreal, firstX);
        const ProfileStackLayout layout = profileStackLayout(names, width);
        QCOMPARE(layout.shown, shown);
        QCOMPARE(layout.hidden, hidden);
        // There is one x position for each drawn slot, the count included: six names in 100 give 4
        // + 1 = 5.
        QCOMPARE(layout.x.size(), shown + (hidden ? 1 : 0));
        // A negative firstX marks a row whose layout is empty; first() and last() below need at
        // least one position.
        if (firstX < 0)
            return;
        // Compared with a tolerance, as steps of 16.8 have no exact binary form.
        QVERIFY(qAbs(layout.x.first() - firstX) < 1e-6);
        // The last slot, avatar or count, must end flush with the right edge: for five slots 8.8 +
        // 4 * 16.8 + 24 = 100.
        QVERIFY(qAbs(layout.x.last() + 24 - width) < 1e-6);
    }

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::newRow("lower case") << "lee@demo.example" << "L";
        // Upper-casing has to work beyond ASCII.
        QTest::newRow("accented") << QString::fromUtf8("émile") << QString::fromUtf8("É");
        // This character takes two UTF-16 units in a QString. Taking only the first QChar would
        // cut it in half and yield a lone surrogate.
        QTest::newRow("outside the basic plane") << QString::fromUtf8("\U0001D49Cbc") << QString::fromUtf8("\U0001D49C");
        QTest::newRow("empty") << "" << "";
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QCOMPARE(profileInitial(name), initial);
    }

    // The view draws what the layout says: the first avatar on top, "+N" in the last slot, and
    // colours from the two picked anew for each stack.
    void stackDrawn()
    {
        KitEngine kit(QStringLiteral("stack"));
        // Holds one colour signature per build. Single builds may repeat by chance, so the test
        // asks only for two different ones among the twelve.
        std::set<QString> builds;
        for (int build = 0; build < 12; ++build) {
            // Width 100 has five slots, so seven names must give four avatars and "+3".
            QQuickItem *stack = kit.create("ProfileIconStack { width: 100; height: 24 }",
                                           {{"names", names(7)}});
            QVERIFY2(stack, qPrintable(kit.warnings()));
            const auto avatars = findAll(stack, "profileStackAvatar_");
            QCOMPARE(avatars.size(), 4);
            QQuickItem *more = findItem(stack, "profileStackMore");
            QVERIFY(more);
            QCOMPARE(textOf(more), QStringLiteral("+3"));
            QCOMPARE(findItem(more, "profileStackCircle")->property("color").value<QColor>(), QColor(0xDC, 0xDA, 0xDA));
            QCOMPARE(findItem(more, "profileStackCircle")->width(), 24.0); // the full slot, no white ring
            QCOMPARE(textOf(avatars[0]), QStringLiteral("P"));
            // Stacking falls from left to right: each avatar covers the edge of the next, and the
            // count lies beneath the last avatar.
            QVERIFY(avatars[0]->z() > avatars[1]->z());
            QVERIFY(avatars[3]->z() > more->z());
            QCOMPARE(more->x() + more->width(), 100.0);
            QString colours;
            for (QQuickItem *avatar : avatars) {
                // The name has the form #rrggbb, so the four joined in order record which avatar
                // got which colour.
                const QColor c = findItem(avatar, "profileStackCircle")->property("color").value<QColor>();
                QVERIFY2(c == QColor(0xC1, 0xB9, 0xF9) || c == QColor(0xF7, 0xCD, 0x97), qPrintable(c.name()));
                colours += c.name();
            }
            builds.insert(colours);
            // Removed before the next build, so that stacks do not pile up in the one window.
            delete stack;
        }
        QVERIFY(builds.size() > 1);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    void meetingCard_data()
    {
        QTest::addColumn<bool>("hasMeeting");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("attendees");
        QTest::addColumn<QString>("time"); // empty: the time row is left out
        QTest::addColumn<int>("avatars");

        // The expected text carries the date once, from the start, and turns 14:30 and 15:15 into
        // 12-hour form.
        QTest::newRow("current meeting") << true << "2025-03-05T14:30:00Z" << names(2) << "05 Mar 02:30 PM - 03:15 PM" << 2;
        QTest::newRow("no current meeting") << false << "" << QStringList() << "" << 0;
        // Only the start is unreadable; the end is still a valid time. One bad end of the range is
        // enough to drop the whole row, while the attendee is still drawn.
        QTest::newRow("unreadable time") << true << "soon" << names(1) << "" << 1;
        QTest::newRow("no attendees") << true << "2025-03-05T14:30:00Z" << QStringList() << "05 Mar 02:30 PM - 03:15 PM" << 0;
    }
    void meetingCard()
    {
        QFETCH(bool, hasMeeting);
        QFETCH(QString, start);
        QFETCH(QStringList, attendees);
        QFETCH(QString, time);
        QFETCH(int, avatars);

        KitEngine kit(QStringLiteral("meetingCard"));
        auto &meetings = MeetingsManager::of(kit.engine());
        // Set before the card is created, so the rows check what the card picks up at creation,
        // not a change while it is shown.
        if (hasMeeting)
            meetings.currentMeeting = meeting(start, QStringLiteral("2025-03-05T15:15:00Z"), attendees);
        QQuickItem *card = kit.create("MeetingInfoCard { width: 400 }");
        QVERIFY2(card, qPrintable(kit.warnings()));

        QQuickItem *timeRow = findItem(card, "meetingInfoTimeRow");
        QCOMPARE(timeRow->isVisible(), !time.isEmpty());
        // Checked besides visibility because a hidden item can keep its height, which would leave
        // a gap in the card.
        QCOMPARE(timeRow->height() > 0, !time.isEmpty());
        if (!time.isEmpty()) {
            QCOMPARE(findItem(card, "meetingInfoTime")->property("text").toString(), time);
            QCOMPARE(findItem(card, "meetingInfoIcon")->property("name").toString(), QStringLiteral("assets/images/icon_zoom.webp"));
        }
        // This row must stay in every case, even with no meeting and no avatars, since it is what
        // opens the sheet.
        QQuickItem *participants = findItem(card, "meetingInfoParticipantsRow");
        QVERIFY(participants->isVisible());
        QCOMPARE(findAll(findItem(card, "meetingInfoStack"), "profileStackAvatar_").size(), avatars);
        // Without a time row the card is one divider and the participants row high.
        QCOMPARE(card->height(), timeRow->height() + 1 + participants->height() + 2);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // Tapping the participants row opens the sheet of the current meeting's attendees (an empty
    // list without a meeting); its close image ends it.
    void participantsSheet_data()
    {
        QTest::addColumn<bool>("hasMeeting");
        QTest::newRow("current meeting") << true;
        QTest::newRow("no current meeting") << false;
    }
    void participantsSheet()
    {
        QFETCH(bool, hasMeeting);
        KitEngine kit(QStringLiteral("participantsSheet"));
        if (hasMeeting)
            MeetingsManager::of(kit.engine()).currentMeeting =
                meeting(QStringLiteral("2025-03-05T14:30:00Z"), QStringLiteral("2025-03-05T15:15:00Z"), names(3));
        QQuickItem *card = kit.create("MeetingInfoCard { width: 400 }");
        QVERIFY2(card, qPrintable(kit.warnings()));
        // The click goes through the window at scene coordinates, so it also proves that nothing
        // lying on top of the row swallows it.
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(findItem(card, "meetingInfoParticipantsRow")));
        QVERIFY(settledSheet(kit));
        QCOMPARE(kit.find(QStringLiteral("attendeesList"))->property("count").toInt(), hasMeeting ? 3 : 0);
        // Two thirds of the window, however few names it lists.
        QCOMPARE(kit.find(QStringLiteral("attendeesSheet"))->height(), kit.view()->height() * 2.0 / 3.0);
        // Index 2 is the last of the three rows; without a meeting there is no such item to look
        // up.
        if (hasMeeting)
            QCOMPARE(kit.find(QStringLiteral("attendeeName_2"))->property("text").toString(), names(3).at(2));
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(kit.find(QStringLiteral("participantsSheetClose"))));
        // Polled, so it does not matter whether the frame goes at once or after sliding out.
        QTRY_VERIFY(!kit.find(QStringLiteral("bottomSheetFrame")));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The owner sheet through showOwnerSectionSheet: "Assign owner" is inert until a row is
    // chosen; choosing another row moves the check; assigning closes the sheet first, then calls
    // back once with the name. The close image ends it without a call.
    void ownerSheet_data()
    {
        // Object names, clicked in this order.
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QString>("owner"); // empty: no call
        QTest::addColumn<bool>("open");     // the sheet is still there after the taps

        QTest::newRow("nothing chosen") << QStringList{"assignOwnerButton"} << "" << true;
        // The first tap comes before any choice and must do nothing; the same button works once
        // row 1 is chosen.
        QTest::newRow("chosen") << QStringList{"assignOwnerButton", "ownerRow_1", "assignOwnerButton"} << "Lee Park" << false;
        QTest::newRow("changed mind") << QStringList{"ownerRow_0", "ownerRow_2", "assignOwnerButton"} << "Sam Ortiz" << false;
        // A row is chosen here, yet closing must discard it rather than report it.
        QTest::newRow("closed") << QStringList{"ownerRow_1", "participantsSheetClose"} << "" << false;
    }
    void ownerSheet()
    {
        QFETCH(QStringList, taps);
        QFETCH(QString, owner);
        QFETCH(bool, open);

        // The callback refers to these three locals. They are declared before the engine and the
        // flow, so they are destroyed after both.
        QStringList calls;
        bool closedBeforeCall = false;
        // Becomes null if the entry is deleted, so it can still be tested after the sheet has
        // gone.
        QPointer<OverlayEntry> entry;
        KitEngine kit(QStringLiteral("ownerSheet"));
        QCoro::Task<> flow = showOwnerSectionSheet(kit.engine(), {"Dana Demo", "Lee Park", "Sam Ortiz"},
                                                   [&](QString name) {
                                                       // Needs the entry to be alive and already finished
                                                       // at the moment of the call; a call made while the
                                                       // sheet is still open leaves the flag false.
                                                       closedBeforeCall = entry && entry->isFinished();
                                                       calls << name;
                                                   });
        // Read without a wait, so the sheet's entry has to be in the host by the time
        // showOwnerSectionSheet returns.
        entry = OverlayHost::of(kit.engine()).top();
        QVERIFY(entry);
        QVERIFY(settledSheet(kit));
        QCOMPARE(kit.find(QStringLiteral("ownerSheet"))->height(), kit.view()->height() * 2.0 / 3.0);

        // Matches no row, so until the first choice all three marks must be the unselected image.
        int chosen = -1;
        for (const QString &name : taps) {
            QQuickItem *target = kit.find(name);
            QVERIFY2(target, qPrintable(name));
            QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(target));
            // "ownerRow_" has nine characters, so mid(9) of "ownerRow_2" leaves "2".
            if (name.startsWith(QLatin1String("ownerRow_")))
                chosen = name.mid(9).toInt();
            // Once the sheet has ended its rows may be gone, and the lookups below would have
            // nothing to read.
            if (!entry || entry->isFinished())
                break;
            for (int row = 0; row < 3; ++row) // the check marks the chosen row only
                QCOMPARE(kit.find(QStringLiteral("ownerCheck_%1").arg(row))->property("name").toString(),
                         row == chosen ? QStringLiteral("assets/images/icon_check_selected.webp")
                                       : QStringLiteral("assets/images/icon_check.webp"));
        }
        // Runs the event loop a little longer, so that a late or second call would show up in the
        // exact comparison of the list.
        QTest::qWait(50);
        QCOMPARE(calls, owner.isEmpty() ? QStringList() : QStringList{owner});
        if (!owner.isEmpty())
            QVERIFY(closedBeforeCall);
        // A deleted entry counts as closed, just like a finished one.
        QCOMPARE(entry && !entry->isFinished(), open);
        if (!open)
            QTRY_VERIFY(!kit.find(QStringLiteral("bottomSheetFrame")));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    void liveCards_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<QColor>("badge");
        QTest::addColumn<QColor>("webBorder");
        QTest::addColumn<QColor>("wave");
        QTest::newRow("recording") << true << 1.0 << QColor(0x14, 0xCA, 0x6F) << QColor(0xFF, 0x1F, 0x1F) << QColor(0xF4, 0x43, 0x36);
        QTest::newRow("paused") << false << 0.4 << QColor(0x15, 0x27, 0x2D) << QColor(0xAD, 0xAF, 0xB7) << QColor(0xAD, 0xAF, 0xB7);
    }
    void liveCards()
    {
        QFETCH(bool, recording);
        QFETCH(qreal, opacity);
        QFETCH(QColor, badge);
        QFETCH(QColor, webBorder);
        QFETCH(QColor, wave);

        KitEngine kit(QStringLiteral("liveCards"));
        QQuickItem *card = kit.create("LiveVoiceNoteCard { width: 400; title: 'Voice note'; firstDetail: '5 Mar';"
                                      " secondDetail: '2:30 PM'; thirdDetail: '03:07' }",
                                      {{"recording", recording}});
        QVERIFY2(card, qPrintable(kit.warnings()));
        // On this card only the content fades when paused; the card around it stays opaque. The
        // web card below fades as a whole.
        QCOMPARE(findItem(card, "liveVoiceNoteContent")->opacity(), opacity);
        QCOMPARE(findItem(card, "liveVoiceNoteCard")->opacity(), 1.0);
        QCOMPARE(findItem(card, "liveVoiceNoteBadge")->property("color").value<QColor>(), badge);
        // The item names count from 0, so Detail2 is the third detail.
        QCOMPARE(findItem(card, "liveVoiceNoteDetail2")->property("text").toString(), QStringLiteral("03:07"));
        QCOMPARE(card->height(), findItem(card, "liveVoiceNoteCard")->height() + 12);
        // The signal is given as a string because the card is known here only as a QQuickItem.
        // Both rows expect the tap, so a paused card must respond too.
        QSignalSpy taps(card, SIGNAL(tapped()));
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, card->mapToScene(QPointF(200, 20)).toPoint());
        QCOMPARE(taps.count(), 1);

        ScriptedLevelSource levels;
        levels.setLevels({0.5, 0.9, 0.3});
        QQuickItem *web = kit.create("LiveVoiceNoteCardWeb { width: 480; title: 'Voice note'; subtitle: '01:02:03' }",
                                     {{"recording", recording}, {"levelSource", QVariant::fromValue(&levels)}});
        QVERIFY2(web, qPrintable(kit.warnings()));
        QCOMPARE(findItem(web, "liveVoiceNoteWebCard")->opacity(), opacity);
        QCOMPARE(findItem(web, "liveVoiceNoteWebBorder")->property("color").value<QColor>(), webBorder);
        QQuickItem *waveform = findItem(web, "liveVoiceNoteWebWaveform");
        QCOMPARE(waveform->property("waveColor").value<QColor>(), wave);
        // Compares addresses: the card has to pass on the very source it was given.
        QCOMPARE(waveform->property("source").value<QObject *>(), &levels);
        // The waveform is 480 - 2 - 32 = 446 wide.
        QCOMPARE(waveform->size(), QSizeF(480 - 2 - 32, 150));
        QCOMPARE(findItem(web, "liveVoiceNoteWebSubtitle")->property("text").toString(), QStringLiteral("01:02:03"));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }
};

// The generated main creates the application object that windows need. The .moc include is
// required because the class with Q_OBJECT is defined in this .cpp.
QTEST_MAIN(SharedCardsTest)
#include "test_shared_cards.moc"
