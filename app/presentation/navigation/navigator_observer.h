#pragma once
// What the root navigator tells its observers, and the two observers it has: the route observer
// (screens subscribe to hear when their page is covered or uncovered) and the analytics observer
// (a screen view for every named route shown).

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace mirel {

// One page as observers see it.
struct RouteInfo {
    quint64 id = 0;
    QString name;      // the route's name; empty for plain pages and sheets
    QString className; // the kind of route object: "RoutePage", "PageRoute" or "ModalBottomSheetRoute"
};

class NavigatorObserver {
public:
    virtual ~NavigatorObserver() = default;
    virtual void didPush(const RouteInfo &route, const RouteInfo *previous) {}
    virtual void didPop(const RouteInfo &route, const RouteInfo *previous) {}
    virtual void didReplace(const RouteInfo *newRoute, const RouteInfo *oldRoute) {}
    virtual void didRemove(const RouteInfo &route, const RouteInfo *previous) {}
};

// Hooks of a screen that subscribed to the route observer.
class RouteAware {
public:
    virtual ~RouteAware() = default;
    virtual void didPush() {}     // its page was pushed
    virtual void didPop() {}      // its page was popped
    virtual void didPushNext() {} // a page was pushed over it
    virtual void didPopNext() {}  // the page above it was popped: it shows again
};

// The route observer of page routes: observes nothing until the root navigator attaches it.
class RouteObserver final : public NavigatorObserver {
public:
    void subscribe(RouteAware *aware, quint64 pageId) { m_subscribers.insert(aware, pageId); }
    void unsubscribe(RouteAware *aware) { m_subscribers.remove(aware); }

    void didPush(const RouteInfo &route, const RouteInfo *previous) override;
    void didPop(const RouteInfo &route, const RouteInfo *previous) override;

private:
    void notify(quint64 pageId, void (RouteAware::*hook)());
    QHash<RouteAware *, quint64> m_subscribers;
};

class AppAnalytics;

// Reports a screen view for each named route shown: pushed, shown again by a pop, or put in by a
// replacement. Plain pages without a name are not reported.
class AnalyticsNavigatorObserver final : public NavigatorObserver {
public:
    explicit AnalyticsNavigatorObserver(AppAnalytics *analytics) : m_analytics(analytics) {}
    void didPush(const RouteInfo &route, const RouteInfo *previous) override;
    void didPop(const RouteInfo &route, const RouteInfo *previous) override;
    void didReplace(const RouteInfo *newRoute, const RouteInfo *oldRoute) override;

private:
    void logScreenView(const RouteInfo &route);
    AppAnalytics *m_analytics;
};

} // namespace mirel
