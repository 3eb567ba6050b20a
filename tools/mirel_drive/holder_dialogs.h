#pragma once
// The meeting dialogs' holders of mirel-drive (holder_dialogs.cpp).
#include "drive_holders.h"

namespace mirel::tools {

std::unique_ptr<DrivenHolder> makeFrameMeetingHolder(DriveContext &context);
std::unique_ptr<DrivenHolder> makeRenameMeetingHolder(DriveContext &context);

} // namespace mirel::tools
