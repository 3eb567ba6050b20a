#pragma once
// Where the main window docks: a column whose content is 480 wide, its frame (the content and the
// window manager's decoration around it) as tall as the visible area of the primary display (the
// work area the window manager leaves free of panels), the frame's right edge on the right edge
// of that area and its top on the area's top. Without a decoration the content is the frame.
// The logic places its window there at start-up; the host puts it there before its first frame
// and keeps its floating panels beside it.

#include "engine/facilities/window_facility.h"

#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <memory>

namespace mirel::engine {

inline constexpr double kColumnWidth = 480;

struct ColumnPlacement {
    QSizeF size;      // the content's
    QPointF position; // the frame's top-left corner
    QMarginsF frame;  // the decoration around the content

    // The whole frame on screen.
    QRectF frameRect() const
    {
        return {position, QSizeF(size.width() + frame.left() + frame.right(),
                                 size.height() + frame.top() + frame.bottom())};
    }
};

// The visible size, or the full size when none is reported; the visible origin, or (0, 0).
ColumnPlacement dockedColumn(const DisplayInfo &display, QMarginsF frame = {});

// Applies the placement through the window facility in the fixed order: initialise, minimum,
// maximum and current size, position, not resizable. Without a primary display nothing changes.
void placeDockedColumn(WindowFacility &window, const ScreenFacility &screen);

// Places the window again each time the primary display's visible area changes (a panel that
// docks after start-up, a window manager that sets its work area late) and once the window
// manager has framed the window (its title bar then fits in the area too). The facilities keep
// the watches; they end with the window facility, and the screen facility must outlive it.
void keepDockedColumn(const std::shared_ptr<WindowFacility> &window, ScreenFacility &screen);

} // namespace mirel::engine
