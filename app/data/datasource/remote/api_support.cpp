/*
 * Builds the context for API functions from the engine's registry, sends their requests and turns
 * failed answers into readable text. The awaited and the callback style share sendRequest;
 * sendThen merely runs it in a detached task. For errors, _extractRestDetail picks a detail out of
 * the answer's JSON and _formatRestError appends it to the fallback.
 */
#include "data/datasource/remote/api_support.h"

#include "engine/engine.h"
#include "ground/uncaught_errors.h"

#include <stdexcept>

namespace mirel {

ApiContext apiContextOf(engine::Engine &engine)
{
    auto &objects = engine.objects();
    // The clock may be null; ApiContext::now() then reads the system time.
    return ApiContext{&objects.get<RestCommon>(), &objects.get<ApiStore>(), objects.find<Clock>(),
                      uncaughtErrorSink(engine)};
}

QCoro::Task<RestCallback> sendRequest(ApiContext api, URLCommon endpoint, RestCallRequest request)
{
    // Thrown inside a coroutine, so it reaches whoever awaits the task, not the line that calls
    // sendRequest.
    if (!api.rest)
        throw std::logic_error("API call without a REST client");
    co_return co_await api.rest->request(endpoint, std::move(request.pathVar), std::move(request.query),
                                         std::move(request.body));
}

namespace {
// Everything is taken by value because the coroutine outlives the caller's stack frame.
QCoro::Task<> sendAndHandle(ApiContext api, URLCommon endpoint, RestCallRequest request,
                            std::function<void(const RestCallback &)> handle)
{
    const RestCallback answer = co_await sendRequest(api, endpoint, std::move(request));
    handle(answer);
}
} // namespace

void sendThen(const ApiContext &api, URLCommon endpoint, RestCallRequest request,
              std::function<void(const RestCallback &)> handle)
{
    ErrorSink sink = api.uncaught;
    if (!sink)
        sink = [](std::exception_ptr) {};
    spawn(sendAndHandle(api, endpoint, std::move(request), std::move(handle)), std::move(sink));
}

std::optional<QString> _extractRestDetail(const Json &data)
{
    if (data.is_null())
        return std::nullopt;
    if (data.is_string())
        return QString::fromStdString(data.get<std::string>());
    if (!data.is_object())
        return wire::jsonTextForm(data);
    // Only a missing or null key moves on to the next: {"detail": null, "message": "Busy"} gives
    // "Busy", but {"detail": [], "message": "Busy"} gives the whole object's text.
    for (const char *key : {"detail", "message", "error"}) {
        const auto it = data.find(key);
        if (it == data.end() || it->is_null())
            continue;
        if (it->is_string())
            return QString::fromStdString(it->get<std::string>());
        if (it->is_array() && !it->empty()) {
            // Blank messages are passed over: [{"msg": " "}, {"msg": "too long"}] gives "too
            // long".
            for (const Json &element : *it) {
                if (!element.is_object())
                    continue;
                const auto msg = element.find("msg");
                if (msg != element.end() && msg->is_string()
                    && !QString::fromStdString(msg->get<std::string>()).trimmed().isEmpty())
                    return QString::fromStdString(msg->get<std::string>());
            }
            return wire::jsonTextForm(it->front());
        }
        break; // an empty array or a value of another kind: the whole answer
    }
    return wire::jsonTextForm(data);
}

QString _formatRestError(const QString &fallback, const RestCallback &answer)
{
    // "Load failed" with status 404 and detail " gone " gives "Load failed (HTTP 404): gone".
    QString text = fallback;
    if (answer.statusCode > 0)
        text += QStringLiteral(" (HTTP %1)").arg(answer.statusCode);
    const auto detail = _extractRestDetail(answer.data);
    if (detail && !detail->trimmed().isEmpty())
        text += QStringLiteral(": ") + detail->trimmed();
    return text;
}

Json restCallbackJson(const RestCallback &answer)
{
    Json out = Json::object();
    out["success"] = answer.success;
    out["data"] = answer.data;
    out["statusCode"] = answer.statusCode;
    return out;
}

} // namespace mirel
