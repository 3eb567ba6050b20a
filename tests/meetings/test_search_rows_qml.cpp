// The two meeting search rows in a real engine offscreen (480 × 900 window, 440 wide rows):
// MobileMeetingsSearchHeader and CalendarSearchInput. Each row is built with a small owner that
// writes down what the row reports: the search texts, the days picked ("y-m-d", "null" for a
// cleared day), the months shown, the reset requests. The owner plays the screen: a reset or a
// picked day comes back as the row's `selectedDay`.
#include "presentation/meetings/calendar_dropdown.h"
#include "support/kit_harness.h"

#include <QJSValue>
#include <QQmlProperty>
#include <QQuickView>
#include <QtTest>

using namespace mirel;
using test::KitEngine;
using test::centreOf;

namespace {

QQuickItem *makeRow(KitEngine &kit, const QByteArray &type, const QByteArray &extra = {})
{
    return kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n" + type + " {\n"
                      "  x: 20; y: 100; width: 440\n"
                      "  property var texts: []\n"
                      "  property var picked: []\n"
                      "  property var months: []\n"
                      "  property int resets: 0\n"
                      "  function key(d) { return d === null ? 'null' : d.getFullYear() + '-' + (d.getMonth() + 1)"
                      " + '-' + d.getDate() }\n"
                      "  onSearchTextChanged: (t) => texts = texts.concat([t])\n"
                      "  onDaySelected: (d) => { picked = picked.concat([key(d)]); selectedDay = d }\n"
                      "  onMonthFocused: (d) => months = months.concat([key(d)])\n"
                      + extra + "\n}");
}

QStringList texts(QQuickItem *item, const char *name)
{
    QVariant v = item->property(name);
    if (v.metaType() == QMetaType::fromType<QJSValue>())
        v = v.value<QJSValue>().toVariant();
    return v.toStringList();
}

void click(KitEngine &kit, QQuickItem *item)
{
    QVERIFY(item);
    QVERIFY(item->isVisible());
    QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(item));
}

// One key press per character, into the focused field.
void typeText(KitEngine &kit, const char *text)
{
    for (const char *c = text; *c; ++c)
        QTest::keyClick(kit.view(), *c);
}

// The mobile header's reset chip asks the owner, which clears the day; the wide row's chip
// clears it itself through daySelected(null).
const QByteArray kMobile = "MobileMeetingsSearchHeader";
const QByteArray kWide = "CalendarSearchInput";
const QByteArray kMobileOwnerResets = "onResetRequested: { resets++; selectedDay = null }";

// The two rows: type, hint, calendar button size, reset chip radius.
void addRows()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<qreal>("buttonSize");
    QTest::addColumn<qreal>("chipRadius");
    QTest::newRow("mobile header") << kMobile << QStringLiteral("Search meetings...") << qreal(48) << qreal(24);
    QTest::newRow("wide page row") << kWide
                                   << QStringLiteral("Search meetings by type, space, participants, outcomes etc.")
                                   << qreal(40) << qreal(20);
}

} // namespace

class SearchRowsQmlTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Typing sends the whole text after every key; the clear button and clear() send "".
    void typingSendsEachTextAndClearingSendsEmpty_data() { addRows(); }
    void typingSendsEachTextAndClearingSendsEmpty()
    {
        QFETCH(QByteArray, type);
        QFETCH(QString, hint);
        KitEngine kit(QStringLiteral("rowTyping"));
        QQuickItem *row = makeRow(kit, type);
        QVERIFY2(row, qPrintable(kit.warnings()));
        QQuickItem *field = test::findItem(row, QStringLiteral("searchField"));
        QQuickItem *clearButton = test::findItem(row, QStringLiteral("searchClear"));
        QVERIFY(field && clearButton);
        QCOMPARE(field->property("placeholderText").toString(), hint);
        QVERIFY(!clearButton->isVisible());

        kit.view()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(kit.view()));
        click(kit, field);
        QTRY_VERIFY(field->hasActiveFocus());
        typeText(kit, "q3 ");
        QCOMPARE(texts(row, "texts"), (QStringList{"q", "q3", "q3 "}));
        QCOMPARE(row->property("text").toString(), QStringLiteral("q3 "));
        QTest::keyClick(kit.view(), Qt::Key_Backspace);
        QCOMPARE(texts(row, "texts").last(), QStringLiteral("q3"));

        QVERIFY(clearButton->isVisible());
        click(kit, clearButton);
        QCOMPARE(texts(row, "texts").last(), QString());
        QCOMPARE(row->property("text").toString(), QString());
        QVERIFY(!clearButton->isVisible());

        typeText(kit, "x");
        QMetaObject::invokeMethod(row, "clear");
        QCOMPARE(texts(row, "texts"), (QStringList{"q", "q3", "q3 ", "q3", "", "x", ""}));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The calendar button opens its panel; a day picked there reaches the row's owner and a
    // browsed month is reported as its first day.
    void calendarButtonOpensThePanel_data() { addRows(); }
    void calendarButtonOpensThePanel()
    {
        QFETCH(QByteArray, type);
        QFETCH(qreal, buttonSize);
        KitEngine kit(QStringLiteral("rowCalendar"));
        QQuickItem *row = makeRow(kit, type, "selectedDay: null");
        QVERIFY2(row, qPrintable(kit.warnings()));
        auto *button = row->property("calendarButton").value<QQuickItem *>();
        QVERIFY(button);
        QCOMPARE(button->width(), buttonSize);
        QCOMPARE(button->height(), buttonSize);
        // The button is the row's last piece while no day is selected.
        QCOMPARE(button->mapToScene({button->width(), 0}).x(), type == kWide ? 20.0 + 440 - 8 : 20.0 + 440);

        // The owner's days as C++ hands them over (this runs west of Greenwich, where a day taken
        // as a UTC midnight would show as the day before).
        QQmlProperty::write(row, QStringLiteral("selectedDay"), calendar_dropdown::dayForViews(QDate(2026, 3, 5)));
        QQmlProperty::write(row, QStringLiteral("meetingDays"),
                            calendar_dropdown::daysForViews({QDate(2026, 3, 12), QDate(2026, 4, 17)}));
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(button));
        QVERIFY(QTest::qWaitFor([&] { return button->property("open").toBool(); }, 2000));
        const auto dotOn = [&](const char *day) {
            QQuickItem *cell = kit.find(QString::fromLatin1(day));
            QQuickItem *dot = cell ? test::findItem(cell, QStringLiteral("meetingDot")) : nullptr;
            return dot && dot->isVisible();
        };
        QVERIFY(dotOn("calendarDay-2026-3-12"));
        QVERIFY(!dotOn("calendarDay-2026-3-11"));
        QTest::qWait(50);
        click(kit, kit.find(QStringLiteral("calendarNext")));
        QVERIFY(QTest::qWaitFor([&] { return dotOn("calendarDay-2026-4-17"); }, 2000));
        QCOMPARE(texts(row, "months"), QStringList{QStringLiteral("2026-4-1")});
        click(kit, kit.find(QStringLiteral("calendarDay-2026-4-17")));
        QVERIFY(QTest::qWaitFor([&] { return !button->property("open").toBool(); }, 2000));
        QCOMPARE(texts(row, "picked"), QStringList{QStringLiteral("2026-4-17")});
        QCOMPARE(kit.find(QStringLiteral("resetChipLabel"))->property("text").toString(), QStringLiteral("17 Apr"));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // While a day is selected the reset chip shows it as "d MMM" after the calendar button; its
    // tap clears the day (the mobile header through its owner) and the chip goes.
    void resetChipShowsTheDayAndClearsIt_data() { addRows(); }
    void resetChipShowsTheDayAndClearsIt()
    {
        QFETCH(QByteArray, type);
        QFETCH(qreal, buttonSize);
        QFETCH(qreal, chipRadius);
        KitEngine kit(QStringLiteral("rowReset"));
        QQuickItem *row = makeRow(kit, type, type == kMobile ? kMobileOwnerResets : QByteArray());
        QVERIFY2(row, qPrintable(kit.warnings()));
        QQuickItem *chip = test::findItem(row, QStringLiteral("resetChip"));
        QVERIFY(chip);
        QVERIFY(!chip->isVisible());

        // 5 March at local midnight, as the calendar hands it over.
        QQmlProperty::write(row, QStringLiteral("selectedDay"), QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
        QVERIFY(chip->isVisible());
        QCOMPARE(test::findItem(chip, QStringLiteral("resetChipLabel"))->property("text").toString(),
                 QStringLiteral("5 Mar"));
        QCOMPARE(chip->property("radius").toReal(), chipRadius);
        QCOMPARE(chip->height(), buttonSize);
        auto *button = row->property("calendarButton").value<QQuickItem *>();
        QCOMPARE(chip->mapToScene({0, 0}).x() - button->mapToScene({button->width(), 0}).x(), 8.0);

        click(kit, chip);
        QVERIFY(!chip->isVisible());
        if (type == kMobile) {
            QCOMPARE(row->property("resets").toInt(), 1);
            QVERIFY(texts(row, "picked").isEmpty());
        } else {
            QCOMPARE(texts(row, "picked"), QStringList{QStringLiteral("null")});
        }
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The sort chip shows the owner's label and reports taps; the owner's toggle changes it.
    void sortChipFollowsTheOwnersLabel()
    {
        KitEngine kit(QStringLiteral("rowSort"));
        QQuickItem *row = makeRow(kit, kWide,
                                  "property bool alphabetical: false\n"
                                  "sortLabel: alphabetical ? 'Sort: Alphabetical' : 'Sort: Chronological'\n"
                                  "onSortClicked: alphabetical = !alphabetical");
        QVERIFY2(row, qPrintable(kit.warnings()));
        QQuickItem *chip = test::findItem(row, QStringLiteral("sortChip"));
        QQuickItem *label = test::findItem(row, QStringLiteral("sortChipLabel"));
        QVERIFY(chip && label);
        QCOMPARE(chip->property("radius").toReal(), 20.0);
        QCOMPARE(label->property("text").toString(), QStringLiteral("Sort: Chronological"));
        click(kit, chip);
        QCOMPARE(label->property("text").toString(), QStringLiteral("Sort: Alphabetical"));
        // The chip grows with its label and never covers the calendar button.
        auto *button = row->property("calendarButton").value<QQuickItem *>();
        QCOMPARE(button->mapToScene({0, 0}).x() - chip->mapToScene({chip->width(), 0}).x(), 8.0);
        click(kit, chip);
        QCOMPARE(label->property("text").toString(), QStringLiteral("Sort: Chronological"));
        QVERIFY(texts(row, "texts").isEmpty());
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }
};

QTEST_MAIN(SearchRowsQmlTest)
#include "test_search_rows_qml.moc"
