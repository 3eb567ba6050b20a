/*
 * Turns the service's analysis of one meeting into a ComprehensiveInsights record and writes it
 * back in a single flat layout. The analysis may sit under "insights" or directly at the top
 * level; the main reader picks one of these as its analysis object and, for some fields, falls
 * back to the other. Small readers handle the sub-records, while helpers absorb variations in
 * scores, timestamps and participation metrics. Identifier, status, coverage, keywords and the
 * reason object tolerate wire errors; elsewhere a malformed value fails the whole read.
 */
#include "ground/records/comprehensive_insights.h"

#include "ground/wire/writer.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace mirel {

using wire::JsonReader;
using wire::JsonValue;
using wire::JsonWriter;
using wire::Nulls;

namespace {

// A score: a plain number, or {"$numberDouble": "8.25"} (also "NaN", "Infinity", "-Infinity").
// Any other object, text or boolean is a wrong kind.
double scoreNumber(const JsonValue& v) {
    const Json& j = v.json();
    if (j.is_object()) {
        auto it = j.find("$numberDouble");
        // Only a non-null "$numberDouble" takes the extended route; {"$numberDouble": null} falls
        // through to number() and is refused like other objects.
        if (it != j.end() && !it->is_null()) return v.extendedNumber();
    }
    return v.number();
}

std::optional<double> optScore(const JsonReader& r, const char* key) {
    return r.opt(key, &scoreNumber);
}

// The value under key in the analysis object, else at the top level.
std::optional<JsonValue> analysisOrTop(const JsonReader& a, const JsonReader& top, const char* key) {
    // The analysis object wins over the top level. For a flat answer both readers cover the same
    // object, so the second lookup merely repeats the first.
    if (auto v = a.value(key)) return v;
    return top.value(key);
}

std::optional<QString> textFormOf(const std::optional<JsonValue>& v) {
    if (!v) return std::nullopt;
    return v->textForm();
}

// "2024-05-01 10:02:03" -> "2024-05-01T10:02:03": only the first space is replaced.
QString timestampAsIso(QString t) {
    // A stamp without a space, such as one already in the "T" form, comes back unchanged.
    const qsizetype space = t.indexOf(u' ');
    if (space >= 0) t[space] = u'T';
    return t;
}

// Treats a value of another kind as absent: a text "12" yields nothing, which the callers'
// value_or(0) then turns into 0 instead of failing the read.
std::optional<double> numberIfNumber(const JsonReader& r, const char* key) {
    auto v = r.value(key);
    if (!v || !v->json().is_number()) return std::nullopt;
    return v->number();
}

// Per-participant metrics ({"participant", "speaking_time_minutes", "breakdown": [{"topic",
// "time_minutes", "percentage"}]}) turned into per-topic metrics. Topics and participants keep
// the order in which they first appear; a topic's time is the sum of its minutes, a participant's
// entry the sum of their percentages (derived from minutes when the answer gives none).
QList<ParticipationMetric> transformParticipantCentricMetrics(const JsonValue& list) {
    // Running totals for one topic while the participants are walked. The shares are a list of
    // pairs, not a map, so that participants stay in order of appearance.
    struct Topic {
        QString name;
        double minutes = 0;
        std::vector<std::pair<QString, double>> shares;  // insertion-ordered
    };
    std::vector<Topic> topics;
    // Finds a topic by exact name or appends it. The reference points into the vector and may
    // dangle after the next append, so use it before calling this again.
    auto topicNamed = [&](const QString& name) -> Topic& {
        for (auto& t : topics)
            if (t.name == name) return t;
        topics.push_back(Topic{name, 0, {}});
        return topics.back();
    };

    std::size_t index = 0;
    for (const Json& element : list.json()) {
        // The index advances before elements are skipped, so error paths keep matching positions
        // in the JSON list.
        const JsonValue pv(element, wire::indexPath(list.path(), index++));
        if (!element.is_object()) continue;
        const JsonReader p = pv.object();
        const std::optional<QString> name = p.anyText("participant");
        const double spoken = numberIfNumber(p, "speaking_time_minutes").value_or(0);
        const std::optional<JsonValue> breakdown = p.value("breakdown");
        // Comes before the name check, so a breakdown of the wrong kind is reported even for an
        // entry that has no participant.
        if (breakdown && !breakdown->json().is_array()) breakdown->wrongKind("array");
        if (!name || !breakdown) continue;

        std::size_t ti = 0;
        for (const Json& te : breakdown->json()) {
            const JsonValue tv(te, wire::indexPath(breakdown->path(), ti++));
            if (!te.is_object()) continue;
            const JsonReader t = tv.object();
            const std::optional<QString> topic = t.anyText("topic");
            if (!topic || topic->isEmpty()) continue;
            const double minutes = numberIfNumber(t, "time_minutes").value_or(0);
            double percent = numberIfNumber(t, "percentage").value_or(0);
            // Example: 5 minutes on a topic out of 20 spoken gives 25. A percentage sent as 0 is
            // derived too, and without a positive speaking time it stays 0, which also avoids
            // dividing by zero.
            if (percent == 0 && spoken > 0) percent = minutes / spoken * 100;

            Topic& entry = topicNamed(*topic);
            entry.minutes += minutes;
            // A participant may list the same topic twice: shares of 10 and 15 become one entry of
            // 25. The topic's minutes add up across participants as well, so 5 from one and 3 from
            // another make 8.
            auto share = std::find_if(entry.shares.begin(), entry.shares.end(),
                                      [&](const auto& s) { return s.first == *name; });
            if (share == entry.shares.end())
                entry.shares.emplace_back(*name, percent);
            else
                share->second += percent;
        }
    }

    QList<ParticipationMetric> out;
    out.reserve(qsizetype(topics.size()));
    for (const Topic& t : topics) {
        ParticipationMetric m;
        m.title = t.name;
        m.timeSpent = t.minutes;
        QList<ParticipantBreakdown> breakdown;
        // The percentage lands in the member that JSON calls "time_spent". In regrouped metrics a
        // participant's value is therefore a percentage, while the topic's own timeSpent is in
        // minutes.
        for (const auto& [participant, percent] : t.shares)
            breakdown.push_back(ParticipantBreakdown{participant, percent});
        m.breakdown = breakdown;
        out.push_back(std::move(m));
    }
    // Longest topic first. The sort is stable, so topics with equal minutes keep their order of
    // first appearance.
    std::stable_sort(out.begin(), out.end(), [](const ParticipationMetric& a, const ParticipationMetric& b) {
        return a.timeSpent.value_or(0) > b.timeSpent.value_or(0);
    });
    return out;
}

// Judges the whole list by its first element, and either key is enough. The list must not be
// empty, since front() needs an element; the caller checks this.
bool isParticipantCentric(const Json& list) {
    const Json& first = list.front();
    return first.is_object() && (first.contains("participant") || first.contains("speaking_time_minutes"));
}

}  // namespace

