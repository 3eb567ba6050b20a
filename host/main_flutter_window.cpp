/*
 * Shows the main engine's content in a window that hides when closed and can be docked as a
 * column. Docking and the frame query share the same column geometry, so panels can keep clear of
 * the column even while the window is hidden.
 */
#include "host/main_flutter_window.h"

#include "engine/facilities/docked_column.h"

#include <QEvent>
#include <QMarginsF>
#include <QSystemTrayIcon>

namespace mirel::host {

MainFlutterWindow::MainFlutterWindow(engine::Engine &mainEngine)
    : QQuickView(mainEngine.qmlEngine(), nullptr)
{
    setObjectName(QStringLiteral("MainFlutterWindow"));
    setTitle(QStringLiteral("Mirel"));
    setColor(QColor(0xFB, 0xF9, 0xF9));
    setResizeMode(QQuickView::SizeRootObjectToView);
    resize(480, 800);
    mainEngine.setView(this);
}

void MainFlutterWindow::bringToFront()
{
    show();
    raise();
    requestActivate();
}

void MainFlutterWindow::dock()
{
    // The facilities and the watch on them are set up once; later calls only place the window
    // again.
    if (!m_dockWindow) {
        m_dockScreen = engine::makeQtScreenFacility();
        m_dockWindow = engine::makeQtWindowFacility(this);
        engine::keepDockedColumn(m_dockWindow, *m_dockScreen);
    }
    engine::placeDockedColumn(*m_dockWindow, *m_dockScreen);
}

QRect MainFlutterWindow::dockedFrame() const
{
    const auto display = engine::makeQtScreenFacility()->primaryDisplay();
    if (!display)
        return {};
    // Rounds outwards to whole pixels, so the result covers the entire frame.
    return engine::dockedColumn(*display, QMarginsF(frameMargins())).frameRect().toAlignedRect();
}

bool MainFlutterWindow::event(QEvent *event)
{
    if (event->type() == QEvent::Close) {
        // The close is ignored and the event is not passed on to the base class, so hiding is all
        // that happens to the window itself.
        event->ignore();
        hide();
        const bool hasTray = m_hasTray ? m_hasTray() : QSystemTrayIcon::isSystemTrayAvailable();
        if (!hasTray)
            emit closedWithoutTray();
        return true;
    }
    return QQuickView::event(event);
}

} // namespace mirel::host
