/*
 * Sends the account, notification, space, chat and dashboard requests and turns their answers into
 * typed records. Coroutine functions await sendRequest and return a record, a flag or the raw
 * answer; the callback functions hand their callback to sendThen or sendThenCall. Request data is
 * given in a fixed order: path variables, then named parameters, then the JSON body. A failed
 * request mostly becomes nullopt, false or the failed answer itself, depending on the return type.
 * The profile calls also copy the bot name from the answer into the stored token.
 */
#include "data/datasource/remote/account_api.h"

#include "ground/utils/network_log.h"

#include <stdexcept>

namespace mirel {

namespace {
using enum URLCommon;

// Hands a failed answer on unchanged as the failure side of RecordOrFailure, for the sendThenCall
// requests below.
constexpr auto failedWithAnswer = [](const RestCallback &answer) { return answer; };

// A path variable needs a value: a space without an id cannot be addressed.
bool requireSpaceId(const ApiContext &api, const Space &space)
{
    // Callers return at once on false, so no request is sent and their callback does not run; the
    // error goes to api.uncaught if that is set. The check has to come before they dereference
    // space.id.
    if (space.id)
        return true;
    if (api.uncaught)
        api.uncaught(std::make_exception_ptr(std::invalid_argument("the space has no id")));
    return false;
}

// Reads the answer as T; null answers nothing, a reader error prints `message` and answers
// nothing.
template <class T>
std::optional<T> readOrReport(const Json &answer, const char *message)
{
    // A null answer is returned as nothing without a log line, which sets it apart from an answer
    // that is there but cannot be read.
    if (answer.is_null())
        return std::nullopt;
    wire::WireError error("", "");
    // tryRead leaves the reason for a failure in `error`, which is then logged after `message`.
    // The caller gets an empty optional in both cases.
    auto value = wire::tryRead([&] { return T::fromJson(answer); }, &error);
    if (!value)
        qCInfo(lcMirelNetwork).noquote() << QString::fromLatin1(message) + error.toText();
    return value;
}

// The key is a parameter because the two user requests below look for the name under different
// spellings. A missing key and a null value both give nullopt, so the name already stored with the
// token is kept.
std::optional<QString> botNameIn(const Json &answer, const char *key)
{
    const auto it = answer.find(key);
    if (it == answer.end() || it->is_null())
        return std::nullopt;
    return wire::jsonTextForm(*it);
}
} // namespace

// ---- profile and settings ----

void _saveBotName(const ApiContext &api, const QString &botName)
{
    // Changes one field of the current token and saves the whole token again, leaving its other
    // fields as they were. Without a token there is nothing to attach the name to, so the name is
    // dropped.
    auto token = api.tokens().token();
    if (!token)
        return;
    token->defaultBotName = botName;
    api.tokens().saveToken(*token);
}

// ApiContext is taken by value, here and in the other coroutines, so that the coroutine frame owns
// its copy while it is suspended; a reference could dangle by the time the answer arrives.
QCoro::Task<std::optional<UserDo>> fetchMeAwait(ApiContext api)
{
    const RestCallback answer = co_await sendRequest(api, URL_GET_USER);
    if (!answer.success)
        co_return std::nullopt;
    // No tryRead surrounds this, so an exception from reading the user goes to the awaiting
    // caller, and neither the user nor the bot name is saved.
    UserDo user = UserDo::fromJson(answer.data);
    // The store is optional. When there is one, the user is saved before the bot name is handled
    // and before the caller resumes.
    if (api.store)
        co_await api.store->saveUser(user);
    if (const auto botName = botNameIn(answer.data, "defaultBotName"))
        _saveBotName(api, *botName);
    co_return user;
}

// Uses the same endpoint as fetchMeAwait but does not write the user to api.store, and it looks
// for the bot name under "default_bot_name".
QCoro::Task<std::optional<UserDo>> requestUserDetailsAwait(ApiContext api)
{
    const RestCallback answer = co_await sendRequest(api, URL_GET_USER);
    if (!answer.success)
        co_return std::nullopt;
    UserDo user = UserDo::fromJson(answer.data);
    if (const auto botName = botNameIn(answer.data, "default_bot_name"))
        _saveBotName(api, *botName);
    co_return user;
}

QCoro::Task<std::optional<Json>> requestUserProfile(ApiContext api)
{
    const RestCallback answer = co_await sendRequest(api, URL_GET_PROFILE);
    if (!answer.success || answer.data.is_null())
        co_return std::nullopt;
    // A null answer was already taken as no profile. Any other kind than an array is reported
    // through wrongKind with "$", the JSON path sign for the root, instead of being turned into
    // nullopt.
    if (!answer.data.is_array())
        wire::JsonValue(answer.data, "$").wrongKind("array");
    co_return answer.data;
}

void updateUserPreference(ApiContext api, Callback<RecordOrFailure<Json>> callback,
                          SelectedOnboardingOptions &options)
{
    // Set on the caller's own object before toJson() runs, so the request carries it. It stays set
    // there even if the request fails.
    options.onboardingCompleted = true;
    sendThen(api, URL_UPDATE_USER, {{}, {}, options.toJson()},
             [callback = std::move(callback)](const RestCallback &answer) {
                 if (!answer.success) {
                     callback(answer);
                     return;
                 }
                 // Bodies go to a log category of their own, apart from lcMirelNetwork, so they
                 // can be switched on or off separately.
                 qCDebug(lcMirelNetworkBody).noquote()
                     << "updateUserPreference " + bodyForLog(answer.data, answer.dataIsText);
                 callback(answer.data);
             });
}

double timezoneOffsetHours(const QDateTime &now)
{
    // offsetFromUtc() counts seconds: 19800 gives 330 minutes and then 5.5 hours, and -12600 gives
    // -210 and then -3.5.
    const int minutes = now.offsetFromUtc() / 60; // truncated toward zero
    // Dividing by 60.0 rather than 60 keeps the fraction for zones that are off by a half or
    // quarter hour.
    return minutes / 60.0;
}

QCoro::Task<bool> updateTimezoneAndAppVersion(ApiContext api, QString version)
{
    Json body = Json::object();
    // The time comes from the context and not straight from the system clock, so whoever builds
    // the context decides what now is.
    body["timezone"] = timezoneOffsetHours(api.now());
    body["version"] = version.toStdString();
    RestCallRequest request{{}, {}, body};
    const RestCallback answer = co_await sendRequest(api, URL_UPDATE_USER, std::move(request));
    co_return answer.success;
}

QCoro::Task<bool> logout(ApiContext api, std::optional<QString> pushToken, bool unscheduleBots)
{
    Json body = Json::object();
    // The key is sent even without a push token, then with an empty string as its value.
    body["fcm_device_token"] = pushToken.value_or(QString()).toStdString();
    body["unscheduleBots"] = unscheduleBots;
    RestCallRequest request{{}, {}, body};
    const RestCallback answer = co_await sendRequest(api, URL_LOGOUT, std::move(request));
    co_return answer.success;
}

QCoro::Task<RestCallback> disconnectIntegration(ApiContext api, QString serviceName)
{
    RestCallRequest request{{}, {{"service", serviceName}}};
    // Returns the complete answer, failed or not, so the caller examines `success` itself.
    co_return co_await sendRequest(api, URL_DISCONNECT_INTEGRATION, std::move(request));
}

namespace {
// `label` is captured as a bare pointer and read when the answer arrives, so it must outlive the
// request. The callers below pass string literals, which do.
void getAndPrint(const ApiContext &api, URLCommon endpoint, const char *label, Callback<RecordOrFailure<Json>> callback)
{
    sendThen(api, endpoint, {}, [callback = std::move(callback), label](const RestCallback &answer) {
        if (!answer.success) {
            callback(answer);
            return;
        }
        qCDebug(lcMirelNetworkBody).noquote()
            << QString::fromLatin1(label) + bodyForLog(answer.data, answer.dataIsText);
        callback(answer.data);
    });
}
} // namespace

void getOnboardingLanguages(ApiContext api, Callback<RecordOrFailure<Json>> callback)
{
    getAndPrint(api, URL_GET_ONBOARDING_LANGUAGES, "getOnboardingLanguages ", std::move(callback));
}

void getOnboardingVoicePrompts(ApiContext api, Callback<RecordOrFailure<Json>> callback)
{
    getAndPrint(api, URL_GET_ONBOARDING_VOICE_PROMPTS, "getOnboardingVoicePrompts ", std::move(callback));
}

QCoro::Task<RestCallback> getLinkedAccounts(ApiContext api)
{
    co_return co_await sendRequest(api, URL_GET_LINKED_ACCOUNTS);
}

// ---- notifications ----

QCoro::Task<> callNotificationsAwait(ApiContext api, Callback<QList<NotificationDo>> callback, int page)
{
    // Pages hold up to 12 entries, so the caller moves through the list by raising `page`.
    RestCallRequest request{{}, {{"page", QString::number(page)}, {"limit", "12"}}};
    const RestCallback answer = co_await sendRequest(api, URL_GET_NOTIFICATIONS, std::move(request));
    if (!answer.success) {
        // A failed request gives the callback an empty list, which looks the same as a page
        // without notifications.
        callback({});
        co_return;
    }
    callback(wire::JsonReader(answer.data).objects("notifications", &NotificationDo::read));
}

QCoro::Task<bool> removeNotification(ApiContext api, QString notificationId)
{
    // The id stands in the first braces because it is part of the path, unlike `page` above.
    RestCallRequest request{{{"notification_id", notificationId}}};
    const RestCallback answer =
        co_await sendRequest(api, URL_DELETE_NOTIFICATION, std::move(request));
    co_return answer.success;
}

QCoro::Task<bool> clearNotifications(ApiContext api)
{
    const RestCallback answer = co_await sendRequest(api, URL_DELETE_ALL_NOTIFICATION);
    co_return answer.success;
}

QCoro::Task<bool> setNotificationStatus(ApiContext api, QString pushToken)
{
    Json body = Json::object();
    body["fcm_device_token"] = pushToken.toStdString();
    RestCallRequest request{{}, {}, body};
    const RestCallback answer = co_await sendRequest(api, URL_ACTIVATE_NOTIFICATIONS, std::move(request));
    if (!answer.success)
        co_return false;
    // The request itself succeeded, so an answer that is not an object, such as null, counts as
    // success.
    if (!answer.data.is_object())
        co_return true;
    // The server can still refuse inside a successful answer: {"success": false} gives false,
    // while an object without that field gives true.
    co_return ActivateNotificationResponse::fromJson(answer.data).success.value_or(true);
}

// ---- spaces ----

void getSpaces(ApiContext api, Callback<RecordOrFailure<SpacesResponse>> callback)
{
    // Asks for the first page of 20 and no further one, so the callback sees at most what that
    // page holds. readAnswer builds the record from a successful answer.
    sendThenCall<RecordOrFailure<SpacesResponse>>(api, URL_GET_SPACES, {{}, {{"page", "1"}, {"limit", "20"}}},
                                                  std::move(callback), &readAnswer<SpacesResponse>,
                                                  failedWithAnswer);
}

void addMeetingToSpace(ApiContext api, Callback<RestCallback> callback, QString meetingId, Space space)
{
    if (!requireSpaceId(api, space))
        return;
    sendThen(api, URL_ADD_MEETING_TO_SPACE, {{{"space_id", *space.id}, {"meeting_id", meetingId}}},
             [callback = std::move(callback)](const RestCallback &answer) { callback(answer); });
}

void createSpace(ApiContext api, Callback<RecordOrFailure<Space>> callback, Space space)
{
    // Needs no requireSpaceId, since the id is not part of this request's path.
    sendThenCall<RecordOrFailure<Space>>(api, URL_CREATE_SPACE, {{}, {}, space.toJson()}, std::move(callback),
                                         &readAnswer<Space>, failedWithAnswer);
}

void updateSpace(ApiContext api, Callback<RecordOrFailure<Space>> callback, Space space)
{
    if (!requireSpaceId(api, space))
        return;
    // The id addresses the space in the path, while the body carries the complete space and not
    // just the changed fields.
    sendThenCall<RecordOrFailure<Space>>(api, URL_UPDATE_SPACE, {{{"space_id", *space.id}}, {}, space.toJson()},
                                         std::move(callback), &readAnswer<Space>, failedWithAnswer);
}

void deleteSpace(ApiContext api, Callback<RecordOrFailure<DeleteSpaceResponse>> callback, Space space)
{
    if (!requireSpaceId(api, space))
        return;
    sendThenCall<RecordOrFailure<DeleteSpaceResponse>>(api, URL_DELETE_SPACE, {{{"space_id", *space.id}}},
                                                       std::move(callback), &readAnswer<DeleteSpaceResponse>,
                                                       failedWithAnswer);
}

// ---- chat ----

QCoro::Task<std::optional<ChatsListResponse>> searchChat(ApiContext api, QString searchText)
{
    RestCallRequest request{{}, {{"query", searchText}}};
    const RestCallback answer = co_await sendRequest(api, URL_GET_SEARCH_CHAT, std::move(request));
    if (!answer.success)
        co_return std::nullopt;
    wire::WireError error("", "");
    // An answer that cannot be read is logged and gives nullopt, so the caller sees the same
    // result as for a failed request.
    auto chats = wire::tryRead([&] { return ChatsListResponse::fromJson(answer.data); }, &error);
    if (!chats)
        qCInfo(lcMirelNetwork).noquote() << ">>>>>response " + error.toText();
    co_return chats;
}

QCoro::Task<bool> deleteChatThread(ApiContext api, QString threadId)
{
    RestCallRequest request{{{"thread_id", threadId}}};
    const RestCallback answer = co_await sendRequest(api, URL_DELETE_CHAT_THREADS, std::move(request));
    co_return answer.success;
}

QCoro::Task<std::optional<PromptsResponseModel>> getPrompts(ApiContext api, ChatType type)
{
    // promptsTypeName supplies the text that the server expects for the chat type.
    const QString kind = promptsTypeName(type);
    RestCallRequest request{{}, {{"type", kind}}};
    const RestCallback answer = co_await sendRequest(api, URL_GET_CHAT_PROMPTS, std::move(request));
    if (!answer.success)
        co_return std::nullopt;
    wire::WireError error("", "");
    auto prompts = wire::tryRead([&] { return PromptsResponseModel::fromJson(answer.data); }, &error);
    if (!prompts)
        qCInfo(lcMirelNetwork).noquote() << ">>>>>response " + error.toText();
    co_return prompts;
}

// ---- today ----

QCoro::Task<std::optional<TodayDashboardResponse>> getTodayDashboard(ApiContext api)
{
    const RestCallback answer = co_await sendRequest(api, URL_GET_TODAY_DASHBOARD);
    if (!answer.success)
        co_return std::nullopt;
    // nullopt can mean a failed request, a null answer or an unreadable one; of these,
    // readOrReport logs the last. The two detail requests below work the same way.
    co_return readOrReport<TodayDashboardResponse>(answer.data, "Error parsing today dashboard: ");
}

QCoro::Task<std::optional<TodayDashboardDetailsResponse>> getTodayDashboardDetails(ApiContext api, QString itemId)
{
    // The id travels as a named parameter here, not as a path variable.
    RestCallRequest request{{}, {{"id", itemId}}};
    const RestCallback answer = co_await sendRequest(api, URL_GET_TODAY_DASHBOARD_DETAILS, std::move(request));
    if (!answer.success)
        co_return std::nullopt;
    co_return readOrReport<TodayDashboardDetailsResponse>(answer.data, "Error parsing today dashboard details: ");
}

QCoro::Task<std::optional<MomentumDetailsResponse>> getMomentumDetails(ApiContext api)
{
    const RestCallback answer = co_await sendRequest(api, URL_GET_MOMENTUM_DETAILS);
    if (!answer.success)
        co_return std::nullopt;
    co_return readOrReport<MomentumDetailsResponse>(answer.data, "Error parsing momentum details: ");
}

QCoro::Task<bool> updateTodayDashboardItemStatus(ApiContext api, QString itemUuid, QString status)
{
    Json body = Json::object();
    body["item_uuid"] = itemUuid.toStdString();
    // `status` is passed on as given, without a check against known values, and the result tells
    // no more than whether the request succeeded.
    body["status"] = status.toStdString();
    RestCallRequest request{{}, {}, body};
    const RestCallback answer = co_await sendRequest(api, URL_UPDATE_TODAY_DASHBOARD_STATUS, std::move(request));
    co_return answer.success;
}

} // namespace mirel
