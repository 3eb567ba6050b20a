/*
 * Builds text styles from defaults and whatever the caller overrides, then turns them into maps
 * for QML. Options from QML pass through textStyleOptionsFrom, the style functions fill in what
 * was left out, and toMap resolves the font.
 */
#include "presentation/ui_kit/text_helpers.h"

#include "presentation/ui_kit/kit_fonts.h"

namespace mirel::ui_kit {

QFont KitTextStyle::font() const { return kitFont(family, pixelSize, weight); }

KitTextStyle interTextStyle(int fontSize, const TextStyleOptions &o)
{
    // Height and letter spacing have no default here; they pass on unset.
    return {o.fontFamily.value_or(QStringLiteral("Inter")), fontSize, o.fontWeight.value_or(defaultWeight),
            o.color.value_or(QColor::fromRgba(defaultColor)), o.height, o.letterSpacing};
}

KitTextStyle interMediumTextStyle(const QColor &color, std::optional<int> fontWeight)
{
    return {QStringLiteral("InterMedium"), interMediumStyleSize, fontWeight.value_or(defaultWeight), color, {}, {}};
}

KitTextStyle montTextStyle(const QColor &color, int fontSize, std::optional<QString> fontFamily,
                           std::optional<int> fontWeight)
{
    return {fontFamily.value_or(QStringLiteral("Mont")), fontSize, fontWeight.value_or(defaultWeight), color, {}, {}};
}

TextStyleOptions textStyleOptionsFrom(const QVariantMap &map)
{
    // QML's undefined arrives invalid and its null arrives valid but null, so both are tested;
    // otherwise a null fontWeight would become 0.
    auto given = [&](const char *key) {
        const QVariant v = map.value(QLatin1String(key));
        return v.isValid() && !v.isNull() ? v : QVariant();
    };
    TextStyleOptions o;
    // A value that is present but does not convert still counts as given: a colour becomes an
    // invalid QColor and a weight becomes 0, not the default.
    if (auto v = given("color"); v.isValid())
        o.color = v.value<QColor>();
    if (auto v = given("fontFamily"); v.isValid())
        o.fontFamily = v.toString();
    if (auto v = given("fontWeight"); v.isValid())
        o.fontWeight = v.toInt();
    if (auto v = given("height"); v.isValid())
        o.height = v.toReal();
    if (auto v = given("letterSpacing"); v.isValid())
        o.letterSpacing = v.toReal();
    return o;
}

} // namespace mirel::ui_kit

namespace mirel {

namespace {
QVariantMap toMap(const ui_kit::KitTextStyle &s)
{
    return {{QStringLiteral("font"), s.font()},
            {QStringLiteral("color"), s.color},
            {QStringLiteral("lineHeight"), s.height ? QVariant(*s.height) : QVariant()},
            {QStringLiteral("letterSpacing"), s.letterSpacing ? QVariant(*s.letterSpacing) : QVariant()}};
}
} // namespace

QVariantMap TextStyles::interTextStyle(int fontSize, const QVariantMap &options) const
{
    return toMap(ui_kit::interTextStyle(fontSize, ui_kit::textStyleOptionsFrom(options)));
}

QVariantMap TextStyles::interMediumTextStyle(const QColor &color, const QVariant &fontWeight) const
{
    // The weight comes as a QVariant so that leaving it out, or passing null, can select the
    // default.
    return toMap(ui_kit::interMediumTextStyle(
        color, fontWeight.isValid() && !fontWeight.isNull() ? std::optional<int>(fontWeight.toInt()) : std::nullopt));
}

QVariantMap TextStyles::montTextStyle(const QColor &color, int fontSize, const QVariantMap &options) const
{
    const auto o = ui_kit::textStyleOptionsFrom(options);
    // Only the family and weight are taken from the options; colour and size have their own
    // arguments, and height and letter spacing are not used.
    return toMap(ui_kit::montTextStyle(color, fontSize, o.fontFamily, o.fontWeight));
}

QFont TextStyles::font(const QString &family, int pixelSize, int weight) const
{
    return ui_kit::kitFont(family, pixelSize, weight);
}

} // namespace mirel
