/*
 * Reads one meeting from JSON into a shared record, answers questions about it and writes it out
 * in two forms. read() fills the fields, drops the score of recordings, logs the raw values when
 * asked, and checks the display times last, so a meeting with an unreadable start never reaches a
 * caller. toJsonToSaveLocally() writes a reduced form for storage, while keptFields() shows what
 * was read. copyFrom() and addSpace() change the record in place, which all holders of the shared
 * pointer see.
 */
#include "ground/records/calendar_meeting_do.h"

#include "ground/utils/iso_date_time.h"
#include "ground/wire/writer.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace mirel {

// One set of lines per meeting read: a list of thousands would flood the log, so they are off
// unless the category is switched on ("mirel.wire.meeting.debug=true").
Q_LOGGING_CATEGORY(lcMeetingRecord, "mirel.wire.meeting", QtInfoMsg)

// ---- companions ------------------------------------------------------------------------------

SpacesRef SpacesRef::read(const wire::JsonReader& r) {
    SpacesRef s;
    s.id = r.optText("id");
    s.title = r.optText("title");
    return s;
}

Json SpacesRef::toJson() const { return wire::JsonWriter().put("id", id).put("title", title).take(); }

Shared Shared::read(const wire::JsonReader& r) {
    Shared s;
    s.userId = r.optText("user_id");
    s.email = r.optText("email");
    s.name = r.optText("name");
    s.sharedAt = r.optText("shared_at");
    return s;
}

Json Shared::toJson() const {
    return wire::JsonWriter()
        .put("user_id", userId)
        .put("email", email)
        .put("name", name)
        .put("shared_at", sharedAt)
        .take();
}

// ---- reading ---------------------------------------------------------------------------------

namespace {

// Letter case does not matter, but surrounding blanks do. An absent type counts as no recording.
bool isRecordingType(const std::optional<QString>& meetingType) {
    const QString t = meetingType.value_or(QString()).toLower();
    return t == u"audio_upload" || t == u"audio_stream";
}

// Attendees come as addresses or as objects carrying "email"; anything else is dropped.
QString attendeeAddress(const wire::JsonValue& element) {
    // An empty result stands for "drop this one" and is filtered out in read(). An object without
    // "email" ends the same way.
    if (element.json().is_string()) return element.text();
    if (element.json().is_object()) return element.object().text("email");
    return QString();
}

// The raw value of a key as the debug lines print it ("null" when absent).
QString rawText(const wire::JsonReader& r, const char* key) {
    // Looks at the JSON directly instead of using a typed accessor, so the log can show a value of
    // an unexpected kind.
    const auto it = r.json().find(key);
    return it == r.json().end() ? u"null"_s : wire::jsonTextForm(*it);
}

// Picks the conversion at compile time. A type other than the three named here must be one that
// QString::number accepts.
template <class T>
QString optText(const std::optional<T>& v) {
    if (!v) return u"null"_s;
    if constexpr (std::is_same_v<T, bool>) return *v ? u"true"_s : u"false"_s;
    else if constexpr (std::is_same_v<T, double>) return wire::doubleText(*v);
    else if constexpr (std::is_same_v<T, QString>) return *v;
    else return QString::number(*v);
}

// Only validates; the texts stay as they are. An absent or empty time passes, while a text such as
// "soon" throws a WireError whose path ends in the key.
void checkDisplayTimes(const CalendarMeetingDo& m, const std::string& basePath) {
    auto check = [&](const std::optional<QString>& t, const char* key) {
        if (!t || t->isEmpty()) return;
        if (!parseIsoDateTime(*t))
            throw wire::WireError(wire::childPath(basePath, key),
                                  "not an ISO-8601 date-time: \"" + t->toStdString() + "\"");
    };
    check(m.startTime, "start_time");
    // The end time is judged only beside a start time: an end of "soon" passes when the start is
    // missing and throws when the start is valid.
    const bool bothTimes = m.startTime && !m.startTime->isEmpty() && m.endTime && !m.endTime->isEmpty();
    if (bothTimes) check(m.endTime, "end_time");
}

}  // namespace

