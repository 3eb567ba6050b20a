#pragma once
// Running totals of the session being recorded, in the box "session_durations": under "durations"
// and "translation_characters" a JSON object mapping one session id to an integer, stored as CBOR
// text. Starting to count a new session discards the previous session's totals. An engine's
// instance: RecordingStores::of(engine).sessionDurations().

#include "data/datasource/local/box/box_store.h"

#include <QString>

#include <optional>

namespace mirel {

class SessionDurationStorage {
public:
    static constexpr const char* kBoxName = "session_durations";
    static constexpr const char* kDurationsKey = "durations";
    static constexpr const char* kTranslationCharactersKey = "translation_characters";

    // `store` must outlive this object.
    explicit SessionDurationStorage(box::BoxStore& store) : store_(store) {}
    SessionDurationStorage(const SessionDurationStorage&) = delete;
    SessionDurationStorage& operator=(const SessionDurationStorage&) = delete;

    // Opens the box of the box store (UploadQueueStorage::initialize opens the store); failures
    // are printed and thrown.
    void initialize();
    bool isInitialized() const { return box_.has_value(); }
    // Throws StorageNotInitialized before initialize().
    box::ValueBox& box();
    void close() { box_.reset(); }

    // Adds to the session's total; errors printed and thrown.
    void saveDuration(const QString& sessionId, qint64 seconds);
    void saveTranslationCharacters(const QString& sessionId, qint64 characters);
    // The session's total; 0 when absent or on any error.
    qint64 getSessionDuration(const QString& sessionId);
    qint64 getSessionTranslationCharacters(const QString& sessionId);
    // Errors printed only.
    void clearAll();

private:
    box::BoxStore& store_;
    std::optional<box::ValueBox> box_;
};

}  // namespace mirel
