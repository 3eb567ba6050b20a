#pragma once
// What the screens and services of one engine share without passing it around: the event bus and
// the route observer, the root navigator's key and the pending deep-link values. One instance per engine, kept in the engine's object registry:
//
//   auto &globals = GlobalMembers::of(engine);
//   globals.eventBus().fire(RefreshMeetingsEvent{});

#include "data/events/event_bus.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/navigator_observer.h"

#include <QString>
#include <optional>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class GlobalMembers {
public:
    // The bus is the engine's (EventBus::of), which the data layer reaches without this object.
    explicit GlobalMembers(EventBus &eventBus) : m_eventBus(eventBus) {}
    GlobalMembers(const GlobalMembers &) = delete;
    GlobalMembers &operator=(const GlobalMembers &) = delete;

    // The engine's instance, made on first use; bus handler errors go to the engine's
    // uncaught-error handler.
    static GlobalMembers &of(engine::Engine &engine);

    EventBus &eventBus() { return m_eventBus; }
    // Attached to the root navigator; screens subscribe for route-aware hooks.
    const std::shared_ptr<RouteObserver> &routeObserver() const { return m_routeObserver; }
    // The root navigator's key: whether the navigator has a context.
    NavigatorKey &navigatorKey() { return m_navigatorKey; }

    // Meeting id of a legacy deep link; the dashboard opens that meeting and clears it.
    std::optional<QString> deepLinkMeetingId;
    // Route path waiting for a navigation context and a signed-in user.
    std::optional<QString> pendingDeepLinkPath;
    // Share id of a shared-meeting link waiting to be redeemed.
    std::optional<QString> pendingShareId;

private:
    EventBus &m_eventBus;
    std::shared_ptr<RouteObserver> m_routeObserver = std::make_shared<RouteObserver>();
    NavigatorKey m_navigatorKey;
};

} // namespace mirel
