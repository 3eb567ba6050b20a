/*
 * Drives the view model of the full meetings page from JSON steps and reports the page as JSON
 * lines. A step reaches call(), which hands it to the view model and returns without a result. The
 * view model's changed signal merely sets a dirty flag, and a short repeating timer prints the
 * page once the flag is set and the view model is no longer busy. pending() reads the same two
 * conditions, so it turns false only after the last change has been printed.
 */
#include "holder_more_meetings.h"

#include "data/controllers/recording_slots.h"
#include "data/events/event_bus.h"
#include "data/services/recording/connectivity_monitor.h"
#include "presentation/meetings/more_meetings_view_model.h"

#include <stdexcept>

namespace mirel::tools {

namespace {


// The kind name comes from the row's own variant map, while the other values are read straight
// from the row, so the output depends on the map for one key only. Keys differ by kind, and "pill"
// and "showAll" are left out entirely when they don't apply, instead of being printed as false or
// empty.
Json rowJson(const MoreMeetingsRow &row)
{
    const QVariantMap map = row.toVariantMap(QDateTime::currentDateTime());
    Json out{{"kind", text(map.value("kind").toString())}};
    switch (row.kind) {
    case MoreMeetingsRowKind::card:
        // A card row must carry a meeting. A meeting that has no id yet prints as an empty text,
        // so the key is present either way.
        out["id"] = text(row.meeting->id.value_or(QString()));
        out["type"] = text(wire::enumName(row.cardType));
        out["selectable"] = row.selectable;
        out["selected"] = row.selected;
        out["tappable"] = row.tappable;
        break;
    case MoreMeetingsRowKind::spacer:
        out["height"] = row.height;
        break;
    case MoreMeetingsRowKind::shimmer:
        out["rows"] = row.shimmerRows;
        break;
    case MoreMeetingsRowKind::sectionHeader:
        out["text"] = text(row.text);
        if (row.selectPill)
            out["pill"] = text(row.pillText);
        if (row.showAll)
            out["showAll"] = true;
        break;
    case MoreMeetingsRowKind::recordingCard:
        out["title"] = text(row.text);
        out["elapsed"] = text(row.elapsedText);
        break;
    // Kinds without a case of their own still print their kind, plus the text if there is one, so
    // a new kind shows up in the output without a change here.
    default:
        if (!row.text.isEmpty())
            out["text"] = text(row.text);
        break;
    }
    return out;
}

// The full meetings page's view model, started on construction. Calls: refresh, searchChanged
// {text}, dayChanged {day, "yyyy-MM-dd"; absent clears}, monthFocused {month}, loadMore,
// selectionMode {on}, toggle {id}, remove {id}. Lines: the page ({"state": "MoreMeetings", flags,
// rows}) each time it settles after a change.
class MoreMeetingsHolder : public DrivenHolder {
public:
    // The monitor's probe answers true at once without touching the network. It captures nothing,
    // so the coroutine doesn't depend on the lambda object staying alive.
    explicit MoreMeetingsHolder(DriveContext &context)
        : m_emit(context.emitLine), m_monitor([]() -> QCoro::Task<bool> { co_return true; })
    {
        // Must come before the dependencies are built, because they dereference the clock.
        if (!context.clock)
            throw std::runtime_error("more-meetings needs a clock");
        MoreMeetingsDeps deps{context.api, context.manager, m_bus, *context.clock, m_slots, m_monitor, m_lifecycle, {}};
        MoreMeetingsPorts ports;
        // Opening a meeting has no page to go to here, so it becomes a line of its own, such as
        // {"port": "openMeeting", "id": "m1"}. The second argument is ignored.
        ports.openMeeting = [this](CalendarMeetingPtr meeting, bool) {
            m_emit(Json{{"port", "openMeeting"}, {"id", text(meeting->id.value_or(QString()))}});
        };
        m_vm = std::make_unique<MoreMeetingsViewModel>(std::move(deps), std::move(ports));
        QObject::connect(m_vm.get(), &MoreMeetingsViewModel::changed, m_vm.get(), [this] { m_dirty = true; });
        // The signal and the timer are connected before start(), so changes raised inside start()
        // are already noted.
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { flush(); });
        m_timer.start();
        m_vm->start();
    }

