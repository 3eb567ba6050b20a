#include "presentation/chat/animated_chat_fab.h"

namespace mirel {

namespace {
constexpr qreal kFloatingMargin = 16;
}

ChatFabLocation chatFabLocation(qreal rightMargin) { return {kFloatingMargin + rightMargin, kFloatingMargin}; }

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

void AnimatedChatFabState::onUserScroll(qreal delta)
{
    if (delta != delta) // NaN says nothing about the direction
        return;
    const bool expanded = delta <= 0;
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    emit expandedChanged();
}

QVariantMap AnimatedChatFabState::chatArguments() const
{
    QVariantMap arguments{{QStringLiteral("chatType"), m_chatType}, {QStringLiteral("chatId"), m_chatId}};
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
