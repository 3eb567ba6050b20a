#pragma once
// The chat's side panels: the suggested prompts strip (ChatPromptsModel), the history panel with
// its keyword search and deletion (ChatSearchModel) and the date grouping of its list
// (groupChatsByDate). Views only draw these.

#include "data/datasource/remote/api_support.h"
#include "ground/records/chat_models.h"
#include "ground/records/chat_type.h"
#include "presentation/ui_kit/row_list_model.h"

#include <QDate>
#include <QObject>
#include <QVariantList>

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirel {

class AppAnalytics;
class ChatScreenRepository;

struct ChatGroup {
    QDate date;
    QString header; // "Today", "Yesterday" or e.g. "Mar 5, 2025"
    QList<Chat> chats;
};

// "Today", "Yesterday", else the abbreviated month, the day, a comma and the year.
QString chatGroupHeader(const QDate &date, const QDate &today);
// The conversations grouped by the calendar date of their `updatedAt` as the service wrote it,
// newest date first; inside a group the service's order.
QList<ChatGroup> groupChatsByDate(const QList<Chat> &chats, const QDate &today);
// The rows a list view draws: {"kind": "header", "text"} and {"kind": "chat", "threadId", "title",
// "source", "sourceTitle", "isSpace", "last" (the last row of its group)}.
QVariantList chatListRows(const QList<ChatGroup> &groups);

// What the history panel asks of the service.
struct ChatHistoryService {
    std::function<QCoro::Task<std::optional<ChatsListResponse>>(std::optional<ChatType>, std::optional<QString>)> chats;
    std::function<QCoro::Task<std::optional<ChatsListResponse>>(QString keyword)> search;
    std::function<QCoro::Task<bool>(QString threadId)> remove;
    std::function<QCoro::Task<std::optional<PromptsResponseModel>>(ChatType)> prompts;

    // The service through the chat repository (lists) and the API functions (search, delete, prompts).
    static ChatHistoryService of(ChatScreenRepository &repository, ApiContext api);
};

class ChatPromptsModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList prompts READ prompts NOTIFY promptsChanged)
public:
    explicit ChatPromptsModel(ChatHistoryService service, QObject *parent = nullptr);
    // Empties the strip and asks for the prompts of `type` (again only when the type changes).
    void setChatType(ChatType type);
    // {"label", "message", "iconUrl" (empty when the prompt has none)}, in the service's order.
    QVariantList prompts() const { return m_prompts; }

signals:
    void promptsChanged();

private:
    QCoro::Task<> load(ChatType type, quint64 generation);
    ChatHistoryService m_service;
    std::optional<ChatType> m_type;
    QVariantList m_prompts;
    quint64 m_generation = 0;
};

class ChatSearchModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // The same rows as a list model the history list keeps its place in (a deletion removes a row).
    Q_PROPERTY(QObject *rowModel READ rowModel CONSTANT)
    Q_PROPERTY(bool showEmpty READ showEmpty NOTIFY changed)
    Q_PROPERTY(bool showCancel READ showCancel NOTIFY changed)
public:
    // Asks the user to confirm a deletion ("Delete Item" / "Are you sure you want to delete?").
    using Confirm = std::function<QCoro::Task<bool>()>;

    ChatSearchModel(ChatHistoryService service, AppAnalytics *analytics, std::function<QDate()> today,
                    Confirm confirm, QObject *parent = nullptr);
    ~ChatSearchModel() override;

    // The panel opened for these conversations (none: all of them): a fresh load.
    void open(std::optional<ChatType> chatType, std::optional<QString> contextId);

    bool isLoading() const { return m_loading; }
    bool isSearching() const { return m_searching; }
    bool busy() const { return m_busy; } // the blocking loader of a deletion
    QString searchText() const { return m_text; }
    QVariantList rows() const;
    QObject *rowModel() { return &m_rowModel; }
    bool showEmpty() const;
    bool showCancel() const { return !m_text.isEmpty(); }
    const QList<Chat> &recent() const { return m_recent; }
    const QList<Chat> &found() const { return m_found; }

    // The field changed: 0 or 1 characters clear the search, 2 or more search at once.
    Q_INVOKABLE void setSearchText(const QString &text);
    Q_INVOKABLE void submit();
    Q_INVOKABLE void cancel();
    // A row was chosen: chatSelected with its thread, source and source title.
    Q_INVOKABLE void choose(const QString &threadId);
    // A row's delete control: confirm, delete, then refresh what is shown.
    Q_INVOKABLE void remove(const QString &threadId);

signals:
    void changed();
    void chatSelected(const QString &threadId, const QString &source, const QString &sourceTitle);

private:
    QCoro::Task<> load();
    QCoro::Task<> search(QString keyword);
    QCoro::Task<> removeThread(QString threadId);
    void clearSearch();
    // A keyword of two or more characters shows its results; a shorter field the conversations.
    bool showsSearch() const { return m_text.size() > 1; }
    const Chat *findChat(const QString &threadId) const;

    ChatHistoryService m_service;
    AppAnalytics *m_analytics;
    std::function<QDate()> m_today;
    Confirm m_confirm;
    std::optional<ChatType> m_type;
    std::optional<QString> m_context;
    bool m_loading = true;
    bool m_searching = false;
    bool m_busy = false;
    QString m_text;
    QString m_keyword; // the search whose answer is awaited; older answers are dropped
    QList<Chat> m_recent;
    QList<Chat> m_found;
    quint64 m_loadGeneration = 0;
    // A conversation by its thread, a date header by its text.
    RowListModel m_rowModel{[](const QVariantMap &row) {
        return row.value(QStringLiteral("kind")).toString() == QLatin1String("header")
                   ? QStringLiteral("header:") + row.value(QStringLiteral("text")).toString()
                   : QStringLiteral("chat:") + row.value(QStringLiteral("threadId")).toString();
    }};
};

} // namespace mirel
