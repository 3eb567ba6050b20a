/*
 * Reads a meeting's insights, writes them back and derives the lists and figures a screen shows.
 * Metrics, insights and their evidence are read strictly, with required fields, while sections are
 * read leniently and skip elements that are not objects. The views are computed from the stored
 * fields on each call and cache nothing. They share one id comparison, which ignores case and
 * outer spaces, and the ancillary ids decide which insights leave the markdown and list views for
 * a view of their own.
 */
#include "ground/records/new_insights.h"

#include "ground/utils/iso_date_time.h"
#include "ground/wire/writer.h"

#include <QHash>
#include <QLocale>

#include <functional>

namespace mirel {

using wire::JsonReader;
using wire::JsonValue;
using wire::JsonWriter;

QString label(InsightConfidenceLevel level) {
    switch (level) {
    case InsightConfidenceLevel::high: return QStringLiteral("High confidence");
    case InsightConfidenceLevel::medium: return QStringLiteral("Medium confidence");
    case InsightConfidenceLevel::low: return QStringLiteral("Low confidence");
    }
    // Reached only by a value outside the enumerators; it matches the medium fallback of
    // confidenceLevel.
    return QStringLiteral("Medium confidence");
}

// ---- value classes ---------------------------------------------------------------------------

MeetingInsightContentItem MeetingInsightContentItem::read(const JsonReader& r) {
    MeetingInsightContentItem c;
    c.text = r.requiredText("text");
    // The attributes stay raw JSON. listSections looks up owner, due date, evidence and the like
    // in them later, so unexpected keys do no harm here.
    if (auto attributes = r.optObject("attributes")) c.attributes = attributes->json();
    return c;
}

MeetingInsightEvidence MeetingInsightEvidence::read(const JsonReader& r) {
    MeetingInsightEvidence e;
    e.text = r.requiredText("text");
    // A fractional segment is cut, not rounded: 12.9 becomes 12.
    e.segment = r.required("segment", &JsonValue::truncatedInteger);
    return e;
}

// Medium is the answer for a missing confidence, a missing level and an unrecognised text alike,
// so callers cannot tell these from a real "medium". Case and outer spaces are ignored: " HIGH "
// is high.
InsightConfidenceLevel MeetingInsightSummary::confidenceLevel() const {
    const QString level = (confidence ? confidence->level : std::nullopt).value_or(QString()).trimmed().toLower();
    if (level == u"high") return InsightConfidenceLevel::high;
    if (level == u"low") return InsightConfidenceLevel::low;
    return InsightConfidenceLevel::medium;
}

MeetingInsightMetric MeetingInsightMetric::read(const JsonReader& r) {
    MeetingInsightMetric m;
    m.id = r.requiredText("id");
    m.label = r.requiredText("label");
    m.value = r.required("value", &JsonValue::truncatedInteger);
    return m;
}

MeetingInsightItem MeetingInsightItem::read(const JsonReader& r) {
    MeetingInsightItem i;
    i.id = r.requiredText("id");
    i.title = r.requiredText("title");
    i.contentType = r.requiredText("contentType");
    i.content = r.objects("content", &MeetingInsightContentItem::read);
    i.evidence = r.objects("evidence", &MeetingInsightEvidence::read);
    return i;
}

// The comparison is exact, including case, and contentType is stored as it was received.
// "Text/Markdown" is therefore unknown, and such an item appears in neither markdownSections nor
// listSections.
InsightContentType MeetingInsightItem::contentTypeEnum() const {
    if (contentType == u"text/markdown") return InsightContentType::markdown;
    if (contentType == u"application/vnd.list") return InsightContentType::list;
    return InsightContentType::unknown;
}

// Blank pieces are skipped so that they leave no extra gaps. The empty line between the others
// makes each start a new Markdown paragraph; their own spacing is kept.
QString MeetingInsightItem::contentAsMarkdown() const {
    QStringList parts;
    for (const auto& c : content)
        if (!c.text.trimmed().isEmpty()) parts << c.text;
    return parts.join(QStringLiteral("\n\n"));
}

// ---- sections --------------------------------------------------------------------------------

namespace {

// Each object element of a list, read by f; other elements and non-list values give nothing.
template <class T, class F>
QList<T> objectElements(const std::optional<JsonValue>& value, F&& f) {
    QList<T> out;
    if (!value || !value->json().is_array()) return out;
    std::size_t i = 0;
    for (const Json& e : value->json()) {
        // The index advances for skipped elements too, so a path names the position in the
        // original list. In [{...}, 5, {...}] the second object is read with index 2, not 1. Only
        // the kind of the element is forgiven: a failure inside f is not caught here.
        const std::string path = wire::indexPath(value->path(), i++);
        if (e.is_object()) out.push_back(f(JsonReader(e, path)));
    }
    return out;
}

QString trimmedText(const JsonReader& r, const char* key) { return r.text(key).trimmed(); }

}  // namespace

MeetingInsightSectionEvidence MeetingInsightSectionEvidence::read(const JsonReader& r) {
    return MeetingInsightSectionEvidence{trimmedText(r, "speaker"), trimmedText(r, "timestamp"),
                                         trimmedText(r, "content")};
}

Json MeetingInsightSectionEvidence::toJson() const {
    return JsonWriter().put("speaker", speaker).put("timestamp", timestamp).put("content", content).take();
}

MeetingInsightSectionItem MeetingInsightSectionItem::read(const JsonReader& r) {
    MeetingInsightSectionItem item;
    if (auto badges = r.value("badges"); badges && badges->json().is_object()) {
        // Turns the badges object into name and value pairs, dropping a pair when either side is
        // null or blank after trimming. {" Impact ": "High", "Owner": null} gives the single badge
        // Impact with High.
        for (auto it = badges->json().begin(); it != badges->json().end(); ++it) {
            const QString name = QString::fromStdString(it.key()).trimmed();
            const QString value = it->is_null() ? QString() : wire::jsonTextForm(*it).trimmed();
            if (!name.isEmpty() && !value.isEmpty()) item.badges.push_back({name, value});
        }
    }
    item.evidence = objectElements<MeetingInsightSectionEvidence>(r.value("evidence"), &MeetingInsightSectionEvidence::read);
    item.title = trimmedText(r, "title");
    item.description = trimmedText(r, "description");
    return item;
}

Json MeetingInsightSectionItem::toJson() const {
    Json badgeObject = Json::object();
    // Names are keys again here, so badges that share a name collapse into one and the last value
    // stays. That can happen after reading, since "Impact" and " Impact" are different keys but
    // trim to the same name.
    for (const auto& [name, value] : badges) badgeObject[name.toStdString()] = value.toStdString();
    return JsonWriter()
        .put("title", title)
        .put("description", description)
        .put("badges", badgeObject)
        .put("evidence", evidence)
        .take();
}

MeetingInsightSection MeetingInsightSection::read(const JsonReader& r) {
    MeetingInsightSection s;
    s.items = objectElements<MeetingInsightSectionItem>(r.value("items"), &MeetingInsightSectionItem::read);
    s.id = trimmedText(r, "id");
    s.title = trimmedText(r, "title");
    return s;
}

Json MeetingInsightSection::toJson() const {
    return JsonWriter().put("id", id).put("title", title).put("items", items).take();
}

QList<MeetingInsightSection> meetingInsightSectionsFromJson(const JsonValue& value) {
    // Wrapped in an optional only to fit objectElements. A value that is not an array gives an
    // empty list.
    return objectElements<MeetingInsightSection>(std::optional<JsonValue>(value), &MeetingInsightSection::read);
}

QList<MeetingInsightSection> meetingInsightSectionsFromJson(const Json& value) {
    // "$" stands for the root, so paths of the sections are built from there when no enclosing
    // reader supplies one.
    return meetingInsightSectionsFromJson(JsonValue(value, "$"));
}

Json meetingInsightSectionsToJson(const QList<MeetingInsightSection>& sections) {
    return wire::toWire(sections);
}

// ---- the record ------------------------------------------------------------------------------

FormattedNewInsightsResponse FormattedNewInsightsResponse::read(const JsonReader& r) {
    FormattedNewInsightsResponse f;
    // The meeting must be present as an object, or the whole read fails. On a record built in
    // another way the pointer may still be null, which is why the writer and the views test it.
    f.meetingData = CalendarMeetingDo::read(r.requiredObject("meetingData"));
    f.insightMetrics = r.objects("insightMetrics", &MeetingInsightMetric::read);
    if (auto s = r.optObject("summary")) f.summary = MeetingInsightSummary::read(*s);
    f.insights = r.objects("insights", &MeetingInsightItem::read);
    f.ancillaryInsights = r.textList("ancillaryInsights");
    if (auto framing = r.optObject("framing")) f.framing = framing->json();
    f.isV3 = r.boolean("is_v3", false);
    f.executiveBrief = r.textList("executiveBrief");
    f.narrative = r.text("narrative");
    // Goes through value and not a typed list call, so a "sections" of the wrong kind leaves the
    // list empty and does not fail the record.
    if (auto sections = r.value("sections")) f.sections = meetingInsightSectionsFromJson(*sections);
    if (auto edited = r.optObject("lastEditedBy")) f.lastEditedBy = edited->json();
    return f;
}

// userName is used only for the meeting, which is written in its local-save form; the other fields
// do not depend on it. A record without a meeting writes null under "meetingData".
Json FormattedNewInsightsResponse::toJson(const std::optional<QString>& userName) const {
    return JsonWriter()
        .put("meetingData", meetingData ? meetingData->toJsonToSaveLocally(userName) : Json(nullptr))
        .put("insightMetrics", insightMetrics)
        .put("summary", summary)
        .put("insights", insights)
        .put("ancillaryInsights", ancillaryInsights)
        .put("framing", framing)
        .put("is_v3", isV3)
        .put("executiveBrief", executiveBrief)
        .put("narrative", narrative)
        .put("sections", meetingInsightSectionsToJson(sections))
        .put("lastEditedBy", lastEditedBy)
        .take();
}

size_t qHash(const FormattedNewInsightsResponse& v, size_t seed) noexcept {
    using wire::hashCombine;
    using wire::valueHash;
    size_t h = hashCombine(seed, qHash(QLatin1String("FormattedNewInsightsResponse")));
    // The meeting is hashed by address, not by content. Two records read separately from the same
    // JSON hold different pointers and so will normally hash differently. Equality has to compare
    // the meeting by identity as well, because equal records must have equal hashes.
    h = hashCombine(h, std::hash<const void*>{}(v.meetingData.get()));
    h = valueHash(v.insightMetrics, h);
    h = valueHash(v.summary, h);
    h = valueHash(v.insights, h);
    h = valueHash(v.ancillaryInsights, h);
    h = valueHash(v.framing, h);
    h = valueHash(v.isV3, h);
    h = valueHash(v.executiveBrief, h);
    h = valueHash(v.narrative, h);
    // Sections enter the hash through their written JSON, so a field added to them counts only
    // once toJson writes it.
    h = hashCombine(h, std::hash<Json>{}(meetingInsightSectionsToJson(v.sections)));
    h = valueHash(v.lastEditedBy, h);
    return h;
}

QString FormattedNewInsightsResponse::toString() const {
    using wire::valueText;
    // Gives only the number of items, which keeps the text short. The three-argument arg fills all
    // places in one pass, so a "%2" inside an id is printed as it stands and not replaced by the
    // title.
    auto sectionText = [](const MeetingInsightSection& s) {
        return QStringLiteral("MeetingInsightSection(id: %1, title: %2, items: %3)")
            .arg(s.id, s.title, QString::number(s.items.size()));
    };
    QStringList sectionParts;
    for (const auto& s : sections) sectionParts << sectionText(s);
    // Only the id of the meeting is printed, so its other details stay out of this text.
    const QString meeting = meetingData
        ? QStringLiteral("CalendarMeetingDo(id: %1)").arg(meetingData->id.value_or(QStringLiteral("null")))
        : QStringLiteral("null");
    return QStringLiteral("FormattedNewInsightsResponse(meetingData: ") + meeting +
           QStringLiteral(", insightMetrics: ") + valueText(insightMetrics) +
           QStringLiteral(", summary: ") + valueText(summary) +
           QStringLiteral(", insights: ") + valueText(insights) +
           QStringLiteral(", ancillaryInsights: ") + valueText(ancillaryInsights) +
           QStringLiteral(", framing: ") + valueText(framing) +
           QStringLiteral(", isV3: ") + valueText(isV3) +
           QStringLiteral(", executiveBrief: ") + valueText(executiveBrief) +
           QStringLiteral(", narrative: ") + narrative +
           QStringLiteral(", sections: [") + sectionParts.join(QStringLiteral(", ")) + u']' +
           QStringLiteral(", lastEditedBy: ") + valueText(lastEditedBy) + u')';
}

// ---- views -----------------------------------------------------------------------------------

namespace {

// Both sides of an id comparison must pass through this, or " Risks " in the ancillary list would
// no longer match an insight called "risks".
QString normalisedId(const QString& id) { return id.trimmed().toLower(); }

bool isBlank(const QString& s) { return s.trimmed().isEmpty(); }

// The trimmed text form of a JSON value; none when absent, null or blank.
std::optional<QString> attributeText(const Json& attributes, const char* key) {
    if (!attributes.is_object()) return std::nullopt;
    auto it = attributes.find(key);
    if (it == attributes.end() || it->is_null()) return std::nullopt;
    const QString t = wire::jsonTextForm(*it).trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

// Keys are tried in the order given and blank values are passed over. With the keys due and
// deadline, {"due": " ", "deadline": "Friday"} gives "Friday".
std::optional<QString> firstAttribute(const Json& attributes, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        if (auto v = attributeText(attributes, key)) return v;
    return std::nullopt;
}

// Unlike attributeText, gives empty text and not none when there is nothing to show. The caller
// must have checked that it passes an object.
QString textFormOrEmpty(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return QString();
    return wire::jsonTextForm(*it).trimmed();
}

QList<InsightEvidenceLine> evidenceLines(const Json& attributes) {
    QList<InsightEvidenceLine> lines;
    if (!attributes.is_object()) return lines;
    auto it = attributes.find("evidence");
    if (it == attributes.end() || !it->is_array()) return lines;
    for (const Json& e : *it) {
        if (!e.is_object()) continue;
        const QString quote = textFormOrEmpty(e, "content");
        // A line needs a quote to be shown; speaker and timestamp may be empty.
        if (quote.isEmpty()) continue;
        lines.push_back({textFormOrEmpty(e, "speaker"), textFormOrEmpty(e, "timestamp"), quote});
    }
    return lines;
}

}  // namespace

QSet<QString> FormattedNewInsightsResponse::ancillaryInsightIds() const {
    QSet<QString> ids;
    // The set serves membership tests only. It loses the order and the repeats of the list, so
    // ancillaryInsightSections walks the list itself for its output.
    for (const QString& id : ancillaryInsights) ids.insert(normalisedId(id));
    return ids;
}

bool FormattedNewInsightsResponse::useV3Layout() const {
    // Content alone is enough: a record with is_v3 false but one executive brief entry still uses
    // this layout. A narrative of spaces does not count.
    return isV3 || !sections.isEmpty() || !executiveBrief.isEmpty() || !isBlank(narrative);
}

QList<InsightMarkdownSection> FormattedNewInsightsResponse::markdownSections() const {
    const QSet<QString> ids = ancillaryInsightIds();
    QList<InsightMarkdownSection> out;
    for (const auto& item : insights) {
        // Ancillary insights are left out here because ancillaryInsightSections returns them;
        // without this test they would be shown twice.
        if (ids.contains(normalisedId(item.id))) continue;
        if (item.contentType != u"text/markdown") continue;
        const QString title = item.title.trimmed();
        const QString markdown = item.contentAsMarkdown().trimmed();
        // The title and text are trimmed for display, but the id is passed on as received.
        if (!title.isEmpty() && !markdown.isEmpty()) out.push_back({item.id, title, markdown});
    }
    return out;
}

QList<InsightListSection> FormattedNewInsightsResponse::listSections() const {
    const QSet<QString> ids = ancillaryInsightIds();
    QList<InsightListSection> out;
    for (const auto& item : insights) {
        if (ids.contains(normalisedId(item.id))) continue;
        if (item.contentTypeEnum() != InsightContentType::list) continue;
        // A cheap early exit. Content may still turn out to hold nothing but blank texts, which
        // the test on rows below catches.
        if (item.titleTrimmed().isEmpty() || item.content.isEmpty()) continue;

        QList<InsightListItemData> rows;
        for (const auto& c : item.content) {
            const QString text = c.text.trimmed();
            if (text.isEmpty()) continue;
            InsightListItemData row;
            row.text = text;
            row.evidence = evidenceLines(c.attributes);
            // The order of the keys is the order of preference: a named owner comes before the
            // person who decided, and that one before the person who has to answer.
            row.owner = firstAttribute(c.attributes, {"owner", "decided_by", "needs_answer_from"});
            row.due = firstAttribute(c.attributes, {"due", "deadline"});
            row.description = firstAttribute(c.attributes, {"description", "rationale"});
            row.severity = attributeText(c.attributes, "severity");
            row.confidence = attributeText(c.attributes, "confidence");
            rows.push_back(std::move(row));
        }
        // Keeps a heading without rows from reaching the screen.
        if (rows.isEmpty()) continue;

        QStringList quotes;
        // This is the evidence of the insight as a whole, joined into one summary. The evidence of
        // a single row comes from that row's attributes instead.
        for (const auto& e : item.evidence)
            if (!isBlank(e.text)) quotes << e.text;
        const QString summary = quotes.join(QStringLiteral("\n\n")).trimmed();

        InsightListSection section;
        section.id = item.id;
        section.title = item.titleTrimmed();
        section.items = std::move(rows);
        section.itemType = InsightListSection::itemTypeFromInsightId(item.id);
        if (!summary.isEmpty()) section.evidenceSummary = summary;
        out.push_back(std::move(section));
    }
    return out;
}

TodayItemType InsightListSection::itemTypeFromInsightId(const QString& id) {
    // The tests look for parts of the id and the first match wins, so their order matters:
    // "risk_actions" is an action and "urgent_risks" is a red_flag. An id that matches none
    // becomes a plain insight.
    const QString t = normalisedId(id);
    if (t.contains(u"action")) return TodayItemType::action;
    if (t.contains(u"decision")) return TodayItemType::decision;
    if (t.contains(u"risk") || t.contains(u"red_flag") || t.contains(u"tension")) return TodayItemType::red_flag;
    if (t.contains(u"time_sensitive") || t.contains(u"urgent")) return TodayItemType::time_sensitive;
    if (t.contains(u"theme")) return TodayItemType::theme;
    return TodayItemType::insight;
}

QList<MeetingInsightItem> FormattedNewInsightsResponse::ancillaryInsightSections() const {
    const QSet<QString> ids = ancillaryInsightIds();
    if (ids.isEmpty()) return {};
    // First indexes the wanted insights by normalised id, then follows the ancillary list, so the
    // result has that list's order and not that of insights. With the list b, A, b and the
    // insights a and b the result is b, a, b. An id without an insight is skipped.
    QHash<QString, MeetingInsightItem> byId;
    for (const auto& item : insights) {
        const QString key = normalisedId(item.id);
        if (ids.contains(key)) byId.insert(key, item);  // a later item with the same id wins
    }
    QList<MeetingInsightItem> out;
    for (const QString& id : ancillaryInsights) {
        auto it = byId.constFind(normalisedId(id));
        if (it != byId.constEnd()) out.push_back(*it);
    }
    return out;
}

InsightHeaderMetrics FormattedNewInsightsResponse::headerMetrics() const {
    auto pick = [&](std::initializer_list<const char*> keys) -> qint64 {
        // The metrics form the outer loop, so the first metric that fits any of the keys wins,
        // whatever the order of the keys. With blockers 2 listed before risks 5, the risks figure
        // is 2. The values are not added up, and no match gives 0.
        for (const auto& m : insightMetrics) {
            const QString id = normalisedId(m.id);
            for (const char* key : keys)
                if (id == QLatin1String(key)) return m.value;
        }
        return 0;
    };
    InsightHeaderMetrics h;
    h.actionItems = pick({"action_items"});
    h.risks = pick({"risks", "blockers"});
    h.decisions = pick({"decisions", "scope_decisions"});
    // Empty covers both null and {}. The frame then still counts as provided if the ancillary list
    // names "meeting_frame", even when no insight with that id exists.
    h.frameProvided = !framing.empty();
    if (!h.frameProvided) {
        for (const QString& id : ancillaryInsights)
            if (normalisedId(id) == u"meeting_frame") h.frameProvided = true;
    }
    return h;
}

QString FormattedNewInsightsResponse::tldr() const {
    return summary ? summary->tldrTrimmed() : QString();
}

InsightConfidenceLevel FormattedNewInsightsResponse::confidenceLevel() const {
    // Falls back to the same level that a summary without a confidence gives.
    return summary ? summary->confidenceLevel() : InsightConfidenceLevel::medium;
}

MeetingPlatform FormattedNewInsightsResponse::meetingPlatform() const {
    // Without a link and a type the lookup ends in its missing-link case, so a record with no
    // meeting is reported as a voice note and not as unknown.
    if (!meetingData) return meetingPlatformFrom(std::nullopt, std::nullopt);
    return meetingPlatformFrom(meetingData->meetingLink, meetingData->meetingType);
}

QStringList FormattedNewInsightsResponse::participantEmails() const {
    QStringList out;
    if (!meetingData || !meetingData->attendees) return out;
    // Blank entries are dropped and the rest are returned as they stand, neither trimmed nor
    // checked for being addresses.
    for (const QString& a : *meetingData->attendees)
        if (!isBlank(a)) out << a;
    return out;
}

std::optional<QString> FormattedNewInsightsResponse::formattedMeetingTime() const {
    // A range needs both ends, so a missing or unreadable time on either side gives none and never
    // half a range.
    if (!meetingData || !meetingData->startTime || !meetingData->endTime) return std::nullopt;
    const auto start = parseIsoDateTime(*meetingData->startTime);
    const auto end = parseIsoDateTime(*meetingData->endTime);
    if (!start || !end) return std::nullopt;
    // A fixed locale keeps the month name and AM/PM in English whatever the system language is.
    // The times themselves are converted to the local time zone.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime s = start->toLocalTime();
    const QDateTime e = end->toLocalTime();
    // The date comes from the start alone, as in "05 Mar 2:00 PM – 3:30 PM". A meeting that runs
    // past midnight shows only its first day.
    return english.toString(s, QStringLiteral("dd MMM")) + u' ' + english.toString(s, QStringLiteral("h:mm AP")) +
           QStringLiteral(" \u2013 ") + english.toString(e, QStringLiteral("h:mm AP"));
}

}  // namespace mirel
