/*
 * Backs the page of a finished meeting: a transcript read page by page, a list of insights that
 * open and close, and statistics tiles that lead to other pages. create() builds both tabs from
 * the current meeting, and each starts its own request in its constructor. The screen object then
 * takes ownership of them. Transcript loading runs as coroutines that check after each wait
 * whether their object still exists; insights arrive through a callback with the same check. Both
 * tabs refresh their row model when their state changes.
 */
#include "presentation/meetings/live/past_meeting.h"

#include "data/datasource/remote/meeting_api.h"
#include "data/services/meetings_manager.h"
#include "ground/analytics/app_analytics.h"
#include "ground/uncaught_errors.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/navigation.h"

#include <QPointer>
#include <QStringList>

namespace mirel {

PastConversation::PastConversation(ApiContext api, std::optional<QString> meetingId, AppAnalytics *analytics,
                                   QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_meetingId(std::move(meetingId))
{
    if (analytics)
        analytics->logEvent(QStringLiteral("past_conversation_screen_viewed"), Json{{"platform", "unknown"}});
    // Connected before the first load is launched, because the coroutine runs at once up to its
    // first wait and already emits changed() there. With no meeting id it even finishes, error
    // included, inside this constructor.
    connect(this, &PastConversation::changed, this, [this] { m_lineModel.setRows(lineRows()); });
    launch(load(1));
}

void PastConversation::launch(QCoro::Task<> task) { spawn(std::move(task), m_api.uncaught); }

QVariantList PastConversation::lineRows() const
{
    QVariantList rows;
    for (const Utterance &u : m_lines)
        rows << QVariantMap{{QStringLiteral("speaker"), u.speaker},
                            {QStringLiteral("text"), u.text},
                            {QStringLiteral("time"), u.timeLabel}};
    return rows;
}

QCoro::Task<> PastConversation::load(int page)
{
    // Taken before the first wait: the object can be deleted while the request is out, so no
    // member may be touched after co_await until this has been checked.
    auto alive = lifeGuard(this);
    // Only page 1 uses the loading and error state of the whole tab; later pages show through
    // m_loadingMore. Lines already held stay until a new page 1 has succeeded.
    if (page == 1) {
        m_loading = true;
        m_hasError = false;
        emit changed();
    }
    std::optional<QString> failure;
    QList<Utterance> lines;
    if (!m_meetingId || m_meetingId->isEmpty()) {
        failure = QStringLiteral("No meeting ID found");
    } else {
        RestCallRequest request{{{QStringLiteral("meeting_id"), *m_meetingId}},
                                {{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QStringLiteral("20")}}};
        auto sending = sendRequest(m_api, URLCommon::URL_MEETING_TRANSCRIPT, std::move(request));
        const RestCallback answer = co_await std::move(sending);
        if (!alive)
            co_return;
        if (!answer.success) {
            failure = QStringLiteral("Failed to load transcript: %1").arg(answer.statusCode);
        } else {
            // An answer that cannot be read becomes a failure with the exception's text, and lines
            // gathered before the throw are dropped with it. Missing segments count as an empty
            // page.
            try {
                const auto data = PastTranscriptData::fromJson(answer.data);
                for (const Segments &s : data.segments.value_or(QList<Segments>{}))
                    lines << s.toUtterance();
            } catch (const std::exception &e) {
                failure = QString::fromUtf8(e.what());
            }
        }
    }
    // A failed later page leaves the page numbers alone, so it can be asked for again: with
    // current page 2 and bound 3, a failed page 3 keeps 2 < 3 and the next scroll to the end
    // retries it.
    if (failure) {
        if (page == 1) {
            m_loading = false;
            m_hasError = true;
            m_errorMessage = *failure;
            emit changed();
        }
        co_return;
    }
    // Page 1 replaces the lines, so loading it again does not show them twice.
    if (page == 1)
        m_lines = lines;
    else
        m_lines += lines;
    m_currentPage = page;
    // Page 1 with lines gives current 1 and bound 2, so page 2 may be asked for. If page 2 is
    // empty, both become 2 and loadMore() stops.
    m_pageBound = lines.isEmpty() ? page : page + 1;
    m_loading = false;
    emit changed();
}

void PastConversation::scrolled(double position, double maxExtent)
{
    // Within one pixel of the end: float positions rarely land on the exact maximum.
    if (position >= maxExtent - 1.0)
        loadMore();
}

void PastConversation::loadMore()
{
    // A page 1 still loading also blocks this, since its result would reset the page numbers.
    if (m_loadingMore || m_loading || m_currentPage >= m_pageBound)
        return;
    launch(loadMoreRun());
}

QCoro::Task<> PastConversation::loadMoreRun()
{
    auto alive = lifeGuard(this);
    // Set before the first wait, so further scroll events during the request are turned away by
    // loadMore().
    m_loadingMore = true;
    emit changed();
    auto loading = load(m_currentPage + 1);
    co_await std::move(loading);
    if (!alive)
        co_return;
    // load() returns normally after a failed page too, so the flag is cleared in both cases and
    // paging can go on.
    m_loadingMore = false;
    emit changed();
}

void PastConversation::retry() { launch(load(1)); }

PastInsights::PastInsights(std::optional<QString> meetingId, Fetch fetch, AppAnalytics *analytics, QObject *parent)
    : QObject(parent), m_hasMeeting(meetingId && !meetingId->isEmpty())
{
    if (analytics)
        analytics->logEvent(QStringLiteral("past_insight_screen_viewed"), Json{{"platform", "unknown"}});
    // Nothing is emitted here, as no one can be connected during construction. With an id but no
    // fetch, the status text is the one for a meeting without insights.
    if (!m_hasMeeting || !fetch) {
        m_loading = false;
        return;
    }
    // Becomes null when the page is deleted, which the callback can outlive.
    QPointer<PastInsights> self(this);
    fetch(*meetingId, [self](QList<Json> insights) {
        if (!self)
            return;   // the page closed before the answer
        self->m_loading = false;
        self->m_insights = std::move(insights);
        // m_expanded runs parallel to m_insights, so it is rebuilt with it: three insights give
        // true, false, false.
        self->m_expanded.clear();
        for (qsizetype i = 0; i < self->m_insights.size(); ++i)
            self->m_expanded << (i == 0);
        self->publish();
    });
}

QString PastInsights::statusText() const
{
    if (m_loading)
        return QStringLiteral("Loading insights...");
    if (!m_insights.isEmpty())
        return {};
    return m_hasMeeting ? QStringLiteral("No insights available for this meeting.")
                        : QStringLiteral("No meeting selected.");
}

// Takes the first non-empty string among the keys, in their order: {"title": "", "name": "Risks"}
// gives "Risks". If none fits, index 0 gives "Insight 1".
QString PastInsights::entryTitle(const Json &insight, int index)
{
    if (insight.is_object())
        for (const char *key : {"title", "heading", "name"})
            if (const auto it = insight.find(key); it != insight.end() && it->is_string() && !it->get<std::string>().empty())
                return QString::fromStdString(it->get<std::string>());
    return QStringLiteral("Insight %1").arg(index + 1);
}

// Tries plain text first, then lists. {"items": ["A", {"text": "B"}]} becomes two bulleted lines,
// A and B, the second read by calling this method on the item. Unlike in entryTitle(), an empty
// string is accepted and ends the search.
QString PastInsights::entryBody(const Json &insight)
{
    if (insight.is_string())
        return QString::fromStdString(insight.get<std::string>());
    if (!insight.is_object())
        return {};
    for (const char *key : {"description", "content", "summary", "text"})
        if (const auto it = insight.find(key); it != insight.end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
    // The first key holding an array decides, even if no line comes out of it; "points" is then
    // not looked at.
    for (const char *key : {"items", "points"}) {
        const auto it = insight.find(key);
        if (it == insight.end() || !it->is_array())
            continue;
        QStringList lines;
        for (const Json &item : *it) {
            const QString line = item.is_string() ? QString::fromStdString(item.get<std::string>()) : entryBody(item);
            // Items without readable text, such as numbers, get no bullet.
            if (!line.isEmpty())
                lines << QStringLiteral("\u2022 ") + line;
        }
        return lines.join(QLatin1Char('\n'));
    }
    return {};
}

QVariantList PastInsights::entries() const
{
    QVariantList rows;
    for (qsizetype i = 0; i < m_insights.size(); ++i)
        rows << QVariantMap{{QStringLiteral("key"), QString::number(i)},
                            {QStringLiteral("title"), entryTitle(m_insights[i], int(i))},
                            {QStringLiteral("body"), entryBody(m_insights[i])},
                            {QStringLiteral("expanded"), m_expanded.value(i)}};
    return rows;
}

void PastInsights::toggle(int index)
{
    if (index < 0 || index >= m_expanded.size())
        return;
    m_expanded[index] = !m_expanded[index];
    publish();
}

// The model is updated before the signal, so a listener that reads it on changed() finds the new
// rows.
void PastInsights::publish()
{
    m_entryModel.setRows(entries());
    emit changed();
}

PastMeetingScreenModel::PastMeetingScreenModel(QString title, PastConversation *conversation, std::function<void()> pop,
                                               QObject *parent)
    : PastMeetingScreenModel(std::move(title), conversation, nullptr, std::move(pop), parent)
{
}

PastMeetingScreenModel::PastMeetingScreenModel(QString title, PastConversation *conversation, PastInsights *insights,
                                               std::function<void()> pop, QObject *parent)
    : QObject(parent), m_title(std::move(title)), m_conversation(conversation), m_insights(insights), m_pop(std::move(pop))
{
    // The screen becomes the parent and deletes the tab with itself; create() makes both tabs
    // without one.
    if (m_conversation)
        m_conversation->setParent(this);
    if (m_insights)
        m_insights->setParent(this);
}

PastMeetingScreenModel *PastMeetingScreenModel::create(engine::Engine &engine, AppRouter &router, QObject *parent)
{
    // The page's own view goes first, before its tabs report theirs.
    AppAnalytics::of(engine).logEvent(analytics_events::kPastMeetingScreenViewed,
                                      Json{{"platform", AppAnalytics::kPlatform}});
    // Without a current meeting both tabs get no id and settle at once on their own messages, and
    // the title is empty.
    const auto &meeting = MeetingsManager::of(engine).currentMeeting;
    auto *conversation = new PastConversation(apiContextOf(engine), meeting ? meeting->id : std::nullopt,
                                              &AppAnalytics::of(engine));
    const ApiContext api = apiContextOf(engine);
    auto *insights = new PastInsights(meeting ? meeting->id : std::nullopt,
                                      [api](const QString &id, std::function<void(QList<Json>)> answer) {
                                          // The context is captured by value, as create() has
                                          // returned by the time an answer arrives.
                                          getMeetingInsights(api, id, std::move(answer));
                                      },
                                      &AppAnalytics::of(engine));
    AppRouter *r = &router;
    auto *screen = new PastMeetingScreenModel(meeting ? meeting->summary.value_or(QString()) : QString(), conversation,
                                              insights, [r] { r->pop(); }, parent);
    auto sink = uncaughtErrorSink(engine);
    // Tiles that open anything else do nothing here. The router is held as a plain pointer and
    // must outlive the screen.
    screen->setTileOpener([r, sink](StatsTile::Opens opens) {
        if (opens == StatsTile::Opens::agendaTracker)
            spawn(navigateToAgendaTrackerScreen(*r), sink);
        else if (opens == StatsTile::Opens::talkTimeBalance)
            spawn(navigateToTalkTimeBalanceScreen(*r), sink);
    });
    return screen;
}

void PastMeetingScreenModel::tapTile(int index)
{
    // The qualifier is needed: inside the class, the member statsTiles() hides the free function
    // of the same name.
    const auto &tiles = mirel::statsTiles();
    // The range check comes first because the later conditions index the list.
    if (index < 0 || index >= tiles.size() || !tiles[index].hasChevron() || !m_openTile)
        return;
    m_openTile(tiles[index].opens);
}

} // namespace mirel
