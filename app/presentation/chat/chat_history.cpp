/*
 * Feeds the chat prompts and the chat history panel through a set of replaceable service functions
 * and turns chats into flat rows grouped by day. Loads, searches and removals run as spawned
 * coroutines that check a life guard after an await before touching members; loads and searches
 * also check that their request is still the current one. In the panel, emitting changed()
 * rebuilds the row model from m_recent or m_found.
 */
#include "presentation/chat/chat_history.h"

#include "data/datasource/remote/account_api.h"
#include "data/repositories/chat_repository.h"
#include "engine/async.h"
#include "ground/analytics/app_analytics.h"

#include <QDebug>
#include <QLocale>

#include <map>

namespace mirel {

QString chatGroupHeader(const QDate &date, const QDate &today)
{
    if (date == today)
        return QStringLiteral("Today");
    if (date == today.addDays(-1))
        return QStringLiteral("Yesterday");
    // The fixed US English locale keeps month names independent of the system's language: 5 March
    // 2024 gives "Mar 5, 2024".
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("MMM d, yyyy"));
}

QList<ChatGroup> groupChatsByDate(const QList<Chat> &chats, const QDate &today)
{
    // Descending keys put the newest day first; within a day the chats keep the order they came
    // in.
    std::map<QDate, QList<Chat>, std::greater<>> byDate;
    for (const Chat &chat : chats)
        byDate[chat.updatedAt.date()].append(chat);
    QList<ChatGroup> groups;
    for (auto &[date, list] : byDate)
        groups.append(ChatGroup{date, chatGroupHeader(date, today), list});
    return groups;
}

QVariantList chatListRows(const QList<ChatGroup> &groups)
{
    QVariantList rows;
    // Groups of two chats and one chat give five rows: header, chat, chat, header, chat, with
    // "last" true on the third and fifth.
    for (const ChatGroup &g : groups) {
        rows.append(QVariantMap{{"kind", "header"}, {"text", g.header}});
        for (qsizetype i = 0; i < g.chats.size(); ++i) {
            const Chat &c = g.chats[i];
            rows.append(QVariantMap{{"kind", "chat"},
                                    {"threadId", c.threadId},
                                    {"title", c.title},
                                    {"source", c.source},
                                    {"sourceTitle", c.sourceTitle},
                                    {"isSpace", c.source == u"space"},
                                    {"last", i == g.chats.size() - 1}});
        }
    }
    return rows;
}

namespace {

// A failed result becomes an empty optional. The by-value parameters live in the coroutine frame
// and so survive the await.
QCoro::Task<std::optional<ChatsListResponse>> listThrough(ChatScreenRepository *repository, std::optional<ChatType> type,
                                                          std::optional<QString> context)
{
    auto task = repository->getChats(type, context);
    const ApiResult<ChatsListResponse> result = co_await std::move(task);
    if (const auto *ok = result.success())
        co_return ok->data;
    co_return std::nullopt;
}

} // namespace

ChatHistoryService ChatHistoryService::of(ChatScreenRepository &repository, ApiContext api)
{
    ChatHistoryService s;
    // Holds the repository by reference, so it must outlive this service and its copies; the other
    // functions carry their own `api`.
    s.chats = [&repository](std::optional<ChatType> type, std::optional<QString> context) {
        return listThrough(&repository, type, std::move(context));
    };
    s.search = [api](QString keyword) { return searchChat(api, std::move(keyword)); };
    s.remove = [api](QString threadId) { return deleteChatThread(api, std::move(threadId)); };
    s.prompts = [api](ChatType type) { return getPrompts(api, type); };
    return s;
}

// ---- prompts ----

ChatPromptsModel::ChatPromptsModel(ChatHistoryService service, QObject *parent)
    : QObject(parent), m_service(std::move(service))
{
}

void ChatPromptsModel::setChatType(ChatType type)
{
    if (m_type == type)
        return;
    m_type = type;
    // Emptied before the load, so the old type's prompts are not offered meanwhile, nor after a
    // failed load.
    m_prompts.clear();
    emit promptsChanged();
    spawn(load(type, ++m_generation), [](std::exception_ptr) {});
}

QCoro::Task<> ChatPromptsModel::load(ChatType type, quint64 generation)
{
    auto alive = lifeGuard(this);
    auto task = m_service.prompts(type);
    const auto answer = co_await std::move(task);
    // The guard is tested first because m_generation belongs to the object. A load overtaken by
    // another change of type holds an older number, and its answer is dropped.
    if (!alive || generation != m_generation || !answer)
        co_return;
    QVariantList prompts;
    for (const Prompt &p : answer->prompts)
        prompts.append(QVariantMap{{"label", p.label}, {"message", p.message}, {"iconUrl", p.iconUrl.value_or(QString())}});
    m_prompts = prompts;
    emit promptsChanged();
}

// ---- history panel ----

ChatSearchModel::ChatSearchModel(ChatHistoryService service, AppAnalytics *analytics, std::function<QDate()> today,
                                 Confirm confirm, QObject *parent)
    : QObject(parent), m_service(std::move(service)), m_analytics(analytics), m_today(std::move(today)),
      m_confirm(std::move(confirm))
{
    // Connected first, so a slot connected directly to changed() later already finds the new rows.
    connect(this, &ChatSearchModel::changed, this, [this] { m_rowModel.setRows(rows()); });
}

