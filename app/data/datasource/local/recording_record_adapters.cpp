/*
 * Turns session and chunk records into numbered field lists and back. Writing emits the fields in
 * a fixed order behind a count byte, while reading first gathers them into a table and picks each
 * by number, so it does not depend on their order. A number and its value type must therefore
 * agree between a read() and its write().
 */
#include "data/datasource/local/recording_record_adapters.h"

namespace mirel {

using namespace box;

// ---- SessionMetadata

SessionMetadata SessionMetadataAdapter::read(BoxReader& reader) const {
    const FieldTable f = readFieldTable(reader);
    SessionMetadata s;
    s.sessionId = requiredText(f, 0, "sessionId");
    s.title = requiredText(f, 1, "title");
    s.createdAt = requiredDateTime(f, 2, "createdAt");
    s.totalChunks = requiredInteger(f, 3, "totalChunks");
    s.endEventSent = requiredBool(f, 4, "endEventSent");
    s.endEventAckReceived = requiredBool(f, 5, "endEventAckReceived");
    // A record without field 6 loads with 0 instead of being refused; field 8 below does the same.
    s.chunksStoredCount = integerOr(f, 6, "chunksStoredCount", 0);
    s.endTime = optionalDateTime(f, 7, "endTime");
    s.elapsedSeconds = integerOr(f, 8, "elapsedSeconds", 0);
    return s;
}

void SessionMetadataAdapter::write(BoxWriter& w, const SessionMetadata& s) const {
    // Must equal the number of pairs written below: a tenth field would take number 9 and raise
    // this to 10.
    w.writeByte(9);
    w.writeByte(0);
    w.writeText(s.sessionId);
    w.writeByte(1);
    w.writeText(s.title);
    w.writeByte(2);
    w.writeDateTime(s.createdAt);
    w.writeByte(3);
    w.writeInteger(s.totalChunks);
    w.writeByte(4);
    w.writeBool(s.endEventSent);
    w.writeByte(5);
    w.writeBool(s.endEventAckReceived);
    w.writeByte(6);
    w.writeInteger(s.chunksStoredCount);
    w.writeByte(7);
    w.writeOptionalDateTime(s.endTime);
    w.writeByte(8);
    w.writeInteger(s.elapsedSeconds);
}

// ---- ChunkMetadata

ChunkMetadata ChunkMetadataAdapter::read(BoxReader& reader) const {
    const FieldTable f = readFieldTable(reader);
    ChunkMetadata c;
    c.chunkId = requiredText(f, 0, "chunkId");
    c.sessionId = requiredText(f, 1, "sessionId");
    c.filePath = requiredText(f, 2, "filePath");
    c.sizeBytes = requiredInteger(f, 3, "sizeBytes");
    c.createdAt = requiredDateTime(f, 4, "createdAt");
    c.retryCount = requiredInteger(f, 5, "retryCount");
    // The stored integer is checked before it becomes a status: 3 is accepted, 4 throws BoxError
    // and no record is returned.
    const qint64 index = requiredInteger(f, 6, "status");
    const auto status = chunkStatusFromIndex(index);
    if (!status) throw BoxError(QStringLiteral("field 6 (status): index %1 outside 0..3").arg(index));
    c.status = *status;
    return c;
}

void ChunkMetadataAdapter::write(BoxWriter& w, const ChunkMetadata& c) const {
    w.writeByte(7);
    w.writeByte(0);
    w.writeText(c.chunkId);
    w.writeByte(1);
    w.writeText(c.sessionId);
    w.writeByte(2);
    w.writeText(c.filePath);
    w.writeByte(3);
    w.writeInteger(c.sizeBytes);
    w.writeByte(4);
    w.writeDateTime(c.createdAt);
    w.writeByte(5);
    w.writeInteger(c.retryCount);
    // Stored as an index, so renumbering the statuses would change what records already on disk
    // mean.
    w.writeByte(6);
    w.writeInteger(chunkStatusIndex(c.status));
}

}  // namespace mirel
