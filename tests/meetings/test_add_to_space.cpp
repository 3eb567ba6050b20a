// Picking a space for a meeting: the choice on the shared records (cleared on every open, one at
// a time), the error line when "Add" has nothing to add, the caller's callback before the sheet
// closes, what a card shows, and the sheet driven through its view in an offscreen engine.
#include "../api/api_rig.h"

#include "data/services/meetings_manager.h"
#include "presentation/meetings/add_to_space.h"
#include "support/await_task.h"
#include "support/kit_harness.h"

#include <QtTest>

using namespace mirel;
using namespace mirel::test;

namespace {

// Fields not given stay absent instead of becoming empty texts, a difference that cardTexts relies
// on. Records are handed out as shared pointers, so a list and a model built from it look at the
// same objects.
SpacePtr space(const QString &id, std::optional<QString> name = {}, std::optional<QString> category = {},
               std::optional<QString> description = {})
{
    auto s = std::make_shared<Space>();
    s->id = id;
    s->name = std::move(name);
    s->category = std::move(category);
    s->description = std::move(description);
    return s;
}

// Builds new records on each call, so ticks set by one test cannot reach another.
QList<SpacePtr> threeSpaces()
{
    return {space(QStringLiteral("s1"), QStringLiteral("Sales")), space(QStringLiteral("s2"), QStringLiteral("Hiring")),
            space(QStringLiteral("s3"), QStringLiteral("Board"))};
}

// Turns the callback into a return value by running the event loop until it fires. After ten
// seconds it returns a failure whose text, "no answer", matches none of the expected messages, so
// a time-out cannot pass for an expected failure.
AddedToSpace addAndWait(ApiRig &rig, MeetingsManager &manager, const CalendarMeetingPtr &meeting,
                        const SpacePtr &chosen)
{
    std::optional<AddedToSpace> outcome;
    addMeetingToChosenSpace(rig.api(), manager, meeting, chosen, [&](AddedToSpace a) { outcome = a; });
    if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 10000))
        return AddedToSpace{false, QStringLiteral("no answer")};
    return *outcome;
}

// Sets the id alone. The list of spaces is left alone too, so whatever a test later finds there
// was put in by the call under test.
CalendarMeetingPtr meetingWithId(const QString &id)
{
    auto m = std::make_shared<CalendarMeetingDo>();
    m->id = id;
    return m;
}

// Reads the ticks from the records themselves and not from the model, which shows that the choice
// is stored where other holders of the same pointers see it.
QList<bool> ticks(const QList<SpacePtr> &spaces)
{
    QList<bool> out;
    for (const SpacePtr &s : spaces)
        out << s->isSelected;
    return out;
}

} // namespace

// The tests go from the view model alone, through adding against the demo service, to the sheet in
// a window. Each creates its own records and its own manager or engine, because the choice is kept
// on the records and would otherwise carry over.
class AddToSpaceTest : public QObject {
    Q_OBJECT

private slots:
    // Ticks left on the shared records by an earlier sheet are cleared when a new one opens; a
    // tap ticks that space alone; an index out of range changes nothing.
    void choiceLivesOnTheRecords()
    {
        const QList<SpacePtr> spaces = threeSpaces();
        // Two ticks at once, a state that tapping cannot produce, to show that opening clears all
        // of them and not just the first one found.
        spaces[1]->isSelected = true;
        spaces[2]->isSelected = true;
        AddToSpaceContent model(spaces);
        QCOMPARE(ticks(spaces), (QList<bool>{false, false, false}));
        // With nothing ticked the answer is a null pointer, which is also what a cancelled sheet
        // returns further down.
        QCOMPARE(AddToSpaceContent::getSelectedSpace(spaces), SpacePtr());

        model.tapSpace(0);
        model.tapSpace(2);
        QCOMPARE(ticks(spaces), (QList<bool>{false, false, true}));
        // The row handed to the view has to agree with the record, as the card draws its tick from
        // this value.
        QCOMPARE(model.spaces().at(2).toMap().value(QStringLiteral("checked")).toBool(), true);
        // With three spaces the valid indexes are 0 to 2, so 3 is the first one past the end and
        // -1 the first one before the start. The third space must stay chosen after both.
        model.tapSpace(3);
        model.tapSpace(-1);
        QCOMPARE(AddToSpaceContent::getSelectedSpace(spaces), spaces[2]);
    }

