#include "host/panels.h"

#include <QPainterPath>
#include <QRegion>

namespace mirel::host {

PanelWindow::PanelWindow(engine::Engine &engine, const PanelSpec &spec)
    : QQuickWindow()
    , m_spec(spec)
    , m_engine(&engine)
{
    setObjectName(QString::fromLatin1(spec.className));
    setTitle(QString::fromLatin1(spec.className)); // never shown; lets desktop tools find the panel
    // No NoDropShadowWindowHint: where the window system shades floating windows, panels get it.
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (!spec.takesFocus)
        flags |= Qt::WindowDoesNotAcceptFocus;
    setFlags(flags);
    setColor(Qt::transparent);
    resize(spec.size); // the root is sized to the window (Engine::attachRoot)
    // The window is cut to its rounded corners: where no compositor blends the transparent
    // corners, they would otherwise show black.
    const auto cut = [this] { setMask(roundedRegion(size(), m_spec.cornerRadius)); };
    connect(this, &QWindow::widthChanged, this, cut);
    connect(this, &QWindow::heightChanged, this, cut);
    cut();
    engine.setView(this);
}

void PanelWindow::showEvent(QShowEvent *event)
{
    if (m_engine)
        m_engine->run();
    QQuickWindow::showEvent(event);
}

QRegion PanelWindow::roundedRegion(QSize size, int radius)
{
    if (radius <= 0 || size.isEmpty())
        return {};
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}


} // namespace mirel::host
