#pragma once
// The state holders mirel-drive can build, one row each in driveHolders(). A holder is built over
// the tool's API context with its construction values (`--with`), reports every state it emits
// through `emitLine` as one JSON object ({"state": "<class>", ...fields}), takes event and call
// steps, and says whether anything of it is still running.

#include "data/services/meetings_manager.h"
#include "engine/clock.h"
#include "data/network/dio_api_client.h"
#include "data/datasource/remote/api_support.h"
#include "presentation/meetings/calendar_meeting_ui_data.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace mirel::tools {

using EmitLine = std::function<void(const Json &)>;

class DrivenHolder {
public:
    virtual ~DrivenHolder() = default;
    // Both start the work and return; the work runs while later steps do. Throw for an unknown
    // event or operation or arguments that do not read.
    virtual void event(const Json &step) = 0;
    virtual void call(const QString &operation, const Json &step) = 0;
    // Something started by a step has not finished.
    virtual bool pending() const = 0;
};

struct DriveContext {
    ApiContext api;
    MeetingsManager &manager; // its currentMeeting comes from `--with`
    Json with;                // the construction values, by name
    EmitLine emitLine;
    std::function<ApiClient &()> apiClient; // the repositories' client, made on first use
    Clock *clock = nullptr;
};

struct HolderRow {
    const char *name;
    std::function<std::unique_ptr<DrivenHolder>(DriveContext &)> make;
    const char *defaultSteps = "[]"; // run when no steps are given
};

// Every holder, in the order `mirel-drive --list` prints them.
const std::vector<HolderRow> &driveHolders();

// The holders kept in files of their own.
std::unique_ptr<DrivenHolder> makeMeetingDetailsHolder(DriveContext &context);

// ---- shared by the rows ----

// "ITEM_CARD <id>" or "RECENT_HEADER 5 MAR" per row.
Json sectionJson(const MeetingSection &section);
// The view model as a state line: {"state": "CalendarMeetingUIData", "servingMode", the sections}.
Json uiDataJson(const CalendarMeetingUIData &data);
// A date-time value from a step: an ISO-8601 date-time, or a "yyyy-MM-dd" day at local noon.
// Throws when absent or unreadable.
QDateTime dateArgument(const Json &object, const char *key);
// A step's text argument `key`; throws when it is missing or not a text.
QString textArgument(const Json &step, const char *key);
inline std::string text(const QString &value) { return value.toStdString(); }

} // namespace mirel::tools
