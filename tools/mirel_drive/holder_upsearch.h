#pragma once
// The "all-upcoming" and "search" holders of mirel-drive.
#include "drive_holders.h"

namespace mirel::tools {

std::unique_ptr<DrivenHolder> makeAllUpcomingHolder(DriveContext &context);
std::unique_ptr<DrivenHolder> makeSearchHolder(DriveContext &context);

} // namespace mirel::tools
