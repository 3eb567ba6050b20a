#pragma once
// Size and place of the main window: a column 480 wide, as tall as the visible area of the
// primary display (the work area the window manager leaves free of panels), its right edge on the
// right edge of that area, its top on the area's top.

#include "engine/facilities/window_facility.h"

#include <QPointF>
#include <memory>
#include <QSizeF>

namespace mirel {

inline constexpr double kMainWindowWidth = 480;

struct MainWindowPlacement {
    QSizeF size;
    QPointF position;
};

// The visible size, or the full size when none is reported; the visible origin, or (0, 0).
MainWindowPlacement mainWindowPlacement(const engine::DisplayInfo &display);

// Applies the placement through the window facility in the fixed order: initialise, minimum,
// maximum and current size, position, not resizable. Without a primary display nothing changes.
void placeMainWindow(engine::WindowFacility &window, const engine::ScreenFacility &screen);

// Places the window again each time the primary display's visible area changes: a panel that
// docks after start-up, or a window manager that sets its work area late, must not leave the
// column under it. The screen facility keeps the watch; it ends with the window facility.
void keepMainWindowOnVisibleArea(const std::shared_ptr<engine::WindowFacility> &window, engine::ScreenFacility &screen);

} // namespace mirel
