/*
 * Turns theme references and option maps from QML into finished fonts, colours, measures and
 * markup. The QML-facing methods first cast the theme and unpack their options, then pass them to
 * the free functions, where text styles meet in resolveText, pills in pillMap and colours in
 * resolveColor. Rich text takes two routes: nested tags for StyledText, and spans with inline CSS
 * for RichText. Nothing is stored between calls, so a result must be asked for again when the
 * theme changes.
 */
#include "presentation/ui_kit/kit_style.h"

#include "presentation/ui_kit/kit_fonts.h"
#include "presentation/ui_kit/mobile_theme.h"
#include "presentation/ui_kit/widget_rules.h"

#include <QMetaProperty>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace mirel::ui_kit {

namespace {

// Unset fields fall back to Inter, 14 pixels and weight 400. The size is rounded because kitFont
// takes whole pixels, so 13.5 becomes 14.
QFont fontOf(const TextStyle &s)
{
    QFont font = kitFont(s.family.value_or(QStringLiteral("Inter")), int(std::lround(s.fontSize.value_or(14))),
                         s.fontWeight.value_or(400));
    if (s.letterSpacing)
        font.setLetterSpacing(QFont::AbsoluteSpacing, *s.letterSpacing);
    // One value drives all three line flags, so at most one of them is on.
    const TextDecoration d = s.decoration.value_or(TextDecoration::none);
    font.setUnderline(d == TextDecoration::underline);
    font.setStrikeOut(d == TextDecoration::lineThrough);
    font.setOverline(d == TextDecoration::overline);
    font.setItalic(s.italic.value_or(false));
    return font;
}

QString cssColor(const QColor &c)
{
    // StyledText and RichText both read "#AARRGGBB".
    return c.isValid() ? c.name(QColor::HexArgb) : QStringLiteral("#00000000");
}

// Writes the opening tags, the span's own text, its children and then the closing tags, so
// children sit inside their parent's tags. A child can therefore add bold or italic but cannot
// switch off its parent's.
void appendRuns(const MobileTheme *theme, const QVariantMap &span, QString &out, int depth)
{
    // The root is depth 0, so 17 levels are written; a deeper span is dropped with its text.
    if (depth > 16)
        return; // spans nest a few levels at most; a cycle-like input stops here
    const TextStyle s = TextStyle::fromVariant(span.value(QStringLiteral("style")).toMap());
    QString open, close;
    auto wrap = [&](const QString &o, const QString &c) {
        open += o;
        // Prepending closes the tags in reverse order: colour then bold opens as font, b and
        // closes as b, font.
        close.prepend(c);
    };
    if (s.color)
        wrap(QStringLiteral("<font color=\"%1\">").arg(cssColor(resolveColor(theme, *s.color))), QStringLiteral("</font>"));
    if (s.fontWeight && *s.fontWeight >= 600)
        wrap(QStringLiteral("<b>"), QStringLiteral("</b>"));
    if (s.italic.value_or(false))
        wrap(QStringLiteral("<i>"), QStringLiteral("</i>"));
    if (s.decoration == TextDecoration::underline)
        wrap(QStringLiteral("<u>"), QStringLiteral("</u>"));
    if (s.decoration == TextDecoration::lineThrough)
        wrap(QStringLiteral("<s>"), QStringLiteral("</s>"));
    out += open;
    // Escaped here, apart from the tags, so that a "<" typed by a user is shown as a character and
    // not read as markup.
    out += span.value(QStringLiteral("text")).toString().toHtmlEscaped();
    for (const QVariant &child : span.value(QStringLiteral("children")).toList())
        appendRuns(theme, child.toMap(), out, depth + 1);
    out += close;
}

// The font must have a pixel size, as both callers' fonts do: pixelSize() is -1 for a font sized
// in points. The colour is written without its alpha.
QString cssRun(const QString &text, const QFont &font, const QColor &color, std::optional<double> lineHeight)
{
    QString style = QStringLiteral("font-family:'%1'; font-size:%2px; font-weight:%3; color:%4;")
                        .arg(font.family())
                        .arg(font.pixelSize())
                        .arg(font.weight())
                        .arg(color.name(QColor::HexRgb));
    // CSS takes a percentage: 1.3 becomes 130%. Without a factor no line height is written.
    if (lineHeight)
        style += QStringLiteral(" line-height:%1%;").arg(std::lround(*lineHeight * 100));
    return QStringLiteral("<span style=\"%1\">%2</span>").arg(style, text.toHtmlEscaped());
}

// Reads the overrides under backgroundColor, borderColor, textColor and iconColor, but answers
// under background, border, text and icon. An override that is given but does not resolve stays
// invalid; it does not fall back to the variant's colour.
QVariantMap pillMap(const MobileTheme *theme, const ui::PillColors &c, const QVariantMap &overrides)
{
    auto pick = [&](const char *key, const ui::ColorRef &fallback) {
        const QVariant v = overrides.value(QLatin1String(key));
        return v.isValid() && !v.isNull() ? resolveColor(theme, v) : resolveColor(theme, fallback.toVariant());
    };
    const QColor background = pick("backgroundColor", c.background);
    const QColor border = pick("borderColor", c.border);
    const QColor text = pick("textColor", c.foreground);
    // The icon has no default of its own: it follows the final text colour, so overriding
    // textColor alone recolours both.
    const QVariant icon = overrides.value(QStringLiteral("iconColor"));
    return {{QStringLiteral("background"), background},
            {QStringLiteral("border"), border},
            {QStringLiteral("text"), text},
            {QStringLiteral("icon"), icon.isValid() && !icon.isNull() ? resolveColor(theme, icon) : text}};
}

// Null for a null pointer and for an object of another class; colours are then resolved without a
// theme.
const MobileTheme *asTheme(QObject *theme) { return qobject_cast<MobileTheme *>(theme); }

QVariantMap optionsMap(const QVariant &v) { return v.isValid() && !v.isNull() ? v.toMap() : QVariantMap(); }

template <typename T>
std::optional<T> optionalOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.value<T>();
}

} // namespace

