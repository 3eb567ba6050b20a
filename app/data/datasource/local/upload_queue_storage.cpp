#include "data/datasource/local/upload_queue_storage.h"

#include "data/datasource/local/recording_record_adapters.h"
#include "data/datasource/local/storage_support.h"

#include <memory>
#include <optional>

namespace mirel {

namespace {
std::optional<box::TypedBox<ChunkMetadata>> queueBox;
}

void UploadQueueStorage::initialize(const QString& storageDirectory) {
    try {
        auto store = box::BoxStore::initializeShared(storageDirectory);
        auto& registry = box::AdapterRegistry::shared();
        if (!registry.isAdapterRegistered(ChunkMetadataAdapter::kTypeId))
            registry.registerAdapter(std::make_shared<ChunkMetadataAdapter>());
        queueBox.emplace(store->box(QString::fromLatin1(kBoxName)), registry);
        qDebug().noquote() << QStringLiteral("✅ Upload queue storage initialized (%1 items)").arg(queueBox->raw().count());
    } catch (const std::exception& e) {
        queueBox.reset();
        reportStorageError(QStringLiteral("❌ Error initializing upload queue storage: "), e);
        throw;
    }
}

bool UploadQueueStorage::isInitialized() { return queueBox.has_value(); }

box::TypedBox<ChunkMetadata>& UploadQueueStorage::box() {
    if (!queueBox) throw StorageNotInitialized("Upload queue storage not initialized. Call initialize() first.");
    return *queueBox;
}

void UploadQueueStorage::close() { queueBox.reset(); }

QList<ChunkMetadata> UploadQueueStorage::getChunksForSession(const QString& sessionId) {
    try {
        QList<ChunkMetadata> out;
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
