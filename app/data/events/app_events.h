#pragma once
// The events carried over the event bus. Plain immutable values: fields are set by construction.

#include "ground/records/calendar_meeting_do.h"
#include "ground/records/notification_models.h"
#include "ground/records/transcript_models.h"

#include <QList>
#include <QString>
#include <optional>

namespace mirel {

// A live recording started.
struct LiveRecordingStartEvent {};
// The live recording stopped.
struct LiveRecordingStopEvent {};
// The live recording was cancelled.
struct LiveRecordingCancelEvent {};
// The meeting lists must be loaded again.
struct RefreshMeetingsEvent {};
// The today and dashboard data changed.
struct DashboardUpdatedEvent {};
// The user chose to join an upcoming meeting and take notes.
struct PreMeetingJoinAndTakeNotesEvent {};
// The speakers of a meeting were edited.
struct SpeakersUpdatedEvent {};

// The tray, a notification or a meeting panel asks the main window to start recording,
// optionally with a suggested title.
struct TrayStartRecordingRequestEvent {
    explicit TrayStartRecordingRequestEvent(std::optional<QString> meetingTitle = std::nullopt)
        : meetingTitle(std::move(meetingTitle)) {}
    const std::optional<QString> meetingTitle;
};

// A meeting was deleted, joined or otherwise changed.
struct MeetingStateChangeEvent {
    MeetingStateChangeEvent(NotificationType type, std::optional<QString> meetingId = std::nullopt)
        : type(type), meetingId(std::move(meetingId)) {}
    const NotificationType type;
    const std::optional<QString> meetingId;
};

// The meeting lists finished loading: the ongoing meetings and the first page of upcoming ones.
struct MeetingsLoadedEvent {
    MeetingsLoadedEvent(QList<CalendarMeetingPtr> ongoingMeetings, QList<CalendarMeetingPtr> upcomingMeetings)
        : ongoingMeetings(std::move(ongoingMeetings)), upcomingMeetings(std::move(upcomingMeetings)) {}
    const QList<CalendarMeetingPtr> ongoingMeetings;
    const QList<CalendarMeetingPtr> upcomingMeetings;
};

// One message of the live-transcript socket of a running meeting, or its synthetic disconnect.
struct LiveCalendarTranscriptEvent {
    explicit LiveCalendarTranscriptEvent(CalendarTranscriptResponse response) : response(std::move(response)) {}
    const CalendarTranscriptResponse response;
};

} // namespace mirel
