#pragma once
// Where the browser brings the Google redirect back: a small HTTP listener on 127.0.0.1, on a
// port the system picks, alive for one flow. Each request's path and query go to the handler,
// whose page is the answer; then the connection closes. Only GET is served, and only a request
// head of at most 8 KiB; what the handler is not asked about gets a fixed page. Nothing of a
// request is logged.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>
#include <functional>

class QTcpSocket;

namespace mirel {

class LoopbackRedirectListener : public QObject {
    Q_OBJECT
public:
    struct Page {
        int status = 200;
        QString title;
        QString message;
    };
    using Handler = std::function<Page(const QString &path, const QUrlQuery &query)>;

    explicit LoopbackRedirectListener(Handler handler, QObject *parent = nullptr);
    ~LoopbackRedirectListener() override;

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port><path>"
    QString addressFor(const QString &path) const;
    // Stops accepting and drops connections not answered yet; answers already written still
    // reach the browser.
    void stop();

    static constexpr int kMaxHeadBytes = 8192;

private:
    void accept();
    void read(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Page &page);

    Handler m_handler;
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_open;
};

} // namespace mirel
