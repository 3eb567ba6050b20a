#pragma once
// Recording sessions: SessionMetadata records in the box "session_metadata", keyed by session id.
// A session is unfinished (resumable) while endEventSent is false.

#include "data/datasource/local/box/box_store.h"
#include "data/models/recording_session.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace mirel {

class SessionMetadataStorage {
public:
    static constexpr const char* kBoxName = "session_metadata";

    // Registers SessionMetadataAdapter (type id 1) unless an adapter holds that id and opens the
    // box of the application's box store (UploadQueueStorage::initialize opens the store).
    // Failures are printed and thrown.
    static void initialize();
    static bool isInitialized();
    // Throws StorageNotInitialized before initialize().
    static box::TypedBox<SessionMetadata>& box();
    static void close();

    // Stores the record under its sessionId, on disk before returning; errors printed and thrown.
    static void saveSession(const SessionMetadata& session);
    // The stored record, or none (also on any error).
    static std::optional<SessionMetadata> getSession(const QString& sessionId);
    // Among the records with endEventSent false, the one with the latest createdAt; or none.
    static std::optional<SessionMetadata> getActiveSession();

    // Each sets one field of a stored record and saves it; an unknown id does nothing; errors
    // are printed only.
    static void markEndEventSent(const QString& sessionId);
    static void updateElapsedSeconds(const QString& sessionId, qint64 seconds);
    static void updateEndTime(const QString& sessionId, const QDateTime& endTime);

    // Errors printed only.
    static void removeSession(const QString& sessionId);
    static void clearAll();
};

}  // namespace mirel
