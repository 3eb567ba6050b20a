#pragma once
// A meeting's insights in the current layout (`FormattedNewInsightsResponse`) and the ready-made
// views the insights screen draws from it.
//
// The record and its item, content, evidence, summary, confidence and metric records are value
// classes; the titled sections of the newest generation (`MeetingInsightSection` and below) are
// read tolerantly: shapes that do not fit are skipped, only a key of the wrong kind fails.
//
// The views (markdownSections(), listSections(), headerMetrics(), ...) are computed from the
// fields on every call; nothing is cached, so a changed record gives fresh views.

#include "ground/records/calendar_meeting_do.h"
#include "ground/records/meeting_platform.h"
#include "ground/records/today_models.h"
#include "ground/wire/enum_table.h"
#include "ground/wire/json.h"
#include "ground/wire/reader.h"
#include "ground/wire/value_class.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace mirel {

enum class InsightContentType { markdown, list, unknown };
MIREL_ENUM_TABLE(InsightContentType,
    {InsightContentType::markdown, "markdown", "markdown"},
    {InsightContentType::list, "list", "list"},
    {InsightContentType::unknown, "unknown", "unknown"})

enum class InsightConfidenceLevel { high, medium, low };
MIREL_ENUM_TABLE(InsightConfidenceLevel,
    {InsightConfidenceLevel::high, "high", "high"},
    {InsightConfidenceLevel::medium, "medium", "medium"},
    {InsightConfidenceLevel::low, "low", "low"})

// "High confidence", "Medium confidence", "Low confidence".
QString label(InsightConfidenceLevel level);

// ---- value classes ---------------------------------------------------------------------------

struct MeetingInsightContentItem {
    QString text;                      // required
    Json attributes = Json::object();  // details of a list entry: owner, due, evidence, ...

    MIREL_VALUE_CLASS(MeetingInsightContentItem,
        MIREL_FIELD(text, "text"),
        MIREL_FIELD(attributes, "attributes"))
    static MeetingInsightContentItem read(const wire::JsonReader& r);
    static MeetingInsightContentItem fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const { return wire::writeValueClass(*this); }
};

struct MeetingInsightEvidence {
    QString text;      // required
    qint64 segment = 0;  // required; fractions are cut toward zero

    MIREL_VALUE_CLASS(MeetingInsightEvidence,
        MIREL_FIELD(text, "text"),
        MIREL_FIELD(segment, "segment"))
    static MeetingInsightEvidence read(const wire::JsonReader& r);
    static MeetingInsightEvidence fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const { return wire::writeValueClass(*this); }
};

struct MeetingInsightSummaryConfidence {
    std::optional<QString> level;
    std::optional<QString> reason;

    MIREL_VALUE_CLASS(MeetingInsightSummaryConfidence,
        MIREL_FIELD(level, "level"),
        MIREL_FIELD(reason, "reason"))
    MIREL_VALUE_JSON(MeetingInsightSummaryConfidence)
};

struct MeetingInsightSummary {
    std::optional<QString> tldr;
    std::optional<MeetingInsightSummaryConfidence> confidence;

    MIREL_VALUE_CLASS(MeetingInsightSummary,
        MIREL_FIELD(tldr, "tldr"),
        MIREL_FIELD(confidence, "confidence"))
    MIREL_VALUE_JSON(MeetingInsightSummary)

    QString tldrTrimmed() const { return tldr.value_or(QString()).trimmed(); }
    // "high" and "low" (trimmed, any case) as such; everything else, absent included, is medium.
    InsightConfidenceLevel confidenceLevel() const;
};

struct MeetingInsightMetric {
    QString id;     // required
    QString label;  // required
    qint64 value = 0;  // required; fractions are cut toward zero

    MIREL_VALUE_CLASS(MeetingInsightMetric,
        MIREL_FIELD(id, "id"),
        MIREL_FIELD(label, "label"),
        MIREL_FIELD(value, "value"))
    static MeetingInsightMetric read(const wire::JsonReader& r);
    static MeetingInsightMetric fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const { return wire::writeValueClass(*this); }
};

struct MeetingInsightItem {
    QString id;           // required
    QString title;        // required
    QString contentType;  // required: "text/markdown" or "application/vnd.list"
    QList<MeetingInsightContentItem> content;
    QList<MeetingInsightEvidence> evidence;

    MIREL_VALUE_CLASS(MeetingInsightItem,
        MIREL_FIELD(id, "id"),
        MIREL_FIELD(title, "title"),
        MIREL_FIELD(contentType, "contentType"),
        MIREL_FIELD(content, "content"),
        MIREL_FIELD(evidence, "evidence"))
    static MeetingInsightItem read(const wire::JsonReader& r);
    static MeetingInsightItem fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const { return wire::writeValueClass(*this); }

