#pragma once
// The upload queue: ChunkMetadata records in the box "upload_queue", one key per chunk record.
// Its initialize() also initialises the application's box store, so it runs before the other
// recording stores.

#include "data/datasource/local/box/box_store.h"
#include "data/models/recording_session.h"

#include <QList>
#include <QString>

namespace mirel {

class UploadQueueStorage {
public:
    static constexpr const char* kBoxName = "upload_queue";

    // Initialises the box store in `storageDirectory`, registers ChunkMetadataAdapter (type id 0)
    // unless an adapter holds that id, opens the box. Failures are printed and thrown.
    static void initialize(const QString& storageDirectory = box::BoxStore::defaultDirectory());
    static bool isInitialized();
    // Throws StorageNotInitialized before initialize().
    static box::TypedBox<ChunkMetadata>& box();
    // Releases the box (and with the other stores closed, the store file).
    static void close();

    // Every record of the session, in key order; an error gives an empty list.
    static QList<ChunkMetadata> getChunksForSession(const QString& sessionId);
    // Deletes every record of the session in one transaction; errors are printed only.
    static void removeChunksForSession(const QString& sessionId);
    // Empties the box; errors are printed only.
    static void clearAll();
};

}  // namespace mirel
