/*
 * Lets a scripted session work two dialogs' view models, one for the settings used to join a
 * meeting and one for adding a meeting by link, without showing a dialog. A call is checked,
 * handed to the model and answered with JSON lines through the emitter, and what the model asks of
 * its dialog becomes a line too. The join settings print their model straight after a setter,
 * while the add-by-link model announces changes through a signal. pending() tells whether work is
 * still under way, and bad input throws std::runtime_error.
 */
#include "holder_joinadd.h"

#include "data/events/app_events.h"
#include "data/events/event_bus.h"
#include "data/repositories/profile_repository.h"
#include "presentation/meetings/add_to_mirel.h"
#include "presentation/meetings/join_upcoming.h"
#include "presentation/profile/profile_bloc.h"

#include <QMetaEnum>

#include <stdexcept>

namespace mirel::tools {

namespace {

// A missing key and a value of another type fail alike, with an error that names the key. An empty
// string passes.
QString textOf(const Json &step, const char *key)
{
    const auto it = step.find(key);
    if (it == step.end() || !it->is_string())
        throw std::runtime_error(std::string("\"") + key + "\" must be a text");
    return QString::fromStdString(it->get<std::string>());
}

// Accepts JSON integers only: 7 passes, while 7.0 and "7" are refused.
int intOf(const Json &step, const char *key)
{
    const auto it = step.find(key);
    if (it == step.end() || !it->is_number_integer())
        throw std::runtime_error(std::string("\"") + key + "\" must be a whole number");
    return it->get<int>();
}

// The sink keeps its own copy of the emitter, so it stays usable after this function returns and
// does not depend on a holder.
ErrorSink errorLines(EmitLine emit)
{
    return [emit](std::exception_ptr error) { emit(Json{{"error", text(describeError(error))}}); };
}

// The join settings of one meeting. Construction: `meeting` (a meeting record), `user` (the
// signed-in user's record: "name", "default_bot_name"). Calls: setBotName {botName},
// setJoinSeries {joinSeries}, done. Lines: the model after each change, the request "Done" sends,
// each ProfileBloc state, and what the dialog does ("close", "snackBar").
class JoinSettingsHolder : public DrivenHolder {
public:
    explicit JoinSettingsHolder(DriveContext &context) : m_emit(context.emitLine)
    {
        // Stays null when `--with` has no "meeting", and the model is then built with the null
        // pointer; a missing "user" likewise arrives as an empty optional.
        CalendarMeetingPtr meeting;
        if (context.with.contains("meeting"))
            meeting = CalendarMeetingDo::fromJson(context.with["meeting"]);
        std::optional<UserDo> user;
        if (context.with.contains("user"))
            user = UserDo::fromJson(context.with["user"]);
        auto repository = std::make_shared<ProfileRepositoryImpl>(context.apiClient());
        auto bloc = std::make_unique<ProfileBloc>(repository, errorLines(m_emit));
        // The ports capture this, so the model must not outlive the holder; m_model owning it
        // ensures that.
        m_model = std::make_unique<JoinUpcomingContent>(
            std::move(meeting), std::move(user), std::move(bloc),
            JoinUpcomingPorts{[this](bool result) { m_emit(Json{{"close", result}}); },
                              [this](QString message) {
                                  m_emit(Json{{"snackBar", text(message)},
                                              {"ms", qint64(JoinUpcomingContent::kSnackBarFor.count())}});
                              }});
        // The bloc was moved into the model above and is reached through it from here on. The
        // connection has no receiver object, so it lasts as long as the bloc.
        QObject::connect(&m_model->bloc(), &StateHolderBase::stateChanged, [this] {
            const ProfileState &s = m_model->bloc().state();
            // valueToKey turns the enum value into its identifier, so a failed load prints as
            // "ProfileLoadFailure" and then also carries the message.
            Json line{{"state", text(QString::fromLatin1(QMetaEnum::fromType<ProfileStateKind>().valueToKey(int(s.kind))))}};
            if (s.kind == ProfileStateKind::ProfileLoadFailure)
                line["message"] = text(s.message);
            m_emit(line);
        });
        emitModel();
    }

    void event(const Json &) override { throw std::runtime_error("join-settings takes no events (use calls)"); }

    void call(const QString &operation, const Json &step) override
    {
        if (operation == u"setBotName") {
            m_model->setBotName(textOf(step, "botName"));
            emitModel();
        } else if (operation == u"setJoinSeries") {
            const auto it = step.find("joinSeries");
            if (it == step.end() || !it->is_boolean())
                throw std::runtime_error("\"joinSeries\" must be true or false");
            m_model->setJoinSeries(it->get<bool>());
            emitModel();
        } else if (operation == u"done") {
            // The request is printed before done() runs, so its line comes ahead of the state,
            // close or snack bar lines that done() leads to.
            m_emit(Json{{"request", m_model->request().toJson()}});
            m_model->done();
        } else {
            throw std::runtime_error("join-settings has no operation " + text(operation));
        }
    }

