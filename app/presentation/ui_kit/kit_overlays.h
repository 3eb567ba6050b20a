#pragma once
// What the overlay frames ask of C++. Holds nothing (one per QML engine).
//
// QML (import Mirel):
//   KitOverlays.openAIProviderPolicy(item, provider)   opens "OpenAI"'s or "Groq"'s privacy policy
//                                                      in the desktop's browser through the item's
//                                                      engine; answers whether it was handed on
//   KitOverlays.popupMenuPlacement(position, overlayWidth, overlayHeight, menuWidth, menuHeight)
//                                                      position: {left, top, right, bottom};
//                                                      answers the menu's rect
//   KitOverlays.keyItem(item)                          the item of item's window that has the keys,
//                                                      or, while the window is not active, the one
//                                                      that gets them once it is; null when none

#include <QObject>
#include <QQuickItem>
#include <QRectF>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace mirel {

class KitOverlays : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE bool openAIProviderPolicy(QObject *context, const QString &provider) const;
    Q_INVOKABLE QRectF popupMenuPlacement(const QVariantMap &position, qreal overlayWidth, qreal overlayHeight,
                                          qreal menuWidth, qreal menuHeight) const;
    Q_INVOKABLE QQuickItem *keyItem(QQuickItem *item) const;
};

} // namespace mirel
