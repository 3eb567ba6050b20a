// The meeting dialogs' models as mirel-drive holders: `frame-meeting` and `rename-meeting`.
// Each prints its state after every change, and what the view would do (close, snack bar, toast)
// as lines of their own.
#include "holder_dialogs.h"

#include "engine/async.h"
#include "presentation/meetings/frame_meeting_dialog.h"
#include "presentation/meetings/rename_meeting_dialog.h"

#include <stdexcept>

namespace mirel::tools {

namespace {

// A missing key and a value of another type get the same error; an empty text is accepted and left
// to the caller to judge.
QString textArg(const Json &step, const char *key)
{
    const auto it = step.find(key);
    if (it == step.end() || !it->is_string())
        throw std::runtime_error(std::string("\"") + key + "\" must be a text");
    return QString::fromStdString(it->get<std::string>());
}

// The frame dialog. Construction: `meeting` (a meeting record in its JSON form; its framing
// prefills) or `meetingId`. Calls: toggleChip {section, label}, setNotes {notes}, save, skip,
// notesTapped. Lines: {"state": "FrameThisMeetingDialog", ...} and {"onSaved"}, {"closed"},
// {"snackBar", "shownForMs"}, {"scrollToBottom"}.
class FrameMeetingHolder : public DrivenHolder {
public:
    // The hooks only capture this and look up m_model when they are called, so they can be made
    // before the model exists. The signals are connected after construction, and the closing
    // printState() gives the starting state, which no signal has announced to this holder.
    explicit FrameMeetingHolder(DriveContext &context) : m_emit(context.emitLine)
    {
        CalendarMeetingPtr meeting;
        QString meetingId;
        if (context.with.contains("meeting")) {
            meeting = CalendarMeetingDo::fromJson(context.with["meeting"]);
            meetingId = meeting->id.value_or(QString());
        }
        // An explicit id wins over the one in the meeting record; the record itself is still
        // handed to the model.
        if (context.with.contains("meetingId"))
            meetingId = textArg(context.with, "meetingId");
        // Trimming serves this test only: an id of blanks is refused, but an id with blanks around
        // it goes to the model unchanged.
        if (meetingId.trimmed().isEmpty())
            throw std::runtime_error("frame-meeting needs \"meetingId\" or a \"meeting\" with an id");
        FrameMeetingDialogHooks hooks;
        hooks.onSaved = [this] { m_emit(Json{{"onSaved", true}}); };
        // The closed line goes out before markClosed(), so it precedes any state line that the
        // model's signals cause in that call.
        hooks.close = [this] {
            m_emit(Json{{"closed", true}});
            m_model->markClosed();
        };
        hooks.snackBar = [this](const QString &message, std::chrono::milliseconds shownFor) {
            m_emit(Json{{"snackBar", text(message)}, {"shownForMs", qint64(shownFor.count())}});
        };
        // The context's clock is used when there is one, otherwise the holder's own. That one is
        // declared before m_model and so outlives it.
        Clock &clock = context.clock ? *context.clock : m_systemClock;
        m_model = std::make_unique<FrameThisMeetingDialogModel>(context.api, clock, meetingId, meeting, std::move(hooks));
        // One loop can serve these signals because their member pointers have the same type; a
        // signal with other parameters needs a connect of its own.
        for (auto signal : {&FrameThisMeetingDialogModel::selectionsChanged, &FrameThisMeetingDialogModel::notesChanged,
                            &FrameThisMeetingDialogModel::savingChanged, &FrameThisMeetingDialogModel::shownChanged})
            QObject::connect(m_model.get(), signal, [this] { printState(); });
        QObject::connect(m_model.get(), &FrameThisMeetingDialogModel::scrollToBottomRequested,
                         [this] {
                             // Scroll requests can come without a counted tap, so the count stops
                             // at zero and cannot eat into a later tap's share.
                             if (m_scrollsDue > 0)
                                 --m_scrollsDue;
                             m_emit(Json{{"scrollToBottom", true}});
                         });
        printState();
    }

    void event(const Json &) override { throw std::runtime_error("frame-meeting takes calls, not events"); }

    void call(const QString &operation, const Json &step) override
    {
        if (operation == u"toggleChip") {
            const auto it = step.find("section");
            // Only whole numbers pass: 1 is accepted, 1.0 and "1" are not. The range of the
            // section is not checked here.
            if (it == step.end() || !it->is_number_integer())
                throw std::runtime_error("\"section\" must be a whole number");
            m_model->toggleChip(it->get<int>(), textArg(step, "label"));
        } else if (operation == u"setNotes") {
            m_model->setNotes(textArg(step, "notes"));
        } else if (operation == u"save") {
            // A counter and not a flag, so that overlapping saves each keep the holder pending. It
            // goes up before run() is called, because the coroutine starts at once and may finish
            // within the call.
            ++m_running;
            spawn(run(), [this](std::exception_ptr error) {
                --m_running;
                m_emit(Json{{"error", text(describeError(error))}});
            });
        } else if (operation == u"skip") {
            m_model->skip();
        } else if (operation == u"notesTapped") {
            m_model->notesTapped();
            // Taps add up: two in a row leave six requests due, and each request takes one off.
            // The count is raised after notesTapped() returns, so it relies on the requests
            // arriving later and not during that call.
            m_scrollsDue += 3;
        } else {
            throw std::runtime_error("frame-meeting has no operation " + text(operation));
        }
    }

