/*
 * Builds the service requests for meetings, agendas, notes, insights and recordings, and turns the
 * answers into records. A request is filled in a fixed order: the ids it concerns, then the query,
 * then a JSON body. The coroutine functions await sendRequest and judge the answer themselves,
 * while the callback functions hand sendThenCall a reader for good answers and a converter for
 * failed ones. What a failure looks like therefore depends on the function: an empty value plus
 * onError, a null, an empty optional, false, or the raw answer. Nothing is kept between calls;
 * updateMeetingTitle alone also writes to the local store.
 */
#include "data/datasource/remote/meeting_api.h"

#include "data/repositories/meetings_repository.h"

#include "ground/utils/date_utils.h"
#include "ground/utils/network_log.h"
#include "ground/utils/text_utils.h"
#include "ground/utils/validators.h"

#include <algorithm>

namespace mirel {

namespace {
using enum URLCommon;

// Starts from an explicit array so that an empty list is sent as [] and not as null.
Json textArray(const QStringList &texts)
{
    Json out = Json::array();
    for (const QString &t : texts)
        out.push_back(t.toStdString());
    return out;
}

// Stands in for a page that failed to load. It keeps the requested number, so a failed request for
// page 3 gives page 3 with totalPages 0.
Meetings emptyPage(int page)
{
    Meetings m;
    m.page = page;
    m.totalPages = 0;
    return m;
}

QString number(int n) { return QString::number(n); }

// The three failure converters given to sendThenCall. Which one fits depends on the callback's
// type: a null pointer for a meeting, an empty optional for optional results, and the answer
// itself for RecordOrFailure, so that the caller can still read why the request failed.
constexpr auto failedWithNull = [](const RestCallback &) { return nullptr; };
constexpr auto failedWithNothing = [](const RestCallback &) { return std::nullopt; };
constexpr auto failedWithAnswer = [](const RestCallback &answer) { return answer; };
} // namespace

// Shared by the ongoing and the past loader; the paged loaders read their answers through
// Meetings::fromJson instead.
QList<CalendarMeetingPtr> _parseCalendarMeetings(const Json &answer)
{
    // An answer without a list fails as the record reader reports it (with its path); a list is
    // read by the repository's list reader, which keeps every row it can read (one meeting with
    // an unreadable start or end keeps the text; a row it cannot read at all is left out).
    const auto list = answer.is_object() ? answer.find("meetings") : answer.end();
    if (!answer.is_object() || list == answer.end() || !list->is_array())
        return wire::JsonReader(answer).objects("meetings", &CalendarMeetingDo::read);
    return readMeetingList(answer);
}

// ---- list loaders ----

QCoro::Task<QList<CalendarMeetingPtr>> requestOnGoingMeetings(ApiContext api, ErrorCallback onError)
{
    const RestCallback answer = co_await sendRequest(api, URL_GET_ONGOING_MEETING);
    // The error callback is optional, so it is tested before use. The returned list is empty both
    // when the request fails and when no meeting is running; onError is what tells the two apart.
    if (!answer.success) {
        if (onError)
            onError(_formatRestError(QStringLiteral("Failed to load ongoing meetings"), answer));
        co_return {};
    }
    co_return _parseCalendarMeetings(answer.data);
}

// Both paging values go out as text in the query. On failure the caller still gets a Meetings
// value for the page it asked for, so paging code needs no separate error branch.
QCoro::Task<Meetings> requestUpcomingMeetingsPage(ApiContext api, ErrorCallback onError, int limit, int page)
{
    RestCallRequest request{{}, {{"page", number(page)}, {"limit", number(limit)}}};
    const RestCallback answer =
        co_await sendRequest(api, URL_GET_UPCOMING_MEETINGS, std::move(request));
    if (!answer.success) {
        if (onError)
            onError(_formatRestError(QStringLiteral("Failed to load upcoming meetings"), answer));
        co_return emptyPage(page);
    }
    co_return Meetings::fromJson(answer.data);
}

// Works like the upcoming loader, except that the page size is fixed at 20 here and the caller
// cannot choose it.
QCoro::Task<Meetings> requestRecentMeetingsPage(ApiContext api, ErrorCallback onError, int page)
{
    RestCallRequest request{{}, {{"page", number(page)}, {"limit", "20"}}};
    const RestCallback answer =
        co_await sendRequest(api, URL_GET_RECENT_MEETINGS, std::move(request));
    if (!answer.success) {
        if (onError)
            onError(_formatRestError(QStringLiteral("Failed to load recent meetings"), answer));
        co_return emptyPage(page);
    }
    co_return Meetings::fromJson(answer.data);
}

// Sends just the filters that are set, plus the order, which has a default and so goes out each
// time. With a limit of 10 and nothing else given, the query is limit=10, order=desc. Mind the
// parameter order: the end date comes before the start date and both have the same type, so
// swapped arguments still compile.
QCoro::Task<QList<CalendarMeetingPtr>> requestPastMeetingsPage(ApiContext api, ErrorCallback onError,
                                                               std::optional<QString> endDateText,
                                                               std::optional<QString> startDateText,
                                                               PastMeetingsOptions options)
{
    Params query;
    if (startDateText)
        query.append({"start_date", *startDateText});
    if (endDateText)
        query.append({"end_date", *endDateText});
    if (options.page)
        query.append({"page", number(*options.page)});
    if (options.limit)
        query.append({"limit", number(*options.limit)});
    query.append({"order", options.order});
    RestCallRequest request{{}, query};
    const RestCallback answer = co_await sendRequest(api, URL_CALENDAR_MEETINGS, std::move(request));
    // The tests run from left to right: the lookup by key is reached only once the answer is known
    // to be an object that has the key.
    const bool hasMeetings = answer.data.is_object() && answer.data.contains("meetings")
        && !answer.data["meetings"].is_null();
    // A successful answer whose list is missing or null counts as a failure here and reaches
    // onError. An empty list does not: it passes on and gives an empty result without an error.
    if (!answer.success || !hasMeetings) {
        if (onError)
            onError(_formatRestError(QStringLiteral("Failed to load past meetings"), answer));
        co_return {};
    }
    co_return _parseCalendarMeetings(answer.data);
}

// ---- meetings ----

void requestMeetingInfo(ApiContext api, QString meetingId, Callback<CalendarMeetingPtr> callback)
{
    // A failed request reaches the callback as a null pointer, so the callback has to test it
    // before use.
    sendThenCall<CalendarMeetingPtr>(api, URL_GET_MEETING_INFO, {{{"meeting_id", meetingId}}}, std::move(callback),
                                     &readAnswer<CalendarMeetingDo>, failedWithNull);
}

void searchMeetings(ApiContext api, Callback<RecordOrFailure<SearchMeetingResponse>> callback, QString searchTerm)
{
    // The search term travels in the query, and no ids are given. On failure the callback receives
    // the answer itself instead of a result.
    sendThenCall<RecordOrFailure<SearchMeetingResponse>>(api, URL_GET_SEARCH_MEETINGS,
                                                         {{}, {{"searchTerm", searchTerm}}}, std::move(callback),
                                                         &readAnswer<SearchMeetingResponse>, failedWithAnswer);
}

void requestDeleteMeeting(ApiContext api, QString meetingId, Callback<bool> callback)
{
    // Only the success flag is passed on; whatever the answer's body holds is ignored.
    sendThen(api, URL_DELETE_MEETING, {{{"meeting_id", meetingId}}},
             [callback = std::move(callback)](const RestCallback &answer) { callback(answer.success); });
}

QString getMeetingType(const QString &meetingLink)
{
    if (isValidGoogleLink(meetingLink))
        return QStringLiteral("googlemeet");
    if (isValidTeamsLink(meetingLink))
        return QStringLiteral("teams");
    if (isValidZoomLink(meetingLink))
        return QStringLiteral("zoom");
    // A link that no validator accepts gives an empty text. requestAdHocCreateMeeting sends that
    // on as the meeting type and does not refuse the link.
    return {};
}

// Creates a meeting from a bare link. The event id is generated anew for each call, so calling
// twice with the same link sends two different events.
void requestAdHocCreateMeeting(ApiContext api, QString meetingLink, Callback<bool> callback,
                               std::optional<QDateTime> startTime)
{
    // Formatted once and used for both start and end, so the two fields carry the same instant:
    // the given start time, or the api clock's present time when there is none.
    const std::string when = formatToUtcIso(startTime.value_or(api.now())).toStdString();
    Json body = Json::object();
    body["event_id"] = generateRandomId().toStdString();
    body["meeting_type"] = getMeetingType(meetingLink).toStdString();
    body["meeting_link"] = meetingLink.toStdString();
    body["start_time"] = when;
    body["end_time"] = when;
    body["title"] = "New Meeting";
    sendThen(api, URL_CREATE_MEETING, {{}, {}, std::move(body)},
             [callback = std::move(callback)](const RestCallback &answer) { callback(answer.success); });
}

// Returns whether the service accepted the title. The result does not depend on the local copy:
// once the request has succeeded it is true, even if the answer cannot be read as a meeting or
// there is no store.
QCoro::Task<bool> updateMeetingTitle(ApiContext api, QString meetingId, QString title)
{
    Json body = Json::object();
    body["title"] = title.toStdString();
    RestCallRequest request{{{"meeting_id", meetingId}}, {}, body};
    const RestCallback answer = co_await sendRequest(api, URL_UPDATE_MEETING, std::move(request));
    if (!answer.success)
        co_return false;
    // The local copy is updated without waiting; an answer that is not a meeting is left alone.
    if (auto meeting = wire::tryRead([&] { return CalendarMeetingDo::fromJson(answer.data); }); meeting && api.store) {
        // The store update runs on after this function has returned, so its errors cannot reach
        // the caller. They go to the api's handler for uncaught errors, or are dropped when none
        // is set.
        ErrorSink sink = api.uncaught ? api.uncaught : [](std::exception_ptr) {};
        spawn(api.store->updateCalendarEventMeeting(*meeting), sink);
    }
    co_return true;
}

// Hands back the raw answer; the caller checks success and reads the link out of the data.
QCoro::Task<RestCallback> createMeetingShareLink(ApiContext api, QString meetingId)
{
    RestCallRequest request{{{"meeting_id", meetingId}}};
    co_return co_await sendRequest(api, URL_CREATE_MEETING_SHARE_LINK, std::move(request));
}

// The share id goes into the body, not among the request's ids as a meeting id does.
QCoro::Task<RestCallback> accessSharedMeeting(ApiContext api, QString shareId)
{
    Json body = Json::object();
    body["share_id"] = shareId.toStdString();
    RestCallRequest request{{}, {}, body};
    co_return co_await sendRequest(api, URL_ACCESS_SHARED_MEETING, std::move(request));
}

// Sends the three lists under one "framing" object. Their keys are present even when a list is
// empty, as [], whereas the free text is left out when it holds nothing. The three lists share one
// type, so their order in a call needs care.
QCoro::Task<RestCallback> frameMeeting(ApiContext api, QString meetingId, std::optional<QString> otherText,
                                       QStringList primaryPurpose, QStringList specialAttention,
                                       QStringList successCriteria)
{
    Json framing = Json::object();
    framing["primary_purpose"] = textArray(primaryPurpose);
    framing["meeting_successfull"] = textArray(successCriteria); // the service's own spelling
    framing["special_attention"] = textArray(specialAttention);
    // Blank text counts as absent and surrounding spaces are cut: "  budget " is sent as "budget",
    // while "   " leaves the key out.
    if (otherText && !otherText->trimmed().isEmpty())
        framing["other"] = otherText->trimmed().toStdString();
    Json body = Json::object();
    body["framing"] = std::move(framing);
    RestCallRequest request{{{"meeting_id", meetingId}}, {}, body};
    co_return co_await sendRequest(api, URL_FRAME_MEETING, std::move(request));
}

// ---- agenda and tracker ----

void createAgenda(ApiContext api, QString meetingId, MeetingAgenda agenda,
                  Callback<RecordOrFailure<MeetingAgenda>> callback)
{
    // Uses the same endpoint as updateMeetingTitle: the agenda is stored as an update of the
    // meeting, with the agenda's own JSON as the whole body.
    sendThenCall<RecordOrFailure<MeetingAgenda>>(api, URL_UPDATE_MEETING,
                                                 {{{"meeting_id", meetingId}}, {}, agenda.toJson()},
                                                 std::move(callback), &readAnswer<MeetingAgenda>, failedWithAnswer);
}

void getMeetingAgenda(ApiContext api, QString meetingId, Callback<RecordOrFailure<MeetingAgenda>> callback)
{
    // Asks the same endpoint as requestMeetingInfo but reads the answer as an agenda. A change in
    // how that answer looks touches both functions.
    sendThenCall<RecordOrFailure<MeetingAgenda>>(api, URL_GET_MEETING_INFO, {{{"meeting_id", meetingId}}},
                                                 std::move(callback), &readAnswer<MeetingAgenda>, failedWithAnswer);
}

void generateAgendaUsingAi(ApiContext api, QString meetingId, GenerateAgendaRequest request,
                           Callback<RecordOrFailure<MeetingAgenda>> callback)
{
    sendThenCall<RecordOrFailure<MeetingAgenda>>(api, URL_GENERATE_MEETING_AGENDA,
                                                 {{{"meeting_id", meetingId}}, {}, request.toJson()},
                                                 std::move(callback), &readAnswer<MeetingAgenda>, failedWithAnswer);
}

void updateMeetingTracker(ApiContext api, QString meetingId, Callback<RecordOrFailure<MeetingTracker>> callback)
{
    // Sends the meeting id alone, without query or body; the updated tracker is read from the
    // answer.
    sendThenCall<RecordOrFailure<MeetingTracker>>(api, URL_MEETING_UPDATE_TRACKER, {{{"meeting_id", meetingId}}},
                                                  std::move(callback), &readAnswer<MeetingTracker>,
                                                  failedWithAnswer);
}

// ---- speakers, transcripts, insights ----

QCoro::Task<std::optional<QStringList>> getMeetingSpeakers(ApiContext api, QString meetingId)
{
    // An empty optional means that the request failed or the answer was not an array. An empty
    // array is a valid answer and gives an empty list. The "$" names the answer's root as the
    // place being read.
    RestCallRequest request{{{"meeting_id", meetingId}}};
    const RestCallback answer = co_await sendRequest(api, URL_GET_MEETING_SPEAKERS, std::move(request));
    if (!answer.success || !answer.data.is_array())
        co_return std::nullopt;
    co_return wire::JsonValue(answer.data, "$").textList();
}

// The mapping is passed through as the caller built it, wrapped under one key; its contents are
// not checked here.
QCoro::Task<bool> updateMeetingSpeakers(ApiContext api, QString meetingId, Json speakerMapping)
{
    Json body = Json::object();
    body["speaker_mapping"] = std::move(speakerMapping);
    RestCallRequest request{{{"meeting_id", meetingId}}, {}, body};
    const RestCallback answer =
        co_await sendRequest(api, URL_UPDATE_MEETING_SPEAKERS, std::move(request));
    co_return answer.success;
}

void fetchLiveMeetingTranscript(ApiContext api, QString meetingId, int count, int page,
                                Callback<std::optional<PastTranscriptData>> callback)
{
    // Here count and page come from the caller, but the limit is fixed at 20. A failure arrives as
    // an empty optional.
    sendThenCall<std::optional<PastTranscriptData>>(
        api, URL_MEETING_LIVE_TRANSCRIPT,
        {{{"meeting_id", meetingId}}, {{"count", number(count)}, {"page", number(page)}, {"limit", "20"}}},
        std::move(callback), &readAnswer<PastTranscriptData>, failedWithNothing);
}

namespace {
// Accepts two shapes: the insights wrapped under an "insights" key, or standing as the whole
// answer. A wrapper that is null is treated like a missing one, so the whole answer is read then.
ComprehensiveInsights readInsights(const Json &answer)
{
    if (answer.is_object()) {
        const auto it = answer.find("insights");
        // The inner reader is given its full path, so that a read error names the place within the
        // whole answer and not within the wrapped part.
        if (it != answer.end() && !it->is_null())
            return ComprehensiveInsights::read(wire::JsonReader(*it, "$.insights"));
    }
    return ComprehensiveInsights::fromJson(answer);
}
} // namespace

void getComprehensiveInsights(ApiContext api, QString meetingId,
                              Callback<std::optional<ComprehensiveInsights>> callback)
{
    sendThenCall<std::optional<ComprehensiveInsights>>(api, URL_GET_MEETING_INSIGHTS, {{{"meeting_id", meetingId}}},
                                                       std::move(callback), &readInsights, failedWithNothing);
}

QList<Json> pastInsightEntries(const ComprehensiveInsights &insights)
{
    const auto trimmed = [](const std::optional<QString> &text) { return text.value_or(QString()).trimmed(); };
    // Joins title and description after trimming both. " Ship " and "Friday" give "Ship: Friday";
    // if one is blank the other stands alone without a colon, and if both are blank the result is
    // empty, which addItems then skips.
    const auto line = [&](const std::optional<QString> &title, const std::optional<QString> &description) {
        const QString t = trimmed(title);
        const QString d = trimmed(description);
        return t.isEmpty() ? d : d.isEmpty() ? t : t + QStringLiteral(": ") + d;
    };
    QList<Json> entries;
    const auto addText = [&](const char *title, const QString &text) {
        if (!text.isEmpty())
            entries << Json{{"title", title}, {"description", text.toStdString()}};
    };
    // Takes the list as auto because it serves several optional lists; it needs only that their
    // items have an optional title and description. An absent list adds no entry, nor does one
    // whose items are all blank. Items ("Ship", "Friday"), ("", "") and ("Test", "") become
    // ["Ship: Friday", "Test"].
    const auto addItems = [&](const char *title, const auto &list) {
        if (!list)
            return;
        Json items = Json::array();
        for (const auto &item : *list)
            if (const QString text = line(item.title, item.description); !text.isEmpty())
                items.push_back(text.toStdString());
        if (!items.empty())
            entries << Json{{"title", title}, {"items", std::move(items)}};
    };
    // The order of these calls is the order of the entries in the result.
    addText("Overview", trimmed(insights.overallReason));
    if (insights.summaries) {
        addItems("Summary", insights.summaries->flash);
        addItems("Minutes", insights.summaries->minutes);
    }
    addItems("Action items", insights.actionItems);
    addItems("Decisions", insights.decisions);
    addItems("Takeaways", insights.takeaways);
    // Blank keywords are dropped before joining, so no stray commas appear: " alpha ", "" and
    // "beta" give "alpha, beta". If none is left, the joined text is empty and addText adds
    // nothing.
    if (insights.keywords) {
        QStringList words;
        for (const QString &word : *insights.keywords)
            if (!word.trimmed().isEmpty())
                words << word.trimmed();
        addText("Keywords", words.join(QStringLiteral(", ")));
    }
    return entries;
}

void getMeetingInsights(ApiContext api, QString meetingId, Callback<QList<Json>> callback)
{
    // Reuses the full request and reshapes its result. A failed request and insights with no
    // content both reach the callback as an empty list, so a caller that must tell them apart
    // needs getComprehensiveInsights.
    getComprehensiveInsights(api, std::move(meetingId),
                             [callback = std::move(callback)](const std::optional<ComprehensiveInsights> &insights) {
                                 callback(insights ? pastInsightEntries(*insights) : QList<Json>{});
                             });
}

// ---- notes ----

QCoro::Task<RestCallback> createNote(ApiContext api, QString description, QString meetingId, QString title)
{
    // The record takes title, description, meeting id, but the function's parameters run
    // description, meeting id, title. All are QString, so the compiler would accept a wrong order
    // without a word.
    const NoteCreateRequest note{title, description, meetingId};
    RestCallRequest request{{}, {}, note.toJson()};
    co_return co_await sendRequest(api, URL_CREATE_NOTE, std::move(request));
}

QCoro::Task<std::optional<NoteData>> createMeetingNote(ApiContext api, QString description, QString meetingId,
                                                       QString title)
{
    // Sends through createNote and adds only the reading of the answer. Failure and an answer that
    // is not an object both give an empty optional; a caller that needs the reason uses createNote
    // itself.
    const RestCallback answer = co_await createNote(api, description, meetingId, title);
    if (!answer.success || !answer.data.is_object())
        co_return std::nullopt;
    co_return NoteData::fromJson(answer.data);
}

QCoro::Task<RestCallback> updateNote(ApiContext api, QString description, QString noteId, QString title)
{
    // Here too the record's order, title then description, differs from that of the parameters.
    // The note is found by its id among the request's ids; no meeting id is sent.
    const NoteUpdateRequest note{title, description};
    RestCallRequest request{{{"note_id", noteId}}, {}, note.toJson()};
    co_return co_await sendRequest(api, URL_UPDATE_NOTE, std::move(request));
}

QCoro::Task<std::optional<NoteData>> updateMeetingNote(ApiContext api, QString description, QString noteId,
                                                       QString title)
{
    // The counterpart of createMeetingNote for an existing note, with the same rule for an empty
    // result.
    const RestCallback answer = co_await updateNote(api, description, noteId, title);
    if (!answer.success || !answer.data.is_object())
        co_return std::nullopt;
    co_return NoteData::fromJson(answer.data);
}

// ---- bot settings, recording end, speech token ----

void requestGetBotSchedulingSettings(ApiContext api, Callback<std::optional<BotSettingsResponse>> callback)
{
    sendThenCall<std::optional<BotSettingsResponse>>(
        api, URL_GET_BOT_SCHEDULING, {}, std::move(callback),
        [](const Json &answer) -> std::optional<BotSettingsResponse> {
            // The settings sit under "preferences". An answer without them gives an empty
            // optional, which the callback cannot tell from a failed request.
            if (auto preferences = wire::JsonReader(answer).optObject("preferences"))
                return BotSettingsResponse::read(*preferences);
            return std::nullopt;
        },
        failedWithNothing);
}

// Ends a recording and reports the outcome as a small JSON object that has both keys in every
// case. The recording's id is sent as "session_id", and an empty note is left out of the body.
QCoro::Task<Json> endAudioRecording(ApiContext api, QString note, QString recordingId)
{
    Json body = Json::object();
    body["session_id"] = recordingId.toStdString();
    if (!note.isEmpty())
        body["note"] = note.toStdString();
    qCInfo(lcMirelNetwork).noquote() << "AUDIO END transcriptionDuration null translationCharacters null";
    RestCallRequest request{{}, {}, body};
    const RestCallback answer = co_await sendRequest(api, URL_AUDIO_END, std::move(request));
    Json result = Json::object();
    // Success and meeting id are independent: the service may accept the end of the recording
    // without naming a meeting, and then success is true while the id stays null.
    result["success"] = answer.success;
    result["meeting_id"] = nullptr;
    if (answer.success && answer.data.is_object()) {
        const auto it = answer.data.find("meeting_id");
        if (it != answer.data.end() && !it->is_null()) {
            // The id is converted to text first, so the caller gets a string or null and no other
            // JSON type.
            const QString id = wire::jsonTextForm(*it);
            result["meeting_id"] = id.toStdString();
            qCInfo(lcMirelNetwork).noquote() << QStringLiteral("✅ Audio end API returned meeting_id: ") + id;
        }
    }
    co_return result;
}

// Both a failed request and an unreadable answer give an empty optional.
QCoro::Task<std::optional<SttTokenResponse>> getSttTokenFromServer(ApiContext api)
{
    const RestCallback answer = co_await sendRequest(api, URL_GET_STT_TOKEN);
    if (!answer.success)
        co_return std::nullopt;
    // Filled by tryRead when the answer does not read as a token, so the log can say what was
    // wrong with it.
    wire::WireError error("", "");
    auto token = wire::tryRead([&] { return SttTokenResponse::fromJson(answer.data); }, &error);
    if (!token)
        qCInfo(lcMirelNetwork).noquote() << ">>>>>response " + error.toText();
    co_return token;
}

} // namespace mirel
