#pragma once
// Size and place of the main window: the docked column of engine/facilities/docked_column.h (480
// wide, as tall as the primary display's visible area, at its right edge), applied through the
// window facility, and kept there when the area or the window's frame changes.

#include "engine/facilities/docked_column.h"
#include "engine/facilities/window_facility.h"

#include <memory>

namespace mirel {

// Initialise, minimum, maximum and current size, position, not resizable. Without a primary
// display nothing changes.
inline void placeMainWindow(engine::WindowFacility &window, const engine::ScreenFacility &screen)
{
    engine::placeDockedColumn(window, screen);
}

// Places the window again each time the primary display's visible area changes: a panel that
// docks after start-up, or a window manager that sets its work area late, must not leave the
// column under it; and once the window manager has framed the window (its title bar then fits in
// the area too). The facilities keep the watches; they end with the window facility.
inline void keepMainWindowOnVisibleArea(const std::shared_ptr<engine::WindowFacility> &window,
                                        engine::ScreenFacility &screen)
{
    engine::keepDockedColumn(window, screen);
}

} // namespace mirel
