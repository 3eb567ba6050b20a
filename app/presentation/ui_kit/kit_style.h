#pragma once
// What the kit's text widgets, pills and avatars draw, worked out in C++ for their QML: colours
// named by theme token resolved against an engine's theme, option maps turned into a font, colour,
// line height, alignment, line limit and elision, pill colour triples, and the runs of rich texts
// with every caller text escaped. A stateless QML singleton (one per QML engine): the theme
// always comes in as an argument.

#include "presentation/ui_kit/text_options.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace mirel {

class MobileTheme;

namespace ui_kit {

// A colour given as a theme token ("textSecondary"), "transparent", a colour text ("#AARRGGBB",
// "#RRGGBB"), a QColor, or a map {token, alpha} (alpha 0..255 over the colour's own). Invalid for
// an unknown token or without a theme where one is needed.
QColor resolveColor(const MobileTheme *theme, const QVariant &ref);

// A resolved style as the QML Text takes it.
struct ResolvedText {
    QFont font;
    QColor color;
    double lineHeight = 0; // pixels for Text.FixedHeight; 0: the font's own
    int horizontalAlignment = 1; // Qt::AlignLeft
    int maximumLineCount = std::numeric_limits<int>::max();
    int elide = 0; // Qt::ElideNone
    bool clip = false;
    QVariantMap toVariant() const;
};
ResolvedText resolveText(const MobileTheme *theme, const TextStyle &style, std::optional<TextAlign> align,
                         std::optional<int> maxLines, std::optional<TextOverflow> overflow);

// An inline span of UIRichText as data: {text, style: {...}, children: [span, ...]}. The markup
// for Text.StyledText with every text escaped: colour, bold (weight >= 600), italic, underline
// and strike-through of each run; the root style is the Text's own.
QString styledRuns(const MobileTheme *theme, const QVariantMap &span);

// messageTextWidget: "label: " in MontSemiBold 14 #FF535353, then the value in Mont 14, height
// 1.3, textSecondary; markup for Text.RichText with both texts escaped.
QString messageRuns(const MobileTheme *theme, const QString &label, const QString &value);

} // namespace ui_kit

class KitStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QColor color(QObject *theme, const QVariant &ref) const;
    // UIText: bodyM in textPrimary with the UITextOptions map applied. A map {font, color,
    // lineHeight, horizontalAlignment, maximumLineCount, elide, clip}.
    Q_INVOKABLE QVariantMap uiText(QObject *theme, const QVariant &options) const;
    // AppText: the wide layout's base with the TextBaseOptions map applied.
    Q_INVOKABLE QVariantMap appText(QObject *theme, const QVariant &options) const;
    // TitleText of `level`; textAlign/maxLines/overflow may be undefined.
    Q_INVOKABLE QVariantMap titleText(QObject *theme, int level, const QVariant &textAlign, const QVariant &maxLines,
                                      const QVariant &overflow, const QVariant &options) const;
    // UIPill ("defaultVariant", "metric") or WebPill ("glass", "metric") colours with the
    // overrides of a map {background, border, text, icon}: a map of the four resolved colours.
    Q_INVOKABLE QVariantMap uiPillColors(QObject *theme, const QString &variant, const QVariantMap &overrides) const;
    Q_INVOKABLE QVariantMap webPillColors(QObject *theme, const QString &variant, const QVariantMap &overrides) const;
    Q_INVOKABLE QString avatarText(const QString &name, bool fullText) const;
    Q_INVOKABLE QString richRuns(QObject *theme, const QVariant &span) const;
    Q_INVOKABLE QString messageRuns(QObject *theme, const QString &label, const QString &value) const;
    // The kit font for a resolved family name, size and weight (UIAvatar: size × 0.4, 500).
    Q_INVOKABLE QFont font(const QString &family, double pixelSize, int weight) const;
    // A TextEdit's line height (it has none of its own): every block of its `textDocument` set to
    // `factor` times the font's line (1.5 for half again). Call it again when the text changes.
    Q_INVOKABLE void setLineHeight(QObject *textDocument, double factor) const;
    // The thickness of a thin rule or outline drawn `points` thick: never less than one device
    // pixel at `devicePixelRatio` (a thinner line at a fractional place is dropped by the OpenGL
    // renderer, so it came and went as the view moved); 0 stays 0. In QML:
    // `height: KitStyle.hairline(0.5, Screen.devicePixelRatio)`.
    Q_INVOKABLE double hairline(double points, double devicePixelRatio) const;
};

} // namespace mirel
