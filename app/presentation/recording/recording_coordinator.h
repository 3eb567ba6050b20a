#pragma once
// Between the screens that own the running recorder and the surfaces outside the main window.
// Upwards the relaying screen reports started / progress / paused / ended, which go to the tray
// service (status-item title, popover state, pill). Downwards pause, resume and end requests from
// the tray, the pill and meeting detection go to the recorder sheet when one is registered, else
// to the dashboard, else nowhere. One instance per main engine.
//
// The two slots hold weak references: a screen that went away without unregistering is simply
// not there any more.
//
// The pending-end flag: an end request that reaches the dashboard while it holds a recording or
// paused controller is bound to that controller's session; the next recorder sheet consumes it
// only when it shows the same session, and an ended report clears it, so a later, unrelated
// recording is never ended by a stale request.

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace mirel::engine {
class Engine;
}

namespace mirel {

// What a screen that holds the recorder implements to take requests from outside the window.
class RecorderActionsCallback {
public:
    virtual ~RecorderActionsCallback() = default;
    virtual void onRecordingPausedByCoordinator() = 0;
    virtual void onRecordingResumedByCoordinator() = 0;
    virtual void onRecordingEndedByCoordinator() = 0;
};

// The lock-screen / dynamic-island activity of phones; nothing to do on the desktop.
class LiveActivityService {
public:
    QCoro::Task<> startLiveActivity() { co_return; }
    QCoro::Task<> updateLiveActivity() { co_return; }
    QCoro::Task<> endLiveActivity() { co_return; }
};

// Where the reports reach the surfaces outside the main window (the tray's status item and
// popover, the pill): the elapsed time and state, and the recording's title. The desktop wiring
// fills it in for an engine when it makes that engine's tray service (DesktopTrayService), which
// start-up does on the main engine; in an engine without a tray the reports go nowhere. One per
// engine, in the engine's object registry.
struct RecordingSurfaces {
    std::function<void(qint64 seconds, bool paused, bool recording)> setState;
    std::function<void(const QString &title)> setTitle;

    static RecordingSurfaces &of(engine::Engine &engine);
};

class RecordingCoordinator {
public:
    // Where the reports go: (elapsed seconds, paused, recording). The engine's instance sends
    // them to the engine's RecordingSurfaces (the tray service, without waiting).
    using StateSink = std::function<void(qint64 seconds, bool paused, bool recording)>;

    explicit RecordingCoordinator(StateSink sink) : m_sink(std::move(sink)) {}
    static RecordingCoordinator &instance(engine::Engine &engine);

    LiveActivityService &liveActivityService();

    // Reports.
    void onRecordingStarted(qint64 seconds);
    void onRecordingProgress(qint64 seconds);
    void onRecordingPaused(qint64 seconds);
    void onRecordingEnded();
    // The recorder sheet closed; `recordingEnded` when its recording is over.
    void voiceScreenClosed(bool recordingEnded);

    // Requests.
    void pauseRecordingFromActivity();
    void resumeRecordingFromActivity();
    void endRecordingFromActivity();

    // Slots.
    void registerSheet(const std::shared_ptr<RecorderActionsCallback> &sheet) { m_sheet = sheet; }
    void unregisterSheet(const RecorderActionsCallback *sheet);
    void registerDashboard(const std::shared_ptr<RecorderActionsCallback> &dashboard) { m_dashboard = dashboard; }
    void unregisterDashboard(const RecorderActionsCallback *dashboard);
    bool hasSheet() const { return !m_sheet.expired(); }
    bool isRegisteredSheet(const RecorderActionsCallback *sheet) const { return sheet && m_sheet.lock().get() == sheet; }
    bool hasDashboard() const { return !m_dashboard.expired(); }

    bool isRecordingActive() const { return m_recordingActive; }

    // Pending end, bound to the session the dashboard holds.
    void setPendingEnd(const QString &sessionId) { m_pendingEndSession = sessionId; }
    // True (and cleared) when the flag is set for `sessionId`; a flag for another session stays.
    bool consumePendingEnd(const std::optional<QString> &sessionId);
    const std::optional<QString> &pendingEndSession() const { return m_pendingEndSession; }

private:
    std::shared_ptr<RecorderActionsCallback> target() const;

    StateSink m_sink;
    std::unique_ptr<LiveActivityService> m_liveActivity;
    std::weak_ptr<RecorderActionsCallback> m_sheet;
    std::weak_ptr<RecorderActionsCallback> m_dashboard;
    bool m_recordingActive = false;
    std::optional<QString> m_pendingEndSession;
};

} // namespace mirel