    // "Add" with nothing chosen (an empty list included) shows the error and keeps the sheet;
    // a choice hides the error; "Add" then hands over the space and closes right after.
    void addNeedsAChoice_data()
    {
        // The count cuts the fixed list of three: 3 keeps it whole and 0 leaves an empty list,
        // where no choice is possible.
        QTest::addColumn<int>("spaceCount");
        QTest::newRow("three spaces") << 3;
        QTest::newRow("no spaces") << 0;
    }
    void addNeedsAChoice()
    {
        QFETCH(int, spaceCount);
        const QList<SpacePtr> spaces = threeSpaces().mid(0, spaceCount);
        // Both ports write into one list, so the comparison at the end proves the order, first the
        // space and then the closing, and that each happened once.
        QStringList calls;
        AddToSpaceContent model(spaces, AddToSpacePorts{[&](SpacePtr s) { calls << "selected " + *s->id; },
                                                        [&] { calls << QStringLiteral("close"); }});
        QSignalSpy changed(&model, &AddToSpaceContent::changed);
        model.add();
        QVERIFY(model.showError());
        // One signal is what makes the view show the error line; no port may have been called at
        // this point.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(calls, QStringList());
        // An empty list has nothing to tap, so the second half applies to the other row alone.
        if (spaceCount == 0)
            return;

        // The tap itself hides the error, before "Add" is pressed again.
        model.tapSpace(1);
        QVERIFY(!model.showError());
        model.add();
        QCOMPARE(calls, (QStringList{"selected s2", "close"}));
    }

    // The callback's work is not awaited: the sheet closes while the work is still pending.
    void callbackIsNotAwaited()
    {
        // A zero timer fires only when the event loop runs again. If add() waited for the
        // callback's work it would have to run the loop, and workDone would already be true when
        // it returns.
        const QList<SpacePtr> spaces = threeSpaces();
        bool closed = false;
        bool workDone = false;
        AddToSpaceContent model(spaces, AddToSpacePorts{[&](SpacePtr) {
                                                            QTimer::singleShot(0, [&] { workDone = true; });
                                                        },
                                                        [&] { closed = true; }});
        model.tapSpace(0);
        model.add();
        QVERIFY(closed);
        QVERIFY(!workDone);
        // Lets the loop run, which shows that the work was put off and not lost. It also finishes
        // while the variables it refers to still exist.
        QTRY_VERIFY(workDone);
    }

    // Three kinds of input: texts with blanks and a line break around them, texts that are absent,
    // and texts made of blanks alone.
    void cardTexts_data()
    {
        QTest::addColumn<SpacePtr>("input");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("description");
        QTest::newRow("all given, trimmed")
            << space(QStringLiteral("a"), QStringLiteral("Sales"), QStringLiteral(" Team "), QStringLiteral(" Deals\n"))
            << "Sales" << "Team" << "Deals";
        // An absent name is replaced by "-", so the card has a title, while an absent category or
        // description just becomes empty.
        QTest::newRow("no name") << space(QStringLiteral("b")) << "-" << "" << "";
        QTest::newRow("blank category and description")
            << space(QStringLiteral("c"), QStringLiteral("X"), QStringLiteral("  "), QStringLiteral("\t")) << "X" << ""
            << "";
    }
    void cardTexts()
    {
        QFETCH(SpacePtr, input);
        const QList<SpacePtr> spaces{input};
        AddToSpaceContent model(spaces);
        const QVariantMap row = model.spaces().at(0).toMap();
        // QTEST compares with the column of the given name in the current row, so those columns
        // need no QFETCH.
        QTEST(row.value(QStringLiteral("name")).toString(), "name");
        QTEST(row.value(QStringLiteral("category")).toString(), "category");
        QTEST(row.value(QStringLiteral("description")).toString(), "description");
    }

