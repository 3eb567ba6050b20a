#pragma once
// The document blocs as mirel-drive holders: "space-detail" (SpaceDetailBloc) and
// "meeting-files" (MeetingFilesBloc).
#include "drive_holders.h"

namespace mirel::tools {

std::unique_ptr<DrivenHolder> makeSpaceDetailHolder(DriveContext &context);
std::unique_ptr<DrivenHolder> makeMeetingFilesHolder(DriveContext &context);

} // namespace mirel::tools
