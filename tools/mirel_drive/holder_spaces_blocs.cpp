/*
 * Lets JSON steps drive the spaces list and the meetings of a space, and prints the resulting
 * states as JSON lines. A step's "event" text selects a typed event that is added to the bloc, and
 * the bloc's stateChanged signal then prints the new state. Both holders print the starting state
 * on construction, refuse calls, and are pending while the bloc has running handlers. They build
 * their services through a common struct, but each holder has its own instance of it.
 */
#include "holder_spaces_blocs.h"

#include "data/repositories/spaces_repository.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"
#include "presentation/spaces/space_meetings_bloc.h"
#include "presentation/spaces/spaces_bloc.h"

#include <stdexcept>

namespace mirel::tools {

namespace {

// toStdString() gives UTF-8, the encoding JSON texts need.
std::string text(const QString &value) { return value.toStdString(); }

// Reads a required text from a step. An empty text passes, but a missing key or another type
// throws: {"spaceId": 7} fails with a message that names "spaceId".
QString field(const Json &step, const char *key)
{
    // The contains() test has to come first, because indexing a const JSON object with a missing
    // key is undefined.
    if (!step.contains(key) || !step[key].is_string())
        throw std::runtime_error(std::string("the step needs \"") + key + "\" as text");
    return QString::fromStdString(step[key].get<std::string>());
}

// What both holders share: the repository, the connectivity check and analytics kept in memory.
struct SpacesParts {
    // Members are initialized in the order they are declared, not in the order of this list. The
    // connectivity source is default-constructed before the observer that is built on it.
    explicit SpacesParts(DriveContext &context)
        : repository(context.apiClient()), network(connectivity),
          analytics(std::make_unique<LocalAnalyticsSink>())
    {
    }
    SpacesRepositoryImpl repository;
    // Must stay above the observer, which is constructed from it and destroyed before it.
    SystemConnectivity connectivity;
    NetworkObserver network;
    AppAnalytics analytics;
};

// Keeps the meetings' order and reduces each one to its id, which keeps the lines short and easy
// to compare.
Json idsOf(const QList<UpcomingMeetingItem> &meetings)
{
    // An explicit array, so that an empty list prints as [] and not as null.
    Json out = Json::array();
    for (const auto &m : meetings)
        out.push_back(text(m.id));
    return out;
}

// The same for ids that are already plain texts, such as the selection, so both kinds of list
// print alike.
Json idsOf(const QStringList &ids)
{
    Json out = Json::array();
    for (const auto &id : ids)
        out.push_back(text(id));
    return out;
}

// Events: SpacesFetchRequested, SpacesLoadMoreRequested, SpacesDeleteRequested {spaceId}.
class SpacesHolder : public DrivenHolder {
public:
    explicit SpacesHolder(DriveContext &context) : m_emit(context.emitLine), m_parts(context)
    {
        m_bloc = std::make_unique<SpacesBloc>(m_parts.repository, m_parts.network, m_parts.analytics, context.manager);
        // No context object is given, so the connection lasts as long as the bloc. This holder
        // owns the bloc, so the captured pointer stays valid for that time.
        QObject::connect(m_bloc.get(), &StateHolderBase::stateChanged, [this] { m_emit(stateJson()); });
        m_emit(stateJson());
    }

    // The event and its fields are read before anything is added, so a delete without "spaceId"
    // throws and the bloc never sees it. Outcomes, including failures, appear as state lines and
    // not as a return value.
    void event(const Json &step) override
    {
        const QString name = field(step, "event");
        if (name == u"SpacesFetchRequested")
            m_bloc->add(SpacesFetchRequested{});
        else if (name == u"SpacesLoadMoreRequested")
            m_bloc->add(SpacesLoadMoreRequested{});
        else if (name == u"SpacesDeleteRequested")
            m_bloc->add(SpacesDeleteRequested{field(step, "spaceId")});
        else
            throw std::runtime_error("spaces has no event " + text(name));
    }
    void call(const QString &, const Json &) override { throw std::runtime_error("spaces takes no calls (send events)"); }
    // Counts handlers still at work, so it stays true across the intermediate states that a single
    // event may print.
    bool pending() const override { return m_bloc->runningHandlers() > 0; }

private:
    // Turns the current state into a line by testing its type. States that carry data come first
    // and the bare ones follow. When adding a state, give it a test here, or it will be printed
    // under the name in the last return.
    Json stateJson() const
    {
        const SpacesState &s = m_bloc->state();
        if (const auto *l = s.as<SpacesLoaded>()) {
            Json ids = Json::array();
            // A space without an id prints as an empty text, so the array keeps one entry for each
            // space.
            for (const auto &space : l->spaces)
                ids.push_back(text(space->id.value_or(QString())));
            return Json{{"state", "SpacesLoaded"}, {"spaces", ids}, {"currentPage", l->currentPage},
                        {"totalPages", l->totalPages}, {"hasMore", l->hasMore}, {"isLoadingMore", l->isLoadingMore}};
        }
        if (const auto *e = s.as<SpacesError>())
            return Json{{"state", "SpacesError"}, {"message", text(e->message)}};
        if (const auto *e = s.as<SpaceDeleteFailed>())
            return Json{{"state", "SpaceDeleteFailed"}, {"message", text(e->message)}};
        if (s.is<SpacesLoading>()) return Json{{"state", "SpacesLoading"}};
        if (s.is<SpacesNoInternet>()) return Json{{"state", "SpacesNoInternet"}};
        if (s.is<SpacesDeleteSuccess>()) return Json{{"state", "SpacesDeleteSuccess"}};
        // Reached when none of the tests above matched, so it stands for the initial state and
        // also for any type not tested.
        return Json{{"state", "SpacesInitial"}};
    }

