#pragma once
// The spaces list bloc and the space meetings bloc as mirel-drive holders.
#include "drive_holders.h"

namespace mirel::tools {
std::unique_ptr<DrivenHolder> makeSpacesHolder(DriveContext &context);
std::unique_ptr<DrivenHolder> makeSpaceMeetingsHolder(DriveContext &context);
} // namespace mirel::tools
