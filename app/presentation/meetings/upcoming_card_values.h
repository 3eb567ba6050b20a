#pragma once
// The values an "Up next" row's card is drawn from.
#include "data/models/calendar_meeting_do.h"

#include <QDateTime>
#include <QVariantMap>

namespace mirel {

QVariantMap upcomingCardValues(const CalendarMeetingPtr &meeting, const QDateTime &now);

} // namespace mirel
