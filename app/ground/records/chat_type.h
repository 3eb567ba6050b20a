#pragma once
// The kind of an AI conversation: about one meeting, about one space, or the global assistant.
// The names are what analytics send as "chat_type" and what a stored chat's "source" is matched
// against; anything that matches none is the global assistant.

#include <QString>

#include <optional>

namespace mirel {

enum class ChatType { meeting, space, mirel };

inline QString chatTypeName(ChatType type)
{
    switch (type) {
    case ChatType::meeting: return QStringLiteral("meeting");
    case ChatType::space: return QStringLiteral("space");
    case ChatType::mirel: break;
    }
    return QStringLiteral("mirel");
}

// The chat type whose name is exactly `source`; the global assistant when none matches.
inline ChatType chatTypeFromSource(const QString &source)
{
    if (source == u"meeting")
        return ChatType::meeting;
    if (source == u"space")
        return ChatType::space;
    return ChatType::mirel;
}

// The "type" the prompts endpoint takes: "meeting", "space" or "global".
inline QString promptsTypeName(ChatType type)
{
    return type == ChatType::mirel ? QStringLiteral("global") : chatTypeName(type);
}

// The answer stream's path for the chat type.
inline QString chatStreamPath(ChatType type)
{
    switch (type) {
    case ChatType::meeting: return QStringLiteral("/chat/message/stream");
    case ChatType::space: return QStringLiteral("/chat/message-space/stream");
    case ChatType::mirel: break;
    }
    return QStringLiteral("/chat/message-global/stream");
}

} // namespace mirel
