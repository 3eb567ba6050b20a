#include "presentation/meetings/meetings_page_card.h"

#include "core/utils/iso_date_time.h"

namespace mirel {

bool isJoinWindowOpen(const CalendarMeetingDo &meeting, const QDateTime &now)
{
    const std::optional<QDateTime> start = parseIsoDateTime(meeting.startTime.value_or(QString()));
    const std::optional<QDateTime> end = parseIsoDateTime(meeting.endTime.value_or(QString()));
    if (!start || !end || meeting.meetingLink.value_or(QString()).trimmed().isEmpty())
        return false;
    if (now < start->addSecs(-15 * 60))
        return false;
    return !(now > *end);
}

} // namespace mirel
