#pragma once
// The kit's ways of putting content above the current screen, one look and one way of closing
// for every sheet, modal and dialog of the app. Each opens an entry in the engine's OverlayHost
// and answers what the entry is closed with: a value, or nothing when it was dismissed.
//
// Content is a QML component with initial properties. It is also given `overlay` (its
// OverlayEntry) when it declares that property, and closes with `overlay.close(value)`.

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

struct OverlayContent {
    QUrl component;
    QVariantMap properties;
};

// A modal bottom sheet: may take the full height, `surface` background, top corners 16.
QCoro::Task<std::optional<QVariant>> showBottomSheetOverlay(engine::Engine &engine, OverlayContent child);

// A centred card over a #8A000000 barrier that a tap closes; radius 16, at most 400 wide.
QCoro::Task<std::optional<QVariant>> showModalOverlay(engine::Engine &engine, OverlayContent child);

struct UIDialogOptions {
    bool barrierDismissible = true;
    qreal maxWidth = 560;
    bool showCloseButton = true;
};
// The animated dialog card (UIDialog): content scrolls within the window's height less 32.
QCoro::Task<std::optional<QVariant>> showUIDialog(engine::Engine &engine, OverlayContent child,
                                                  UIDialogOptions options = {});

// The confirmation sheet's icon: an SVG of the kit's images at a size, tinted.
struct ConfirmationIcon {
    QString svg;
    QSizeF size;
    QColor tint;
};

// The confirmation sheet: true for the confirm button, false for the secondary button, nothing
// when dismissed. Callers count only true as consent.
QCoro::Task<std::optional<bool>> showConfirmationOverlay(engine::Engine &engine, ConfirmationIcon icon,
                                                         QString confirmText, QString title,
                                                         std::optional<QString> subtitle = {},
                                                         std::optional<OverlayContent> body = {},
                                                         std::optional<QString> secondaryButtonText = {});

} // namespace mirel
