#pragma once
// Pages of meetings and meeting search answers.
//
//   Meetings                     a page of full meeting records (shared CalendarMeetingDo)
//   UpcomingMeetingListResponse  a page of meeting rows (UpcomingMeetingItem), value class
//   MeetingsListResponse         a page of a space's meetings (RecentMeetingOverview), value class
//   MeetingSearchResponse        the search that adds meetings to a space; rows are
//                                UpcomingMeetingItem, "title" standing in for a missing "summary"
//   SearchMeetingResponse        the general meeting search; hits are Result, read tolerantly

#include "ground/records/calendar_meeting_do.h"
#include "ground/records/spaces.h"
#include "ground/wire/value_class.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace mirel {

// A page of meetings. Page figures must be JSON integers (2.0 fails).
struct Meetings {
    QList<CalendarMeetingPtr> meetings;
    std::optional<qint64> page;
    std::optional<qint64> totalPages;

    static Meetings read(const wire::JsonReader& r);
    static Meetings fromJson(const Json& j) { return read(wire::JsonReader(j)); }
};

struct UpcomingMeetingSpaceRef {
    std::optional<QString> id;
    std::optional<QString> title;
    MIREL_VALUE_CLASS(UpcomingMeetingSpaceRef, MIREL_FIELD(id, "id"), MIREL_FIELD(title, "title"))
    MIREL_VALUE_JSON(UpcomingMeetingSpaceRef)
};

struct UpcomingMeetingShared {
    std::optional<QString> userId;
    std::optional<QString> email;
    std::optional<QString> name;
    std::optional<QString> sharedAt;
    MIREL_VALUE_CLASS(UpcomingMeetingShared, MIREL_FIELD(userId, "user_id"), MIREL_FIELD(email, "email"),
                      MIREL_FIELD(name, "name"), MIREL_FIELD(sharedAt, "shared_at"))
    MIREL_VALUE_JSON(UpcomingMeetingShared)
};

struct UpcomingMeetingFraming {
    QList<QString> primaryPurpose;
    QList<QString> meetingSuccessfull;  // the service's own spelling
    QList<QString> specialAttention;
    std::optional<QString> other;
    MIREL_VALUE_CLASS(UpcomingMeetingFraming, MIREL_FIELD(primaryPurpose, "primary_purpose"),
                      MIREL_FIELD(meetingSuccessfull, "meeting_successfull"),
                      MIREL_FIELD(specialAttention, "special_attention"), MIREL_FIELD(other, "other"))
    MIREL_VALUE_JSON(UpcomingMeetingFraming)
};

// One meeting row. Strict: no key aliases, booleans must be JSON booleans; "id", "start_time"
// and "end_time" are required.
struct UpcomingMeetingItem {
    QString id;
    std::optional<QString> summary;
    std::optional<QString> description;
    QList<QString> agenda;
    QString startTime;
    QString endTime;
    QList<QString> attendees;
    std::optional<QString> meetingLink;
    std::optional<QString> meetingType;
    std::optional<QString> meetingPassword;
    bool scheduledBot = false;
    std::optional<QString> botSessionId;
    std::optional<QString> botStatus;
    std::optional<QString> botName;
    bool transcriptAvailable = false;
    bool transcriptFinished = false;
    bool insightGenerationStarted = false;
    bool insightGenerationFinished = false;
    std::optional<QString> eventId;
    std::optional<QString> owner;
    bool insightsGenerated = false;
    bool dynamicInsightsGenerated = false;
    std::optional<QString> agendaUpdatedAt;
    std::optional<QString> overallReason;
    qint64 actionItemsCount = 0;
    qint64 decisionsCount = 0;
    qint64 risksCount = 0;
    std::optional<Json> agendaQuality;  // an object when present
    QList<UpcomingMeetingSpaceRef> spaces;
    std::optional<UpcomingMeetingShared> shared;
    std::optional<UpcomingMeetingFraming> framing;
    bool denied = false;

