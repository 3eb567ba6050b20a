#include "engine/facilities/link_facility.h"
#include "engine/facilities/notification_facility.h"
#include "engine/facilities/url_facility.h"
#include "host/file_chooser.h"
#include "host/host_context.h"

#include "engine/facilities/window_facility.h"

namespace mirel::host {

void registerPlatformFacilities(engine::Engine &engine, QWindow *window)
{
    engine.objects().put(std::make_unique<engine::PlatformFacilities>(
        engine::PlatformFacilities{engine::makeQtWindowFacility(window), engine::makeQtScreenFacility(),
                                    std::make_shared<engine::LinkFacility>(), engine::makeQtUrlFacility(),
                                    engine::makeDBusNotificationFacility()}));
    engine.objects().put<engine::FileChooserFacility>(makeFileChooser());
}

} // namespace mirel::host
