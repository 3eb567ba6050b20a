#include "host/main_flutter_window.h"

#include <QSystemTrayIcon>

#include <QEvent>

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

bool MainFlutterWindow::event(QEvent *event)
{
    if (event->type() == QEvent::Close) {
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
