// mirel-drive's meeting-details holder: the details screen's view model over the service, with
// ports that print what the screen asks of the outside instead of showing it.
#include "drive_holders.h"

#include "data/events/event_bus.h"
#include "data/repositories/meetings_repository.h"
#include "engine/async.h"
#include "ground/utils/iso_date_time.h"
#include "presentation/meetings/meeting_details_pieces.h"
#include "presentation/meetings/meeting_details_screen.h"

#include <stdexcept>

namespace mirel::tools {

namespace {

// Gives the text as UTF-8, the encoding the JSON lines need.
std::string text(const QString &value) { return value.toStdString(); }

// The session's clock moved to a chosen instant by `tick` {"at"}; timers run on the session's.
class SteppedClock final : public Clock {
public:
    explicit SteppedClock(Clock &base) : m_base(base) {}
    // The offset is added to a base that keeps running. With the base at 10:00, moving to 12:30
    // stores 9000000 ms, and five seconds later this returns 12:30:05.
    QDateTime now() const override { return m_base.now().addMSecs(m_offsetMs); }
    std::unique_ptr<ClockTimer> schedule(std::chrono::milliseconds interval, bool repeat,
                                         std::function<void()> callback) override
    {
        // The interval is passed on unchanged, so moving the clock by two hours does not bring a
        // waiting timer any nearer.
        return m_base.schedule(interval, repeat, std::move(callback));
    }
    // Measured from the base and not from the moved time, so a second move replaces the first
    // instead of adding to it. An earlier instant gives a negative offset, which works as well.
    void moveTo(const QDateTime &at) { m_offsetMs = m_base.now().msecsTo(at); }

private:
    Clock &m_base;
    qint64 m_offsetMs = 0;
};

// Read in both directions, by optionNamed() and optionName(), so a script chooses an option by the
// same name that the lines print.
const std::pair<const char *, MeetingCardOption> kOptions[] = {
    {"editName", MeetingCardOption::editName},       {"addToSpace", MeetingCardOption::addToSpace},
    {"frame", MeetingCardOption::frame},             {"joinMeeting", MeetingCardOption::joinMeeting},
    {"attachFile", MeetingCardOption::attachFile},   {"deleteMeeting", MeetingCardOption::deleteMeeting},
};

MeetingCardOption optionNamed(const std::string &name)
{
    // Compares the characters, as name is a std::string, and case counts: "editname" is not found.
    for (const auto &[key, option] : kOptions)
        if (name == key)
            return option;
    throw std::runtime_error("meeting-details has no option " + name);
}

std::string optionName(MeetingCardOption option)
{
    for (const auto &[key, value] : kOptions)
        if (value == option)
            return key;
    // Reached by an option without a row in kOptions. It can still be listed in a line as "?", but
    // a script cannot choose it.
    return "?";
}

Json textList(const QStringList &list)
{
    // Starts as an array so that an empty list prints as [] and not as null.
    Json out = Json::array();
    for (const QString &item : list)
        out.push_back(text(item));
    return out;
}

// Construction: `meetingId`, or `meeting` (a meeting object as the service sends it).
// Calls: open (loads the whole record by id and shows the screen for it, as a list opens the
// page), fetch (the screen's own reload), tick {"at"?: ISO date-time: the clock moved there first} (a rebuild),
// joinState, join (the button), menu {"option", "confirm"?: true, "renameTo"?, "frameSaved"?: true}
// (the option as chosen in the options sheet), participants.
// Lines: the screen's state at each rebuild, and {"port": ...} for what it asks of the outside.
class MeetingDetailsHolder : public DrivenHolder {
public:
    // The session's clock is used when there is one, else the holder's own SystemClock. Members
    // are built in the order of their declaration, so m_fallbackClock already exists when m_clock
    // takes a reference to it.
    explicit MeetingDetailsHolder(DriveContext &context)
        : m_emit(context.emitLine)
        , m_manager(context.manager)
        , m_repository(context.apiClient())
        , m_clock(context.clock ? *context.clock : m_fallbackClock)
    {
        // "meeting" wins when both keys are given. With "meetingId" alone the screen starts from a
        // record that holds just the id, and the rest comes with a later `open` or `fetch`.
        CalendarMeetingPtr meeting;
        if (context.with.contains("meeting"))
            meeting = CalendarMeetingDo::fromJson(context.with["meeting"]);
        else if (context.with.contains("meetingId") && context.with["meetingId"].is_string()) {
            meeting = std::make_shared<CalendarMeetingDo>();
            meeting->id = QString::fromStdString(context.with["meetingId"].get<std::string>());
        } else {
            throw std::runtime_error("meeting-details needs \"meetingId\" or \"meeting\"");
        }
        showScreen(meeting);
    }

