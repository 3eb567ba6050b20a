#pragma once
// Live captions and notes of a recording session, in the box "voice_note_data": per session id a
// JSON object {"transcripts": [caption items], "notes": text}, stored as CBOR text.

#include "data/datasource/local/box/box_store.h"
#include "data/models/recording_session.h"

#include <QList>
#include <QString>

namespace mirel {

class VoiceNoteDataStorage {
public:
    static constexpr const char* kBoxName = "voice_note_data";

    // Opens the box of the application's box store; failures are printed and thrown.
    static void initialize();
    static bool isInitialized();
    // Throws StorageNotInitialized before initialize().
    static box::ValueBox& box();
    static void close();

    // The saved caption items; empty when nothing is stored or on any error.
    static QList<OpenAiTextModel> getTranscripts(const QString& sessionId);
    // Replaces "transcripts", keeps "notes"; errors printed and thrown.
    static void saveTranscripts(const QString& sessionId, const QList<OpenAiTextModel>& items);
    // The "notes" text; "" when absent or on any error.
    static QString getNotes(const QString& sessionId);
    // Replaces "notes", keeps "transcripts"; errors printed and thrown.
    static void saveNotes(const QString& sessionId, const QString& notes);
    // Errors printed only.
    static void deleteSessionData(const QString& sessionId);
    static void clearAll();
};

}  // namespace mirel
