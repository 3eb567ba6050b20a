#pragma once
// Where the floating chat buttons sit, for the views (stateless): chatFabLocation
// (presentation/chat/animated_chat_fab.h) as {right, bottom}, the distances of the button's
// edges from its page's right and bottom edges.

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace mirel {

class ChatFabRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QVariantMap location(qreal visualRightMargin, qreal buttonWidth) const;
};

} // namespace mirel