    void event(const Json &) override { throw std::runtime_error("meeting-details takes calls, not events"); }

    void call(const QString &operation, const Json &step) override
    {
        if (operation == u"open")
            return run(open());
        if (operation == u"fetch")
            return run(m_screen->fetchMeetingDetail());
        if (operation == u"tick") {
            // The clock moves before the rebuild, so that what the screen works out from the time
            // already uses the new instant.
            if (step.contains("at"))
                m_clock.moveTo(dateArgument(step, "at"));
            return m_screen->rebuild();
        }
        // Reads the screen as it stands, without a rebuild, so builtAt shows which moment the
        // answer belongs to.
        if (operation == u"joinState")
            return m_emit(Json{{"joinEnabled", m_screen->joinEnabled()}, {"builtAt", text(isoText(m_screen->builtAt()))}});
        if (operation == u"join")
            return m_screen->join();
        if (operation == u"participants")
            return m_screen->showParticipants();
        if (operation == u"menu") {
            if (!step.contains("option") || !step["option"].is_string())
                throw std::runtime_error("menu needs \"option\"");
            // The answers are stored before the menu runs, because the ports read them while
            // runMoreMenu() is under way. Without further keys, a deletion is confirmed and a
            // frame counts as saved, but a rename is declined since its text is empty. An unknown
            // option throws here, before anything starts.
            m_choice = optionNamed(step["option"].get<std::string>());
            m_confirm = step.value("confirm", true);
            m_frameSaved = step.value("frameSaved", true);
            m_renameTo = QString::fromStdString(step.value("renameTo", std::string()));
            return run(m_screen->runMoreMenu());
        }
        throw std::runtime_error("meeting-details has no operation " + text(operation));
    }

    bool pending() const override { return m_running > 0; }

private:
    // Used for the first screen and again by open(), where the new screen replaces the old one.
    // The repository, clock, bus and manager are shared by both.
    void showScreen(CalendarMeetingPtr meeting)
    {
        m_screen = std::make_unique<MeetingDetailsScreen>(meeting, m_repository, m_clock, m_bus, m_manager, ports(),
                                                          [this](std::exception_ptr error) {
                                                              m_emit(Json{{"error", text(describeError(error))}});
                                                          });
        // Belongs to this one screen, so each new screen needs its own connection. The line after
        // it prints the state the screen was built with.
        QObject::connect(m_screen.get(), &MeetingDetailsScreen::rebuilt, [this] { m_emit(stateLine()); });
        m_emit(stateLine());
    }

    // What a list does before it opens the page: the whole record, loaded by id.
    QCoro::Task<> open()
    {
        // A record without an id gives an empty string, which is passed to the repository as it
        // is.
        const QString id = m_screen->meeting()->id.value_or(QString());
        // If the load fails, the exception leaves here for run()'s error handler, showScreen() is
        // not reached and the current screen stays.
        CalendarMeetingPtr meeting = co_await m_repository.fetchMeetingDetail(id);
        showScreen(meeting);
    }

    void run(QCoro::Task<> task)
    {
        // Counted before the task is spawned, as the task may finish within spawn() itself. Each
        // task is taken off once: finish() does it on success and the error handler on failure, so
        // one task moves the count from 0 to 1 and back.
        ++m_running;
        spawn(finish(std::move(task)), [this](std::exception_ptr error) {
            --m_running;
            m_emit(Json{{"error", text(describeError(error))}});
        });
    }
    // Takes the task by value so that it lives in this coroutine until it is done. When the await
    // throws, the decrement below is skipped, which is why the error handler has its own.
    QCoro::Task<> finish(QCoro::Task<> task)
    {
        co_await std::move(task);
        --m_running;
    }

    Json stateLine() const
    {
        // Worked out anew from the meeting for each line, so a summary or other field changed in
        // place is picked up without any cache to refresh.
        const MeetingDetailsInfo info = meetingDetailsInfo(*m_screen->meeting());
        const ParticipantsStack stack = participantsStack(info.attendees);
        Json out = Json::object();
        out["state"] = "MeetingDetailsScreen";
        out["builtAt"] = text(isoText(m_screen->builtAt()));
        out["title"] = text(m_screen->title());
        out["joinEnabled"] = m_screen->joinEnabled();
        out["agendaBody"] = text(m_screen->agendaBody());
        out["platform"] = text(info.platform);
        out["dateText"] = text(info.dateText);
        out["timeText"] = text(info.timeText);
        out["showFrame"] = info.showFrame;
        out["owner"] = text(info.owner);
        out["attendees"] = textList(info.attendees);
        // The avatars and the overflow count come from the same attendee list that is printed in
        // full above, so the two can be compared in one line.
        out["avatars"] = textList(stack.initials);
        out["overflow"] = stack.overflow;
        return out;
    }

