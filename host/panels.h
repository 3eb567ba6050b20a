#pragma once
// Engine views: a window that shows one engine's root QML component with that engine's own
// QQmlEngine. The main window and the three floating panels are engine views; a panel window is
// a plain Qt Quick window, so its engine makes its QQmlEngine only when the panel's view is
// first built (when it is first shown).

#include "engine/engine.h"

#include <QColor>
#include <QPointer>
#include <QQuickWindow>
#include <QRegion>
#include <QSize>

namespace mirel::host {

// The values in which the floating panels differ.
struct PanelSpec {
    const char *className;
    QSize size;
    bool statusLevel;     // above ordinary floating windows (status level) or floating level
    bool movable;
    int cornerRadius;     // drawn by the panel's QML on the transparent window
    bool takesFocus;
};

inline constexpr PanelSpec kTrayPanelSpec{"TrayPanel", {320, 480}, true, false, 12, true};
inline constexpr PanelSpec kRecordingPillPanelSpec{"RecordingPillPanel", {440, 64}, false, true, 32, false};
inline constexpr PanelSpec kMeetingDetectedPanelSpec{"MeetingDetectedPanelWindow", {380, 220}, true, false, 14, false};

// A frameless, always-on-top, transparent panel window that hosts a panel engine. Shown, it
// starts its engine's entry if that has not run yet (panel engines start after the main window's
// first frame).
class PanelWindow : public QQuickWindow {
    Q_OBJECT
public:
    PanelWindow(engine::Engine &engine, const PanelSpec &spec);
    const PanelSpec &spec() const { return m_spec; }
    // A window of `size` with corners rounded by `radius`; empty (no mask) for square corners.
    static QRegion roundedRegion(QSize size, int radius);

protected:
    void showEvent(QShowEvent *event) override;

private:
    PanelSpec m_spec;
    QPointer<engine::Engine> m_engine;
};

class TrayPanel final : public PanelWindow {
    Q_OBJECT
public:
    explicit TrayPanel(engine::Engine &engine) : PanelWindow(engine, kTrayPanelSpec) {}
};

class RecordingPillPanel final : public PanelWindow {
    Q_OBJECT
public:
    explicit RecordingPillPanel(engine::Engine &engine) : PanelWindow(engine, kRecordingPillPanelSpec) {}
};

class MeetingDetectedPanelWindow final : public PanelWindow {
    Q_OBJECT
public:
    explicit MeetingDetectedPanelWindow(engine::Engine &engine)
        : PanelWindow(engine, kMeetingDetectedPanelSpec) {}
};

} // namespace mirel::host
