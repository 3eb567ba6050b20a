#pragma once
// What a window shows, as data: one JSON object per visible item, in paint order, with its type,
// objectName, geometry in the window, colour, border colour and width, text, font, line height and the opacity it is drawn
// with. Shared by mirel-kit-gallery --dump and the kit's tests.

#include <QJsonArray>
#include <QJsonObject>

class QQuickItem;
class QColor;

namespace mirel::kit {

// "#AARRGGBB"
QString colorText(const QColor &color);

// Every visible item under `root` (root included), depth first in paint order. Items that are not
// drawn (invisible, or with an effective opacity of 0) and their children are left out.
QJsonArray dumpItems(QQuickItem *root);

// The first dumped item whose objectName or text equals `key`, or an empty object.
QJsonObject findItem(const QJsonArray &dump, const QString &key);

} // namespace mirel::kit