QColor resolveColor(const MobileTheme *theme, const QVariant &ref)
{
    if (!ref.isValid() || ref.isNull())
        return {};
    // A finished colour needs no theme and skips the token lookup.
    if (ref.typeId() == QMetaType::QColor)
        return ref.value<QColor>();
    // A token name, "transparent" or "#AARRGGBB", or a {token, alpha} map: the widget rules' colour
    // reference, resolved by the one rule for it.
    ui::ColorRef color;
    if (ref.typeId() == QMetaType::QVariantMap) {
        const QVariantMap m = ref.toMap();
        color.token = m.value(QStringLiteral("token")).toString();
        // A missing alpha means 255, and values outside the range are clamped: 300 becomes 255, -5
        // becomes 0.
        color.alpha = std::clamp(m.value(QStringLiteral("alpha"), 255).toInt(), 0, 255);
    } else {
        color.token = ref.toString();
    }
    return ui::resolveColor(color, theme ? theme->colors() : nullptr);
}

// An invalid colour is replaced by transparent, so QML gets a usable colour and draws nothing with
// it.
QVariantMap ResolvedText::toVariant() const
{
    return {{QStringLiteral("font"), font},
            {QStringLiteral("color"), color.isValid() ? color : QColor(Qt::transparent)},
            {QStringLiteral("lineHeight"), lineHeight},
            {QStringLiteral("horizontalAlignment"), horizontalAlignment},
            {QStringLiteral("maximumLineCount"), maximumLineCount},
            {QStringLiteral("elide"), elide},
            {QStringLiteral("clip"), clip}};
}

ResolvedText resolveText(const MobileTheme *theme, const TextStyle &style, std::optional<TextAlign> align,
                         std::optional<int> maxLines, std::optional<TextOverflow> overflow)
{
    ResolvedText r;
    r.font = fontOf(style);
    r.color = style.color ? resolveColor(theme, *style.color) : QColor();
    // Needs the font set above, because the height is a factor of its rounded pixel size: 14
    // pixels at 1.5 gives 21. Unset leaves 0.
    if (style.height)
        r.lineHeight = r.font.pixelSize() * *style.height;
    // Start and end are fixed to left and right whatever the text's direction; an unset alignment
    // counts as start.
    switch (align.value_or(TextAlign::start)) {
    case TextAlign::right:
    case TextAlign::end: r.horizontalAlignment = Qt::AlignRight; break;
    case TextAlign::center: r.horizontalAlignment = Qt::AlignHCenter; break;
    case TextAlign::justify: r.horizontalAlignment = Qt::AlignJustify; break;
    case TextAlign::left:
    case TextAlign::start: r.horizontalAlignment = Qt::AlignLeft; break;
    }
    // A limit of zero or less is ignored, which leaves the field at the largest int, in effect no
    // limit.
    if (maxLines && *maxLines > 0)
        r.maximumLineCount = *maxLines;
    if (overflow == TextOverflow::ellipsis)
        r.elide = Qt::ElideRight;
    // Fade is drawn as a plain cut. An unset overflow gives neither clipping nor an ellipsis.
    r.clip = overflow == TextOverflow::clip || overflow == TextOverflow::fade;
    return r;
}

QString styledRuns(const MobileTheme *theme, const QVariantMap &span)
{
    QString out;
    appendRuns(theme, span, out, 0);
    return out;
}

QString messageRuns(const MobileTheme *theme, const QString &label, const QString &value)
{
    // Both fonts are asked for at 400; the alias table lifts "MontSemiBold" to 600, which is what
    // sets the label apart from the value.
    const QFont labelFont = kitFont(QStringLiteral("MontSemiBold"), 14, 400);
    const QFont valueFont = kitFont(QStringLiteral("Mont"), 14, 400);
    return cssRun(label + QStringLiteral(": "), labelFont, QColor::fromRgba(0xFF535353), std::nullopt)
           + cssRun(value, valueFont, resolveColor(theme, QStringLiteral("textSecondary")), 1.3);
}

} // namespace mirel::ui_kit

