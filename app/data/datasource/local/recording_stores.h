#pragma once
// The recording stores of one engine: its box store and the four stores over it.
//
//   auto& stores = RecordingStores::of(engine);      // made on first use, in engine.objects()
//   stores.uploadQueue().initialize(directory);      // opens the box store; runs first
//   stores.sessionMetadata().initialize();
//
// Start-up opens them with openForStart() (a damaged store set aside, a full disk survived).
//
// Destroyed with the engine's registry: the stores first, then the box store, which closes its
// database while Qt's SQL driver is still there. Tests may make one directly, without an engine.

#include "data/datasource/local/box/box_store.h"
#include "data/datasource/local/session_duration_storage.h"
#include "data/datasource/local/session_metadata_storage.h"
#include "data/datasource/local/upload_queue_storage.h"
#include "data/datasource/local/voice_note_data_storage.h"

#include <QDateTime>
#include <QString>

namespace mirel {

namespace engine {
class Engine;
}

// How start-up found the box store, and what the user is told about it.
struct StoreOpening {
    enum class Outcome {
        opened,           // as it was
        replacedDamaged,  // the damaged file was moved aside (keptAs) and a fresh store made
        inMemory,         // no store on disk could be opened: one in memory for this run
    };
    Outcome outcome = Outcome::opened;
    bool diskFull = false;
    QString keptAs;   // replacedDamaged: the damaged file's new path
    QString error;    // what failed, for the console
    // Plain words for the user; empty when all went well.
    QString title;
    QString message;
};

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

    // Start-up's opening of the box store in `directory` and the upload queue over it; never
    // throws. A damaged store file (not a database, or a corrupt one) is moved aside with its
    // -wal and -shm (BoxStore::moveAside, stamped with `now`) and a fresh store made. When no store
    // on disk can be opened (a full disk, no rights, a newer schema, a damaged file that cannot
    // be moved) an empty store in memory serves this run and nothing on disk is touched, so what
    // the store held of pending recordings is still there at the next start.
    StoreOpening openForStart(const QString& directory, const QDateTime& now);

private:
    // Declared first: destroyed after the stores that use it.
    box::BoxStore store_;
    UploadQueueStorage uploadQueue_{store_};
    SessionMetadataStorage sessionMetadata_{store_};
    VoiceNoteDataStorage voiceNoteData_{store_};
    SessionDurationStorage sessionDurations_{store_};
};

}  // namespace mirel
