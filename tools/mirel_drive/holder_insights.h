#pragma once
// The meeting insights as mirel-drive holders: "meeting-insights" (MeetingInsightsBloc),
// "solvane" (SolvaneStatusBloc, `--with` {"meetingId", "pollIntervalMs"}) and "insight-player"
// (the recording player over QtMultimedia, `--with` {"meetingId", "sessionId"}).
#include "drive_holders.h"

namespace mirel::tools {

std::unique_ptr<DrivenHolder> makeMeetingInsightsHolder(DriveContext &context);
std::unique_ptr<DrivenHolder> makeSolvaneHolder(DriveContext &context);
std::unique_ptr<DrivenHolder> makeInsightPlayerHolder(DriveContext &context);

} // namespace mirel::tools
