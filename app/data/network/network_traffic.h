#pragma once
// The first REST client's exchanges as the developer's network page lists them: one row per
// attempt sent (method, address, status or failure, duration), newest last, at most kCapacity.
// Bodies and headers are not kept, so nothing here carries a token or a secret. It is a child of
// the client it watches, found or made with of(), so it lives and dies with that client.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace mirel {

class NetworkTraffic final : public QObject {
    Q_OBJECT
public:
    static constexpr int kCapacity = 200;

    struct Exchange {
        QDateTime at;          // when it was sent
        QByteArray method;     // "GET", "POST", ...
        QString url;           // the full address
        int status = -1;       // the HTTP status; -1 when no answer arrived
        QString failure;       // why no answer arrived ("timed out", ...), else empty
        qint64 durationMs = 0;
    };

    // The traffic of `client`, made on first use.
    static NetworkTraffic &of(QObject &client);

    void record(Exchange exchange);
    void clear();
    const QList<Exchange> &exchanges() const { return m_exchanges; }

signals:
    // A row was added at the end; `droppedFirst` when the oldest made room for it.
    void recorded(bool droppedFirst);
    void cleared();

private:
    explicit NetworkTraffic(QObject *parent) : QObject(parent) {}
    QList<Exchange> m_exchanges;
};

} // namespace mirel
