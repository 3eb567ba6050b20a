/*
 * Looks the family name up in the alias table and builds a QFont from what it finds; the first
 * match swaps the family and may raise the weight.
 */
#include "presentation/ui_kit/kit_fonts.h"

#include <algorithm>

namespace mirel::ui_kit {

QFont kitFont(const QString &family, int pixelSize, int weight)
{
    QString drawn = family;
    for (const auto &alias : fontAliases) {
        if (family == QLatin1String(alias.name.data(), qsizetype(alias.name.size()))) {
            drawn = QString::fromLatin1(alias.family.data(), qsizetype(alias.family.size()));
            // The floor only raises: "InterMedium" asked at 400 gives 500, asked at 700 stays 700.
            weight = std::max(weight, alias.minWeight);
            break;
        }
    }
    QFont font(drawn);
    // Only the named family: no fallback to a look-alike chosen by style hints.
    font.setStyleHint(QFont::AnyStyle, QFont::PreferMatch);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    return font;
}

} // namespace mirel::ui_kit
