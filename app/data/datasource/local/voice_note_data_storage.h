#pragma once
// Live captions and notes of a recording session, in the box "voice_note_data": per session id a
// JSON object {"transcripts": [caption items], "notes": text}, stored as CBOR text. An engine's
// instance: RecordingStores::of(engine).voiceNoteData().

#include "data/datasource/local/box/box_store.h"
#include "ground/records/recording_session.h"

#include <QList>
#include <QString>

#include <optional>

namespace mirel {

class VoiceNoteDataStorage {
public:
    static constexpr const char* kBoxName = "voice_note_data";

    // `store` must outlive this object.
    explicit VoiceNoteDataStorage(box::BoxStore& store) : store_(store) {}
    VoiceNoteDataStorage(const VoiceNoteDataStorage&) = delete;
    VoiceNoteDataStorage& operator=(const VoiceNoteDataStorage&) = delete;

    // Opens the box of the box store (UploadQueueStorage::initialize opens the store); failures
    // are printed and thrown.
    void initialize();
    bool isInitialized() const { return box_.has_value(); }
    // Throws StorageNotInitialized before initialize().
    box::ValueBox& box();
    void close() { box_.reset(); }

    // The saved caption items; empty when nothing is stored or on any error.
    QList<OpenAiTextModel> getTranscripts(const QString& sessionId);
    // Replaces "transcripts", keeps "notes"; errors printed and thrown.
    void saveTranscripts(const QString& sessionId, const QList<OpenAiTextModel>& items);
    // The "notes" text; "" when absent or on any error.
    QString getNotes(const QString& sessionId);
    // Replaces "notes", keeps "transcripts"; errors printed and thrown.
    void saveNotes(const QString& sessionId, const QString& notes);
    // Errors printed only.
    void deleteSessionData(const QString& sessionId);
    void clearAll();

private:
    box::BoxStore& store_;
    std::optional<box::ValueBox> box_;
};

}  // namespace mirel
