#pragma once
// The route chat page ("/chat/:chatId"): a local composer that sends nothing to the service. It
// keeps the texts entered while it is shown.

#include <QObject>
#include <QStringList>

namespace mirel {

class AppAnalytics;

class ChatComposerModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString header READ header CONSTANT)
    Q_PROPERTY(QStringList entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(bool hasText READ hasText NOTIFY hasTextChanged)
public:
    ChatComposerModel(QString chatId, AppAnalytics *analytics, QObject *parent = nullptr);

    QString header() const { return QStringLiteral("Chat ") + m_chatId; }
    QStringList entries() const { return m_entries; }
    bool hasText() const { return m_hasText; }

    Q_INVOKABLE void setText(const QString &text);
    // Appends the trimmed text when it is not empty; true when the field should be emptied.
    Q_INVOKABLE bool send(const QString &text);

signals:
    void entriesChanged();
    void hasTextChanged();

private:
    QString m_chatId;
    QStringList m_entries;
    bool m_hasText = false;
};

} // namespace mirel
