#pragma once
// The desktop services started at the end of start-up, without waiting: the tray service (status
// item, tray and pill channels, notifications, meeting detection, meeting refreshes) and the
// updater. One of each per main engine.
//
// Both are in their first form: initialize() takes the router and completes. The tray service's
// channels, meeting fetches and timers and the updater's checks come with the desktop
// integration.

#include "core/desktop/desktop_updater_service.h"

#include <qcoro/qcorotask.h>

namespace mirel {

namespace engine {
class Engine;
}

class AppRouter;

class DesktopTrayService {
public:
    static DesktopTrayService &instance(engine::Engine &engine);

    QCoro::Task<> initialize(AppRouter &router);
    bool isInitialized() const { return m_router != nullptr; }
    AppRouter *router() const { return m_router; }

private:
    AppRouter *m_router = nullptr;
};

} // namespace mirel