    // Success against the demo service: the service stores the meeting, the meeting lists the
    // space, the chosen record and the manager's other copies count one more (absent = 0).
    void addingStoresAndCounts_data()
    {
        // The count is optional on the record, and the two rows cover both states: 4 becomes 5,
        // while an absent count is taken as 0 and becomes 1.
        QTest::addColumn<std::optional<qint64>>("countBefore");
        QTest::addColumn<qint64>("countAfter");
        QTest::newRow("counted") << std::optional<qint64>(4) << qint64(5);
        QTest::newRow("no count yet") << std::optional<qint64>() << qint64(1);
    }
    void addingStoresAndCounts()
    {
        QFETCH(std::optional<qint64>, countBefore);
        QFETCH(qint64, countAfter);
        ApiRig rig;
        MeetingsManager manager;
        const SpacePtr chosen = space(QStringLiteral("demo-space-1"), QStringLiteral("Sales"));
        chosen->meetingsCount = countBefore;
        // A second record with the same id but no name and no count. The copies are matched by id,
        // as this is a different object from the chosen one.
        const SpacePtr copy = space(QStringLiteral("demo-space-1"));
        const SpacePtr other = space(QStringLiteral("demo-space-2"));
        manager.loadedSpaces = {copy, other};
        const CalendarMeetingPtr meeting = meetingWithId(QStringLiteral("demo-meeting-2"));

        const AddedToSpace outcome = addAndWait(rig, manager, meeting, chosen);
        QVERIFY(outcome.success);
        QCOMPARE(outcome.message, QStringLiteral("Meeting added to space"));
        QCOMPARE(chosen->meetingsCount, std::optional<qint64>(countAfter));
        // The copy had no count of its own, yet it ends at 5 in the first row. It therefore takes
        // over the chosen record's new count; adding one to its own would have given 1.
        QCOMPARE(copy->meetingsCount, std::optional<qint64>(countAfter));
        // A space with another id stays untouched, its count still absent and not set to 0.
        QCOMPARE(other->meetingsCount, std::optional<qint64>());
        // The entry's name comes from the chosen record, as the copy in the manager has none.
        QCOMPARE(meeting->spaces.value_or(QList<SpacesRef>{}),
                 (QList<SpacesRef>{SpacesRef{QStringLiteral("demo-space-1"), QStringLiteral("Sales")}}));
        // Exactly one request, so a single choice does not store the meeting twice.
        QCOMPARE(rig.service.requestsTo("POST", "/spaces/demo-space-1/meetings/demo-meeting-2").size(), 1);

        // The service kept it: a fresh list of spaces shows the meeting in the space.
        MeetingsManager fresh;
        // An empty manager makes the call fetch from the service. The one used above already holds
        // spaces and would not show what was stored.
        bool loaded = false;
        loadSpacesWhenEmpty(rig.api(), fresh, [&] { loaded = true; });
        QTRY_VERIFY(loaded);
        QVERIFY(!fresh.loadedSpaces.isEmpty());
        const SpacePtr stored = fresh.loadedSpaces.first();
        QCOMPARE(stored->id, std::optional<QString>(QStringLiteral("demo-space-1")));
        QVERIFY(stored->meetingIds.value_or(QStringList()).contains(QStringLiteral("demo-meeting-2")));
        // The service counts its own meetings, so this is 2 in both rows, whatever count the test
        // had set on its records.
        QCOMPARE(stored->meetingsCount, std::optional<qint64>(2));
    }

