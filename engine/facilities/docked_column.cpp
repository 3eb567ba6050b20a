/*
 * Computes the column's place from the display and the window's frame, then applies it; staying
 * docked means running the same placement again on each change.
 */
#include "engine/facilities/docked_column.h"

#include <algorithm>

namespace mirel::engine {

ColumnPlacement dockedColumn(const DisplayInfo &display, QMarginsF frame)
{
    const QSizeF area = display.visibleSize.value_or(display.size);
    const QPointF origin = display.visibleOrigin.value_or(QPointF(0, 0));
    const qreal frameWidth = kColumnWidth + frame.left() + frame.right();
    // With a visible area of 1920 by 1040 at (0, 40) and margins of 2 left, 30 top, 2 right and 2
    // bottom, the frame is 484 wide, the content 480 by 1008, the position (1436, 40).
    return {QSizeF(kColumnWidth, std::max<qreal>(0, area.height() - frame.top() - frame.bottom())),
            QPointF(origin.x() + area.width() - frameWidth, origin.y()), frame};
}

void placeDockedColumn(WindowFacility &window, const ScreenFacility &screen)
{
    window.ensureInitialized();
    const auto display = screen.primaryDisplay();
    if (!display)
        return;
    const auto placement = dockedColumn(*display, window.frameMargins());
    window.setMinimumSize(placement.size);
    window.setMaximumSize(placement.size);
    window.setSize(placement.size);
    window.setPosition(placement.position);
    window.setResizable(false);
}

void keepDockedColumn(const std::shared_ptr<WindowFacility> &window, ScreenFacility &screen)
{
    // Weak, so that the callback kept by the screen facility does not keep the window facility
    // alive.
    std::weak_ptr<WindowFacility> weak = window;
    ScreenFacility *watched = &screen; // the screen facility owns this callback
    screen.watchVisibleArea([weak, watched] {
        if (const auto target = weak.lock())
            placeDockedColumn(*target, *watched);
    });
    // The decoration is known only once the window manager has framed the window.
    window->watchFrame([target = window.get(), watched] { placeDockedColumn(*target, *watched); });
}

} // namespace mirel::engine
