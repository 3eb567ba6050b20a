#pragma once
// The today view's records: the day's dashboard with its momentum bar, one item in detail, the
// week's momentum, and the momentum card's display data.

#include "ground/records/today_item_type.h"
#include "ground/wire/enum_table.h"
#include "ground/wire/json.h"
#include "ground/wire/reader.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace mirel {

enum class MomentumStatus { at_risk, dropping, stable, rising, surge };
MIREL_ENUM_TABLE(MomentumStatus,
    {MomentumStatus::at_risk, "at_risk", "at_risk"},
    {MomentumStatus::dropping, "dropping", "dropping"},
    {MomentumStatus::stable, "stable", "stable"},
    {MomentumStatus::rising, "rising", "rising"},
    {MomentumStatus::surge, "surge", "surge"})

// Lenient item type: trimmed and lower-cased; anything unknown (or missing) is an action. A value
// that is not text fails at its path.
TodayItemType readTodayItemType(const wire::JsonReader& r, const char* key = "type");

struct MomentumBar {
    std::optional<qint64> percentage;
    std::optional<MomentumStatus> status;  // exact wire text only; anything else is absent
    std::optional<QString> evidence;

    static MomentumBar read(const wire::JsonReader& r);
    static MomentumBar fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

struct TodayDashboardItem {
    TodayItemType type = TodayItemType::action;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> category;
    std::optional<QString> meetingId;
    std::optional<QString> confidence;
    std::optional<QString> itemUuid;  // sent back when the item's status is reported

    static TodayDashboardItem read(const wire::JsonReader& r);
    static TodayDashboardItem fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

struct TodayDashboardResponse {
    std::optional<MomentumBar> momentumBar;
    QList<TodayDashboardItem> yourNext;
    QList<TodayDashboardItem> dependencies;
    QList<TodayDashboardItem> watch;
    QList<TodayDashboardItem> cosNoticed;  // "cos_noticed"

    static TodayDashboardResponse read(const wire::JsonReader& r);
    static TodayDashboardResponse fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

struct MomentumDetailsResponse {
    std::optional<MomentumBar> momentumBar;
    std::optional<QString> keyFocusArea;
    std::optional<QString> keyTopicsDiscussed;
    std::optional<qint64> totalMeetings;
    std::optional<QString> weekStart;
    std::optional<QString> weekEnd;

    static MomentumDetailsResponse read(const wire::JsonReader& r);
    static MomentumDetailsResponse fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

struct TodayDashboardDetailsMeeting {
    QString id;
    QString title;

    static TodayDashboardDetailsMeeting read(const wire::JsonReader& r);
    static TodayDashboardDetailsMeeting fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

struct TodayDashboardDetailsResponse {
    TodayItemType type = TodayItemType::action;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> category;
    std::optional<QString> confidence;
    std::optional<QString> itemUuid;
    std::optional<QStringList> reasonList;
    std::optional<QList<TodayDashboardDetailsMeeting>> meetings;
    std::optional<qint64> meetingsCount;

    static TodayDashboardDetailsResponse read(const wire::JsonReader& r);
    static TodayDashboardDetailsResponse fromJson(const Json& j) { return read(wire::JsonReader(j)); }
    Json toJson() const;
};

// Display data of the momentum card. The icon is a symbolic name that the UI kit maps to an
// icon: "warning", "trending_down", "trending_flat", "trending_up", "rocket_launch".
struct SurgeCardData {
    double fill = 0.5;  // 0.0 .. 1.0
    QString label;
    QString subtitle;
    QColor color;
    QString icon;

    // None when the bar or its status is absent.
    static std::optional<SurgeCardData> fromMomentumBar(const std::optional<MomentumBar>& bar);
};

}  // namespace mirel
