/*
 * Fixes the main window to the right edge of the primary display's visible area, at full visible
 * height.
 */
#include "core/startup/window_placement.h"

namespace mirel {

MainWindowPlacement mainWindowPlacement(const engine::DisplayInfo &display)
{
    // Size and origin fall back separately: without a visible size the whole display counts,
    // without an origin the top left is (0, 0).
    const QSizeF area = display.visibleSize.value_or(display.size);
    const QPointF origin = display.visibleOrigin.value_or(QPointF(0, 0));
    return {QSizeF(kMainWindowWidth, area.height()),
            QPointF(origin.x() + area.width() - kMainWindowWidth, origin.y())};
}

void placeMainWindow(engine::WindowFacility &window, const engine::ScreenFacility &screen)
{
    window.ensureInitialized();
    const auto display = screen.primaryDisplay();
    if (!display)
        return;
    const auto placement = mainWindowPlacement(*display);
    // Equal minimum and maximum sizes hold the window at this size.
    window.setMinimumSize(placement.size);
    window.setMaximumSize(placement.size);
    window.setSize(placement.size);
    window.setPosition(placement.position);
    window.setResizable(false);
}

} // namespace mirel
