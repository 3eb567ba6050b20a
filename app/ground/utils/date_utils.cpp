/*
 * Turns ISO texts and date-times into the short English labels shown on screen, and computes the
 * UTC bounds of a local day. Most text functions follow one path: reject blank input, parse,
 * convert to local time, then format with the fixed locale. Day words such as "Yesterday" come
 * from comparing local calendar dates, while future checks and durations compare instants. Nothing
 * here reads the clock, so a caller should pass the same `now` to labels that must agree with each
 * other.
 */
#include "ground/utils/date_utils.h"

#include "ground/utils/iso_date_time.h"

#include <QLocale>

#include <cmath>
#include <cstdlib>

namespace mirel {

namespace {
bool blank(const std::optional<QString>& t) { return !t || t->isEmpty(); }

// Converts zoned texts to the device's zone, so the date and the time taken from the result both
// belong to the local day.
std::optional<QDateTime> parseLocal(const QString& text) {
    auto d = parseIsoDateTime(text);
    if (!d) return std::nullopt;
    return d->toLocalTime();
}

QString fmt(const QDateTime& d, const QString& pattern) { return dateLocale().toString(d, pattern); }

// The calendar-day difference of a local date-time from today: 0 today, 1 tomorrow, -1 yesterday.
qint64 dayDifference(const QDateTime& local, const QDateTime& now) {
    // Only dates are compared, so 00:10 tomorrow is 1 day away from 23:50 today. The first
    // argument's date is used as it stands and must already be local.
    return now.toLocalTime().date().daysTo(local.date());
}

const QString kJm = QStringLiteral("h:mm AP");
const QString kDayMonth = QStringLiteral("d MMM");
}  // namespace

QLocale dateLocale() { return QLocale(QLocale::English, QLocale::UnitedStates); }

QString getDateOnlyFromUtc(const std::optional<QString>& text) {
    if (blank(text)) return QStringLiteral("-");
    const auto d = parseLocal(*text);
    return d ? fmt(*d, QStringLiteral("dd")) : QStringLiteral("-");
}

QString getMonthTextFromUtc(const std::optional<QString>& text) {
    if (blank(text)) return QStringLiteral("-");
    const auto d = parseLocal(*text);
    return d ? fmt(*d, QStringLiteral("MMM")) : QStringLiteral("-");
}

// The end is needed even where only the start is shown: if either text is blank or unparsable the
// whole label is "-".
QString formatUtcDate(const std::optional<QString>& start, const std::optional<QString>& end, const QDateTime& now) {
    if (blank(start) || blank(end)) return QStringLiteral("-");
    const auto s = parseLocal(*start);
    const auto e = parseLocal(*end);
    if (!s || !e) return QStringLiteral("-");
    const qint64 startDiff = dayDifference(*s, now);
    const qint64 endDiff = dayDifference(*e, now);
    const QString S = fmt(*s, kJm);
    const QString E = fmt(*e, kJm);
    // An end on another day gets its date, as in "11:00 PM - 6 Mar, 1:00 AM". The range is used
    // only in the "Now, " label; the other cases show just the start.
    const QString range = startDiff == endDiff ? S + QStringLiteral(" - ") + E
                                               : S + QStringLiteral(" - ") + fmt(*e, kDayMonth) + QStringLiteral(", ") + E;
    switch (startDiff) {
    case 0:
        // Both comparisons are strict, so at the exact start or end instant the label is the plain
        // start time.
        if (now > *s && now < *e) return QStringLiteral("Now, ") + range;
        return S;
    case -1: return QStringLiteral("Yesterday, ") + S;
    case 1: return QStringLiteral("Tomorrow, ") + S;
    default: return fmt(*s, kDayMonth) + u' ' + S;
    }
}

QString formatUtcDateTimeOrDate(const std::optional<QString>& text, const QDateTime& now) {
    if (blank(text)) return QStringLiteral("-");
    const auto d = parseLocal(*text);
    if (!d) return QStringLiteral("-");
    const QString t = fmt(*d, kJm);
    if (dayDifference(*d, now) == 0) return t;
    return fmt(*d, kDayMonth) + QStringLiteral(", ") + t;
}

QString getCurrentLocalTime(const QDateTime& now) {
    return fmt(now.toLocalTime(), QStringLiteral("dd MMM yyyy, hh:mm AP"));
}

QString timeLabelFromTimestampOrRaw(const std::optional<QString>& text) {
    if (blank(text)) return QString();
    const auto d = parseLocal(*text);
    return d ? fmt(*d, QStringLiteral("hh:mm AP")) : *text;
}

QString formatScheduleTime(QTime timeOfDay, const QDateTime& now) {
    // The time of day needs a date to become a QDateTime, and today's is used; the date itself is
    // not printed.
    const QDateTime today(now.toLocalTime().date(), timeOfDay, Qt::LocalTime);
    return fmt(today, QStringLiteral("h:mm AP"));
}

// Milliseconds are cut off, not rounded. The Z is appended by hand, so the conversion to UTC
// before it is what makes the text true.
QString formatToUtcIso(const QDateTime& value) {
    return value.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
}

QString formatSecondsToTime(std::optional<double> secondsSinceEpoch) {
    if (!secondsSinceEpoch || !std::isfinite(*secondsSinceEpoch)) return QString();
    // Drops anything finer than a millisecond, truncating towards zero.
    const qint64 ms = qint64(std::trunc(*secondsSinceEpoch * 1000.0));
    return fmt(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime), QStringLiteral("h:mm AP"));
}

