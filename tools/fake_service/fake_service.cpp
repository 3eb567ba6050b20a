#include "fake_service.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocketServer>

namespace mirel::fake {

namespace {
QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}
QString routeKey(const QByteArray &method, const QString &path)
{
    return QString::fromLatin1(method) + QLatin1Char(' ') + path;
}
} // namespace

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

FakeService::FakeService(QObject *parent)
    : QObject(parent)
    , m_http(std::make_unique<QHttpServer>())
    , m_sockets(std::make_unique<QWebSocketServer>(QStringLiteral("mirel-fake"), QWebSocketServer::NonSecureMode))
{
    on("GET", QStringLiteral("/health"), Answer::json(R"({"status":"ok"})"));
    m_http->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        RecordedRequest recorded{methodName(request.method()), request.url().path(), request.query(),
                                 request.headers(), request.body()};
        m_requests.append(recorded);
        emit requestReceived(recorded);

        const auto answer = takeAnswer(recorded.method, recorded.path);
        const Answer a = answer.value_or(Answer::failure(404, R"({"detail":"Not Found"})"));
        auto shared = std::make_shared<QHttpServerResponder>(std::move(responder));
        auto respond = [shared, a] {
            if (a.drop) {
                if (auto *socket = shared->socket())
                    socket->abort();
                return;
            }
            shared->write(a.body, a.contentType, static_cast<QHttpServerResponder::StatusCode>(a.status));
        };
        if (a.delay.count() > 0)
            QTimer::singleShot(a.delay, this, respond);
        else
            respond();
    });
}

FakeService::~FakeService() = default;

bool FakeService::start()
{
    m_httpPort = m_http->listen(QHostAddress::LocalHost, 0);
    if (!m_sockets->listen(QHostAddress::LocalHost, 0))
        return false;
    m_socketPort = m_sockets->serverPort();
    return m_httpPort != 0;
}

QUrl FakeService::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_httpPort)); }
QUrl FakeService::socketUrl() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_socketPort)); }

void FakeService::on(const QByteArray &method, const QString &path, Answer answer)
{
    m_answers[routeKey(method, path)].append(std::move(answer));
}

void FakeService::clearAnswers() { m_answers.clear(); }

QList<RecordedRequest> FakeService::requestsTo(const QString &path) const
{
    QList<RecordedRequest> out;
    for (const auto &r : m_requests)
        if (r.path == path)
            out << r;
    return out;
}

std::optional<Answer> FakeService::takeAnswer(const QByteArray &method, const QString &path)
{
    auto it = m_answers.find(routeKey(method, path));
    if (it == m_answers.end() || it->isEmpty())
        return std::nullopt;
    Answer &front = it->first();
    const Answer answer = front;
    if (front.times > 0 && --front.times == 0)
        it->removeFirst();
    else if (front.times < 0 && it->size() > 1)
        it->removeFirst();
    return answer;
}

} // namespace mirel::fake
