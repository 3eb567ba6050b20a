#pragma once
// Month bounds of the meeting lists as the service wants them: the local first instant and last
// millisecond of a month, each moved back by its own offset from UTC and written without a zone
// marker. Each bound uses the offset in force at that bound, so a month with a daylight-saving
// change gets two different shifts (Europe/Berlin, March 2024: 2024-02-29T23:00:00.000 and
// 2024-03-31T21:59:59.999).
//
//   const QDateTime start = localAsUtc(monthStartLocal(day));
//   const QDateTime end = localAsUtc(monthEndLocal(day));
//   repo.fetchPastMeetings(zonelessIsoText(start), zonelessIsoText(end), page);
//   loadedMonths.insert(monthKey(day));   // "2024-03"

#include <QDateTime>
#include <QString>

namespace mirel {

// Local 00:00:00.000 on the first day of the month of `value` (taken in local time); the first
// valid instant of that day when midnight falls in a daylight-saving gap.
QDateTime monthStartLocal(const QDateTime &value);
// Local 23:59:59.999 on the last day of the month of `value` (taken in local time).
QDateTime monthEndLocal(const QDateTime &value);
// The instant's wall-clock fields moved back by its own offset from UTC: a UTC QDateTime whose
// fields are the UTC wall time.
QDateTime localAsUtc(const QDateTime &local);
// "yyyy-MM" of the local date of `value`.
QString monthKey(const QDateTime &value);
// "yyyy-MM-ddTHH:mm:ss.zzz" of the fields as they stand, no zone marker.
QString zonelessIsoText(const QDateTime &value);

} // namespace mirel
