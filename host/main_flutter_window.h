#pragma once
// The main window: shows the main engine's root component. Closing it only hides it; the
// window, its engine and the process stay alive, and launching the app again shows it.

#include "engine/engine.h"

#include <QQuickView>

namespace mirel::host {

class MainFlutterWindow final : public QQuickView {
    Q_OBJECT
public:
    explicit MainFlutterWindow(engine::Engine &mainEngine);

    // Shows, raises and activates the window (the reopen path).
    void bringToFront();

protected:
    bool event(QEvent *event) override;
};

} // namespace mirel::host