CalendarMeetingPtr CalendarMeetingDo::read(const wire::JsonReader& r) {
    auto m = std::make_shared<CalendarMeetingDo>();
    m->id = r.optText({"id", "meeting_id"});
    m->eventId = r.optText("event_id");
    m->summary = r.optText({"summary", "title"});
    m->description = r.optText("description");
    // Taken in any text form at this point; whether the text is a date is settled by
    // checkDisplayTimes at the end.
    m->startTime = r.anyText("start_time");
    m->endTime = r.anyText("end_time");
    // An absent list leaves attendees unset, while a list whose elements are all dropped gives an
    // empty one. A list of one address text, one object with "email" and one number yields two
    // addresses.
    if (auto list = r.optList("attendees", &attendeeAddress)) {
        QStringList addresses;
        for (const QString& a : *list)
            if (!a.isEmpty()) addresses << a;
        m->attendees = addresses;
    }
    m->agenda = r.optObjects("agenda", &Agenda::read);
    m->spaces = r.optObjects("spaces", &SpacesRef::read);
    m->meetingLink = r.optText("meeting_link");
    m->meetingType = r.optText("meeting_type");
    m->status = r.optText("status");
    m->botScheduled = r.looseBool({"bot_scheduled", "scheduled_bot"});
    m->botSessionId = r.optText("bot_session_id");
    m->location = r.optText("location");
    m->botName = r.optText("bot_name");
    if (auto s = r.optObject("shared")) m->shared = Shared::read(*s);
    m->transcriptAvailable = r.looseBool("transcript_available");
    m->transcriptFinished = r.looseBool("transcript_finished");
    m->insightGenerationStarted = r.looseBool("insight_generation_started");
    m->insightGenerationFinished = r.looseBool("insight_generation_finished");
    m->botStatus = r.optText("bot_status");
    m->denied = r.looseBool({"denied", "bot_denied"});
    // A whole-number score (8 rather than 8.0) is the same score.
    m->overallScore = r.optDouble("overall_score");
    m->overallReason = r.optText("overall_reason");
    m->actionItemsCount = r.optInt("action_items_count");
    m->decisionsCount = r.optInt("decisions_count");
    m->takeawaysCount = r.optInt("takeaways_count");
    m->risksCount = r.optInt("risks_count");
    // The flag follows the presence of "framing", not the "frame_provided" key, which is merely
    // logged. A framing that is plain text still sets the flag, but its content is not kept.
    if (auto framing = r.value("framing")) {
        m->frameProvided = true;
        if (framing->json().is_object()) m->framing = framing->json();
    }
    m->owner = r.optText("owner");
    m->duration = r.optDouble("duration");

    // Must come after both fields are read. A recording served with a score of 8 ends up without
    // one, while its overall_reason stays.
    if (isRecordingType(m->meetingType)) m->overallScore.reset();

    // Looks up "id" alone, so a meeting that came with "meeting_id" instead is logged as "null"
    // even though its id is set.
    const QString rawId = rawText(r, "id");
    // qCDebug evaluates its arguments only while the category is on, so the lookups in these lines
    // cost nothing otherwise.
    qCDebug(lcMeetingRecord).noquote().nospace()
        << "[METRICS_DEBUG] Meeting " << rawId << ": framing=" << rawText(r, "framing")
        << ", frame_provided=" << rawText(r, "frame_provided") << ", risksCount=" << optText(m->risksCount)
        << ", computed frameProvided=" << (m->frameProvided ? "true" : "false");
    qCDebug(lcMeetingRecord).noquote().nospace()
        << "[INSIGHT_DEBUG] Meeting " << rawId << ": transcript_finished=" << rawText(r, "transcript_finished")
        << ", insight_generation_started=" << rawText(r, "insight_generation_started")
        << ", insight_generation_finished=" << rawText(r, "insight_generation_finished");
    // A missing link is what marks a live note here; a recording that has a link is logged with
    // isLiveNote=false.
    if (isRecordingType(m->meetingType) || !m->meetingLink) {
        qCDebug(lcMeetingRecord).noquote().nospace()
            << "📝 Meeting " << rawId << ": meetingType=" << optText(m->meetingType)
            << ", duration=" << optText(m->duration) << ", isLiveNote=" << (m->meetingLink ? "false" : "true");
    }

    // Comes after the log lines, so a meeting rejected here has still left its raw values in the
    // log. The reader's path tells which meeting of a list was at fault.
    checkDisplayTimes(*m, r.path());
    return m;
}

// Repeats the check of read() on the present values, for a record whose times were set or changed
// later. With no reader at hand, the error path starts at "$".
void CalendarMeetingDo::evaluateDisplayTimes() const { checkDisplayTimes(*this, "$"); }

bool CalendarMeetingDo::isUpcomingMeeting(const QDateTime& now) const {
    if (!startTime) return false;
    const auto start = parseIsoDateTime(*startTime);
    // A start time that cannot be parsed makes the meeting not upcoming instead of raising an
    // error, and a start equal to now no longer counts.
    if (!start || !(*start > now)) return false;
    return transcriptAvailable == false && transcriptFinished == false;
}

// ---- writing and changes ---------------------------------------------------------------------

