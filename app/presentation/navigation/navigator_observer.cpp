/*
 * Passes the root navigator's page changes on to subscribed screens and to analytics.
 * RouteObserver finds screens by page id and calls their hook; the analytics observer reports
 * whichever page is now shown.
 */
#include "presentation/navigation/navigator_observer.h"

#include "ground/analytics/app_analytics.h"

namespace mirel {

void RouteObserver::notify(quint64 pageId, void (RouteAware::*hook)())
{
    // A hook may unsubscribe: go over a copy.
    const auto subscribers = m_subscribers;
    // The check against the live table skips a subscriber that an earlier hook removed and that
    // may no longer exist.
    for (auto it = subscribers.begin(); it != subscribers.end(); ++it)
        if (it.value() == pageId && m_subscribers.contains(it.key()))
            (it.key()->*hook)();
}

void RouteObserver::didPush(const RouteInfo &route, const RouteInfo *previous)
{
    // The covered page hears of the push before the new page does.
    if (previous)
        notify(previous->id, &RouteAware::didPushNext);
    notify(route.id, &RouteAware::didPush);
}

void RouteObserver::didPop(const RouteInfo &route, const RouteInfo *previous)
{
    notify(route.id, &RouteAware::didPop);
    if (previous)
        notify(previous->id, &RouteAware::didPopNext);
}

void AnalyticsNavigatorObserver::logScreenView(const RouteInfo &route)
{
    // Unnamed routes and a missing analytics object are passed over.
    if (route.name.isEmpty() || !m_analytics)
        return;
    m_analytics->logScreenView(route.name, route.className);
}

void AnalyticsNavigatorObserver::didPush(const RouteInfo &route, const RouteInfo *) { logScreenView(route); }

void AnalyticsNavigatorObserver::didPop(const RouteInfo &, const RouteInfo *previous)
{
    if (previous)
        logScreenView(*previous);
}

void AnalyticsNavigatorObserver::didReplace(const RouteInfo *newRoute, const RouteInfo *)
{
    if (newRoute)
        logScreenView(*newRoute);
}

} // namespace mirel
