/*
 * Turns search text into requests and keeps query, results, loading flag and recent searches in
 * one published state. Searches run through searchKeyword, which takes a ticket, publishes the
 * loading state, waits for the repository and publishes the outcome if the ticket is still
 * current. The free functions hold the rules for history, filtering and formatting that go with
 * that state.
 */
#include "presentation/meetings/search_cubit.h"

#include "engine/async.h"

#include <QLocale>
#include <QLoggingCategory>

namespace mirel {

namespace {
Q_LOGGING_CATEGORY(lcSearch, "mirel.meetings.search")
}

QStringList addToRecentSearch(QStringList recent, const QString &text)
{
    // The match is exact and case-sensitive, so "Budget" and "budget" are two entries.
    if (text.isEmpty() || recent.contains(text))
        return recent;
    recent.prepend(text);
    while (recent.size() > kRecentSearchLimit)
        recent.removeLast();
    return recent;
}

const QStringList &searchFilterNames()
{
    static const QStringList names{QStringLiteral("All"), QStringLiteral("Takeaways"), QStringLiteral("Action Items"),
                                   QStringLiteral("Decisions"), QStringLiteral("Summary")};
    return names;
}

QList<Result> filterSearchResults(const QList<Result> &results, const QString &filter)
{
    const QString wanted = filter.toUpper();
    if (wanted == QLatin1String("ALL"))
        return results;
    QList<Result> kept;
    // A substring match: the filter "Summary" also keeps a category such as "Executive Summary".
    for (const Result &r : results)
        if (r.category && r.category->toUpper().contains(wanted))
            kept.append(r);
    return kept;
}

QColor searchCategoryChipColor(const std::optional<QString> &category)
{
    static const QList<std::pair<QString, QColor>> colours{
        {QStringLiteral("TAKEAWAYS"), QColor(0xE9, 0xED, 0xC9)},
        {QStringLiteral("ACTION ITEMS"), QColor(0xDC, 0xDB, 0xFE)},
        {QStringLiteral("DECISIONS"), QColor(0xBB, 0xDE, 0xFB)},
        {QStringLiteral("SUMMARY"), QColor(0xC9, 0xED, 0xD6)},
    };
    // Whole names are compared here, unlike in the filter: "Executive Summary" passes the
    // "Summary" filter but gets the grey chip. A missing category becomes an empty text, which
    // equals no name.
    const QString upper = category.value_or(QString()).toUpper();
    for (const auto &[name, colour] : colours)
        if (upper == name)
            return colour;
    return QColor(0xEE, 0xED, 0xED);
}

QString searchResultDateText(const std::optional<QDateTime> &start)
{
    if (!start || !start->isValid())
        return {};
    // Converted to local time before the date is taken: a start at 23:30 UTC on 31 May reads "1
    // Jun" at UTC+2.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(start->toLocalTime().date(), QStringLiteral("d MMM"));
}

SearchCubit::SearchCubit(MeetingsRepository &repository, LogEvent logEvent, ErrorSink sink, QObject *parent)
    : StateHolder(SearchScreenState{}, std::move(sink), parent)
    , m_repository(repository)
    , m_logEvent(std::move(logEvent))
{
}

void SearchCubit::textChanged(const QString &text)
{
    if (text.size() <= 1)
        clearSearch();
    else
        doSearch(text, false);
}

void SearchCubit::submit(const QString &text)
{
    qCDebug(lcSearch).noquote() << "Search submitted:" << text;
    if (text.size() > 1)
        doSearch(text, true);
}

void SearchCubit::clearSearch()
{
    // Beginning a request that sends nothing outdates the ticket of a running search, so its
    // answer cannot refill the cleared results.
    beginRequest();
    SearchScreenState next = state();
    next.loading = false;
    next.query.clear();
    next.results.clear();
    emitState(next);
}

void SearchCubit::doSearch(const QString &text, bool addToHistory)
{
    if (isClosed())
        return;
    launch(searchKeyword(text, addToHistory));
}

QCoro::Task<> SearchCubit::searchKeyword(QString query, bool addToHistory)
{
    // The ticket comes before the loading state and the wait, so the newest search is the one
    // whose answer counts. The results already shown stay in the state meanwhile.
    auto ticket = beginRequest();
    SearchScreenState loading = state();
    loading.loading = true;
    loading.query = query;
    emitState(loading);
    if (m_logEvent)
        m_logEvent(QStringLiteral("search_performed"));
    std::optional<SearchMeetingResponse> answer;
    try {
        answer = co_await m_repository.searchMeetings(query);
    } catch (...) {
        qCDebug(lcSearch).noquote() << "Search failed:" << describeError(std::current_exception());
    }
    // Whatever made this ticket stale now owns the state, including the loading flag.
    if (!ticket.isCurrent())
        co_return;
    // Read afresh after the wait; the copy made before it could be out of date.
    SearchScreenState next = state();
    if (answer)
        next.results = answer->results;
    // This stands outside the answer check, so a submitted search that failed joins the history
    // too, while a stale one does not.
    if (addToHistory)
        next.recentSearches = addToRecentSearch(next.recentSearches, query);
    next.loading = false;
    emitState(next);
}

} // namespace mirel
