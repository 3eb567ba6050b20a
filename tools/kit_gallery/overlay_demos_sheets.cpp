// The gallery's overlay examples: sheets, modals, dialogs, the confirmation sheet, menus.
#include "overlay_demos.h"

#include "engine/engine.h"
#include "presentation/ui_kit/overlays/common_dropdown.h"
#include "presentation/ui_kit/overlays/overlays.h"

#include <QFuture>
#include <QPromise>
#include <QQuickItem>
#include <memory>
#include <qcoro/qcorofuture.h>

namespace mirel::kit {

namespace {

// Takes a file name relative to the demos folder: DemoSheetContent.qml becomes
// qrc:/kit_gallery/demos/DemoSheetContent.qml. The properties travel with the URL and are empty
// unless given.
OverlayContent demoContent(const QString &file, QVariantMap properties = {})
{
    return {QUrl(QString::fromUtf8("qrc:/kit_gallery/demos/") + file), std::move(properties)};
}

// Keeps three outcomes apart for resultText: no answer stays empty and prints "none", while an
// answer of false becomes a value and prints "false".
std::optional<QVariant> asVariant(const std::optional<bool> &answer)
{
    return answer ? std::optional<QVariant>(QVariant(*answer)) : std::nullopt;
}

// Both menu demos use this list. The first string of each item is its identifier and the second is
// its label.
QList<CommonMenuItem> menuItems()
{
    return {{QString::fromUtf8("rename"), QString::fromUtf8("Rename")},
            {QString::fromUtf8("share"), QString::fromUtf8("Share")},
            {QString::fromUtf8("addToSpace"), QString::fromUtf8("Add to space")},
            {QString::fromUtf8("delete"), QString::fromUtf8("Delete")}};
}

// Depth-first search that tests the item itself before its children and returns the first match in
// child order. It follows the visual tree (childItems), not QObject ownership. A null item or an
// unknown name gives null.
QQuickItem *findNamed(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findNamed(child, name))
            return found;
    return nullptr;
}

OverlayDemo demo(const char *name, const char *about,
                 std::function<QCoro::Task<QString>(engine::Engine &, QQuickItem *)> run)
{
    return OverlayDemo{QString::fromUtf8(name), QString::fromUtf8(about), std::move(run)};
}

} // namespace

