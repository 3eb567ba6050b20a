#include "host/panels.h"

namespace mirel::host {

PanelWindow::PanelWindow(engine::Engine &engine, const PanelSpec &spec)
    : QQuickView(engine.qmlEngine(), nullptr)
    , m_spec(spec)
{
    setObjectName(QString::fromLatin1(spec.className));
    setTitle(QString::fromLatin1(spec.className)); // never shown; lets desktop tools find the panel
    // No NoDropShadowWindowHint: where the window system shades floating windows, panels get it.
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (!spec.takesFocus)
        flags |= Qt::WindowDoesNotAcceptFocus;
    setFlags(flags);
    setColor(Qt::transparent);
    setResizeMode(QQuickView::SizeRootObjectToView);
    resize(spec.size);
    engine.setView(this);
}

} // namespace mirel::host
