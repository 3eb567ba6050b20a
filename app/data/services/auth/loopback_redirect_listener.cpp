/*
 * Answers browser requests on the loopback port with one small HTML page each. accept() takes a
 * connection, read() gathers its bytes until the request head is complete, and answer() writes the
 * page the handler returns, or a fixed one when the request is refused before that. m_open lists
 * the connections still unanswered, and stop() aborts just those; answer() detaches a socket from
 * the listener so that it can finish on its own.
 */
#include "data/services/auth/loopback_redirect_listener.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace mirel {

namespace {
QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
    }
}

QByteArray html(const LoopbackRedirectListener::Page &page)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body style=\"font-family:sans-serif;margin:48px\"><h1>%1</h1><p>%2</p></body></html>")
        .arg(page.title.toHtmlEscaped(), page.message.toHtmlEscaped())
        .toUtf8();
}
} // namespace

LoopbackRedirectListener::LoopbackRedirectListener(Handler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler))
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackRedirectListener::accept);
}

LoopbackRedirectListener::~LoopbackRedirectListener() { stop(); }

bool LoopbackRedirectListener::listen() { return m_server.listen(QHostAddress::LocalHost, 0); }

QString LoopbackRedirectListener::addressFor(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void LoopbackRedirectListener::stop()
{
    m_server.close();
    // The list is emptied first, so nothing that abort() sets off works on it during the loop.
    for (const auto &socket : std::exchange(m_open, {}))
        if (socket) {
            socket->abort();
            socket->deleteLater();
        }
}

void LoopbackRedirectListener::accept()
{
    // One newConnection signal can stand for several waiting connections.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        m_open.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackRedirectListener::read(QTcpSocket *socket)
{
    // TCP may deliver the head in pieces; what has come so far is kept on the socket as a
    // property. With no blank line yet, 8192 bytes still wait for more and 8193 are answered with
    // 431.
    QByteArray head = socket->property("mirelHead").toByteArray() + socket->readAll();
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() > kMaxHeadBytes)
            answer(socket, {431, QStringLiteral("Sign-in failed"), QStringLiteral("The request was too large.")});
        else
            socket->setProperty("mirelHead", head);
        return;
    }
    // The head is complete: this connection is answered now, whatever the handler does meanwhile
    // (ending the flow stops the listener).
    m_open.removeAll(socket);
    socket->disconnect(this);
    if (end > kMaxHeadBytes) {
        answer(socket, {431, QStringLiteral("Sign-in failed"), QStringLiteral("The request was too large.")});
        return;
    }
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    // The target is appended to the host below, so it must begin with a slash: without one, its
    // first characters would run into the host.
    if (requestLine.size() != 3 || !requestLine[1].startsWith('/')) {
        answer(socket, {400, QStringLiteral("Sign-in failed"), QStringLiteral("The request was not understood.")});
        return;
    }
    if (requestLine[0] != "GET") {
        answer(socket, {405, QStringLiteral("Sign-in failed"), QStringLiteral("The request was not understood.")});
        return;
    }
    const QUrl target = QUrl::fromEncoded("http://127.0.0.1" + requestLine[1], QUrl::StrictMode);
    if (!target.isValid()) {
        answer(socket, {400, QStringLiteral("Sign-in failed"), QStringLiteral("The request was not understood.")});
        return;
    }
    // The handler may stop this listener and schedule its deletion; deleteLater keeps it alive
    // until control is back in the event loop, so answer() can still run.
    answer(socket, m_handler(target.path(), QUrlQuery(target)));
}

void LoopbackRedirectListener::answer(QTcpSocket *socket, const Page &page)
{
    m_open.removeAll(socket);
    socket->disconnect(this);
    const QByteArray body = html(page);
    QByteArray response = "HTTP/1.1 " + QByteArray::number(page.status) + ' ' + reason(page.status) + "\r\n";
    response += "Content-Type: text/html; charset=utf-8\r\n";
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    response += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    response += body;
    // The answered connection outlives the listener until the page is on its way.
    socket->setParent(nullptr);
    socket->write(response);
    socket->disconnectFromHost();
    // A socket already unconnected emits no further disconnected signal, so it is released here.
    // Otherwise that signal releases it, and the timer, bound to the socket, aborts a connection
    // still open after 10 seconds.
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
    else
        QTimer::singleShot(10000, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
}

} // namespace mirel
