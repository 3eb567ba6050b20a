// The calendar dropdown: how tall the panel is for a month, where it opens next to its button on
// a 480 × 900 window, and the signature that tells when the meeting days changed.
#include "presentation/meetings/calendar_dropdown.h"

#include <QtTest>

using namespace mirel;
namespace cd = mirel::calendar_dropdown;

// Height, placement, labels and browsing are checked twice: through the free functions of
// calendar_dropdown, which give typed values or optionals, and through CalendarDropdownRules,
// which answers QML. The signature and MonthWheel are tested directly. QtTest runs a slot once per
// row of the _data slot with the same name, so a column's name and type must match the QFETCH that
// reads it.
class CalendarDropdownTest : public QObject {
    Q_OBJECT
private slots:
    // Rows run from Sunday: the blank cells before the 1st plus the days of the month, rounded up
    // to whole weeks. The expected heights are 52 per row plus a fixed 104, so 4 rows give 312 and
    // 6 give 416.
    void monthHeight_data()
    {
        QTest::addColumn<QDate>("month");
        QTest::addColumn<int>("weeks");
        // QtTest compares the type of each streamed value with its column, which is why the rows
        // write qreal(312) and not a bare 312.
        QTest::addColumn<qreal>("height");
        // Starts on a Sunday with 28 days: exactly four rows.
        QTest::newRow("February 2026") << QDate(2026, 2, 1) << 4 << qreal(312);
        // Starts on a Saturday with 31 days: a sixth row for the 30th and 31st.
        QTest::newRow("August 2026") << QDate(2026, 8, 1) << 6 << qreal(416);
        // The 17th must give the same answer as the 1st would. March 2026 starts on a Sunday, so
        // its 31 days need five rows.
        QTest::newRow("March 2026, any day of it") << QDate(2026, 3, 17) << 5 << qreal(364);
        // Starts on a Friday with 31 days; a 30-day month from Friday still fits five.
        QTest::newRow("May 2026") << QDate(2026, 5, 1) << 6 << qreal(416);
        // Five blank cells before the Friday plus 30 days make 35, exactly five rows; May 2026
        // reaches 36 and spills into a sixth.
        QTest::newRow("April 2022") << QDate(2022, 4, 1) << 5 << qreal(364);
        // 29 days from a Sunday: the leap day alone opens the fifth row.
        QTest::newRow("leap February 2032 from Sunday") << QDate(2032, 2, 1) << 5 << qreal(364);
    }
    void monthHeight()
    {
        QFETCH(QDate, month);
        QFETCH(int, weeks);
        QFETCH(qreal, height);
        QCOMPARE(cd::weeksInMonth(month), weeks);
        QCOMPARE(cd::heightForMonth(month), height);
        QCOMPARE(CalendarDropdownRules().heightForMonth(month.year(), month.month()), height);
    }

    // The expected points come from a panel 360 wide, a gap of 10 between button and panel, and a
    // margin of 10 to the window's edges.
    void placement_data()
    {
        QTest::addColumn<QRectF>("button");
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<qreal>("panelHeight");
        QTest::addColumn<QPointF>("expected");
        const QSizeF window(480, 900);
        // The button's centre is at 240, so the panel starts at 240 - 180 = 60; its top is 100 +
        // 40 + 10 = 150.
        QTest::newRow("centred under the button") << QRectF(220, 100, 40, 40) << window << qreal(364)
                                                  << QPointF(60, 150);
        // Right edge of the panel at 470, 10 from the window's edge.
        QTest::newRow("button at the right edge") << QRectF(430, 100, 40, 40) << window << qreal(364)
                                                  << QPointF(110, 150);
        // Centring would put the left edge at 20 - 180 = -160, so it is raised to the margin.
        QTest::newRow("button at the left edge") << QRectF(0, 100, 40, 40) << window << qreal(364)
                                                 << QPointF(10, 150);
        // Below the button the panel would end at 850 + 416 = 1266, past the limit of 890, so it
        // flips: 800 - 10 - 416 = 374.
        QTest::newRow("near the bottom: above the button") << QRectF(220, 800, 40, 40) << window << qreal(416)
                                                           << QPointF(60, 374);
        // The panel ends at 150 + 416 = 566 and the limit is 576 - 10 = 566. Equality still counts
        // as fitting.
        QTest::newRow("bottom exactly 10 from the edge stays below") << QRectF(220, 100, 40, 40)
                                                                     << QSizeF(480, 150 + 416 + 10) << qreal(416)
                                                                     << QPointF(60, 150);
        // Below would end at 766 against a limit of 490, and above would start at -126. The top is
        // held at 10 even though the panel then covers the button.
        QTest::newRow("no room above either: kept 10 from the top") << QRectF(220, 300, 40, 40)
                                                                    << QSizeF(480, 500) << qreal(416)
                                                                    << QPointF(60, 10);
        // The right-hand limit is 300 - 360 - 10 = -70, which contradicts the left margin. The
        // left limit has to be applied last for 10 to win.
        QTest::newRow("window narrower than the panel: left edge wins") << QRectF(100, 100, 40, 40)
                                                                        << QSizeF(300, 900) << qreal(312)
                                                                        << QPointF(10, 150);
    }
    void placement()
    {
        QFETCH(QRectF, button);
        QFETCH(QSizeF, screen);
        QFETCH(qreal, panelHeight);
        QFETCH(QPointF, expected);
        const auto at = cd::panelPosition(button, screen, panelHeight);
        // QVERIFY leaves the slot when the optional is empty, so the dereference below is reached
        // only with a value.
        QVERIFY(at);
        QCOMPARE(*at, expected);
        const QVariantMap viaRules = CalendarDropdownRules().panelPosition(button, screen, panelHeight).toMap();
        QCOMPARE(viaRules.value(QStringLiteral("x")).toReal(), expected.x());
        QCOMPARE(viaRules.value(QStringLiteral("y")).toReal(), expected.y());
    }