    EmitLine m_emit;
    // Declared before the bloc, which is built from these parts and must be destroyed before them.
    SpacesParts m_parts;
    std::unique_ptr<SpacesBloc> m_bloc;
};

// Events: SpaceMeetingFetchRequested {spaceId}, RecentMeetingFetchRequested {spaceId},
// MeetingSelectionToggled {meetingId}, AddSelectedMeetingsRequested {spaceId},
// MeetingSearchRequested {query}, RecentMeetingLoadMoreRequested,
// SpaceMeetingDeleteRequested {spaceId, meetingId}.
class SpaceMeetingsHolder : public DrivenHolder {
public:
    explicit SpaceMeetingsHolder(DriveContext &context) : m_emit(context.emitLine), m_parts(context)
    {
        // Unlike the spaces list, this bloc isn't given the context's manager.
        m_bloc = std::make_unique<SpaceMeetingsBloc>(m_parts.repository, m_parts.network, m_parts.analytics);
        QObject::connect(m_bloc.get(), &StateHolderBase::stateChanged, [this] { m_emit(stateJson()); });
        m_emit(stateJson());
    }

    // Braced arguments are evaluated from left to right, so a SpaceMeetingDeleteRequested step
    // that lacks both ids complains about "spaceId" first. In either case the exception comes
    // before the bloc receives the event.
    void event(const Json &step) override
    {
        const QString name = field(step, "event");
        if (name == u"SpaceMeetingFetchRequested")
            m_bloc->add(SpaceMeetingFetchRequested{field(step, "spaceId")});
        else if (name == u"RecentMeetingFetchRequested")
            m_bloc->add(RecentMeetingFetchRequested{field(step, "spaceId")});
        else if (name == u"MeetingSelectionToggled")
            m_bloc->add(MeetingSelectionToggled{field(step, "meetingId")});
        else if (name == u"AddSelectedMeetingsRequested")
            m_bloc->add(AddSelectedMeetingsRequested{field(step, "spaceId")});
        else if (name == u"MeetingSearchRequested")
            m_bloc->add(MeetingSearchRequested{field(step, "query")});
        else if (name == u"RecentMeetingLoadMoreRequested")
            m_bloc->add(RecentMeetingLoadMoreRequested{});
        else if (name == u"SpaceMeetingDeleteRequested")
            m_bloc->add(SpaceMeetingDeleteRequested{field(step, "spaceId"), field(step, "meetingId")});
        else
            throw std::runtime_error("space-meetings has no event " + text(name));
    }
    void call(const QString &, const Json &) override
    {
        throw std::runtime_error("space-meetings takes no calls (send events)");
    }
    // Turns false once no handler is running, whether the last state was a success or an error.
    bool pending() const override { return m_bloc->runningHandlers() > 0; }

private:
    Json stateJson() const
    {
        const SpaceMeetingsState &s = m_bloc->state();
        // The selection is printed beside the meetings, so the effect of a toggle can be seen
        // without a separate request.
        if (const auto *l = s.as<UpcomingMeetingLoaded>())
            return Json{{"state", "UpcomingMeetingLoaded"}, {"meetings", idsOf(l->meetings)},
                        {"selectedIds", idsOf(l->selectedIds)}, {"hasMore", l->hasMore},
                        {"isLoadingMore", l->isLoadingMore}, {"currentPage", l->currentPage}};
        // The query is printed with its results, which shows what text they belong to. The
        // selection is included here as well, so it can be followed from the list into a search.
        if (const auto *f = s.as<MeetingSearchLoaded>())
            return Json{{"state", "MeetingSearchLoaded"}, {"results", idsOf(f->results)}, {"query", text(f->query)},
                        {"selectedIds", idsOf(f->selectedIds)}};
        // Prints how many meetings the response holds, not their ids, so a swap of one meeting for
        // another leaves this line the same.
        if (const auto *l = s.as<SpaceMeetingLoaded>())
            return Json{{"state", "SpaceMeetingLoaded"}, {"meetingCount", l->response.meetings.size()}};
        if (const auto *e = s.as<SpaceMeetingError>())
            return Json{{"state", "SpaceMeetingError"}, {"message", text(e->message)}};
        if (s.is<SpaceMeetingLoading>()) return Json{{"state", "SpaceMeetingLoading"}};
        if (s.is<SelectedMeetingIdsCollected>()) return Json{{"state", "SelectedMeetingIdsCollected"}};
        if (s.is<SpaceMeetingDeleteSuccess>()) return Json{{"state", "SpaceMeetingDeleteSuccess"}};
        if (s.is<SpaceMeetingDeleteFailed>()) return Json{{"state", "SpaceMeetingDeleteFailed"}};
        if (s.is<SpacesMeetingNoInternet>()) return Json{{"state", "SpacesMeetingNoInternet"}};
        // Also the answer for a state type that has no test above, as in the spaces holder.
        return Json{{"state", "SpaceMeetingInitial"}};
    }

    EmitLine m_emit;
    SpacesParts m_parts;
    // Last member, so it is destroyed before the parts it works with and before the emit function
    // its signal handler calls.
    std::unique_ptr<SpaceMeetingsBloc> m_bloc;
};

} // namespace

// Every holder made here gets its own repository, network observer and analytics, so two of them
// share nothing through these parts.
std::unique_ptr<DrivenHolder> makeSpacesHolder(DriveContext &context) { return std::make_unique<SpacesHolder>(context); }
std::unique_ptr<DrivenHolder> makeSpaceMeetingsHolder(DriveContext &context)
{
    return std::make_unique<SpaceMeetingsHolder>(context);
}

} // namespace mirel::tools
