#pragma once
// What a chat button looks like in a grabbed window: the chat image (the kit's SvgIcon named
// "chatIconImage" showing assets/images/chat_icon.svg in its own colours) and its violet fill.
#include "support/kit_harness.h"

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>

namespace mirel::test {

// The chat image inside `button`, or null when the button shows something else (another icon,
// a tinted one).
inline QQuickItem *chatImageIn(QQuickItem *button)
{
    QQuickItem *image = button ? findItem(button, QStringLiteral("chatIconImage")) : nullptr;
    if (!image || image->property("name").toString() != QLatin1String("assets/images/chat_icon.svg"))
        return nullptr;
    if (image->property("tint").value<QColor>().alpha() != 0)
        return nullptr;
    return image;
}

// `item`'s rectangle in window pixels.
inline QRect windowRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

// The chat image's fill: the brand violet (blue well above green, red between).
inline bool isChatViolet(const QColor &c)
{
    return c.blue() > 200 && c.green() < 120 && c.red() > 80 && c.red() < 180;
}

// Whether the grabbed window shows the chat image's fill somewhere inside `rect`.
inline bool showsChatViolet(const QImage &window, const QRect &rect)
{
    const QRect r = rect.intersected(window.rect());
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2)
            if (isChatViolet(window.pixelColor(x, y)))
                return true;
    return false;
}

} // namespace mirel::test
