#pragma once
// Text styles and the option sets of the kit's text widgets, as values: UITextOptions (UIText,
// UIRichText and the pills) and TextBaseOptions (AppText of the wide layout, with copyWith). A
// style's colour is a theme token ("textPrimary") or a fixed "#AARRGGBB", resolved per engine by
// KitStyle (kit_style.h). QML passes options as a map; see fromVariant for the keys.

#include <QString>
#include <QVariantMap>
#include <optional>

namespace mirel::ui_kit {

enum class TextAlign { left, right, center, justify, start, end };
enum class TextOverflow { clip, fade, ellipsis, visible };
enum class TextDecoration { none, underline, lineThrough, overline };

// A text style; every field may be unset. merge() lays `other` over this one: what other sets wins.
struct TextStyle {
    std::optional<QString> family;
    std::optional<double> fontSize;
    std::optional<int> fontWeight;
    std::optional<double> height; // line height as a multiple of the size
    std::optional<double> letterSpacing;
    std::optional<QString> color; // token or "#AARRGGBB"
    std::optional<TextDecoration> decoration;
    std::optional<bool> italic;

    TextStyle merge(const TextStyle &other) const;
    bool operator==(const TextStyle &) const = default;

    // Keys: fontFamily, fontSize, fontWeight, height, letterSpacing, color, decoration
    // ("none", "underline", "lineThrough", "overline"), italic. Missing or null keys stay unset.
    static TextStyle fromVariant(const QVariantMap &map);
    QVariantMap toVariant() const;
};

// UIText's base: bodyM (14/400/1.5) in textPrimary.
TextStyle uiTextBaseStyle();
// AppText's base: Inter, 14, weight 400, textPrimary.
TextStyle appTextBaseStyle();

struct UITextOptions {
    std::optional<TextAlign> textAlign;
    std::optional<int> maxLines;
    std::optional<TextOverflow> overflow;
    std::optional<TextStyle> style;
    std::optional<QString> color;
    std::optional<double> fontSize;
    std::optional<int> fontWeight;
    std::optional<double> height;
    std::optional<double> letterSpacing;

    // The base merged with `style`, then colour, size, weight, height and letter spacing
    // replaced where given.
    TextStyle applyTo(const TextStyle &base) const;
    bool operator==(const UITextOptions &) const = default;

    // Keys as TextStyle's plus textAlign ("left", "right", "center", "justify", "start", "end"),
    // maxLines, overflow ("clip", "fade", "ellipsis", "visible") and style (a style map).
    static UITextOptions fromVariant(const QVariantMap &map);
};

struct TextBaseOptions {
    std::optional<TextAlign> textAlign;
    std::optional<int> maxLines;
    std::optional<TextOverflow> overflow;
    std::optional<TextStyle> style;
    std::optional<QString> color;
    std::optional<double> fontSize;
    std::optional<int> fontWeight;
    std::optional<double> height;
    std::optional<double> letterSpacing;
    std::optional<TextDecoration> decoration;

    // These options with every field that `changes` sets replaced; the others kept.
    TextBaseOptions copyWith(const TextBaseOptions &changes) const;
    // As UITextOptions::applyTo, decoration replaced too.
    TextStyle applyTo(const TextStyle &base) const;
    bool operator==(const TextBaseOptions &) const = default;

    // UITextOptions' keys plus decoration.
    static TextBaseOptions fromVariant(const QVariantMap &map);
};

// TitleText: size from the options, else by level (titleTextSize); weight from the options, else
// 700; colour from the options, else textPrimary; alignment and maximum lines from the widget,
// else from the options.
TextBaseOptions titleTextOptions(int level, std::optional<TextAlign> textAlign, std::optional<int> maxLines,
                                 std::optional<TextOverflow> overflow, const std::optional<TextBaseOptions> &options);

std::optional<TextAlign> textAlignFrom(const QString &name);
std::optional<TextOverflow> textOverflowFrom(const QString &name);
std::optional<TextDecoration> textDecorationFrom(const QString &name);

} // namespace mirel::ui_kit
