/*
 * Converts the today view's JSON into plain records and back, and derives the momentum card's
 * display values from the momentum bar. Each read pulls its keys through a JsonReader and hands
 * nested objects to their own record's read, while each toJson puts the same keys back through a
 * JsonWriter. Dashboard items and the detail record share one lenient lookup for the item type. A
 * key changed in a read must be changed in the matching toJson too, or the record no longer
 * survives a round trip.
 */
#include "ground/records/today_models.h"

#include "ground/wire/writer.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace mirel {

// Searches the enum's wire names one by one. Only the incoming text is lower-cased, so a wire name
// containing capitals would never match.
TodayItemType readTodayItemType(const wire::JsonReader& r, const char* key) {
    const QString text = r.text(key).toLower().trimmed();
    for (TodayItemType t : wire::enumValues<TodayItemType>())
        if (wire::enumWire(t) == text) return t;
    // The unmatched text is not kept, so toJson later writes such an item as an action.
    return TodayItemType::action;
}

// Nothing here is checked for presence. A bar whose status is not recognised keeps its percentage
// and evidence, but fromMomentumBar then makes no card from it.
MomentumBar MomentumBar::read(const wire::JsonReader& r) {
    MomentumBar b;
    b.percentage = r.optInt("percentage");
    b.status = wire::enumFromWire<MomentumStatus>(r.optText("status"));
    b.evidence = r.optText("evidence");
    return b;
}

Json MomentumBar::toJson() const {
    return wire::JsonWriter().put("percentage", percentage).put("status", status).put("evidence", evidence).take();
}

TodayDashboardItem TodayDashboardItem::read(const wire::JsonReader& r) {
    TodayDashboardItem i;
    i.type = readTodayItemType(r);
    i.title = r.optText("title");
    i.description = r.optText("description");
    i.category = r.optText("category");
    i.meetingId = r.optText("meeting_id");
    i.confidence = r.optText("confidence");
    i.itemUuid = r.optText("item_uuid");
    return i;
}

Json TodayDashboardItem::toJson() const {
    return wire::JsonWriter()
        .put("type", type)
        .put("title", title)
        .put("description", description)
        .put("category", category)
        .put("meeting_id", meetingId)
        .put("confidence", confidence)
        .put("item_uuid", itemUuid)
        .take();
}

// The four lists are plain QLists, so unlike the optional bar they cannot record whether their key
// was absent or held an empty list.
TodayDashboardResponse TodayDashboardResponse::read(const wire::JsonReader& r) {
    TodayDashboardResponse d;
    if (auto bar = r.optObject("momentum_bar")) d.momentumBar = MomentumBar::read(*bar);
    d.yourNext = r.objects("your_next", &TodayDashboardItem::read);
    d.dependencies = r.objects("dependencies", &TodayDashboardItem::read);
    d.watch = r.objects("watch", &TodayDashboardItem::read);
    d.cosNoticed = r.objects("cos_noticed", &TodayDashboardItem::read);
    return d;
}

Json TodayDashboardResponse::toJson() const {
    return wire::JsonWriter()
        .put("momentum_bar", momentumBar)
        .put("your_next", yourNext)
        .put("dependencies", dependencies)
        .put("watch", watch)
        .put("cos_noticed", cosNoticed)
        .take();
}

MomentumDetailsResponse MomentumDetailsResponse::read(const wire::JsonReader& r) {
    MomentumDetailsResponse d;
    if (auto bar = r.optObject("momentum_bar")) d.momentumBar = MomentumBar::read(*bar);
    d.keyFocusArea = r.optText("key_focus_area");
    d.keyTopicsDiscussed = r.optText("key_topics_discussed");
    d.totalMeetings = r.optInt("total_meetings");
    d.weekStart = r.optText("week_start");
    d.weekEnd = r.optText("week_end");
    return d;
}

