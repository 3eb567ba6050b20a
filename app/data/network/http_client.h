#pragma once
// The small HTTP client behind the second REST client: requests relative to a base address, a
// chain of interceptors that see every request, answer and failure in order, connect and receive
// time-outs, no retries of its own. Runs over QNetworkAccessManager.

#include "data/network/rest_common.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirel {

// A file sent in a multipart upload.
struct UploadFile {
    QString name;
    QByteArray bytes;
    std::optional<QString> mimeType;
};

// The body of a multipart request: the form fields in order, then the part "file".
struct FormData {
    QList<QPair<QString, QString>> fields;
    std::optional<UploadFile> file;
};

struct RequestOptions {
    QByteArray method = "GET";
    QString baseUrl;   // ends with "/"
    QString path;      // may carry its own query
    Params queryParameters;
    Headers headers;
    std::optional<Json> data;               // sent as JSON
    std::shared_ptr<const FormData> form;   // sent as multipart/form-data instead
    std::chrono::milliseconds connectTimeout{30000};
    std::chrono::milliseconds receiveTimeout{30000};
    QVariantMap extra; // marks interceptors leave on a request

    // The full address: the path appended to the base as text (one "/" between them), then the
    // query parameters after the path's own query.
    QUrl uri() const;
    QByteArray header(const QByteArray &name) const; // case-insensitive
    void setHeader(const QByteArray &name, const QByteArray &value); // replaces any case variant
    void removeHeader(const QByteArray &name);
};

struct HttpResponse {
    int statusCode = 0;
    Json data;              // JSON when the answer is JSON, else the text
    bool dataIsText = false;
    Headers headers;
    RequestOptions requestOptions;
};

enum class HttpErrorKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse,
    cancel,
    connectionError,
    unknown,
};
const char *httpErrorKindName(HttpErrorKind kind); // "connectionTimeout", "badResponse", ...

struct HttpError {
    HttpErrorKind kind = HttpErrorKind::unknown;
    std::optional<QString> message;
    std::optional<HttpResponse> response; // an answer outside 200-299
    RequestOptions requestOptions;
};

// What an interceptor decided: pass on, complete the call with an answer, or fail it.
struct InterceptorResult {
    enum class Action { next, resolve, reject };
    Action action = Action::next;
    std::optional<HttpResponse> response;
    std::optional<HttpError> error;

    static InterceptorResult next() { return {}; }
    static InterceptorResult resolve(HttpResponse r) { return {Action::resolve, std::move(r), std::nullopt}; }
    static InterceptorResult reject(HttpError e) { return {Action::reject, std::nullopt, std::move(e)}; }
};

// One link of the chain. Every phase passes on unchanged unless overridden; a phase may change
// what it is handed before passing it on.
class Interceptor {
public:
    virtual ~Interceptor() = default;
    virtual QCoro::Task<InterceptorResult> onRequest(RequestOptions &options);
    virtual QCoro::Task<InterceptorResult> onResponse(HttpResponse &response);
    virtual QCoro::Task<InterceptorResult> onError(HttpError &error);
};

// The outcome of one call through the chain: an answer or a failure.
struct HttpOutcome {
    std::optional<HttpResponse> response;
    std::optional<HttpError> error;
};

class HttpClient : public QObject {
    Q_OBJECT
public:
    struct BaseOptions {
        QString baseUrl;
        QByteArray contentType = "application/json";
        std::chrono::milliseconds connectTimeout{30000};
        std::chrono::milliseconds receiveTimeout{30000};
    };

    explicit HttpClient(QObject *parent = nullptr);

    BaseOptions options;
    // Run in list order for requests, answers and failures alike. Not owned.
    QList<Interceptor *> interceptors;

    // Options for a call on `path` with the base options filled in.
    RequestOptions optionsFor(QByteArray method, QString path) const;
    // Sends `options` through the chain. Never throws for a failed exchange.
    QCoro::Task<HttpOutcome> fetch(RequestOptions options);

private:
    QCoro::Task<HttpOutcome> dispatch(RequestOptions options);
    QNetworkAccessManager m_network;
};

} // namespace mirel
