#include "ground/connectivity/connectivity.h"

#include <QNetworkInformation>

namespace mirel {

SystemConnectivity::SystemConnectivity()
{
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadDefaultBackend();
}

QList<ConnectionKind> SystemConnectivity::connectionKinds() const
{
    auto *info = QNetworkInformation::instance();
    if (!info)
        return {};
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return {ConnectionKind::none};
    case QNetworkInformation::Reachability::Unknown:
        return {};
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
    return !kinds.isEmpty() && kinds.first() == ConnectionKind::none;
}

} // namespace mirel
