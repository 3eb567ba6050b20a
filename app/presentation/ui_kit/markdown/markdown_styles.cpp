/*
 * Builds the values behind each Markdown style: fonts, sizes, colours, line heights and the flags
 * for links and boxed quotes. markdownConfig picks the builder by style, and each call returns a
 * fresh copy. Fields a builder leaves out keep the defaults of MarkdownConfig, such as no quote
 * box and the font's own line height.
 */
#include "presentation/ui_kit/markdown/markdown_styles.h"

#include "presentation/ui_kit/kit_fonts.h"

#include <algorithm>

namespace mirel::markdown {

MarkdownConfig appMarkdownConfig()
{
    const auto heading = [](int size) {
        return ElementStyle{QStringLiteral("MontSemiBold"), size, 700, tokens::olderText, false};
    };
    // The link's size is left unset so that it follows its block: 18 in a first-level heading, 14
    // in a paragraph.
    return MarkdownConfig{
        .paragraph = {QStringLiteral("Mont"), 14, std::nullopt, tokens::olderText, false},
        .heading1 = heading(18),
        .heading2 = heading(16),
        .heading3 = heading(15),
        .link = {QStringLiteral("Mont"), std::nullopt, std::nullopt, tokens::brand, true},
        .linksActive = false,
    };
}

MarkdownConfig interMarkdownConfig()
{
    const auto heading = [](int size) {
        return ElementStyle{QStringLiteral("InterMedium"), size, 700, tokens::textPrimary, false};
    };
    return MarkdownConfig{
        .paragraph = {QStringLiteral("Inter"), 16, std::nullopt, tokens::textPrimary, false},
        .heading1 = heading(18),
        .heading2 = heading(16),
        .heading3 = heading(16),
        .link = {QStringLiteral("Inter"), 16, std::nullopt, tokens::brand, true},
        .linksActive = true,
    };
}

MarkdownConfig insightMarkdownConfig()
{
    const auto heading = [](int size) {
        return ElementStyle{QStringLiteral("Inter"), size, 600, ui_kit::palette::textPrimary, false};
    };
    MarkdownConfig config{
        .paragraph = {QStringLiteral("Inter"), 14, 400, ui_kit::palette::textTertiary, false},
        .heading1 = heading(16),
        .heading2 = heading(14),
        .heading3 = heading(14),
        .link = {QStringLiteral("Inter"), 14, std::nullopt, ui_kit::palette::accent, true},
        .linksActive = true,
    };
    // Second and third level headings are otherwise the same, 14 pixels at weight 600; the spacing
    // tells them apart.
    config.heading3.letterSpacing = 0.6;
    config.strongColor = ui_kit::palette::textPrimary;
    config.lineHeight = 1.5;
    config.headingLineHeight = 1.35;
    config.quoteBox = true;
    return config;
}

MarkdownConfig momentumMarkdownConfig()
{
    // Starts from the Inter values, so a change to those changes this style too.
    MarkdownConfig config = interMarkdownConfig();
    config.quoteBox = true;
    return config;
}

MarkdownConfig markdownConfig(MarkdownStyle style)
{
    switch (style) {
    case MarkdownStyle::Inter: return interMarkdownConfig();
    case MarkdownStyle::Insight: return insightMarkdownConfig();
    case MarkdownStyle::Momentum: return momentumMarkdownConfig();
    case MarkdownStyle::App: break;
    }
    // App ends here, and so would a value outside the enum.
    return appMarkdownConfig();
}

// Takes plain ints, so the caller must first settle an ElementStyle's unset size or weight.
QFont kitFont(const QString &family, int pixelSize, int weight) { return ui_kit::kitFont(family, pixelSize, weight); }

} // namespace mirel::markdown
