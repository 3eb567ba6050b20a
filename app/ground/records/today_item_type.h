#pragma once
// The kind of a today item, also used for the items of an insight list section.

#include "ground/wire/enum_table.h"

namespace mirel {

enum class TodayItemType { red_flag, action, decision, time_sensitive, insight, theme };
MIREL_ENUM_TABLE(TodayItemType,
    {TodayItemType::red_flag, "red_flag", "red_flag"},
    {TodayItemType::action, "action", "action"},
    {TodayItemType::decision, "decision", "decision"},
    {TodayItemType::time_sensitive, "time_sensitive", "time_sensitive"},
    {TodayItemType::insight, "insight", "insight"},
    {TodayItemType::theme, "theme", "theme"})

}  // namespace mirel
