#pragma once
// Spacing of the wide layout: units of 4 pt and the page padding, which widens at 834 pt.

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace mirel::ui_kit {

struct PagePadding {
    qreal horizontal;
    qreal vertical;
    friend constexpr bool operator==(const PagePadding &, const PagePadding &) = default;
};

inline constexpr qreal wideLayoutMinWidth = 834;

// (48, 64) from 834 pt on, (24, 32) below.
constexpr PagePadding pagePaddingForWidth(qreal width)
{
    return width >= wideLayoutMinWidth ? PagePadding{48, 64} : PagePadding{24, 32};
}

} // namespace mirel::ui_kit

namespace mirel {

// QML: WebSpacing.u(n), WebSpacing.pagePaddingForWidth(width), WebSpacing.pagePadding(item)
// (the padding for the width of the item's window). Paddings are maps with horizontal,
// vertical, left, top, right and bottom. Holds nothing.
class WebSpacing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE qreal u(qreal n) const;
    Q_INVOKABLE QVariantMap pagePaddingForWidth(qreal width) const;
    Q_INVOKABLE QVariantMap pagePadding(QQuickItem *context) const;
};

} // namespace mirel
