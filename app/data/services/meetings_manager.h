#pragma once
// What the meeting, agenda, space and chat screens share about what the user has open: the
// current meeting and its agenda, the current space, the spaces loaded so far, and the meetings
// deleted on this device (hidden from fetched lists until logout). In memory only; one per main
// engine, in the engine's object registry.

#include "ground/records/agenda.h"
#include "ground/records/auth_models.h"
#include "ground/records/calendar_meeting_do.h"
#include "ground/records/spaces.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class MeetingsManager {
public:
    // Answers the signed-in user (for isMeetingOwner); may throw when the stored user is damaged.
    using UserSource = std::function<std::optional<UserDo>()>;

    explicit MeetingsManager(UserSource currentUser = {}) : m_currentUser(std::move(currentUser)) {}

    // The engine's instance, made on first use; the user comes from the engine's AppModel.
    static MeetingsManager &of(engine::Engine &engine);

    CalendarMeetingPtr currentMeeting;
    QList<Agenda> currentMeetingAgenda;
    QList<SpacePtr> loadedSpaces;
    SpacePtr currentSpace;
    QSet<QString> locallyDeletedMeetingIds;

    // Both ignore identifiers that are empty once trimmed.
    void markMeetingDeletedLocally(const QString &meetingId);
    void unmarkMeetingDeletedLocally(const QString &meetingId);
    // The meetings whose trimmed identifier and trimmed calendar event identifier are both
    // unmarked, in order; the given list itself when there is nothing to filter.
    QList<CalendarMeetingPtr> filterOutLocallyDeletedMeetings(const QList<CalendarMeetingPtr> &meetings) const;
    // Copies the given space's meetings count onto every loaded space with its identifier.
    void increaseMeetingCount(const Space &space);
    // The current meeting's owner equals the signed-in user's e-mail exactly.
    bool isMeetingOwner() const;
    // "05 Mar 02:30 PM - 03:15 PM" in local time; throws when there is no current meeting or a
    // time is not ISO-8601.
    QString getDurationWithDateAndTime() const;
    QString meetingIcon() const;
    void clearAll();

private:
    UserSource m_currentUser;
};

} // namespace mirel
