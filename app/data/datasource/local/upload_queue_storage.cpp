/*
 * Holds the queue of recorded chunks waiting in a typed box and reads or deletes them by session.
 * initialize() opens the box store itself and then hands over to initializeOnOpenStore(), which
 * registers the record adapter and opens the box. Chunks are matched by the sessionId inside each
 * record, so the session methods go through the entire box. Start-up errors are thrown on, while
 * those of the session methods and clearAll are reported only.
 */
#include "data/datasource/local/upload_queue_storage.h"

#include "data/datasource/local/recording_record_adapters.h"
#include "data/datasource/local/storage_support.h"

#include <memory>

namespace mirel {

void UploadQueueStorage::initialize(const QString& storageDirectory) {
    try {
        store_.initialize(storageDirectory);
    } catch (const std::exception& e) {
        box_.reset();
        reportStorageError(QStringLiteral("❌ Error initializing upload queue storage: "), e);
        throw;
    }
    // Stands outside the try block because initializeOnOpenStore() reports its own errors; inside,
    // one failure would be printed twice.
    initializeOnOpenStore();
}

void UploadQueueStorage::initializeOnOpenStore() {
    try {
        if (store_.isClosed()) throw box::BoxError("the box store is not open");
        auto& registry = store_.adapters();
        // An adapter that already holds the type id stays in place, so this can run again over the
        // same store.
        if (!registry.isAdapterRegistered(ChunkMetadataAdapter::kTypeId))
            registry.registerAdapter(std::make_shared<ChunkMetadataAdapter>());
        box_.emplace(store_.box(QString::fromLatin1(kBoxName)), registry);
        qDebug().noquote() << QStringLiteral("✅ Upload queue storage initialized (%1 items)").arg(box_->raw().count());
    } catch (const std::exception& e) {
        // Leaves the storage uninitialised after a failure, so box() throws rather than returning
        // an older box.
        box_.reset();
        reportStorageError(QStringLiteral("❌ Error initializing upload queue storage: "), e);
        throw;
    }
}

box::TypedBox<ChunkMetadata>& UploadQueueStorage::box() {
    if (!box_) throw StorageNotInitialized("Upload queue storage not initialized. Call initialize() first.");
    return *box_;
}

QList<ChunkMetadata> UploadQueueStorage::getChunksForSession(const QString& sessionId) {
    try {
        QList<ChunkMetadata> out;
        // Walks every record, so the cost grows with the whole queue and not with the session's
        // share of it.
        for (auto& chunk : box().values())
            if (chunk.sessionId == sessionId) out.append(std::move(chunk));
        return out;
    } catch (const std::exception& e) {
        reportStorageError(QStringLiteral("❌ Error reading chunks of session %1: ").arg(sessionId), e);
        return {};
    }
}

void UploadQueueStorage::removeChunksForSession(const QString& sessionId) {
    try {
        // The keys are collected first and removed in a single call afterwards, so the entries are
        // not changed while they are being walked.
        QStringList keys;
        for (const auto& [key, chunk] : box().entries())
            if (chunk.sessionId == sessionId) keys.append(key);
        box().raw().removeMany(keys);
    } catch (const std::exception& e) {
        reportStorageError(QStringLiteral("❌ Error removing chunks of session %1: ").arg(sessionId), e);
    }
}

void UploadQueueStorage::clearAll() {
    try {
        box().raw().clear();
    } catch (const std::exception& e) {
        reportStorageError(QStringLiteral("❌ Error clearing upload queue: "), e);
    }
}

}  // namespace mirel
