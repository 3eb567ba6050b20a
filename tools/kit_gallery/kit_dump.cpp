/*
 * Turns a tree of Qt Quick items into a flat JSON array and searches such an array. A recursive
 * walk appends each drawn item before its children and reads properties by name through the
 * meta-object, so QML-defined types and Qt's own are handled alike.
 */
#include "kit_dump.h"

#include <QColor>
#include <QFont>
#include <QMetaProperty>
#include <QQuickItem>

namespace mirel::kit {

namespace {

// The QML type name: "Rectangle" for QQuickRectangle, "UIPill" for a QML-defined UIPill_QMLTYPE_3.
QString typeName(const QObject *object)
{
    QString name = QString::fromLatin1(object->metaObject()->className());
    if (const qsizetype q = name.indexOf(QLatin1String("_QMLTYPE_")); q >= 0)
        return name.left(q);
    if (const qsizetype q = name.indexOf(QLatin1String("_QML_")); q >= 0)
        return name.left(q);
    if (name.startsWith(QLatin1String("QQuick")))
        return name.mid(6);
    return name;
}

QVariant readProperty(const QObject *object, const char *name)
{
    // An item without the property yields an invalid QVariant, which visit() uses to decide which
    // entries an item gets.
    const int index = object->metaObject()->indexOfProperty(name);
    return index < 0 ? QVariant() : object->metaObject()->property(index).read(object);
}

double drawnOpacity(const QQuickItem *item)
{
    double opacity = 1;
    // An item's own opacity ignores its ancestors, so the factors are multiplied up to the root:
    // 0.5 inside a parent of 0.5 is drawn at 0.25.
    for (const QQuickItem *i = item; i; i = i->parentItem())
        opacity *= i->opacity();
    return opacity;
}

void visit(QQuickItem *item, QJsonArray &out)
{
    // Returning before the recursion drops the whole subtree, not just this item.
    if (!item->isVisible() || drawnOpacity(item) <= 0)
        return;
    QJsonObject o;
    o.insert(QStringLiteral("type"), typeName(item));
    if (!item->objectName().isEmpty())
        o.insert(QStringLiteral("objectName"), item->objectName());
    const QPointF at = item->mapToScene(QPointF(0, 0));
    o.insert(QStringLiteral("x"), at.x());
    o.insert(QStringLiteral("y"), at.y());
    o.insert(QStringLiteral("width"), item->width());
    o.insert(QStringLiteral("height"), item->height());
    if (const QVariant color = readProperty(item, "color"); color.canConvert<QColor>() && color.isValid())
        o.insert(QStringLiteral("color"), colorText(color.value<QColor>()));
    // A border (Rectangle's border group): its colour and width. The group is made when QML first
    // touches `border`, so a rectangle whose border was never set has none (reading the property
    // here would make one with the default 1 pt black pen, which is not drawn).
    const QObject *pen = nullptr;
    // The pen is a plain QObject child, not a visual one, and is matched by class name because its
    // type is private to Qt.
    for (const QObject *child : item->children())
        if (qstrcmp(child->metaObject()->className(), "QQuickPen") == 0)
            pen = child;
    if (pen) {
        // A pen of width 0 paints nothing, so no border entries are written.
        if (const qreal width = readProperty(pen, "width").toReal(); width > 0) {
            o.insert(QStringLiteral("borderColor"), colorText(readProperty(pen, "color").value<QColor>()));
            o.insert(QStringLiteral("borderWidth"), width);
        }
    }
    // Only a real string counts as text; the font entries are written together with it.
    if (const QVariant text = readProperty(item, "text"); text.typeId() == QMetaType::QString) {
        o.insert(QStringLiteral("text"), text.toString());
        const QFont font = readProperty(item, "font").value<QFont>();
        o.insert(QStringLiteral("fontFamily"), font.family());
        o.insert(QStringLiteral("fontPixelSize"), font.pixelSize());
        o.insert(QStringLiteral("fontWeight"), font.weight());
        if (const QVariant lh = readProperty(item, "lineHeight"); lh.isValid())
            o.insert(QStringLiteral("lineHeight"), lh.toDouble());
    }
    o.insert(QStringLiteral("opacity"), drawnOpacity(item));
    out.append(o);
    QList<QQuickItem *> children = item->childItems();
    // Siblings paint in order of z, and those with equal z in child order, which is why the sort
    // must be stable.
    std::stable_sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    for (QQuickItem *child : children)
        visit(child, out);
}

} // namespace

// Alpha comes first and is always written: opaque red gives "#FFFF0000".
QString colorText(const QColor &color) { return color.name(QColor::HexArgb).toUpper(); }

QJsonArray dumpItems(QQuickItem *root)
{
    QJsonArray out;
    if (root)
        visit(root, out);
    return out;
}

QJsonObject findItem(const QJsonArray &dump, const QString &key)
{
    // A missing entry reads as an empty string, so callers should pass a non-empty key.
    for (const auto &value : dump) {
        const QJsonObject o = value.toObject();
        if (o.value(QStringLiteral("objectName")).toString() == key || o.value(QStringLiteral("text")).toString() == key)
            return o;
    }
    return {};
}

} // namespace mirel::kit
