// The calendar components in a real engine offscreen (480 × 900 window): the calendar button and
// its panel (run in America/Los_Angeles so that a day taken as a UTC midnight would show as the
// day before): opening and placing, picking, clearing, browsing months, closing, the meeting-day
// dots; and the selection tick and the selectable meeting row.
#include "support/kit_harness.h"

#include <QJSValue>
#include <QQmlProperty>
#include <QQuickView>
#include <QtTest>

using namespace mirel;
using test::KitEngine;
using test::centreOf;

namespace {

// A button at (x, y) whose choices are written down as "y-m-d" texts ("null" for a cleared day,
// a trailing "+" when the time is not local midnight).
QQuickItem *makeButton(KitEngine &kit, int x, int y, const QByteArray &extra = {})
{
    // JavaScript counts months from 0, so key() adds 1 and pads nothing: new Date(2026, 1, 14) is
    // written "2026-2-14". A UTC midnight of that day, seen in Los Angeles, is 16:00 on the 13th
    // and would be written "2026-2-13+". The extra text goes inside the object last, for further
    // properties.
    return kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                      "CalendarDropdownButton {\n"
                      "  x: " + QByteArray::number(x) + "; y: " + QByteArray::number(y) + "\n"
                      "  property var picked: []\n"
                      "  property var months: []\n"
                      "  function key(d) { return d === null ? 'null' : d.getFullYear() + '-' + (d.getMonth() + 1)"
                      " + '-' + d.getDate() + (d.getHours() || d.getMinutes() ? '+' : '') }\n"
                      "  onDaySelected: (d) => picked = picked.concat([key(d)])\n"
                      "  onMonthShown: (d) => months = months.concat([key(d)])\n"
                      + extra + "\n}");
}

QStringList texts(QQuickItem *item, const char *name)
{
    // A JavaScript array in a var property can arrive wrapped in a QJSValue, which has to be
    // unwrapped before it converts to a list of texts.
    QVariant v = item->property(name);
    if (v.metaType() == QMetaType::fromType<QJSValue>())
        v = v.value<QJSValue>().toVariant();
    return v.toStringList();
}

QQuickItem *panelItem(QQuickItem *button)
{
    // A popup is not an item in the button's tree, so its content is reached through contentItem.
    // The result is null until the first press has made the panel.
    auto *popup = button->property("panel").value<QObject *>();
    return popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
}

void click(KitEngine &kit, QQuickItem *item)
{
    // A failed QVERIFY here leaves only this helper. The failure is recorded, but the calling test
    // runs on.
    QVERIFY(item);
    QVERIFY(item->isVisible());
    QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(item));
}

bool opens(KitEngine &kit, QQuickItem *button)
{
    // Clicks and then waits up to two seconds for the button to report its panel open. False means
    // it never did.
    QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(button));
    return QTest::qWaitFor([&] { return button->property("open").toBool(); }, 2000);
}

bool closes(QQuickItem *button)
{
    // Only waits; the caller must already have done what closes the panel.
    return QTest::qWaitFor([&] { return !button->property("open").toBool(); }, 2000);
}

} // namespace

class CalendarDropdownQmlTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Month titles are compared as English text, such as "February 2026", so the default
        // locale is set once before any test makes an engine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void pickingADayReportsItAndCloses()
    {
        KitEngine kit(QStringLiteral("calPick"));
        QQuickItem *button = makeButton(kit, 220, 100, "selectedDay: new Date(2026, 1, 3)");
        QVERIFY2(button, qPrintable(kit.warnings()));
        // The month grid is made on the first press, with the day chosen before it.
        QVERIFY(!button->property("panel").value<QObject *>());
        // Neither the panel nor its title may exist before the press, so a page with many buttons
        // doesn't pay for grids nobody opened.
        QVERIFY(!kit.find(QStringLiteral("calendarMonthTitle")));
        QVERIFY(opens(kit, button));

        QCOMPARE(kit.find(QStringLiteral("calendarMonthTitle"))->property("text").toString(),
                 QStringLiteral("February 2026"));
        // The month's own four weeks fill the grid: 1 February (a Sunday) opens its first row
        // under the header and weekday row, 28 February closes its last row.
        QQuickItem *first = kit.find(QStringLiteral("calendarDay-2026-2-1"));
        QQuickItem *last = kit.find(QStringLiteral("calendarDay-2026-2-28"));
        QVERIFY(first && last);
        // The panel starts at 150, fifty below the button's y, and the first row starts at 238.
        // The last row ends at 446, so four weeks take 208, or 52 each.
        QCOMPARE(first->mapToScene({0, 0}).y(), 150.0 + 16 + 32 + 10 + 30);
        QCOMPARE(last->mapToScene({0, last->height()}).y(), 150.0 + 312 - 16);

        QQuickItem *day = kit.find(QStringLiteral("calendarDay-2026-2-14"));
        QVERIFY(day);
        QTest::qWait(50);
        click(kit, day);
        QVERIFY(closes(button));
        // One entry means the day was reported once, and no "+" means it came as local midnight.
        QCOMPARE(texts(button, "picked"), QStringList{QStringLiteral("2026-2-14")});
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    void placementFollowsTheButton_data()
    {
        // At x 440 the panel can't be centred under the button without leaving the window, so it
        // is moved left until its right edge, 110 + 360 = 470, is 10 short of the window's 480.
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QRectF>("panel");
        // February 2026 needs four week rows: 312 high.
        QTest::newRow("right edge of the window") << 440 << 100 << QRectF(110, 150, 360, 312);
        // Below the button the panel would run from 870 to 1182, past the window's 900. It goes
        // above instead, ending at 810, which is 10 over the button.
        QTest::newRow("near the bottom: above") << 220 << 820 << QRectF(60, 820 - 10 - 312, 360, 312);
    }
    void placementFollowsTheButton()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QRectF, panel);
        KitEngine kit(QStringLiteral("calPlace"));
        QQuickItem *button = makeButton(kit, x, y, "selectedDay: new Date(2026, 1, 3)");
        QVERIFY2(button, qPrintable(kit.warnings()));
        QVERIFY(opens(kit, button));
        auto *popup = button->property("panel").value<QObject *>();
        auto *box = popup->property("background").value<QQuickItem *>();
        // The height can still be changing just after opening, so the whole rectangle is compared
        // only once it has its final height.
        QVERIFY(QTest::qWaitFor([&] { return box->height() == panel.height(); }, 2000));
        QCOMPARE(box->mapRectToScene(QRectF(0, 0, box->width(), box->height())), panel);
    }

    void clearShowsOnlyWithADayAndReportsNull()
    {
        KitEngine kit(QStringLiteral("calClear"));
        QQuickItem *none = makeButton(kit, 20, 100);
        QVERIFY2(none, qPrintable(kit.warnings()));
        QVERIFY(opens(kit, none));
        // The clear control is sought inside this button's own panel, since a second button with a
        // panel of its own joins the same window later in the test.
        QVERIFY(!panelItem(none)->findChild<QQuickItem *>(QStringLiteral("calendarClear"))->isVisible());
        kit.view()->requestActivate();
        // Key events go to the active window, so Escape is sent only once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(kit.view()));
        QTest::keyClick(kit.view(), Qt::Key_Escape);
        QVERIFY(closes(none));
        // Closing by Escape is not a choice and must report nothing, not even null.
        QVERIFY(texts(none, "picked").isEmpty());

        QQuickItem *chosen = makeButton(kit, 220, 100, "selectedDay: new Date(2026, 1, 3)");
        QVERIFY(opens(kit, chosen));
        QTest::qWait(50);
        click(kit, panelItem(chosen)->findChild<QQuickItem *>(QStringLiteral("calendarClear")));
        QVERIFY(closes(chosen));
        // Clearing is reported through the same signal as picking, with null for the day.
        QCOMPARE(texts(chosen, "picked"), QStringList{QStringLiteral("null")});
    }

    void browsingReportsTheFirstOfEachMonth()
    {
        KitEngine kit(QStringLiteral("calBrowse"));
        QQuickItem *button = makeButton(kit, 220, 100, "selectedDay: new Date(2026, 0, 20)");
        QVERIFY2(button, qPrintable(kit.warnings()));
        QVERIFY(opens(kit, button));
        QQuickItem *content = panelItem(button);
        QTest::qWait(50);
        // From January the clicks go to February, March, February, January and December, so the
        // way back crosses into the year before. The list begins with February, which shows that
        // opening the panel reports no month.
        click(kit, content->findChild<QQuickItem *>(QStringLiteral("calendarNext")));
        click(kit, content->findChild<QQuickItem *>(QStringLiteral("calendarNext")));
        click(kit, content->findChild<QQuickItem *>(QStringLiteral("calendarPrevious")));
        click(kit, content->findChild<QQuickItem *>(QStringLiteral("calendarPrevious")));
        click(kit, content->findChild<QQuickItem *>(QStringLiteral("calendarPrevious")));
        QCOMPARE(texts(button, "months"),
                 (QStringList{"2026-2-1", "2026-3-1", "2026-2-1", "2026-1-1", "2025-12-1"}));
        QCOMPARE(kit.find(QStringLiteral("calendarMonthTitle"))->property("text").toString(),
                 QStringLiteral("December 2025"));
        // Browsing neither picks a day nor closes the panel.
        QVERIFY(button->property("open").toBool());

        // A wheel notch down over the grid moves on a month, one up moves back.
        QQuickItem *grid = content->findChild<QQuickItem *>(QStringLiteral("calendarGridWheel"));
        QVERIFY(grid);
        const QPointF overGrid = grid->mapToScene({grid->width() / 2, grid->height() / 2});
        // The notch down goes from December to January, and the notch up returns to December,
        // which adds the last two entries to the months.
        for (int dy : {-120, 120}) {
            QWheelEvent turn(overGrid, kit.view()->mapToGlobal(overGrid), QPoint(), QPoint(0, dy), Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(kit.view(), &turn);
        }
        QCOMPARE(texts(button, "months"),
                 (QStringList{"2026-2-1", "2026-3-1", "2026-2-1", "2026-1-1", "2025-12-1", "2026-1-1", "2025-12-1"}));

        // A day chosen elsewhere moves the open panel to its month, taller for six weeks, unreported.
        QQmlProperty::write(button, QStringLiteral("selectedDay"), QDateTime(QDate(2026, 8, 5), QTime(0, 0)));
        QCOMPARE(kit.find(QStringLiteral("calendarMonthTitle"))->property("text").toString(),
                 QStringLiteral("August 2026"));
        auto *box = button->property("panel").value<QObject *>()->property("background").value<QQuickItem *>();
        // 1 August 2026 is a Saturday, so its 31 days touch six weeks: two rows more than
        // February's four, 312 + 2 × 52 = 416.
        QVERIFY(QTest::qWaitFor([&] { return box->height() == 416; }, 2000));
        // Still the seven entries from the clicks and the wheel. Only browsing by the user is
        // reported, not a move that follows selectedDay.
        QCOMPARE(texts(button, "months").size(), 7);

        // A tap outside the panel closes it without a choice.
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, QPoint(240, 880));
        // The point lies well below the panel, which now ends at 150 + 416 = 566.
        QVERIFY(closes(button));
        QVERIFY(texts(button, "picked").isEmpty());
    }

    void meetingDaysCarryDots()
    {
        KitEngine kit(QStringLiteral("calDots"));
        // The first meeting is at 15:30, so a day must get its dot whatever the time of the
        // meeting.
        QQuickItem *button = makeButton(kit, 220, 100,
                                        "selectedDay: new Date(2026, 1, 3)\n"
                                        "meetingDays: [new Date(2026, 1, 10, 15, 30), new Date(2026, 2, 1)]");
        QVERIFY2(button, qPrintable(kit.warnings()));
        QVERIFY(opens(kit, button));
        // False can mean a hidden dot, no dot or no such day in the grid, so a check that a day
        // has none says little unless the cell is known to exist.
        auto dot = [&](const char *day) {
            QQuickItem *cell = kit.find(QString::fromLatin1(day));
            QQuickItem *d = cell ? cell->findChild<QQuickItem *>(QStringLiteral("meetingDot")) : nullptr;
            return d && d->isVisible();
        };
        QVERIFY(dot("calendarDay-2026-2-10"));
        QVERIFY(!dot("calendarDay-2026-2-11"));

        // Days added while the panel is open get their dots.
        button->setProperty("meetingDays",
                            QVariantList{QDateTime(QDate(2026, 2, 10), QTime(9, 0)), QDateTime(QDate(2026, 2, 20), {})});
        // The new list replaces the old one. It still holds the 10th, at another time, so that day
        // must keep its dot; the 20th is given without a time, which Qt takes as midnight.
        QVERIFY(QTest::qWaitFor([&] { return dot("calendarDay-2026-2-20"); }, 2000));
        QVERIFY(dot("calendarDay-2026-2-10"));

        // Another month: its own days get dots; the next month's days in its last row get none.
        QTest::qWait(50);
        click(kit, panelItem(button)->findChild<QQuickItem *>(QStringLiteral("calendarNext")));
        button->setProperty("meetingDays", QVariantList{QDateTime(QDate(2026, 3, 1), {}),
                                                        QDateTime(QDate(2026, 4, 2), {})});
        QVERIFY(QTest::qWaitFor([&] { return dot("calendarDay-2026-3-1"); }, 2000));
        // March 2026 fills five rows, the last running from 29 March to 4 April. This shows the
        // cell for 2 April is there, so the next check is about its dot and not about an absent
        // cell.
        QVERIFY(kit.find(QStringLiteral("calendarDay-2026-4-2")));
        QVERIFY(!dot("calendarDay-2026-4-2"));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    void selectionTickLooks_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("ring");
        QTest::addColumn<bool>("tick");
        QTest::newRow("selected") << true << QColor("#5B86F0") << QColor("#5B86F0") << true;
        QTest::newRow("not selected") << false << QColor(Qt::transparent) << QColor("#D0D2D8") << false;
    }
    void selectionTickLooks()
    {
        QFETCH(bool, selected);
        QFETCH(QColor, fill);
        QFETCH(QColor, ring);
        QFETCH(bool, tick);
        KitEngine kit(QStringLiteral("tick"));
        // Starts the other way round, so the look has to animate to the case's.
        QQuickItem *box = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                     "MeetingSelectionCheckbox { x: 100; y: 100; property int taps: 0;"
                                     " onTapped: taps++ }",
                                     {{QStringLiteral("selected"), !selected}});
        QVERIFY2(box, qPrintable(kit.warnings()));
        box->setProperty("selected", selected);
        // The border is a grouped property, so its colour is read from an object of its own.
        QObject *border = box->property("border").value<QObject *>();
        // Both colours must have reached their ends at the same moment; partway values of the
        // animation match neither.
        QVERIFY(QTest::qWaitFor([&] {
            return box->property("color").value<QColor>() == fill && border->property("color").value<QColor>() == ring;
        }, 2000));
        QCOMPARE(box->width(), 24.0);
        QQuickItem *mark = box->findChild<QQuickItem *>(QStringLiteral("selectionTick"));
        QVERIFY(QTest::qWaitFor([&] { return mark->isVisible() == tick; }, 2000));
        // The mark is 0.6 of the 24 wide box.
        QCOMPARE(mark->property("size").toReal(), 14.4);

        click(kit, box);
        QCOMPARE(box->property("taps").toInt(), 1);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    void selectionModeSlidesTheCard()
    {
        KitEngine kit(QStringLiteral("row"));
        QQuickItem *row = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                     "SelectableMeetingRow { width: 400; property int toggles: 0;"
                                     " onToggled: toggles++;"
                                     " Rectangle { objectName: 'card'; implicitHeight: 80; color: 'gray' } }");
        QVERIFY2(row, qPrintable(kit.warnings()));
        QQuickItem *card = kit.find(QStringLiteral("card"));
        QQuickItem *slot = kit.find(QStringLiteral("selectionSlot"));
        QQuickItem *tick = kit.find(QStringLiteral("selectionCheckbox"));
        QVERIFY(card && slot && tick);
        // The row has no height of its own here and takes the 80 from the card inside it.
        QCOMPARE(row->height(), 80.0);
        QCOMPARE(card->width(), 400.0);
        QCOMPARE(slot->width(), 0.0);
        QVERIFY(!tick->isVisible());

        row->setProperty("selectionMode", true);
        // Read before the event loop has run again, so a slot that jumped straight to its width
        // would fail here.
        QCOMPARE(slot->width(), 0.0); // animated, not jumped
        QVERIFY(QTest::qWaitFor([&] { return slot->width() == 32; }, 2000));
        QCOMPARE(card->mapToScene({0, 0}).x(), 32.0);
        // The card gives up exactly what the slot takes, 400 - 32 = 368, so the row keeps its
        // width and nothing is pushed out at the right.
        QCOMPARE(card->width(), 368.0);
        click(kit, tick);
        QCOMPARE(row->property("toggles").toInt(), 1);

        row->setProperty("selected", true);
        // The row passes its own selected state on to the tick, seen here by the colour of the
        // selected look.
        QVERIFY(QTest::qWaitFor([&] { return tick->property("color").value<QColor>() == QColor("#5B86F0"); }, 2000));

        row->setProperty("selectionMode", false);
        QVERIFY(QTest::qWaitFor([&] { return slot->width() == 0; }, 2000));
        // Once the slot is closed the tick must be hidden as well, not just squeezed to no width,
        // and the card has its full 400 back.
        QVERIFY(!tick->isVisible());
        QCOMPARE(card->width(), 400.0);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }
};

QTEST_MAIN(CalendarDropdownQmlTest)
#include "test_calendar_components_qml.moc"
