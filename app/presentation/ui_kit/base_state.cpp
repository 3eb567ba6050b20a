/*
 * Turns application state changes into hooks for view models and ties their route subscription to
 * their lifetime. A lifecycle source, shared per engine, translates Qt's states and emits every
 * report, even a repeated one. Each `BaseState` remembers the last state it saw and calls a hook
 * only when the state really changes. Its destructor ends the route subscription that the
 * constructor may have made.
 */
#include "presentation/ui_kit/base_state.h"

#include "engine/engine.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/global_members.h"

#include <QGuiApplication>

namespace mirel {

AppLifecycleSource &AppLifecycleSource::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<AppLifecycleSource>([] { return std::make_unique<QtAppLifecycleSource>(); });
}

namespace {
AppLifecycleState fromQt(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return AppLifecycleState::resumed;
    case Qt::ApplicationInactive:
        return AppLifecycleState::inactive;
    case Qt::ApplicationHidden:
        return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended:
        return AppLifecycleState::paused;
    }
    // Reached only for a value outside the cases above.
    return AppLifecycleState::inactive;
}
} // namespace

QtAppLifecycleSource::QtAppLifecycleSource(QObject *parent) : AppLifecycleSource(parent)
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // Without a GUI application nothing is connected, and the state keeps its default, `resumed`.
    if (!app)
        return;
    // Assigned directly rather than through `set`, since this is the starting state and not a
    // change to announce.
    m_state = fromQt(QGuiApplication::applicationState());
    connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { set(fromQt(state)); });
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { set(AppLifecycleState::detached); });
}

void QtAppLifecycleSource::set(AppLifecycleState state)
{
    m_state = state;
    emit stateChanged(state);
}

namespace {
std::optional<quint64> pageRouteOf(const Page *page)
{
    // No id means no route subscription for the view model.
    if (!page || page->kind == Page::Kind::sheet)
        return std::nullopt;
    return page->id;
}
} // namespace

BaseState::BaseState(engine::Engine &engine, const Page *page, QObject *parent)
    : BaseState(AppLifecycleSource::of(engine), GlobalMembers::of(engine).routeObserver(), pageRouteOf(page), parent)
{
}

// Starting `m_last` from the source's present state means that a view model made while the
// application is active gets no resume hook until it has left that state and come back.
BaseState::BaseState(AppLifecycleSource &lifecycle, std::shared_ptr<RouteObserver> routes,
                     std::optional<quint64> pageRoute, QObject *parent)
    : QObject(parent), m_last(lifecycle.state())
{
    connect(&lifecycle, &AppLifecycleSource::stateChanged, this, &BaseState::lifecycleChanged);
    if (routes && pageRoute) {
        m_routes = std::move(routes);
        m_routes->subscribe(this, *pageRoute);
    }
}

BaseState::~BaseState()
{
    // `m_routes` is set only when a subscription was made, so this undoes exactly that one and
    // keeps the observer from holding a dead subscriber.
    if (m_routes)
        m_routes->unsubscribe(this);
}

void BaseState::lifecycleChanged(AppLifecycleState state)
{
    const AppLifecycleState before = m_last;
    // Stored before the hooks run and for every state, including those without a hook. With
    // `inactive`, `hidden`, `resumed`, `resumed`, the resume hook runs once: at the third report,
    // as the fourth equals the stored state.
    m_last = state;
    if (state == before)
        return;
    if (state == AppLifecycleState::resumed)
        onAppResumedFromBackground();
    else if (state == AppLifecycleState::detached)
        onAppKilled();
}

} // namespace mirel
