// Every wire record known to mirel-wire and the fixture tests, one line each, grouped by family.
// Add a record at the end of its family's block (keep the blocks in place: each family's lines
// then merge without touching the others).

#include "core/wire/record_registry.h"

// Record headers, by family.
#include "data/datasource/local/recording_record_adapters.h"
#include "data/models/recording_session.h"

namespace mirel::wire {

void registerRecords(RecordRegistry& r) {
    (void)r;
    // ---- Meeting record

    // ---- Meeting lists, upcoming meetings and search results

    // ---- Transcript records

    // ---- Agenda, tracker, note and bot-settings records

    // ---- Comprehensive insights

    // ---- New insights layout and derived insight views

    // ---- Spaces and documents

    // ---- Today dashboard and momentum

    // ---- Chat

    // ---- Notifications

    // ---- Recording sessions and chunks
    // SessionMetadata and ChunkMetadata have no reader in the application: these read the keys
    // of their toJson maps for checking from outside (mirel-wire read / box-encode).
    r.add(QStringLiteral("SessionMetadata"),
          {[](const Json& j) { return sessionMetadataFromToolJson(j).toJson(); },
           [](const Json& j) { return sessionMetadataFromToolJson(j).toString(); }});
    r.add(QStringLiteral("ChunkMetadata"),
          {[](const Json& j) { return chunkMetadataFromToolJson(j).toJson(); },
           [](const Json& j) { return chunkMetadataFromToolJson(j).toString(); }});
    r.add<VoiceNoteData>("VoiceNoteData");
    r.add<OpenAiTextModel>("OpenAiTextModel");
    r.add<SttTokenResponse>("SttTokenResponse", &SttTokenResponse::redactedJson);

    // ---- Authentication, user and linked accounts

    // ---- Profile, settings, onboarding and voice check
}

}  // namespace mirel::wire