Json CalendarMeetingDo::toJsonToSaveLocally(const std::optional<QString>& userName) const {
    // The saved bot name is built from the user's name, "Sam" giving "Sam's bot"; the record's own
    // botName is not used. Without a name, or with a blank one, it stays unset.
    std::optional<QString> localBotName;
    if (userName && !userName->trimmed().isEmpty()) localBotName = *userName + u"'s bot"_s;

    // The meeting type is derived from platform() and may differ from the text that was read.
    // Duration, framing, shared and the two insight flags are left out, so they do not survive a
    // save and a reload.
    return wire::JsonWriter()
        .put("summary", summary)
        .put("description", description)
        .put("start_time", startTime)
        .put("end_time", endTime)
        .put("attendees", attendees)
        .put("agenda", agenda)
        .put("spaces", spaces)
        .put("meeting_link", meetingLink)
        .put("meeting_type", toBackendMeetingType(platform()))
        .putNull("meeting_password")
        .put("bot_name", localBotName)
        .put("bot_status", botStatus)
        .put("denied", denied)
        .put("overall_score", overallScore)
        .put("overall_reason", overallReason)
        .put("action_items_count", actionItemsCount)
        .put("decisions_count", decisionsCount)
        .put("takeaways_count", takeawaysCount)
        .put("risks_count", risksCount)
        .put("frame_provided", frameProvided)
        .put("owner", owner)
        .put("event_id", eventId)
        .put("id", id)
        .put("status", status)
        .put("location", location)
        .put("bot_scheduled", botScheduled)
        .put("bot_session_id", botSessionId)
        .put("transcript_available", transcriptAvailable)
        .put("transcript_finished", transcriptFinished)
        .take();
}

// Covers every field read() fills, with meeting_type as received, and adds the computed platform.
// A field added to read() belongs here too.
Json CalendarMeetingDo::keptFields() const {
    return wire::JsonWriter()
        .put("id", id)
        .put("event_id", eventId)
        .put("summary", summary)
        .put("description", description)
        .put("start_time", startTime)
        .put("end_time", endTime)
        .put("attendees", attendees)
        .put("agenda", agenda)
        .put("spaces", spaces)
        .put("meeting_link", meetingLink)
        .put("meeting_type", meetingType)
        .put("status", status)
        .put("bot_scheduled", botScheduled)
        .put("bot_session_id", botSessionId)
        .put("location", location)
        .put("bot_name", botName)
        .put("shared", shared)
        .put("transcript_available", transcriptAvailable)
        .put("transcript_finished", transcriptFinished)
        .put("insight_generation_started", insightGenerationStarted)
        .put("insight_generation_finished", insightGenerationFinished)
        .put("bot_status", botStatus)
        .put("denied", denied)
        .put("overall_score", overallScore)
        .put("overall_reason", overallReason)
        .put("action_items_count", actionItemsCount)
        .put("decisions_count", decisionsCount)
        .put("takeaways_count", takeawaysCount)
        .put("risks_count", risksCount)
        .put("frame_provided", frameProvided)
        .put("framing", framing)
        .put("owner", owner)
        .put("duration", duration)
        .put("platform", wire::enumName(platform()))
        .take();
}

// Takes over only the fields listed here; id, times, attendees and link stay. Apart from the
// agenda, a value that is unset in the other record also clears the one here.
void CalendarMeetingDo::copyFrom(const CalendarMeetingDo& other) {
    if (&other == this) return;
    summary = other.summary;
    description = other.description;
    botScheduled = other.botScheduled;
    botSessionId = other.botSessionId;
    botName = other.botName;
    transcriptAvailable = other.transcriptAvailable;
    transcriptFinished = other.transcriptFinished;
    // An unset agenda in the other record keeps the present one, while an empty list replaces it.
    if (other.agenda) agenda = QList<Agenda>(*other.agenda);
}

void CalendarMeetingDo::addSpace(const SpacesRef& space) {
    // The list has to exist before append, since an unset optional must not be dereferenced.
    // Duplicates are not looked for: adding the same space twice lists it twice.
    if (!spaces || spaces->isEmpty()) spaces = QList<SpacesRef>();
    spaces->append(space);
}

QString CalendarMeetingDo::subTitleForPastMeeting() const {
    const qsizetype count = attendees ? attendees->size() : 0;
    // The count is taken to include the user: 0 or 1 attendees give "You", 4 give "You + 3 more".
    if (count < 2) return u"You"_s;
    return u"You + "_s + QString::number(count - 1) + u" more"_s;
}

bool CalendarMeetingDo::isBotInSession() const {
    // Blanks and letter case are ignored, so " In_Session " matches; an absent status gives false.
    return botStatus.value_or(QString()).trimmed().toLower() == u"in_session";
}

}  // namespace mirel
