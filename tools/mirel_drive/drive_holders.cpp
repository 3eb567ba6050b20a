/*
 * Holds the table of state holders the tool can drive, the two holders built in place (the day
 * sync and the meetings list), and the JSON helpers for their input and output. A row's make
 * function builds a holder over the drive context. Steps then reach it through event() or call(),
 * which check the step, start the work and return. Results come back later through Qt signals and
 * callbacks, each turned into one JSON line for emitLine. pending() tells whether started work is
 * still running. Bad steps throw at once, while failures of running work become an "error" line.
 */
#include "drive_holders.h"
#include "holder_captions.h"
#include "holder_upsearch.h"
#include "holder_dialogs.h"
#include "holder_add_to_space.h"
#include "holder_documents.h"
#include "holder_insights.h"
#include "holder_joinadd.h"
#include "holder_live_pages.h"
#include "holder_more_meetings.h"
#include "holder_recording.h"
#include "holder_spaces_blocs.h"

#include "ground/utils/iso_date_time.h"
#include "engine/async.h"
#include "data/events/event_bus.h"
#include <QMetaEnum>
#include <algorithm>
#include "data/repositories/meetings_repository.h"
#include "presentation/meetings/home_data_sync_service.h"
#include "presentation/meetings/meetings_bloc.h"

#include <stdexcept>

namespace mirel::tools {

QString textArgument(const Json &step, const char *key)
{
    const auto it = step.find(key);
    // An empty text passes; only a missing key or a value of another type, null included, is
    // refused.
    if (it == step.end() || !it->is_string())
        throw std::runtime_error(std::string("\"") + key + "\" must be a text");
    return QString::fromStdString(it->get<std::string>());
}

namespace {

// The day sync of the meetings screen. Construction: `selectedDate` (default now). Calls:
// syncMeetingsShowAll with `day`. Lines: each publication, and the loading and error callbacks.
class DaySyncHolder : public DrivenHolder {
public:
    // The emit function is copied into the holder, because the callbacks below use it long after
    // the constructor has returned.
    explicit DaySyncHolder(DriveContext &context) : m_emit(context.emitLine)
    {
        const QDateTime selected =
            context.with.contains("selectedDate") ? dateArgument(context.with, "selectedDate") : context.api.now();
        m_sync = std::make_unique<HomeDataSyncService>(
            context.api, context.manager, [this](bool on) { m_emit(Json{{"onLoading", on}}); }, selected);
        // Connected before any call can start a sync, so the first publication is not missed. The
        // signal carries no data here; the handler reads the published data back from the service.
        QObject::connect(m_sync.get(), &HomeDataSyncService::published,
                         [this] { m_emit(uiDataJson(m_sync->publishedData())); });
    }

    void event(const Json &) override { throw std::runtime_error("day-sync takes no events"); }

    void call(const QString &operation, const Json &step) override
    {
        if (operation != QLatin1String("syncMeetingsShowAll"))
            throw std::runtime_error("day-sync has no operation " + text(operation));
        // The day stays set on the service, so a later call without "day" syncs the same day
        // again. An unreadable date throws here, before the count below is raised, and so leaves
        // pending() unaffected.
        if (step.contains("day"))
            m_sync->selectedDate = dateArgument(step, "day");
        // Raised before the coroutine starts, since it may finish without ever suspending. Each
        // call lowers the count once: at the end of run() when it succeeds, or in the error
        // handler when it throws.
        ++m_running;
        spawn(run(), [this](std::exception_ptr error) {
            --m_running;
            m_emit(Json{{"error", text(describeError(error))}});
        });
    }

    // The service's own loading flag is asked as well, so loading that this holder did not count
    // still keeps it pending.
    bool pending() const override { return m_running > 0 || m_sync->isLoading(); }

private:
    QCoro::Task<> run()
    {
        // An exception from the sync leaves the coroutine here and skips the line below; the
        // handler given to spawn() then lowers the count instead. A failure the sync reports as a
        // message arrives as an "onError" line and does not end the coroutine by itself.
        co_await m_sync->syncMeetingsShowAll([this](const QString &message) { m_emit(Json{{"onError", text(message)}}); });
        --m_running;
    }

