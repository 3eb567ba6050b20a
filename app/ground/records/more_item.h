#pragma once
// The space actions of the more sheet, in the sheet's order. An action's name ("chat", "file",
// "meeting", "edit", "delete") is what the space route's `:more` segment carries and what
// analytics report as "action" (wire::enumName / wire::enumFromName).

#include "ground/wire/enum_table.h"

namespace mirel {

enum class MoreItemEnum { chat, file, meeting, edit, remove };
MIREL_ENUM_TABLE(MoreItemEnum,
    {MoreItemEnum::chat, "chat", "chat"},
    {MoreItemEnum::file, "file", "file"},
    {MoreItemEnum::meeting, "meeting", "meeting"},
    {MoreItemEnum::edit, "edit", "edit"},
    {MoreItemEnum::remove, "delete", "delete"})

} // namespace mirel
