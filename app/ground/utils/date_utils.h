#pragma once
// Date and time texts for the screens: day and month tiles, meeting time labels ("Now, ",
// "Yesterday, ", "Tomorrow, "), weekdays, time ranges and durations, plus the UTC texts and day
// bounds the app sends. Parsing uses parseIsoDateTime (ground/utils/iso_date_time.h): a text with a
// zone designator is an instant shown in local time, one without is read as local time.
// Formatting is English (United States) whatever the system locale.
//
// Day differences compare calendar dates (today's local date and the text's local date), so a
// day with a daylight-saving change still counts as one day.
//
// Texts that are not dates: the tile and label functions answer "-", isFutureDate false,
// timeLabelFromTimestampOrRaw and toFriendlyDate the text unchanged, toTimeRange and
// durationUntil an empty text.
//
// The functions that depend on the current time take it as `now` (normally the engine clock's
// now(); tests pass a fixed instant).

#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

namespace mirel {

// The en-US locale used for every date text.
QLocale dateLocale();

QString getDateOnlyFromUtc(const std::optional<QString>& text);         // "dd"
QString getMonthTextFromUtc(const std::optional<QString>& text);        // "MMM"
QString formatUtcDate(const std::optional<QString>& start, const std::optional<QString>& end, const QDateTime& now);
QString formatUtcDateTimeOrDate(const std::optional<QString>& text, const QDateTime& now);
QString getCurrentLocalTime(const QDateTime& now);                       // "dd MMM yyyy, hh:mm a"
QString timeLabelFromTimestampOrRaw(const std::optional<QString>& text);
QString formatScheduleTime(QTime timeOfDay, const QDateTime& now);       // "h:mm a" today
QString formatToUtcIso(const QDateTime& value);                          // "2025-03-05T14:30:12Z"
QString formatSecondsToTime(std::optional<double> secondsSinceEpoch);    // "h:mm a"
bool isFutureDate(const QString& text, const QDateTime& now);
bool isToday(const QDateTime& value, const QDateTime& now);
// The local start (00:00:00.000) or end (23:59:59.999) of the value's calendar day, as a UTC
// QDateTime: its fields are the UTC wall time of that local instant.
QDateTime getLocalStartOfDayUTC(const QDateTime& value);
QDateTime getLocalEndOfDayUTC(const QDateTime& value);
// "yyyy-MM-dd HH:mm:ss.zzz" of the fields as they stand, no zone marker (the day-bound texts).
QString dayBoundText(const QDateTime& value);

// FriendlyDate: weekday ("EEE") within the last seven days (today included), else "dd MMM".
QString toFriendlyDate(const QString& text, const QDateTime& now);
// TimeRangeFormatter: "hh:mm a - hh:mm a".
QString toTimeRange(const QString& start, const QString& end);
// HumanDuration: "45 mins", "1 hr", "1 hr 30 mins", "2 hrs", "2 hrs 5 mins" (order of texts free).
QString durationUntil(const QString& start, const QString& end);

}  // namespace mirel
