#pragma once
// The main window: shows the main engine's root component. Closing it hides it; the window, its
// engine and the process stay alive, and launching the app again shows it. On a desktop without
// a tray nothing could bring it back or quit, so there closing it also asks to quit
// (`closedWithoutTray`, which the shell turns into the tray's quit).

#include "engine/engine.h"

#include <QQuickView>

#include <functional>

namespace mirel::host {

class MainFlutterWindow final : public QQuickView {
    Q_OBJECT
public:
    explicit MainFlutterWindow(engine::Engine &mainEngine);

    // Shows, raises and activates the window (the reopen path).
    void bringToFront();

    // Whether a tray is there to reopen the window from (default: the desktop's answer).
    void setTrayCheck(std::function<bool()> hasTray) { m_hasTray = std::move(hasTray); }

signals:
    void closedWithoutTray();

protected:
    bool event(QEvent *event) override;

private:
    std::function<bool()> m_hasTray;
};

} // namespace mirel::host
