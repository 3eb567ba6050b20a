#pragma once
// The base of the main screens' view models. A screen's view model derived from BaseState hears
// two moments of the application's life as hooks:
//
//   onAppResumedFromBackground()  the application became active again (once per return)
//   onAppKilled()                 the application is quitting
//
// and, while it lives, the route observer's callbacks for the page it stands in (pushed, popped,
// covered by another page, shown again). A view model made outside a page route (in a sheet, or
// with no page) gets the lifecycle hooks only.
//
// On the desktop the application becomes active at every activation of its window (a click into
// it after another window had the focus), not only after it was hidden: screens that refresh in
// onAppResumedFromBackground (the dashboard, the meeting screens) refresh then too.
//
// `keepAlive` asks the kit's page containers (KitPageView) not to destroy the page when it is
// scrolled out of sight.

#include "presentation/navigation/navigator_observer.h"

#include <QObject>
#include <memory>
#include <optional>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace mirel::engine {
class Engine;
}

namespace mirel {

struct Page;

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// Where the application's lifecycle comes from: Qt's application state and quit in the app, a
// fake in tests. One per engine, in its object registry.
class AppLifecycleSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual AppLifecycleState state() const = 0;

    // The engine's source: a QtAppLifecycleSource unless one was put in the registry before.
    static AppLifecycleSource &of(engine::Engine &engine);

signals:
    void stateChanged(mirel::AppLifecycleState state);
};

// Qt's application state: active → resumed, inactive → inactive, hidden → hidden, suspended →
// paused; the application's aboutToQuit → detached.
class QtAppLifecycleSource final : public AppLifecycleSource {
    Q_OBJECT
public:
    explicit QtAppLifecycleSource(QObject *parent = nullptr);
    AppLifecycleState state() const override { return m_state; }

private:
    void set(AppLifecycleState state);
    AppLifecycleState m_state = AppLifecycleState::resumed;
};

// A source driven by hand (tests, the gallery).
class ManualAppLifecycleSource final : public AppLifecycleSource {
    Q_OBJECT
public:
    using AppLifecycleSource::AppLifecycleSource;
    AppLifecycleState state() const override { return m_state; }
    void set(AppLifecycleState state)
    {
        m_state = state;
        emit stateChanged(state);
    }

private:
    AppLifecycleState m_state = AppLifecycleState::resumed;
};

class BaseState : public QObject, public RouteAware {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool keepAlive READ keepAlive CONSTANT)
public:
    // `page` is the page the screen stands in (nullptr when none); only a page route (a route
    // page or a plain page, not a sheet) subscribes to the engine's route observer.
    BaseState(engine::Engine &engine, const Page *page, QObject *parent = nullptr);
    // The same over explicit parts, for screens and tests that bring their own.
    BaseState(AppLifecycleSource &lifecycle, std::shared_ptr<RouteObserver> routes, std::optional<quint64> pageRoute,
              QObject *parent = nullptr);
    ~BaseState() override;

    bool keepAlive() const { return m_keepAlive; }
    bool subscribedToRoutes() const { return m_routes != nullptr; }

protected:
    virtual void onAppResumedFromBackground() {}
    virtual void onAppKilled() {}
    // Set in the subclass's constructor.
    void setKeepAlive(bool keep) { m_keepAlive = keep; }

private:
    void lifecycleChanged(AppLifecycleState state);

    std::shared_ptr<RouteObserver> m_routes;
    AppLifecycleState m_last;
    bool m_keepAlive = false;
};

} // namespace mirel
