/*
 * Runs five meeting pages from a script, with JSON lines in place of a user interface. Each holder
 * builds its page's model for one meeting id, turns the model's callbacks into lines and prints a
 * state line at the start and on change signals. Calls only pass their checked arguments on to the
 * model, so their effects show up through those signals. Apart from the agenda tracker, the
 * holders remember the last state and skip a repeat. The live socket differs in that it also
 * listens on a bus of its own and must be disposed.
 */
#include "holder_live_pages.h"

#include "data/events/app_events.h"
#include "data/events/event_bus.h"
#include "presentation/meetings/live/live_transcript_relay.h"
#include "presentation/meetings/live/past_meeting.h"
#include "presentation/meetings/stats/stats_screens.h"
#include "presentation/meetings/transcript/edit_speakers.h"
#include "presentation/meetings/transcript/transcript_screen.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <stdexcept>

namespace mirel::tools {

namespace {

// An explicit id wins over the current meeting's. A "meetingId" that is not a string counts as
// absent, so the number 5 falls through to the current meeting, and the error comes only when that
// has no id either.
QString meetingIdOf(const DriveContext &c)
{
    const auto it = c.with.find("meetingId");
    if (it != c.with.end() && it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (c.manager.currentMeeting && c.manager.currentMeeting->id)
        return *c.manager.currentMeeting->id;
    throw std::runtime_error("--with needs \"meetingId\" (or a \"currentMeeting\" with an id)");
}

// A view model's rows as JSON.
Json rowsJson(const QVariant &value)
{
    // Goes from Qt's JSON to the Json type by way of compact text. A variant that is neither a
    // list nor a map gives an empty document and so no bytes, which becomes [] because parsing
    // empty text would throw.
    const QByteArray bytes = QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
    return bytes.isEmpty() ? Json::array() : Json::parse(bytes.toStdString());
}

// Whole numbers and fractions both pass, so a scroll position may be written as 120 or 120.5.
double numberArgument(const Json &step, const char *key)
{
    const auto it = step.find(key);
    if (it == step.end() || !it->is_number())
        throw std::runtime_error(std::string("\"") + key + "\" must be a number");
    return it->get<double>();
}

// Unlike numberArgument, this refuses fractions: an index of 2 passes and 2.0 does not.
int intArgument(const Json &step, const char *key)
{
    const auto it = step.find(key);
    if (it == step.end() || !it->is_number_integer())
        throw std::runtime_error(std::string("\"") + key + "\" must be a whole number");
    return int(it->get<long long>());
}

// Throws every time, which lets a holder's event() consist of this call alone.
[[noreturn]] void noEvents(const char *holder)
{
    throw std::runtime_error(std::string(holder) + " takes calls, not events");
}

// Since this never returns, it can end a chain of operations or guard the code after it, as
// LiveSocketHolder::call relies on.
[[noreturn]] void noOperation(const char *holder, const QString &operation)
{
    throw std::runtime_error(std::string(holder) + " has no operation " + text(operation));
}

// Prints the transcript page's state whenever it differs from the last one printed. Toasts, going
// back and opening the speaker editor are printed at once, outside that comparison.
class TranscriptHolder final : public DrivenHolder {
public:
    explicit TranscriptHolder(DriveContext &c) : m_emit(c.emitLine)
    {
        TranscriptScreenModel::Deps deps;
        deps.api = c.api;
        MeetingsManager *manager = &c.manager;
        // Looks up the current meeting each time the model asks, so a later change in the manager
        // is seen. The raw pointer requires the manager to outlive the model.
        deps.currentMeetingType = [manager]() -> std::optional<QString> {
            return manager->currentMeeting ? manager->currentMeeting->meetingType : std::nullopt;
        };
        // The callbacks take a copy of the emitter rather than this, so they use nothing of the
        // holder.
        EmitLine out = m_emit;
        deps.toast = [out](const QString &t) { out(Json{{"toast", text(t)}}); };
        deps.back = [out] { out(Json{{"back", true}}); };
        deps.openSpeakerEditor = [out](const QString &id) { out(Json{{"openSpeakerEditor", text(id)}}); };
        m_model = std::make_unique<TranscriptScreenModel>(meetingIdOf(c), std::move(deps));
        // With the model as the receiver too, the connection ends when the model goes. Signals
        // sent during its construction came too early to be heard, hence the explicit emitState()
        // that follows.
        QObject::connect(m_model.get(), &TranscriptScreenModel::changed, m_model.get(), [this] { emitState(); });
        emitState();
    }
    void event(const Json &) override { noEvents("transcript"); }
    void call(const QString &op, const Json &step) override
    {
        if (op == u"loadMore")
            m_model->loadMore();
        else if (op == u"refresh")
            m_model->refresh();
        else if (op == u"scrolled")
            m_model->scrolled(numberArgument(step, "position"), numberArgument(step, "maxExtent"));
        else if (op == u"startRename")
            m_model->startRename(textArgument(step, "speaker"));
        else if (op == u"setRenameText")
            m_model->setRenameText(textArgument(step, "text"));
        else if (op == u"confirmRename")
            m_model->confirmRename();
        else if (op == u"cancelRename")
            m_model->cancelRename();
        else
            noOperation("transcript", op);
    }
    bool pending() const override
    {
        // Three kinds of work count: the first load, a further page and the saving of a changed
        // name. An open rename that waits for input does not count.
        return m_model->view() == u"loading" || m_model->loadingMore() || m_model->saving();
    }

private:
    void emitState()
    {
        // "lines" is a count, while "groups" holds the rows in full, so an edit within a row still
        // makes the state differ.
        const Json state{{"state", "TranscriptScreen"},
                         {"view", text(m_model->view())},
                         {"page", m_model->currentPage()},
                         {"moreAvailable", m_model->moreAvailable()},
                         {"lines", m_model->lines().size()},
                         {"namesEditable", m_model->namesEditable()},
                         {"renaming", m_model->renaming()},
                         {"saving", m_model->saving()},
                         {"groups", rowsJson(m_model->groups())}};
        // The model may signal a change that touches nothing printed here; such a signal gives no
        // line. m_last starts as null and never equals an object, so the first state gets through.
        if (state == m_last)
            return;
        m_last = state;
        m_emit(state);
    }

    EmitLine m_emit;
    Json m_last;
    std::unique_ptr<TranscriptScreenModel> m_model;
};

// Drives the page that edits speaker names, with the same skipping of repeated states as
// TranscriptHolder.
class EditSpeakersHolder final : public DrivenHolder {
public:
    explicit EditSpeakersHolder(DriveContext &c) : m_emit(c.emitLine)
    {
        EditSpeakersPageModel::Deps deps;
        deps.api = EditSpeakersCubit::apiOf(c.api);
        EmitLine out = m_emit;
        deps.toast = [out](const QString &t) { out(Json{{"toast", text(t)}}); };
        deps.pop = [out] { out(Json{{"pop", true}}); };
        // The model's error sink is the one the API already carries, so those errors go wherever
        // the session sends its uncaught ones.
        deps.sink = c.api.uncaught;
        m_model = std::make_unique<EditSpeakersPageModel>(meetingIdOf(c), std::move(deps));
        QObject::connect(m_model.get(), &EditSpeakersPageModel::changed, m_model.get(), [this] { emitState(); });
        emitState();
    }
    void event(const Json &) override { noEvents("edit-speakers"); }
    void call(const QString &op, const Json &step) override
    {
        // The index is checked to be a whole number but not against the speaker list; that is left
        // to the model.
        if (op == u"edit")
            m_model->edit(intArgument(step, "index"), textArgument(step, "text"));
        else if (op == u"save")
            m_model->save();
        else
            noOperation("edit-speakers", op);
    }
    bool pending() const override { return m_model->view() == u"loading" || m_model->saving(); }

private:
    void emitState()
    {
        // Built as an array from the start, so a page without speakers prints [] and not null.
        Json speakers = Json::array();
        for (const QString &s : m_model->speakers())
            speakers.push_back(text(s));
        const Json state{{"state", "EditSpeakersScreen"},
                         {"view", text(m_model->view())},
                         {"heading", text(m_model->heading())},
                         {"speakers", speakers},
                         {"showSave", m_model->showSave()},
                         {"saving", m_model->saving()},
                         {"errorText", text(m_model->errorText())}};
        if (state == m_last)
            return;
        m_last = state;
        m_emit(state);
    }

    EmitLine m_emit;
    Json m_last;
    std::unique_ptr<EditSpeakersPageModel> m_model;
};

// Drives the finished meeting's conversation: scrolling, loading more and trying again after an
// error.
class PastConversationHolder final : public DrivenHolder {
public:
    explicit PastConversationHolder(DriveContext &c) : m_emit(c.emitLine)
    {
        m_model = std::make_unique<PastConversation>(c.api, meetingIdOf(c), nullptr);
        QObject::connect(m_model.get(), &PastConversation::changed, m_model.get(), [this] { emitState(); });
        emitState();
    }
    void event(const Json &) override { noEvents("past-conversation"); }
    void call(const QString &op, const Json &step) override
    {
        if (op == u"scrolled")
            m_model->scrolled(numberArgument(step, "position"), numberArgument(step, "maxExtent"));
        else if (op == u"loadMore")
            m_model->loadMore();
        else if (op == u"retry")
            m_model->retry();
        else
            noOperation("past-conversation", op);
    }
    bool pending() const override { return m_model->loading() || m_model->loadingMore(); }

private:
    void emitState()
    {
        // Only the number of lines is printed, so a change in their text alone leaves this state
        // equal to the last and gives no new line.
        const Json state{{"state", "PastConversation"},
                         {"loading", m_model->loading()},
                         {"loadingMore", m_model->loadingMore()},
                         {"hasError", m_model->hasError()},
                         {"errorMessage", text(m_model->errorMessage())},
                         {"lines", m_model->lines().size()}};
        if (state == m_last)
            return;
        m_last = state;
        m_emit(state);
    }

    EmitLine m_emit;
    Json m_last;
    std::unique_ptr<PastConversation> m_model;
};

// Offers no calls: it loads on its own and is watched through its state lines, which are printed
// at each change even when nothing in them differs.
class AgendaTrackerHolder final : public DrivenHolder {
public:
    explicit AgendaTrackerHolder(DriveContext &c) : m_emit(c.emitLine)
    {
        EmitLine out = m_emit;
        m_model = std::make_unique<AgendaTrackerScreenModel>(c.api, meetingIdOf(c), nullptr,
                                                             [out] { out(Json{{"pop", true}}); });
        QObject::connect(m_model.get(), &AgendaTrackerScreenModel::changed, m_model.get(), [this] { emitState(); });
        emitState();
    }
    void event(const Json &) override { noEvents("agenda-tracker"); }
    void call(const QString &op, const Json &) override { noOperation("agenda-tracker", op); }
    bool pending() const override { return m_model->loading(); }

private:
    void emitState()
    {
        // The empty text is printed only while there are no trackers. With one tracker or more it
        // is "", so it cannot be mistaken for something on show.
        m_emit(Json{{"state", "AgendaTrackerScreen"},
                    {"loading", m_model->loading()},
                    {"items", rowsJson(m_model->itemRows())},
                    {"emptyText", m_model->trackers().isEmpty() ? text(m_model->emptyText()) : std::string()},
                    {"progressText", text(m_model->progressText())}});
    }

    EmitLine m_emit;
    std::unique_ptr<AgendaTrackerScreenModel> m_model;
};

// Joins a relay and a private bus: the relay publishes transcript events, and the handler here
// prints them the way a page would receive them.
class LiveSocketHolder final : public DrivenHolder {
public:
    explicit LiveSocketHolder(DriveContext &c) : m_emit(c.emitLine)
    {
        EmitLine out = m_emit;
        // Subscribed before the relay is built and started, so that its first events already find
        // a listener.
        m_subscription = m_bus.on<LiveCalendarTranscriptEvent>(&m_owner, [this, out](const LiveCalendarTranscriptEvent &e) {
            Json line{{"event", "LiveCalendarTranscriptEvent"}, {"type", text(e.response.type)}};
            // "totalSegments" and "utterance" are added only when the response carries them; a
            // missing key means that there was no value, not zero.
            if (e.response.segmentCount)
                line["totalSegments"] = *e.response.segmentCount;
            if (e.response.data)
                line["utterance"] = Json{{"speaker", text(e.response.data->utterance.speaker)},
                                         {"text", text(e.response.data->utterance.text)}};
            // Set once and never cleared, so pending() stays false after the first disconnect
            // event, even if more events follow.
            if (e.response.type == u"websocket_disconnected")
                m_sawDisconnect = true;
            out(line);
            emitState();   // the page's status line reads the state again on every event
        });
        LiveTranscriptRelay::Hooks hooks;
        // Should this hook fire while the relay is still being constructed, m_relay is null, and
        // emitState() reports CONNECTING for that case.
        hooks.changed = [this] { emitState(); };
        hooks.showError = [out](const QString &t) { out(Json{{"snack", text(t)}}); };
        m_relay = std::make_unique<LiveTranscriptRelay>(m_bus, *c.api.rest, meetingIdOf(c), c.api.uncaught,
                                                        std::move(hooks));
        m_relay->start();
        emitState();
    }
    // Disposes of the relay in the destructor body, while all members still live. Its changed hook
    // reads m_lastState, which is declared after m_relay and so is destroyed before it. After a
    // `dispose` call this is a second dispose(), which the relay has to accept.
    ~LiveSocketHolder() override
    {
        if (m_relay)
            m_relay->dispose();
    }
    void event(const Json &) override { noEvents("live-socket"); }
    void call(const QString &op, const Json &) override
    {
        // noOperation() throws, so the lines below run for "dispose" alone.
        if (op != u"dispose")
            noOperation("live-socket", op);
        // Ends the waiting at once, because no disconnect event is required after a deliberate
        // dispose.
        m_disposed = true;
        m_relay->dispose();
    }
    // Until the page saw the socket go (the bus delivers after the relay published).
    bool pending() const override { return !m_disposed && !m_sawDisconnect; }

private:
    void emitState()
    {
        static const char *const names[] = {"CONNECTING", "CONNECTED", "DISCONNECTED"};
        // The enum's number is the index into names, so that list must keep the order of WssStates
        // and gain an entry with each new value.
        const std::string state = names[int(m_relay ? m_relay->state() : WssStates::CONNECTING)];
        // Events and hooks both come here, so one transition can be reported twice; only the first
        // report prints. m_lastState starts empty, which lets the first state through.
        if (state == m_lastState)
            return;
        m_lastState = state;
        m_emit(Json{{"state", "WssStates"}, {"value", state}});
    }

    EmitLine m_emit;
    QObject m_owner;
    // Declared ahead of the subscription and the relay, which both depend on it, so it is
    // destroyed after them.
    EventBus m_bus;
    Subscription m_subscription;
    std::unique_ptr<LiveTranscriptRelay> m_relay;
    std::string m_lastState;
    bool m_disposed = false;
    bool m_sawDisconnect = false;
};

} // namespace

std::unique_ptr<DrivenHolder> makeTranscriptHolder(DriveContext &c) { return std::make_unique<TranscriptHolder>(c); }
std::unique_ptr<DrivenHolder> makeEditSpeakersHolder(DriveContext &c) { return std::make_unique<EditSpeakersHolder>(c); }
std::unique_ptr<DrivenHolder> makePastConversationHolder(DriveContext &c)
{
    return std::make_unique<PastConversationHolder>(c);
}
std::unique_ptr<DrivenHolder> makeAgendaTrackerHolder(DriveContext &c) { return std::make_unique<AgendaTrackerHolder>(c); }
std::unique_ptr<DrivenHolder> makeLiveSocketHolder(DriveContext &c) { return std::make_unique<LiveSocketHolder>(c); }

} // namespace mirel::tools
