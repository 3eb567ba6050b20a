/*
 * Opens a menu of value and label rows anchored on an item and answers with whatever value its
 * overlay entry finishes with. showCommonDropdownFromKey() converts the anchor's rectangle into
 * the overlay layer's coordinates, then hasNavigator() picks the route: a popup entry given edge
 * distances, or a fallback entry given a finished rectangle. Both are inserted into the same
 * OverlayHost with the same options, so they close in the same ways.
 */
#include "presentation/ui_kit/overlays/common_dropdown.h"

#include "engine/engine.h"
#include "presentation/navigation/global_members.h"
#include "presentation/ui_kit/overlay_host.h"

#include <QDebug>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <algorithm>

namespace mirel {

namespace {

constexpr qreal kMargin = 8;
constexpr qreal kFallbackWidth = 220;
constexpr qreal kFallbackRow = 52;
constexpr qreal kFallbackPadding = 12;
constexpr qreal kFallbackMaxHeight = 320;
constexpr qreal kAnchorGap = 4;

QVariantList itemsVariant(const QList<CommonMenuItem> &items)
{
    QVariantList out;
    for (const CommonMenuItem &item : items)
        out.append(QVariantMap{{QStringLiteral("value"), item.value}, {QStringLiteral("label"), item.label}});
    return out;
}

OverlayOptions menuOptions()
{
    OverlayOptions options;
    // This also lets Escape close the menu, because escapeDismisses() is true whenever the barrier
    // is dismissible. The entry stays modal by default.
    options.barrierDismissible = true; // a tap outside closes the menu
    return options;
}

} // namespace

QRectF dropdownFallbackPlacement(const QRectF &anchor, const QSizeF &overlay, int itemCount)
{
    // Three items give 3 * 52 + 12 = 168; six would give 324 and are cut to 320. A negative count
    // is treated as zero and leaves just the padding, 12.
    const qreal height = std::min(std::max(itemCount, 0) * kFallbackRow + kFallbackPadding, kFallbackMaxHeight);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires, so an overlay too narrow for the menu puts it at 8. In an overlay 400 wide the
    // bound is 172, and an anchor at 300 moves the menu there.
    const qreal left = std::clamp(anchor.left(), kMargin, std::max(kMargin, overlay.width() - kFallbackWidth - kMargin));
    qreal top = anchor.bottom() + kAnchorGap;
    // With an overlay 800 high, an anchor from 660 to 700 and three items, the menu would span 704
    // to 872, past 792, so it flips to 660 - 168 - 4 = 488.
    if (top + height > overlay.height() - kMargin)
        top = anchor.top() - height - kAnchorGap;
    // When neither side has room the clamp wins over the gap, and the menu may cover the anchor.
    top = std::clamp(top, kMargin, std::max(kMargin, overlay.height() - height - kMargin));
    return {left, top, kFallbackWidth, height};
}

QRectF popupMenuPlacement(const RelativeRect &position, const QSizeF &overlay, const QSizeF &menu)
{
    // In a 400 wide overlay, left 300 and right 20 make a 150 wide menu end at 380, so x is 230.
    // Equal distances use the left edge.
    qreal x = position.left > position.right ? overlay.width() - position.right - menu.width() : position.left;
    qreal y = position.top;
    x = std::clamp(x, kMargin, std::max(kMargin, overlay.width() - menu.width() - kMargin));
    y = std::clamp(y, kMargin, std::max(kMargin, overlay.height() - menu.height() - kMargin));
    return {x, y, menu.width(), menu.height()};
}

bool hasNavigator(engine::Engine &engine)
{
    // An engine with no GlobalMembers object counts as having no navigator, which leads to the
    // fallback menu.
    auto *globals = engine.objects().find<GlobalMembers>();
    return globals && globals->navigatorKey().hasContext();
}

QCoro::Task<std::optional<QVariant>> showCommonDropdown(engine::Engine &engine, RelativeRect position,
                                                        QList<CommonMenuItem> items)
{
    OverlayEntry *entry = OverlayHost::of(engine).insert(
        QStringLiteral("popupMenu"), OverlayHost::frameUrl(QStringLiteral("PopupMenuFrame.qml")),
        {{QStringLiteral("items"), itemsVariant(items)},
         {QStringLiteral("position"), QVariantMap{{QStringLiteral("left"), position.left},
                                                  {QStringLiteral("top"), position.top},
                                                  {QStringLiteral("right"), position.right},
                                                  {QStringLiteral("bottom"), position.bottom}}}},
        menuOptions());
    co_return co_await entry->answer();
}

OverlayEntry *openDropdownFallback(engine::Engine &engine, const QRectF &anchor, const QSizeF &overlay,
                                   const QList<CommonMenuItem> &items)
{
    const QRectF menu = dropdownFallbackPlacement(anchor, overlay, int(items.size()));
    return OverlayHost::of(engine).insert(
        QStringLiteral("dropdownFallback"), OverlayHost::frameUrl(QStringLiteral("DropdownMenuFrame.qml")),
        {{QStringLiteral("items"), itemsVariant(items)},
         {QStringLiteral("menu"), QVariantMap{{QStringLiteral("x"), menu.x()},
                                              {QStringLiteral("y"), menu.y()},
                                              {QStringLiteral("width"), menu.width()},
                                              {QStringLiteral("height"), menu.height()}}}},
        menuOptions());
}

QCoro::Task<std::optional<QVariant>> showCommonDropdownFromKey(engine::Engine &engine, QPointer<QQuickItem> anchor,
                                                               QList<CommonMenuItem> items)
{
    // The anchor is read only before the first co_await, so it may be destroyed while the menu is
    // open. The window must be this engine's own view, or the mapped coordinates would belong to
    // another scene.
    if (!anchor || !anchor->window() || anchor->window() != engine.view())
        co_return std::nullopt;
    auto *root = qobject_cast<QQuickItem *>(engine.rootObject());
    // Only direct children of the root are searched, so the layer must stay directly under it with
    // this object name, or no menu opens.
    auto *layer = root ? root->findChild<QQuickItem *>(QStringLiteral("overlayLayer"), Qt::FindDirectChildrenOnly) : nullptr;
    if (!layer)
        co_return std::nullopt;

    // The anchor's corners through window coordinates into the overlay's.
    const QPointF topLeft = layer->mapFromScene(anchor->mapToScene(QPointF(0, 0)));
    // Mapping both corners, rather than adding the anchor's size to the first, takes scaling
    // between anchor and layer into account.
    const QPointF bottomRight = layer->mapFromScene(anchor->mapToScene(QPointF(anchor->width(), anchor->height())));
    const QRectF rect(topLeft, bottomRight);
    const QSizeF overlay(layer->width(), layer->height());

    if (hasNavigator(engine)) {
        // Right and bottom are measured from the far edges: an anchor from (20, 60) to (120, 100)
        // in a 400 by 800 overlay gives 20, 60, 280, 700.
        const RelativeRect position{rect.left(), rect.top(), overlay.width() - rect.right(),
                                    overlay.height() - rect.bottom()};
        co_return co_await showCommonDropdown(engine, position, std::move(items));
    }
    qDebug().noquote() << "[common_dropdown] Using overlay-entry fallback (no navigator)";
    OverlayEntry *entry = openDropdownFallback(engine, rect, overlay, items);
    co_return co_await entry->answer();
}

} // namespace mirel
