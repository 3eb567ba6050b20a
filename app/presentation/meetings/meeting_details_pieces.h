#pragma once
// The pieces of the meeting details screen, as rules the views draw: the agenda card's body, the
// information card's texts, the overlapping participant avatars and the participants sheet's
// rows.

#include "ground/records/calendar_meeting_do.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

namespace mirel::engine {
class Engine;
}

namespace mirel {

inline constexpr const char *kNoAgendaText = "No agenda available";

// The agenda card's text: one "• <title with time>" line per agenda item; else the trimmed
// description when not empty; else "No agenda available".
QString resolveAgendaBody(const CalendarMeetingDo &meeting);

// The letter of a participant's avatar in the stack: the trimmed text's part before the first
// "@", its first character upper-cased; "?" when the text or that part is empty.
QString participantStackInitial(const QString &participant);
// The letter in the participants sheet: the same without trimming.
QString participantSheetInitial(const QString &participant);
// "first.last@x" -> "First Last": the part before the first "@" (the whole text without one),
// every run of ".", "_" or "-" a blank, words capitalised and joined by single blanks. An empty
// part is answered as it is.
QString participantDisplayName(const QString &participant);

// The avatar stack: at most three participants' letters, then "+<overflow>" when there are
// more; circles 24 wide, each 20 right of the previous one.
struct ParticipantsStack {
    static constexpr qreal kCircle = 24;
    static constexpr qreal kStep = 20;
    QStringList initials;
    int overflow = 0;

    int circles() const { return initials.size() + (overflow > 0 ? 1 : 0); }
    // (circles - 1) * 20 + 24 + 4; 0 without participants.
    qreal width() const;
    // {width, circles: [{text, x, overflow}]}
    QVariantMap toVariantMap() const;
};
ParticipantsStack participantsStack(const QStringList &participants);

// The information card's texts, in the local time zone.
struct MeetingDetailsInfo {
    QString platform;  // MeetingPlatform's name, for the platform icon
    QString dateText;  // "dd MMM" of the start; empty when the start is missing or unreadable
    QString timeText;  // "h:mm a - h:mm a"; empty unless both times read
    bool showFrame = false; // no framing yet: the "Frame" link is offered
    QString owner;
    QStringList attendees;

    QVariantMap toVariantMap() const;
};
MeetingDetailsInfo meetingDetailsInfo(const CalendarMeetingDo &meeting);

// The participants sheet's rows: {initial, name, text} per participant.
QVariantList participantSheetRows(const QStringList &participants);

// Opens the participants sheet for a given list (a bottom sheet with a drag handle, the heading
// "Participants (n)" and a list at most half the window high). Completes when it closes.
QCoro::Task<> showMeetingParticipantsSheet(engine::Engine &engine, QStringList participants);

} // namespace mirel