ChatSearchModel::~ChatSearchModel() = default;

void ChatSearchModel::open(std::optional<ChatType> chatType, std::optional<QString> contextId)
{
    if (m_analytics)
        m_analytics->logEvent(std::string_view("chat_search_screen_viewed"), Json{{"platform", AppAnalytics::kPlatform}});
    m_type = chatType;
    m_context = std::move(contextId);
    m_loading = true;
    // Each opening loads the conversations afresh: a failed load shows the empty view rather
    // than the list of an earlier opening.
    m_recent.clear();
    // Each opening starts with an empty search; an answer still on its way is dropped.
    m_text.clear();
    m_searching = false;
    m_keyword.clear();
    m_found.clear();
    emit changed();
    spawn(load(), [](std::exception_ptr) {});
}

QCoro::Task<> ChatSearchModel::load()
{
    // Numbered before the await: when a second load starts meanwhile, only the later one may fill
    // m_recent and end the loading state.
    const quint64 generation = ++m_loadGeneration;
    auto alive = lifeGuard(this);
    auto task = m_service.chats(m_type, m_context);
    const auto answer = co_await std::move(task);
    if (!alive || generation != m_loadGeneration)
        co_return;
    if (answer)
        m_recent = answer->chats;
    m_loading = false;
    emit changed();
}

void ChatSearchModel::setSearchText(const QString &text)
{
    m_text = text;
    // One character or none ends the search: "a" clears the results, "ab" asks the service.
    if (text.size() <= 1) {
        clearSearch();
        return;
    }
    spawn(search(text), [](std::exception_ptr) {});
}

void ChatSearchModel::submit()
{
    qDebug().noquote() << "Search submitted: " + m_text;
    if (m_text.size() > 1)
        spawn(search(m_text), [](std::exception_ptr) {});
}

void ChatSearchModel::cancel()
{
    m_text.clear();
    clearSearch();
}

void ChatSearchModel::clearSearch()
{
    m_searching = false;
    m_keyword.clear();
    m_found.clear();
    emit changed();
}

QCoro::Task<> ChatSearchModel::search(QString keyword)
{
    m_searching = true;
    // Marks the current search: once "meet" has followed "me", a late answer for "me" no longer
    // matches and is dropped.
    m_keyword = keyword;
    emit changed();
    auto alive = lifeGuard(this);
    auto task = m_service.search(keyword);
    const auto answer = co_await std::move(task);
    // An answer for a keyword that is no longer the current one would overwrite newer results.
    if (!alive || keyword != m_keyword)
        co_return;
    if (answer)
        m_found = answer->chats;
    m_searching = false;
    emit changed();
}

// Search results are looked at first. The pointer goes into m_found or m_recent and holds only
// until that list changes.
const Chat *ChatSearchModel::findChat(const QString &threadId) const
{
    for (const QList<Chat> *list : {&m_found, &m_recent})
        for (const Chat &c : *list)
            if (c.threadId == threadId)
                return &c;
    return nullptr;
}

void ChatSearchModel::choose(const QString &threadId)
{
    const Chat *chat = findChat(threadId);
    // An id found in neither list is still announced, with empty source and source title.
    emit chatSelected(threadId, chat ? chat->source : QString(), chat ? chat->sourceTitle : QString());
}

void ChatSearchModel::remove(const QString &threadId)
{
    spawn(removeThread(threadId), [](std::exception_ptr) {});
}

QCoro::Task<> ChatSearchModel::removeThread(QString threadId)
{
    auto alive = lifeGuard(this);
    // Without a confirm function the removal goes ahead unasked.
    bool yes = true;
    if (m_confirm) {
        auto ask = m_confirm();
        yes = co_await std::move(ask);
    }
    if (!alive || !yes)
        co_return;
    // Stays set until the refresh below has finished, not just the removal.
    m_busy = true;
    emit changed();
    auto task = m_service.remove(threadId);
    const bool removed = co_await std::move(task);
    if (!alive)
        co_return;
    // The list is fetched again rather than edited here: by a search while there is search text,
    // else by loading the recent chats.
    if (removed) {
        if (!m_text.isEmpty()) {
            auto again = search(m_text);
            co_await std::move(again);
        } else {
            auto again = load();
            co_await std::move(again);
        }
        if (!alive)
            co_return;
    }
    m_busy = false;
    emit changed();
}

QVariantList ChatSearchModel::rows() const
{
    const QDate today = m_today ? m_today() : QDate::currentDate();
    // No rows while waiting; showEmpty() is false then too, so waiting is not mistaken for an
    // empty list.
    if (m_searching || m_loading)
        return {};
    return chatListRows(groupChatsByDate(showsSearch() ? m_found : m_recent, today));
}

bool ChatSearchModel::showEmpty() const
{
    if (m_searching || m_loading)
        return false;
    return (showsSearch() ? m_found : m_recent).isEmpty();
}

} // namespace mirel