    void event(const Json &) override { throw std::runtime_error("more-meetings takes no events (use calls)"); }

    // Arguments are read before the view model is called, so a step with a bad argument throws and
    // leaves the page as it was.
    void call(const QString &operation, const Json &step) override
    {
        if (operation == u"refresh") {
            m_vm->refresh();
        } else if (operation == u"searchChanged") {
            m_vm->searchChanged(textArgument(step, "text"));
        } else if (operation == u"dayChanged") {
            m_vm->changeDay(step.contains("day") ? std::optional<QDate>(dateArgument(step, "day").date())
                                                 : std::nullopt);
        } else if (operation == u"monthFocused") {
            m_vm->monthFocused(dateArgument(step, "month").date());
        } else if (operation == u"loadMore") {
            m_vm->scrolledNearEnd();
        } else if (operation == u"selectionMode") {
            // Strictly a JSON boolean: a missing "on", 1 or "true" all throw instead of being
            // converted.
            const auto it = step.find("on");
            if (it == step.end() || !it->is_boolean())
                throw std::runtime_error("\"on\" must be true or false");
            m_vm->setSelectionMode(it->get<bool>());
        } else if (operation == u"toggle") {
            m_vm->toggleSelection(textArgument(step, "id"));
        } else if (operation == u"remove") {
            m_vm->removeMeetingLocallyById(textArgument(step, "id"));
        } else {
            throw std::runtime_error("more-meetings has no operation " + text(operation));
        }
    }

    // The dirty flag counts too, since work can be finished while its line still waits for the
    // next timer tick.
    bool pending() const override { return m_vm->isBusy() || m_dirty; }

private:
    // One line per settled change, not one per redraw.
    void flush()
    {
        // A change made while the view model is busy keeps its flag and is printed later. With
        // changes at 2, 4 and 7 ms and work that ends at 25 ms, the ticks at 10 and 20 ms print
        // nothing and the one at 30 ms prints a single line.
        if (!m_dirty || m_vm->isBusy())
            return;
        // Cleared before the state is read, so a change signalled from here on asks for another
        // line and isn't lost.
        m_dirty = false;
        const MoreMeetingsState &s = m_vm->state();
        Json rows = Json::array();
        for (const MoreMeetingsRow &row : m_vm->rows())
            rows.push_back(rowJson(row));
        // "selected" and "meetingDays" are counts, not lists. An absent day or error prints as
        // null, which keeps it apart from an empty text.
        m_emit(Json{{"state", "MoreMeetings"},
                    {"query", text(s.query)},
                    {"completedQuery", text(s.completedQuery)},
                    {"selectedDay", s.selectedDay ? Json(text(s.selectedDay->toString(Qt::ISODate))) : Json()},
                    {"recentPage", s.recentPage},
                    {"hasMoreRecent", s.hasMoreRecent},
                    {"selected", int(s.selectedIds.size())},
                    {"error", s.error ? Json(text(*s.error)) : Json()},
                    {"meetingDays", int(s.meetingDates.size())},
                    {"rows", rows}});
    }

    EmitLine m_emit;
    EventBus m_bus;
    RecordingSlots m_slots;
    ConnectivityMonitor m_monitor;
    ManualAppLifecycleSource m_lifecycle;
    std::unique_ptr<MoreMeetingsViewModel> m_vm;
    // Declared after the view model and so destroyed before it, which means no tick can reach a
    // view model that is already gone.
    QTimer m_timer;
    // Starts true so that the first settled page is printed even if start() signals no change.
    bool m_dirty = true;
};

} // namespace

std::unique_ptr<DrivenHolder> makeMoreMeetingsHolder(DriveContext &context)
{
    return std::make_unique<MoreMeetingsHolder>(context);
}

} // namespace mirel::tools
