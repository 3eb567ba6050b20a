#pragma once
// The platform's connectivity check: the current list of connection kinds, best first.

#include <QList>
#include <QObject>
#include <memory>

namespace mirel {

enum class ConnectionKind { none, wifi, ethernet, mobile, other };

class ConnectivityCheck {
public:
    virtual ~ConnectivityCheck() = default;
    virtual QList<ConnectionKind> connectionKinds() const = 0;
};

// Over QNetworkInformation. A machine where reachability is unknown counts as connected.
class SystemConnectivity final : public ConnectivityCheck {
public:
    SystemConnectivity();
    QList<ConnectionKind> connectionKinds() const override;
};

// A check whose answer the test sets.
class FakeConnectivity final : public ConnectivityCheck {
public:
    explicit FakeConnectivity(QList<ConnectionKind> kinds = {ConnectionKind::wifi}) : m_kinds(std::move(kinds)) {}
    QList<ConnectionKind> connectionKinds() const override { return m_kinds; }
    void set(QList<ConnectionKind> kinds) { m_kinds = std::move(kinds); }
    void setOffline() { m_kinds = {ConnectionKind::none}; }
    void setOnline() { m_kinds = {ConnectionKind::wifi}; }

private:
    QList<ConnectionKind> m_kinds;
};

enum class NetworkStatus { connected, disconnected };

// Whether the computer is offline: exactly when the first reported connection kind is none.
// `statusChanged` is the stream of changes; nothing feeds it, so listeners hear nothing.
class NetworkObserver final : public QObject {
    Q_OBJECT
public:
    explicit NetworkObserver(ConnectivityCheck &check, QObject *parent = nullptr)
        : QObject(parent), m_check(check) {}
    bool isOffline() const;

signals:
    void statusChanged(mirel::NetworkStatus status);

private:
    ConnectivityCheck &m_check;
};

} // namespace mirel