// ---- sub-records -----------------------------------------------------------------------------

ActionItem ActionItem::read(const JsonReader& r) {
    ActionItem a;
    a.title = r.optText("title");
    a.description = r.optText("description");
    a.deadline = r.optText("deadline");
    a.owner = r.optText("owner");
    a.isClear = r.optBool("is_clear");
    return a;
}

Json ActionItem::toJson() const {
    return JsonWriter()
        .put("title", title)
        .put("description", description)
        .put("deadline", deadline)
        .put("owner", owner)
        .put("is_clear", isClear)
        .take();
}

Decision Decision::read(const JsonReader& r) {
    Decision d;
    d.title = r.optText("title");
    d.description = r.optText("description");
    d.type = r.optText("type");
    return d;
}

Json Decision::toJson() const {
    return JsonWriter().put("title", title).put("description", description).put("type", type).take();
}

Takeaway Takeaway::read(const JsonReader& r) {
    return Takeaway{r.optText("title"), r.optText("description")};
}

Json Takeaway::toJson() const {
    return JsonWriter().put("title", title).put("description", description).take();
}

FlashSummary FlashSummary::read(const JsonReader& r) {
    return FlashSummary{r.optText("title"), r.optText("description")};
}

Json FlashSummary::toJson() const {
    return JsonWriter().put("title", title).put("description", description).take();
}

MeetingMinute MeetingMinute::read(const JsonReader& r) {
    return MeetingMinute{r.optText("title"), r.optText("description")};
}

Json MeetingMinute::toJson() const {
    return JsonWriter().put("title", title).put("description", description).take();
}

Summaries Summaries::read(const JsonReader& r) {
    Summaries s;
    s.flash = r.optObjects("flash", &FlashSummary::read);
    s.minutes = r.optObjects("minutes", &MeetingMinute::read);
    return s;
}

Json Summaries::toJson() const {
    // An absent list is left out here, whereas the text members of the sub-records above are
    // written as null.
    return JsonWriter().put("flash", flash, Nulls::Omit).put("minutes", minutes, Nulls::Omit).take();
}

SentimentEntry SentimentEntry::read(const JsonReader& r) {
    SentimentEntry s;
    s.timeStart = r.optText("time_start");
    s.timeEnd = r.optText("time_end");
    // Accepts a plain number or the wrapped form, but toJson writes the plain number, so the
    // wrapper does not survive a round trip.
    s.score = optScore(r, "score");
    s.reason = r.optText("reason");
    return s;
}

Json SentimentEntry::toJson() const {
    return JsonWriter()
        .put("time_start", timeStart)
        .put("time_end", timeEnd)
        .put("score", score)
        .put("reason", reason)
        .take();
}

