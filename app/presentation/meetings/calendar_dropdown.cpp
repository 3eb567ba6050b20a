#include "presentation/meetings/calendar_dropdown.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace mirel::calendar_dropdown {

int weeksInMonth(QDate month)
{
    const QDate first(month.year(), month.month(), 1);
    const int leading = first.dayOfWeek() % 7; // Qt: Monday 1 … Sunday 7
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
    left = std::max(kEdgeMargin, std::min(left, screen.width() - kPanelWidth - kEdgeMargin));

    qreal top = button.bottom() + kButtonGap;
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
    std::sort(julian.begin(), julian.end());
    const size_t h = qHashRange(julian.begin(), julian.end());
    return qHashMulti(0, days.size(), h) | 1; // never 0 for a non-empty set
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
