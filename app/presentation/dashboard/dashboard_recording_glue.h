#pragma once
// The dashboard's recording operations: every live recording of the main window starts here
// (the capture options, the Today page's record action, and TrayStartRecordingRequestEvent from
// the tray, notifications and meeting panels), the one current recorder controller is created
// and cleared here, an unfinished stored session is resumed once per process, the recording
// screen is opened at most once, the recorder reports back here, and RecordingCoordinator's
// pause, resume and end requests are carried out here while no recorder sheet is registered (an
// end request with nothing recording opens the capture options, as the centre item does). Of the
// recorder's reports only the per-second progress goes on to the coordinator, and only while no
// sheet relays it: a stored session resumed here stays off the tray until it records again.
//
// One object per main engine: the controller and the three recording flags outlive a dashboard
// (a new one is made when the signed-in user changes). The dashboard attaches itself while it is
// shown ("mounted"): then start requests from the bus are taken, the object is the coordinator's
// dashboard callback and the screen hooks (recording screen, toasts, dialog) are there.
//
// Two slots for controllers: the current one (RecordingSlots::currentRecorderController) and a
// finishing one, a stopped recording whose end was already sent and whose upload is still
// running; a new recording may start beside it. An upload completion is matched against both.
//
// While a stored session is being resumed (a start request that found one, or the first-frame
// check) the object is "starting" until the recording screen is open; start requests that
// arrive meanwhile are dropped, so the session is never resumed twice.

#include "data/controllers/voice_recorder_controller.h"
#include "data/events/event_bus.h"
#include "engine/async.h"
#include "presentation/recording/recording_coordinator.h"
#include <nlohmann/json.hpp>
#include "data/controllers/recording_slots.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class AppAnalytics;
class Clock;

class DashboardRecordingGlue final : public QObject,
                                     public IVoiceNoteCallback,
                                     public RecorderActionsCallback,
                                     public std::enable_shared_from_this<DashboardRecordingGlue> {
    Q_OBJECT
public:
    static constexpr const char *kPrivacyToast = "Respect privacy: Always ask before you record.";
    static constexpr const char *kFlowEvent = "voice_recording_flow_started";
    static constexpr const char *kScreenName = "dashboard_screen";
    static constexpr int kErrorCut = 100;

    using ControllerFactory = std::function<std::shared_ptr<RecorderController>(IVoiceNoteCallback &listener)>;

    struct Deps {
        RecordingSlots *recordingSlots = nullptr;
        RecordingCoordinator *coordinator = nullptr;
        EventBus *bus = nullptr;
        Clock *clock = nullptr;
        AppAnalytics *analytics = nullptr;
        // The stored session records: the newest unfinished one, and one by id.
        std::function<std::optional<SessionMetadata>()> activeSession;
        std::function<std::optional<SessionMetadata>(const QString &sessionId)> storedSession;
        // Holds back queued uploads before a new recording starts.
        std::function<QCoro::Task<>()> pauseUploads;
        ControllerFactory makeController;
        ErrorSink sink;
    };

    // What the mounted dashboard lends. Each hook may be empty.
    struct Screen {
        // Pushes the recording screen; the task completes when that route is closed.
        std::function<QCoro::Task<>()> pushRecordingScreen;
        // Pops the top route (the recording screen).
        std::function<void()> popRecordingScreen;
        std::function<void(const QString &text)> toast;
        std::function<void()> showMicrophoneDialog;
        // The centre item of the bottom bar, tapped.
        std::function<void()> tapCentre;
    };

    explicit DashboardRecordingGlue(Deps deps);
    ~DashboardRecordingGlue() override;

    static std::shared_ptr<DashboardRecordingGlue> create(Deps deps);
    // The main engine's instance, made on first use from the engine's objects.
    static DashboardRecordingGlue &of(engine::Engine &engine);

    // The dashboard is shown: subscribes to start requests and registers as the coordinator's
    // dashboard callback. detach() undoes both (the registration only if it is still this one);
    // with an owner, only when that owner is the one attached (a newer dashboard may be).
    void attach(Screen screen, const void *owner = nullptr);
    void detach(const void *owner = nullptr);
    bool mounted() const { return m_screen.has_value(); }
    // Registers again as the coordinator's dashboard callback.
    void registerWithCoordinator();

    QCoro::Task<> startLiveRecording(std::optional<QString> meetingTitle);
    void initRecorder(const std::optional<QString> &meetingTitle);
    void showRecordingBottomSheet();
    QCoro::Task<> checkForPendingRecording();
    QCoro::Task<> resumeFromStoredSession(SessionMetadata session);
    // The centre item with a recording or paused controller: the recording screen (at most one),
    // and the dashboard registered again with the coordinator.
    void openRecordingScreenFromCentre();

    RecorderController *controller() const { return m_current.get(); }
    // The current controller, shared: the recorder sheet keeps it for its background stop after
    // letting go of the slot.
    std::shared_ptr<RecorderController> currentController() const { return m_current; }
    RecorderController *finishingController() const { return m_finishing.get(); }
    bool isStarting() const { return m_starting; }
    // Recording or paused.
    bool hasLiveRecording() const;

    // IVoiceNoteCallback
    void onRecorderResumeOrStarted() override;
    void onRecorderPaused() override;
    void onRecorderProgressUpdate() override;
    void onRecordingFirstWarning(int minutesRemaining) override;
    void onRecordingFinalWarning(int minutesRemaining) override;
    void onRecordingAutoStop() override;
    void onRecordingUploaded(const QString &sessionId) override;
    void onMicrophonePermissionDenied() override;
    void onRecorderOrWssError(const QString &message) override;

    // RecorderActionsCallback
    void onRecordingPausedByCoordinator() override;
    void onRecordingResumedByCoordinator() override;
    void onRecordingEndedByCoordinator() override;

signals:
    // The record item changes (recording, paused, none).
    void recorderChanged();

private:
    void setCurrent(std::shared_ptr<RecorderController> controller);
    std::shared_ptr<RecorderController> takeCurrent();
    void retire(std::shared_ptr<RecorderController> controller);
    void slotChanged();
    void openScreen(bool logRows);
    QCoro::Task<> followScreen(quint64 generation);
    QCoro::Task<> pauseFromCoordinator();
    QCoro::Task<> resumeFromCoordinator();
    QCoro::Task<> stopHere(bool isAutoStop);
    void logFlow(nlohmann::ordered_json parameters);
    void logEvent(const char *name, nlohmann::ordered_json parameters);
    void toast(const QString &text);
    QString warningText(int minutes) const;
    nlohmann::ordered_json currentSessionId() const;

    Deps m_deps;
    QPointer<RecordingSlots> m_slotsAlive;
    std::optional<Screen> m_screen;
    const void *m_owner = nullptr;
    std::shared_ptr<RecorderController> m_current;
    std::shared_ptr<RecorderController> m_finishing;
    Subscription m_startSubscription;
    quint64 m_screenGeneration = 0;
    bool m_starting = false;
    bool m_stopping = false;
};

} // namespace mirel
