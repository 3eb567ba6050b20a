#pragma once
// The recording player of the app: QMediaPlayer with a QAudioOutput on the default output
// device, behind AudioPlayerBackend. The media backend of the process is chosen at start-up.

#include "presentation/meeting_insights/insight_player.h"

#include <memory>

namespace mirel {

std::unique_ptr<AudioPlayerBackend> makeQtAudioPlayer();

} // namespace mirel
