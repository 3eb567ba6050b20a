#pragma once
// What the profile pages do outside themselves, as replaceable functions: the blocking progress
// overlay, snack bars and toasts, the navigator, web pages, analytics and the confirmation sheets.
// ProfilePorts::of gives the main engine's; tests record them.

#include "ground/wire/json.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <any>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace mirel {

namespace engine {
class Engine;
}
class AppRouter;

// One confirmation sheet: icon (an SVG of the kit's images), title, text, the two buttons.
struct ConfirmationRequest {
    QString icon;
    QString title;
    QString text;
    QString confirmText;
    QString secondaryText;
};

struct ProfilePorts {
    std::function<void()> showLoading;
    std::function<void()> hideLoading;
    // A floating 4-second snack bar, after the ones shown before it; `error` makes it red.
    std::function<void(const QString &message, bool error)> showSnackBar;
    // Takes the shown snack bar away at once (the next one follows).
    std::function<void()> hideSnackBar;
    std::function<void(const QString &message, int milliseconds)> showToast;
    // A plain page on top; completes with the value it is popped with.
    std::function<QCoro::Task<QVariant>(QString screen, QVariantMap arguments, std::any payload)> pushPage;
    std::function<void(QVariant value)> pop;
    std::function<void(QString route)> go;
    std::function<void(QString address, QString title)> openWebPage;
    std::function<void(QString event, Json parameters)> logEvent;
    // A screen view (the analytics client's own kind of record, not an event).
    std::function<void(QString screenName, QString screenClass)> logScreenView;
    // The confirmation sheet: true only for the confirm button.
    std::function<QCoro::Task<bool>(ConfirmationRequest request)> confirm;

    static ProfilePorts of(engine::Engine &engine, AppRouter &router);

    // Helpers that tolerate a missing port.
    void event(const QString &name) const;
    void loading(bool on) const;
};

} // namespace mirel
