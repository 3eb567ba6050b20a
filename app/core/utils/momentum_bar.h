#pragma once
// The momentum state of a space and its reading from the status text the service sends.

#include "core/wire/enum_table.h"

#include <QString>

namespace mirel {

enum class MomentumBarEnum { surge, rising, stable, dropping, atRisk };
MIREL_ENUM_TABLE(MomentumBarEnum,
    {MomentumBarEnum::surge, "surge", "surge"},
    {MomentumBarEnum::rising, "rising", "rising"},
    {MomentumBarEnum::stable, "stable", "stable"},
    {MomentumBarEnum::dropping, "dropping", "dropping"},
    {MomentumBarEnum::atRisk, "atRisk", "atRisk"})

// The state whose name equals the text, ignoring letter case and underscores, so that the
// service's snake-case "at_risk" gives atRisk as well as "atRisk" does. Anything else is stable.
MomentumBarEnum toMomentumBar(const QString& text);

}  // namespace mirel
