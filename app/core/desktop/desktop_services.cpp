/*
 * Keeps one tray service per engine in that engine's object store; initialize() only stores the
 * router's address, which must stay valid afterwards.
 */
#include "core/desktop/desktop_services.h"

#include "engine/engine.h"

namespace mirel {

DesktopTrayService &DesktopTrayService::instance(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<DesktopTrayService>([] { return std::make_unique<DesktopTrayService>(); });
}

QCoro::Task<> DesktopTrayService::initialize(AppRouter &router)
{
    m_router = &router;
    co_return;
}

} // namespace mirel
