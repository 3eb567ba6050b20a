#pragma once
// Sharing a text: the platform's share sheet when there is one, the clipboard otherwise.
//
//   NativeShareResult r = co_await NativeShare::shareText(text, item, sheet);
//
// The share sheet is a platform facility handed in by the caller (from its engine); without one
// the sheet counts as unavailable and the trimmed text goes to the clipboard.

#include <QCoro/QCoroTask>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QQuickItem;

namespace mirel {

enum class NativeShareResult { shared, copiedToClipboard, failed };

enum class ShareSheetOutcome { success, dismissed, unavailable };

class NativeShare {
public:
    // Opens the share sheet with the text, anchored at origin (global rectangle of the item that
    // asked, when known). Throws when the sheet cannot be opened.
    using ShareSheet = std::function<QCoro::Task<ShareSheetOutcome>(QString text, std::optional<QRectF> origin)>;

    // Blank text: failed. No sheet, sheet unavailable or failing: the clipboard's result. Any
    // other outcome, dismissal included: shared.
    static QCoro::Task<NativeShareResult> shareText(QString text, QQuickItem* context, ShareSheet sheet);

    // Puts the text on the system clipboard: copiedToClipboard, or failed when that is not possible.
    static NativeShareResult copyToClipboard(const QString& text);

    // The on-screen rectangle of the item, or nullopt when it is not shown.
    static std::optional<QRectF> originOf(QQuickItem* item);
};

}  // namespace mirel