bool isFutureDate(const QString& text, const QDateTime& now) {
    const auto d = parseIsoDateTime(text);
    // Compares instants, so neither side needs converting to local time first. A text equal to
    // `now` is not in the future.
    return d && *d > now;
}

// The value's date is taken in its own time spec while `now` is converted, so pass a local value.
bool isToday(const QDateTime& value, const QDateTime& now) { return value.date() == now.toLocalTime().date(); }

// Takes the calendar date from the value's own fields and reads it as a local day. In a zone two
// hours ahead of UTC, 5 March gives 4 March 22:00 UTC.
QDateTime getLocalStartOfDayUTC(const QDateTime& value) {
    return QDateTime(value.date(), QTime(0, 0), Qt::LocalTime).toUTC();
}

QDateTime getLocalEndOfDayUTC(const QDateTime& value) {
    return QDateTime(value.date(), QTime(23, 59, 59, 999), Qt::LocalTime).toUTC();
}

QString dayBoundText(const QDateTime& value) { return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }

QString toFriendlyDate(const QString& text, const QDateTime& now) {
    const auto d = parseLocal(text);
    if (!d) return text;
    const qint64 daysAgo = d->date().daysTo(now.toLocalTime().date());
    // Stops at 6 because a seventh day back would repeat today's weekday name. Future dates give a
    // negative count and fall through to day and month.
    if (daysAgo >= 0 && daysAgo <= 6) return fmt(*d, QStringLiteral("ddd"));
    return fmt(*d, QStringLiteral("dd MMM"));
}

QString toTimeRange(const QString& start, const QString& end) {
    const auto s = parseLocal(start);
    const auto e = parseLocal(end);
    if (!s || !e) return QString();
    return fmt(*s, QStringLiteral("hh:mm AP")) + QStringLiteral(" - ") + fmt(*e, QStringLiteral("hh:mm AP"));
}

QString durationUntil(const QString& start, const QString& end) {
    const auto s = parseIsoDateTime(start);
    const auto e = parseIsoDateTime(end);
    if (!s || !e) return QString();
    // Part minutes are dropped and the sign is removed, so the texts may come in either order. A
    // gap of 90 min 40 s gives 90, then h = 1 and r = 30, hence "1 hr 30 mins"; under a minute
    // gives "0 mins".
    const qint64 minutes = std::llabs(s->msecsTo(*e) / 60000);
    if (minutes < 60) return QString::number(minutes) + QStringLiteral(" mins");
    const qint64 h = minutes / 60;
    const qint64 r = minutes % 60;
    const QString hours = h == 1 ? QStringLiteral("1 hr") : QString::number(h) + QStringLiteral(" hrs");
    if (r == 0) return hours;
    return hours + u' ' + QString::number(r) + QStringLiteral(" mins");
}

}  // namespace mirel