    MIREL_VALUE_CLASS(UpcomingMeetingItem,
        MIREL_FIELD(id, "id"), MIREL_FIELD(summary, "summary"), MIREL_FIELD(description, "description"),
        MIREL_FIELD(agenda, "agenda"), MIREL_FIELD(startTime, "start_time"), MIREL_FIELD(endTime, "end_time"),
        MIREL_FIELD(attendees, "attendees"), MIREL_FIELD(meetingLink, "meeting_link"),
        MIREL_FIELD(meetingType, "meeting_type"), MIREL_FIELD(meetingPassword, "meeting_password"),
        MIREL_FIELD(scheduledBot, "scheduled_bot"), MIREL_FIELD(botSessionId, "bot_session_id"),
        MIREL_FIELD(botStatus, "bot_status"), MIREL_FIELD(botName, "bot_name"),
        MIREL_FIELD(transcriptAvailable, "transcript_available"),
        MIREL_FIELD(transcriptFinished, "transcript_finished"),
        MIREL_FIELD(insightGenerationStarted, "insight_generation_started"),
        MIREL_FIELD(insightGenerationFinished, "insight_generation_finished"), MIREL_FIELD(eventId, "event_id"),
        MIREL_FIELD(owner, "owner"), MIREL_FIELD(insightsGenerated, "insights_generated"),
        MIREL_FIELD(dynamicInsightsGenerated, "dynamic_insights_generated"),
        MIREL_FIELD(agendaUpdatedAt, "agenda_updated_at"), MIREL_FIELD(overallReason, "overall_reason"),
        MIREL_FIELD(actionItemsCount, "action_items_count"), MIREL_FIELD(decisionsCount, "decisions_count"),
        MIREL_FIELD(risksCount, "risks_count"), MIREL_FIELD(agendaQuality, "agenda_quality"),
        MIREL_FIELD(spaces, "spaces"), MIREL_FIELD(shared, "shared"), MIREL_FIELD(framing, "framing"),
        MIREL_FIELD(denied, "denied"))

    static UpcomingMeetingItem read(const wire::JsonReader& r);
    static UpcomingMeetingItem fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const { return wire::writeValueClass(*this); }
};

// A page of meeting rows; page figures take any number (truncated) and default to 1, 20, 1, 0.
struct UpcomingMeetingListResponse {
    QList<UpcomingMeetingItem> meetings;
    qint64 page = 1;
    qint64 limit = 20;
    qint64 totalPages = 1;
    qint64 totalMeetings = 0;
    MIREL_VALUE_CLASS(UpcomingMeetingListResponse, MIREL_FIELD(meetings, "meetings"), MIREL_FIELD(page, "page"),
                      MIREL_FIELD(limit, "limit"), MIREL_FIELD(totalPages, "total_pages"),
                      MIREL_FIELD(totalMeetings, "total_meetings"))
    MIREL_VALUE_JSON(UpcomingMeetingListResponse)
};

// A page of the meetings of one space; same figures and defaults as UpcomingMeetingListResponse.
struct MeetingsListResponse {
    QList<RecentMeetingOverview> meetings;
    qint64 page = 1;
    qint64 limit = 20;
    qint64 totalPages = 1;
    qint64 totalMeetings = 0;
    MIREL_VALUE_CLASS(MeetingsListResponse, MIREL_FIELD(meetings, "meetings"), MIREL_FIELD(page, "page"),
                      MIREL_FIELD(limit, "limit"), MIREL_FIELD(totalPages, "total_pages"),
                      MIREL_FIELD(totalMeetings, "total_meetings"))
    MIREL_VALUE_JSON(MeetingsListResponse)
};

// The search that adds meetings to a space. No writer.
struct MeetingSearchResponse {
    QList<UpcomingMeetingItem> results;
    std::optional<QString> searchTerm;

    static MeetingSearchResponse read(const wire::JsonReader& r);
    static MeetingSearchResponse fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    // For diagnostics: the rows as read, then the search term.
    Json keptFields() const;
};

// One hit of the general meeting search. Never fails on its texts, dates, framing or counts.
struct Result {
    std::optional<QString> title;
    std::optional<QString> id;
    std::optional<QString> eventId;
    std::optional<QDateTime> startTime;
    std::optional<QDateTime> endTime;
    std::optional<QString> meetingType;
    std::optional<QStringList> attendees;
    std::optional<Json> framing;
    std::optional<qint64> actionItemsCount;
    std::optional<qint64> decisionsCount;
    std::optional<qint64> risksCount;
    std::optional<QString> category;
    std::optional<QString> description;

    static Result read(const wire::JsonReader& r);
    static Result fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    // The id goes out as "meeting_id"; absent attendees as an empty list.
    Json toJson() const;
};

struct SearchMeetingResponse {
    QList<Result> results;
    std::optional<qint64> totalResults;
    std::optional<QString> searchTerm;

    static SearchMeetingResponse read(const wire::JsonReader& r);
    static SearchMeetingResponse fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

}  // namespace mirel