Json MomentumDetailsResponse::toJson() const {
    return wire::JsonWriter()
        .put("momentum_bar", momentumBar)
        .put("key_focus_area", keyFocusArea)
        .put("key_topics_discussed", keyTopicsDiscussed)
        .put("total_meetings", totalMeetings)
        .put("week_start", weekStart)
        .put("week_end", weekEnd)
        .take();
}

TodayDashboardDetailsMeeting TodayDashboardDetailsMeeting::read(const wire::JsonReader& r) {
    // The braces fill the fields in declaration order, so id must stay declared before title in
    // the struct.
    return {r.requiredText("id"), r.requiredText("title")};
}

Json TodayDashboardDetailsMeeting::toJson() const { return wire::JsonWriter().put("id", id).put("title", title).take(); }

// The reasons and meetings are optional lists, which keeps an absent key distinct from an empty
// list. meetingsCount comes from its own key and is not derived from the meetings, so the two may
// differ.
TodayDashboardDetailsResponse TodayDashboardDetailsResponse::read(const wire::JsonReader& r) {
    TodayDashboardDetailsResponse d;
    d.type = readTodayItemType(r);
    d.title = r.optText("title");
    d.description = r.optText("description");
    d.category = r.optText("category");
    d.confidence = r.optText("confidence");
    d.itemUuid = r.optText("item_uuid");
    d.reasonList = r.optTextList("reason_list");
    d.meetings = r.optObjects("meetings", &TodayDashboardDetailsMeeting::read);
    d.meetingsCount = r.optInt("meetings_count");
    return d;
}

Json TodayDashboardDetailsResponse::toJson() const {
    return wire::JsonWriter()
        .put("type", type)
        .put("title", title)
        .put("description", description)
        .put("category", category)
        .put("confidence", confidence)
        .put("item_uuid", itemUuid)
        .put("reason_list", reasonList)
        .put("meetings", meetings)
        .put("meetings_count", meetingsCount)
        .take();
}

std::optional<SurgeCardData> SurgeCardData::fromMomentumBar(const std::optional<MomentumBar>& bar) {
    if (!bar || !bar->status) return std::nullopt;
    // A bar with a status but no percentage counts as 0, which gives a half-filled card reading
    // "0% momentum".
    const qint64 p = bar->percentage.value_or(0);
    SurgeCardData card;
    // Maps -100..100 onto 0..1: -100 gives 0.0, 0 gives 0.5 and 50 gives (50 + 100) / 200 = 0.75.
    // Only the fill is clamped; a percentage of 250 fills the card to 1.0 while the subtitle still
    // says 250%.
    card.fill = std::clamp((double(std::clamp<qint64>(p, -100, 100)) + 100.0) / 200.0, 0.0, 1.0);
    card.subtitle = QString::number(p) + u"% momentum"_s;
    // Label, colour and icon follow the status alone, whatever the sign of the percentage. There
    // is no default case, so a new status needs its own case here, or its card keeps an empty
    // label and icon and an invalid colour.
    switch (*bar->status) {
    case MomentumStatus::at_risk:
        card.label = u"At risk"_s;
        card.color = QColor(255, 144, 146);
        card.icon = u"warning"_s;
        break;
    case MomentumStatus::dropping:
        card.label = u"Dropping"_s;
        card.color = QColor(241, 158, 15);
        card.icon = u"trending_down"_s;
        break;
    case MomentumStatus::stable:
        card.label = u"Stable"_s;
        card.color = QColor(11, 174, 255);
        card.icon = u"trending_flat"_s;
        break;
    case MomentumStatus::rising:
        card.label = u"Rising"_s;
        card.color = QColor(76, 175, 80);
        card.icon = u"trending_up"_s;
        break;
    case MomentumStatus::surge:
        card.label = u"Surge"_s;
        card.color = QColor(37, 211, 102);
        card.icon = u"rocket_launch"_s;
        break;
    }
    return card;
}

}  // namespace mirel
