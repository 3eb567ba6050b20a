/*
 * Turns what Qt knows about the network into a list of connection kinds, and reduces that list to
 * a yes or no for being offline. An empty list means connected by unknown means, and only a
 * leading none means offline. Nothing is cached here, so each question reads Qt's state again.
 */
#include "ground/connectivity/connectivity.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

#include <algorithm>

namespace mirel {

SystemConnectivity::SystemConnectivity()
{
    // The backend is shared by the whole process, so a second instance finds it loaded. Loading
    // can fail, which is why connectionKinds() tests for null again.
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadDefaultBackend();
}

namespace {

bool anyOutsideInterfaceUp()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    return std::any_of(interfaces.begin(), interfaces.end(), [](const QNetworkInterface &i) {
        const auto flags = i.flags();
        // A running interface without an address cannot carry IP traffic, so it does not count.
        return flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack) && !i.addressEntries().isEmpty();
    });
}

} // namespace

QList<ConnectionKind> SystemConnectivity::connectionKinds() const
{
    auto *info = QNetworkInformation::instance();
    if (!info)
        return anyOutsideInterfaceUp() ? QList<ConnectionKind>{} : QList<ConnectionKind>{ConnectionKind::none};
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return {ConnectionKind::none};
    case QNetworkInformation::Reachability::Unknown:
        // No backend can tell (no network manager): a machine with no interface up but the
        // loopback one is offline all the same; otherwise it counts as connected.
        return anyOutsideInterfaceUp() ? QList<ConnectionKind>{} : QList<ConnectionKind>{ConnectionKind::none};
    // Local, site and online reachability all go on to the medium, so a network without internet
    // access still counts as connected.
    default:
        break;
    }
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::WiFi: return {ConnectionKind::wifi};
    case QNetworkInformation::TransportMedium::Ethernet: return {ConnectionKind::ethernet};
    case QNetworkInformation::TransportMedium::Cellular: return {ConnectionKind::mobile};
    default: return {ConnectionKind::other};
    }
}

bool NetworkObserver::isOffline() const
{
    const auto kinds = m_check.connectionKinds();
    // first() must not be called on an empty list, so the emptiness test has to come first.
    return !kinds.isEmpty() && kinds.first() == ConnectionKind::none;
}

} // namespace mirel
