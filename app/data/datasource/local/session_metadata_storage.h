#pragma once
// Recording sessions: SessionMetadata records in the box "session_metadata", keyed by session id.
// A session is unfinished (resumable) while endEventSent is false. An engine's instance:
// RecordingStores::of(engine).sessionMetadata().

#include "data/datasource/local/box/box_store.h"
#include "ground/records/recording_session.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace mirel {

class SessionMetadataStorage {
public:
    static constexpr const char* kBoxName = "session_metadata";

    // `store` must outlive this object.
    explicit SessionMetadataStorage(box::BoxStore& store) : store_(store) {}
    SessionMetadataStorage(const SessionMetadataStorage&) = delete;
    SessionMetadataStorage& operator=(const SessionMetadataStorage&) = delete;

    // Registers SessionMetadataAdapter (type id 1) unless an adapter holds that id and opens the
    // box of the box store (UploadQueueStorage::initialize opens the store). Failures are
    // printed and thrown.
    void initialize();
    bool isInitialized() const { return box_.has_value(); }
    // Throws StorageNotInitialized before initialize().
    box::TypedBox<SessionMetadata>& box();
    void close() { box_.reset(); }

    // Stores the record under its sessionId, on disk before returning; errors printed and thrown.
    void saveSession(const SessionMetadata& session);
    // The stored record, or none (also on any error).
    std::optional<SessionMetadata> getSession(const QString& sessionId);
    // Among the records with endEventSent false, the one with the latest createdAt; or none.
    std::optional<SessionMetadata> getActiveSession();

    // Each sets one field of a stored record and saves it; an unknown id does nothing; errors
    // are printed only.
    void markEndEventSent(const QString& sessionId);
    void markEndEventAckReceived(const QString& sessionId);
    void updateElapsedSeconds(const QString& sessionId, qint64 seconds);
    void updateEndTime(const QString& sessionId, const QDateTime& endTime);

    // Errors printed only.
    void removeSession(const QString& sessionId);
    void clearAll();

private:
    box::BoxStore& store_;
    std::optional<box::TypedBox<SessionMetadata>> box_;
};

}  // namespace mirel
