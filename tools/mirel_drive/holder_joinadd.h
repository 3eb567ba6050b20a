#pragma once
// The join-settings and add-by-link dialogs' view models as mirel-drive holders.
#include "drive_holders.h"

namespace mirel::tools {

std::unique_ptr<DrivenHolder> makeJoinSettingsHolder(DriveContext &context);
std::unique_ptr<DrivenHolder> makeAddByLinkHolder(DriveContext &context);

} // namespace mirel::tools
