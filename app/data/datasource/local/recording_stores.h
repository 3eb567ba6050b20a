#pragma once
// The recording stores of one engine: its box store and the four stores over it.
//
//   auto& stores = RecordingStores::of(engine);      // made on first use, in engine.objects()
//   stores.uploadQueue().initialize(directory);      // opens the box store; runs first
//   stores.sessionMetadata().initialize();
//
// Destroyed with the engine's registry: the stores first, then the box store, which closes its
// database while Qt's SQL driver is still there. Tests may make one directly, without an engine.

#include "data/datasource/local/box/box_store.h"
#include "data/datasource/local/session_duration_storage.h"
#include "data/datasource/local/session_metadata_storage.h"
#include "data/datasource/local/upload_queue_storage.h"
#include "data/datasource/local/voice_note_data_storage.h"

namespace mirel {

namespace engine {
class Engine;
}

class RecordingStores {
public:
    RecordingStores() = default;
    RecordingStores(const RecordingStores&) = delete;
    RecordingStores& operator=(const RecordingStores&) = delete;

    // The engine's instance, made on first use.
    static RecordingStores& of(engine::Engine& engine);

    box::BoxStore& boxStore() { return store_; }
    UploadQueueStorage& uploadQueue() { return uploadQueue_; }
    SessionMetadataStorage& sessionMetadata() { return sessionMetadata_; }
    VoiceNoteDataStorage& voiceNoteData() { return voiceNoteData_; }
    SessionDurationStorage& sessionDurations() { return sessionDurations_; }

    // Releases the four boxes and closes the box store; initialize() opens them again.
    void close();

private:
    // Declared first: destroyed after the stores that use it.
    box::BoxStore store_;
    UploadQueueStorage uploadQueue_{store_};
    SessionMetadataStorage sessionMetadata_{store_};
    VoiceNoteDataStorage voiceNoteData_{store_};
    SessionDurationStorage sessionDurations_{store_};
};

}  // namespace mirel
