/*
 * Maps the chat endpoints' JSON to plain structs and back. Each response reader hands its list to
 * the element's own read, so a failure in one Chat, Message or Prompt surfaces through the
 * enclosing response. The keys are spelled out separately in read and toJson, so a renamed key has
 * to change in both.
 */
#include "ground/records/chat_models.h"

namespace mirel {

Json ChatMeetingRequestModel::toJson() const {
    return wire::JsonWriter()
        .put("thread_id", threadId)
        .put("query", query)
        .put("meeting_id", meetingId, wire::Nulls::Omit)
        .put("space_id", spaceId, wire::Nulls::Omit)
        .take();
}

Chat Chat::read(const wire::JsonReader& r) {
    Chat c;
    c.threadId = r.requiredText("thread_id");
    c.title = r.requiredText("title");
    c.updatedAt = r.requiredDate("updated_at");
    c.createdAt = r.requiredDate("created_at");
    c.source = r.requiredText("source");
    c.sourceTitle = r.requiredText("source_title");
    return c;
}

Json Chat::toJson() const {
    return wire::JsonWriter()
        .put("thread_id", threadId)
        .put("title", title)
        .put("updated_at", updatedAt)
        .put("created_at", createdAt)
        .put("source", source)
        .put("source_title", sourceTitle)
        .take();
}

ChatsListResponse ChatsListResponse::read(const wire::JsonReader& r) {
    return {r.requiredObjects("chats", &Chat::read)};
}

Message Message::read(const wire::JsonReader& r) {
    // Filled by position: role comes first and both members are text, so swapping the two reads
    // would still compile.
    return {r.requiredText("role"), r.requiredText("message")};
}

ChatThreadResponse ChatThreadResponse::read(const wire::JsonReader& r) {
    return {r.requiredObjects("messages", &Message::read)};
}

Prompt Prompt::read(const wire::JsonReader& r) {
    Prompt p;
    p.label = r.requiredText("label");
    p.message = r.requiredText("message");
    p.color = r.requiredText("color");
    p.iconUrl = r.optText("icon_url");
    return p;
}

Json Prompt::toJson() const {
    // The icon uses the default null handling, so a prompt without one is written with a null
    // "icon_url" rather than without the key.
    return wire::JsonWriter()
        .put("label", label)
        .put("message", message)
        .put("color", color)
        .put("icon_url", iconUrl)
        .take();
}

PromptsResponseModel PromptsResponseModel::read(const wire::JsonReader& r) {
    return {r.requiredObjects("prompts", &Prompt::read)};
}

}  // namespace mirel
