#pragma once
// The floating recording pill with its engine, and the channels "mirel/recording_pill_native"
// (main engine) and "mirel/recording_pill" (pill engine). The pill is shown while the logic wants
// it, except while the main window is in front.

#include "engine/method_channel.h"
#include "host/host_context.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVariantMap>
#include <optional>

#include "host/pill_position_store.h"

#include <functional>

class QWindow;

namespace mirel::host {

class RecordingPillController : public QObject {
    Q_OBJECT
public:
    RecordingPillController(const HostContext &context, engine::Engine &mainEngine, QWindow *mainWindow);
    ~RecordingPillController() override;

    static RecordingPillController *shared();

    engine::Engine *pillEngine() const { return m_pill.engine.get(); }
    RecordingPillPanel *panel() const { return m_pill.panel.data(); }
    const std::optional<QVariantMap> &lastState() const { return m_lastState; }
    bool isWanted() const { return m_wanted; }

    // Shows or hides the pill: on screen exactly while wanted and not occluded, occluded meaning
    // the application is active and the main window is visible and not minimised.
    void updateVisibility();
    // Whether the application is the active one (default: Qt's application state); tests set it.
    void setApplicationActiveCheck(std::function<bool()> check) { m_appActive = std::move(check); }

private:
    void handleNative(const engine::MethodCall &call, engine::MethodResultPtr result);
    void handlePill(const engine::MethodCall &call, engine::MethodResultPtr result);
    void sendState();
    bool mainWindowInFront() const;

    PanelEngine<RecordingPillPanel> m_pill;
    engine::MethodChannel m_nativeChannel;
    engine::MethodChannel m_pillChannel;
    QPointer<QWindow> m_mainWindow;
    std::optional<QVariantMap> m_lastState;
    bool m_wanted = false;
    bool m_placed = false;
    std::function<bool()> m_appActive;
    std::function<QRect()> m_dockedColumn;
    PillPositionStore m_positions;
};

} // namespace mirel::host
