/*
 * Computes where a fixed-width column sits at the right edge of the primary display and applies it
 * to the window. The geometry is a pure calculation on display and frame margins; the placement
 * function feeds it current values, and the two watches rerun that whole function, so no earlier
 * geometry is remembered.
 */
#include "wiring/startup/window_placement.h"

#include <algorithm>

namespace mirel {

// With a width of 480, a visible area of 1920 by 1040 at (0, 25) and margins of 1 left, right and
// bottom and 30 on top, the size is 480 by 1009 and the position (1438, 25).
MainWindowPlacement mainWindowPlacement(const engine::DisplayInfo &display, QMarginsF frame)
{
    const QSizeF area = display.visibleSize.value_or(display.size);
    const QPointF origin = display.visibleOrigin.value_or(QPointF(0, 0));
    const qreal frameWidth = kMainWindowWidth + frame.left() + frame.right();
    return {QSizeF(kMainWindowWidth, std::max<qreal>(0, area.height() - frame.top() - frame.bottom())),
            QPointF(origin.x() + area.width() - frameWidth, origin.y())};
}

void placeMainWindow(engine::WindowFacility &window, const engine::ScreenFacility &screen)
{
    window.ensureInitialized();
    const auto display = screen.primaryDisplay();
    if (!display)
        return;
    const auto placement = mainWindowPlacement(*display, window.frameMargins());
    window.setMinimumSize(placement.size);
    window.setMaximumSize(placement.size);
    window.setSize(placement.size);
    window.setPosition(placement.position);
    window.setResizable(false);
}

void keepMainWindowOnVisibleArea(const std::shared_ptr<engine::WindowFacility> &window, engine::ScreenFacility &screen)
{
    // Held weakly so that the screen's callback does not keep the window facility alive.
    std::weak_ptr<engine::WindowFacility> weak = window;
    engine::ScreenFacility *watched = &screen; // the screen facility owns this callback
    screen.watchVisibleArea([weak, watched] {
        if (const auto target = weak.lock())
            placeMainWindow(*target, *watched);
    });
    // The decoration is known only once the window manager has framed the window.
    window->watchFrame([target = window.get(), watched] { placeMainWindow(*target, *watched); });
}

} // namespace mirel
