#pragma once
// The momentum state of a space. Text form "MomentumBarEnum.<name>".

#include "ground/wire/enum_table.h"

namespace mirel {

enum class MomentumBarEnum { surge, rising, stable, dropping, atRisk };
MIREL_ENUM_TABLE(MomentumBarEnum,
                 {MomentumBarEnum::surge, "surge", "surge"},
                 {MomentumBarEnum::rising, "rising", "rising"},
                 {MomentumBarEnum::stable, "stable", "stable"},
                 {MomentumBarEnum::dropping, "dropping", "dropping"},
                 {MomentumBarEnum::atRisk, "atRisk", "atRisk"})

}  // namespace mirel