    bool pending() const override { return m_model->bloc().runningHandlers() > 0; }

private:
    // Sends a full snapshot and compares it with nothing, so setting the same name twice prints
    // two equal lines.
    void emitModel()
    {
        m_emit(Json{{"state", "JoinUpcomingContent"},
                    {"title", text(m_model->title())},
                    {"botName", text(m_model->botName())},
                    {"joinSeries", m_model->joinSeries()},
                    {"blankNameHint", text(m_model->blankNameHint())}});
    }

    // Declared before m_model and so destroyed after it, because the model's callbacks emit
    // through it.
    EmitLine m_emit;
    std::unique_ptr<JoinUpcomingContent> m_model;
};

// Add a meeting by link. Calls: setLink {link}, pickDate {date: "yyyy-MM-dd"}, pickTime {hour,
// minute}, submit. Lines: the model after each change, MeetingStateChangeEvent as the bus
// delivers it, and what the dialog does ("close", "toast").
class AddByLinkHolder : public DrivenHolder {
public:
    explicit AddByLinkHolder(DriveContext &context) : m_emit(context.emitLine), m_bus(errorLines(context.emitLine))
    {
        // The clock is an optional pointer that is dereferenced just below, so its absence has to
        // end the construction here.
        if (!context.clock)
            throw std::runtime_error("add-by-link needs the session's clock");
        m_model = std::make_unique<AddToMirelContent>(
            context.api, m_bus, *context.clock,
            AddToMirelPorts{[this] {
                                // Counts a close whose event is still on its way: closing moves
                                // the count from 0 to 1, which keeps pending() true until the bus
                                // handler brings it back to 0.
                                ++m_undelivered; // the event fired just before closing
                                m_emit(Json{{"close", true}});
                            },
                            [this](QString message) { m_emit(Json{{"toast", text(message)}}); }});
        QObject::connect(m_model.get(), &AddToMirelContent::changed, [this] { emitModel(); });
        m_subscription = m_bus.on<MeetingStateChangeEvent>([this](const MeetingStateChangeEvent &e) {
            // An event that arrives without a close before it leaves the count at 0. At -1 it
            // would cancel out the next close, and pending() would turn false too early.
            m_undelivered = std::max(0, m_undelivered - 1);
            m_emit(Json{{"event", "MeetingStateChangeEvent"},
                        {"type", text(wire::enumName(e.type))},
                        {"meetingId", e.meetingId ? Json(text(*e.meetingId)) : Json()}});
        });
        emitModel();
    }

    void event(const Json &) override { throw std::runtime_error("add-by-link takes no events (use calls)"); }

    void call(const QString &operation, const Json &step) override
    {
        // None of these branches prints the model, since its changed signal already does; an
        // emitModel() here would add a second line for one change.
        if (operation == u"setLink") {
            m_model->setLink(textOf(step, "link"));
        } else if (operation == u"pickDate") {
            // A date that does not exist, such as 2024-02-30, parses to an invalid QDate and is
            // refused before it reaches the model.
            const QDate day = QDate::fromString(textOf(step, "date"), Qt::ISODate);
            if (!day.isValid())
                throw std::runtime_error("\"date\" must be yyyy-MM-dd");
            m_model->pickDate(day);
        } else if (operation == u"pickTime") {
            m_model->pickTime(intOf(step, "hour"), intOf(step, "minute"));
        } else if (operation == u"submit") {
            m_model->submit();
        } else {
            throw std::runtime_error("add-by-link has no operation " + text(operation));
        }
    }

    bool pending() const override { return m_model->isLoading() || m_undelivered > 0; }

private:
    void emitModel()
    {
        // No scheduled time gives null in the line, as do an empty icon and an empty error text
        // below, so a reader can tell "none" by one test.
        const std::optional<QDateTime> at = m_model->scheduledDateTime();
        m_emit(Json{{"state", "AddToMirelContent"},
                    {"link", text(m_model->link())},
                    {"isLoading", m_model->isLoading()},
                    {"platformIcon", m_model->platformIcon().isEmpty() ? Json() : Json(text(m_model->platformIcon()))},
                    {"errorText", m_model->errorText().isEmpty() ? Json() : Json(text(m_model->errorText()))},
                    {"selectedDay", text(m_model->selectedDay())},
                    {"dateLabel", text(m_model->dateLabel())},
                    {"timeLabel", text(m_model->timeLabel())},
                    {"scheduledDateTime", at ? Json(text(at->toString(Qt::ISODate))) : Json()},
                    {"isScheduled", m_model->isScheduled()},
                    {"buttonText", text(m_model->buttonText())}});
    }

    EmitLine m_emit;
    // Members are destroyed in reverse order: first the model that was given the bus, then the
    // subscription, then the bus itself.
    EventBus m_bus;
    Subscription m_subscription;
    std::unique_ptr<AddToMirelContent> m_model;
    int m_undelivered = 0;
};

} // namespace

std::unique_ptr<DrivenHolder> makeJoinSettingsHolder(DriveContext &context)
{
    return std::make_unique<JoinSettingsHolder>(context);
}

std::unique_ptr<DrivenHolder> makeAddByLinkHolder(DriveContext &context)
{
    return std::make_unique<AddByLinkHolder>(context);
}

} // namespace mirel::tools
