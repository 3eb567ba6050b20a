#pragma once
// The two house styles of rendered Markdown: the older one (agenda items: Mont, grey text) and
// the Inter one (the assistant's answers). Colours come from the theme's palette; the two greys
// that are not tokens are written here.

#include "presentation/ui_kit/mobile_theme.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

namespace mirel::markdown {

// Insight: the extra sections of the meeting insights (grey 14 pt body, dark strong text).
// Momentum: the week's key topics, the Inter style with each quote set off by a bar at its left.
enum class MarkdownStyle { App, Inter, Insight, Momentum };

namespace tokens {
inline constexpr QRgb textPrimary = ui_kit::palette::textPrimary;
inline constexpr QRgb brand = ui_kit::palette::brand;
inline constexpr QRgb olderText = 0xFF535353; // the older style's grey body text
inline constexpr QRgb tableRule = 0xFFE6E2E2; // line between table rows
} // namespace tokens

// One element's text style. An unset size or weight takes the surrounding block's.
struct ElementStyle {
    QString family; // the kit's family name ("Mont", "InterMedium", ...), resolved by kitFont
    std::optional<int> pixelSize;
    std::optional<int> weight;
    QRgb color = tokens::textPrimary;
    bool underline = false;
    qreal letterSpacing = 0; // extra pixels after each character (headings only)
};

struct MarkdownConfig {
    ElementStyle paragraph;
    ElementStyle heading1;
    ElementStyle heading2;
    ElementStyle heading3;
    ElementStyle link;
    bool linksActive = false; // a tap on a link goes to the chat link launcher
    std::optional<QRgb> strongColor; // strong text in body blocks, when it differs from the body's
    qreal lineHeight = 0;            // a multiple of the font's line; 0 keeps the font's own
    qreal headingLineHeight = 0;     // the headings' own multiple; 0 takes lineHeight
    // Block quotes in a box of their own (a section of kind Quote: a #FBF9F9 fill with a 3-px
    // #EEEDED bar at the left, padded 16 by 8) in place of the importer's indent.
    bool quoteBox = false;
};

// getAppMarkdownConfig: the older style.
MarkdownConfig appMarkdownConfig();
// getInterMarkdownConfig: the Inter style.
MarkdownConfig interMarkdownConfig();
MarkdownConfig insightMarkdownConfig();
MarkdownConfig momentumMarkdownConfig();
MarkdownConfig markdownConfig(MarkdownStyle style);

// The kit's family names over the one installed family: "Inter" and "Mont" are Inter at the
// asked weight, "InterMedium" at least 500, "MontSemiBold" at least 600 (no package ships Mont).
// The kit's font alias rule (ui_kit::kitFont).
QFont kitFont(const QString &family, int pixelSize, int weight);

// Table cells: padding, line limit and the header row's weight.
inline constexpr int tableCellPaddingH = 8;
inline constexpr int tableCellPaddingV = 4;
inline constexpr int tableCellMaxLines = 3;
inline constexpr int tableHeaderWeight = 600;

} // namespace mirel::markdown
