#pragma once
// Where the floating panels open, as pure functions over screen rectangles in Qt's coordinates
// (origin top left, y growing downwards).
//
// Tray popover: its right edge lines up with the status item's right edge, at least 8 inside the
// right edge of the whole screen that holds the item and never left of x = 8; its top 4 below the
// item. A tray in the lower half of its screen opens the panel above the item (its bottom 4 above
// the item's top). A tray that reports no icon place stands for a zero-size item at the pointer;
// with neither, the panel goes to the top right of the available area, 8 in and 4 down.
//
// The main window is a column docked at the right edge of the primary screen's available area
// (engine/facilities/docked_column.h), with the controls its pages keep at their top right and
// bottom. The panels that open by themselves open beside it, never over it:
//
// Recording pill: a stored position is used when its rectangle meets some screen's available
// area; else 24 left of the column (of the area's right edge without one) and 120 above the
// bottom of the primary screen's available area; with no screen at all, (100, 100).
//
// Meeting-detected panel: its top right corner 16 left of the column (of the area's right edge
// without one) and 16 below the top of the primary screen's available area.
//
// Both stay inside the area's left edge: on a screen too narrow for them beside the column they
// overlap its left part.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace mirel::host {

struct PopoverPlacementInput {
    std::optional<QRect> item;      // the status item's place on screen, when the tray tells it
    std::optional<QPoint> pointer;  // the pointer at the click, when known
    QRect screen;                   // the whole screen that holds the item (or the pointer)
    QRect available;                // that screen's available area
    QSize panel;
};

QPoint popoverTopLeft(const PopoverPlacementInput &input);

struct PillPlacementInput {
    std::optional<QPointF> stored;  // both stored keys, when both are numbers
    QList<QRect> availableAreas;    // every screen's available area
    std::optional<QRect> primaryAvailable;
    QSize pill;
    QRect column; // the docked column's frame on the primary screen; empty: none
};

QPoint pillTopLeft(const PillPlacementInput &input);

QPoint meetingPanelTopLeft(const QRect &available, const QRect &column, QSize panel);

} // namespace mirel::host
