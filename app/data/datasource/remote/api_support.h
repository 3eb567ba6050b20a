#pragma once
// What every API function shares: the context it runs in, the one-request helpers, the result
// types of the callback styles and the error texts of the list loaders.
//
// An API function sends exactly one request through RestCommon::request and never throws for a
// failed request: it answers null, false, an empty list or the raw RestCallback, or calls a
// callback. A reader error (an answer of the wrong shape) is not a failed request: an awaited
// function fails with it, and a callback function hands it to the engine's uncaught-error handler
// and never calls its callback.

#include "data/network/rest_common.h"
#include "engine/async.h"
#include "engine/clock.h"
#include "ground/records/auth_models.h"
#include "ground/records/calendar_meeting_do.h"
#include "ground/wire/json.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <variant>

namespace mirel {

namespace engine {
class Engine;
}

// What the API functions store beside the token: the signed-in user and the locally kept copy
// of a changed meeting. The preferences store provides it in the app.
class ApiStore {
public:
    virtual ~ApiStore() = default;
    virtual QCoro::Task<> saveUser(UserDo user) = 0;
    virtual QCoro::Task<> updateCalendarEventMeeting(CalendarMeetingPtr meeting) = 0;
};

// A store that keeps what it was given in memory (tests and the command-line tool).
class InMemoryApiStore final : public ApiStore {
public:
    QCoro::Task<> saveUser(UserDo user) override
    {
        m_user = std::move(user);
        co_return;
    }
    QCoro::Task<> updateCalendarEventMeeting(CalendarMeetingPtr meeting) override
    {
        m_meetings.append(std::move(meeting));
        co_return;
    }
    const std::optional<UserDo> &user() const { return m_user; }
    const QList<CalendarMeetingPtr> &updatedMeetings() const { return m_meetings; }

private:
    std::optional<UserDo> m_user;
    QList<CalendarMeetingPtr> m_meetings;
};

// Everything an API function needs; copied into each call, so the objects it points to must
// outlive the calls (they belong to the engine).
struct ApiContext {
    RestCommon *rest = nullptr;
    ApiStore *store = nullptr;
    const Clock *clock = nullptr;
    ErrorSink uncaught; // the engine's uncaught-error handler

    TokenStore &tokens() const { return rest->tokens(); }
    QDateTime now() const { return clock ? clock->now() : QDateTime::currentDateTime(); }
};

// The context of an engine whose start-up put RestCommon, an ApiStore and a Clock in its
// registry.
ApiContext apiContextOf(engine::Engine &engine);

template <class T>
using Callback = std::function<void(T)>;
// The answer read as a record, or the failed RestCallback itself.
template <class T>
using RecordOrFailure = std::variant<T, RestCallback>;
using ErrorCallback = std::function<void(const QString &)>;

struct RestCallRequest {
    Params pathVar;
    Params query;
    std::optional<Json> body;
};

// One request through RestCommon::request.
QCoro::Task<RestCallback> sendRequest(ApiContext api, URLCommon endpoint, RestCallRequest request = {});

// Starts one request and returns at once; `handle` runs with the answer. Whatever the request or
// `handle` throws goes to the context's uncaught-error handler, so a reader error inside `handle`
// leaves the caller's callback uncalled.
void sendThen(const ApiContext &api, URLCommon endpoint, RestCallRequest request,
              std::function<void(const RestCallback &)> handle);

// Callback style in one line: the answer read by `read` on success, `onFailure(answer)` otherwise.
template <class T, class Read, class OnFailure>
void sendThenCall(const ApiContext &api, URLCommon endpoint, RestCallRequest request, Callback<T> callback, Read read,
                  OnFailure onFailure)
{
    sendThen(api, endpoint, std::move(request),
             [callback = std::move(callback), read = std::move(read), onFailure = std::move(onFailure)](
                 const RestCallback &answer) {
                 if (answer.success) {
                     T value = read(answer.data); // a reader error stops here
                     callback(std::move(value));
                 } else {
                     callback(onFailure(answer));
                 }
             });
}

// Reads the answer as T (T::fromJson); a record of the wrong shape throws wire::WireError.
template <class T>
auto readAnswer(const Json &answer)
{
    return T::fromJson(answer);
}

// The detail of a failed answer: null gives none; a text is itself; an object gives its first
// present, non-null "detail", "message" or "error" (a text as is; an array by the first
// non-blank "msg" of an object element, else the first element's text form), and otherwise the
// whole answer's text form; any other value its text form.
std::optional<QString> _extractRestDetail(const Json &data);

// "<fallback> (HTTP <status>): <detail>": the status part only for a status above 0, the detail
// part only for a detail that is not blank (trimmed).
QString _formatRestError(const QString &fallback, const RestCallback &answer);

// The JSON form of a RestCallback for tools: {"success", "data", "statusCode"}.
Json restCallbackJson(const RestCallback &answer);

} // namespace mirel
