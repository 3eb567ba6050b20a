#include "host/host_context.h"

#include "engine/facilities/window_facility.h"

namespace mirel::host {

void registerPlatformFacilities(engine::Engine &engine, QWindow *window)
{
    engine.objects().put(std::make_unique<engine::PlatformFacilities>(
        engine::PlatformFacilities{engine::makeQtWindowFacility(window), engine::makeQtScreenFacility()}));
}

} // namespace mirel::host
