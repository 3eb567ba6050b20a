#pragma once
// ISO-8601 date-time texts as the service writes them.
//
//   parseIsoDateTime("2025-03-05T14:30:12.345Z")      -> UTC instant
//   parseIsoDateTime("2025-03-05 14:30:12+02:00")     -> instant (shown in UTC)
//   parseIsoDateTime("2025-03-05T14:30")              -> local time (no zone designator)
//   parseIsoDateTime("2025-03-05")                    -> local midnight
//   parseIsoDateTime("tomorrow")                      -> std::nullopt
//
// Accepted: a date "YYYY-MM-DD"; optionally "T", "t" or one space, then "HH:MM", optional ":SS"
// and an optional fraction of 1 to 9 digits (kept to the millisecond, truncated); then optionally
// "Z"/"z" or an offset "+HH:MM", "+HHMM" or "+HH". Out-of-range fields make the text invalid.
// A text with a zone designator gives a QDateTime in UTC; one without gives local time.
//
// isoText() writes the inverse form: "2025-03-05T14:30:12.345Z" for a UTC value and
// "2025-03-05T14:30:12.345" (no designator) for a local one.

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

namespace mirel {

std::optional<QDateTime> parseIsoDateTime(QStringView text);

// True when the text ends in a zone designator ("Z" or a numeric offset after the time).
bool hasIsoZoneDesignator(QStringView text);

QString isoText(const QDateTime& value);

}  // namespace mirel
