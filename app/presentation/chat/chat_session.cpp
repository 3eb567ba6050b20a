/*
 * Builds the argument maps that open a chat page, with a new thread id in each, so two openings do
 * not share a conversation.
 */
#include "presentation/chat/chat_session.h"

#include "data/services/meetings_manager.h"
#include "presentation/chat/mirel_chat_bloc.h"

namespace mirel {

QVariantMap chatSessionArguments(ChatType type, std::optional<QString> meetingId, std::optional<QString> title,
                                 std::optional<QString> spaceId, const MeetingsManager *meetings)
{
    QVariantMap a{{QStringLiteral("chatType"), chatTypeName(type)}, {QStringLiteral("threadId"), generateUuidV4()}};
    if (type == ChatType::meeting) {
        // An id passed by the caller wins and the selection only fills a gap. With neither, the
        // key is left out of the map, so the receiver must cope with a meeting chat that has no
        // meetingId.
        if (!meetingId && meetings && meetings->currentMeeting)
            meetingId = meetings->currentMeeting->id;
        if (meetingId)
            a.insert(QStringLiteral("meetingId"), *meetingId);
    } else if (type == ChatType::space) {
        if (!spaceId && meetings && meetings->currentSpace)
            spaceId = meetings->currentSpace->id;
        if (spaceId)
            a.insert(QStringLiteral("spaceId"), *spaceId);
    }
    if (title)
        a.insert(QStringLiteral("title"), *title);
    return a;
}

QVariantMap globalChatArguments(const QString &message)
{
    return {{QStringLiteral("chatType"), QStringLiteral("mirel")},
            {QStringLiteral("threadId"), generateUuidV4()},
            {QStringLiteral("initialQuery"), message}};
}

} // namespace mirel
