/*
 * Turns notification JSON into records and back, and steps the list's paging state. Readers and
 * writers spell out the same keys separately, so a renamed key has to change in both. Paging
 * touches only the object's own fields: resetPage() starts over, then setHasMore() takes the size
 * of each fetched page.
 */
#include "ground/records/notification_models.h"

namespace mirel {

std::optional<NotificationType> notificationTypeByName(const std::optional<QString>& wireValue) {
    return wire::enumFromWire<NotificationType>(wireValue);
}

MeetingData MeetingData::read(const wire::JsonReader& r) {
    MeetingData m;
    m.meetingId = r.optText("meeting_id");
    m.title = r.optText("title");
    m.status = r.optText("status");
    m.type = r.optText("type");
    return m;
}

Json MeetingData::keptFields() const {
    return wire::JsonWriter().put("meeting_id", meetingId).put("title", title).put("status", status).put("type", type).take();
}

NotificationDo NotificationDo::read(const wire::JsonReader& r) {
    NotificationDo n;
    n.id = r.optText("id");
    n.title = r.optText("title");
    n.body = r.optText("body");
    n.timestamp = r.optText("timestamp");
    r.checkText("type");
    r.checkText("user_id");
    r.checkText("fcm_message_id");
    // The nested record is built and dropped at once; the read runs only to put its four fields
    // through the reader. Without "data" it is skipped.
    if (auto data = r.optObject("data")) (void)MeetingData::read(*data);
    return n;
}

Json NotificationDo::keptFields() const {
    return wire::JsonWriter().put("id", id).put("title", title).put("body", body).put("timestamp", timestamp).take();
}

// Sets hasMore again too, since an earlier short page may have left it false.
void NotificationsUIData::resetPage() {
    notifications.clear();
    page = 1;
    pageSize = kPageSize;
    hasMore = true;
}

// From page 1, a count of 12 moves to page 2, while 7 leaves page at 1 and clears hasMore. A list
// of exactly 24 entries needs a third, empty page to end.
void NotificationsUIData::setHasMore(int count) {
    // The count is the size of the last page, so it is compared with one page, not page x 12.
    if (count >= kPageSize) {
        hasMore = true;
        ++page;
    } else {
        hasMore = false;
    }
}

ActivateNotificationResponse ActivateNotificationResponse::read(const wire::JsonReader& r) {
    ActivateNotificationResponse a;
    a.success = r.optBool("success");
    a.message = r.optText("message");
    a.connectionId = r.optText("connection_id");
    a.status = r.optText("status");
    return a;
}

Json ActivateNotificationResponse::toJson() const {
    return wire::JsonWriter()
        .put("success", success)
        .put("message", message)
        .put("connection_id", connectionId)
        .put("status", status)
        .take();
}

}  // namespace mirel
