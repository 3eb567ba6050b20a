#pragma once
// The kit's ways of putting content above the current screen, one look and one way of closing
// for every sheet, modal and dialog of the app. Each opens an entry in the engine's OverlayHost
// and answers what the entry is closed with: a value, or nothing when it was dismissed (a tap on
// the barrier, Escape where a barrier tap closes, a sheet dragged down).
//
// Content is a QML component with initial properties. It is also given `overlay` (its
// OverlayEntry) when it declares that property (`property QtObject overlay`), and closes with
// `overlay.close(value)`.

#include <QColor>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class OverlayEntry;

struct OverlayContent {
    QUrl component;
    QVariantMap properties;

    // What a frame reads: {component, properties}.
    QVariantMap toVariant() const;
};

// How a sheet looks: the sheet frames of showBottomSheetOverlay and of
// DialogUtil::showDialogBasedOnPlatform differ only in their top corners.
struct SheetStyle {
    qreal topRadius = 28; // the framework's default sheet shape
};

// Opens a sheet (frame BottomSheetFrame.qml) without waiting: may take the full height, `surface`
// background, at most 640 wide, slides in from the bottom; a barrier tap, Escape or a drag down
// dismisses it. Throws std::invalid_argument for content without a component.
OverlayEntry *openBottomSheet(engine::Engine &engine, const OverlayContent &child, SheetStyle style);

// A modal bottom sheet: may take the full height, `surface` background, top corners 16.
QCoro::Task<std::optional<QVariant>> showBottomSheetOverlay(engine::Engine &engine, OverlayContent child);

// A centred card over a #8A000000 barrier that a tap closes; radius 16, at most 400 wide, 16/24
// from the window's edges.
QCoro::Task<std::optional<QVariant>> showModalOverlay(engine::Engine &engine, OverlayContent child);
// The same modal without waiting: its entry, for callers that close it themselves.
OverlayEntry *openModalOverlay(engine::Engine &engine, const OverlayContent &child);

struct UIDialogOptions {
    bool barrierDismissible = true;
    qreal maxWidth = 560;
    bool showCloseButton = true;
};
// The animated dialog card (UIDialog.qml over a #66000000 barrier): white, radius 12, the card
// shadow, content padded 24 and scrolling within the window's height less 32; the close button
// (tooltip "Close") answers nothing. A content that declares `overlay` closes it with a value
// (what a builder's `close` does).
QCoro::Task<std::optional<QVariant>> showUIDialog(engine::Engine &engine, OverlayContent child,
                                                  UIDialogOptions options = {});
// The same dialog without waiting: its entry, for callers that close it themselves.
OverlayEntry *openUIDialog(engine::Engine &engine, const OverlayContent &child, UIDialogOptions options = {});

// The confirmation sheet's icon: an SVG of the kit's images at a size, tinted (transparent: the
// icon's own colours).
struct ConfirmationIcon {
    QString svg;
    QSizeF size;
    QColor tint;

    QVariantMap toVariant() const;
};

// The confirmation sheet (ConfirmationDialogContent in a bottom sheet): true for the confirm
// button, false for the secondary button, nothing when dismissed. Callers count only true as
// consent.
QCoro::Task<std::optional<bool>> showConfirmationOverlay(engine::Engine &engine, ConfirmationIcon icon,
                                                         QString confirmText, QString title,
                                                         std::optional<QString> subtitle = {},
                                                         std::optional<OverlayContent> body = {},
                                                         std::optional<QString> secondaryButtonText = {});

// The function behind showConfirmationOverlay (also used directly, e.g. by the log-out
// confirmation): either button closes the sheet with its boolean.
QCoro::Task<std::optional<bool>> overlayBottomSheetConfirmation(engine::Engine &engine,
                                                                std::optional<OverlayContent> body,
                                                                ConfirmationIcon icon, QString confirmText,
                                                                std::optional<QString> secondaryText,
                                                                std::optional<QString> subtitle, QString title);

// An answer read as the confirmation sheet's: a boolean, or nothing for anything else.
std::optional<bool> confirmationAnswer(const std::optional<QVariant> &answer);

namespace DialogUtil {

// A plain modal bottom sheet (`surface`, default shape: top corners 28) showing `child`; when it
// closes, `onClosed` gets the closing value, or nothing when it was dismissed.
void showDialogBasedOnPlatform(OverlayContent child, std::function<void(std::optional<QVariant>)> onClosed,
                               engine::Engine &engine);

// The AI processing consent: icon "record_mirel" 40×40 in textPrimary, "I Agree", "AI Processing
// Notice", the notice body, "Cancel". True only when the user agrees.
QCoro::Task<std::optional<bool>> showAIProcessingNotice(engine::Engine &engine);

} // namespace DialogUtil

// The AI providers the notice links to, by the name the link shows ("OpenAI", "Groq"): their
// privacy policy from the engine's AppConfiguration (defaults without one). Empty for any other
// name.
QUrl aiProviderPrivacyPolicy(engine::Engine &engine, const QString &provider);
// Opens that policy in the desktop's browser through the engine's URL facility. Answers whether
// it was handed on (an https address and a facility that accepted it).
bool openAIProviderPrivacyPolicy(engine::Engine &engine, const QString &provider);

} // namespace mirel
