/*
 * Converts the small meeting records between structs and JSON. Each read pulls its keys through a
 * JsonReader, and lists of records hand the element's own read to the reader; each toJson chains
 * puts on a JsonWriter that take() ends. Strictness varies by record: agendas and trackers have
 * required keys, while notes accept whatever text form a value has.
 */
#include "ground/records/agenda.h"

#include "ground/utils/iso_date_time.h"
#include "ground/wire/writer.h"

using namespace Qt::StringLiterals;

namespace mirel {

QString Agenda::titleWithTime() const {
    // Tests presence rather than value, so a time of 0 still gives "Intro (0m)".
    if (!time) return title;
    return title + u" ("_s + QString::number(*time) + u"m)"_s;
}

// Only title and discussion_prompts go through the required accessors; the other five keys may be
// absent.
Agenda Agenda::read(const wire::JsonReader& r) {
    Agenda a;
    a.title = r.requiredText("title");
    a.outcomeGoal = r.optText("outcome_goal");
    a.whyItMatters = r.optText("why_it_matters");
    a.leadOwner = r.optText("lead_owner");
    a.discussionPrompts = r.required("discussion_prompts", &wire::JsonValue::textList);
    a.description = r.optText("description");
    a.time = r.optInt("time");
    return a;
}

Json Agenda::toJson() const {
    return wire::JsonWriter()
        .put("title", title)
        .put("outcome_goal", outcomeGoal)
        .put("why_it_matters", whyItMatters)
        .put("lead_owner", leadOwner)
        .put("time", time)
        .put("discussion_prompts", discussionPrompts)
        .put("description", description)
        .take();
}

MeetingAgenda MeetingAgenda::read(const wire::JsonReader& r) {
    MeetingAgenda m;
    m.agenda = r.requiredObjects("agenda", &Agenda::read);
    return m;
}

Json MeetingAgenda::toJson() const { return wire::JsonWriter().put("agenda", agenda).take(); }

// Here "agenda" carries the user's plain text, whereas MeetingAgenda writes a list of items under
// the same key.
Json GenerateAgendaRequest::toJson() const { return wire::JsonWriter().put("agenda", agenda).take(); }

Tracker Tracker::read(const wire::JsonReader& r) {
    Tracker t;
    t.title = r.requiredText("title");
    t.description = r.requiredText("description");
    t.status = r.requiredText("status");
    return t;
}

Json Tracker::toJson() const {
    return wire::JsonWriter().put("title", title).put("description", description).put("status", status).take();
}

MeetingTracker MeetingTracker::read(const wire::JsonReader& r) {
    MeetingTracker m;
    m.tracker = r.requiredObjects("tracker", &Tracker::read);
    return m;
}

Json MeetingTracker::toJson() const { return wire::JsonWriter().put("tracker", tracker).take(); }

namespace {

// An absent value and a text that does not parse both come back as nullopt, so a bad date costs
// the note that one field and not the whole read.
std::optional<QDateTime> lenientDateOfTextForm(const wire::JsonReader& r, const char* key) {
    const auto text = r.anyText(key);
    if (!text) return std::nullopt;
    return parseIsoDateTime(*text);
}

}  // namespace

NoteData NoteData::read(const wire::JsonReader& r) {
    NoteData n;
    n.id = r.anyText("id");
    n.userId = r.anyText("user_id");
    // After this an absent title and an empty one can no longer be told apart; the same holds for
    // the description.
    n.title = r.anyText("title").value_or(QString());
    n.description = r.anyText("description").value_or(QString());
    n.meetingId = r.anyText("meeting_id");
    n.createdAt = lenientDateOfTextForm(r, "created_at");
    n.updatedAt = lenientDateOfTextForm(r, "updated_at");
    return n;
}

Json NoteData::toJson() const {
    return wire::JsonWriter()
        .put("id", id)
        .put("user_id", userId)
        .put("title", title)
        .put("description", description)
        .put("meeting_id", meetingId)
        .put("created_at", createdAt)
        .put("updated_at", updatedAt)
        .take();
}

Json NoteCreateRequest::toJson() const {
    wire::JsonWriter w;
    w.put("title", title).put("description", description);
    // Only the sent copy is trimmed: "  ab " goes out as "ab", three blanks send no key, and the
    // record keeps its own text.
    const QString id = meetingId.trimmed();
    if (!id.isEmpty()) w.put("meeting_id", id);
    return w.take();
}

// Both keys are sent even when empty, so a caller must fill in the text that should stay, not just
// the changed part.
Json NoteUpdateRequest::toJson() const {
    return wire::JsonWriter().put("title", title).put("description", description).take();
}

namespace {

QList<QPair<QString, bool>> readBoolMap(const wire::JsonReader& r, const char* key) {
    const wire::JsonReader object = r.requiredObject(key);
    QList<QPair<QString, bool>> out;
    for (const auto& [name, value] : object.json().items()) {
        // The child path carries the entry's name, so an error points at the one bad preference
        // rather than at the whole map.
        const wire::JsonValue v(value, wire::childPath(object.path(), name));
        // Null is refused before boolean() is asked, so an entry without a real true or false
        // cannot pass as a preference.
        if (v.isNull()) v.wrongKind("boolean");
        out.append({QString::fromStdString(name), v.boolean()});
    }
    return out;
}

Json writeBoolMap(const QList<QPair<QString, bool>>& map) {
    // Starting from an object makes an empty list write {} where a default Json would be null. If
    // a name occurs twice in the list, the later value wins.
    Json out = Json::object();
    for (const auto& [name, value] : map) out[name.toStdString()] = value;
    return out;
}

}  // namespace

BotSettingsResponse BotSettingsResponse::read(const wire::JsonReader& r) {
    BotSettingsResponse b;
    b.userId = r.optText("user_id");
    b.defaultScheduleBots = r.optBool("default_schedule_bots");
    // Both maps are required, even if empty; only the user id and the default flag may be missing
    // from the answer.
    b.recurringEventPreferences = readBoolMap(r, "recurring_event_preferences");
    b.individualMeetingPreferences = readBoolMap(r, "individual_meeting_preferences");
    return b;
}

Json BotSettingsResponse::toJson() const {
    return wire::JsonWriter()
        .put("user_id", userId)
        .put("default_schedule_bots", defaultScheduleBots)
        .put("recurring_event_preferences", writeBoolMap(recurringEventPreferences))
        .put("individual_meeting_preferences", writeBoolMap(individualMeetingPreferences))
        .take();
}

}  // namespace mirel
