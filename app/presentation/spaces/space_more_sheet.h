#pragma once
// The space actions sheet shown from the space page and from the spaces list: five fixed rows,
// each closing the sheet with its action. The action's name ("chat", "file", "meeting", "edit",
// "delete") is what a route's `:more` segment carries and what analytics report as "action".
//
//   if (const auto action = co_await showSpaceMoreSheet(engine)) { ... }

#include "ground/records/more_item.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

#include <qcoro/qcorotask.h>

namespace mirel::engine {
class Engine;
}

namespace mirel {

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
