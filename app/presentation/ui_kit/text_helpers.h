#pragma once
// The older text helpers that screens call directly (interText, interMediumText, montText and
// their style functions): black, weight 400 and no decoration unless told otherwise. The QML
// components InterText, InterMediumText, MontText and MontTextSemiBold (app/qml/ui_kit/) take
// their defaults from here through TextStyles.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace mirel::ui_kit {

struct KitTextStyle {
    QString family;
    int pixelSize;
    int weight;
    QColor color;
    std::optional<qreal> height; // line height as a multiple of the size
    std::optional<qreal> letterSpacing;
    QFont font() const; // through the font alias table
};

inline constexpr int interTextDefaultSize = 20;
inline constexpr int interMediumStyleSize = 14;
inline constexpr int montSemiBoldSize = 16;
inline constexpr int defaultWeight = 400;
inline constexpr QRgb defaultColor = 0xFF000000;

struct TextStyleOptions {
    std::optional<QColor> color;
    std::optional<QString> fontFamily;
    std::optional<int> fontWeight;
    std::optional<qreal> height;
    std::optional<qreal> letterSpacing;
};

KitTextStyle interTextStyle(int fontSize, const TextStyleOptions &options = {});
KitTextStyle interMediumTextStyle(const QColor &color, std::optional<int> fontWeight = {});
KitTextStyle montTextStyle(const QColor &color, int fontSize, std::optional<QString> fontFamily = {},
                           std::optional<int> fontWeight = {});

// The options a QML caller passes (keys color, fontFamily, fontWeight, height, letterSpacing;
// anything missing or null takes the default).
TextStyleOptions textStyleOptionsFrom(const QVariantMap &map);

} // namespace mirel::ui_kit

namespace mirel {

// QML: TextStyles.interTextStyle(size, options), interMediumTextStyle(color, weight),
// montTextStyle(color, size, options), each a map {font, color, lineHeight, letterSpacing}
// (lineHeight and letterSpacing undefined when not given); TextStyles.font(family, size, weight)
// through the alias table. Holds nothing.
class TextStyles : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QVariantMap interTextStyle(int fontSize, const QVariantMap &options = {}) const;
    Q_INVOKABLE QVariantMap interMediumTextStyle(const QColor &color, const QVariant &fontWeight = {}) const;
    Q_INVOKABLE QVariantMap montTextStyle(const QColor &color, int fontSize, const QVariantMap &options = {}) const;
    Q_INVOKABLE QFont font(const QString &family, int pixelSize, int weight = ui_kit::defaultWeight) const;
};

} // namespace mirel