InterruptionEntry InterruptionEntry::read(const JsonReader& r) {
    InterruptionEntry e;
    // "timestamp" is consulted only when there is no "time_start", and only that fallback is
    // rewritten to the "T" form.
    if (r.has("time_start"))
        e.timeStart = r.optText("time_start");
    else if (auto stamp = r.optText("timestamp"))
        e.timeStart = timestampAsIso(*stamp);
    e.timeEnd = r.optText("time_end");
    e.speaker = r.optText("speaker");
    // Falls back to the speaker, so an entry that names only "speaker" carries the same person in
    // both members.
    e.interruptedBy = r.optText({"interrupted_by", "speaker"});
    e.reason = r.optText({"reason", "description"});
    return e;
}

Json InterruptionEntry::toJson() const {
    // Writes the settled names: an entry that arrived with "timestamp" and "description" leaves
    // with "time_start" and "reason".
    return JsonWriter()
        .put("time_start", timeStart)
        .put("time_end", timeEnd)
        .put("speaker", speaker)
        .put("interrupted_by", interruptedBy)
        .put("reason", reason)
        .take();
}

Pulse Pulse::read(const JsonReader& r) {
    Pulse p;
    p.sentiment = r.optObjects("sentiment", &SentimentEntry::read);
    p.interruptions = r.optObjects("interruptions", &InterruptionEntry::read);
    return p;
}

Json Pulse::toJson() const {
    return JsonWriter()
        .put("sentiment", sentiment, Nulls::Omit)
        .put("interruptions", interruptions, Nulls::Omit)
        .take();
}

ParticipantBreakdown ParticipantBreakdown::read(const JsonReader& r) {
    return ParticipantBreakdown{r.optText("participant"), r.optDouble("time_spent")};
}

Json ParticipantBreakdown::toJson() const {
    return JsonWriter().put("participant", participant).put("time_spent", timeSpent).take();
}

ParticipationMetric ParticipationMetric::read(const JsonReader& r) {
    // Reads metrics already grouped by topic. They keep their own figures and are not sorted,
    // unlike those built by transformParticipantCentricMetrics().
    ParticipationMetric m;
    m.title = r.optText("title");
    m.timeSpent = r.optDouble("time_spent");
    m.breakdown = r.optObjects("breakdown", &ParticipantBreakdown::read);
    return m;
}

Json ParticipationMetric::toJson() const {
    return JsonWriter()
        .put("title", title)
        .put("time_spent", timeSpent)
        .put("breakdown", breakdown, Nulls::Omit)
        .take();
}

// ---- the record ------------------------------------------------------------------------------

bool ComprehensiveInsights::isRecordingType(const std::optional<QString>& meetingType) {
    // Case is ignored, so "Audio_Upload" matches. An absent type becomes an empty string and
    // counts as no recording.
    const QString t = meetingType.value_or(QString()).toLower();
    return t == u"audio_upload" || t == u"audio_stream";
}

