#pragma once
// The fake service's socket port: a plain TCP listener in front of the QWebSocketServer, so an
// upgrade can be refused with an HTTP status before any handshake (what a real service's gateway
// does when it is down or the token is wrong). Each connection is read up to the blank line that
// ends the upgrade request without consuming it; the request's path picks a route, whose gate may
// answer it (a refusal: status and body, then the connection closes). Otherwise the connection is
// handed to the QWebSocketServer and, once the handshake is done, to the route's accept. Paths no
// route claims answer 404.

#include "fake_service.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace mirel::fake {

struct SocketRoute {
    QString path;   // exact, decoded ("/audio/stream/ws")
    // Asked with the upgrade request (method, path, query, headers; no body). An answer refuses it.
    std::function<std::optional<Answer>(const RecordedRequest &upgrade)> gate;
    // The opened socket; the route owns it from then on.
    std::function<void(QWebSocket *socket)> accept;
};

class SocketFront : public QObject {
    Q_OBJECT
public:
    SocketFront(QWebSocketServer &sockets, QObject *parent = nullptr);
    ~SocketFront() override;

    bool listen();   // 127.0.0.1, a port chosen by the system
    quint16 port() const;
    void addRoute(SocketRoute route) { m_routes.push_back(std::move(route)); }

private:
    void onNewConnection();
    void examine(QTcpSocket *socket);
    void acceptOpened();
    const SocketRoute *routeFor(const QString &path) const;

    QWebSocketServer &m_sockets;
    QTcpServer *m_server;
    std::vector<SocketRoute> m_routes;
};

// Parses an upgrade request's head ("GET /p?q HTTP/1.1\r\nName: value\r\n...\r\n\r\n"); none when
// it is not one.
std::optional<RecordedRequest> parseRequestHead(const QByteArray &head);

} // namespace mirel::fake