    // A button of no width gives no position at all, rather than a point clamped to the margins.
    // The free function says so with an empty optional, the rules with an invalid QVariant, which
    // QML sees as undefined.
    void placementWaitsForAButtonWithASize()
    {
        QVERIFY(!cd::panelPosition(QRectF(100, 100, 0, 40), {480, 900}, 312));
        QVERIFY(!cd::panelPosition(QRectF(), {480, 900}, 312));
        QVERIFY(!CalendarDropdownRules().panelPosition(QRectF(), {480, 900}, 312).isValid());
    }

    // The signature must depend on which days are in the set, not on the order in which a QSet
    // happens to yield them.
    void meetingDaysSignature()
    {
        QCOMPARE(cd::meetingDaysSignature({}), size_t(0));

        // The same days reached through different histories give the same signature.
        QSet<QDate> forward, backward;
        for (int d = 1; d <= 40; ++d)
            forward.insert(QDate(2026, 3, 1).addDays(d));
        // Inserts 60 days and then removes the last 20, which leaves the same 40 days as above but
        // possibly in another internal order, since the hash grew further.
        for (int d = 60; d >= 1; --d)
            backward.insert(QDate(2026, 3, 1).addDays(d));
        for (int d = 41; d <= 60; ++d)
            backward.remove(QDate(2026, 3, 1).addDays(d));
        // Confirms that the two sets really are equal; otherwise the comparison of signatures
        // would prove nothing.
        QCOMPARE(forward, backward);
        QCOMPARE(cd::meetingDaysSignature(forward), cd::meetingDaysSignature(backward));

        const QSet<QDate> one{QDate(2026, 3, 5)};
        QVERIFY(cd::meetingDaysSignature(one) != 0);
        QSet<QDate> grown = one;
        grown.insert(QDate(2026, 3, 6));
        QVERIFY(cd::meetingDaysSignature(grown) != cd::meetingDaysSignature(one));
        // Same number of days but a different day, so a signature built from the count alone would
        // fail here.
        QVERIFY(cd::meetingDaysSignature({QDate(2026, 3, 6)}) != cd::meetingDaysSignature(one));
    }