    // Failures leave every record as it was; the toast shows the answer's "detail" when it is
    // a non-blank text, else a generic line.
    void addingFails_data()
    {
        // Status 0 means that no answer is prepared and the demo service replies by itself; the
        // other rows put a fixed answer in its place.
        QTest::addColumn<QString>("spaceId");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        const QString generic = QStringLiteral("Something went wrong");
        QTest::newRow("unknown space, detail from the service")
            << "no-such-space" << 0 << QByteArray() << "Space or meeting not found";
        QTest::newRow("detail given") << "demo-space-1" << 403 << QByteArray(R"({"detail":"Not your space"})")
                                      << "Not your space";
        QTest::newRow("no detail") << "demo-space-1" << 500 << QByteArray("{}") << generic;
        // The detail is a list here, not a text, so it is not shown to the user and the generic
        // line takes its place.
        QTest::newRow("detail not a text") << "demo-space-1" << 422 << QByteArray(R"({"detail":[{"msg":"bad"}]})")
                                           << generic;
        QTest::newRow("blank detail") << "demo-space-1" << 400 << QByteArray(R"({"detail":"  "})") << generic;
        // A body that cannot be parsed must lead to the generic line too, not to a call that never
        // answers.
        QTest::newRow("not JSON") << "demo-space-1" << 502 << QByteArray("Bad gateway") << generic;
    }
    void addingFails()
    {
        QFETCH(QString, spaceId);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        ApiRig rig;
        // The path is built from the row's space id and must equal the one requested, or the
        // prepared answer would not be used.
        if (status != 0)
            rig.service.on("POST", "/spaces/" + spaceId + "/meetings/demo-meeting-2", fake::Answer::failure(status, body));
        MeetingsManager manager;
        const SpacePtr chosen = space(spaceId, QStringLiteral("Sales"));
        chosen->meetingsCount = 2;
        // The chosen record is also the one the manager holds, so a count raised through either
        // way would show up in the check for 2 below.
        manager.loadedSpaces = {chosen};
        const CalendarMeetingPtr meeting = meetingWithId(QStringLiteral("demo-meeting-2"));

        const AddedToSpace outcome = addAndWait(rig, manager, meeting, chosen);
        QVERIFY(!outcome.success);
        QTEST(outcome.message, "message");
        QCOMPARE(chosen->meetingsCount, std::optional<qint64>(2));
        // Absent and empty are both accepted, as either means that the meeting lists no space.
        QVERIFY(!meeting->spaces || meeting->spaces->isEmpty());
    }

    // Through the view: the error, a tapped card, "Add" answering the space; a second sheet
    // opens with nothing ticked; "Cancel" answers nothing.
    void sheetThroughTheView()
    {
        KitEngine kit(QStringLiteral("addToSpace"));
        kit.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(kit.view()));
        // The manager belongs to the engine, and the sheet finds its spaces through that engine.
        // They have to be filled in before the sheet opens, as no list is passed to it.
        MeetingsManager &manager = MeetingsManager::of(kit.engine());
        manager.loadedSpaces = threeSpaces();
        manager.loadedSpaces[1]->category = QStringLiteral("People");

        // The space comes back in two ways, through the callback and as the task's result; both
        // are compared with the record.
        SpacePtr handed;
        auto first = overlayBottomSheetAddToSpace(kit.engine(), [&](SpacePtr s) { handed = s; });
        // Waits for the sheet to come to rest, because the mouse click below uses the card's
        // position on screen.
        QVERIFY(settledFrame(kit, QStringLiteral("bottomSheetFrame")));
        // Cards are numbered from 0, so the third one being there means the whole list has been
        // built.
        QTRY_VERIFY(kit.find(QStringLiteral("spaceCard-2")));
        QVERIFY(!kit.find(QStringLiteral("addToSpaceError"))->isVisible());
        QMetaObject::invokeMethod(kit.find(QStringLiteral("addToSpaceAdd")), "clicked");
        QTRY_VERIFY(kit.find(QStringLiteral("addToSpaceError"))->isVisible());

