#pragma once
// The conversation as the chat screen's list shows it: one row per message, in order, and one
// AnswerTypewriter per answer, made when the answer first appears and kept while it is listed, so
// typing goes on whatever the list's delegates do.

#include "engine/clock.h"
#include "presentation/chat/answer_typewriter.h"
#include "presentation/chat/mirel_chat_bloc.h"

#include <QAbstractListModel>

#include <map>
#include <memory>

namespace mirel {

class ChatMessageModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, TextRole, VisibleTextRole, IsUserRole, IsRenderCompleteRole };

    explicit ChatMessageModel(Clock &clock, QObject *parent = nullptr);
    ~ChatMessageModel() override;

    // The bloc's list after a state change.
    void setMessages(const QList<ChatMessagePtr> &messages);
    const QList<ChatMessagePtr> &messages() const { return m_messages; }
    AnswerTypewriter *typewriter(const QString &messageId) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void renderCompleted(const QString &messageId); // an answer is all shown
    void followRequested();                         // a visible typing step

private:
    int rowOf(const QString &id) const;

    Clock &m_clock;
    QList<ChatMessagePtr> m_messages;
    std::map<QString, std::unique_ptr<AnswerTypewriter>> m_typewriters;
};

} // namespace mirel
