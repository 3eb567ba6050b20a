#pragma once
// The stored forms of SessionMetadata (type id 1) and ChunkMetadata (type id 0).
//
// Output of each adapter: one byte with the field count (9 and 7; every field is always written,
// an absent endTime as the null tag), then per field in ascending number: the field number byte
// and the tagged value (box_value.h). SessionMetadata: 0 sessionId, 1 title, 2 createdAt,
// 3 totalChunks, 4 endEventSent, 5 endEventAckReceived, 6 chunksStoredCount, 7 endTime,
// 8 elapsedSeconds. ChunkMetadata: 0 chunkId, 1 sessionId, 2 filePath, 3 sizeBytes, 4 createdAt,
// 5 retryCount, 6 status index.
//
// Reading: a later duplicate field wins, unknown field numbers are skipped (their value must still
// decode), SessionMetadata's fields 6 and 8 default to 0 and 7 to none. A status index outside 0..3
// is rejected.

#include "data/datasource/local/box/record_adapter.h"
#include "ground/records/recording_session.h"

namespace mirel {

class SessionMetadataAdapter : public box::RecordAdapter<SessionMetadata> {
public:
    static constexpr int kTypeId = 1;
    SessionMetadataAdapter() : RecordAdapter(kTypeId) {}
    QString recordName() const override { return QStringLiteral("SessionMetadata"); }
    SessionMetadata read(box::BoxReader& reader) const override;
    void write(box::BoxWriter& writer, const SessionMetadata& record) const override;
};

class ChunkMetadataAdapter : public box::RecordAdapter<ChunkMetadata> {
public:
    static constexpr int kTypeId = 0;
    ChunkMetadataAdapter() : RecordAdapter(kTypeId) {}
    QString recordName() const override { return QStringLiteral("ChunkMetadata"); }
    ChunkMetadata read(box::BoxReader& reader) const override;
    void write(box::BoxWriter& writer, const ChunkMetadata& record) const override;
};

}  // namespace mirel