        // A real mouse click through the window, unlike the raised signals used for the buttons,
        // so it also proves that the card takes clicks where it is drawn.
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(kit.find(QStringLiteral("spaceCard-1"))));
        QTRY_VERIFY(manager.loadedSpaces[1]->isSelected);
        QVERIFY(!kit.find(QStringLiteral("addToSpaceError"))->isVisible());
        QTRY_COMPARE(kit.find(QStringLiteral("spaceCard-1"))->property("border").value<QObject *>()->property("color").value<QColor>(),
                     QColor(QStringLiteral("#5B86F0")));
        QMetaObject::invokeMethod(kit.find(QStringLiteral("addToSpaceAdd")), "clicked");
        // Compares pointers: the result is the manager's own record and not a copy of it.
        QCOMPARE(await(std::move(first)), manager.loadedSpaces[1]);
        QCOMPARE(handed, manager.loadedSpaces[1]);

        // Without this reset the last check could not tell whether "Cancel" had called the
        // callback, since the first sheet's space would still be there.
        handed.reset();
        // The first sheet has to be gone before the second opens, or the lookup by name could find
        // the old frame.
        QTRY_VERIFY(!kit.find(QStringLiteral("bottomSheetFrame")));
        auto second = overlayBottomSheetAddToSpace(kit.engine(), [&](SpacePtr s) { handed = s; });
        QVERIFY(settledFrame(kit, QStringLiteral("bottomSheetFrame")));
        // The second space was ticked by the first sheet on these same records, so this shows the
        // clearing on open through the real view.
        QCOMPARE(ticks(manager.loadedSpaces), (QList<bool>{false, false, false}));
        QMetaObject::invokeMethod(kit.find(QStringLiteral("addToSpaceCancel")), "clicked");
        QCOMPARE(await(std::move(second)), SpacePtr());
        QCOMPARE(handed, SpacePtr());
        QCOMPARE(kit.warnings(), QString());
    }

    // More spaces than fit: the list stops at 0.4 of the window's height and scrolls, while
    // both buttons stay inside the window; choosing a card keeps the user's place.
    void longListScrolls()
    {
        KitEngine kit(QStringLiteral("addToSpaceLong"));
        kit.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(kit.view()));
        MeetingsManager &manager = MeetingsManager::of(kit.engine());
        // The ids run from "0" to "29" and equal the card indexes. The long description makes the
        // cards tall enough for thirty of them to overflow the list.
        for (int i = 0; i < 30; ++i)
            manager.loadedSpaces << space(QString::number(i), QStringLiteral("Space %1").arg(i), {},
                                          QStringLiteral("A description long enough to take its two lines in the card"));
        auto task = overlayBottomSheetAddToSpace(kit.engine());
        QVERIFY(settledFrame(kit, QStringLiteral("bottomSheetFrame")));
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = kit.find(QStringLiteral("spaceList"))));
        QCOMPARE(list->height(), kit.view()->height() * 0.4);
        // The list is held to its height limit while its content is taller; only then is there
        // something to scroll.
        QVERIFY(list->property("contentHeight").toReal() > list->height());
        QVERIFY(list->property("interactive").toBool());
        for (const char *name : {"addToSpaceAdd", "addToSpaceCancel"}) {
            QQuickItem *button = kit.find(QLatin1String(name));
            // The button's lower edge in window coordinates. If the list grew with its content, it
            // would push the buttons below the window's end.
            const QPointF bottom = button->mapToScene(QPointF(0, button->height()));
            QVERIFY2(bottom.y() <= kit.view()->height(), name);
        }

        // Scrolled down, a card chosen: the list stays where it was, the card is the same item
        // and it shows its choice.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 7), Q_ARG(int, 1)); // at the top
        const qreal place = list->property("contentY").toReal();
        // Proves that the list has really moved. At position 0 the later check for an unchanged
        // place would also pass for a list that jumps back to the top.
        QVERIFY(place > 300);
        QQuickItem *card = nullptr;
        // Index 7 was put at the top, so card 8 is the next one below it.
        QTRY_VERIFY((card = kit.find(QStringLiteral("spaceCard-8"))) && card->isVisible());
        // The card's box in the list's own coordinates. It must lie fully inside the visible part,
        // or the click at its centre might miss it.
        const QRectF shown = list->mapRectFromItem(card, QRectF(0, 0, card->width(), card->height()));
        QVERIFY(shown.top() >= 0 && shown.bottom() <= list->height());
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(card));
        QTRY_VERIFY(manager.loadedSpaces[8]->isSelected);
        // Compared exactly: choosing a card may not move the list at all.
        QCOMPARE(list->property("contentY").toReal(), place);
        // The same item as before the click. Had the choice rebuilt the list's rows, a new item
        // would stand here and the scroll position could be lost with the old ones.
        QCOMPARE(kit.find(QStringLiteral("spaceCard-8")), card);
        QTRY_COMPARE(card->property("border").value<QObject *>()->property("color").value<QColor>(), QColor(QStringLiteral("#5B86F0")));
        // Closing answers null although a card is chosen, so a tick counts for nothing until "Add"
        // is pressed.
        QMetaObject::invokeMethod(kit.find(QStringLiteral("addToSpaceClose")), "clicked");
        QCOMPARE(await(std::move(task)), SpacePtr());
        QCOMPARE(kit.warnings(), QString());
    }
};

// Supplies main(). The moc include has to follow the class, as the generated code refers to its
// declaration.
QTEST_MAIN(AddToSpaceTest)
#include "test_add_to_space.moc"
