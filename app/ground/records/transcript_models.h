#pragma once
// Transcript records: pages of a meeting's transcript, the provisional transcript of a recording
// still being processed, and the live-transcript socket's messages.

#include "engine/clock.h"
#include "ground/wire/json.h"
#include "ground/wire/reader.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace mirel {

// One line of the live transcript (or of a page segment turned into one).
struct CalUtterance {
    QString speaker;
    QString text;
    QString timestamp;
    QString timeLabel;  // "hh:mm a" of the timestamp, or the timestamp itself when not a date

    static CalUtterance read(const wire::JsonReader& r);
    static CalUtterance fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    // For diagnostics: the three texts and the computed label.
    Json keptFields() const;
};

// One conversation line.
struct Utterance {
    QString speaker;
    QString text;
    std::optional<double> start;  // seconds since the Unix epoch (whole milliseconds)
    QString timeLabel;
};

// One transcript segment. The start and end times are kept exactly as sent; only the timestamp
// (ISO-8601) is ever parsed.
struct Segments {
    std::optional<QString> speaker;
    std::optional<QString> text;
    std::optional<QString> timeStart;
    std::optional<QString> timeEnd;
    std::optional<QString> timestamp;

    static Segments read(const wire::JsonReader& r);
    static Segments fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    // Writes speaker, text, time_start, time_end; never the timestamp.
    Json toJson() const;

    // A segment without timestamp is stamped with `now` (local time, ISO text without zone).
    CalUtterance toCalUtterance(const QDateTime& now) const;
    CalUtterance toCalUtterance(const Clock& clock) const { return toCalUtterance(clock.now()); }
    Utterance toUtterance() const;
};

// One page of a meeting's transcript.
struct PastTranscriptData {
    std::optional<QString> meetingId;
    std::optional<QString> sessionId;
    std::optional<QList<Segments>> segments;
    std::optional<QString> summary;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    std::optional<bool> isStreaming;
    std::optional<QString> recordingUrl;
    std::optional<qint64> totalPages;
    std::optional<qint64> totalSegments;

    static PastTranscriptData read(const wire::JsonReader& r);
    static PastTranscriptData fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    // The paging figures are not written; "segments" only when present.
    Json toJson() const;
};

struct TemporaryTranscriptSegment {
    std::optional<QString> text;
    std::optional<QString> timestamp;

    static TemporaryTranscriptSegment read(const wire::JsonReader& r);
    static TemporaryTranscriptSegment fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

// The provisional transcript of a recording the service is still processing.
struct StructuredTemporaryTranscriptData {
    std::optional<QString> meetingId;
    std::optional<QString> sessionId;
    std::optional<QList<TemporaryTranscriptSegment>> segments;
    std::optional<QString> insightsStatus;

    static StructuredTemporaryTranscriptData read(const wire::JsonReader& r);
    static StructuredTemporaryTranscriptData fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

// The data of a live-transcript message: the utterance is read from the data object itself.
struct CalTranscriptData {
    CalUtterance utterance;

    static CalTranscriptData read(const wire::JsonReader& r);
    static CalTranscriptData fromJson(const Json& j) { return read(wire::JsonReader(j)); }
};

// One message of the live-transcript socket.
struct CalendarTranscriptResponse {
    QString type;
    std::optional<qint64> segmentCount;  // only on messages built on the device
    std::optional<CalTranscriptData> data;

    CalendarTranscriptResponse() = default;
    explicit CalendarTranscriptResponse(QString type, std::optional<qint64> segmentCount = std::nullopt)
        : type(std::move(type)), segmentCount(segmentCount) {}

    static CalendarTranscriptResponse read(const wire::JsonReader& r);
    static CalendarTranscriptResponse fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    // For diagnostics: type, segment count and the utterance's fields.
    Json keptFields() const;
};

}  // namespace mirel
