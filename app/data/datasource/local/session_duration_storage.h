#pragma once
// Running totals of the session being recorded, in the box "session_durations": under "durations"
// and "translation_characters" a JSON object mapping one session id to an integer, stored as CBOR
// text. Starting to count a new session discards the previous session's totals.

#include "data/datasource/local/box/box_store.h"

#include <QString>

namespace mirel {

class SessionDurationStorage {
public:
    static constexpr const char* kBoxName = "session_durations";
    static constexpr const char* kDurationsKey = "durations";
    static constexpr const char* kTranslationCharactersKey = "translation_characters";

    // Opens the box of the application's box store; failures are printed and thrown.
    static void initialize();
    static bool isInitialized();
    // Throws StorageNotInitialized before initialize().
    static box::ValueBox& box();
    static void close();

    // Adds to the session's total; errors printed and thrown.
    static void saveDuration(const QString& sessionId, qint64 seconds);
    static void saveTranslationCharacters(const QString& sessionId, qint64 characters);
    // The session's total; 0 when absent or on any error.
    static qint64 getSessionDuration(const QString& sessionId);
    static qint64 getSessionTranslationCharacters(const QString& sessionId);
    // Errors printed only.
    static void clearAll();
};

}  // namespace mirel
