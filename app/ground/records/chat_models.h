#pragma once
// Chat records: the question body, thread lists, one thread's messages and suggested prompts.
// Strict readers: every member except a prompt's "icon_url" is required; one bad element fails
// the whole answer (ground/wire/README.md).

#include "ground/wire/reader.h"
#include "ground/wire/writer.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace mirel {

// Body of one chat question. Written only: thread_id and query always (null when absent), then
// meeting_id and space_id only when present.
struct ChatMeetingRequestModel {
    std::optional<QString> threadId;
    std::optional<QString> query;
    std::optional<QString> meetingId;
    std::optional<QString> spaceId;
    Json toJson() const;
};

struct Chat {
    QString threadId;
    QString title;
    QDateTime updatedAt;
    QDateTime createdAt;
    QString source;
    QString sourceTitle;

    static Chat read(const wire::JsonReader& r);
    static Chat fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
    friend bool operator==(const Chat&, const Chat&) = default;
};

struct ChatsListResponse {
    QList<Chat> chats;
    static ChatsListResponse read(const wire::JsonReader& r);
    static ChatsListResponse fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const { return wire::JsonWriter().put("chats", chats).take(); }
};

// One message of a thread. Only the role "user" (exactly) is the user's own.
struct Message {
    QString role;
    QString message;

    bool isFromUser() const { return role == u"user"; }
    static Message read(const wire::JsonReader& r);
    static Message fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const { return wire::JsonWriter().put("role", role).put("message", message).take(); }
    friend bool operator==(const Message&, const Message&) = default;
};

struct ChatThreadResponse {
    QList<Message> messages;
    static ChatThreadResponse read(const wire::JsonReader& r);
    static ChatThreadResponse fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const { return wire::JsonWriter().put("messages", messages).take(); }
};

struct Prompt {
    QString label;
    QString message;  // the question the prompt sends
    QString color;    // as the service sends it
    std::optional<QString> iconUrl;

    static Prompt read(const wire::JsonReader& r);
    static Prompt fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
    friend bool operator==(const Prompt&, const Prompt&) = default;
};

struct PromptsResponseModel {
    QList<Prompt> prompts;
    static PromptsResponseModel read(const wire::JsonReader& r);
    static PromptsResponseModel fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const { return wire::JsonWriter().put("prompts", prompts).take(); }
};

}  // namespace mirel
