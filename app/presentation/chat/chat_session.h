#pragma once
// Ready-made openings of an AI chat: the page ("MirelChatScreen") arguments of a new
// conversation. Each call is a new conversation (a new identifier); a meeting or space chat
// without its identifier takes the one currently selected in MeetingsManager; the global
// assistant carries neither.

#include "ground/records/chat_type.h"

#include <QVariantMap>

#include <optional>

namespace mirel {

class MeetingsManager;

inline constexpr const char *kChatPage = "MirelChatScreen";

QVariantMap chatSessionArguments(ChatType type, std::optional<QString> meetingId, std::optional<QString> title,
                                 std::optional<QString> spaceId, const MeetingsManager *meetings);

// A new global conversation that first sends `message` (the WhatsApp connection's "/whatsapp").
QVariantMap globalChatArguments(const QString &message);

} // namespace mirel
