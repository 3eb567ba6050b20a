/*
 * Builds, prints and converts the small records behind voice recording, chunk upload, live
 * captions and the speech-token request. Writing goes through a chained wire::JsonWriter and
 * reading through a wire::JsonReader that takes one key at a time, so the key texts in a matching
 * pair have to stay the same. Session and chunk maps are read back by the two tool functions.
 * ChunkData and SttTokenResponse send their debug output through logText, which keeps audio bytes
 * and the access token out of it.
 */
#include "ground/records/recording_session.h"

#include "ground/utils/date_utils.h"
#include "ground/utils/iso_date_time.h"
#include "ground/wire/writer.h"

namespace mirel {

namespace {

QString boolText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

// ---- SessionMetadata

SessionMetadata::SessionMetadata(QString sessionId_, QString title_, QDateTime createdAt_,
                                 qint64 totalChunks_, bool endEventSent_, bool endEventAckReceived_,
                                 qint64 chunksStoredCount_, qint64 elapsedSeconds_,
                                 std::optional<QDateTime> endTime_)
    : sessionId(std::move(sessionId_)),
      title(std::move(title_)),
      createdAt(std::move(createdAt_)),
      totalChunks(totalChunks_),
      endEventSent(endEventSent_),
      endEventAckReceived(endEventAckReceived_),
      chunksStoredCount(chunksStoredCount_),
      endTime(std::move(endTime_)),
      elapsedSeconds(elapsedSeconds_) {}

// Measured time wins when it is above zero; otherwise each chunk counts as 10 seconds. With 7
// chunks, elapsedSeconds 0 gives 70 and elapsedSeconds 45 gives 45.
qint64 SessionMetadata::durationSeconds() const {
    return elapsedSeconds > 0 ? elapsedSeconds : totalChunks * 10;
}

// The duration is written next to the two fields it is computed from, so a reader can drop it and
// still arrive at the same number.
Json SessionMetadata::toJson() const {
    return wire::JsonWriter()
        .put("sessionId", sessionId)
        .put("title", title)
        .put("createdAt", createdAt)
        .put("endTime", endTime)
        .put("totalChunks", totalChunks)
        .put("chunksStoredCount", chunksStoredCount)
        .put("endEventSent", endEventSent)
        .put("endEventAckReceived", endEventAckReceived)
        .put("elapsedSeconds", elapsedSeconds)
        .put("durationSeconds", durationSeconds())
        .take();
}

QString SessionMetadata::toString() const {
    // All eight texts go into one arg call, which fills the markers in a single pass, so a title
    // that itself contains %3 is printed unchanged.
    return QStringLiteral("SessionMetadata(id: %1, title: %2, chunks: %3, stored: %4, elapsed: %5s, "
                          "duration: %6s, endTime: %7, endAck: %8)")
        .arg(sessionId, title, QString::number(totalChunks), QString::number(chunksStoredCount),
             QString::number(elapsedSeconds), QString::number(durationSeconds()),
             endTime ? isoText(*endTime) : QStringLiteral("null"), boolText(endEventAckReceived));
}

// ---- ChunkMetadata

std::optional<ChunkStatus> chunkStatusFromIndex(qint64 index) {
    // The cases are spelled out so that a number outside 0 to 3, such as -1 or 4, gives nullopt
    // instead of a status that has no enumerator.
    switch (index) {
    case 0: return ChunkStatus::pending;
    case 1: return ChunkStatus::uploading;
    case 2: return ChunkStatus::uploaded;
    case 3: return ChunkStatus::failed;
    default: return std::nullopt;
    }
}

// The index is the enumerator's place in its declaration. Moving or inserting enumerators changes
// it and breaks the match with the switch in chunkStatusFromIndex.
int chunkStatusIndex(ChunkStatus status) { return static_cast<int>(status); }

// The status is not a parameter, so code that rebuilds a record in another state has to assign it
// afterwards.
ChunkMetadata::ChunkMetadata(QString chunkId_, QString sessionId_, QString filePath_,
                             qint64 sizeBytes_, QDateTime createdAt_, qint64 retryCount_)
    : chunkId(std::move(chunkId_)),
      sessionId(std::move(sessionId_)),
      filePath(std::move(filePath_)),
      sizeBytes(sizeBytes_),
      createdAt(std::move(createdAt_)),
      retryCount(retryCount_) {}

Json ChunkMetadata::toJson() const {
    return wire::JsonWriter()
        .put("chunkId", chunkId)
        .put("sessionId", sessionId)
        .put("filePath", filePath)
        .put("sizeBytes", sizeBytes)
        .put("createdAt", createdAt)
        .put("retryCount", retryCount)
        .put("status", wire::enumText(status))
        .take();
}

QString ChunkMetadata::toString() const {
    return QStringLiteral("ChunkMetadata(id: %1, session: %2, status: %3, retries: %4)")
        .arg(chunkId, sessionId, wire::enumText(status), QString::number(retryCount));
}

// ---- JSON forms for tools

SessionMetadata sessionMetadataFromToolJson(const Json& json) {
    const wire::JsonReader r(json);
    SessionMetadata s;
    s.sessionId = r.requiredText("sessionId");
    s.title = r.requiredText("title");
    s.createdAt = r.requiredDate("createdAt");
    s.endTime = r.optDate("endTime");
    s.totalChunks = r.requiredInt("totalChunks");
    // A map without this count reads as 0, and so does one without elapsedSeconds below;
    // durationSeconds() then falls back to the chunk count.
    s.chunksStoredCount = r.integer("chunksStoredCount", 0);
    s.endEventSent = r.requiredBool("endEventSent");
    s.endEventAckReceived = r.requiredBool("endEventAckReceived");
    s.elapsedSeconds = r.integer("elapsedSeconds", 0);
    (void)r.optDouble("durationSeconds");  // derived; only checked to be a number
    return s;
}

ChunkMetadata chunkMetadataFromToolJson(const Json& json) {
    const wire::JsonReader r(json);
    ChunkMetadata c;
    c.chunkId = r.requiredText("chunkId");
    c.sessionId = r.requiredText("sessionId");
    c.filePath = r.requiredText("filePath");
    c.sizeBytes = r.requiredInt("sizeBytes");
    c.createdAt = r.requiredDate("createdAt");
    c.retryCount = r.integer("retryCount", 0);
    // A missing or null status keeps the default, pending.
    if (auto v = r.value("status"); v && !v->isNull()) {
        const QString text = v->text();
        const QString prefix = QStringLiteral("ChunkStatus.");
        std::optional<ChunkStatus> status;
        // "ChunkStatus.failed" is cut after the dot and "failed" is looked up by name. A bare
        // "failed" lacks the prefix, so it is refused just like an unknown name. The dereference
        // further down relies on fail() not returning.
        if (text.startsWith(prefix)) status = wire::enumFromName<ChunkStatus>(text.mid(prefix.size()));
        if (!status) v->fail("expected a ChunkStatus text form such as ChunkStatus.pending");
        c.status = *status;
    }
    return c;
}

// ---- VoiceNoteData

QString currentLocalTimeText(const QDateTime& now) { return getCurrentLocalTime(now); }

// The clock is read twice, once for the text and once for createdAt, so the two can differ
// slightly. The id and title stay absent.
VoiceNoteData::VoiceNoteData()
    : localTime(currentLocalTimeText()), createdAt(QDateTime::currentDateTime()) {}

VoiceNoteData VoiceNoteData::read(const wire::JsonReader& r) {
    // The Blank constructor skips the clock, so a map without these times leaves them absent
    // instead of stamping the moment of reading.
    VoiceNoteData v{Blank{}};
    v.id = r.optText("id");
    v.localTime = r.optText("localTime");
    v.title = r.optText("title");
    v.createdAt = r.optDate("createdAt");
    return v;
}

Json VoiceNoteData::toJson() const {
    return wire::JsonWriter()
        .put("id", id)
        .put("title", title)
        .put("localTime", localTime)
        .put("createdAt", createdAt)
        .take();
}

// Absent fields are copied too: a title missing in the other record clears the title here.
void VoiceNoteData::clone(const VoiceNoteData& other) {
    title = other.title;
    localTime = other.localTime;
    createdAt = other.createdAt;
}

// ---- ChunkData

ChunkData::ChunkData(QString chunkId, QByteArrayView bytes)
    // QByteArray(const char*, size) always allocates and copies: the record never shares the
    // caller's buffer (not even one wrapped with QByteArray::fromRawData).
    : chunkId_(std::move(chunkId)), chunks_(bytes.data(), bytes.size()) {}

// Each byte becomes one JSON number, so a chunk of 1000 bytes turns into an array of 1000 entries.
Json ChunkData::toJson() const {
    Json bytes = Json::array();
    // Plain char may be signed. The step through unsigned char keeps byte 0xFF as 255, where a
    // direct cast could write -1.
    for (char c : chunks_) bytes.push_back(static_cast<int>(static_cast<unsigned char>(c)));
    Json j = Json::object();
    j["chunkId"] = chunkId_.toStdString();
    j["chunks"] = std::move(bytes);
    return j;
}

QString ChunkData::logText() const {
    return QStringLiteral("ChunkData(id: %1, %2 bytes)").arg(chunkId_).arg(chunks_.size());
}

QDebug operator<<(QDebug d, const ChunkData& chunk) {
    // noquote() changes the caller's stream; the saver restores its settings when the function
    // returns.
    QDebugStateSaver saver(d);
    d.noquote() << chunk.logText();
    return d;
}

// ---- OpenAiTextModel

OpenAiTextModel OpenAiTextModel::copyWith(const QString& actualText_, const QString& translation_,
                                          const QString& time_,
                                          const std::optional<QString>& timestamp_) const {
    OpenAiTextModel m;
    m.itemId = itemId;
    m.actualText = actualText_;
    m.translation = translation_;
    m.time = time_;
    // No timestamp means "keep the current one", so this method can replace a timestamp but cannot
    // clear it.
    m.timestamp = timestamp_ ? timestamp_ : timestamp;
    return m;
}

OpenAiTextModel OpenAiTextModel::read(const wire::JsonReader& r) {
    OpenAiTextModel m;
    m.itemId = r.text("itemId", QString(""));
    m.actualText = r.text("actualText", QString(""));
    m.translation = r.text("translation", QString(""));
    m.time = r.text("time", QString(""));
    m.timestamp = r.optText("timestamp");
    return m;
}

Json OpenAiTextModel::toJson() const {
    return wire::JsonWriter()
        .put("itemId", itemId)
        .put("actualText", actualText)
        .put("translation", translation)
        .put("time", time)
        .put("timestamp", timestamp)
        .take();
}

// ---- SttTokenResponse

SttTokenResponse SttTokenResponse::read(const wire::JsonReader& r) {
    SttTokenResponse s;
    // The keys mix two naming styles, and each has to be spelled exactly as it stands here.
    s.accessToken = r.optText("access_token");
    s.projectId = r.optText("projectId");
    r.checkText("expires_at");  // must be text when present; not kept
    return s;
}

// Whether a token is present stays visible: a held token becomes the placeholder, a missing one is
// passed on as absent.
Json SttTokenResponse::redactedJson() const {
    return wire::JsonWriter()
        .put("access_token", accessToken ? std::optional<QString>(QStringLiteral("<redacted>")) : std::nullopt)
        .put("projectId", projectId)
        .take();
}

// The project id is printed in clear; only the token is replaced.
QString SttTokenResponse::logText() const {
    return QStringLiteral("SttTokenResponse(accessToken: %1, projectId: %2)")
        .arg(accessToken ? QStringLiteral("<redacted>") : QStringLiteral("null"),
             projectId.value_or(QStringLiteral("null")));
}

QDebug operator<<(QDebug d, const SttTokenResponse& response) {
    QDebugStateSaver saver(d);
    d.noquote() << response.logText();
    return d;
}

}  // namespace mirel
