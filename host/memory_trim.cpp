#include "host/memory_trim.h"

#include "engine/engine.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <malloc.h>

namespace mirel::host {

MemoryTrim::MemoryTrim(QWindow *window, Clock &clock, std::function<QList<engine::Engine *>()> engines,
                       QObject *parent)
    : QObject(parent), m_window(window), m_clock(clock), m_engines(std::move(engines))
{
    if (m_window)
        connect(m_window.data(), &QWindow::visibleChanged, this, &MemoryTrim::windowVisibilityChanged);
    if (auto *quick = qobject_cast<QQuickWindow *>(window))
        connect(quick, &QQuickWindow::frameSwapped, this, &MemoryTrim::frameDrawn);
}

MemoryTrim::~MemoryTrim() = default;

void MemoryTrim::windowVisibilityChanged(bool visible)
{
    if (visible) {
        m_pending.reset();
        return;
    }
    m_pending = m_clock.schedule(kDelay, false, [this] {
        m_pending.reset();
        if (m_window && !m_window->isVisible())
            trim();
    });
}

void MemoryTrim::frameDrawn()
{
    ++m_framesSinceStill;
    m_lastFrame = m_clock.monotonic();
    // One check in flight at a time: frames come at the display's rate while a view moves.
    if (!m_stillCheck)
        m_stillCheck = m_clock.schedule(kStill, false, [this] { checkStill(); });
}

void MemoryTrim::checkStill()
{
    m_stillCheck.reset();
    const std::chrono::milliseconds since = m_clock.monotonic() - m_lastFrame;
    if (since < kStill) {
        m_stillCheck = m_clock.schedule(kStill - since, false, [this] { checkStill(); });
        return;
    }
    const bool burst = m_framesSinceStill >= kBurstFrames;
    m_framesSinceStill = 0;
    if (!burst || !m_engines)
        return;
    const QList<engine::Engine *> engines = m_engines();
    engine::Engine *own = engines.value(0);
    if (!own || !own->hasQmlEngine())
        return;
    ++m_stillCollections;
    own->qmlEngine()->collectGarbage();
}

void MemoryTrim::trim()
{
    ++m_trims;
    const QList<engine::Engine *> engines = m_engines ? m_engines() : QList<engine::Engine *>{};
    QList<QPointer<QQmlEngine>> qmlEngines;
    for (engine::Engine *engine : engines)
        // Only an engine that has made its QML engine (a panel never shown has none).
        if (engine && engine->hasQmlEngine())
            qmlEngines.append(engine->qmlEngine());
    // Garbage first: the objects it held are deleted on the next turn of the event loop, and
    // only then do their types fall out of use.
    for (QQmlEngine *qml : qmlEngines)
        qml->collectGarbage();
    QMetaObject::invokeMethod(
        this,
        [qmlEngines, window = QPointer<QQuickWindow>(qobject_cast<QQuickWindow *>(m_window.data()))] {
            for (QQmlEngine *qml : qmlEngines)
                if (qml)
                    qml->trimComponentCache();
            // The images of closed pages, which Qt Quick keeps (up to 2 MiB) in case they show
            // again; the images of what the window still holds stay.
            if (window)
                window->releaseResources();
            malloc_trim(0);
        },
        Qt::QueuedConnection);
}

} // namespace mirel::host
