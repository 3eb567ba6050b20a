#pragma once
// The kit's font families. Every kit text names one of "Inter", "InterMedium", "Mont" or
// "MontSemiBold"; one table maps each to a real family and a least weight. Inter comes from the
// Debian package fonts-inter through fontconfig. No Debian package has Mont, so "Mont" and
// "MontSemiBold" are drawn in Inter (semibold keeps its weight floor of 600).

#include <QFont>
#include <QString>
#include <array>
#include <string_view>

namespace mirel::ui_kit {

struct FontAlias {
    std::string_view name; // the family a caller names
    std::string_view family; // the installed family drawn
    int minWeight; // the weight used is max(requested, minWeight)
};

inline constexpr std::array<FontAlias, 4> fontAliases{{
    {"Inter", "Inter", 0},
    {"Mont", "Inter", 0},
    {"InterMedium", "Inter", 500},
    {"MontSemiBold", "Inter", 600},
}};

// The font for `family` at `pixelSize` and `weight` (100..900) through the alias table; a family
// not in the table is used as named. A pixelSize <= 0 leaves the size unset.
QFont kitFont(const QString &family, int pixelSize, int weight = 400);

} // namespace mirel::ui_kit
