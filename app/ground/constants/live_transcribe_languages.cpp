/*
 * Holds two fixed tables of language names and codes and finds the name for a code. Both public
 * lookups share one linear search and differ in the table and the fallback name. The tables write
 * codes differently, "en" against "en-US", so a code from one is not found in the other and yields
 * the fallback.
 */
#include "ground/constants/live_transcribe_languages.h"

namespace mirel {

namespace {
QString displayName(const LiveTranscribeLanguages::Table& table, const QString& code, const QString& fallback) {
    // The comparison is case-sensitive: "EN" does not find "en".
    for (const auto& [name, c] : table)
        if (c == code) return name;
    return fallback;
}
}  // namespace

const LiveTranscribeLanguages::Table& LiveTranscribeLanguages::transcriptionLanguages() {
    // Built once on the first call and kept until the program exits, so callers may hold on to the
    // reference.
    static const Table table = {
        {QStringLiteral("English"), QStringLiteral("en")},  {QStringLiteral("Spanish"), QStringLiteral("es")},
        {QStringLiteral("Swedish"), QStringLiteral("sv")},  {QStringLiteral("Norwegian"), QStringLiteral("no")},
        {QStringLiteral("Hindi"), QStringLiteral("hi")},    {QStringLiteral("French"), QStringLiteral("fr")},
        {QStringLiteral("German"), QStringLiteral("de")},   {QStringLiteral("Japanese"), QStringLiteral("ja")},
    };
    return table;
}

const LiveTranscribeLanguages::Table& LiveTranscribeLanguages::voiceLanguages() {
    static const Table table = {
        {QStringLiteral("Auto"), QStringLiteral("auto")},        {QStringLiteral("English"), QStringLiteral("en-US")},
        {QStringLiteral("Swedish"), QStringLiteral("sv-SE")},    {QStringLiteral("Spanish"), QStringLiteral("es-ES")},
        {QStringLiteral("Norwegian"), QStringLiteral("no-NO")},  {QStringLiteral("Hindi"), QStringLiteral("hi-IN")},
        {QStringLiteral("French"), QStringLiteral("fr-FR")},     {QStringLiteral("German"), QStringLiteral("de-DE")},
        {QStringLiteral("Japanese"), QStringLiteral("ja-JP")},
    };
    return table;
}

QString LiveTranscribeLanguages::transcriptionDisplayName(const QString& code) {
    return displayName(transcriptionLanguages(), code, QStringLiteral("English"));
}

QString LiveTranscribeLanguages::voiceDisplayName(const QString& code) {
    // "fr-FR" gives "French", while the short "fr" has no row here and gives "Auto".
    return displayName(voiceLanguages(), code, QStringLiteral("Auto"));
}

}  // namespace mirel
