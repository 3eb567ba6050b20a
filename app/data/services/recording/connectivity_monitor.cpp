/*
 * Answers whether the device is online by running the probe it was given, and holds the function
 * that ends the current connectivity subscription. Stopping, replacing and destroying all go
 * through endSubscription().
 */
#include "data/services/recording/connectivity_monitor.h"

#include "data/network/rest_common.h"
#include "engine/engine.h"
#include "ground/connectivity/connectivity.h"

#include <QDebug>
#include <exception>
#include <utility>

namespace mirel {

ConnectivityMonitor &ConnectivityMonitor::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<ConnectivityMonitor>([&engine] {
        engine::Engine *e = &engine;
        return std::make_unique<ConnectivityMonitor>(
            [e]() -> QCoro::Task<bool> {
                // Looked up at each check, so a RestCommon registered later is used, and until
                // then the answer is offline. The watcher below is looked up once, when the
                // monitor is made.
                auto *rest = e->objects().find<RestCommon>();
                if (!rest)
                    co_return false;
                co_return co_await rest->isInternetAvailableAlsoCheckResponse();
            },
            e->objects().find<ConnectivityCheck>());
    });
}

QCoro::Task<bool> ConnectivityMonitor::checkOnline()
{
    // Calling an empty std::function would throw; a monitor without a probe answers offline and
    // logs nothing.
    if (!m_probe)
        co_return false;
    bool online = false;
    try {
        online = co_await m_probe();
    } catch (const std::exception &error) {
        qInfo().noquote() << QStringLiteral("❌ Error checking online status: ") + QString::fromUtf8(error.what());
        online = false;
    }
    co_return online;
}

// Ends a held subscription without the log line that stopMonitoring() prints.
ConnectivityMonitor::~ConnectivityMonitor() { endSubscription(); }

void ConnectivityMonitor::stopMonitoring()
{
    endSubscription();
    qInfo().noquote() << QStringLiteral("🌐 Connectivity monitoring stopped");
}

void ConnectivityMonitor::setSubscription(Subscription subscription)
{
    endSubscription();
    m_subscription = std::move(subscription);
}

void ConnectivityMonitor::endSubscription()
{
    // Cleared before it runs, so an ending that places a new one keeps it.
    if (Subscription end = std::exchange(m_subscription, {}))
        end();
}

} // namespace mirel
