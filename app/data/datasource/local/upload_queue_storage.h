#pragma once
// The upload queue: ChunkMetadata records in the box "upload_queue", one key per chunk record.
// Its initialize() also opens the box store it is given, so it runs before the other recording
// stores over that store. An engine's instance: RecordingStores::of(engine).uploadQueue().

#include "data/datasource/local/box/box_store.h"
#include "ground/records/recording_session.h"

#include <QList>
#include <QString>

#include <optional>

namespace mirel {

class UploadQueueStorage {
public:
    static constexpr const char* kBoxName = "upload_queue";

    // `store` must outlive this object.
    explicit UploadQueueStorage(box::BoxStore& store) : store_(store) {}
    UploadQueueStorage(const UploadQueueStorage&) = delete;
    UploadQueueStorage& operator=(const UploadQueueStorage&) = delete;

    // Opens the box store in `storageDirectory` (box::BoxStore::initialize), registers
    // ChunkMetadataAdapter (type id 0) unless an adapter holds that id, opens the box. Failures
    // are printed and thrown.
    void initialize(const QString& storageDirectory = box::BoxStore::defaultDirectory());
    // The same over the box store as it is already open (on disk or in memory).
    void initializeOnOpenStore();
    bool isInitialized() const { return box_.has_value(); }
    // Throws StorageNotInitialized before initialize().
    box::TypedBox<ChunkMetadata>& box();
    // Releases the box; the box store stays open.
    void close() { box_.reset(); }

    // Every record of the session, in key order; an error gives an empty list.
    QList<ChunkMetadata> getChunksForSession(const QString& sessionId);
    // Deletes every record of the session in one transaction; errors are printed only.
    void removeChunksForSession(const QString& sessionId);
    // Empties the box; errors are printed only.
    void clearAll();

private:
    box::BoxStore& store_;
    std::optional<box::TypedBox<ChunkMetadata>> box_;
};

}  // namespace mirel
