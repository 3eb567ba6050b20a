#pragma once
// The main window: shows the main engine's root component. Closing it hides it; the window, its
// engine and the process stay alive, and launching the app again shows it. On a desktop without
// a tray nothing could bring it back or quit, so there closing it also asks to quit
// (`closedWithoutTray`, which the shell turns into the tray's quit).

#include "engine/engine.h"
#include "engine/facilities/window_facility.h"

#include <QQuickView>
#include <QRect>

#include <functional>
#include <memory>

namespace mirel::host {

class MainFlutterWindow final : public QQuickView {
    Q_OBJECT
public:
    explicit MainFlutterWindow(engine::Engine &mainEngine);

    // Shows, raises and activates the window (the reopen path).
    void bringToFront();

    // Sizes and places the window where the logic docks it (engine/facilities/docked_column.h),
    // so that its first frame is already there, and keeps it there when the window manager frames
    // it or the screen's free area changes (the logic, once it has started, does the same).
    void dock();
    // That place's whole frame (with the decoration the window manager gave the window, none
    // before it framed it), whether the window is shown or not; empty without a screen.
    QRect dockedFrame() const;

    // Whether a tray is there to reopen the window from (default: the desktop's answer).
    void setTrayCheck(std::function<bool()> hasTray) { m_hasTray = std::move(hasTray); }

signals:
    void closedWithoutTray();

protected:
    bool event(QEvent *event) override;

private:
    std::function<bool()> m_hasTray;
    // The docking's facilities; the screen's outlives the window's, whose watch reads it.
    std::shared_ptr<engine::ScreenFacility> m_dockScreen;
    std::shared_ptr<engine::WindowFacility> m_dockWindow;
};

} // namespace mirel::host
