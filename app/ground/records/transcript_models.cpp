/*
 * Reads transcript pages, provisional transcripts and live messages from JSON, and turns page
 * segments into the line types used for live text and conversations. Live lines must carry
 * speaker, text and timestamp, whereas the fields of page segments are optional and get their
 * defaults only on conversion. Both routes compute the time label with the same date helper, so a
 * line is labelled alike wherever it came from. Several writers leave out fields that were read,
 * so their output is not a full copy.
 */
#include "ground/records/transcript_models.h"

#include "ground/utils/date_utils.h"
#include "ground/utils/iso_date_time.h"
#include "ground/wire/writer.h"

namespace mirel {

CalUtterance CalUtterance::read(const wire::JsonReader& r) {
    CalUtterance u;
    u.speaker = r.requiredText("speaker");
    u.text = r.requiredText("text");
    u.timestamp = r.requiredText("timestamp");
    // Must follow the timestamp read, as the label is derived from it: "2025-03-05T14:30:00"
    // becomes "02:30 PM".
    u.timeLabel = timeLabelFromTimestampOrRaw(u.timestamp);
    return u;
}

Json CalUtterance::keptFields() const {
    return wire::JsonWriter()
        .put("speaker", speaker)
        .put("text", text)
        .put("timestamp", timestamp)
        .put("time_label", timeLabel)
        .take();
}

Segments Segments::read(const wire::JsonReader& r) {
    Segments s;
    s.speaker = r.optText("speaker");
    s.text = r.optText("text");
    s.timeStart = r.optText("time_start");
    s.timeEnd = r.optText("time_end");
    s.timestamp = r.optText("timestamp");
    return s;
}

// Since the timestamp is left out, a segment written and read back has none, and toCalUtterance
// would then stamp it with the current time.
Json Segments::toJson() const {
    return wire::JsonWriter()
        .put("speaker", speaker)
        .put("text", text)
        .put("time_start", timeStart)
        .put("time_end", timeEnd)
        .take();
}

CalUtterance Segments::toCalUtterance(const QDateTime& now) const {
    CalUtterance u;
    u.speaker = speaker.value_or(QString());
    u.text = text.value_or(QString());
    // Only an absent timestamp is replaced; one that is present but empty stays empty and gets an
    // empty label. The stamp is written as local time without a zone, which the label helper
    // parses as local again, so the label shows the same wall time.
    u.timestamp = timestamp ? *timestamp : isoText(now.toLocalTime());
    u.timeLabel = timeLabelFromTimestampOrRaw(u.timestamp);
    return u;
}

// Takes no clock, so a missing timestamp leaves start unset and the label empty. One that does not
// parse also leaves start unset, but its raw text becomes the label.
Utterance Segments::toUtterance() const {
    Utterance u;
    u.speaker = speaker.value_or(QString());
    u.text = text.value_or(QString());
    if (timestamp) {
        // Dividing by 1000.0 keeps the milliseconds as a fraction: 1500 ms becomes 1.5 seconds.
        if (auto instant = parseIsoDateTime(*timestamp)) u.start = double(instant->toMSecsSinceEpoch()) / 1000.0;
    }
    u.timeLabel = timeLabelFromTimestampOrRaw(timestamp.value_or(QString()));
    return u;
}

// The page and limit figures are read as well, but their values are dropped because the record has
// no fields for them.
PastTranscriptData PastTranscriptData::read(const wire::JsonReader& r) {
    PastTranscriptData p;
    p.meetingId = r.optText("meeting_id");
    p.sessionId = r.optText("session_id");
    p.segments = r.optObjects("segments", &Segments::read);
    p.summary = r.optText("summary");
    p.createdAt = r.optText("created_at");
    p.updatedAt = r.optText("updated_at");
    p.isStreaming = r.optBool("is_streaming");
    p.recordingUrl = r.optText("recording_url");
    p.totalPages = r.optInt("total_pages");
    p.totalSegments = r.optInt("total_segments");
    (void)r.optInt("page");
    (void)r.optInt("limit");
    return p;
}

Json PastTranscriptData::toJson() const {
    return wire::JsonWriter()
        .put("meeting_id", meetingId)
        .put("session_id", sessionId)
        .put("segments", segments, wire::Nulls::Omit)
        .put("summary", summary)
        .put("created_at", createdAt)
        .put("updated_at", updatedAt)
        .put("is_streaming", isStreaming)
        .put("recording_url", recordingUrl)
        .take();
}

TemporaryTranscriptSegment TemporaryTranscriptSegment::read(const wire::JsonReader& r) {
    TemporaryTranscriptSegment s;
    s.text = r.optText("text");
    s.timestamp = r.optText("timestamp");
    return s;
}

Json TemporaryTranscriptSegment::toJson() const {
    return wire::JsonWriter().put("text", text).put("timestamp", timestamp).take();
}

StructuredTemporaryTranscriptData StructuredTemporaryTranscriptData::read(const wire::JsonReader& r) {
    StructuredTemporaryTranscriptData d;
    d.meetingId = r.optText("meeting_id");
    d.sessionId = r.optText("session_id");
    d.segments = r.optObjects("segments", &TemporaryTranscriptSegment::read);
    d.insightsStatus = r.optText("insights_status");
    return d;
}

Json StructuredTemporaryTranscriptData::toJson() const {
    return wire::JsonWriter()
        .put("meeting_id", meetingId)
        .put("session_id", sessionId)
        .put("segments", segments, wire::Nulls::Omit)
        .put("insights_status", insightsStatus)
        .take();
}

// The same reader is passed on because the utterance's fields sit beside "completed", whose value
// is discarded.
CalTranscriptData CalTranscriptData::read(const wire::JsonReader& r) {
    CalTranscriptData d;
    d.utterance = CalUtterance::read(r);
    (void)r.boolean("completed", false);
    return d;
}

CalendarTranscriptResponse CalendarTranscriptResponse::read(const wire::JsonReader& r) {
    CalendarTranscriptResponse m;
    m.type = r.requiredText("type");
    // The utterance's required texts are demanded only when a data object exists, so a message
    // with just a type is accepted.
    if (auto data = r.optObject("data")) m.data = CalTranscriptData::read(*data);
    return m;
}

Json CalendarTranscriptResponse::keptFields() const {
    // A message without data still gets a "data" key, set to null.
    wire::JsonWriter w;
    w.put("type", type).put("segment_count", segmentCount);
    if (data) w.put("data", data->utterance.keptFields());
    else w.putNull("data");
    return w.take();
}

}  // namespace mirel
