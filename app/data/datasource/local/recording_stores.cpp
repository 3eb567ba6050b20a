#include "data/datasource/local/recording_stores.h"

#include "engine/engine.h"

#include <memory>

namespace mirel {

RecordingStores& RecordingStores::of(engine::Engine& engine) {
    return *engine.objects().getOrCreate<RecordingStores>([] { return std::make_unique<RecordingStores>(); });
}

void RecordingStores::close() {
    uploadQueue_.close();
    sessionMetadata_.close();
    voiceNoteData_.close();
    sessionDurations_.close();
    store_.close();
}

}  // namespace mirel
