#pragma once
// Notification records: the push-notification kinds, one entry of the notification list, the
// list's paging state and the answer of registering the device's push token.

#include "ground/wire/enum_table.h"
#include "ground/wire/reader.h"
#include "ground/wire/writer.h"

#include <QList>
#include <QString>

#include <optional>

namespace mirel {

enum class NotificationType {
    BOT_WAITING,
    BOT_FAILED_TO_JOIN,
    BOT_DENIED,
    MEETING_STARTED,
    MEETING_ENDED,
    TRANSCRIPT_COMPLETED,
    CALENDAR_UPDATE,
    DASHBOARD_UPDATED,
    INSIGHTS_COMPLETED,
};
MIREL_ENUM_TABLE(NotificationType,
                 {NotificationType::BOT_WAITING, "BOT_WAITING", "waiting_room"},
                 {NotificationType::BOT_FAILED_TO_JOIN, "BOT_FAILED_TO_JOIN", "bot_failed"},
                 {NotificationType::BOT_DENIED, "BOT_DENIED", "bot_denied"},
                 {NotificationType::MEETING_STARTED, "MEETING_STARTED", "meeting_started"},
                 {NotificationType::MEETING_ENDED, "MEETING_ENDED", "meeting_ended"},
                 {NotificationType::TRANSCRIPT_COMPLETED, "TRANSCRIPT_COMPLETED", "transcript_completed"},
                 {NotificationType::CALENDAR_UPDATE, "CALENDAR_UPDATE", "calendar_updated"},
                 {NotificationType::DASHBOARD_UPDATED, "DASHBOARD_UPDATED", "dashboard_updated"},
                 {NotificationType::INSIGHTS_COMPLETED, "INSIGHTS_COMPLETED", "insights_completed"})

// The first kind whose wire value equals the text exactly; nullopt for none or no match.
std::optional<NotificationType> notificationTypeByName(const std::optional<QString>& wireValue);

// A notification's "data". None of its values is used by the app.
struct MeetingData {
    std::optional<QString> meetingId;
    std::optional<QString> title;
    std::optional<QString> status;
    std::optional<QString> type;

    static MeetingData read(const wire::JsonReader& r);
    static MeetingData fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json keptFields() const;
};

// One entry of the notification list. "type", "user_id", "fcm_message_id" and "data" are checked
// but not kept.
struct NotificationDo {
    std::optional<QString> id;
    std::optional<QString> title;
    std::optional<QString> body;
    std::optional<QString> timestamp;  // as the service formats it

    static NotificationDo read(const wire::JsonReader& r);
    static NotificationDo fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json keptFields() const;
    friend bool operator==(const NotificationDo&, const NotificationDo&) = default;
};

// Paging state of the notification list.
struct NotificationsUIData {
    static constexpr int kPageSize = 12;

    QList<NotificationDo> notifications;
    int page = 1;          // the page to fetch next
    int pageSize = kPageSize;
    bool hasMore = true;

    void resetPage();
    // count: the number of items the last page returned. A full page means more may follow:
    // the page advances; a short page ends the paging.
    void setHasMore(int count);
};

struct ActivateNotificationResponse {
    std::optional<bool> success;
    std::optional<QString> message;
    std::optional<QString> connectionId;
    std::optional<QString> status;

    static ActivateNotificationResponse read(const wire::JsonReader& r);
    static ActivateNotificationResponse fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

}  // namespace mirel
