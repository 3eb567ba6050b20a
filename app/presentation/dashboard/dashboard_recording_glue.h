#pragma once
// The dashboard's recording operations, in their first form (the dashboard screen itself comes
// later and takes this over): start requests from the tray, notifications and meeting panels
// (TrayStartRecordingRequestEvent) create and start the one current recorder controller, an
// unfinished stored session is resumed once per launch, progress goes to RecordingCoordinator
// while no recorder sheet relays it, and the coordinator's pause, resume and end requests are
// carried out here when no sheet is registered.
//
// The current controller lives in RecordingSlots::currentRecorderController; this object owns
// it, creates it only here and clears it only here (upload done, automatic stop, refused
// microphone). Others that want it gone ask through this object.
//
// An end request: while no recording screen can be opened (no opener set), the controller is
// stopped here ("Voice Note" when untitled). With an opener, the pending end is set for the
// session held and the recording screen opens; that screen ends it.

#include "core/desktop/recording_coordinator.h"
#include "data/controllers/voice_recorder_controller.h"
#include "data/events/event_bus.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class Clock;
class LocalRecordingArchiver;
class RecordingSlots;
struct RecordingContext;

class DashboardRecordingGlue final : public QObject,
                                     public IVoiceNoteCallback,
                                     public RecorderActionsCallback,
                                     public std::enable_shared_from_this<DashboardRecordingGlue> {
    Q_OBJECT
public:
    struct Deps {
        RecordingContext *context = nullptr;
        LocalRecordingArchiver *archiver = nullptr;
        RecordingSlots *recordingSlots = nullptr;
        RecordingCoordinator *coordinator = nullptr;
        EventBus *bus = nullptr;
        Clock *clock = nullptr;
    };

    explicit DashboardRecordingGlue(Deps deps);
    ~DashboardRecordingGlue() override;

    // Makes the glue, subscribes it to start requests and registers it as the coordinator's
    // dashboard.
    static std::shared_ptr<DashboardRecordingGlue> create(Deps deps);
    // The main engine's instance, made on first use from the engine's objects.
    static DashboardRecordingGlue &of(engine::Engine &engine);

    // Opens the recording screen; none until that screen exists.
    void setRecordingScreenOpener(std::function<void()> opener) { m_openRecordingScreen = std::move(opener); }

    QCoro::Task<> startLiveRecording(std::optional<QString> meetingTitle);
    void initRecorder(const std::optional<QString> &meetingTitle);
    QCoro::Task<> checkForPendingRecording();
    QCoro::Task<> resumeFromStoredSession(SessionMetadata session);

    VoiceNoteRecorderController *controller() const { return m_controller.get(); }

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

private:
    QCoro::Task<> pauseFromCoordinator();
    QCoro::Task<> resumeFromCoordinator();
    QCoro::Task<> endHere(bool isAutoStop);
    void clearController();
    bool sheetRelays() const { return m_deps.coordinator->hasSheet(); }
    ErrorSink sink() const;

    Deps m_deps;
    std::unique_ptr<VoiceNoteRecorderController> m_controller;
    std::function<void()> m_openRecordingScreen;
    Subscription m_startSubscription;
    bool m_ending = false;
};

} // namespace mirel
