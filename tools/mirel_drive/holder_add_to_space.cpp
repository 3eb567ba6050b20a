/*
 * Drives the choice of a space for one meeting and the request that adds the meeting to it. The
 * constructor starts loading the spaces, and the model exists only once that has finished. Steps
 * are checked when they arrive and then queued, so those sent during loading run in order
 * afterwards. Submitting makes the model call back with the chosen space, which starts the
 * request; its outcome is printed, followed by the model again.
 */
#include "holder_add_to_space.h"

#include "presentation/meetings/add_to_space.h"

#include <stdexcept>

namespace mirel::tools {

namespace {

// Adding the meeting given as `--with {"meeting": {...}}` to a space. The spaces are the manager's,
// asked from the service first when it holds none. Calls: choose {spaceId}, submit. Lines: the
// model after each change, what the caller does with the chosen space ("loading", "close",
// "toast" with the meeting's spaces) and the model once more with the new counts.
class AddToSpaceHolder : public DrivenHolder {
public:
    explicit AddToSpaceHolder(DriveContext &context)
        : m_emit(context.emitLine), m_api(context.api), m_manager(context.manager)
    {
        // Without "meeting" the pointer stays null, and the list of meeting spaces printed after a
        // submit is then empty.
        if (context.with.contains("meeting"))
            m_meeting = CalendarMeetingDo::fromJson(context.with["meeting"]);
        // Set before the call, because the callback may run at once when the manager already holds
        // spaces; set afterwards, the flag would stay true and the holder would never stop
        // pending.
        m_loading = true;
        loadSpacesWhenEmpty(m_api, m_manager, [this] {
            m_loading = false;
            m_model = std::make_unique<AddToSpaceContent>(
                m_manager.loadedSpaces, AddToSpacePorts{[this](SpacePtr space) { addTo(std::move(space)); },
                                                        [this] { m_emit(Json{{"close", true}}); }});
            QObject::connect(m_model.get(), &AddToSpaceContent::changed, [this] { emitModel(); });
            emitModel();
            // Runs the steps that arrived while there was no model yet.
            runWaiting();
        });
    }

    void event(const Json &) override { throw std::runtime_error("add-to-space takes no events (use calls)"); }

    void call(const QString &operation, const Json &step) override
    {
        if (operation != u"choose" && operation != u"submit")
            throw std::runtime_error("add-to-space has no operation " + text(operation));
        // Checked now so that the error reaches whoever sent the step; by the time the queue runs,
        // that call may long have returned. runWaiting() reads the id relying on this check.
        if (operation == u"choose") {
            const auto it = step.find("spaceId");
            if (it == step.end() || !it->is_string())
                throw std::runtime_error("\"spaceId\" must be a text");
        }
        // Steps go through the queue even when the model is ready, so there is one path and the
        // order of arrival holds.
        m_waiting.push_back({operation, step});
        if (m_model)
            runWaiting();
    }

    bool pending() const override { return m_loading || m_adding || !m_waiting.empty(); }

private:
    void runWaiting()
    {
        while (!m_waiting.empty()) {
            // The pair is copied out, so removing it from the queue on the next line does not
            // invalidate operation and step.
            const auto [operation, step] = m_waiting.front();
            m_waiting.erase(m_waiting.begin());
            if (operation == u"submit") {
                m_model->add();
                continue;
            }
            const QString id = QString::fromStdString(step["spaceId"].get<std::string>());
            // The model is tapped by position, so the manager's list must have the same order as
            // the one the model was built from. The search runs to the end: if two spaces share an
            // id, the later one is taken.
            int index = -1;
            for (int i = 0; i < m_manager.loadedSpaces.size(); ++i)
                if (m_manager.loadedSpaces[i] && m_manager.loadedSpaces[i]->id == id)
                    index = i;
            if (index < 0)
                m_emit(Json{{"error", "no space " + text(id)}});
            m_model->tapSpace(index);
        }
    }

    void addTo(SpacePtr space)
    {
        // Raised before the request starts, so a callback that runs at once can still clear it.
        m_adding = true;
        m_emit(Json{{"loading", true}});
        addMeetingToChosenSpace(m_api, m_manager, m_meeting, std::move(space),
                                [this](AddedToSpace outcome) {
                                    m_adding = false;
                                    m_emit(Json{{"loading", false}});
                                    // Read only after the request has ended, so it shows the
                                    // meeting's spaces as they stand then. A space without an id
                                    // is listed as null.
                                    Json spaces = Json::array();
                                    if (m_meeting && m_meeting->spaces)
                                        for (const SpacesRef &ref : *m_meeting->spaces)
                                            spaces.push_back(ref.id ? Json(text(*ref.id)) : Json());
                                    m_emit(Json{{"toast", text(outcome.message)},
                                                {"success", outcome.success},
                                                {"meetingSpaces", spaces}});
                                    emitModel();
                                });
    }

    void emitModel()
    {
        Json spaces = Json::array();
        const SpacePtr chosen = AddToSpaceContent::getSelectedSpace(m_manager.loadedSpaces);
        // A null space still gets an entry, with null id and count, so positions match the list. A
        // known count of 0 prints as 0, not null.
        for (const SpacePtr &space : m_manager.loadedSpaces)
            spaces.push_back(Json{{"id", space && space->id ? Json(text(*space->id)) : Json()},
                                  {"meetingsCount", space && space->meetingsCount ? Json(*space->meetingsCount) : Json()}});
        m_emit(Json{{"state", "AddToSpaceContent"},
                    {"spaces", spaces},
                    {"selected", chosen && chosen->id ? Json(text(*chosen->id)) : Json()},
                    {"showError", m_model->showError()}});
    }

    EmitLine m_emit;
    ApiContext m_api;
    MeetingsManager &m_manager;
    CalendarMeetingPtr m_meeting;
    std::unique_ptr<AddToSpaceContent> m_model;
    std::vector<std::pair<QString, Json>> m_waiting;
    bool m_loading = false;
    bool m_adding = false;
};

} // namespace

std::unique_ptr<DrivenHolder> makeAddToSpaceHolder(DriveContext &context)
{
    return std::make_unique<AddToSpaceHolder>(context);
}

} // namespace mirel::tools