// Each entry opens one overlay, waits for it and turns the answer into text through resultText.
// Only the two dropdown demos use the page, to find their anchor; the others leave that parameter
// unnamed.
QList<OverlayDemo> sheetDemos()
{
    return {
        demo("bottomSheet", "showBottomSheetOverlay: a sheet whose buttons answer a value",
         [](engine::Engine &engine, QQuickItem *) -> QCoro::Task<QString> {
             co_return resultText(co_await showBottomSheetOverlay(engine, demoContent(QString::fromUtf8("DemoSheetContent.qml"))));
         }),
        demo("modal", "showModalOverlay: a rename card answering the new name",
         [](engine::Engine &engine, QQuickItem *) -> QCoro::Task<QString> {
             QVariantMap properties;
             // Initial value handed to the card under the property name "name", so this key has to
             // match what the QML content expects.
             properties.insert(QString::fromUtf8("name"), QString::fromUtf8("Weekly sync"));
             OverlayContent content = demoContent(QString::fromUtf8("DemoModalContent.qml"), properties);
             co_return resultText(co_await showModalOverlay(engine, std::move(content)));
         }),
        demo("uiDialog", "showUIDialog: content taller than the window, scrolling",
         [](engine::Engine &engine, QQuickItem *) -> QCoro::Task<QString> {
             co_return resultText(co_await showUIDialog(engine, demoContent(QString::fromUtf8("DemoTallDialogContent.qml"))));
         }),
        demo("platformSheet", "DialogUtil.showDialogBasedOnPlatform: the answer through its callback",
         [](engine::Engine &engine, QQuickItem *) -> QCoro::Task<QString> {
             // Turns the callback into something the coroutine can await. QPromise can be moved
             // but not copied, so the shared pointer lets the callback be copied and keeps the
             // promise alive after the call below returns.
             auto promise = std::make_shared<QPromise<QString>>();
             QFuture<QString> future = promise->future();
             promise->start();
             DialogUtil::showDialogBasedOnPlatform(
                 demoContent(QString::fromUtf8("DemoPlatformSheetContent.qml")),
                 [promise](std::optional<QVariant> value) {
                     // The result has to be added before finish, because a finished promise
                     // accepts no more results and the waiting coroutine would resume with nothing
                     // to read.
                     promise->addResult(resultText(value));
                     promise->finish();
                 },
                 engine);
             // Suspends until the callback has finished the promise, so this demo ends only when
             // the callback is called.
             co_return co_await future;
         }),
        demo("deleteMeetingConfirmation", "showConfirmationOverlay: deleting a meeting",
         [](engine::Engine &engine, QQuickItem *) -> QCoro::Task<QString> {
             ConfirmationIcon icon;
             icon.svg = QString::fromUtf8("ic_delete");
             icon.size = QSizeF(40, 36);
             icon.tint = QColor(Qt::black);
             std::optional<QString> subtitle = QString::fromUtf8("Are you sure you want to delete this meeting?");
             // Left empty on purpose: this confirmation consists of the icon, title, subtitle and
             // two buttons, with no content of its own.
             std::optional<OverlayContent> body;
             std::optional<QString> secondary = QString::fromUtf8("Cancel");
             const auto answer = co_await showConfirmationOverlay(engine, std::move(icon), QString::fromUtf8("Yes"),
                                                                  QString::fromUtf8("Delete Meeting"), std::move(subtitle),
                                                                  std::move(body), std::move(secondary));
             co_return resultText(asVariant(answer));
         }),
        demo("aiProcessingNotice", "DialogUtil.showAIProcessingNotice: the AI processing consent",
         [](engine::Engine &engine, QQuickItem *) -> QCoro::Task<QString> {
             co_return resultText(asVariant(co_await DialogUtil::showAIProcessingNotice(engine)));
         }),
        demo("dropdown", "showCommonDropdown: the popup menu at the page's menu anchor",
         [](engine::Engine &engine, QQuickItem *page) -> QCoro::Task<QString> {
             QQuickItem *anchor = findNamed(page, QString::fromUtf8("dropdownAnchor"));
             // Without a view the size is invalid rather than a real window, so the distances
             // below make sense only when the engine has one.
             const QSizeF window = engine.view() ? QSizeF(engine.view()->size()) : QSizeF();
             RelativeRect position;
             // Keeps its default value when the page has no item named dropdownAnchor; the menu is
             // still requested then.
             if (anchor) {
                 const QRectF rect = anchor->mapRectToScene(QRectF(0, 0, anchor->width(), anchor->height()));
                 // The last two values are distances from the window's right and bottom edges, not
                 // coordinates. In an 800 by 600 window, an anchor at (100, 50) sized 120 by 40
                 // has its right edge at 220 and its bottom at 90, which gives 100, 50, 580 and
                 // 510.
                 position = {rect.left(), rect.top(), window.width() - rect.right(), window.height() - rect.bottom()};
             }
             co_return resultText(co_await showCommonDropdown(engine, position, menuItems()));
         }),
        demo("dropdownFallback", "showCommonDropdownFromKey without a navigator: the overlay menu under the anchor",
         [](engine::Engine &engine, QQuickItem *page) -> QCoro::Task<QString> {
             // Passes the item itself instead of computed distances, unlike the demo above. The
             // guarded pointer becomes null if the item is destroyed.
             QPointer<QQuickItem> anchor = findNamed(page, QString::fromUtf8("dropdownAnchor"));
             co_return resultText(co_await showCommonDropdownFromKey(engine, anchor, menuItems()));
         }),
    };
}

} // namespace mirel::kit