    // A tap in the notes waits for its three scroll requests while the dialog is shown.
    bool pending() const override { return m_running > 0 || (m_scrollsDue > 0 && m_model->isShown()); }

private:
    // The count goes down here when the save returns normally, and in the error handler given to
    // spawn() when it throws, so each save is taken off once.
    QCoro::Task<> run()
    {
        co_await m_model->handleSave();
        --m_running;
    }

    // Prints the full state each time, not the difference, so two signals from one change give two
    // lines. The selections become one array of labels per section, and a section without a choice
    // stays as an empty array to keep the positions.
    void printState()
    {
        Json selections = Json::array();
        for (const QStringList &section : m_model->selections()) {
            Json labels = Json::array();
            for (const QString &label : section)
                labels.push_back(text(label));
            selections.push_back(labels);
        }
        m_emit(Json{{"state", "FrameThisMeetingDialog"},
                    {"meetingId", text(m_model->meetingId())},
                    {"selections", selections},
                    {"notes", text(m_model->notes())},
                    {"saving", m_model->isSaving()},
                    {"shown", m_model->isShown()},
                    {"framing", m_model->framingBody()}});
    }

    EmitLine m_emit;
    SystemClock m_systemClock;
    std::unique_ptr<FrameThisMeetingDialogModel> m_model;
    int m_running = 0;
    int m_scrollsDue = 0;
};

// The rename modal. Construction: `meetingId` and `title` (the current title); the meetings
// manager's current meeting from `currentMeeting`. Calls: setText {text}, save. Lines:
// {"state": "RenameMeetingDialog", ...} (with the current meeting's title), {"closed": answer},
// {"toast"}.
class RenameMeetingHolder : public DrivenHolder {
public:
    // Both the title and the meeting id must be given as texts, or textArg() throws and no holder
    // is made.
    explicit RenameMeetingHolder(DriveContext &context) : m_emit(context.emitLine), m_manager(context.manager)
    {
        RenameMeetingDialogHooks hooks;
        // Only the text and saving signals are connected below, so the state after closing has to
        // be printed here by hand. It follows markClosed() so that the line shows the model as
        // closed.
        hooks.close = [this](bool renamed) {
            m_emit(Json{{"closed", renamed}});
            m_model->markClosed();
            printState();
        };
        hooks.toast = [this](const QString &message) { m_emit(Json{{"toast", text(message)}}); };
        m_model = std::make_unique<RenameMeetingDialogModel>(context.api, context.manager, textArg(context.with, "title"),
                                                             textArg(context.with, "meetingId"), std::move(hooks));
        QObject::connect(m_model.get(), &RenameMeetingDialogModel::textChanged, [this] { printState(); });
        QObject::connect(m_model.get(), &RenameMeetingDialogModel::savingChanged, [this] { printState(); });
        printState();
    }

    void event(const Json &) override { throw std::runtime_error("rename-meeting takes calls, not events"); }

    void call(const QString &operation, const Json &step) override
    {
        if (operation == u"setText") {
            m_model->setText(textArg(step, "text"));
        } else if (operation == u"save") {
            // Counted up before run() is called, for the coroutine may complete before spawn() is
            // even entered.
            ++m_running;
            spawn(run(), [this](std::exception_ptr error) {
                --m_running;
                m_emit(Json{{"error", text(describeError(error))}});
            });
        } else {
            throw std::runtime_error("rename-meeting has no operation " + text(operation));
        }
    }

    bool pending() const override { return m_running > 0; }

private:
    // As in the frame dialog, a save that throws is counted down by the handler in call() and
    // never reaches the decrement here.
    QCoro::Task<> run()
    {
        co_await m_model->handleSave();
        --m_running;
    }

    void printState()
    {
        // Looked up anew for every line, so a title changed in the manager shows in the next
        // state. Without a current meeting, or when it has no summary, the title is printed as
        // null and not as an empty text.
        const CalendarMeetingPtr current = m_manager.currentMeeting;
        m_emit(Json{{"state", "RenameMeetingDialog"},
                    {"meetingId", text(m_model->meetingId())},
                    {"text", text(m_model->text())},
                    {"saving", m_model->isSaving()},
                    {"shown", m_model->isShown()},
                    {"currentMeetingTitle", current && current->summary ? Json(text(*current->summary)) : Json()}});
    }

    EmitLine m_emit;
    // A reference to the context's manager, which must therefore outlive this holder.
    MeetingsManager &m_manager;
    std::unique_ptr<RenameMeetingDialogModel> m_model;
    int m_running = 0;
};

} // namespace

std::unique_ptr<DrivenHolder> makeFrameMeetingHolder(DriveContext &context)
{
    return std::make_unique<FrameMeetingHolder>(context);
}

std::unique_ptr<DrivenHolder> makeRenameMeetingHolder(DriveContext &context)
{
    return std::make_unique<RenameMeetingHolder>(context);
}

} // namespace mirel::tools
