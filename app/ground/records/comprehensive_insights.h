#pragma once
// A meeting's full analysis as the meeting-insights endpoint answers it.
//
// The service sends the same analysis in several shapes: nested under "insights" or at the top
// level, identifiers as {"$oid": ...}, scores as {"$numberDouble": "8.25"}, and participation
// metrics either per topic or per participant. The reader accepts all of them; the writer always
// produces the flat, topic-centric shape.
//
// Every field may be absent. Lists keep absent (nullopt) apart from empty.

#include "ground/wire/json.h"
#include "ground/wire/reader.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace mirel {

struct ActionItem {
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> deadline;
    std::optional<QString> owner;
    std::optional<bool> isClear;

    static ActionItem read(const wire::JsonReader& r);
    static ActionItem fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

struct Decision {
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> type;

    static Decision read(const wire::JsonReader& r);
    static Decision fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

struct Takeaway {
    std::optional<QString> title;
    std::optional<QString> description;

    static Takeaway read(const wire::JsonReader& r);
    static Takeaway fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

struct FlashSummary {
    std::optional<QString> title;
    std::optional<QString> description;

    static FlashSummary read(const wire::JsonReader& r);
    static FlashSummary fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

struct MeetingMinute {
    std::optional<QString> title;
    std::optional<QString> description;

    static MeetingMinute read(const wire::JsonReader& r);
    static MeetingMinute fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

struct Summaries {
    std::optional<QList<FlashSummary>> flash;
    std::optional<QList<MeetingMinute>> minutes;

    static Summaries read(const wire::JsonReader& r);
    static Summaries fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

struct SentimentEntry {
    std::optional<QString> timeStart;
    std::optional<QString> timeEnd;
    std::optional<double> score;
    std::optional<QString> reason;

    static SentimentEntry read(const wire::JsonReader& r);
    static SentimentEntry fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

struct InterruptionEntry {
    std::optional<QString> timeStart;
    std::optional<QString> timeEnd;
    std::optional<QString> speaker;
    std::optional<QString> interruptedBy;
    std::optional<QString> reason;

    static InterruptionEntry read(const wire::JsonReader& r);
    static InterruptionEntry fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

struct Pulse {
    std::optional<QList<SentimentEntry>> sentiment;
    std::optional<QList<InterruptionEntry>> interruptions;

    static Pulse read(const wire::JsonReader& r);
    static Pulse fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

struct ParticipantBreakdown {
    std::optional<QString> participant;
    std::optional<double> timeSpent;

    static ParticipantBreakdown read(const wire::JsonReader& r);
    static ParticipantBreakdown fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

// One topic: minutes spent on it in total, and each participant's share of their own speaking
// time spent on it (a percentage).
struct ParticipationMetric {
    std::optional<QString> title;
    std::optional<double> timeSpent;
    std::optional<QList<ParticipantBreakdown>> breakdown;

    static ParticipationMetric read(const wire::JsonReader& r);
    static ParticipationMetric fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

class ComprehensiveInsights {
public:
    std::optional<QString> id;
    std::optional<QString> meetingId;
    std::optional<QString> sessionId;
    std::optional<QString> userId;
    std::optional<QString> eventId;
    std::optional<QString> createdAt;
    std::optional<QString> meetingType;
    std::optional<QString> status;
    std::optional<double> overallScore;
    std::optional<QString> overallReason;
    std::optional<QList<ActionItem>> actionItems;
    std::optional<QList<Decision>> decisions;
    std::optional<QList<Takeaway>> takeaways;
    std::optional<Summaries> summaries;
    std::optional<Pulse> pulse;
    std::optional<QList<ParticipationMetric>> participationMetrics;
    std::optional<double> overallCoverage;
    std::optional<double> overtimePercent;
    std::optional<QStringList> keywords;
    std::optional<QString> model;
    std::optional<QString> updatedAt;

    static ComprehensiveInsights read(const wire::JsonReader& r);
    static ComprehensiveInsights fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;

    // Uploaded and streamed recordings (as opposed to calendar meetings) carry no overall score.
    bool isRecording() const { return isRecordingType(meetingType); }
    static bool isRecordingType(const std::optional<QString>& meetingType);
};

}  // namespace mirel
