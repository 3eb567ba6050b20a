/*
 * Keeps a capped list of exchanges per client object and announces each change to it, so that a
 * listener can follow along.
 */
#include "data/network/network_traffic.h"

#include <utility>

namespace mirel {

NetworkTraffic &NetworkTraffic::of(QObject &client)
{
    if (auto *existing = client.findChild<NetworkTraffic *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new NetworkTraffic(&client);
}

void NetworkTraffic::record(Exchange exchange)
{
    const bool dropFirst = m_exchanges.size() >= kCapacity;
    if (dropFirst)
        m_exchanges.removeFirst();
    m_exchanges.append(std::move(exchange));
    // Sent after the change, so a slot reading exchanges() finds the new row last.
    emit recorded(dropFirst);
}

void NetworkTraffic::clear()
{
    if (m_exchanges.isEmpty())
        return;
    m_exchanges.clear();
    emit cleared();
}

} // namespace mirel
