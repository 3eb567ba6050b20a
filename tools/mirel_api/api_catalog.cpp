/*
 * Maps function names to small adapters that read arguments from JSON, call the API function and
 * turn its answer back into JSON. A call enters through callApiFunction, which finds the adapter
 * in a static table and runs it under guarded, where exceptions become error answers. Functions
 * that are awaited directly are wrapped by result or ErrorText, while callback-style ones go
 * through viaCallback, which parks the coroutine on an Outcome until a value or an uncaught error
 * arrives. The adapters read their arguments before they call the API function, so a bad argument
 * ends the call before that function starts.
 */
#include "api_catalog.h"

#include "data/datasource/remote/account_api.h"
#include "data/datasource/remote/meeting_api.h"
#include "ground/utils/iso_date_time.h"
#include "ground/utils/network_log.h"

#include <QObject>
#include <functional>
#include <memory>
#include <qcoro/qcorosignal.h>
#include <stdexcept>
#include <utility>

namespace mirel::tools {

namespace {

// ---- arguments ----

struct Args {
    // Expected to be an object, which callApiFunction checks before it fills this in.
    Json json;

    // Treats an explicit null like an absent key, so {"page":null} and {} read the same. The
    // pointer refers into json and is good only while this Args lives unchanged.
    const Json *find(const char *key) const
    {
        const auto it = json.find(key);
        return it == json.end() || it->is_null() ? nullptr : &*it;
    }
    // Throws instead of returning an error, so readers can be nested in call expressions, and
    // guarded turns the exception into the answer. Being noreturn lets text and integer end on it
    // without a return value. It is static so that an adapter can report a check of its own, as
    // the startTime one does.
    [[noreturn]] static void bad(const char *key, const char *what)
    {
        throw std::invalid_argument(std::string("argument \"") + key + "\" " + what);
    }
    // Absent and empty differ here: a missing key gives nullopt, while "" comes back as a present,
    // empty text. A value of another type is refused rather than converted.
    std::optional<QString> optText(const char *key) const
    {
        const Json *v = find(key);
        if (!v)
            return std::nullopt;
        if (!v->is_string())
            bad(key, "must be text");
        return QString::fromStdString(v->get<std::string>());
    }
    // Only absence is an error, so an empty text passes through to the API function.
    QString text(const char *key) const
    {
        if (auto v = optText(key))
            return *v;
        bad(key, "is missing");
    }
    std::optional<int> optInt(const char *key) const
    {
        const Json *v = find(key);
        if (!v)
            return std::nullopt;
        // Numbers written as text or with a fraction part are refused: 3 passes, while "3" and 3.0
        // do not.
        if (!v->is_number_integer())
            bad(key, "must be an integer");
        return v->get<int>();
    }
    int integer(const char *key) const
    {
        if (auto v = optInt(key))
            return *v;
        bad(key, "is missing");
    }
    // Has no default: an absent key gets the same "must be true or false" error as a wrong type,
    // so the caller has to state the choice.
    bool boolean(const char *key) const
    {
        const Json *v = find(key);
        if (!v || !v->is_boolean())
            bad(key, "must be true or false");
        return v->get<bool>();
    }
    // An absent key yields an empty list, not an error. One element that is not text rejects the
    // whole list, so ["a", 1] fails instead of shrinking to ["a"].
    QStringList texts(const char *key) const
    {
        QStringList out;
        if (const Json *v = find(key)) {
            if (!v->is_array())
                bad(key, "must be a list of texts");
            for (const Json &e : *v) {
                if (!e.is_string())
                    bad(key, "must be a list of texts");
                out << QString::fromStdString(e.get<std::string>());
            }
        }
        return out;
    }
    // Returns a copy, so the result does not depend on the lifetime of this Args. A missing key
    // and a wrong type share one message.
    Json object(const char *key) const
    {
        const Json *v = find(key);
        if (!v || !v->is_object())
            bad(key, "must be an object");
        return *v;
    }
};

// ---- JSON forms of the answers ----

Json meetingJson(const CalendarMeetingPtr &m) { return m ? m->keptFields() : Json(); }
// A null pointer in the list becomes a null element through meetingJson, which keeps the output
// the same length and order as the input.
Json meetingsJson(const QList<CalendarMeetingPtr> &list)
{
    // Starting from an explicit array makes an empty list come out as [] and not as null.
    Json out = Json::array();
    for (const auto &m : list)
        out.push_back(meetingJson(m));
    return out;
}
Json pageJson(const Meetings &page)
{
    Json out = Json::object();
    out["meetings"] = meetingsJson(page.meetings);
    // Both paging keys are written even when their value is absent, as null, so a reader can tell
    // "not given" from a page number without testing for the key.
    out["page"] = page.page ? Json(*page.page) : Json();
    out["total_pages"] = page.totalPages ? Json(*page.totalPages) : Json();
    return out;
}
template <class T>
Json recordJson(const T &value)
{
    return value.toJson();
}
template <class T>
Json optionalJson(const std::optional<T> &value)
{
    return value ? recordJson(*value) : Json();
}
template <class T>
Json orFailureJson(const RecordOrFailure<T> &value)
{
    // The failure alternative has to be tested first, because std::get below throws if the variant
    // holds the other type.
    if (const auto *failure = std::get_if<RestCallback>(&value))
        return restCallbackJson(*failure);
    return recordJson(std::get<T>(value));
}
// The record passes through redacted before it can reach the output, so new adapters that answer a
// UserDo should use this and not optionalJson.
Json userJson(const std::optional<UserDo> &user) { return user ? redacted(user->toJson()) : Json(); }
// Uses redactedJson rather than a plain toJson, since the answer holds a token.
Json sttJson(const std::optional<SttTokenResponse> &token) { return token ? token->redactedJson() : Json(); }
Json textsJson(const std::optional<QStringList> &texts)
{
    // No list gives null and an empty list gives [], so the two outcomes stay distinct in the
    // answer.
    if (!texts)
        return Json();
    Json out = Json::array();
    for (const QString &t : *texts)
        out.push_back(t.toStdString());
    return out;
}
Json notificationsJson(const QList<NotificationDo> &list)
{
    Json out = Json::array();
    for (const auto &n : list)
        out.push_back(n.keptFields());
    return out;
}
// Puts a value under "result", which keeps it apart from the top-level "error" key that errorText
// writes.
Json result(Json value)
{
    Json out = Json::object();
    out["result"] = std::move(value);
    return out;
}
Json errorText(std::exception_ptr error)
{
    Json out = Json::object();
    try {
        // Rethrowing is the way to reach the message inside an exception_ptr, so the pointer must
        // not be null. Exceptions not derived from std::exception carry no text to read and get a
        // fixed one.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        out["error"] = e.what();
    } catch (...) {
        out["error"] = "unknown error";
    }
    return out;
}

// ---- callback styles as awaitable calls ----

class Outcome : public QObject {
    Q_OBJECT
public:
    Json output = Json::object();
    // Lets viaCallback see that the answer came while start was still running, before anything was
    // waiting for the signal.
    bool done = false;
    // The first call wins. A callback followed by an uncaught error, or the reverse, leaves the
    // first output in place and sends no second signal.
    void finish(Json value)
    {
        if (done)
            return;
        // The output and the flag must be set before the signal, because emitting it can resume
        // the waiting coroutine, which reads output.
        output = std::move(value);
        done = true;
        emit finished();
    }
signals:
    void finished();
};

// Starts a callback-style function and waits for its callback (or for the uncaught-error
// handler, which means the callback will never come).
template <class T, class Start, class ToJson>
QCoro::Task<Json> viaCallback(ApiContext api, Start start, ToJson toJson)
{
    // The coroutine holds the owning pointer, and the handlers below get weak ones. A callback
    // that comes after the coroutine has ended finds nothing to lock and does nothing.
    auto outcome = std::make_shared<Outcome>();
    std::weak_ptr<Outcome> weak = outcome;
    // Must be set before start, which receives this copy of api. The error text is stored without
    // result around it, so the answer is {"error": ...} at the top level.
    api.uncaught = [weak](std::exception_ptr error) {
        if (auto o = weak.lock())
            o->finish(errorText(error));
    };
    start(api, Callback<T>([weak, toJson](T value) {
        // The locked pointer keeps the Outcome alive until finish returns, even if the signal
        // resumes the coroutine and ends it.
        if (auto o = weak.lock())
            o->finish(result(toJson(value)));
    }));
    // The signal is not remembered. If start called back at once, waiting now would be waiting for
    // a second emission that finish never sends.
    if (!outcome->done)
        co_await qCoro(outcome.get(), &Outcome::finished);
    co_return outcome->output;
}

// An awaited function that may also call an error callback.
struct ErrorText {
    // Shared rather than a plain member, because the callback is copied into the API call and must
    // write to the slot that with reads. It also keeps the slot alive for a callback that outlives
    // this object.
    std::shared_ptr<std::optional<QString>> text = std::make_shared<std::optional<QString>>();
    ErrorCallback callback() const
    {
        // A later message replaces an earlier one, so the last one is reported.
        return [text = text](const QString &message) { *text = message; };
    }
    // In e.with(... co_await ...) the awaited argument is complete before this body runs, so a
    // message passed during the call is already in the slot.
    Json with(Json value) const
    {
        Json out = result(std::move(value));
        // Tests whether the callback ran, not whether it had text: an empty message still adds the
        // key, and no call leaves it out.
        if (*text)
            out["errorCallback"] = (*text)->toStdString();
        return out;
    }
};

using Entry = std::function<QCoro::Task<Json>(ApiContext, Args)>;

// Lenient about missing or wrongly typed top-level fields, which are skipped and leave the default
// in options. Inside profile, answers that are not text are dropped:
// {"question":"Role","answer":["PM",3]} gives one answer, "PM".
SelectedOnboardingOptions onboardingOptions(const Json &json)
{
    SelectedOnboardingOptions options;
    if (const auto it = json.find("onboardingCompleted"); it != json.end() && it->is_boolean())
        options.onboardingCompleted = it->get<bool>();
    if (const auto it = json.find("profile"); it != json.end() && it->is_array())
        for (const Json &p : *it) {
            Profile profile;
            profile.question = QString::fromStdString(p.value("question", std::string()));
            for (const Json &a : p.value("answer", Json::array()))
                if (a.is_string())
                    profile.answer << QString::fromStdString(a.get<std::string>());
            options.profile << profile;
        }
    return options;
}

// The match is exact and case-sensitive. Any other text, such as "Meeting", falls through to
// ChatType::mirel without an error.
ChatType chatKind(const QString &text)
{
    if (text == QLatin1String("meeting"))
        return ChatType::meeting;
    if (text == QLatin1String("space"))
        return ChatType::space;
    return ChatType::mirel;
}

// The table is built on the first call and lives until the program ends, so references to its
// items stay good. The adapters capture nothing, which matters for those that are coroutines:
// their state is in parameters, and these are copied into the coroutine frame.
const std::vector<std::pair<const char *, Entry>> &entries()
{
    static const std::vector<std::pair<const char *, Entry>> table = {
        // ---- meetings, transcripts, insights, recordings ----
        {"requestOnGoingMeetings", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             ErrorText e;
             co_return e.with(meetingsJson(co_await requestOnGoingMeetings(api, e.callback())));
         }},
        {"requestUpcomingMeetingsPage", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             ErrorText e;
             // Here limit and page are both required, unlike in requestPastMeetingsPage, where
             // each may be left out.
             co_return e.with(pageJson(co_await requestUpcomingMeetingsPage(api, e.callback(), a.integer("limit"), a.integer("page"))));
         }},
        {"requestRecentMeetingsPage", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             ErrorText e;
             co_return e.with(pageJson(co_await requestRecentMeetingsPage(api, e.callback(), a.integer("page"))));
         }},
        {"requestPastMeetingsPage", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             ErrorText e;
             PastMeetingsOptions options;
             // An absent limit or page is handed on as absent, with no number chosen here. Only
             // order gets a default, "desc".
             options.limit = a.optInt("limit");
             options.page = a.optInt("page");
             options.order = a.optText("order").value_or(QStringLiteral("desc"));
             co_return e.with(meetingsJson(co_await requestPastMeetingsPage(api, e.callback(), a.optText("endDateText"),
                                                                            a.optText("startDateText"), options)));
         }},
        {"requestMeetingInfo", [](ApiContext api, Args a) {
             // This adapter is no coroutine, so a.text throws straight from the call to it. The id
             // is captured by value, as a is gone by the time the answer arrives. The captures
             // then live in viaCallback's frame until it ends.
             return viaCallback<CalendarMeetingPtr>(
                 api, [id = a.text("meetingId")](ApiContext c, auto cb) { requestMeetingInfo(c, id, cb); }, &meetingJson);
         }},
        {"searchMeetings", [](ApiContext api, Args a) {
             return viaCallback<RecordOrFailure<SearchMeetingResponse>>(
                 api, [t = a.text("searchTerm")](ApiContext c, auto cb) { searchMeetings(c, cb, t); },
                 &orFailureJson<SearchMeetingResponse>);
         }},
        {"requestDeleteMeeting", [](ApiContext api, Args a) {
             return viaCallback<bool>(
                 api, [id = a.text("meetingId")](ApiContext c, auto cb) { requestDeleteMeeting(c, id, cb); },
                 [](bool v) { return Json(v); });
         }},
        {"requestAdHocCreateMeeting", [](ApiContext api, Args a) {
             std::optional<QDateTime> start;
             // An absent startTime leaves start empty, but a text that cannot be parsed is
             // refused, so a typing error is not taken for "no start time".
             if (const auto text = a.optText("startTime")) {
                 start = parseIsoDateTime(*text);
                 if (!start)
                     Args::bad("startTime", "must be an ISO-8601 date-time");
             }
             return viaCallback<bool>(
                 api, [link = a.text("meetingLink"), start](ApiContext c, auto cb) { requestAdHocCreateMeeting(c, link, cb, start); },
                 [](bool v) { return Json(v); });
         }},
        {"updateMeetingTitle", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             co_return result(co_await updateMeetingTitle(api, a.text("meetingId"), a.text("title")));
         }},
        {"createMeetingShareLink", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             co_return result(restCallbackJson(co_await createMeetingShareLink(api, a.text("meetingId"))));
         }},
        {"accessSharedMeeting", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             co_return result(restCallbackJson(co_await accessSharedMeeting(api, a.text("shareId"))));
         }},
        {"frameMeeting", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             // The three lists may be left out and are then passed as empty lists, while meetingId
             // is required.
             co_return result(restCallbackJson(co_await frameMeeting(api, a.text("meetingId"), a.optText("otherText"),
                                                                    a.texts("primaryPurpose"), a.texts("specialAttention"),
                                                                    a.texts("successCriteria"))));
         }},
        {"createAgenda", [](ApiContext api, Args a) {
             return viaCallback<RecordOrFailure<MeetingAgenda>>(
                 api,
                 [id = a.text("meetingId"), agenda = MeetingAgenda::fromJson(a.object("meetingAgenda"))](ApiContext c, auto cb) {
                     createAgenda(c, id, agenda, cb);
                 },
                 &orFailureJson<MeetingAgenda>);
         }},
        {"getMeetingAgenda", [](ApiContext api, Args a) {
             return viaCallback<RecordOrFailure<MeetingAgenda>>(
                 api, [id = a.text("meetingId")](ApiContext c, auto cb) { getMeetingAgenda(c, id, cb); },
                 &orFailureJson<MeetingAgenda>);
         }},
        {"generateAgendaUsingAi", [](ApiContext api, Args a) {
             GenerateAgendaRequest request;
             // The generateAgendaRequest object is required, but an agenda missing inside it
             // becomes an empty text.
             request.agenda = QString::fromStdString(a.object("generateAgendaRequest").value("agenda", std::string()));
             return viaCallback<RecordOrFailure<MeetingAgenda>>(
                 api, [id = a.text("meetingId"), request](ApiContext c, auto cb) { generateAgendaUsingAi(c, id, request, cb); },
                 &orFailureJson<MeetingAgenda>);
         }},
        {"updateMeetingTracker", [](ApiContext api, Args a) {
             return viaCallback<RecordOrFailure<MeetingTracker>>(
                 api, [id = a.text("meetingId")](ApiContext c, auto cb) { updateMeetingTracker(c, id, cb); },
                 &orFailureJson<MeetingTracker>);
         }},
        {"getMeetingSpeakers", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             co_return result(textsJson(co_await getMeetingSpeakers(api, a.text("meetingId"))));
         }},
        {"updateMeetingSpeakers", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             co_return result(co_await updateMeetingSpeakers(api, a.text("meetingId"), a.object("speakerMapping")));
         }},
        {"fetchLiveMeetingTranscript", [](ApiContext api, Args a) {
             return viaCallback<std::optional<PastTranscriptData>>(
                 api,
                 [id = a.text("meetingId"), count = a.integer("count"), page = a.integer("page")](ApiContext c, auto cb) {
                     fetchLiveMeetingTranscript(c, id, count, page, cb);
                 },
                 &optionalJson<PastTranscriptData>);
         }},
        {"getComprehensiveInsights", [](ApiContext api, Args a) {
             return viaCallback<std::optional<ComprehensiveInsights>>(
                 api, [id = a.text("meetingId")](ApiContext c, auto cb) { getComprehensiveInsights(c, id, cb); },
                 &optionalJson<ComprehensiveInsights>);
         }},
        {"getMeetingInsights", [](ApiContext api, Args a) {
             // QList has no direct JSON form here, so the elements are copied into a std::vector,
             // from which Json builds an array.
             return viaCallback<QList<Json>>(
                 api, [id = a.text("meetingId")](ApiContext c, auto cb) { getMeetingInsights(c, id, cb); },
                 [](const QList<Json> &list) { return Json(std::vector<Json>(list.begin(), list.end())); });
         }},
        {"createNote", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             co_return result(restCallbackJson(co_await createNote(api, a.text("description"), a.text("meetingId"), a.text("title"))));
         }},
        {"createMeetingNote", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             // Answers the note record or null, whereas createNote above answers the reply with
             // its success flag and status code.
             co_return result(optionalJson(co_await createMeetingNote(api, a.text("description"), a.text("meetingId"), a.text("title"))));
         }},
        {"updateNote", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             co_return result(restCallbackJson(co_await updateNote(api, a.text("description"), a.text("noteId"), a.text("title"))));
         }},
        {"updateMeetingNote", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             co_return result(optionalJson(co_await updateMeetingNote(api, a.text("description"), a.text("noteId"), a.text("title"))));
         }},
        {"requestGetBotSchedulingSettings", [](ApiContext api, Args) {
             return viaCallback<std::optional<BotSettingsResponse>>(
                 api, [](ApiContext c, auto cb) { requestGetBotSchedulingSettings(c, cb); },
                 &optionalJson<BotSettingsResponse>);
         }},
        {"endAudioRecording", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             // A missing note is passed as an empty QString; only recordingId is required.
             co_return result(co_await endAudioRecording(api, a.optText("note").value_or(QString()), a.text("recordingId")));
         }},
        {"getSttTokenFromServer", [](ApiContext api, Args) -> QCoro::Task<Json> {
             co_return result(sttJson(co_await getSttTokenFromServer(api)));
         }},
        // ---- account, notifications, spaces, chat, today ----
        {"fetchMeAwait", [](ApiContext api, Args) -> QCoro::Task<Json> { co_return result(userJson(co_await fetchMeAwait(api))); }},
        {"requestUserDetailsAwait", [](ApiContext api, Args) -> QCoro::Task<Json> {
             co_return result(userJson(co_await requestUserDetailsAwait(api)));
         }},
        {"requestUserProfile", [](ApiContext api, Args) -> QCoro::Task<Json> {
             // No profile gives {"result": null}, not an error.
             co_return result((co_await requestUserProfile(api)).value_or(Json()));
         }},
        {"updateUserPreference", [](ApiContext api, Args a) {
             return viaCallback<RecordOrFailure<Json>>(
                 api,
                 [options = onboardingOptions(a.object("selectedOnboardingOptions"))](ApiContext c, auto cb) mutable {
                     // The lambda is mutable so that the captured options reach the call as a
                     // modifiable object; without it they would be const.
                     updateUserPreference(c, cb, options);
                 },
                 [](const RecordOrFailure<Json> &v) {
                     // orFailureJson does not fit when the record is itself Json, since it calls
                     // toJson on the value. This unpacks the variant the same way and returns the
                     // Json as it is.
                     if (const auto *f = std::get_if<RestCallback>(&v))
                         return restCallbackJson(*f);
                     return std::get<Json>(v);
                 });
         }},
        {"updateTimezoneAndAppVersion", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             co_return result(co_await updateTimezoneAndAppVersion(api, a.text("applicationVersionText")));
         }},
        {"logout", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             // The pushToken may be left out, but unscheduleBots must be given as true or false.
             co_return result(co_await logout(api, a.optText("pushToken"), a.boolean("unscheduleBots")));
         }},
        {"disconnectIntegration", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             co_return result(restCallbackJson(co_await disconnectIntegration(api, a.text("serviceName"))));
         }},
        {"getOnboardingLanguages", [](ApiContext api, Args) {
             return viaCallback<RecordOrFailure<Json>>(
                 api, [](ApiContext c, auto cb) { getOnboardingLanguages(c, cb); },
                 [](const RecordOrFailure<Json> &v) {
                     if (const auto *f = std::get_if<RestCallback>(&v))
                         return restCallbackJson(*f);
                     return std::get<Json>(v);
                 });
         }},
        {"getOnboardingVoicePrompts", [](ApiContext api, Args) {
             return viaCallback<RecordOrFailure<Json>>(
                 api, [](ApiContext c, auto cb) { getOnboardingVoicePrompts(c, cb); },
                 [](const RecordOrFailure<Json> &v) {
                     if (const auto *f = std::get_if<RestCallback>(&v))
                         return restCallbackJson(*f);
                     return std::get<Json>(v);
                 });
         }},
        {"getLinkedAccounts", [](ApiContext api, Args) -> QCoro::Task<Json> {
             co_return result(restCallbackJson(co_await getLinkedAccounts(api)));
         }},
        {"callNotificationsAwait", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             // Holds what the callback receives, since the awaited call's own return value is not
             // used. It is shared so that copies of the callback write to the same place. If the
             // callback never runs, the answer is a null result, which differs from [] for an
             // empty list.
             auto got = std::make_shared<Json>();
             const Callback<QList<NotificationDo>> keep = [got](QList<NotificationDo> list) { *got = notificationsJson(list); };
             const int page = a.integer("page");
             co_await callNotificationsAwait(api, keep, page);
             co_return result(*got);
         }},
        {"removeNotification", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             co_return result(co_await removeNotification(api, a.text("notificationId")));
         }},
        {"clearNotifications", [](ApiContext api, Args) -> QCoro::Task<Json> { co_return result(co_await clearNotifications(api)); }},
        {"setNotificationStatus", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             co_return result(co_await setNotificationStatus(api, a.text("pushToken")));
         }},
        {"getSpaces", [](ApiContext api, Args) {
             return viaCallback<RecordOrFailure<SpacesResponse>>(
                 api, [](ApiContext c, auto cb) { getSpaces(c, cb); }, &orFailureJson<SpacesResponse>);
         }},
        {"addMeetingToSpace", [](ApiContext api, Args a) {
             // The callback value is a plain RestCallback, not a record or a failure, so a failed
             // reply appears in the same form as a successful one.
             return viaCallback<RestCallback>(
                 api,
                 [id = a.text("meetingId"), space = Space::fromJson(a.object("space"))](ApiContext c, auto cb) {
                     addMeetingToSpace(c, cb, id, space);
                 },
                 &restCallbackJson);
         }},
        {"createSpace", [](ApiContext api, Args a) {
             return viaCallback<RecordOrFailure<Space>>(
                 api, [space = Space::fromJson(a.object("space"))](ApiContext c, auto cb) { createSpace(c, cb, space); },
                 &orFailureJson<Space>);
         }},
        {"updateSpace", [](ApiContext api, Args a) {
             return viaCallback<RecordOrFailure<Space>>(
                 api, [space = Space::fromJson(a.object("space"))](ApiContext c, auto cb) { updateSpace(c, cb, space); },
                 &orFailureJson<Space>);
         }},
        {"deleteSpace", [](ApiContext api, Args a) {
             return viaCallback<RecordOrFailure<DeleteSpaceResponse>>(
                 api, [space = Space::fromJson(a.object("space"))](ApiContext c, auto cb) { deleteSpace(c, cb, space); },
                 &orFailureJson<DeleteSpaceResponse>);
         }},
        {"searchChat", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             co_return result(optionalJson(co_await searchChat(api, a.text("searchText"))));
         }},
        {"deleteChatThread", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             co_return result(co_await deleteChatThread(api, a.text("threadId")));
         }},
        {"getPrompts", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             // An unknown chatKind text is not refused, only a missing one, because chatKind has a
             // fallback.
             co_return result(optionalJson(co_await getPrompts(api, chatKind(a.text("chatKind")))));
         }},
        {"getTodayDashboard", [](ApiContext api, Args) -> QCoro::Task<Json> {
             co_return result(optionalJson(co_await getTodayDashboard(api)));
         }},
        {"getTodayDashboardDetails", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             co_return result(optionalJson(co_await getTodayDashboardDetails(api, a.text("itemId"))));
         }},
        {"getMomentumDetails", [](ApiContext api, Args) -> QCoro::Task<Json> {
             co_return result(optionalJson(co_await getMomentumDetails(api)));
         }},
        {"updateTodayDashboardItemStatus", [](ApiContext api, Args a) -> QCoro::Task<Json> {
             co_return result(co_await updateTodayDashboardItemStatus(api, a.text("itemIdentifier"), a.text("statusText")));
         }},
    };
    return table;
}

