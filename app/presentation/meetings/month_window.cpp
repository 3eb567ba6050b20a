/*
 * Finds the local month an instant falls in and gives its first and last moments, its key, or the
 * text of a bound. The results depend on the system time zone, because each month is read from the
 * local date.
 */
#include "presentation/meetings/month_window.h"

namespace mirel {

QDateTime monthStartLocal(const QDateTime &value)
{
    const QDate day = value.toLocalTime().date();
    return QDate(day.year(), day.month(), 1).startOfDay(Qt::LocalTime);
}

QDateTime monthEndLocal(const QDateTime &value)
{
    const QDate day = value.toLocalTime().date();
    // The day count follows leap years, so February 2024 ends on the 29th.
    const QDate last(day.year(), day.month(), day.daysInMonth());
    return QDateTime(last, QTime(23, 59, 59, 999), Qt::LocalTime);
}

QDateTime localAsUtc(const QDateTime &local) { return local.toUTC(); }

QString monthKey(const QDateTime &value)
{
    const QDate day = value.toLocalTime().date();
    return QStringLiteral("%1-%2").arg(day.year()).arg(day.month(), 2, 10, QLatin1Char('0'));
}

QString zonelessIsoText(const QDateTime &value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

} // namespace mirel
