/*
 * Defines the fixed rows of the space actions sheet, opens it and translates its answer. Each
 * action travels to QML as its wire name and comes back as that same string, so spaceMoreRows()
 * and showSpaceMoreSheet() have to use the same naming.
 */
#include "space_more_sheet.h"

#include "presentation/ui_kit/overlays/overlays.h"

#include <QVariantMap>

namespace mirel {

// The list order is the order on screen. The last action is called remove because delete is a C++
// keyword.
QList<MoreItem> spaceMoreItems()
{
    return {{QStringLiteral("ic_chats"), MoreItemEnum::chat, QStringLiteral("Chat with space")},
            {QStringLiteral("ic_attach_svg"), MoreItemEnum::file, QStringLiteral("Attach a file")},
            {QStringLiteral("ic_edit_svg"), MoreItemEnum::meeting, QStringLiteral("Add Meeting")},
            {QStringLiteral("ic_spaces"), MoreItemEnum::edit, QStringLiteral("Edit space")},
            {QStringLiteral("ic_delete"), MoreItemEnum::remove, QStringLiteral("Delete space")}};
}

QVariantList spaceMoreRows()
{
    QVariantList rows;
    for (const MoreItem &item : spaceMoreItems())
        rows << QVariantMap{{QStringLiteral("action"), wire::enumName(item.action)},
                            {QStringLiteral("label"), item.label},
                            {QStringLiteral("icon"), item.icon}};
    return rows;
}

QCoro::Task<std::optional<MoreItemEnum>> showSpaceMoreSheet(engine::Engine &engine)
{
    OverlayContent content{QUrl(QStringLiteral("qrc:/Mirel/qml/pages/spaces/SpaceMoreSheet.qml")),
                           {{QStringLiteral("rows"), spaceMoreRows()}}};
    const std::optional<QVariant> answer = co_await showBottomSheetOverlay(engine, std::move(content));
    // A dismissed sheet gives no answer; an answer that isn't a string is treated the same way.
    if (!answer || answer->typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return wire::enumFromName<MoreItemEnum>(answer->toString());
}

}  // namespace mirel