ComprehensiveInsights ComprehensiveInsights::read(const JsonReader& j) {
    ComprehensiveInsights c;

    // Identifier: "_id" or "id", plain or {"$oid": x} / {"id": x}. Never fails the read.
    try {
        if (auto v = j.value({"_id", "id"})) {
            if (v->json().is_object()) {
                const JsonReader o = v->object();
                // {"$oid": "a1"} gives "a1". An object with neither key leaves the id empty,
                // without trying the other top-level key.
                c.id = textFormOf(o.value({"$oid", "id"}));
            } else {
                c.id = v->textForm();
            }
        }
    } catch (const wire::WireError&) {
        // Retries "id" alone, so that an unreadable "_id" does not hide a usable "id".
        c.id = j.anyText("id");
    }

    c.meetingId = j.optText("meeting_id");
    c.sessionId = j.optText("session_id");
    c.userId = j.optText("user_id");
    c.eventId = j.optText("event_id");
    c.createdAt = j.optText("created_at");

    const std::optional<JsonReader> nested = j.optObject("insights");
    c.updatedAt = j.optText("updated_at");
    // For the update time and the meeting type the top level wins, and the nested object only
    // fills a gap.
    if (!c.updatedAt && nested) c.updatedAt = nested->optText("updated_at");
    c.meetingType = j.optText("meeting_type");
    if (!c.meetingType && nested) c.meetingType = nested->optText("meeting_type");

    try {
        std::optional<QString> status;
        // Here the nested value wins, the reverse of the two fields above. If reading it throws,
        // the top-level status is not tried and the status stays empty.
        if (nested) status = nested->anyText("status");
        if (!status) status = j.anyText("status");
        c.status = status;
    } catch (const wire::WireError&) {
        c.status.reset();
    }

    // From here on this is the analysis object: the nested one when present, otherwise the whole
    // answer.
    const JsonReader a = nested ? *nested : j;

    try {
        auto numberOrNone = [&](const char* key) -> std::optional<double> {
            // The lookup settles on one value before its kind is checked, so a nested text hides a
            // top-level number and the result is empty.
            auto v = analysisOrTop(a, j, key);
            if (!v || !v->json().is_number()) return std::nullopt;
            return v->number();
        };
        c.overallCoverage = numberOrNone("overall_coverage");
        c.overtimePercent = numberOrNone("overtime_percent");
    } catch (const wire::WireError&) {
        // The two figures share one try block, so an error in either clears both.
        c.overallCoverage.reset();
        c.overtimePercent.reset();
    }

    try {
        auto v = analysisOrTop(a, j, "keywords");
        if (v && v->json().is_array()) {
            // Collected in a local list and assigned once complete. Elements of other kinds are
            // kept in their text form, and a "keywords" value that is not a list is ignored.
            QStringList words;
            for (const Json& e : v->json()) words << wire::jsonTextForm(e);
            c.keywords = words;
        }
    } catch (const wire::WireError&) {
        c.keywords.reset();
    }

    c.model = textFormOf(analysisOrTop(a, j, "model"));

    if (a.has("overall_score")) {
        c.overallScore = optScore(a, "overall_score");
    } else if (auto overall = j.optObject("overall")) {
        c.overallScore = overall->optDouble("score");
    }
    // Drops the score whichever branch supplied it, so it has to stay after both; the meeting type
    // has been filled in by then.
    if (c.isRecording()) c.overallScore.reset();

    // A reason object may carry the analysis's own explanation under "insights"; a plain-text
    // "reason" is not the overall reason.
    try {
        auto reason = analysisOrTop(a, j, "reason");
        if (reason && reason->json().is_object()) c.overallReason = reason->object().anyText("insights");
    } catch (const wire::WireError&) {
        c.overallReason.reset();
    }
    // The order of preference is the reason object's "insights", then "overall_reason", then the
    // "reason" inside "overall". The score was chosen separately, so the two may come from
    // different places.
    if (!c.overallReason) {
        if (a.has("overall_reason"))
            c.overallReason = a.optText("overall_reason");
        else if (auto overall = j.optObject("overall"))
            c.overallReason = overall->optText("reason");
    }

    // These lists and the summaries come from the analysis object alone: with a nested object
    // present, top-level ones are ignored. No try block surrounds them, so an error in one element
    // fails the read.
    c.actionItems = a.optObjects("action_items", &ActionItem::read);
    c.decisions = a.optObjects("decisions", &Decision::read);
    c.takeaways = a.optObjects("takeaways", &Takeaway::read);

    if (auto s = a.optObject("summaries")) c.summaries = Summaries::read(*s);

    // Unlike the summaries, the pulse falls back to the top level when the analysis object has
    // none.
    if (auto p = a.optObject("pulse"))
        c.pulse = Pulse::read(*p);
    else if (auto p2 = j.optObject("pulse"))
        c.pulse = Pulse::read(*p2);

    // A value that is not a list, or an empty list, leaves the metrics unset; the emptiness check
    // also guards the front() call in isParticipantCentric().
    if (auto metrics = analysisOrTop(a, j, "participation_metrics");
        metrics && metrics->json().is_array() && !metrics->json().empty()) {
        if (isParticipantCentric(metrics->json()))
            c.participationMetrics = transformParticipantCentricMetrics(*metrics);
        else
            c.participationMetrics = metrics->objects(&ParticipationMetric::read);
    }

    return c;
}

Json ComprehensiveInsights::toJson() const {
    // Writes everything at the top level, without an "insights" wrapper, under keys that read()
    // also looks up there. Regrouped metrics go out by topic, with neither key that
    // isParticipantCentric() looks for, so reading them again does not regroup them.
    return JsonWriter()
        .put("id", id)
        .put("meeting_id", meetingId)
        .put("session_id", sessionId)
        .put("user_id", userId)
        .put("event_id", eventId)
        .put("created_at", createdAt)
        .put("meeting_type", meetingType)
        .put("status", status)
        .put("overall_score", overallScore)
        .put("overall_reason", overallReason)
        .put("action_items", actionItems, Nulls::Omit)
        .put("decisions", decisions, Nulls::Omit)
        .put("takeaways", takeaways, Nulls::Omit)
        .put("summaries", summaries, Nulls::Omit)
        .put("pulse", pulse, Nulls::Omit)
        .put("participation_metrics", participationMetrics, Nulls::Omit)
        .put("overall_coverage", overallCoverage)
        .put("overtime_percent", overtimePercent)
        .put("keywords", keywords, Nulls::Omit)
        .put("model", model)
        .put("updated_at", updatedAt)
        .take();
}

}  // namespace mirel
