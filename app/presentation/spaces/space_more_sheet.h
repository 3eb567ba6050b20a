#pragma once
// The space actions sheet shown from the space page and from the spaces list: five fixed rows,
// each closing the sheet with its action. The action's name ("chat", "file", "meeting", "edit",
// "delete") is what a route's `:more` segment carries and what analytics report as "action".
//
//   if (const auto action = co_await showSpaceMoreSheet(engine)) { ... }

#include "core/wire/enum_table.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

#include <qcoro/qcorotask.h>

namespace mirel::engine {
class Engine;
}

namespace mirel {

enum class MoreItemEnum { chat, file, meeting, edit, remove };
MIREL_ENUM_TABLE(MoreItemEnum,
    {MoreItemEnum::chat, "chat", "chat"},
    {MoreItemEnum::file, "file", "file"},
    {MoreItemEnum::meeting, "meeting", "meeting"},
    {MoreItemEnum::edit, "edit", "edit"},
    {MoreItemEnum::remove, "delete", "delete"})

struct MoreItem {
    QString icon;
    MoreItemEnum action;
    QString label;
};

// The sheet's rows in order: chat, file, meeting, edit, delete.
QList<MoreItem> spaceMoreItems();
// [{action, label, icon}] for SpaceMoreSheet.qml.
QVariantList spaceMoreRows();

// Opens the sheet; the chosen action, or nothing when it was dismissed.
QCoro::Task<std::optional<MoreItemEnum>> showSpaceMoreSheet(engine::Engine &engine);

}  // namespace mirel
