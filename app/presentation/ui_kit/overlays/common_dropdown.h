#pragma once
// The kit's dropdown menu anchored on an item: through the engine's navigator (a popup menu over
// the router's screen) when the engine shows an AppRouter, else as a plain overlay entry placed
// by dropdownFallbackPlacement. Either answers the chosen item's value, or nothing when it was
// dismissed (a tap outside, Escape) or could not be shown.

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <optional>

#include <qcoro/qcorotask.h>

class QQuickItem;

namespace mirel::engine {
class Engine;
}

namespace mirel {

class OverlayEntry;

struct CommonMenuItem {
    QVariant value;
    QString label;
};

// A rectangle given by its distances from the overlay's four edges.
struct RelativeRect {
    qreal left = 0;
    qreal top = 0;
    qreal right = 0;
    qreal bottom = 0;
};

// The fallback menu: 220 wide, each row 52 plus 12 of padding, at most 320 high; below the anchor
// (4 apart) unless it would end lower than 8 above the overlay's bottom, then above it; kept 8
// inside the overlay.
QRectF dropdownFallbackPlacement(const QRectF &anchor, const QSizeF &overlay, int itemCount);

// The popup menu's place for a menu of `menu` size: at the position's left (or ending at its
// right when the position lies nearer the right edge) and top, kept 8 inside the overlay.
QRectF popupMenuPlacement(const RelativeRect &position, const QSizeF &overlay, const QSizeF &menu);

// True when the engine shows an AppRouter (its root navigator has a context).
bool hasNavigator(engine::Engine &engine);

// The popup menu at `position` (relative to the overlay): radius 16, rows 48 high, padded 20/14,
// labels in interText 16 textPrimary.
QCoro::Task<std::optional<QVariant>> showCommonDropdown(engine::Engine &engine, RelativeRect position,
                                                        QList<CommonMenuItem> items);

// The menu under `anchor`: nothing when the anchor is gone, is not shown in the engine's window,
// or the window has no overlay layer. Without a navigator it logs
// "[common_dropdown] Using overlay-entry fallback (no navigator)" and uses the fallback.
QCoro::Task<std::optional<QVariant>> showCommonDropdownFromKey(engine::Engine &engine, QPointer<QQuickItem> anchor,
                                                               QList<CommonMenuItem> items);

// The fallback menu at the anchor's rectangle in the overlay (frame DropdownMenuFrame.qml).
OverlayEntry *openDropdownFallback(engine::Engine &engine, const QRectF &anchor, const QSizeF &overlay,
                                   const QList<CommonMenuItem> &items);

} // namespace mirel
