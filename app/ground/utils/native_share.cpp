/*
 * Offers a text to the caller's share sheet and falls back to the clipboard. shareText trims the
 * text, takes the anchor rectangle and awaits the sheet; a sheet that is missing, throws or
 * answers unavailable leads to copyToClipboard.
 */
#include "ground/utils/native_share.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>

#include <exception>

namespace mirel {

std::optional<QRectF> NativeShare::originOf(QQuickItem* item) {
    if (!item || !item->window()) return std::nullopt;
    return QRectF(item->mapToGlobal(QPointF(0, 0)), QSizeF(item->width(), item->height()));
}

NativeShareResult NativeShare::copyToClipboard(const QString& text) {
    // The clipboard belongs to QGuiApplication, so a plain QCoreApplication gets failed here.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return NativeShareResult::failed;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return NativeShareResult::failed;
    clipboard->setText(text);
    // setText reports nothing, so the text is read back to learn whether the copy took.
    return clipboard->text() == text ? NativeShareResult::copiedToClipboard : NativeShareResult::failed;
}

QCoro::Task<NativeShareResult> NativeShare::shareText(QString text, QQuickItem* context, ShareSheet sheet) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) co_return NativeShareResult::failed;
    // Taken before the co_await: context is not touched after this line and may be gone on
    // resumption.
    const std::optional<QRectF> origin = originOf(context);
    if (!sheet) co_return copyToClipboard(trimmed);
    ShareSheetOutcome outcome;
    try {
        outcome = co_await sheet(trimmed, origin);
    } catch (const std::exception&) {
        co_return copyToClipboard(trimmed);
    }
    if (outcome == ShareSheetOutcome::unavailable) co_return copyToClipboard(trimmed);
    co_return NativeShareResult::shared;
}

}  // namespace mirel
