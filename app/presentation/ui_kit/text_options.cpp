/*
 * Turns the option maps passed from QML into typed values and lays them in layers over a base text
 * style. Throughout, an unset optional means "not given": reading leaves a field unset when its
 * key is missing, null or unusable, and layering then lets the value below show through. The usual
 * path is fromVariant() to fill an option set, then applyTo() with one of the two base styles,
 * which lays the set's nested style over the base and its direct fields over that.
 */
#include "presentation/ui_kit/text_options.h"

#include "presentation/ui_kit/mobile_theme.h"
#include "presentation/ui_kit/widget_rules.h"

#include <QColor>

namespace mirel::ui_kit {

namespace {

// Copies only a set value, so a layer can replace what lies below it but can't clear it back to
// unset.
template <typename T>
void over(std::optional<T> &into, const std::optional<T> &value)
{
    if (value)
        into = value;
}

// Folds a missing key and a null value into one invalid QVariant, so that callers need a single
// isValid() test.
QVariant given(const QVariantMap &map, const char *key)
{
    const QVariant v = map.value(QLatin1String(key));
    return v.isValid() && !v.isNull() ? v : QVariant();
}

// A colour given as a token name, a colour text or a QML color value.
std::optional<QString> colorFrom(const QVariant &v)
{
    if (!v.isValid())
        return std::nullopt;
    // A QML color is written with its alpha first and in capitals, the form TextStyle::color
    // holds: opaque red becomes "#FFFF0000".
    if (v.typeId() == QMetaType::QColor)
        return v.value<QColor>().name(QColor::HexArgb).toUpper();
    // Text passes through unchecked and in its own case; telling a token from a hex colour is left
    // to whoever resolves it.
    return v.toString();
}

// Numeric text counts as a number, so "14" gives 14.0, while text such as "big" fails the
// conversion and leaves the field unset.
std::optional<double> numberFrom(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return v.isValid() && ok ? std::optional(d) : std::nullopt;
}

std::optional<int> intFrom(const QVariant &v)
{
    const auto d = numberFrom(v);
    // The fraction is cut off, not rounded: a maxLines of 2.9 becomes 2.
    return d ? std::optional(int(*d)) : std::nullopt;
}

// A template because the two option structs share these field names but no base class. A name that
// the parsers don't know yields an empty optional, so a misspelt "textAlign" or "overflow" behaves
// as if it were not given.
template <typename Options>
void readCommon(Options &o, const QVariantMap &map)
{
    if (auto v = given(map, "textAlign"); v.isValid())
        o.textAlign = textAlignFrom(v.toString());
    o.maxLines = intFrom(given(map, "maxLines"));
    if (auto v = given(map, "overflow"); v.isValid())
        o.overflow = textOverflowFrom(v.toString());
    // A value that is not a map converts to an empty one, giving a set style with no fields, which
    // changes nothing when merged.
    if (auto v = given(map, "style"); v.isValid())
        o.style = TextStyle::fromVariant(v.toMap());
    o.color = colorFrom(given(map, "color"));
    o.fontSize = numberFrom(given(map, "fontSize"));
    o.fontWeight = intFrom(given(map, "fontWeight"));
    o.height = numberFrom(given(map, "height"));
    o.letterSpacing = numberFrom(given(map, "letterSpacing"));
}

template <typename Options>
TextStyle applyCommon(const Options &o, const TextStyle &base)
{
    // The nested style goes first so that the direct fields win. With a base size of 14, a style
    // size of 16 and a direct fontSize of 18 the result is 18; without the direct one it is 16.
    // Family and italic can come only from the style or the base.
    TextStyle s = o.style ? base.merge(*o.style) : base;
    over(s.color, o.color);
    over(s.fontSize, o.fontSize);
    over(s.fontWeight, o.fontWeight);
    over(s.height, o.height);
    over(s.letterSpacing, o.letterSpacing);
    return s;
}

// Serves both toVariant() and textDecorationFrom(), which keeps the written and the accepted names
// the same.
const char *decorationName(TextDecoration d)
{
    switch (d) {
    case TextDecoration::underline: return "underline";
    case TextDecoration::lineThrough: return "lineThrough";
    case TextDecoration::overline: return "overline";
    case TextDecoration::none: break;
    }
    return "none";
}

} // namespace

// A field added to TextStyle needs a line here and in fromVariant() and toVariant(), or it is
// silently lost on the way.
TextStyle TextStyle::merge(const TextStyle &other) const
{
    TextStyle s = *this;
    over(s.family, other.family);
    over(s.fontSize, other.fontSize);
    over(s.fontWeight, other.fontWeight);
    over(s.height, other.height);
    over(s.letterSpacing, other.letterSpacing);
    over(s.color, other.color);
    over(s.decoration, other.decoration);
    over(s.italic, other.italic);
    return s;
}

TextStyle TextStyle::fromVariant(const QVariantMap &map)
{
    TextStyle s;
    if (auto v = given(map, "fontFamily"); v.isValid())
        s.family = v.toString();
    s.fontSize = numberFrom(given(map, "fontSize"));
    s.fontWeight = intFrom(given(map, "fontWeight"));
    s.height = numberFrom(given(map, "height"));
    s.letterSpacing = numberFrom(given(map, "letterSpacing"));
    s.color = colorFrom(given(map, "color"));
    // An unknown name leaves the decoration unset, which is not the same as "none": unset keeps an
    // underline from the layer below, "none" removes it.
    if (auto v = given(map, "decoration"); v.isValid())
        s.decoration = textDecorationFrom(v.toString());
    if (auto v = given(map, "italic"); v.isValid())
        s.italic = v.toBool();
    return s;
}

// Writes the keys that fromVariant() reads and leaves out unset fields, so they are still unset
// when the map is read back.
QVariantMap TextStyle::toVariant() const
{
    QVariantMap m;
    if (family)
        m.insert(QStringLiteral("fontFamily"), *family);
    if (fontSize)
        m.insert(QStringLiteral("fontSize"), *fontSize);
    if (fontWeight)
        m.insert(QStringLiteral("fontWeight"), *fontWeight);
    if (height)
        m.insert(QStringLiteral("height"), *height);
    if (letterSpacing)
        m.insert(QStringLiteral("letterSpacing"), *letterSpacing);
    if (color)
        m.insert(QStringLiteral("color"), *color);
    if (decoration)
        m.insert(QStringLiteral("decoration"), QString::fromLatin1(decorationName(*decoration)));
    if (italic)
        m.insert(QStringLiteral("italic"), *italic);
    return m;
}

TextStyle uiTextBaseStyle()
{
    // Picked by position: entry 2 of textStyles has to remain the body style, or the default look
    // of the text changes.
    const TextStyleSpec &bodyM = textStyles[2];
    // The values follow the declaration order of TextStyle's members; letter spacing and italic
    // stay unset.
    return {QStringLiteral("Inter"), double(bodyM.pixelSize), bodyM.weight, bodyM.lineHeight, std::nullopt,
            QStringLiteral("textPrimary"), TextDecoration::none, std::nullopt};
}

TextStyle appTextBaseStyle()
{
    // Unlike uiTextBaseStyle(), this leaves the line height unset too, so a height appears only if
    // the options bring one.
    return {QStringLiteral("Inter"), 14.0, 400, std::nullopt, std::nullopt, QStringLiteral("textPrimary"),
            TextDecoration::none, std::nullopt};
}

TextStyle UITextOptions::applyTo(const TextStyle &base) const { return applyCommon(*this, base); }

UITextOptions UITextOptions::fromVariant(const QVariantMap &map)
{
    UITextOptions o;
    readCommon(o, map);
    return o;
}

TextBaseOptions TextBaseOptions::copyWith(const TextBaseOptions &c) const
{
    TextBaseOptions o = *this;
    over(o.textAlign, c.textAlign);
    over(o.maxLines, c.maxLines);
    over(o.overflow, c.overflow);
    // The nested style is replaced as a whole, not merged: a style holding only a size, overlaid
    // with one holding only italic, ends up without the size.
    over(o.style, c.style);
    over(o.color, c.color);
    over(o.fontSize, c.fontSize);
    over(o.fontWeight, c.fontWeight);
    over(o.height, c.height);
    over(o.letterSpacing, c.letterSpacing);
    over(o.decoration, c.decoration);
    return o;
}

TextStyle TextBaseOptions::applyTo(const TextStyle &base) const
{
    TextStyle s = applyCommon(*this, base);
    // applyCommon() can't do this, since UITextOptions has no decoration field. Coming last, it
    // also beats a decoration set in the nested style.
    over(s.decoration, decoration);
    return s;
}

TextBaseOptions TextBaseOptions::fromVariant(const QVariantMap &map)
{
    TextBaseOptions o;
    readCommon(o, map);
    if (auto v = given(map, "decoration"); v.isValid())
        o.decoration = textDecorationFrom(v.toString());
    return o;
}

TextBaseOptions titleTextOptions(int level, std::optional<TextAlign> textAlign, std::optional<int> maxLines,
                                 std::optional<TextOverflow> overflow, const std::optional<TextBaseOptions> &options)
{
    const TextBaseOptions given = options.value_or(TextBaseOptions{});
    TextBaseOptions o = given;
    // Size, weight and colour are set as direct fields, which applyTo() lays over the nested
    // style. Options whose style asks for size 18 but that have no direct fontSize therefore still
    // give 28 at level 1.
    o.fontSize = ui::titleTextSize(level, given.fontSize);
    o.fontWeight = given.fontWeight.value_or(700);
    o.color = given.color.value_or(QStringLiteral("textPrimary"));
    // Here the order is reversed: the widget's own arguments go over the options, and an unset
    // argument keeps the option's value.
    over(o.textAlign, textAlign);
    over(o.maxLines, maxLines);
    over(o.overflow, overflow);
    return o;
}

std::optional<TextAlign> textAlignFrom(const QString &name)
{
    static constexpr std::pair<const char *, TextAlign> names[]{
        {"left", TextAlign::left},       {"right", TextAlign::right}, {"center", TextAlign::center},
        {"justify", TextAlign::justify}, {"start", TextAlign::start}, {"end", TextAlign::end}};
    // The comparison is exact, case included: "center" matches and "Center" gives no value.
    for (const auto &[n, v] : names)
        if (name == QLatin1String(n))
            return v;
    return std::nullopt;
}

std::optional<TextOverflow> textOverflowFrom(const QString &name)
{
    static constexpr std::pair<const char *, TextOverflow> names[]{{"clip", TextOverflow::clip},
                                                                   {"fade", TextOverflow::fade},
                                                                   {"ellipsis", TextOverflow::ellipsis},
                                                                   {"visible", TextOverflow::visible}};
    for (const auto &[n, v] : names)
        if (name == QLatin1String(n))
            return v;
    return std::nullopt;
}

std::optional<TextDecoration> textDecorationFrom(const QString &name)
{
    // A decoration missing from this list can be written by toVariant() but not read back.
    for (TextDecoration d : {TextDecoration::none, TextDecoration::underline, TextDecoration::lineThrough,
                             TextDecoration::overline})
        if (name == QLatin1String(decorationName(d)))
            return d;
    return std::nullopt;
}

} // namespace mirel::ui_kit