    EmitLine m_emit;
    std::unique_ptr<HomeDataSyncService> m_sync;
    int m_running = 0;
};

Json meetingsJson(const MeetingList &meetings)
{
    Json out = Json::array();
    // A null meeting is written as JSON null rather than left out, so the array keeps the length
    // and positions of the list.
    for (const CalendarMeetingPtr &meeting : meetings)
        out.push_back(meeting ? meeting->keptFields() : Json());
    return out;
}

// An absent value becomes JSON null, so its key still appears in the state line and can be told
// from an empty text.
Json optionalText(const std::optional<QString> &value) { return value ? Json(text(*value)) : Json(); }

Json dateText(const std::optional<QDate> &day) { return day ? Json(text(day->toString(Qt::ISODate))) : Json(); }

Json dateTimeText(const std::optional<QDateTime> &at)
{
    return at ? Json(text(at->toString(Qt::ISODateWithMs))) : Json();
}

// E must be registered with Qt's meta-object system (Q_ENUM or Q_ENUM_NS), or fromType does not
// compile. A value without a named key gives an empty text.
template <class E>
Json enumText(E value)
{
    return text(QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(int(value))));
}

// The meetings list bloc's state, fields by name, meetings as their JSON records.
Json meetingsStateJson(const MeetingsState &s)
{
    Json out = Json::object();
    out["state"] = "MeetingsState";
    out["status"] = enumText(s.status);
    out["meetingsError"] = optionalText(s.meetingsError);
    out["ongoingMeetings"] = meetingsJson(s.ongoingMeetings);
    out["upcomingMeetings"] = meetingsJson(s.upcomingMeetings);
    out["recentMeetings"] = meetingsJson(s.recentMeetings);
    out["searchQuery"] = text(s.searchQuery);
    out["searchResults"] = meetingsJson(s.searchResults);
    out["searchStatus"] = enumText(s.searchStatus);
    out["completedSearchQuery"] = text(s.completedSearchQuery);
    out["selectedDay"] = dateText(s.selectedDay);
    // Copied into a list and sorted, so that equal states print the same line whatever order the
    // container yields its days in.
    QList<QDate> days(s.meetingDates.begin(), s.meetingDates.end());
    std::sort(days.begin(), days.end());
    Json dayTexts = Json::array();
    for (const QDate &day : days)
        dayTexts.push_back(text(day.toString(Qt::ISODate)));
    out["meetingDates"] = dayTexts;
    out["recentPage"] = s.recentPage;
    out["hasMoreRecent"] = s.hasMoreRecent;
    out["isLoadingMoreRecent"] = s.isLoadingMoreRecent;
    out["isSelectionMode"] = s.isSelectionMode;
    // Sorted for the same reason as the dates; the order in which meetings were selected does not
    // show.
    QStringList selected(s.selectedMeetingIds.begin(), s.selectedMeetingIds.end());
    selected.sort();
    Json ids = Json::array();
    for (const QString &id : selected)
        ids.push_back(text(id));
    out["selectedMeetingIds"] = ids;
    out["activeRecordingSessionId"] = optionalText(s.activeRecordingSessionId);
    out["recordingStartTime"] = dateTimeText(s.recordingStartTime);
    out["isOnline"] = s.isOnline;
    // Null means nothing has been cached, while an empty array means an empty list was cached. The
    // next two fields follow the same rule.
    out["cachedOngoing"] = s.cachedOngoing ? meetingsJson(*s.cachedOngoing) : Json();
    out["cachedUpcoming"] = s.cachedUpcoming ? meetingsJson(*s.cachedUpcoming) : Json();
    out["cachedRecent"] = s.cachedRecent ? meetingsJson(*s.cachedRecent) : Json();
    out["cachedRecentPage"] = s.cachedRecentPage;
    out["cachedHasMoreRecent"] = s.cachedHasMoreRecent;
    out["lastFetchTime"] = dateTimeText(s.lastFetchTime);
    out["sort"] = enumText(s.sort);
    out["version"] = s.version;
    return out;
}

QString textField(const Json &step, const char *key)
{
    const auto it = step.find(key);
    if (it == step.end() || !it->is_string())
        throw std::runtime_error(std::string("\"") + key + "\" must be a text");
    return QString::fromStdString(it->get<std::string>());
}

// Only a missing key gives the default. A key that is there must hold a real boolean, so
// {"silent": null} and {"silent": "true"} both throw.
bool boolField(const Json &step, const char *key, bool otherwise)
{
    const auto it = step.find(key);
    if (it == step.end())
        return otherwise;
    if (!it->is_boolean())
        throw std::runtime_error(std::string("\"") + key + "\" must be true or false");
    return it->get<bool>();
}

// An event step of the meetings bloc by its class name and fields.
MeetingsEvent meetingsEventOf(const Json &step)
{
    // The name must match exactly, including case. Fields are read while the event is being built,
    // so a missing or mistyped field throws before the bloc receives anything. Fields an event
    // does not use are ignored.
    const QString name = textField(step, "event");
    if (name == u"MeetingsLoadRequested")
        return MeetingsLoadRequested{boolField(step, "silent", false)};
    if (name == u"MeetingsLoadMoreRecent")
        return MeetingsLoadMoreRecent{};
    // A missing or null "day" is a valid request here and sends the event with no day, unlike the
    // month event below, where the date is required.
    if (name == u"MeetingsDayChanged") {
        const auto it = step.find("day");
        if (it == step.end() || it->is_null())
            return MeetingsDayChanged{std::nullopt};
        // Only the calendar day is kept: "2025-03-05" is read as noon on 5 March and then cut back
        // to 5 March.
        return MeetingsDayChanged{dateArgument(step, "day").date()};
    }
    if (name == u"MeetingsMonthFocused")
        return MeetingsMonthFocused{dateArgument(step, "month").date()};
    if (name == u"MeetingsSearchQueryChanged")
        return MeetingsSearchQueryChanged{textField(step, "query")};
    if (name == u"MeetingsSelectionModeChanged")
        return MeetingsSelectionModeChanged{};
    if (name == u"MeetingsToggleSelection")
        return MeetingsToggleSelection{textField(step, "meetingId")};
    if (name == u"MeetingsRecordingStarted")
        return MeetingsRecordingStarted{};
    if (name == u"MeetingsRecordingStopped")
        return MeetingsRecordingStopped{};
    if (name == u"MeetingsRecordingCancelled")
        return MeetingsRecordingCancelled{};
    if (name == u"MeetingsRecordingDataUpdated")
        return MeetingsRecordingDataUpdated{textField(step, "sessionId"), dateArgument(step, "startTime")};
    // Without "isOnline" the event reports being online, so going offline must be asked for with
    // false.
    if (name == u"MeetingsConnectivityChanged")
        return MeetingsConnectivityChanged{boolField(step, "isOnline", true)};
    if (name == u"MeetingRemovedLocally")
        return MeetingRemovedLocally{textField(step, "meetingId")};
    if (name == u"MeetingsExternalRefreshRequested")
        return MeetingsExternalRefreshRequested{};
    if (name == u"MeetingsMutated")
        return MeetingsMutated{};
    if (name == u"MeetingsSortToggled")
        return MeetingsSortToggled{};
    throw std::runtime_error("meetings has no event " + text(name));
}

// The meetings list bloc. Events: every event class by name with its fields. Lines: each state.
class MeetingsHolder : public DrivenHolder {
public:
    explicit MeetingsHolder(DriveContext &context)
        : m_emit(context.emitLine)
        , m_repository(context.apiClient())
    {
        // The clock is an optional pointer in the context and is dereferenced just below, so its
        // absence has to be caught first.
        if (!context.clock)
            throw std::runtime_error("meetings needs the session's clock");
        // The bloc is built over the repository and the event bus of this holder. Both are
        // declared before m_bloc and are therefore destroyed after it, an order that must survive
        // any reshuffle of the members. The bus is private to this holder, so events of other
        // holders do not arrive through it.
        m_bloc = std::make_unique<MeetingsBloc>(m_repository, m_bus, *context.clock, [this](std::exception_ptr error) {
            m_emit(Json{{"error", text(describeError(error))}});
        });
        QObject::connect(m_bloc.get(), &StateHolderBase::stateChanged,
                         [this] { m_emit(meetingsStateJson(m_bloc->state())); });
    }

