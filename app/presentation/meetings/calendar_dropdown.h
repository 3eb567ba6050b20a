#pragma once
// Geometry of the calendar dropdown: the month calendar that drops down from the round calendar
// button of the meeting search rows. Weeks start on Sunday.
//
//   const qreal h = calendar_dropdown::heightForMonth(QDate(2026, 8, 1));        // 416
//   const QPointF at = *calendar_dropdown::panelPosition(buttonRect, {480, 900}, h);
//   if (calendar_dropdown::meetingDaysSignature(days) != shownSignature) ...     // redraw the dots

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace mirel::calendar_dropdown {

inline constexpr qreal kPanelWidth = 360;
inline constexpr qreal kButtonGap = 10;    // between the button and the panel
inline constexpr qreal kEdgeMargin = 10;   // least distance from the screen edges
inline constexpr qreal kPadding = 16;      // inside the panel, every side
inline constexpr qreal kHeaderHeight = 32;
inline constexpr qreal kHeaderGap = 10;
inline constexpr qreal kWeekdayRowHeight = 30;
inline constexpr qreal kWeekRowHeight = 52;

// Week rows the month of `month` needs: (weekday of the 1st, Sunday 0) + days, over 7, rounded up.
int weeksInMonth(QDate month);
// The panel's height for the month of `month`: 312, 364 or 416 for 4, 5 or 6 week rows.
qreal heightForMonth(QDate month);

// The panel's top-left corner on a screen of `screen` size for a button at `button` (screen
// coordinates): centred under the button, 10 below it, or 10 above it when it would come closer
// than 10 to the bottom, then kept 10 inside every edge (the left and top edges win on a screen
// too small for both). Nothing while the button has no size.
std::optional<QPointF> panelPosition(const QRectF &button, const QSizeF &screen, qreal panelHeight);

// 0 for no days, else a hash of the count and every day, independent of the set's order.
size_t meetingDaysSignature(const QSet<QDate> &days);

// The months the panel can show: January 2000 to December 2100 (its grid ends on 31 December 2100).
inline constexpr int kFirstYear = 2000;
inline constexpr int kLastYear = 2100;

// The first of the month `offset` months away from the month of `month`; nothing when that month
// is outside the panel's range (or `month` is invalid).
std::optional<QDate> shiftMonth(QDate month, int offset);

// The panel's title for the month of `month`: "MMMM yyyy" in `locale` ("February 2026").
QString monthTitle(QDate month, const QLocale &locale);

// The reset chip's text for a selected day: "d MMM" in `locale` ("5 Mar"); empty for no day.
QString dayChipLabel(QDate day, const QLocale &locale);

// Days as the calendar views take them (`meetingDays`, `selectedDay`): local midnights, which QML
// sees as Dates of those days (a bare QDate would reach QML as a UTC midnight, the day before
// west of Greenwich). Sorted; invalid days left out.
QVariantList daysForViews(const QSet<QDate> &days);
QVariant dayForViews(const std::optional<QDate> &day); // null for no day

} // namespace mirel::calendar_dropdown

namespace mirel {

// The geometry above for the views (stateless).
class CalendarDropdownRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE qreal heightForMonth(int year, int month) const;
    // {x, y} of the panel, or null while the button has no size.
    Q_INVOKABLE QVariant panelPosition(const QRectF &button, const QSizeF &screen, qreal panelHeight) const;
    // The weekday label: the abbreviated name cut to its first two characters.
    Q_INVOKABLE QString weekdayLabel(const QString &shortName) const;
    // The first of the month `offset` months from `day` (a JS Date, its local day) as a Date at
    // local midnight, or null outside the panel's range.
    Q_INVOKABLE QVariant shiftMonth(const QDateTime &day, int offset) const;
    // "MMMM yyyy" of the month of `day` in the default locale.
    Q_INVOKABLE QString monthTitle(const QDateTime &day) const;
    // "d MMM" of `day` (a JS Date, or null/undefined for no day) in the default locale.
    Q_INVOKABLE QString dayChipLabel(const QVariant &day) const;
};

// The desktop's swipe over the month grid: wheel turns (a mouse wheel's notches, a touchpad's
// two-finger pixels, either axis) add up to whole months. Down or left-swipe moves on, up or
// right-swipe moves back; a notch (120) or 120 touchpad pixels is one month, and a turn the
// other way starts the count again.
class MonthWheel : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    using QObject::QObject;
    static constexpr qreal kUnitsPerMonth = 120;
    // The months to move after this turn (0 while the turns have not added up to one).
    Q_INVOKABLE int turn(QPointF angleDelta, QPointF pixelDelta);
    Q_INVOKABLE void reset() { m_units = 0; }

private:
    qreal m_units = 0; // positive: towards later months
};

} // namespace mirel
