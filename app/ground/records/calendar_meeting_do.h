#pragma once
// The application-wide meeting record: a calendar event or a recording with its times, link and
// platform, the note-taking bot's state, transcription and insight progress, insight counts,
// framing, spaces, attendees and agenda.
//
// The record is mutable and shared: meeting lists, the meetings manager and events hold the same
// object and screens change it in place. Always hold it through CalendarMeetingPtr; two meetings
// are the same meeting when they are the same object (compare the pointers). Copying is disabled
// so that a changed copy can never silently drift from the shared one.
//
//   CalendarMeetingPtr m = CalendarMeetingDo::fromJson(json);   // throws wire::WireError
//   auto m = wire::tryRead([&] { return CalendarMeetingDo::fromJson(json); });  // at boundaries
//
//   auto local = std::make_shared<CalendarMeetingDo>();          // built on the device
//   local->summary = u"Standup"_s;
//   local->evaluateDisplayTimes();

#include "ground/records/agenda.h"
#include "ground/records/meeting_platform.h"
#include "ground/wire/json.h"
#include "ground/wire/reader.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace mirel {

// One space that holds a meeting.
struct SpacesRef {
    std::optional<QString> id;
    std::optional<QString> title;

    static SpacesRef read(const wire::JsonReader& r);
    static SpacesRef fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
    bool operator==(const SpacesRef&) const = default;
};

// Who shared a meeting with the user.
struct Shared {
    std::optional<QString> userId;
    std::optional<QString> email;
    std::optional<QString> name;
    std::optional<QString> sharedAt;

    static Shared read(const wire::JsonReader& r);
    static Shared fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
    bool operator==(const Shared&) const = default;
};

class CalendarMeetingDo;
using CalendarMeetingPtr = std::shared_ptr<CalendarMeetingDo>;

class CalendarMeetingDo {
public:
    CalendarMeetingDo() = default;
    CalendarMeetingDo(const CalendarMeetingDo&) = delete;
    CalendarMeetingDo& operator=(const CalendarMeetingDo&) = delete;

    std::optional<QString> id;            // "id", else "meeting_id"
    std::optional<QString> eventId;       // "event_id"
    std::optional<QString> summary;       // "summary", else "title"
    std::optional<QString> description;
    std::optional<QString> startTime;     // text form of "start_time" (ISO-8601 as sent)
    std::optional<QString> endTime;       // text form of "end_time"
    std::optional<QStringList> attendees; // e-mail addresses
    std::optional<QList<Agenda>> agenda;
    std::optional<QList<SpacesRef>> spaces;
    std::optional<QString> meetingLink;
    std::optional<QString> meetingType;   // as sent, e.g. "audio_upload", "audio_stream"
    std::optional<QString> status;
    std::optional<bool> botScheduled;     // "bot_scheduled", else "scheduled_bot"
    std::optional<QString> botSessionId;
    std::optional<QString> location;
    std::optional<QString> botName;
    std::optional<Shared> shared;
    std::optional<bool> transcriptAvailable;
    std::optional<bool> transcriptFinished;
    std::optional<bool> insightGenerationStarted;
    std::optional<bool> insightGenerationFinished;
    std::optional<QString> botStatus;     // e.g. "in_session"
    std::optional<bool> denied;           // "denied", else "bot_denied"
    std::optional<double> overallScore;   // never kept for uploads and recordings
    std::optional<QString> overallReason;
    std::optional<qint64> actionItemsCount;
    std::optional<qint64> decisionsCount;
    std::optional<qint64> takeawaysCount;
    std::optional<qint64> risksCount;
    bool frameProvided = false;           // "framing" present and not null, whatever its kind
    std::optional<Json> framing;          // kept only when "framing" is an object
    std::optional<QString> owner;         // owner's e-mail address
    std::optional<double> duration;

    // Screen state, never read from or written to JSON.
    bool isLoading = false;
    bool isUpcoming = false;

    // Reading throws wire::WireError with the JSON path of the offending value.
    static CalendarMeetingPtr read(const wire::JsonReader& r);
    static CalendarMeetingPtr fromJson(const Json& j) { return read(wire::JsonReader(j)); }

    // Checks that the start time (and the end time, when both are non-empty) parse as ISO-8601
    // date-times, as the display formatters need them. Empty or absent times pass. Throws
    // wire::WireError naming "start_time" or "end_time" otherwise.
    void evaluateDisplayTimes() const;

    // True when the start lies after `now` and both transcript flags are present and false.
    // A missing or unparseable start time is not upcoming.
    bool isUpcomingMeeting(const QDateTime& now) const;

    MeetingPlatform platform() const { return meetingPlatformFrom(meetingLink, meetingType); }

    // The form the preferences store keeps. `userName` is the signed-in user's name: "bot_name"
    // becomes "<name>'s bot", or null when there is no user or no name.
    Json toJsonToSaveLocally(const std::optional<QString>& userName) const;

    // Every member that reading keeps, under its first JSON key and in declaration order (the
    // screen flags excepted); for mirel-wire and diagnostics, not a wire form of the service.
    Json keptFields() const;

    // Takes the fresher answer's summary, description, bot and transcript fields (absent values
    // included) and its agenda when it has one.
    void copyFrom(const CalendarMeetingDo& other);

    void addSpace(const SpacesRef& space);

    // "You" for fewer than two attendees, else "You + <n-1> more".
    QString subTitleForPastMeeting() const;

    bool isBotInSession() const;
};

}  // namespace mirel
