/*
 * Turns the conversation into list rows and lets answers appear step by step. setMessages compares
 * the new list with the shown one, drops typewriters whose message is gone, announces the row
 * changes, then updates or starts a typewriter for each answer. Every typing step comes back as a
 * signal that becomes a dataChanged for that row, after which the view reads the text typed so far
 * through data.
 */
#include "presentation/chat/chat_message_model.h"

#include "presentation/ui_kit/markdown/markdown_text.h"

#include <QSet>

namespace mirel {

ChatMessageModel::ChatMessageModel(Clock &clock, QObject *parent) : QAbstractListModel(parent), m_clock(clock) {}

ChatMessageModel::~ChatMessageModel() = default;

int ChatMessageModel::rowOf(const QString &id) const
{
    for (int i = 0; i < m_messages.size(); ++i)
        if (m_messages[i]->id == id)
            return i;
    return -1;
}

AnswerTypewriter *ChatMessageModel::typewriter(const QString &messageId) const
{
    const auto it = m_typewriters.find(messageId);
    return it == m_typewriters.end() ? nullptr : it->second.get();
}

void ChatMessageModel::setMessages(const QList<ChatMessagePtr> &messages)
{
    // Rows keep their place when the old list is a prefix of the new one (by id).
    bool prefix = messages.size() >= m_messages.size();
    // An empty old list counts as a prefix, so first messages arrive as an insertion; a shorter
    // new list does not and leads to a reset.
    for (int i = 0; prefix && i < m_messages.size(); ++i)
        prefix = messages[i]->id == m_messages[i]->id;

    QSet<QString> ids;
    for (const ChatMessagePtr &m : messages)
        ids.insert(m->id);
    // erase destroys the typewriter and returns the next iterator, so the loop header must not
    // advance it.
    for (auto it = m_typewriters.begin(); it != m_typewriters.end();)
        it = ids.contains(it->first) ? std::next(it) : m_typewriters.erase(it);

    const int oldCount = int(m_messages.size());
    if (prefix) {
        if (messages.size() > oldCount) {
            beginInsertRows({}, oldCount, int(messages.size()) - 1);
            m_messages = messages;
            endInsertRows();
        } else {
            m_messages = messages;
        }
    } else {
        beginResetModel();
        m_messages = messages;
        endResetModel();
    }

    for (const ChatMessagePtr &m : messages) {
        if (m->isUser)
            continue;
        if (AnswerTypewriter *t = typewriter(m->id)) {
            t->update(m);
            continue;
        }
        auto t = std::make_unique<AnswerTypewriter>(m, m_clock);
        AnswerTypewriter *raw = t.get();
        const QString id = m->id;
        // Captures the id, not a row number, because a later setMessages can move the message;
        // rowOf gives -1 once it is gone.
        connect(raw, &AnswerTypewriter::visibleChanged, this, [this, id] {
            const int row = rowOf(id);
            if (row >= 0)
                emit dataChanged(index(row), index(row), {VisibleTextRole, TextRole, IsRenderCompleteRole});
        });
        connect(raw, &AnswerTypewriter::scrollRequested, this, &ChatMessageModel::followRequested);
        connect(raw, &AnswerTypewriter::renderCompleted, this, &ChatMessageModel::renderCompleted);
        // Stored before start, so that a step signalled during start already finds its typewriter
        // in data.
        m_typewriters.emplace(id, std::move(t));
        raw->start();
    }
    // Covers only the kept rows: with 2 old and 3 new messages, row 2 was inserted above and rows
    // 0 to 1 are refreshed here. A reset needs no such signal.
    if (prefix && oldCount > 0)
        emit dataChanged(index(0), index(std::min(oldCount, int(m_messages.size())) - 1));
}

int ChatMessageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_messages.size());
}

QVariant ChatMessageModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_messages.size())
        return {};
    const ChatMessagePtr &m = m_messages[index.row()];
    switch (role) {
    case IdRole: return m->id;
    case TextRole: return m->text;
    case VisibleTextRole: {
        AnswerTypewriter *t = m->isUser ? nullptr : typewriter(m->id);
        return t ? MarkdownUtils::processMarkdownDataAndUnescapeControls(t->visibleText()) : m->text;
    }
    case IsUserRole: return m->isUser;
    case IsRenderCompleteRole: return m->isRenderComplete;
    default: return {};
    }
}

QHash<int, QByteArray> ChatMessageModel::roleNames() const
{
    return {{IdRole, "messageId"},
            {TextRole, "text"},
            {VisibleTextRole, "visibleText"},
            {IsUserRole, "isUser"},
            {IsRenderCompleteRole, "isRenderComplete"}};
}

} // namespace mirel