namespace mirel {

using namespace ui_kit;

QColor KitStyle::color(QObject *theme, const QVariant &ref) const { return resolveColor(asTheme(theme), ref); }

QVariantMap KitStyle::uiText(QObject *theme, const QVariant &options) const
{
    const auto o = UITextOptions::fromVariant(optionsMap(options));
    // The options are laid over the base style first; alignment, line limit and overflow are not
    // part of a TextStyle and go in beside it.
    return resolveText(asTheme(theme), o.applyTo(uiTextBaseStyle()), o.textAlign, o.maxLines, o.overflow).toVariant();
}

QVariantMap KitStyle::appText(QObject *theme, const QVariant &options) const
{
    const auto o = TextBaseOptions::fromVariant(optionsMap(options));
    return resolveText(asTheme(theme), o.applyTo(appTextBaseStyle()), o.textAlign, o.maxLines, o.overflow).toVariant();
}

QVariantMap KitStyle::titleText(QObject *theme, int level, const QVariant &textAlign, const QVariant &maxLines,
                                const QVariant &overflow, const QVariant &options) const
{
    const QVariantMap given = optionsMap(options);
    // Undefined and null arguments become nullopt, so titleTextOptions can tell "not given" from a
    // real value. An empty option map counts as not given too.
    const auto o = titleTextOptions(
        level, textAlign.isValid() && !textAlign.isNull() ? textAlignFrom(textAlign.toString()) : std::nullopt,
        optionalOf<int>(maxLines),
        overflow.isValid() && !overflow.isNull() ? textOverflowFrom(overflow.toString()) : std::nullopt,
        given.isEmpty() ? std::nullopt : std::optional(TextBaseOptions::fromVariant(given)));
    return resolveText(asTheme(theme), o.applyTo(appTextBaseStyle()), o.textAlign, o.maxLines, o.overflow).toVariant();
}

QVariantMap KitStyle::uiPillColors(QObject *theme, const QString &variant, const QVariantMap &overrides) const
{
    // Any name other than "metric" gets the default variant, without an error.
    const auto v = variant == QLatin1String("metric") ? ui::UIPillVariant::metric : ui::UIPillVariant::defaultVariant;
    return pillMap(asTheme(theme), ui::pillColors(v), overrides);
}

QVariantMap KitStyle::webPillColors(QObject *theme, const QString &variant, const QVariantMap &overrides) const
{
    // The fallback here is glass, again for any name other than "metric".
    const auto v = variant == QLatin1String("metric") ? ui::WebPillVariant::metric : ui::WebPillVariant::glass;
    return pillMap(asTheme(theme), ui::pillColors(v), overrides);
}

QString KitStyle::avatarText(const QString &name, bool fullText) const { return ui::avatarText(name, fullText); }

QString KitStyle::richRuns(QObject *theme, const QVariant &span) const
{
    return styledRuns(asTheme(theme), optionsMap(span));
}

QString KitStyle::messageRuns(QObject *theme, const QString &label, const QString &value) const
{
    // The namespace is needed: inside the class the bare name would find this method and not the
    // free function.
    return ui_kit::messageRuns(asTheme(theme), label, value);
}

QFont KitStyle::font(const QString &family, double pixelSize, int weight) const
{
    // Sizes worked out in QML may be fractional: an avatar of 37 at 0.4 asks for 14.8 and gets 15.
    return kitFont(family, int(std::lround(pixelSize)), weight);
}

void KitStyle::setLineHeight(QObject *textDocument, double factor) const
{
    auto *quickDocument = qobject_cast<QQuickTextDocument *>(textDocument);
    QTextDocument *document = quickDocument ? quickDocument->textDocument() : nullptr;
    // Written as a negated test so that NaN is turned away along with zero and negative factors.
    if (!document || !(factor > 0))
        return;
    QTextBlockFormat format;
    // Proportional height is a percentage, so a factor of 1.5 is stored as 150.
    format.setLineHeight(factor * 100.0, QTextBlockFormat::ProportionalHeight);
    // Block by block: a cursor that selects by moving needs a laid-out document, which a
    // TextEdit being made does not have yet.
    // Blocks already so are left alone: a change of format is a change of the text, which
    // calls here again.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat now = block.blockFormat();
        // Both type and value are compared, as the same number means something else under another
        // height type. Merging keeps the block's other settings, such as its alignment.
        if (now.lineHeightType() != QTextBlockFormat::ProportionalHeight || now.lineHeight() != format.lineHeight())
            QTextCursor(block).mergeBlockFormat(format);
    }
}

double KitStyle::hairline(double points, double devicePixelRatio) const
{
    if (!(points > 0))
        return 0;
    // For 0.5 points, a ratio of 1 gives 1 and a ratio of 2 gives 0.5; at 3 the floor is 0.33, so
    // 0.5 stays. A ratio of zero or less is treated as 1.
    return devicePixelRatio > 0 ? std::max(points, 1.0 / devicePixelRatio) : std::max(points, 1.0);
}

} // namespace mirel
