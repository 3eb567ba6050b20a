/*
 * Compares lowercased names with underscores removed from the text, so "At_Risk" and atRisk both
 * become "atrisk".
 */
#include "core/utils/momentum_bar.h"

namespace mirel {

MomentumBarEnum toMomentumBar(const QString& text) {
    const QString wanted = QString(text).remove(u'_').toLower();
    for (MomentumBarEnum value : wire::enumValues<MomentumBarEnum>())
        if (wire::enumName(value).toLower() == wanted) return value;
    return MomentumBarEnum::stable;
}

}  // namespace mirel
