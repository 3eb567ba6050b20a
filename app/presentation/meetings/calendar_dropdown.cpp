/*
 * Works out the size, position, month range and labels of a drop-down month calendar. The free
 * functions do the date and geometry work on plain values; CalendarDropdownRules wraps them for
 * QML, reading JS Dates as local days and handing months back as local midnights. MonthWheel is
 * the one part with state: it keeps what is left over from wheel turns between calls until they
 * make a whole month.
 */
#include "presentation/meetings/calendar_dropdown.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <vector>

namespace mirel::calendar_dropdown {

int weeksInMonth(QDate month)
{
    const QDate first(month.year(), month.month(), 1);
    const int leading = first.dayOfWeek() % 7; // Qt: Monday 1 … Sunday 7
    // Adding 6 before the integer division rounds up. August 2026 starts on a Saturday, so 6 + 31
    // + 6 = 43, and 43 / 7 gives 6 rows.
    return (leading + first.daysInMonth() + 6) / 7;
}

qreal heightForMonth(QDate month)
{
    return 2 * kPadding + kHeaderHeight + kHeaderGap + kWeekdayRowHeight + weeksInMonth(month) * kWeekRowHeight;
}

std::optional<QPointF> panelPosition(const QRectF &button, const QSizeF &screen, qreal panelHeight)
{
    if (button.width() <= 0 || button.height() <= 0)
        return std::nullopt;
    qreal left = button.center().x() - kPanelWidth / 2;
    // The outer max makes the left margin win when the screen is narrower than 380; std::clamp
    // would be undefined with such crossed bounds. On a 480 wide screen a button centred at 420
    // asks for 240 and gets 110.
    left = std::max(kEdgeMargin, std::min(left, screen.width() - kPanelWidth - kEdgeMargin));

    qreal top = button.bottom() + kButtonGap;
    // With a 416 high panel on a 900 high screen, a button from 500 to 540 gives 550 + 416 = 966,
    // past 890, so the panel goes above it at 500 - 10 - 416 = 74.
    if (top + panelHeight > screen.height() - kEdgeMargin)
        top = button.top() - kButtonGap - panelHeight;
    top = std::max(kEdgeMargin, std::min(top, screen.height() - panelHeight - kEdgeMargin));
    return QPointF(left, top);
}

size_t meetingDaysSignature(const QSet<QDate> &days)
{
    if (days.isEmpty())
        return 0;
    std::vector<qint64> julian;
    julian.reserve(days.size());
    for (const QDate &d : days)
        julian.push_back(d.toJulianDay());
    // Equal sets may iterate in different orders and qHashRange depends on order, so the days are
    // sorted first.
    std::sort(julian.begin(), julian.end());
    const size_t h = qHashRange(julian.begin(), julian.end());
    return qHashMulti(0, days.size(), h) | 1; // never 0 for a non-empty set
}

std::optional<QDate> shiftMonth(QDate month, int offset)
{
    if (!month.isValid())
        return std::nullopt;
    // Moving to the 1st before adding months keeps the result a first of the month; from 31
    // January, addMonths(1) would give the last day of February.
    const QDate first = QDate(month.year(), month.month(), 1).addMonths(offset);
    if (!first.isValid() || first.year() < kFirstYear || first.year() > kLastYear)
        return std::nullopt;
    return first;
}

QString monthTitle(QDate month, const QLocale &locale)
{
    return month.isValid() ? locale.toString(month, QStringLiteral("MMMM yyyy")) : QString();
}

QString dayChipLabel(QDate day, const QLocale &locale)
{
    return day.isValid() ? locale.toString(day, QStringLiteral("d MMM")) : QString();
}

QVariantList daysForViews(const QSet<QDate> &days)
{
    QList<QDate> sorted(days.begin(), days.end());
    std::sort(sorted.begin(), sorted.end());
    QVariantList out;
    out.reserve(sorted.size());
    for (const QDate &day : sorted)
        if (day.isValid())
            out.append(QDateTime(day, QTime(0, 0)));
    return out;
}

QVariant dayForViews(const std::optional<QDate> &day)
{
    if (!day || !day->isValid())
        return QVariant::fromValue(nullptr);
    return QDateTime(*day, QTime(0, 0));
}

} // namespace mirel::calendar_dropdown

namespace mirel {

qreal CalendarDropdownRules::heightForMonth(int year, int month) const
{
    return calendar_dropdown::heightForMonth(QDate(year, month, 1));
}

QVariant CalendarDropdownRules::panelPosition(const QRectF &button, const QSizeF &screen, qreal panelHeight) const
{
    const auto at = calendar_dropdown::panelPosition(button, screen, panelHeight);
    if (!at)
        return {};
    return QVariantMap{{QStringLiteral("x"), at->x()}, {QStringLiteral("y"), at->y()}};
}

QString CalendarDropdownRules::weekdayLabel(const QString &shortName) const
{
    return shortName.left(2);
}

} // namespace mirel

namespace mirel {

namespace {

// The local calendar day of a JS Date (or a QDate) handed over from QML; invalid for anything else.
QDate localDay(const QVariant &value)
{
    // The exact type is compared, with no conversion, so null or undefined from QML ends as an
    // invalid date, which dayChipLabel turns into empty text.
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        return value.toDateTime().toLocalTime().date();
    if (value.metaType() == QMetaType::fromType<QDate>())
        return value.toDate();
    return {};
}

} // namespace

QVariant CalendarDropdownRules::shiftMonth(const QDateTime &day, int offset) const
{
    const auto first = calendar_dropdown::shiftMonth(day.toLocalTime().date(), offset);
    if (!first)
        return {};
    return QDateTime(*first, QTime(0, 0));
}

QString CalendarDropdownRules::monthTitle(const QDateTime &day) const
{
    return calendar_dropdown::monthTitle(day.toLocalTime().date(), QLocale());
}

int MonthWheel::turn(QPointF angleDelta, QPointF pixelDelta)
{
    const QPointF delta = pixelDelta.isNull() ? angleDelta : pixelDelta;
    // The larger axis decides; turning towards the top or swiping right goes back in time.
    const qreal units = -(std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y());
    // Leaves the partial count alone; further down, a zero would pass for a backward turn and wipe
    // a forward remainder.
    if (units == 0)
        return 0;
    if ((units > 0) != (m_units > 0))
        m_units = 0;
    m_units += units;
    // The cast truncates towards zero in both directions. Two turns of 80 units add up to 160: one
    // month, with 40 kept. A turn of -30 after that drops the 40 and counts from -30.
    const int months = int(m_units / kUnitsPerMonth);
    m_units -= months * kUnitsPerMonth;
    return months;
}

QString CalendarDropdownRules::dayChipLabel(const QVariant &day) const
{
    return calendar_dropdown::dayChipLabel(localDay(day), QLocale());
}

} // namespace mirel