    // The step is translated first, so an unknown event throws to the caller and the bloc is left
    // untouched.
    void event(const Json &step) override { m_bloc->add(meetingsEventOf(step)); }

    void call(const QString &operation, const Json &) override
    {
        throw std::runtime_error("meetings has no operation " + text(operation) + " (send events)");
    }

    // Counts the bloc's event handlers that are still running, so several overlapping events keep
    // the holder pending until the last one ends.
    bool pending() const override { return m_bloc->runningHandlers() > 0; }

private:
    EmitLine m_emit;
    MeetingsRepositoryImpl m_repository;
    EventBus m_bus;
    std::unique_ptr<MeetingsBloc> m_bloc;
};

} // namespace

// The table is built on the first call and lives until the program ends, so references to its rows
// stay valid. Names are what a user types and must stay unique. The third value is a JSON array of
// steps kept as text; "[]" means the holder is only built and whatever its constructor starts is
// all that runs. A new holder needs a row here and its make function declared in an included
// header.
const std::vector<HolderRow> &driveHolders()
{
    static const std::vector<HolderRow> rows{
        {"day-sync", [](DriveContext &c) -> std::unique_ptr<DrivenHolder> { return std::make_unique<DaySyncHolder>(c); },
         R"([{"call":"syncMeetingsShowAll"}])"},
        {"meetings", [](DriveContext &c) -> std::unique_ptr<DrivenHolder> { return std::make_unique<MeetingsHolder>(c); },
         R"([{"event":"MeetingsLoadRequested","silent":false}])"},
        {"meeting-details", makeMeetingDetailsHolder, R"([{"call":"open"}])"},
        {"all-upcoming", makeAllUpcomingHolder, "[]"},
        {"search", makeSearchHolder, R"([{"call":"typeQuery","text":"sync"}])"},
        {"frame-meeting", makeFrameMeetingHolder, R"([{"call":"save"}])"},
        {"rename-meeting", makeRenameMeetingHolder, R"([{"call":"save"}])"},
        {"join-settings", makeJoinSettingsHolder, R"([{"call":"done"}])"},
        {"add-by-link", makeAddByLinkHolder, R"([{"call":"submit"}])"},
        {"add-to-space", makeAddToSpaceHolder, R"([{"call":"choose","spaceId":"demo-space-1"},{"call":"submit"}])"},
        {"more-meetings", makeMoreMeetingsHolder, "[]"},
        {"spaces", makeSpacesHolder, R"([{"event":"SpacesFetchRequested"}])"},
        {"space-meetings", makeSpaceMeetingsHolder, R"([{"event":"RecentMeetingFetchRequested","spaceId":"demo-space-1"}])"},
        {"space-detail", makeSpaceDetailHolder, R"([{"event":"FetchSpaceDocumentsRequested","spaceId":"demo-space-1"}])"},
        {"meeting-files", makeMeetingFilesHolder, R"([{"event":"FetchMeetingDocumentsRequested","meetingId":"demo-meeting-1"}])"},
        // The live captions client
        {"captions-client", makeCaptionsClientHolder, R"([{"call":"start"}])"},
        {"meeting-insights", makeMeetingInsightsHolder,
         R"([{"event":"MeetingInsightsFetchRequested","meetingId":"demo-meeting-1"}])"},
        {"solvane", makeSolvaneHolder, R"([{"event":"SolvaneStatusChecked"}])"},
        {"insight-player", makeInsightPlayerHolder, R"([{"wait":1500},{"call":"play"}])"},
        {"voice-note-transcript", makeVoiceNoteTranscriptHolder, "[]"},
        {"audio-upload", makeAudioUploadHolder, "[]"},
        // Transcript, speakers, past conversation, tracker, live socket
        {"transcript", makeTranscriptHolder, "[]"},
        {"edit-speakers", makeEditSpeakersHolder, "[]"},
        {"past-conversation", makePastConversationHolder, "[]"},
        {"agenda-tracker", makeAgendaTrackerHolder, "[]"},
        {"live-socket", makeLiveSocketHolder, "[]"},
    };
    return rows;
}

