/*
 * Turns a failure of the HTTP client into an ApiException with a text fit to show. Failures
 * without a usable answer are mapped by their kind alone. Only a bad response goes on to the
 * status and the body, where the service's own message is preferred to a fixed text for the
 * status.
 */
#include "data/network/api_result.h"

#include "ground/utils/network_log.h"
#include "ground/wire/json.h"

#include <QLoggingCategory>

namespace mirel {

UnknownException UnknownException::unreadableAnswer(const std::exception &readerError)
{
    qCWarning(lcMirelNetwork).noquote() << "The service's answer could not be read:"
                                        << QString::fromUtf8(readerError.what());
    return UnknownException(Generic{}, QStringLiteral("The service's answer could not be read."));
}

const char *ApiException::kindName() const
{
    switch (m_kind) {
    case Kind::badRequest: return "BadRequestException";
    case Kind::unauthorised: return "UnauthorisedException";
    case Kind::server: return "ServerException";
    case Kind::network: return "NetworkException";
    case Kind::unknown: break;
    }
    // Reached for the unknown kind, and keeps the result non-null for a value outside the enum.
    return "UnknownException";
}

// Finds the service's text in a body that is a plain string or an object. In an object the first
// of the three keys with a non-null value decides alone: {"message": null, "detail": "Not found"}
// gives "Not found", while {"message": "", "detail": "Not found"} gives nothing.
std::optional<QString> extractResponseMessage(const Json *data)
{
    if (!data || data->is_null())
        return std::nullopt;
    if (data->is_string()) {
        const QString text = QString::fromStdString(data->get<std::string>());
        if (text.trimmed().isEmpty())
            return std::nullopt;
        // Trimming serves only the blank test; the text is returned with its own spacing.
        return text;
    }
    if (!data->is_object())
        return std::nullopt;
    for (const char *key : {"message", "detail", "error"}) {
        const auto it = data->find(key);
        if (it == data->end() || it->is_null())
            continue;
        if (it->is_string()) {
            const QString text = QString::fromStdString(it->get<std::string>());
            if (!text.trimmed().isEmpty())
                return text;
            return std::nullopt;
        }
        // Takes the first entry of a list of errors, so {"detail": [{"msg": "Field required"}]}
        // gives "Field required"; later entries are ignored.
        if (it->is_array() && !it->empty() && (*it)[0].is_object()) {
            const Json &first = (*it)[0];
            const auto msg = first.find("msg");
            if (msg != first.end() && msg->is_string())
                return QString::fromStdString(msg->get<std::string>());
        }
        return std::nullopt;
    }
    return std::nullopt;
}

ApiException mapDioException(const HttpError &error)
{
    switch (error.kind) {
    case HttpErrorKind::sendTimeout:
    case HttpErrorKind::receiveTimeout:
        // The request went out; what failed is the service's answer, not the connection.
        return NetworkException::serviceDidNotAnswer();
    case HttpErrorKind::connectionTimeout:
    case HttpErrorKind::connectionError:
        return NetworkException::noInternetConnection();
    case HttpErrorKind::cancel:
        return UnknownException::requestCancelled();
    case HttpErrorKind::badCertificate:
    case HttpErrorKind::unknown:
        // The client's own text counts as specific; only the fixed text below is marked generic,
        // which lets messageOr() replace it.
        if (error.message && !error.message->isEmpty())
            return UnknownException(*error.message);
        return ApiException(ApiException::Kind::unknown, QStringLiteral("Unknown error occurred"), std::nullopt,
                            std::nullopt, true);
    case HttpErrorKind::badResponse:
        // The one kind that leaves the switch, so everything below deals with an answer that has
        // been marked as bad.
        break;
    }

    std::optional<int> status;
    std::optional<Json> data;
    if (error.response) {
        status = error.response->statusCode;
        data = error.response->data;
    }
    std::optional<QString> message = extractResponseMessage(data ? &*data : nullptr);
    // A "message" of another shape, such as the number 42, yields nothing above; its text form is
    // still preferred to the generic text.
    if (!message && data && data->is_object()) {
        const auto it = data->find("message");
        if (it != data->end() && !it->is_null())
            message = wire::jsonTextForm(*it);
    }
    // Without a message of the service's own, the client's text for the status, marked generic.
    auto make = [&](ApiException::Kind kind, const char *fallback) {
        // Status and body travel with the exception in both cases, so a caller can inspect them
        // whichever text was chosen.
        if (message)
            return ApiException(kind, *message, status, data);
        return ApiException(kind, QString::fromLatin1(fallback), status, data, true);
    };
    // Tested before the 4xx range, which contains both codes: 401 becomes unauthorised, 404 a bad
    // request and 503 a server error.
    if (status && (*status == 401 || *status == 403))
        return make(ApiException::Kind::unauthorised, "Unauthorized access");
    if (status && *status >= 400 && *status <= 499)
        return make(ApiException::Kind::badRequest, "Bad request");
    if (status && *status >= 500)
        return make(ApiException::Kind::server, "Server error occurred");
    // Left for an answer without a status or with one below 400, such as 302.
    return make(ApiException::Kind::unknown, "Unknown error occurred");
}

} // namespace mirel
