#include "data/services/recording/connectivity_monitor.h"

#include "engine/engine.h"
#include "network_core/rest_common.h"

#include <QDebug>
#include <exception>

namespace mirel {

ConnectivityMonitor &ConnectivityMonitor::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<ConnectivityMonitor>([&engine] {
        engine::Engine *e = &engine;
        return std::make_unique<ConnectivityMonitor>([e]() -> QCoro::Task<bool> {
            auto *rest = e->objects().find<RestCommon>();
            if (!rest)
                co_return false;
            co_return co_await rest->isInternetAvailableAlsoCheckResponse();
        });
    });
}

QCoro::Task<bool> ConnectivityMonitor::checkOnline()
{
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

void ConnectivityMonitor::stopMonitoring()
{
    qInfo().noquote() << QStringLiteral("🌐 Connectivity monitoring stopped");
}

} // namespace mirel
