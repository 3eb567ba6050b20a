/*
 * Makes the list of upcoming meetings and the search screen usable from JSON steps, with their
 * states printed as JSON lines. Calls are matched by name and passed to a cubit, whose
 * stateChanged signal prints the new state, and errors handed to the sink become "error" lines.
 * The search holder keeps the chosen filter itself and applies it while printing, so the cubit's
 * results stay complete. Both holders are pending while their cubit has running handlers.
 */
#include "holder_upsearch.h"

#include "data/repositories/meetings_repository.h"
#include "engine/async.h"
#include "presentation/meetings/all_upcoming_meetings_cubit.h"
#include "presentation/meetings/search_cubit.h"

#include <QMetaEnum>
#include <stdexcept>

namespace mirel::tools {

namespace {

// Copies the emit function into the returned sink, so the sink doesn't depend on the reference
// passed in here.
ErrorSink errorLine(const EmitLine &emit)
{
    return [emit](std::exception_ptr error) { emit(Json{{"error", text(describeError(error))}}); };
}

// The "Up next" list. Calls: load, loadMore, refresh. Lines: each state, meetings by id with the
// day rows.
class AllUpcomingHolder : public DrivenHolder {
public:
    explicit AllUpcomingHolder(DriveContext &context) : m_emit(context.emitLine)
    {
        m_cubit = std::make_unique<AllUpcomingMeetingsCubit>(AllUpcomingMeetingsCubit::fetchOver(context.api),
                                                             errorLine(m_emit));
        QObject::connect(m_cubit.get(), &StateHolderBase::stateChanged, [this] { m_emit(stateJson()); });
        // Printed by hand, since the starting state raises no signal that this holder could have
        // heard.
        m_emit(stateJson());
    }

    void event(const Json &) override { throw std::runtime_error("all-upcoming takes no events (send calls)"); }

    // The calls just start work and return. Success shows up as state lines and pending() tells
    // when the handlers are done.
    void call(const QString &operation, const Json &) override
    {
        if (operation == QLatin1String("load"))
            m_cubit->loadInitialLater();
        else if (operation == QLatin1String("loadMore"))
            m_cubit->loadMoreLater();
        else if (operation == QLatin1String("refresh"))
            m_cubit->refreshLater();
        else
            throw std::runtime_error("all-upcoming has no operation " + text(operation));
    }

    bool pending() const override { return m_cubit->runningHandlers() > 0; }

private:
    Json stateJson() const
    {
        const AllUpcomingMeetingsState &s = m_cubit->state();
        Json rows = Json::array();
        // The rows are rebuilt from the meetings for every line. A header labelled Today prints as
        // "HEADER Today" and a meeting with the id m1 as "MEETING m1". A row without a meeting or
        // an id keeps its place, with nothing after the prefix.
        for (const UpcomingDateEntry &row : buildUpcomingDateEntries(s.meetings))
            rows.push_back(row.isHeader ? "HEADER " + text(row.label)
                                        : "MEETING " + text(row.meeting ? row.meeting->id.value_or(QString()) : QString()));
        // The status is printed by its enumerator name, taken from Qt's meta-object data, so
        // renaming an enumerator changes the output.
        return Json{{"state", "AllUpcomingMeetingsState"},
                    {"status", QMetaEnum::fromType<AllUpcomingMeetingsStatus>().valueToKey(int(s.status))},
                    {"meetingCount", s.meetings.size()},
                    {"error", s.error ? Json(text(*s.error)) : Json()},
                    {"currentPage", s.currentPage},
                    {"hasMore", s.hasMore},
                    {"isLoadingMore", s.isLoadingMore},
                    {"rows", rows}};
    }

    EmitLine m_emit;
    std::unique_ptr<AllUpcomingMeetingsCubit> m_cubit;
};

// The search screen's search. Calls: typeQuery (`text`, as the search bar changes), submit
// (`text`), chooseFilter (`filter`), pickRecent (`text`), cancel. Lines: each state with the
// results the chosen filter keeps.
class SearchHolder : public DrivenHolder {
public:
    // Prints no starting state, unlike the list above: the first state line comes with the first
    // state change or with chooseFilter.
    explicit SearchHolder(DriveContext &context) : m_emit(context.emitLine), m_repository(context.apiClient())
    {
        // Analytics events are printed as lines among the states, so their order relative to the
        // state changes can be seen.
        m_cubit = std::make_unique<SearchCubit>(
            m_repository, [this](const QString &event) { m_emit(Json{{"analytics", text(event)}}); }, errorLine(m_emit));
        QObject::connect(m_cubit.get(), &StateHolderBase::stateChanged, [this] { m_emit(stateJson()); });
    }

    void event(const Json &) override { throw std::runtime_error("search takes no events (send calls)"); }

    void call(const QString &operation, const Json &step) override
    {
        if (operation == QLatin1String("typeQuery"))
            m_cubit->textChanged(textArgument(step, "text"));
        else if (operation == QLatin1String("submit"))
            m_cubit->submit(textArgument(step, "text"));
        else if (operation == QLatin1String("pickRecent"))
            m_cubit->pickRecent(textArgument(step, "text"));
        else if (operation == QLatin1String("cancel"))
            m_cubit->clearSearch();
        else if (operation == QLatin1String("chooseFilter")) {
            // The cubit doesn't know the filter and so signals no change for it, which is why the
            // line is emitted by hand. The member has to be set first, because stateJson() reads
            // it.
            m_filter = textArgument(step, "filter");
            m_emit(stateJson());
        } else
            throw std::runtime_error("search has no operation " + text(operation));
    }

    bool pending() const override { return m_cubit->runningHandlers() > 0; }

private:
    // Combines the cubit's state with the filter held here. Since filtering happens at this point,
    // a new filter shows other results without a new search, and going back to the earlier one
    // brings its results back.
    Json stateJson() const
    {
        const SearchScreenState &s = m_cubit->state();
        Json results = Json::array();
        // A missing id, title or category prints as null, so it can't be mistaken for an empty
        // text.
        for (const Result &r : filterSearchResults(s.results, m_filter))
            results.push_back(Json{{"id", r.id ? Json(text(*r.id)) : Json()},
                                   {"title", r.title ? Json(text(*r.title)) : Json()},
                                   {"category", r.category ? Json(text(*r.category)) : Json()},
                                   {"date", text(searchResultDateText(r.startTime))}});
        Json recent = Json::array();
        for (const QString &entry : s.recentSearches)
            recent.push_back(text(entry));
        return Json{{"state", "SearchScreenState"}, {"query", text(s.query)}, {"loading", s.loading},
                    {"filter", text(m_filter)},   {"results", results},        {"recentSearches", recent}};
    }

    EmitLine m_emit;
    // Declared before the cubit that is built with it, so it also outlives the cubit.
    MeetingsRepositoryImpl m_repository;
    std::unique_ptr<SearchCubit> m_cubit;
    // The filter in force until chooseFilter is called. Cancel doesn't reset it, so a chosen
    // filter also applies to later searches.
    QString m_filter = QStringLiteral("All");
};

} // namespace

std::unique_ptr<DrivenHolder> makeAllUpcomingHolder(DriveContext &context)
{
    return std::make_unique<AllUpcomingHolder>(context);
}

std::unique_ptr<DrivenHolder> makeSearchHolder(DriveContext &context) { return std::make_unique<SearchHolder>(context); }

} // namespace mirel::tools
