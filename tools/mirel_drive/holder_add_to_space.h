#pragma once
// The add-to-space sheet's view model as a mirel-drive holder.
#include "drive_holders.h"

namespace mirel::tools {

std::unique_ptr<DrivenHolder> makeAddToSpaceHolder(DriveContext &context);

} // namespace mirel::tools
