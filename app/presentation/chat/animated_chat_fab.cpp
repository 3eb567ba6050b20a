/*
 * Places a floating chat button and holds the state its view draws: the subject and whether the
 * pill is extended. Scrolling alone drives the folding, a tap hands over arguments built from the
 * current subject, and the signals go out only on real changes.
 */
#include "presentation/chat/animated_chat_fab.h"

#include <algorithm>

namespace mirel {

namespace {
constexpr qreal kFloatingMargin = 16;
}

ChatFabLocation chatFabLocation(qreal visualRightMargin, qreal buttonWidth, qreal rightInset, qreal bottomInset)
{
    // A button 90 wide has (90 - 74) / 2 = 8 beside the icon, so a margin of 16 puts the button
    // itself 8 from the edge.
    const qreal imageInset = (buttonWidth - kChatIconWidth) / 2;
    return {std::max<qreal>(0, visualRightMargin - imageInset) + rightInset, kFloatingMargin + bottomInset};
}

AnimatedChatFabState::AnimatedChatFabState(QString chatType, QString label, OpenChat openChat, ChatFabLocation location,
                                           QObject *parent)
    : QObject(parent)
    , m_chatType(std::move(chatType))
    , m_label(std::move(label))
    , m_openChat(std::move(openChat))
    , m_location(location)
{
}

void AnimatedChatFabState::setSubject(const QString &title, const QString &chatId)
{
    if (title == m_title && chatId == m_chatId)
        return;
    m_title = title;
    m_chatId = chatId;
    emit subjectChanged();
}

void AnimatedChatFabState::onUserScroll(qreal offset)
{
    // NaN fails both comparisons below, which would fold the pill.
    if (offset != offset) // NaN says nothing
        return;
    // The current state picks the threshold: at 50 an extended pill stays extended and a folded
    // one stays folded.
    const bool expanded = m_expanded ? offset < kCollapseAt : offset < kExtendBelow;
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    emit expandedChanged();
}

QVariantMap AnimatedChatFabState::chatArguments() const
{
    QVariantMap arguments{{QStringLiteral("chatType"), m_chatType}};
    if (!m_chatId.isEmpty())
        arguments.insert(m_chatType == u"space" ? QStringLiteral("spaceId") : QStringLiteral("meetingId"), m_chatId);
    if (!m_title.isEmpty())
        arguments.insert(QStringLiteral("title"), m_title);
    return arguments;
}

void AnimatedChatFabState::open()
{
    if (m_openChat)
        m_openChat(chatArguments());
}

} // namespace mirel
