#pragma once
// The live captions client driven from a terminal ("captions-client"): the speech token and the
// project come from the service's speech-token route, the audio from a WAV file (16-bit PCM,
// mono, 24 kHz) played at a given pace; every caption list and every connection state is printed.

#include "drive_holders.h"

namespace mirel::tools {

// --with {"wav": "<file>", "packetMs": 100 (audio per packet), "paceMs": 100 (time between
// packets), "settleMs": 1500 (wait for late results before closing), "languageCodes": [...],
// "translateTo": "<code>", "sessionId": "<id>"}. Call "start" runs it all.
std::unique_ptr<DrivenHolder> makeCaptionsClientHolder(DriveContext &context);

} // namespace mirel::tools