    // The reset chip's day and the panel's title, in the locale they are drawn in.
    void dateLabels_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("title");
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("5 March: no leading zero") << english << QDate(2026, 3, 5) << "5 Mar" << "March 2026";
        QTest::newRow("two-digit day") << english << QDate(2025, 12, 31) << "31 Dec" << "December 2025";
        QTest::newRow("last day of the grid") << english << QDate(2100, 12, 31) << "31 Dec" << "December 2100";
        QTest::newRow("German names") << QLocale(QLocale::German, QLocale::Germany) << QDate(2026, 3, 5)
                                      << "5 März" << "März 2026";
        // An invalid date gives empty labels in place of some formatted default.
        QTest::newRow("no day") << english << QDate() << "" << "";
    }
    void dateLabels()
    {
        QFETCH(QLocale, locale);
        QFETCH(QDate, day);
        QFETCH(QString, chip);
        QFETCH(QString, title);
        QCOMPARE(cd::dayChipLabel(day, locale), chip);
        QCOMPARE(cd::monthTitle(day, locale), title);
    }

    // What QML hands the rules: a JS Date (a local date-time) or null. The day is the local one,
    // whatever the time of day.
    void dateLabelsFromTheViews()
    {
        // A default-constructed QLocale copies the current default, so it has to be taken before
        // setDefault replaces it.
        const QLocale before;
        // The rules take no locale argument, so the process-wide default decides the month names
        // expected below.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const CalendarDropdownRules rules;
        // The last minute and the first minute of one local day. A detour through UTC would move
        // one of them to a neighbouring day in zones away from UTC.
        QCOMPARE(rules.dayChipLabel(QDateTime(QDate(2026, 3, 5), QTime(23, 59))), QStringLiteral("5 Mar"));
        QCOMPARE(rules.dayChipLabel(QDateTime(QDate(2026, 3, 5), QTime(0, 0))), QStringLiteral("5 Mar"));
        QCOMPARE(rules.dayChipLabel(QVariant()), QString());
        // Unlike QVariant(), this variant is valid and holds a null pointer, so a check for
        // validity alone would not catch it.
        QCOMPARE(rules.dayChipLabel(QVariant::fromValue(nullptr)), QString());
        QCOMPARE(rules.monthTitle(QDateTime(QDate(2026, 2, 28), QTime(12, 0))), QStringLiteral("February 2026"));
        QLocale::setDefault(before);
    }

    // Wheel turns over the grid add up to whole months. Steps: "dN"/"uN" N notches down/up,
    // "lN"/"rN" a touchpad swipe of N pixels left/right; the months moved after each step.
    void monthWheel_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QList<int>>("moves");
        QTest::newRow("a notch down: next month") << "d1" << QList<int>{1};
        QTest::newRow("two notches up in one turn") << "u2" << QList<int>{-2};
        // A month takes 120 pixels: the sum is 50, then 100, then 150, which passes the step on
        // the third piece.
        QTest::newRow("touchpad swipe left in small pieces") << "l50 l50 l50" << QList<int>{0, 0, 1};
        QTest::newRow("swipe right") << "r130" << QList<int>{-1};
        // The 10 to the right discards the 100 gathered so far, and the next swipe left discards
        // that 10. The count is then 100 and, with the last 20, 120. Without the restart the third
        // step would already move a month.
        QTest::newRow("a turn back starts the count again") << "l100 r10 l100 l20" << QList<int>{0, 0, 0, 1};
        // 180 moves one month and leaves 60; the next 60 completes another 120.
        QTest::newRow("the rest is kept") << "l180 l60" << QList<int>{1, 1};
    }
    void monthWheel()
    {
        QFETCH(QString, steps);
        QFETCH(QList<int>, moves);
        // One wheel serves the whole row because it carries the unfinished remainder from step to
        // step.
        MonthWheel wheel;
        QList<int> got;
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            const qreal n = step.mid(1).toDouble();
            switch (step.at(0).toLatin1()) {
            // The first argument is the wheel's angle, 120 units a notch and positive for up; the
            // second is the pixel distance of a touchpad. Each step fills one and leaves the other
            // zero.
            case 'd': got << wheel.turn(QPointF(0, -120 * n), {}); break;
            case 'u': got << wheel.turn(QPointF(0, 120 * n), {}); break;
            case 'l': got << wheel.turn({}, QPointF(-n, 0)); break;
            case 'r': got << wheel.turn({}, QPointF(n, 0)); break;
            }
        }
        QCOMPARE(got, moves);
    }

    // Month browsing: the first of the month moved to, within January 2000 … December 2100.
    void monthBrowsing_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QDate>("to"); // invalid: no move
        QTest::newRow("next, from the middle of a month") << QDate(2026, 1, 20) << 1 << QDate(2026, 2, 1);
        QTest::newRow("previous, across a year") << QDate(2026, 1, 31) << -1 << QDate(2025, 12, 1);
        // Keeping the day would end on 28 February; the result is the first of the month whatever
        // day it started from.
        QTest::newRow("from the 31st to a short month") << QDate(2026, 1, 31) << 1 << QDate(2026, 2, 1);
        QTest::newRow("into the last month") << QDate(2100, 11, 30) << 1 << QDate(2100, 12, 1);
        QTest::newRow("past the last month") << QDate(2100, 12, 1) << 1 << QDate();
        QTest::newRow("into the first month") << QDate(2000, 2, 29) << -1 << QDate(2000, 1, 1);
        QTest::newRow("before the first month") << QDate(2000, 1, 15) << -1 << QDate();
        QTest::newRow("no month") << QDate() << 1 << QDate();
    }
    void monthBrowsing()
    {
        QFETCH(QDate, from);
        QFETCH(int, offset);
        QFETCH(QDate, to);
        // An empty optional becomes an invalid QDate, which is how the table writes "no move".
        QCOMPARE(cd::shiftMonth(from, offset).value_or(QDate()), to);
        // To QML: a date-time at local midnight, or nothing.
        const QVariant viaRules = CalendarDropdownRules().shiftMonth(QDateTime(from, QTime(18, 30)), offset);
        if (to.isValid())
            QCOMPARE(viaRules.toDateTime(), QDateTime(to, QTime(0, 0)));
        else
            QVERIFY(!viaRules.isValid());
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class lives in a .cpp file.
QTEST_GUILESS_MAIN(CalendarDropdownTest)
#include "test_calendar_dropdown.moc"
