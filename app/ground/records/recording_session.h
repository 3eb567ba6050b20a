#pragma once
// Records that recording and live captions keep on the device, and the speech-token answer.
//
//   SessionMetadata   one recording session; a typed record of the box "session_metadata"
//   ChunkMetadata     one recorded chunk waiting for upload; a typed record of "upload_queue"
//   VoiceNoteData     a locally listed voice note (kept as JSON by the preferences store)
//   ChunkData         one chunk's bytes held in memory until the service acknowledges it
//   OpenAiTextModel   one line of live captions with its translation
//   SttTokenResponse  the service's answer to the speech-token request
//
// The byte forms of SessionMetadata and ChunkMetadata are written by their record adapters
// (data/datasource/local/recording_record_adapters.h). Their toJson maps are only written,
// never read back by the application.

#include "ground/wire/enum_table.h"
#include "ground/wire/json.h"
#include "ground/wire/reader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QDebug>
#include <QString>

#include <optional>

namespace mirel {

struct SessionMetadata {
    QString sessionId;
    QString title;
    QDateTime createdAt;
    qint64 totalChunks = 0;
    bool endEventSent = false;
    bool endEventAckReceived = false;
    qint64 chunksStoredCount = 0;
    std::optional<QDateTime> endTime;
    qint64 elapsedSeconds = 0;

    SessionMetadata() = default;
    SessionMetadata(QString sessionId, QString title, QDateTime createdAt, qint64 totalChunks,
                    bool endEventSent, bool endEventAckReceived, qint64 chunksStoredCount = 0,
                    qint64 elapsedSeconds = 0, std::optional<QDateTime> endTime = std::nullopt);

    // elapsedSeconds when positive, otherwise totalChunks x 10.
    qint64 durationSeconds() const;

    Json toJson() const;
    QString toString() const;

    bool operator==(const SessionMetadata&) const = default;
};

enum class ChunkStatus { pending, uploading, uploaded, failed };
MIREL_ENUM_TABLE(ChunkStatus,
    {ChunkStatus::pending, "pending", "pending"},
    {ChunkStatus::uploading, "uploading", "uploading"},
    {ChunkStatus::uploaded, "uploaded", "uploaded"},
    {ChunkStatus::failed, "failed", "failed"})

// The stored index of a status (pending 0 .. failed 3); nullopt for any other index.
std::optional<ChunkStatus> chunkStatusFromIndex(qint64 index);
int chunkStatusIndex(ChunkStatus status);

struct ChunkMetadata {
    QString chunkId;
    QString sessionId;
    QString filePath;
    qint64 sizeBytes = 0;
    QDateTime createdAt;
    qint64 retryCount = 0;
    ChunkStatus status = ChunkStatus::pending;  // every new record starts pending

    ChunkMetadata() = default;
    ChunkMetadata(QString chunkId, QString sessionId, QString filePath, qint64 sizeBytes,
                  QDateTime createdAt, qint64 retryCount = 0);

    Json toJson() const;
    QString toString() const;

    bool operator==(const ChunkMetadata&) const = default;
};

// Reads the maps that SessionMetadata::toJson / ChunkMetadata::toJson write, for checking the
// stored format from outside (mirel-wire). Date-times are ISO-8601 texts ("Z" or an offset: UTC;
// no zone: local); "status" is a status text form such as ChunkStatus.pending; "durationSeconds"
// is derived and ignored. Throws wire::WireError with the JSON path.
SessionMetadata sessionMetadataFromToolJson(const Json& json);
ChunkMetadata chunkMetadataFromToolJson(const Json& json);

struct VoiceNoteData {
    std::optional<QString> id;
    std::optional<QString> title;
    std::optional<QString> localTime;
    std::optional<QDateTime> createdAt;

    // A new voice note: local time text and creation time are now.
    VoiceNoteData();

    static VoiceNoteData read(const wire::JsonReader& r);
    static VoiceNoteData fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;

    // Takes title, local time and creation time from `other`; this record's id stays.
    void clone(const VoiceNoteData& other);

    bool operator==(const VoiceNoteData&) const = default;

private:
    struct Blank {};
    explicit VoiceNoteData(Blank) {}
};

// The current local time as the voice-note list shows it: "dd MMM yyyy, hh:mm a".
QString currentLocalTimeText(const QDateTime& now = QDateTime::currentDateTime());

// One chunk's audio in memory. The record owns a private copy of the bytes, so later changes to
// the caller's buffer never reach it. Its log and debug forms give the size, never the bytes.
class ChunkData {
public:
    ChunkData(QString chunkId, QByteArrayView bytes);

    const QString& chunkId() const { return chunkId_; }
    const QByteArray& chunks() const { return chunks_; }

    // {"chunkId": ..., "chunks": [byte values]} for encoding; not for logs.
    Json toJson() const;
    QString logText() const;

private:
    QString chunkId_;
    QByteArray chunks_;
};
QDebug operator<<(QDebug d, const ChunkData& chunk);

struct OpenAiTextModel {
    QString itemId;
    QString actualText;
    QString translation;
    QString time;
    std::optional<QString> timestamp;

    // Same item id; the given texts; the given timestamp or, when none, the current one.
    OpenAiTextModel copyWith(const QString& actualText, const QString& translation,
                             const QString& time,
                             const std::optional<QString>& timestamp = std::nullopt) const;

    // The stored map: "itemId", "actualText", "translation", "time", "timestamp"; reading puts ""
    // in place of each missing one of the first four and leaves a missing timestamp absent.
    static OpenAiTextModel read(const wire::JsonReader& r);
    static OpenAiTextModel fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;

    bool operator==(const OpenAiTextModel&) const = default;
};

// Holds an access token: logText() and qDebug() redact it; there is no other text form.
struct SttTokenResponse {
    std::optional<QString> accessToken;
    std::optional<QString> projectId;

    static SttTokenResponse read(const wire::JsonReader& r);
    static SttTokenResponse fromJson(const Json& j) { return read(wire::JsonReader(j)); }

    // The kept fields with the token redacted, for tools and logs.
    Json redactedJson() const;
    QString logText() const;

    bool operator==(const SttTokenResponse&) const = default;
};
QDebug operator<<(QDebug d, const SttTokenResponse& response);

}  // namespace mirel
