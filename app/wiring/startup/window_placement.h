#pragma once
// Size and place of the main window: a column whose content is 480 wide, its frame (the content
// and the window manager's decoration around it) as tall as the visible area of the primary
// display (the work area the window manager leaves free of panels), the frame's right edge on the
// right edge of that area and its top on the area's top. Without a decoration the content is
// the frame.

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

// The visible size, or the full size when none is reported; the visible origin, or (0, 0). `size`
// is the content's, `position` the frame's corner; `frame` is the decoration's margins.
MainWindowPlacement mainWindowPlacement(const engine::DisplayInfo &display, QMarginsF frame = {});

// Applies the placement through the window facility in the fixed order: initialise, minimum,
// maximum and current size, position, not resizable. Without a primary display nothing changes.
void placeMainWindow(engine::WindowFacility &window, const engine::ScreenFacility &screen);

// Places the window again each time the primary display's visible area changes: a panel that
// docks after start-up, or a window manager that sets its work area late, must not leave the
// column under it; and once the window manager has framed the window (its title bar then fits in
// the area too). The facilities keep the watches; they end with the window facility.
void keepMainWindowOnVisibleArea(const std::shared_ptr<engine::WindowFacility> &window, engine::ScreenFacility &screen);

} // namespace mirel