    QString titleTrimmed() const { return title.trimmed(); }
    // Exact, case-sensitive match of contentType; anything else is unknown.
    InsightContentType contentTypeEnum() const;
    // The non-blank content texts, untrimmed, joined by a blank line.
    QString contentAsMarkdown() const;
};

// ---- sections of the newest layout (tolerant) ------------------------------------------------

struct MeetingInsightSectionEvidence {
    QString speaker;
    QString timestamp;
    QString content;

    static MeetingInsightSectionEvidence read(const wire::JsonReader& r);
    static MeetingInsightSectionEvidence fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
    bool operator==(const MeetingInsightSectionEvidence&) const = default;
};

struct MeetingInsightSectionItem {
    QString title;
    QString description;
    QList<std::pair<QString, QString>> badges;  // (name, value) in the answer's order
    QList<MeetingInsightSectionEvidence> evidence;

    static MeetingInsightSectionItem read(const wire::JsonReader& r);
    static MeetingInsightSectionItem fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
    bool operator==(const MeetingInsightSectionItem&) const = default;
};

struct MeetingInsightSection {
    QString id;
    QString title;
    QList<MeetingInsightSectionItem> items;

    static MeetingInsightSection read(const wire::JsonReader& r);
    static MeetingInsightSection fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
    bool operator==(const MeetingInsightSection&) const = default;
};

// Any value: a list gives one section per object element (others skipped); anything else none.
QList<MeetingInsightSection> meetingInsightSectionsFromJson(const wire::JsonValue& value);
QList<MeetingInsightSection> meetingInsightSectionsFromJson(const Json& value);
Json meetingInsightSectionsToJson(const QList<MeetingInsightSection>& sections);

// ---- derived views ---------------------------------------------------------------------------

struct InsightMarkdownSection {
    QString id;  // as received
    QString title;
    QString markdown;
};

struct InsightEvidenceLine {
    QString speaker;
    QString timestamp;
    QString quote;
};

struct InsightListItemData {
    QString text;
    std::optional<QString> owner;
    std::optional<QString> due;
    std::optional<QString> description;
    std::optional<QString> severity;
    std::optional<QString> confidence;
    QList<InsightEvidenceLine> evidence;
};

struct InsightListSection {
    QString id;  // as received
    QString title;
    QList<InsightListItemData> items;
    TodayItemType itemType = TodayItemType::insight;
    std::optional<QString> evidenceSummary;

    // The kind of a list from its insight id, by substring rules in a fixed order.
    static TodayItemType itemTypeFromInsightId(const QString& id);
};

struct InsightHeaderMetrics {
    qint64 actionItems = 0;
    qint64 risks = 0;
    qint64 decisions = 0;
    bool frameProvided = false;
};

// ---- the record ------------------------------------------------------------------------------

class FormattedNewInsightsResponse {
public:
    CalendarMeetingPtr meetingData;  // required; shared with the meeting lists
    QList<MeetingInsightMetric> insightMetrics;
    std::optional<MeetingInsightSummary> summary;
    QList<MeetingInsightItem> insights;
    QList<QString> ancillaryInsights;  // ids of insights shown apart
    Json framing = Json::object();
    bool isV3 = false;
    QList<QString> executiveBrief;
    QString narrative;
    QList<MeetingInsightSection> sections;
    std::optional<Json> lastEditedBy;

    static FormattedNewInsightsResponse read(const wire::JsonReader& r);
    static FormattedNewInsightsResponse fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    // The meeting is written in its local form; `userName` names its bot there.
    Json toJson(const std::optional<QString>& userName = std::nullopt) const;

    // Equal when the meeting is the same object and every other field is equal.
    friend bool operator==(const FormattedNewInsightsResponse&, const FormattedNewInsightsResponse&) = default;
    QString toString() const;

    // Views (computed on every call).
    bool useV3Layout() const;
    QList<InsightMarkdownSection> markdownSections() const;
    QList<InsightListSection> listSections() const;
    QList<MeetingInsightItem> ancillaryInsightSections() const;
    InsightHeaderMetrics headerMetrics() const;
    QString tldr() const;
    bool hasTldr() const { return !tldr().isEmpty(); }
    InsightConfidenceLevel confidenceLevel() const;
    MeetingPlatform meetingPlatform() const;
    QStringList participantEmails() const;
    // "05 Mar 2:05 PM – 3:00 PM" in local time; none without a parsable start and end.
    std::optional<QString> formattedMeetingTime() const;

private:
    QSet<QString> ancillaryInsightIds() const;
};

size_t qHash(const FormattedNewInsightsResponse& v, size_t seed = 0) noexcept;

}  // namespace mirel
