#pragma once
// The tray service's pure parts: the meeting snapshot (items, day buckets, next meeting), the
// status-item title and its helpers, and the two state maps pushed to the host (the tray map the
// popover shows, the pill map the recording pill shows). Time is always passed in.

#include "ground/records/calendar_meeting_do.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace mirel {

// One meeting as the tray lists it.
struct TrayMeeting {
    QString id;                  // never empty
    QString title;               // never empty ("Untitled meeting" when the record has none)
    QDateTime start;             // local time
    QDateTime end;               // local time
    std::optional<QString> meetingLink;
    bool isOngoing = false;
    CalendarMeetingPtr source;   // the record it was made from
};

// The three day buckets and the meeting the title counts down to.
struct TraySnapshot {
    QList<TrayMeeting> today;
    QList<TrayMeeting> tomorrow;
    QList<TrayMeeting> later;
    std::optional<TrayMeeting> next;
};

// The recorder as the tray mirrors it.
struct TrayRecording {
    bool isRecording = false;
    bool isPaused = false;
    qint64 elapsedSeconds = 0;
    std::optional<qint64> startedAtMs;   // kept while paused, none when not recording
};

namespace tray {

inline const QString kUntitledMeeting = QStringLiteral("Untitled meeting");

// A record as a tray meeting; none when its id is missing or empty or its start or end does not
// read as an ISO-8601 date-time.
std::optional<TrayMeeting> toItem(const CalendarMeetingPtr &record, bool ongoing);

// Sorts the records into today / tomorrow / later around `now` (local days) and picks the next
// meeting: the first ongoing one, else the upcoming one ending after now with the earliest start.
TraySnapshot applyMeetings(const QList<CalendarMeetingPtr> &ongoing, const QList<CalendarMeetingPtr> &upcoming,
                           const QDateTime &now);

// 65 -> "01:05", 3725 -> "1:02:05"; negatives count as 0.
QString formatMmSs(qint64 seconds);
// Trimmed; longer than 20 characters: the first 19, trailing blanks trimmed, then "…".
QString truncateForTray(const QString &text);
// "Live", "Now", "in 5m", "in 1h", "in 1h 30m", or "" ten hours or more ahead.
QString shortCountdown(const TrayMeeting &meeting, const QDateTime &now);
// The status item's title: the recording time while recording, else the next meeting's name and
// countdown, else "".
QString trayTitle(const TrayRecording &recording, const std::optional<TrayMeeting> &next, const QDateTime &now);
// "Mirel · recording" while recording, else "Mirel".
QString trayTooltip(bool recording);

QVariantMap meetingMap(const TrayMeeting &meeting);
// The maps in the channel layer's kinds, keys in the order the host and panels document.
QVariantMap trayStateMap(bool authenticated, const TrayRecording &recording, const TraySnapshot &snapshot,
                         const std::optional<QString> &appVersion);
QVariantMap pillStateMap(const TrayRecording &recording, const QString &meetingTitle);

// The pill's keys in the tray's terms: "open_mirel" is "open_main".
QString pillKeyToActionKey(const QString &key);

} // namespace tray
} // namespace mirel
