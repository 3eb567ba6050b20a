/*
 * Starts from a QML item or plain numbers and hands the work on: the policy page goes through the
 * item's engine, menu placement goes to the shared function of the same name, and the key holder
 * is found by walking the window's focus items.
 */
#include "kit_overlays.h"

#include "engine/engine.h"
#include "presentation/ui_kit/overlays/common_dropdown.h"
#include "presentation/ui_kit/overlays/overlays.h"

#include <QQmlEngine>
#include <QQuickWindow>

namespace mirel {

bool KitOverlays::openAIProviderPolicy(QObject *context, const QString &provider) const
{
    engine::Engine *owner = context ? engine::Engine::of(qmlEngine(context)) : nullptr;
    return owner && openAIProviderPrivacyPolicy(*owner, provider);
}

QRectF KitOverlays::popupMenuPlacement(const QVariantMap &position, qreal overlayWidth, qreal overlayHeight,
                                       qreal menuWidth, qreal menuHeight) const
{
    // A side missing from the map reads as 0.
    const RelativeRect rect{position.value(QStringLiteral("left")).toReal(), position.value(QStringLiteral("top")).toReal(),
                            position.value(QStringLiteral("right")).toReal(),
                            position.value(QStringLiteral("bottom")).toReal()};
    return mirel::popupMenuPlacement(rect, QSizeF(overlayWidth, overlayHeight), QSizeF(menuWidth, menuHeight));
}

QQuickItem *KitOverlays::keyItem(QQuickItem *item) const
{
    QQuickWindow *window = item ? item->window() : nullptr;
    if (!window)
        return nullptr;
    // The content item is the window's root, so its having the focus counts as no item having it.
    if (QQuickItem *active = window->activeFocusItem(); active && active != window->contentItem())
        return active;
    // An inactive window has no item with the keys, but its focus scopes still name the item
    // each gives them to.
    QQuickItem *at = window->contentItem();
    // Goes down scope by scope and stops at a plain item or at a scope that has chosen nobody.
    while (at && at->isFocusScope() && at->scopedFocusItem())
        at = at->scopedFocusItem();
    return at != window->contentItem() ? at : nullptr;
}

} // namespace mirel
