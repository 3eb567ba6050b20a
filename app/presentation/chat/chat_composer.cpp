/*
 * Keeps the entered chat texts in a list and logs a viewing event on construction; of the field's
 * own text it stores only whether there is any.
 */
#include "presentation/chat/chat_composer.h"

#include "ground/analytics/app_analytics.h"

namespace mirel {

ChatComposerModel::ChatComposerModel(QString chatId, AppAnalytics *analytics, QObject *parent)
    : QObject(parent), m_chatId(std::move(chatId))
{
    if (analytics)
        analytics->logEvent(std::string_view("chat_screen_viewed"), Json{{"platform", AppAnalytics::kPlatform}});
}

void ChatComposerModel::setText(const QString &text)
{
    if (m_hasText == !text.isEmpty())
        return;
    m_hasText = !text.isEmpty();
    emit hasTextChanged();
}

bool ChatComposerModel::send(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Blanks alone set hasText, yet they are refused here and hasText stays as it is.
    if (trimmed.isEmpty())
        return false;
    m_entries.append(trimmed);
    emit entriesChanged();
    setText(QString());
    return true;
}

} // namespace mirel
