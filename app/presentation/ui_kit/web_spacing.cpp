/*
 * Hands the spacing rules of the wide layout to QML, turning the padding pair into a map that
 * names each side as well as each axis.
 */
#include "presentation/ui_kit/web_spacing.h"

#include "presentation/ui_kit/mobile_theme.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace mirel {

qreal WebSpacing::u(qreal n) const { return ui_kit::u(n); }

QVariantMap WebSpacing::pagePaddingForWidth(qreal width) const
{
    const auto p = ui_kit::pagePaddingForWidth(width);
    return {{QStringLiteral("horizontal"), p.horizontal}, {QStringLiteral("vertical"), p.vertical},
            {QStringLiteral("left"), p.horizontal},       {QStringLiteral("right"), p.horizontal},
            {QStringLiteral("top"), p.vertical},          {QStringLiteral("bottom"), p.vertical}};
}

QVariantMap WebSpacing::pagePadding(QQuickItem *context) const
{
    const QQuickWindow *window = context ? context->window() : nullptr;
    // Without an item, or before it is in a window, the width counts as 0, which gives the narrow
    // padding of 24 and 32.
    return pagePaddingForWidth(window ? window->width() : 0);
}

} // namespace mirel
