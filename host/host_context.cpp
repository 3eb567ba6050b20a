/*
 * Builds the set of platform facilities and stores it in an engine's object registry, where other
 * host code finds it by type.
 */
#include "engine/facilities/link_facility.h"
#include "engine/facilities/notification_facility.h"
#include "engine/facilities/url_facility.h"
#include "host/file_chooser.h"
#include "host/host_context.h"

#include "engine/facilities/window_facility.h"

#include <QApplication>

namespace mirel::host {

void registerPlatformFacilities(engine::Engine &engine, QWindow *window)
{
    // Each call makes a new LinkFacility, so links delivered to one engine's facility do not go
    // through another's. Only the window facility is tied to the given window.
    engine.objects().put(std::make_unique<engine::PlatformFacilities>(
        engine::PlatformFacilities{engine::makeQtWindowFacility(window), engine::makeQtScreenFacility(),
                                    std::make_shared<engine::LinkFacility>(), engine::makeQtUrlFacility(),
                                    engine::makeDBusNotificationFacility()}));
    // The dialog is a widget: a process without QApplication (some tests) keeps the QML one.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        engine.objects().put<engine::FileChooserFacility>(makeFileChooser());
}

} // namespace mirel::host
