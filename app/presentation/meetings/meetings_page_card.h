#pragma once
// The meeting card's options and the join window the card and the details screen share.

#include "data/models/calendar_meeting_do.h"

#include <QDateTime>
#include <QHashFunctions>

namespace mirel {

// The rows of the card options sheet.
enum class MeetingCardOption { editName, addToSpace, frame, joinMeeting, attachFile, deleteMeeting };

// For QSet; Qt's own overloads stay visible next to it.
using ::qHash;
inline size_t qHash(MeetingCardOption option, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(option), seed);
}

// Joining is allowed from 15 minutes before the start up to and including the end, and only for
// a meeting with a link (trimmed, not empty) and both times readable as ISO-8601.
bool isJoinWindowOpen(const CalendarMeetingDo &meeting, const QDateTime &now);

} // namespace mirel
