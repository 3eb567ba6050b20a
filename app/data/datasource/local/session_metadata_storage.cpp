/*
 * Stores one SessionMetadata record per recording session in a typed box and finds the session
 * that can be resumed. initialize() needs an open box store, makes sure the record adapter is
 * registered and then opens the box that the other methods reach through box(). saveSession throws
 * its errors on, because the caller must know that the record was not kept. Reads, field updates
 * and removals report an error and carry on.
 */
#include "data/datasource/local/session_metadata_storage.h"

#include "data/datasource/local/recording_record_adapters.h"
#include "data/datasource/local/storage_support.h"

#include <functional>
#include <memory>

namespace mirel {

namespace {

// Reads the record, applies `change` to this copy and puts the whole record back, so the change
// takes effect through the put alone. An id without a record is left alone, which keeps a late
// update from bringing a removed session back. `what` serves the error message.
void updateStored(SessionMetadataStorage& storage, const QString& sessionId, const char* what,
                  const std::function<void(SessionMetadata&)>& change) {
    try {
        auto& b = storage.box();
        auto session = b.get(sessionId);
        if (!session) return;
        change(*session);
        b.put(sessionId, *session);
    } catch (const std::exception& e) {
        reportStorageError(QStringLiteral("❌ Error updating %1 of session %2: ").arg(QLatin1String(what), sessionId), e);
    }
}

}  // namespace

void SessionMetadataStorage::initialize() {
    try {
        if (store_.isClosed()) throw box::BoxError("the box store is not initialized (initialize the upload queue storage first)");
        auto& registry = store_.adapters();
        // The registry belongs to the store and can already hold the adapter, for instance after
        // an earlier initialize() on the same store. This comes before the box is opened, since
        // the typed box is handed the registry.
        if (!registry.isAdapterRegistered(SessionMetadataAdapter::kTypeId))
            registry.registerAdapter(std::make_shared<SessionMetadataAdapter>());
        box_.emplace(store_.box(QString::fromLatin1(kBoxName)), registry);
        qDebug().noquote() << QStringLiteral("✅ Session metadata storage initialized (%1 sessions)").arg(box_->raw().count());
    } catch (const std::exception& e) {
        // After a failed start box() throws again instead of handing out a box from an earlier
        // initialize().
        box_.reset();
        reportStorageError(QStringLiteral("❌ Error initializing session metadata storage: "), e);
        throw;
    }
}

// The reference is good until close() or another initialize(), both of which destroy the box it
// points to.
box::TypedBox<SessionMetadata>& SessionMetadataStorage::box() {
    if (!box_) throw StorageNotInitialized("Session metadata storage not initialized. Call initialize() first.");
    return *box_;
}

void SessionMetadataStorage::saveSession(const SessionMetadata& session) {
    try {
        box().put(session.sessionId, session);
    } catch (const std::exception& e) {
        reportStorageError(QStringLiteral("❌ Error saving session %1: ").arg(session.sessionId), e);
        throw;
    }
}

std::optional<SessionMetadata> SessionMetadataStorage::getSession(const QString& sessionId) {
    try {
        return box().get(sessionId);
    } catch (const std::exception& e) {
        reportStorageError(QStringLiteral("❌ Error reading session %1: ").arg(sessionId), e);
        return std::nullopt;
    }
}

std::optional<SessionMetadata> SessionMetadataStorage::getActiveSession() {
    try {
        std::optional<SessionMetadata> newest;
        for (auto& s : box().values()) {
            if (s.endEventSent) continue;
            // The comparison is strict, so of two records with equal createdAt the one met first
            // stays. With unfinished sessions created at 09:00 and 10:00 and a finished one at
            // 11:00, the one from 10:00 is returned.
            if (!newest || s.createdAt > newest->createdAt) newest = std::move(s);
        }
        return newest;
    } catch (const std::exception& e) {
        reportStorageError(QStringLiteral("❌ Error finding the active session: "), e);
        return std::nullopt;
    }
}

// Setting this flag finishes the session for getActiveSession, which skips it from then on.
void SessionMetadataStorage::markEndEventSent(const QString& sessionId) {
    updateStored(*this, sessionId, "end event flag", [](SessionMetadata& s) { s.endEventSent = true; });
}

// getActiveSession does not look at this flag; it decides by endEventSent.
void SessionMetadataStorage::markEndEventAckReceived(const QString& sessionId) {
    updateStored(*this, sessionId, "end acknowledgement flag", [](SessionMetadata& s) { s.endEventAckReceived = true; });
}

void SessionMetadataStorage::updateElapsedSeconds(const QString& sessionId, qint64 seconds) {
    // The value replaces the stored one, so callers pass the full elapsed time and not an
    // increment.
    updateStored(*this, sessionId, "elapsed seconds", [seconds](SessionMetadata& s) { s.elapsedSeconds = seconds; });
}

void SessionMetadataStorage::updateEndTime(const QString& sessionId, const QDateTime& endTime) {
    // Capturing endTime by reference works because updateStored runs the change before it returns.
    updateStored(*this, sessionId, "end time", [&endTime](SessionMetadata& s) { s.endTime = endTime; });
}

void SessionMetadataStorage::removeSession(const QString& sessionId) {
    try {
        box().raw().remove(sessionId);
    } catch (const std::exception& e) {
        reportStorageError(QStringLiteral("❌ Error removing session %1: ").arg(sessionId), e);
    }
}

void SessionMetadataStorage::clearAll() {
    try {
        box().raw().clear();
    } catch (const std::exception& e) {
        reportStorageError(QStringLiteral("❌ Error clearing session metadata: "), e);
    }
}

}  // namespace mirel
