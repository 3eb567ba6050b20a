#include "engine/engine.h"

#include "engine/async.h"
#include "engine/clock.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

// Start-up timing: one line when a root shows its first frame. Off unless enabled with
// QT_LOGGING_RULES="mirel.startup.info=true" (tools/bench_startup reads it).
Q_LOGGING_CATEGORY(lcMirelStartup, "mirel.startup", QtWarningMsg)

namespace mirel::engine {


namespace {
// The QML engine names its Engine through this property (see Engine::of).
constexpr const char *kOwnerProperty = "mirelEngine";
} // namespace

Engine *Engine::of(const QQmlEngine *qml)
{
    return qml ? qobject_cast<Engine *>(qml->property(kOwnerProperty).value<QObject *>()) : nullptr;
}

Engine::Engine(QString name, QString entryName, const EntryTable &entries, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_entryName(std::move(entryName))
    , m_entry(entries.find(m_entryName))
    , m_messenger(new Messenger(m_name, this))
{
    m_messenger->setHandlerErrorHook([this](std::exception_ptr error) { reportPlatformError(error); });
}

QQmlEngine *Engine::qmlEngine() const
{
    // Made on first use (a view over it, or a root attached to a window): logically part of the
    // engine from the start.
    if (!m_qml)
        const_cast<Engine *>(this)->makeQmlEngine();
    return m_qml.get();
}

void Engine::makeQmlEngine()
{
    m_qml = std::make_unique<QQmlEngine>();
    m_qml->setObjectName(m_name);
    m_qml->setProperty(kOwnerProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    // Warnings are collected here instead of printed by the default handler.
    m_qml->setOutputWarningsToStandardError(false);
    connect(m_qml.get(), &QQmlEngine::warnings, this, &Engine::collectWarnings);
}

Engine::~Engine()
{
    // The engine's objects may hold channels and QML objects: release them first, the view
    // (which uses the QML engine) next, the QML engine last.
    m_objects.clear();
    delete m_root.data();
    if (m_view)
        delete m_view.data();
    m_qml.reset();
}

bool Engine::run()
{
    if (!m_entry) {
        qWarning().noquote() << "[Mirel] engine" << m_name << "has no entry" << m_entryName;
        return false;
    }
    if (m_running)
        return true;
    m_running = true;
    QPointer<Engine> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            try {
                self->m_entry(*self);
            } catch (...) {
                self->reportUncaught(std::current_exception());
            }
        },
        Qt::QueuedConnection);
    return true;
}

void Engine::setView(QQuickWindow *view) { m_view = view; }

// QML warnings, and the errors of a root that could not be made: to the framework error hook (or
// printed), and kept in qmlWarnings().
void Engine::collectWarnings(const QList<QQmlError> &warnings)
{
    for (const auto &w : warnings) {
        if (m_frameworkErrorHook)
            m_frameworkErrorHook(w);
        else
            qWarning().noquote() << "[Mirel] QML warning in engine" << m_name << ":" << w.toString();
    }
    m_warnings.append(warnings);
    emit qmlWarningsAdded();
}

bool Engine::attachRoot(const QUrl &url, const QVariantMap &initialProperties)
{
    if (!m_view) {
        qWarning().noquote() << "[Mirel] engine" << m_name << "has no view to show" << url;
        return false;
    }
    if (auto *quickView = qobject_cast<QQuickView *>(m_view.data())) {
        quickView->setInitialProperties(initialProperties);
        quickView->setSource(url);
        if (quickView->status() == QQuickView::Error) {
            collectWarnings(quickView->errors());
            return false;
        }
    } else {
        // As a view that sizes its root to itself: the root fills the window's content item.
        delete m_root.data();
        QQmlComponent component(qmlEngine(), url);
        QObject *root = component.isReady() ? component.createWithInitialProperties(initialProperties) : nullptr;
        auto *item = qobject_cast<QQuickItem *>(root);
        if (!item) {
            delete root;
            QList<QQmlError> errors = component.errors();
            if (errors.isEmpty()) {
                QQmlError error;
                error.setUrl(url);
                error.setDescription(QStringLiteral("the root is not a Qt Quick item"));
                errors << error;
            }
            collectWarnings(errors);
            return false;
        }
        QQuickWindow *window = m_view.data();
        item->setParent(window->contentItem());
        item->setParentItem(window->contentItem());
        item->setSize(window->size());
        connect(window, &QWindow::widthChanged, item, [item](int width) { item->setWidth(width); });
        connect(window, &QWindow::heightChanged, item, [item](int height) { item->setHeight(height); });
        m_root = item;
    }
    if (lcMirelStartup().isInfoEnabled()) {
        // The first frame synchronised after this point carries the root; log when it is swapped.
        // Direct: with a threaded render loop both signals come from the render thread, and a
        // queued hop would add its wait to the figure.
        constexpr auto once = static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection);
        QQuickWindow *view = m_view.data();
        connect(view, &QQuickWindow::afterSynchronizing, this, [view, name = m_name] {
            QObject::connect(view, &QQuickWindow::frameSwapped, view, [name] {
                qCInfo(lcMirelStartup).noquote() << "first frame of" << name << "root";
            }, once);
        }, once);
    }
    return true;
}

QObject *Engine::rootObject() const
{
    if (auto *quickView = qobject_cast<QQuickView *>(m_view.data()))
        return quickView->rootObject();
    return m_root.data();
}

void Engine::reportPlatformError(std::exception_ptr error)
{
    if (m_platformErrorHook) {
        bool handled = false;
        try {
            handled = m_platformErrorHook(error);
        } catch (...) {
            qWarning("[Mirel] the platform error hook itself failed");
            handled = true;
        }
        if (!handled)
            reportUncaught(error);
        return;
    }
    qWarning().noquote() << "[Mirel] platform error in engine" << m_name << ":" << describeError(error);
}

void Engine::reportUncaught(std::exception_ptr error) const
{
    if (m_uncaught) {
        try {
            m_uncaught(error);
        } catch (...) {
            qWarning("[Mirel] the uncaught-error handler itself failed");
        }
        return;
    }
    qWarning().noquote() << "[Mirel] uncaught error in engine" << m_name << ":" << describeError(error);
}

Clock &clockOf(Engine &engine)
{
    return *engine.objects().getOrCreate<Clock>([] { return std::make_unique<SystemClock>(); });
}

} // namespace mirel::engine
