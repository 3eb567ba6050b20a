#include "data/network/http_client.h"

#include "data/network/single_send.h"
#include "engine/async.h"

#include <QNetworkReply>
#include <QStringDecoder>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>

namespace mirel {

namespace {

struct ReplyDeleter {
    void operator()(QNetworkReply *r) const
    {
        if (r)
            r->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

QString formEncode(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral(" ")).replace(' ', '+'));
}

struct DecodedBody {
    bool ok = true;
    Json data;
    bool isText = false;
    QString problem;
};

// JSON when the answer says so, text otherwise; the named charset or UTF-8. Bytes that are not
// valid in the charset, or a JSON answer that does not parse, are reported as a problem.
DecodedBody decodeAnswer(const QByteArray &body, const QByteArray &contentType)
{
    DecodedBody out;
    const auto params = contentType.split(';');
    const QByteArray mime = params.value(0).trimmed().toLower();
    QByteArray charset;
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QByteArray p = params[i].trimmed();
        if (p.toLower().startsWith("charset=")) {
            charset = p.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    QStringDecoder decoder(charset.isEmpty() ? "utf-8" : charset.constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(body);
    if (decoder.hasError()) {
        out.ok = false;
        out.problem = QStringLiteral("The answer is not valid in its character set");
        out.data = text.toStdString();
        out.isText = true;
        return out;
    }
    const bool json = mime == "application/json" || mime.endsWith("+json");
    if (json && !text.trimmed().isEmpty()) {
        Json value = Json::parse(text.toStdString(), nullptr, false);
        if (!value.is_discarded()) {
            out.data = std::move(value);
            return out;
        }
        out.ok = false;
        out.problem = QStringLiteral("The answer is not valid JSON");
    }
    out.data = text.toStdString();
    out.isText = true;
    return out;
}

HttpErrorKind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::OperationCanceledError:
        return HttpErrorKind::cancel;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpErrorKind::badCertificate;
    case QNetworkReply::TimeoutError:
        return HttpErrorKind::connectionTimeout;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return HttpErrorKind::connectionError;
    default:
        return HttpErrorKind::unknown;
    }
}

} // namespace

const char *httpErrorKindName(HttpErrorKind kind)
{
    switch (kind) {
    case HttpErrorKind::connectionTimeout: return "connectionTimeout";
    case HttpErrorKind::sendTimeout: return "sendTimeout";
    case HttpErrorKind::receiveTimeout: return "receiveTimeout";
    case HttpErrorKind::badCertificate: return "badCertificate";
    case HttpErrorKind::badResponse: return "badResponse";
    case HttpErrorKind::cancel: return "cancel";
    case HttpErrorKind::connectionError: return "connectionError";
    case HttpErrorKind::unknown: break;
    }
    return "unknown";
}

// ---- RequestOptions ----

QUrl RequestOptions::uri() const
{
    QString text = baseUrl;
    QString rest = path;
    if (text.endsWith(QLatin1Char('/')) && rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    else if (!text.isEmpty() && !text.endsWith(QLatin1Char('/')) && !rest.startsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    text += rest;
    if (!queryParameters.isEmpty()) {
        QString query;
        for (const auto &[key, value] : queryParameters) {
            if (!query.isEmpty())
                query += QLatin1Char('&');
            query += formEncode(key) + QLatin1Char('=') + formEncode(value);
        }
        text += (text.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + query;
    }
    return QUrl::fromEncoded(text.toUtf8(), QUrl::TolerantMode);
}

QByteArray RequestOptions::header(const QByteArray &name) const
{
    for (const auto &[k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

void RequestOptions::setHeader(const QByteArray &name, const QByteArray &value)
{
    removeHeader(name);
    headers.append({name, value});
}

void RequestOptions::removeHeader(const QByteArray &name)
{
    headers.removeIf([&](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// ---- Interceptor ----

QCoro::Task<InterceptorResult> Interceptor::onRequest(RequestOptions &) { co_return InterceptorResult::next(); }
QCoro::Task<InterceptorResult> Interceptor::onResponse(HttpResponse &) { co_return InterceptorResult::next(); }
QCoro::Task<InterceptorResult> Interceptor::onError(HttpError &) { co_return InterceptorResult::next(); }

// ---- HttpClient ----

HttpClient::HttpClient(QObject *parent) : QObject(parent)
{
    m_network.setStrictTransportSecurityEnabled(true);
}

RequestOptions HttpClient::optionsFor(QByteArray method, QString path) const
{
    RequestOptions o;
    o.method = std::move(method);
    o.baseUrl = options.baseUrl;
    o.path = std::move(path);
    o.connectTimeout = options.connectTimeout;
    o.receiveTimeout = options.receiveTimeout;
    o.setHeader("Content-Type", options.contentType);
    return o;
}

QCoro::Task<HttpOutcome> HttpClient::fetch(RequestOptions options)
{
    auto alive = lifeGuard(this);
    const QList<Interceptor *> chain = interceptors;

    // Request phase: an interceptor may complete the call at once, skipping everything after it.
    for (Interceptor *i : chain) {
        InterceptorResult r = co_await i->onRequest(options);
        if (r.action == InterceptorResult::Action::resolve)
            co_return HttpOutcome{std::move(r.response), std::nullopt};
        if (r.action == InterceptorResult::Action::reject)
            co_return HttpOutcome{std::nullopt, std::move(r.error)};
    }
    if (!alive)
        co_return HttpOutcome{std::nullopt, HttpError{HttpErrorKind::cancel, std::nullopt, std::nullopt, options}};

    HttpOutcome outcome = co_await dispatch(options);

    if (outcome.response) {
        for (Interceptor *i : chain) {
            InterceptorResult r = co_await i->onResponse(*outcome.response);
            if (r.action == InterceptorResult::Action::resolve)
                co_return HttpOutcome{std::move(r.response), std::nullopt};
            if (r.action == InterceptorResult::Action::reject)
                co_return HttpOutcome{std::nullopt, std::move(r.error)};
        }
        co_return outcome;
    }

    for (Interceptor *i : chain) {
        InterceptorResult r = co_await i->onError(*outcome.error);
        if (r.action == InterceptorResult::Action::resolve)
            co_return HttpOutcome{std::move(r.response), std::nullopt};
        if (r.action == InterceptorResult::Action::reject)
            co_return HttpOutcome{std::nullopt, std::move(r.error)};
    }
    co_return outcome;
}

QCoro::Task<HttpOutcome> HttpClient::dispatch(RequestOptions options)
{
    auto alive = lifeGuard(this);
    QNetworkRequest req(options.uri());
    for (const auto &[name, value] : options.headers) {
        // A multipart body brings its own content type with the boundary.
        if (options.form && name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            continue;
        req.setRawHeader(name, value);
    }

    // Every request with a body goes out through sendSingle(), so that one call reaches the
    // service once (see single_send.h).
    ReplyPtr reply;
    if (options.form) {
        QList<FormPart> parts;
        for (const auto &[name, value] : options.form->fields)
            parts.append(FormPart{name, std::nullopt, std::nullopt, value.toUtf8()});
        if (const auto &file = options.form->file)
            parts.append(FormPart{QStringLiteral("file"), file->name,
                                  file->mimeType ? std::optional<QByteArray>(file->mimeType->toUtf8()) : std::nullopt,
                                  file->bytes});
        const EncodedForm form = encodeFormData(parts);
        req.setRawHeader("Content-Type", form.contentType);
        reply.reset(sendSingle(m_network, req, options.method, form.body));
    } else if (options.data) {
        reply.reset(sendSingle(m_network, req, options.method, QByteArray::fromStdString(options.data->dump())));
    } else if (options.method == "GET") {
        reply.reset(m_network.get(req));
    } else {
        reply.reset(sendSingle(m_network, req, options.method, QByteArray()));
    }

    // Connect time-out until the request is on its way; then a receive time-out that restarts
    // whenever answer bytes arrive. Sending itself has no limit.
    QNetworkReply *raw = reply.get();
    enum class Fired { none, connect, receive } fired = Fired::none;
    QTimer connectTimer;
    QTimer receiveTimer;
    connectTimer.setSingleShot(true);
    receiveTimer.setSingleShot(true);
    QObject::connect(&connectTimer, &QTimer::timeout, raw, [&fired, raw] {
        fired = Fired::connect;
        raw->abort();
    });
    QObject::connect(&receiveTimer, &QTimer::timeout, raw, [&fired, raw] {
        fired = Fired::receive;
        raw->abort();
    });
    const auto receiveTimeout = options.receiveTimeout;
    auto sent = [&connectTimer, &receiveTimer, receiveTimeout] {
        connectTimer.stop();
        if (!receiveTimer.isActive())
            receiveTimer.start(receiveTimeout);
    };
    auto received = [&connectTimer, &receiveTimer, receiveTimeout] {
        connectTimer.stop();
        receiveTimer.start(receiveTimeout);
    };
    QObject::connect(raw, &QNetworkReply::requestSent, raw, sent);
    QObject::connect(raw, &QNetworkReply::uploadProgress, raw, [&connectTimer](qint64 sentBytes, qint64) {
        if (sentBytes > 0)
            connectTimer.stop();
    });
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, received);
    QObject::connect(raw, &QNetworkReply::readyRead, raw, received);
    connectTimer.start(options.connectTimeout);

    if (!raw->isFinished())
        co_await qCoro(raw).waitForFinished(std::chrono::milliseconds(-1));
    connectTimer.stop();
    receiveTimer.stop();

    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError err = raw->error();
    if (fired != Fired::none || !status.isValid() || (err > 0 && err < 100)) {
        HttpError e;
        e.requestOptions = options;
        if (fired == Fired::connect) {
            e.kind = HttpErrorKind::connectionTimeout;
            e.message = QStringLiteral("The connection timed out");
        } else if (fired == Fired::receive) {
            e.kind = HttpErrorKind::receiveTimeout;
            e.message = QStringLiteral("Receiving the answer timed out");
        } else if (closedBeforeAnswer(*raw)) {
            e.kind = HttpErrorKind::connectionError;
            e.message = QStringLiteral("Connection closed");
        } else {
            e.kind = kindOf(err);
            e.message = raw->errorString();
        }
        co_return HttpOutcome{std::nullopt, std::move(e)};
    }

    HttpResponse response;
    response.statusCode = status.toInt();
    response.requestOptions = options;
    for (const auto &[name, value] : raw->rawHeaderPairs())
        response.headers.append({name, value});
    const DecodedBody decoded = decodeAnswer(raw->readAll(), raw->rawHeader("Content-Type"));
    response.data = decoded.data;
    response.dataIsText = decoded.isText;

    const bool ok = response.statusCode >= 200 && response.statusCode <= 299;
    if (ok && !decoded.ok) {
        // A successful status with a body that cannot be read is not a success.
        co_return HttpOutcome{std::nullopt, HttpError{HttpErrorKind::unknown, decoded.problem, std::nullopt, options}};
    }
    if (!ok) {
        HttpError e{HttpErrorKind::badResponse,
                    QStringLiteral("The request answered with the status %1").arg(response.statusCode),
                    std::move(response), options};
        co_return HttpOutcome{std::nullopt, std::move(e)};
    }
    Q_UNUSED(alive);
    co_return HttpOutcome{std::move(response), std::nullopt};
}

} // namespace mirel
