/*
 * Screens WebSocket upgrades on a plain TCP socket and passes the admitted ones to a
 * QWebSocketServer. A new connection goes to examine(), which peeks until the request head is
 * complete, parses it, finds a route by path and asks its gate; a refusal is written as an
 * ordinary HTTP answer. Once a handshake is done, the server's newConnection signal leads to
 * acceptOpened(), which finds the route a second time from the socket's URL. Routes have to be
 * added before clients connect, since an unknown path is refused.
 */
#include "socket_front.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

namespace mirel::fake {

namespace {
constexpr qsizetype kMaxHead = 16 * 1024;

QByteArray reason(int status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

void refuse(QTcpSocket *socket, const Answer &answer)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
    out += "Content-Type: " + answer.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
    out += answer.body;
    socket->write(out);
    // disconnectFromHost() lets the pending bytes go out first, so the client gets the whole
    // answer; abort() would discard them.
    socket->disconnectFromHost();
}
} // namespace

std::optional<RecordedRequest> parseRequestHead(const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty())
        return std::nullopt;
    // trimmed() drops the carriage return left by splitting at the line feed, so "GET /p?q=1
    // HTTP/1.1" gives exactly three parts.
    const QList<QByteArray> first = lines[0].trimmed().split(' ');
    if (first.size() != 3 || !first[2].startsWith("HTTP/") || !first[1].startsWith('/'))
        return std::nullopt;
    // The scheme and host are placeholders that make the bare target a full URL, which QUrl can
    // split into path and query.
    const QUrl url(QStringLiteral("http://localhost") + QString::fromLatin1(first[1]));
    if (!url.isValid())
        return std::nullopt;
    RecordedRequest request;
    request.method = first[0];
    request.path = url.path();
    request.rawPath = url.path(QUrl::FullyEncoded);
    request.query = QUrlQuery(url);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            break;
        const qsizetype colon = line.indexOf(':');
        // A line without a colon, or with nothing before it, spoils the whole head. The first
        // colon splits, so "Host: localhost:80" keeps "localhost:80" as its value.
        if (colon <= 0)
            return std::nullopt;
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return request;
}

SocketFront::SocketFront(QWebSocketServer &sockets, QObject *parent)
    : QObject(parent)
    , m_sockets(sockets)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &SocketFront::onNewConnection);
    connect(&m_sockets, &QWebSocketServer::newConnection, this, &SocketFront::acceptOpened);
}

SocketFront::~SocketFront() = default;

bool SocketFront::listen() { return m_server->listen(QHostAddress::LocalHost, 0); }

quint16 SocketFront::port() const { return m_server->serverPort(); }

const SocketRoute *SocketFront::routeFor(const QString &path) const
{
    // The first match wins. The result points into m_routes, so it must not be kept across an
    // addRoute(), which may move the elements.
    for (const SocketRoute &route : m_routes)
        if (route.path == path)
            return &route;
    return nullptr;
}

void SocketFront::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { examine(socket); });
        // Bytes that came in before the connect above have had their readyRead already; without
        // this check such a head could wait unexamined.
        if (socket->bytesAvailable() > 0)
            examine(socket);
    }
}

void SocketFront::examine(QTcpSocket *socket)
{
    // peek() leaves the bytes in place, because the QWebSocketServer has to read the same head for
    // its handshake. The four extra bytes make room for the blank line after a head of 16384
    // bytes.
    const QByteArray seen = socket->peek(kMaxHead + 4);
    const qsizetype end = seen.indexOf("\r\n\r\n");
    if (end < 0) {
        if (seen.size() > kMaxHead) {
            disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
            refuse(socket, Answer::failure(400, R"({"detail":"Request head too large"})"));
        }
        return;
    }
    // The decision is taken once: bytes arriving later must not start a second examination.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    const std::optional<RecordedRequest> upgrade = parseRequestHead(seen.left(end + 4));
    if (!upgrade) {
        refuse(socket, Answer::failure(400, R"({"detail":"Bad Request"})"));
        return;
    }
    const SocketRoute *route = routeFor(upgrade->path);
    if (!route) {
        refuse(socket, Answer::failure(404, R"({"detail":"Not Found"})"));
        return;
    }
    if (route->gate) {
        if (const std::optional<Answer> answer = route->gate(*upgrade)) {
            refuse(socket, *answer);
            return;
        }
    }
    // The QWebSocketServer now owns the socket and its handshake. The head is still unread and
    // its readyRead has passed; Qt 6.4 reads what is already buffered all the same (a head that
    // came in one write, with nothing after it, opens: see the upload socket's tests).
    disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    m_sockets.handleConnection(socket);
}

void SocketFront::acceptOpened()
{
    while (QWebSocket *socket = m_sockets.nextPendingConnection()) {
        const SocketRoute *route = routeFor(socket->requestUrl().path());
        if (!route || !route->accept) {
            socket->close(QWebSocketProtocol::CloseCodeNormal);
            socket->deleteLater();
            continue;
        }
        route->accept(socket);
    }
}

} // namespace mirel::fake
