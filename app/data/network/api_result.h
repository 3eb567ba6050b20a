#pragma once
// Results of the second REST client. A call completes with an ApiResult: Success with the decoded
// data or Failure with an ApiException; callers unpack it with when(). Failures are values, never
// thrown across the client.

#include "data/network/http_client.h"

#include <QString>
#include <exception>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <variant>

namespace mirel {

using Json = nlohmann::ordered_json;

// A failed call: the message shown to users, the status (absent when no answer arrived) and the
// decoded error body (absent when no answer arrived). Its text form is its message.
//
// The message is generic when the service's answer carried no text of its own and the client put
// its text for the status in its place ("Unauthorized access", "Bad request", ...). A screen that
// has its own text for the case shows messageOr(thatText): the service's text when it gave one,
// else the screen's.
class ApiException {
public:
    enum class Kind { badRequest, unauthorised, server, network, unknown };

    ApiException(Kind kind, QString message, std::optional<int> statusCode = std::nullopt,
                 std::optional<Json> data = std::nullopt, bool genericMessage = false)
        : m_kind(kind), m_message(std::move(message)), m_statusCode(statusCode), m_data(std::move(data)),
          m_genericMessage(genericMessage) {}

    Kind kind() const { return m_kind; }
    const QString &message() const { return m_message; }
    // The message is the client's text for the status, not the service's.
    bool hasGenericMessage() const { return m_genericMessage; }
    // The message, or `screenText` when the message is empty or generic.
    QString messageOr(const QString &screenText) const
    {
        return m_message.isEmpty() || m_genericMessage ? screenText : m_message;
    }
    std::optional<int> statusCode() const { return m_statusCode; }
    const std::optional<Json> &data() const { return m_data; }
    QString toString() const { return m_message; }
    // "BadRequestException", "UnauthorisedException", ...
    const char *kindName() const;

    friend bool operator==(const ApiException &, const ApiException &) = default;

private:
    Kind m_kind;
    QString m_message;
    std::optional<int> m_statusCode;
    std::optional<Json> m_data;
    bool m_genericMessage = false;
};

// The five kinds. They add nothing to ApiException, so copying one as an ApiException loses nothing.
struct BadRequestException : ApiException {
    BadRequestException(QString m, std::optional<int> s = {}, std::optional<Json> d = {})
        : ApiException(Kind::badRequest, std::move(m), s, std::move(d)) {}
};
struct UnauthorisedException : ApiException {
    UnauthorisedException(QString m, std::optional<int> s = {}, std::optional<Json> d = {})
        : ApiException(Kind::unauthorised, std::move(m), s, std::move(d)) {}
};
struct ServerException : ApiException {
    ServerException(QString m, std::optional<int> s = {}, std::optional<Json> d = {})
        : ApiException(Kind::server, std::move(m), s, std::move(d)) {}
};
struct NetworkException : ApiException {
    NetworkException(QString m, std::optional<int> s = {}, std::optional<Json> d = {})
        : ApiException(Kind::network, std::move(m), s, std::move(d)) {}
    // The shared value for every time-out and connection failure.
    static NetworkException noInternetConnection() { return NetworkException(QStringLiteral("No internet connection")); }
    // A request that reached the network but got no answer in time: the service, not the
    // connection, is what failed.
    static NetworkException serviceDidNotAnswer()
    {
        return NetworkException(QStringLiteral("The service did not answer in time"));
    }
};
struct UnknownException : ApiException {
    UnknownException(QString m, std::optional<int> s = {}, std::optional<Json> d = {})
        : ApiException(Kind::unknown, std::move(m), s, std::move(d)) {}
    // The shared value for a cancelled request.
    static UnknownException requestCancelled() { return UnknownException(QStringLiteral("Request cancelled")); }
    // An answer that arrived but could not be read. The reader's text (a JSON path and what was
    // wrong there) is for the log, which this writes once; the user gets a plain sentence, marked
    // generic so a screen with its own text for the case shows that.
    static UnknownException unreadableAnswer(const std::exception &readerError);

private:
    struct Generic {};
    UnknownException(Generic, QString m) : ApiException(Kind::unknown, std::move(m), {}, {}, true) {}
};

// What a failure of the HTTP client becomes.
ApiException mapDioException(const HttpError &error);
// The message carried by a decoded error body, if any.
std::optional<QString> extractResponseMessage(const Json *data);

template <typename T>
struct Success {
    T data;
};

struct Failure {
    ApiException exception;
};

template <typename T = Json>
class ApiResult {
public:
    ApiResult(Success<T> success) : m_value(std::move(success)) {}
    ApiResult(Failure failure) : m_value(std::move(failure)) {}

    bool isSuccess() const { return std::holds_alternative<Success<T>>(m_value); }
    const Success<T> *success() const { return std::get_if<Success<T>>(&m_value); }
    const Failure *failure() const { return std::get_if<Failure>(&m_value); }

    // Calls `success` with the data of a Success or `failure` with the exception of a Failure and
    // answers what the called function answers.
    template <typename FailureFn, typename SuccessFn>
    auto when(FailureFn &&failure, SuccessFn &&success) const
    {
        if (const auto *s = std::get_if<Success<T>>(&m_value))
            return std::invoke(std::forward<SuccessFn>(success), s->data);
        return std::invoke(std::forward<FailureFn>(failure), std::get<Failure>(m_value).exception);
    }

private:
    std::variant<Success<T>, Failure> m_value;
};

} // namespace mirel