Json sectionJson(const MeetingSection &section)
{
    Json rows = Json::array();
    for (const MeetingListItemPtr &row : section) {
        // A card shows its meeting's id, and other rows show their header text if they have one. A
        // card without a meeting or id gives "ITEM_CARD " with the trailing space, and a row
        // without header text gives the type name alone.
        QString line = wire::enumName(row->type);
        if (row->type == ListItemType::ITEM_CARD)
            line += u' ' + (row->meeting ? row->meeting->id.value_or(QString()) : QString());
        else if (row->headerText)
            line += u' ' + *row->headerText;
        rows.push_back(text(line));
    }
    return rows;
}

Json uiDataJson(const CalendarMeetingUIData &data)
{
    Json out = Json::object();
    out["state"] = "CalendarMeetingUIData";
    out["servingMode"] = text(wire::enumName(data.servingMode));
    out["ongoingMeetings"] = sectionJson(data.ongoingMeetings);
    out["upcomingMeetings"] = sectionJson(data.upcomingMeetings);
    out["pastMeetings"] = sectionJson(data.pastMeetings);
    return out;
}

QDateTime dateArgument(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw std::runtime_error(std::string("\"") + key + "\" must be a date text");
    const QString value = QString::fromStdString(it->get<std::string>());
    const QDate day = QDate::fromString(value, Qt::ISODate);
    // The length check matters because Qt's ISO date reading also accepts a text that goes on
    // after the day. "2025-03-05" has 10 characters and becomes local noon, while
    // "2025-03-05T09:30:00" has 19 and goes on to the date-time parser; without the check it would
    // lose its 09:30. Ten characters that name no real day, such as "2025-02-30", also fall
    // through to that parser.
    if (day.isValid() && value.size() == 10)
        return QDateTime(day, QTime(12, 0));
    if (auto parsed = parseIsoDateTime(value))
        return *parsed;
    throw std::runtime_error(std::string("\"") + key + "\" is not a date: " + text(value));
}

} // namespace mirel::tools