// Takes its parameters by value so that they stay in the frame while the call is suspended.
QCoro::Task<Json> guarded(Entry entry, ApiContext api, Args args)
{
    try {
        // Both the call and the await must be inside the try: plain adapters throw during the
        // call, while coroutine ones deliver their exception at the await.
        co_return co_await entry(api, std::move(args));
    } catch (...) {
        co_return errorText(std::current_exception());
    }
}

} // namespace

QStringList apiFunctionNames()
{
    // Read from the same table that callApiFunction searches, so each listed name can be called
    // and a new entry needs no second registration.
    QStringList names;
    for (const auto &[name, entry] : entries())
        names << QString::fromLatin1(name);
    return names;
}

QCoro::Task<Json> callApiFunction(ApiContext api, QString name, Json arguments)
{
    // Checked first because key lookups in a non-object find nothing and would report misleading
    // missing arguments. Null is refused too, so a function without arguments still needs {}.
    if (!arguments.is_object())
        co_return errorText(std::make_exception_ptr(std::invalid_argument("the arguments must be a JSON object")));
    Entry found;
    // Compares names exactly, including case. The scan runs to the end, so if a name were entered
    // twice the later entry would be used.
    for (const auto &item : entries())
        if (name == QLatin1String(item.first))
            found = item.second;
    // An empty std::function means that no name matched, and calling it would throw.
    if (found) {
        Args args;
        args.json = std::move(arguments);
        Json output = co_await guarded(found, api, std::move(args));
        co_return output;
    }
    // An unknown name is answered in the same {"error": ...} form as a failed call, with the name
    // included.
    co_return errorText(std::make_exception_ptr(std::invalid_argument("unknown function " + name.toStdString())));
}

} // namespace mirel::tools

#include "api_catalog.moc"
