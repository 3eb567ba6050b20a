#pragma once
// The full meetings page's view model as a mirel-drive holder.
#include "drive_holders.h"

namespace mirel::tools {

std::unique_ptr<DrivenHolder> makeMoreMeetingsHolder(DriveContext &context);

} // namespace mirel::tools
