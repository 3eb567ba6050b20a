#pragma once
// The meeting search of the search screen: the query, the results of the last search that is
// still current, the loading flag and the recent searches of this screen.
//
// Every change of two or more characters sends one request (no pause); an answer counts only
// while its query is still the current one: a later change, "Cancel" or a short text makes it
// stale, and a stale answer neither shows its results nor clears the loading flag. A failed
// search keeps the results shown.

#include "data/repositories/meetings_repository.h"
#include "ground/records/meeting_lists.h"
#include "presentation/abstract/state_holder.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace mirel {

struct SearchScreenState {
    Q_GADGET
    Q_PROPERTY(QString query MEMBER query)
    Q_PROPERTY(bool loading MEMBER loading)
    Q_PROPERTY(QStringList recentSearches MEMBER recentSearches)
public:
    QString query;
    bool loading = false;
    QList<Result> results;
    QStringList recentSearches; // newest first, at most five, no duplicates

    bool operator==(const SearchScreenState &other) const
    {
        if (query != other.query || loading != other.loading || recentSearches != other.recentSearches
            || results.size() != other.results.size())
            return false;
        for (qsizetype i = 0; i < results.size(); ++i)
            if (results[i].toJson() != other.results[i].toJson())
                return false;
        return true;
    }
};

inline constexpr int kRecentSearchLimit = 5;
// The list with `text` put in front; an empty text or one already listed changes nothing (an
// entry keeps its place); cut to the five newest.
QStringList addToRecentSearch(QStringList recent, const QString &text);

// The category filters, in the order of the filter bar.
const QStringList &searchFilterNames();
// "All" (in any case) keeps every result; another name keeps, in order, the results whose
// category contains it, both upper-cased; results without a category are dropped.
QList<Result> filterSearchResults(const QList<Result> &results, const QString &filter);
// The chip colour of a category (compared upper-cased); grey for any other or none.
QColor searchCategoryChipColor(const std::optional<QString> &category);
// The date a result card shows: the start's local day as "d MMM" (en-US); empty without a start.
QString searchResultDateText(const std::optional<QDateTime> &start);

class SearchCubit : public StateHolder<SearchScreenState> {
    Q_OBJECT
public:
    // Told "search_performed" before each request.
    using LogEvent = std::function<void(const QString &event)>;

    SearchCubit(MeetingsRepository &repository, LogEvent logEvent = {}, ErrorSink sink = {}, QObject *parent = nullptr);

    // The search bar changed: a text of length 0 or 1 clears the search, a longer one searches.
    Q_INVOKABLE void textChanged(const QString &text);
    // The search bar was submitted: a text longer than one character searches and, once answered,
    // joins the recent searches.
    Q_INVOKABLE void submit(const QString &text);
    // A recent search tapped: searches again without reordering the recent searches.
    Q_INVOKABLE void pickRecent(const QString &text) { doSearch(text, false); }
    // "Cancel", a short text, a return from another tab: no results, no query, not loading;
    // a search still running becomes stale. Recent searches stay.
    Q_INVOKABLE void clearSearch();

    void doSearch(const QString &text, bool addToHistory);

private:
    QCoro::Task<> searchKeyword(QString query, bool addToHistory);

    MeetingsRepository &m_repository;
    LogEvent m_logEvent;
};

} // namespace mirel

Q_DECLARE_METATYPE(mirel::SearchScreenState)
