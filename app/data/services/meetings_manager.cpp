/*
 * Holds the shared meeting state and answers questions about it. A set of trimmed identifiers
 * decides which fetched meetings are hidden, while the current meeting feeds the owner check, the
 * duration text and the icon. The signed-in user is not stored here but asked for through a
 * callback at each owner check. clearAll() empties everything except that callback.
 */
#include "data/services/meetings_manager.h"

#include "data/datasource/local/app_model.h"
#include "engine/engine.h"
#include "ground/utils/iso_date_time.h"

#include <QLocale>
#include <stdexcept>

namespace mirel {

MeetingsManager &MeetingsManager::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<MeetingsManager>([&engine] {
        engine::Engine *e = &engine;
        return std::make_unique<MeetingsManager>([e]() -> std::optional<UserDo> {
            // Looked up at each call, so a model that is registered later or closed meanwhile is
            // noticed; without an open one there is no user.
            auto *model = e->objects().find<AppModel>();
            return model && model->isOpen() ? model->getUser() : std::nullopt;
        });
    });
}

void MeetingsManager::markMeetingDeletedLocally(const QString &meetingId)
{
    const QString id = meetingId.trimmed();
    if (!id.isEmpty())
        locallyDeletedMeetingIds.insert(id);
}

void MeetingsManager::unmarkMeetingDeletedLocally(const QString &meetingId)
{
    const QString id = meetingId.trimmed();
    if (!id.isEmpty())
        locallyDeletedMeetingIds.remove(id);
}

QList<CalendarMeetingPtr>
MeetingsManager::filterOutLocallyDeletedMeetings(const QList<CalendarMeetingPtr> &meetings) const
{
    if (meetings.isEmpty() || locallyDeletedMeetingIds.isEmpty())
        return meetings;
    const auto hidden = [this](const std::optional<QString> &id) {
        return id && locallyDeletedMeetingIds.contains(id->trimmed());
    };
    QList<CalendarMeetingPtr> kept;
    // A null entry stays in the list, since it has no identifier to match. With "e1" marked, a
    // meeting whose id or eventId is " e1 " is dropped.
    for (const auto &m : meetings)
        if (!m || !(hidden(m->id) || hidden(m->eventId)))
            kept << m;
    return kept;
}

void MeetingsManager::increaseMeetingCount(const Space &space)
{
    // An assignment, not an addition: a loaded count of 3 with a given count of 5 becomes 5, and
    // stays 5 when repeated.
    for (const auto &loaded : loadedSpaces)
        if (loaded && loaded->id == space.id)
            loaded->meetingsCount = space.meetingsCount;
}

bool MeetingsManager::isMeetingOwner() const
{
    if (!currentMeeting || !currentMeeting->owner || currentMeeting->owner->isEmpty() || !m_currentUser)
        return false;
    std::optional<UserDo> user;
    try {
        user = m_currentUser();
    } catch (const std::exception &) {
        return false; // an unreadable stored user owns nothing
    }
    // The comparison is case-sensitive, so an address that differs only in case does not make the
    // user the owner.
    return user && user->email && !user->email->isEmpty() && *currentMeeting->owner == *user->email;
}

QString MeetingsManager::getDurationWithDateAndTime() const
{
    if (!currentMeeting)
        throw std::logic_error("no current meeting");
    const auto start = parseIsoDateTime(currentMeeting->startTime.value_or(QString()));
    const auto end = parseIsoDateTime(currentMeeting->endTime.value_or(QString()));
    if (!start || !end)
        throw std::invalid_argument("meeting time is not an ISO-8601 date-time");
    const QLocale english(QLocale::English);
    // Only the start carries a date: 5 March 23:30 to 00:15 reads "05 Mar 11:30 PM - 12:15 AM".
    return english.toString(start->toLocalTime(), QStringLiteral("dd MMM hh:mm AP")) + QStringLiteral(" - ")
           + english.toString(end->toLocalTime(), QStringLiteral("hh:mm AP"));
}

QString MeetingsManager::meetingIcon() const
{
    // Every other type, and no current meeting at all, falls through to the Google Meet icon.
    if (currentMeeting && currentMeeting->meetingType == QStringLiteral("zoom"))
        return QStringLiteral("assets/images/icon_zoom.webp");
    return QStringLiteral("assets/images/icon_google_meet.webp");
}

void MeetingsManager::clearAll()
{
    currentMeetingAgenda.clear();
    loadedSpaces.clear();
    locallyDeletedMeetingIds.clear();
    currentMeeting.reset();
    currentSpace.reset();
}

} // namespace mirel
