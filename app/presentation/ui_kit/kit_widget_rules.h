#pragma once
// The widget rules of widget_rules.h as the kit's QML components read them: colour references
// resolved against the caller's theme, meetings read from wire JSON, and the back button's page
// pop through the engine's router. Holds nothing (one per QML engine).
//
// QML (import Mirel):
//   KitWidgetRules.color(ref, theme)                      ref: "token", "#AARRGGBB" or {token, alpha}
//   KitWidgetRules.meetStatusChip(meeting, loading, theme) meeting as wire JSON; {loading, text,
//                                                          icon, iconWidth, iconHeight, fill, textColor}
//   KitWidgetRules.platformIcon(platform, compact)        {asset, width, height}; {} for an unknown name
//   KitWidgetRules.circularButtonFill(color, enabled), circularButtonSpinnerShift(hasIcon)
//   KitWidgetRules.captureOptionCardStyle(given)          given: the card's colours (undefined: unset)
//   KitWidgetRules.meetingsErrorMessage(message)         the error state's body text
//   KitWidgetRules.popPage(item)                          pops the page through the item's engine's
//                                                          router, if it has one

#include <QColor>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace mirel {

class KitWidgetRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QColor color(const QVariant &ref, QObject *theme) const;
    Q_INVOKABLE QVariantMap meetStatusChip(const QVariantMap &meeting, bool loading, QObject *theme) const;
    Q_INVOKABLE QVariantMap platformIcon(const QString &platform, bool compact) const;
    Q_INVOKABLE QColor circularButtonFill(const QColor &background, bool enabled) const;
    Q_INVOKABLE qreal circularButtonSpinnerShift(bool hasIcon) const;
    Q_INVOKABLE QVariantMap captureOptionCardStyle(const QVariantMap &given) const;
    Q_INVOKABLE bool popPage(QObject *context) const;
    Q_INVOKABLE QString meetingsErrorMessage(const QString &message) const;
};

} // namespace mirel
