/*
 * Works out top-left corners for floating panels from the rectangles passed in, keeping no state,
 * so calls may come in any order. The pill and the meeting panel share one helper for their x
 * beside the column; the popover follows the tray item or pointer.
 */
#include "host/panel_placement.h"

#include <algorithm>
#include <cmath>

namespace mirel::host {

namespace {

// The x of a panel `width` wide whose right edge is `gap` left of the column (or of the area's
// right edge), never left of the area.
int besideColumn(const QRect &area, const QRect &column, int width, int gap)
{
    int right = area.x() + area.width();
    if (!column.isEmpty() && column.intersects(area))
        right = std::min(right, column.x());
    // With an area from 0 to 1920, a column at 1500, width 440 and gap 24: 1500 - 24 - 440 = 1036.
    return std::max(right - gap - width, area.x());
}

} // namespace

QPoint popoverTopLeft(const PopoverPlacementInput &input)
{
    const int w = input.panel.width();
    const int h = input.panel.height();
    std::optional<QRect> item = input.item;
    if ((!item || !item->isValid()) && input.pointer)
        item = QRect(*input.pointer, QSize(0, 0));
    else if (item && !item->isValid())
        item.reset();
    // A zero-size QRect is invalid in Qt, so from here only the presence of item counts; another
    // isValid() test would discard the pointer's place.
    if (!item)
        return {input.available.x() + input.available.width() - w - 8, input.available.y() + 4};

    const int itemRight = item->x() + item->width();
    const int screenRight = input.screen.x() + input.screen.width();
    // An item ending at 1915 with a 320 wide panel on a 1920 wide screen gives min(1595, 1592) =
    // 1592.
    const int x = std::min(std::max(itemRight - w, 8), std::max(screenRight - w - 8, 8));
    const int itemBottom = item->y() + item->height();
    const bool lowerHalf = item->y() + item->height() / 2 > input.screen.y() + input.screen.height() / 2;
    const int y = lowerHalf ? item->y() - 4 - h : itemBottom + 4;
    return {x, y};
}

QPoint pillTopLeft(const PillPlacementInput &input)
{
    if (input.stored && std::isfinite(input.stored->x()) && std::isfinite(input.stored->y())) {
        const QRect rect(QPoint(int(std::lround(input.stored->x())), int(std::lround(input.stored->y()))), input.pill);
        for (const QRect &area : input.availableAreas)
            if (area.intersects(rect))
                return rect.topLeft();
    }
    if (input.primaryAvailable) {
        const QRect &a = *input.primaryAvailable;
        return {besideColumn(a, input.column, input.pill.width(), 24), a.y() + a.height() - 120 - input.pill.height()};
    }
    return {100, 100};
}

QPoint meetingPanelTopLeft(const QRect &available, const QRect &column, QSize panel)
{
    return {besideColumn(available, column, panel.width(), 16), available.y() + 16};
}

} // namespace mirel::host
