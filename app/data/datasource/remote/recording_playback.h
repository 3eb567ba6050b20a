#pragma once
// The address from which a meeting's recording can be streamed: first a signed address that the
// service issues for the recording session, then the recording address of the meeting's
// transcript. Console lines start with "[audio playback] " and never show an address or a token.

#include "data/datasource/remote/api_support.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirel {

// Nothing for an empty or "Unknown" meeting id, and when neither source has an address. A
// signed-address request that gets no answer at all, or a 2xx answer that is not JSON, fails the
// call; every other failure falls through to the transcript.
QCoro::Task<std::optional<QString>> resolveRecordingUrl(ApiContext api, QString meetingId,
                                                        std::optional<QString> sessionId);

} // namespace mirel
