#pragma once
// The root application's state: deep-link reception and the two pending checks.
//
// Links arrive from the engine's link facility. A share id is redeemed with the service and the
// shared meeting opened; other links lead to a route. What cannot be handled yet (no navigation
// context, nobody signed in) waits in GlobalMembers (pendingShareId, pendingDeepLinkPath) until a
// build of the root finds both; the root builds when it is attached, when the navigator first has
// a context and when a sign-in completes. Console lines start with "[DeepLink] ".

#include "data/network/rest_common.h"
#include "engine/async.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirel {

namespace engine {
class Engine;
class LinkFacility;
} // namespace engine

class AppRouter;
class AppAnalytics;
class GlobalMembers;

class MyAppState : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        AppRouter *router = nullptr;
        GlobalMembers *globals = nullptr;
        AppAnalytics *analytics = nullptr;
        engine::LinkFacility *links = nullptr;            // may be null: no links arrive
        std::function<bool()> isAuthenticated;             // a user and a token are stored
        std::function<QCoro::Task<RestCallback>(QString)> accessSharedMeeting;
        ErrorSink uncaught;
    };

    explicit MyAppState(Dependencies dependencies, QObject *parent = nullptr);
    ~MyAppState() override;

    // The engine's root state, over its router, globals, analytics, links, preferences store and
    // API functions; its build() runs when a sign-in completes and when the navigator first has
    // a context.
    static std::unique_ptr<MyAppState> create(engine::Engine &engine);

    // initState: starts link reception.
    void initState();
    // build: the two pending checks; the view calls it when the root is attached.
    Q_INVOKABLE void build();
    void dispose();

    QCoro::Task<> initDeepLinks();
    QCoro::Task<> handleIncomingLink(QString link);
    QCoro::Task<> handlePendingSharedMeetingRedirect();
    void resumePendingPathIfNeeded();
    void navigateToPathSafely(const QString &path);
    bool isAuthenticated() const;

    bool isHandlingSharedMeeting() const { return m_isHandlingSharedMeeting; }

private:
    bool hasNavigationContext() const;
    void startDetached(QCoro::Task<> task);

    Dependencies m_deps;
    QMetaObject::Connection m_linkSubscription;
    bool m_isHandlingSharedMeeting = false;
    bool m_isResumingPendingPath = false;
};

} // namespace mirel
