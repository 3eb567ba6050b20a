#pragma once
// The transcript after a recording and the audio-file upload as mirel-drive holders.
#include "drive_holders.h"

namespace mirel::tools {

std::unique_ptr<DrivenHolder> makeVoiceNoteTranscriptHolder(DriveContext &context);
std::unique_ptr<DrivenHolder> makeAudioUploadHolder(DriveContext &context);

} // namespace mirel::tools
