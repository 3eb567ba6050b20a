/*
 * Holds the readers and writers of the space records that need more than the generic field-table
 * code: required ids, keys with two accepted names, and request bodies that send only part of a
 * record. Nested objects are handed to the read function of their own type, and nothing is shared
 * between calls.
 */
#include "ground/records/spaces.h"

#include "ground/utils/iso_date_time.h"
#include "ground/wire/writer.h"

namespace mirel {

using wire::JsonReader;
using wire::JsonWriter;

RecentMeetingOverview RecentMeetingOverview::read(const JsonReader& r) {
    // The table-driven read fills the fields first; the id is then taken again as required text,
    // so the strict read decides its value.
    RecentMeetingOverview m = wire::readValueClass<RecentMeetingOverview>(r);
    m.id = r.requiredText("id");
    return m;
}

SpaceOverviewResponse SpaceOverviewResponse::read(const JsonReader& r) {
    SpaceOverviewResponse o;
    o.id = r.requiredText("id");
    o.name = r.optText("name");
    o.description = r.optText("description");
    o.category = r.optText("category");
    o.latest = r.optText("latest");
    o.lastUpdatedAt = r.optText("last_updated_at");
    if (auto moment = r.optObject("space_moment")) o.spaceMoment = SpaceMomentOverview::read(*moment);
    // The payload has been sent under either name; any shape other than an object is ignored.
    if (auto payload = r.value({"space_overview", "space_detail"}); payload && payload->json().is_object())
        o.spaceOverview = SpaceOverviewPayload::read(payload->object());
    return o;
}

Space Space::read(const JsonReader& r) {
    Space s;
    s.id = r.optText("id");
    s.meetingIds = r.optTextList("meeting_ids");
    // Either spelling of the count is accepted.
    s.meetingsCount = r.optInt({"meetings_count", "meeting_count"});
    r.checkText("user_id");
    (void)r.optInt("user_count");
    (void)r.value("created_at");  // parsed leniently by the service's client; not kept
    // The parser's optional sits inside the one from opt(). value_or flattens them, so a missing
    // key and a date that gives no result both leave updatedAt empty.
    s.updatedAt = r.opt("updated_at", [](const wire::JsonValue& v) {
        return parseIsoDateTime(v.textForm());
    }).value_or(std::nullopt);
    s.name = r.optText("name");
    s.description = r.optText("description");
    s.latest = r.optText("latest");
    s.category = r.optText("category");
    if (auto m = r.optObject("space_momentum")) s.momentum = SpaceMomentOverview::read(*m);
    return s;
}

Json Space::toJson() const {
    return JsonWriter()
        .put("meeting_ids", meetingIds.value_or(QStringList()))
        .put("description", description)
        .put("name", name)
        .take();
}

SpacesResponse SpacesResponse::read(const JsonReader& r) {
    SpacesResponse s;
    // Every entry gets its own shared Space, which lists and screens can then hold together.
    s.spaces = r.objects("spaces", [](const JsonReader& e) { return std::make_shared<Space>(Space::read(e)); });
    s.page = r.optInt("page");
    s.limit = r.optInt("limit");
    s.totalPages = r.optInt("total_pages");
    s.totalSpaces = r.optInt("total_spaces");
    return s;
}

// Spaces are written in their request-body form, so ids, counts and momentum do not appear in this
// output.
Json SpacesResponse::toJson() const {
    Json list = Json::array();
    // A null pointer is written as JSON null, which keeps the positions of the other entries.
    for (const SpacePtr& space : spaces) list.push_back(space ? space->toJson() : Json(nullptr));
    return JsonWriter()
        .put("spaces", list)
        .put("page", page)
        .put("limit", limit)
        .put("total_pages", totalPages)
        .put("total_spaces", totalSpaces)
        .take();
}

DeleteSpaceResponse DeleteSpaceResponse::read(const JsonReader& r) {
    DeleteSpaceResponse d;
    d.success = r.optBool("success");
    d.message = r.optText("message");
    d.spaceId = r.optText("space_id");
    return d;
}

Json DeleteSpaceResponse::toJson() const {
    return JsonWriter().put("success", success).put("message", message).put("space_id", spaceId).take();
}

}  // namespace mirel