    // The ports that return a task answer from the stored choices without awaiting anything, and
    // the others only print. All capture this, which is valid because the holder owns the screen.
    MeetingDetailsPorts ports()
    {
        MeetingDetailsPorts p;
        p.showOptions = [this](QSet<MeetingCardOption> disabled,
                               QList<MeetingCardOption> shown) -> QCoro::Task<std::optional<MeetingCardOption>> {
            Json shownJson = Json::array();
            Json disabledJson = Json::array();
            // Only disabled options that are also shown get listed, in the order of the sheet.
            // With editName and frame shown, and frame and joinMeeting disabled, the line has
            // ["frame"].
            for (MeetingCardOption option : shown) {
                shownJson.push_back(optionName(option));
                if (disabled.contains(option))
                    disabledJson.push_back(optionName(option));
            }
            m_emit(Json{{"port", "optionsSheet"}, {"shown", shownJson}, {"disabled", disabledJson},
                        {"chosen", m_choice ? optionName(*m_choice) : "none"}});
            // Returned without a check against the shown and disabled lists, so the screen gets
            // the script's choice as it was given.
            co_return m_choice;
        };
        p.rename = [this](QString title, QString id) -> QCoro::Task<bool> {
            m_emit(Json{{"port", "rename"}, {"title", text(title)}, {"meetingId", text(id)}});
            // An empty new name stands for a cancelled dialog. Otherwise the name is written into
            // the screen's own meeting before true is returned, so the screen finds it there when
            // it goes on.
            const bool renamed = !m_renameTo.isEmpty();
            if (renamed)
                m_screen->meeting()->summary = m_renameTo;
            co_return renamed;
        };
        p.frame = [this](CalendarMeetingPtr meeting) -> QCoro::Task<bool> {
            m_emit(Json{{"port", "frame"}, {"meetingId", text(meeting->id.value_or(QString()))}});
            co_return m_frameSaved;
        };
        p.confirmDelete = [this]() -> QCoro::Task<bool> {
            m_emit(Json{{"port", "confirmDelete"}, {"answer", m_confirm}});
            co_return m_confirm;
        };
        p.pickSpace = [this](CalendarMeetingPtr) -> QCoro::Task<std::optional<QString>> {
            m_emit(Json{{"port", "addToSpaceSheet"}});
            // Answers as if the sheet was closed without a choice, so this port never names a
            // space.
            co_return std::nullopt;
        };
        p.toast = [this](const QString &message) { m_emit(Json{{"port", "toast"}, {"message", text(message)}}); };
        p.openUrl = [this](const QUrl &url) { m_emit(Json{{"port", "openUrl"}, {"url", text(url.toString())}}); };
        p.showParticipants = [this](const QStringList &people) {
            Json rows = Json::array();
            for (const QVariant &row : participantSheetRows(people)) {
                const QVariantMap m = row.toMap();
                // A key missing from the row prints as an empty string, since value() then gives
                // an invalid QVariant.
                rows.push_back(Json{{"initial", text(m.value("initial").toString())},
                                    {"name", text(m.value("name").toString())},
                                    {"text", text(m.value("text").toString())}});
            }
            m_emit(Json{{"port", "participantsSheet"}, {"rows", rows}});
        };
        // Prints the request and leaves m_screen in place, so later calls still have a screen to
        // work on.
        p.pop = [this] { m_emit(Json{{"port", "pop"}}); };
        return p;
    }

    EmitLine m_emit;
    MeetingsManager &m_manager;
    // The repository, clocks and bus stand before m_screen, so the screen that uses them is
    // destroyed first.
    MeetingsRepositoryImpl m_repository;
    SystemClock m_fallbackClock;
    SteppedClock m_clock;
    EventBus m_bus;
    std::unique_ptr<MeetingDetailsScreen> m_screen;
    int m_running = 0;
    // The script's answers for the menu, set anew by each `menu` call and read by the ports.
    std::optional<MeetingCardOption> m_choice;
    bool m_confirm = true;
    bool m_frameSaved = true;
    QString m_renameTo;
};

} // namespace

std::unique_ptr<DrivenHolder> makeMeetingDetailsHolder(DriveContext &context)
{
    return std::make_unique<MeetingDetailsHolder>(context);
}

} // namespace mirel::tools
