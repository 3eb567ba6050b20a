/*
 * Reads and writes the meeting pages and search answers whose JSON rules need hand-written code.
 * Each read takes a wire::JsonReader, and list elements go on to the reader of their own record.
 * The rows that add meetings to a space are strict, while the hits of the general search drop most
 * unusable values and carry on. Checks on figures that are not kept still run, so a malformed
 * answer is noticed.
 */
#include "ground/records/meeting_lists.h"

#include "ground/wire/writer.h"

namespace mirel {

Meetings Meetings::read(const wire::JsonReader& r) {
    Meetings m;
    m.meetings = r.requiredObjects("meetings", &CalendarMeetingDo::read);
    // Only page and total_pages are kept. The discarded optInt calls on limit and total_meetings
    // are there for their check alone: without them a page whose limit is 2.0 would be accepted.
    m.page = r.optInt("page");
    (void)r.optInt("limit");
    m.totalPages = r.optInt("total_pages");
    (void)r.optInt("total_meetings");
    return m;
}

// The three discarded reads make a row fail when its id or one of its times is missing. They run
// before the generic value-class reader, which then fills the fields.
UpcomingMeetingItem UpcomingMeetingItem::read(const wire::JsonReader& r) {
    (void)r.requiredText("id");
    (void)r.requiredText("start_time");
    (void)r.requiredText("end_time");
    // The field is raw Json, so its type says nothing about the kind of value it holds; this test
    // is what keeps it to an object.
    if (auto quality = r.value("agenda_quality"); quality && !quality->json().is_object())
        quality->wrongKind("object");
    return wire::readValueClass<UpcomingMeetingItem>(r);
}

MeetingSearchResponse MeetingSearchResponse::read(const wire::JsonReader& r) {
    MeetingSearchResponse s;
    s.results = r.list("results", [](const wire::JsonValue& element) {
        const wire::JsonReader original = element.object();
        // Rows of this search carry the meeting's title under "title" when "summary" is missing.
        Json row = original.json();
        // Works on a copy, so the answer itself stays untouched. A row {"title": "Sync",
        // "summary": null} is read as if its summary were "Sync", while a summary of "" counts as
        // present and is kept.
        const auto summary = row.find("summary");
        const auto title = row.find("title");
        if ((summary == row.end() || summary->is_null()) && title != row.end() && !title->is_null())
            row["summary"] = *title;
        // Passing the original path keeps the error position pointing at the element in the
        // answer, although the reader sees the patched copy.
        return UpcomingMeetingItem::read(wire::JsonReader(row, original.path()));
    });
    (void)r.opt("total_results", &wire::JsonValue::truncatedInteger);
    s.searchTerm = r.optText("search_term");
    return s;
}

// total_results is missing here because read checks it but stores it nowhere.
Json MeetingSearchResponse::keptFields() const {
    return wire::JsonWriter().put("results", results).put("search_term", searchTerm).take();
}

namespace {

// Gives none for an absent or non-numeric value, and also when the conversion of a number fails.
// So 3.7 counts as 3, while "3" in quotes counts as nothing.
std::optional<qint64> countIfNumber(const wire::JsonReader& r, const char* key) {
    const auto v = r.value(key);
    if (!v || !v->json().is_number()) return std::nullopt;
    return wire::tryRead([&] { return v->truncatedInteger(); });
}

}  // namespace

Result Result::read(const wire::JsonReader& r) {
    Result h;
    h.title = r.anyText("title");
    h.id = r.anyText("id");
    h.eventId = r.anyText("event_id");
    h.startTime = r.lenientDate("start_time");
    h.endTime = r.lenientDate("end_time");
    h.meetingType = r.anyText("meeting_type");
    if (auto list = r.optList("attendees", &wire::JsonValue::textForm)) h.attendees = QStringList(*list);
    // A framing of another kind, such as a text or a list, is left out and does not fail the hit.
    if (auto framing = r.value("framing"); framing && framing->json().is_object()) h.framing = framing->json();
    h.actionItemsCount = countIfNumber(r, "action_items_count");
    h.decisionsCount = countIfNumber(r, "decisions_count");
    h.risksCount = countIfNumber(r, "risks_count");
    h.category = r.anyText("category");
    h.description = r.anyText("description");
    return h;
}

Json Result::toJson() const {
    return wire::JsonWriter()
        .put("title", title)
        .put("meeting_id", id)
        .put("event_id", eventId)
        .put("start_time", startTime)
        .put("end_time", endTime)
        .put("meeting_type", meetingType)
        .put("attendees", attendees.value_or(QStringList()))
        .put("framing", framing)
        .put("action_items_count", actionItemsCount)
        .put("decisions_count", decisionsCount)
        .put("risks_count", risksCount)
        .put("category", category)
        .put("description", description)
        .take();
}

SearchMeetingResponse SearchMeetingResponse::read(const wire::JsonReader& r) {
    SearchMeetingResponse s;
    s.results = r.objects("results", &Result::read);
    s.totalResults = r.optInt("total_results");
    s.searchTerm = r.optText("search_term");
    return s;
}

Json SearchMeetingResponse::toJson() const {
    return wire::JsonWriter()
        .put("results", results)
        .put("total_results", totalResults)
        .put("search_term", searchTerm)
        .take();
}

}  // namespace mirel
