/*
 * Runs the dashboard's live recording: it starts or resumes a recorder controller, opens its
 * screen and passes reports and requests between recorder, coordinator and page. The controller in
 * use is owned by m_current and mirrored as a raw pointer in the shared slots; one whose end was
 * already sent waits in m_finishing for its upload report. attach() supplies the screen callbacks,
 * and after detach() a recording goes on while steps that need the page are skipped. The longer
 * steps are coroutines, which check after a wait that this object still exists and, where it
 * matters, that the controller is still the current one.
 */
#include "presentation/dashboard/dashboard_recording_glue.h"

#include "data/datasource/local/recording_stores.h"
#include "data/events/app_events.h"
#include "data/services/local_recording_archiver.h"
#include "data/services/pending_upload_session_manager.h"
#include "data/services/recording/recording_context.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "engine/facilities/recorder_facility.h"
#include "ground/constants/app_strings.h"
#include "ground/analytics/app_analytics.h"

#include <QDebug>
#include <QTimer>

namespace mirel {

namespace {

using Json = nlohmann::ordered_json;

// The name a recording is stopped under when its session title is absent or blank.
const QString kVoiceNote = QStringLiteral("Voice Note");

// Holds the engine's glue (shared, so that the coordinator's slot can hold it weakly).
struct GlueHolder {
    std::shared_ptr<DashboardRecordingGlue> glue;
};

std::string text(const QString &s) { return s.toStdString(); }

// Runs a controller operation while holding the controller. A microphone that would not start
// has been reported to the listener already (toast, analytics) and is shown by the recording
// screen; it is no uncaught error.
QCoro::Task<> initializeHeld(std::shared_ptr<RecorderController> controller)
{
    try {
        co_await controller->initializeRecorder();
    } catch (const engine::RecorderError &error) {
        // Only a RecorderError ends here; another exception leaves the coroutine and reaches
        // whoever started it.
        qDebug().noquote() << "Recording did not start:" << error.message();
    }
}

} // namespace

// m_slotsAlive is read from m_deps because the parameter has been moved from by then, so m_deps
// has to be declared before it in the class.
DashboardRecordingGlue::DashboardRecordingGlue(Deps deps) : m_deps(std::move(deps)), m_slotsAlive(m_deps.recordingSlots)
{
    // The slot can also be changed by others, so its signal is followed; slotChanged() compares
    // pointers to tell a foreign change from this object's own.
    connect(m_deps.recordingSlots, &RecordingSlots::currentRecorderControllerChanged, this,
            &DashboardRecordingGlue::slotChanged);
}

// The slot holds a raw pointer that would dangle once m_current goes, so it is emptied first. A
// slot already pointing to another controller is left as it is.
DashboardRecordingGlue::~DashboardRecordingGlue()
{
    // The slots may have gone first (both live in the engine's registry).
    if (m_slotsAlive && m_current
        && m_slotsAlive->currentRecorderController == static_cast<RecorderControllerView *>(m_current.get()))
        m_slotsAlive->currentRecorderController = nullptr;
}

std::shared_ptr<DashboardRecordingGlue> DashboardRecordingGlue::create(Deps deps)
{
    // Ownership by a shared_ptr is required: registerWithCoordinator() calls shared_from_this(),
    // which throws on an object no shared_ptr owns.
    return std::make_shared<DashboardRecordingGlue>(std::move(deps));
}

DashboardRecordingGlue &DashboardRecordingGlue::of(engine::Engine &engine)
{
    // The glue is built on the first call and kept in the engine's registry, so later calls for
    // the same engine reach the same recording state.
    return *engine.objects()
                .getOrCreate<GlueHolder>([&engine] {
                    RecordingContext *context = &RecordingContext::of(engine);
                    LocalRecordingArchiver *archiver = &LocalRecordingArchiver::of(engine);
                    engine::Engine *e = &engine;
                    Deps deps;
                    deps.recordingSlots = &RecordingSlots::of(engine);
                    deps.coordinator = &RecordingCoordinator::instance(engine);
                    deps.bus = context->bus;
                    deps.clock = &engine::clockOf(engine);
                    deps.analytics = context->analytics;
                    // The store is asked when the function is called, not now, so a session saved
                    // after the glue was built is found too.
                    deps.activeSession = [context] { return context->stores->sessionMetadata().getActiveSession(); };
                    deps.storedSession = [context](const QString &id) {
                        return context->stores->sessionMetadata().getSession(id);
                    };
                    deps.pauseUploads = [e] { return PendingUploadSessionManager::of(*e).pause(); };
                    // The listener passed in is the glue itself, so the controller's reports
                    // arrive at the callback methods further down.
                    deps.makeController = [context, archiver](IVoiceNoteCallback &listener) {
                        return std::shared_ptr<RecorderController>(
                            std::make_shared<VoiceNoteRecorderController>(listener, *context, *archiver));
                    };
                    deps.sink = context->uncaught;
                    return std::make_unique<GlueHolder>(GlueHolder{create(std::move(deps))});
                })
                ->glue;
}

// --- mounting

void DashboardRecordingGlue::attach(Screen screen, const void *owner)
{
    // A second attach() replaces the screen and the owner, so the page attached last is the one in
    // charge.
    m_screen = std::move(screen);
    m_owner = owner;
    // The subscription holds the glue weakly, so a waiting handler does not keep it alive.
    std::weak_ptr<DashboardRecordingGlue> weak = weak_from_this();
    if (m_deps.bus) {
        m_startSubscription = m_deps.bus->on<TrayStartRecordingRequestEvent>(
            this, [weak](const TrayStartRecordingRequestEvent &event) {
                // A start request is dropped when the glue is gone or no page is mounted.
                if (auto self = weak.lock(); self && self->mounted())
                    spawn(self->startLiveRecording(event.meetingTitle), self->m_deps.sink);
            });
    }
    registerWithCoordinator();
}

void DashboardRecordingGlue::detach(const void *owner)
{
    // Only the current owner may detach; a null owner detaches unconditionally. If page A
    // attaches, then page B, a late detach by A is ignored and B keeps its screen.
    if (owner && owner != m_owner)
        return;
    // m_current is left alone from here on: leaving the page does not stop the recording.
    m_owner = nullptr;
    m_startSubscription.cancel();
    if (m_deps.coordinator)
        m_deps.coordinator->unregisterDashboard(this);
    m_screen.reset();
}

void DashboardRecordingGlue::registerWithCoordinator()
{
    if (m_deps.coordinator)
        m_deps.coordinator->registerDashboard(shared_from_this());
}

bool DashboardRecordingGlue::hasLiveRecording() const
{
    // A controller that has stopped but is still uploading stays in m_current, yet does not count
    // as live.
    return m_current && (m_current->isRecording() || m_current->isPaused());
}

// --- slots

void DashboardRecordingGlue::setCurrent(std::shared_ptr<RecorderController> controller)
{
    // m_current changes before the slot, so a change signal from the next line finds both equal
    // and slotChanged() does nothing. In the other order it would take the old controller for one
    // that someone had removed.
    m_current = std::move(controller);
    m_deps.recordingSlots->setCurrentRecorderController(m_current.get());
}

std::shared_ptr<RecorderController> DashboardRecordingGlue::takeCurrent()
{
    // m_current is emptied before the slot, so slotChanged() does not retire the controller or
    // emit. The caller therefore has to keep or retire the result and emit recorderChanged()
    // itself.
    std::shared_ptr<RecorderController> out = std::move(m_current);
    m_current.reset();
    m_deps.recordingSlots->setCurrentRecorderController(nullptr);
    return out;
}

// A controller let go of may still be inside the call that got it here: it goes once that call
// has returned.
void DashboardRecordingGlue::retire(std::shared_ptr<RecorderController> controller)
{
    // The queued lambda owns a reference until the event loop has run it. If this object is
    // destroyed first, Qt discards the event and the reference with it.
    if (controller)
        QMetaObject::invokeMethod(this, [held = std::move(controller)] { (void)held; }, Qt::QueuedConnection);
}

// Someone emptied the slot (the recording screen's clear()): the controller is let go of.
void DashboardRecordingGlue::slotChanged()
{
    // A different controller in the slot counts the same as an empty one: in both cases ours is no
    // longer the current one.
    if (m_current && m_deps.recordingSlots->currentRecorderController != static_cast<RecorderControllerView *>(m_current.get())) {
        retire(std::move(m_current));
        m_current.reset();
        emit recorderChanged();
    }
}

// --- analytics and feedback

void DashboardRecordingGlue::logEvent(const char *name, Json parameters)
{
    if (!m_deps.analytics)
        return;
    // Added here for all rows, so callers pass only their own parameters.
    parameters["platform"] = AppAnalytics::kPlatform;
    m_deps.analytics->logEvent(std::string_view(name), parameters);
}

void DashboardRecordingGlue::logFlow(Json parameters) { logEvent(kFlowEvent, std::move(parameters)); }

void DashboardRecordingGlue::toast(const QString &text)
{
    if (m_screen && m_screen->toast)
        m_screen->toast(text);
}

QString DashboardRecordingGlue::warningText(int minutes) const
{
    return AppRecordingTimerStrings::recording_first_warning(minutes);
}

Json DashboardRecordingGlue::currentSessionId() const
{
    // Without a controller or a session id the result is a JSON null, so the warning and auto-stop
    // rows still carry the "session_id" key.
    if (m_current)
        if (const auto sid = m_current->sessionId())
            return text(*sid);
    return nullptr;
}

// --- start

QCoro::Task<> DashboardRecordingGlue::startLiveRecording(std::optional<QString> meetingTitle)
{
    // The order of the cases matters: reopen the current recording, else resume a stored session,
    // else start a new one. That way no new recorder is made while an unfinished session exists.
    // The meeting title is used only in the last case. The guard tells after a wait whether this
    // object still exists.
    auto alive = lifeGuard(this);
    logFlow(Json{{"function_name", "_startLiveRecording"},
                 {"screen_name", kScreenName},
                 {"message", "_startLiveRecording called"}});
    // An open recording screen, or a stored session still being restored (m_starting), makes a
    // further request do nothing.
    if (m_deps.recordingSlots->isRecorderSheetVisible || m_starting)
        co_return;

    if (m_current) {
        // The paused state is read separately because isRecording() may hold for a paused
        // recording as well.
        const bool paused = m_current->isPaused();
        if (m_current->isRecording() && !paused) {
            logFlow(Json{{"function_name", "_startLiveRecording"},
                         {"description", "Recording session is already active. Just Reopen the bottom sheet"}});
            showRecordingBottomSheet();
            co_return;
        }
        // Paused, or stopped and still uploading: when its end was already sent it moves to the
        // finishing slot and a new recording may start.
        const auto sid = m_current->sessionId();
        // Without a session id or a stored record the end counts as not sent, and the screen is
        // reopened. For example, a stopped session with endEventSent true makes way for a new
        // recording, while a paused one with it false is shown again.
        const auto stored = sid && m_deps.storedSession ? m_deps.storedSession(*sid) : std::optional<SessionMetadata>();
        if (stored && stored->endEventSent) {
            logFlow(Json{{"function_name", "_startLiveRecording"},
                         {"description", "Recording stopped (upload in progress) - NOT reopening bottom sheet"}});
            // There is one finishing slot, so an earlier occupant is let go of before the current
            // controller moves in. m_current is empty afterwards, and the search for a stored
            // session goes on below.
            retire(std::move(m_finishing));
            m_finishing = takeCurrent();
            emit recorderChanged();
        } else {
            if (paused)
                logFlow(Json{{"function_name", "_startLiveRecording"},
                             {"description", "Recording session is Paused. Just Reopen the bottom sheet to resume or end"}});
            showRecordingBottomSheet();
            co_return;
        }
    }

    if (auto stored = m_deps.activeSession ? m_deps.activeSession() : std::nullopt) {
        const std::string message = "Active session found: " + text(stored->sessionId);
        logFlow(Json{{"function_name", "_startLiveRecording"},
                     {"message", message},
                     {"description", "User must resume or end this session before starting new recording"},
                     {"reason", "active_session_exists"}});
        logFlow(Json{{"function_name", "_startLiveRecording"},
                     {"message", message},
                     {"description", "Resuming the stored session instead of starting a new recording"}});
        QCoro::Task<> resuming = resumeFromStoredSession(std::move(*stored));
        co_await std::move(resuming);
        co_return;
    }

    logFlow(Json{{"function_name", "_startLiveRecording"},
                 {"message", "Pausing Pending Uploads"},
                 {"description", "Pausing pending uploads before starting live recording..."}});
    // Awaited before the recorder is made, so recording starts only once the pause call has
    // finished.
    if (m_deps.pauseUploads) {
        QCoro::Task<> pausing = m_deps.pauseUploads();
        co_await std::move(pausing);
    }
    // This object may have been destroyed during the wait, so the check comes before the next use
    // of a member.
    if (!alive)
        co_return;
    logFlow(Json{{"function_name", "_startLiveRecording"},
                 {"message", "ending uploads paused"},
                 {"description", "Proceeding with live recording'"}});

    // If the page left during the wait, nothing is started; no controller has been made yet, so
    // there is nothing to undo.
    if (!mounted())
        co_return;
    // The controller is put in the slot before the screen opens, so the screen can find it there.
    initRecorder(meetingTitle);
    showRecordingBottomSheet();
}

void DashboardRecordingGlue::initRecorder(const std::optional<QString> &meetingTitle)
{
    // Another request may have set a controller while uploads were being paused; that one is kept.
    if (m_current)
        return;
    setCurrent(m_deps.makeController(*this));
    std::shared_ptr<RecorderController> controller = m_current;
    // A title of blanks only is ignored, and "  Standup " is set as "Standup".
    if (meetingTitle && !meetingTitle->trimmed().isEmpty())
        controller->setSessionTitle(meetingTitle->trimmed());
    logFlow(Json{{"function_name", "initRecorder"},
                 {"message", "Init Recorder Called"},
                 {"description", "Creating VoiceNoteRecorderController"}});
    // Not awaited, so the screen can open while the microphone starts. The coroutine has its own
    // reference, which keeps the controller alive even if the slot is emptied meanwhile.
    spawn(initializeHeld(controller), m_deps.sink);
    toast(QString::fromUtf8(kPrivacyToast));
    emit recorderChanged();
}

void DashboardRecordingGlue::showRecordingBottomSheet() { openScreen(true); }

void DashboardRecordingGlue::openRecordingScreenFromCentre()
{
    // A stopped recording that is still uploading does not open the screen from here.
    if (!hasLiveRecording())
        return;
    openScreen(false);
    registerWithCoordinator();
}

void DashboardRecordingGlue::openScreen(bool logRows)
{
    if (m_deps.recordingSlots->isRecorderSheetVisible)
        return;
    if (logRows)
        logFlow(Json{{"function_name", "_showRecordingBottomSheet"},
                     {"screen_name", kScreenName},
                     {"message", "Opening Bottom Sheet"},
                     {"description", "Bottom Sheet for new session"}});
    // Checked before the visible flag is set: a flag set without a screen would block later
    // attempts to open one.
    if (!m_screen || !m_screen->pushRecordingScreen)
        return;
    // Set before the push, so a second request arriving while the screen opens returns at the top.
    m_deps.recordingSlots->setRecorderSheetVisible(true);
    if (logRows)
        logFlow(Json{{"function_name", "_showRecordingBottomSheet"},
                     {"screen_name", kScreenName},
                     {"description", "For mobile open new screen"}});
    // The generation marks which opening a close belongs to. If screen 1 opens with generation 1
    // and the counter then moves to 2, the close of screen 1 no longer touches the flag.
    spawn(followScreen(++m_screenGeneration), m_deps.sink);
}

QCoro::Task<> DashboardRecordingGlue::followScreen(quint64 generation)
{
    auto alive = lifeGuard(this);
    // Relies on openScreen() having checked m_screen and its callback. The task is expected to
    // finish when the screen closes, not when it has opened.
    QCoro::Task<> closed = m_screen->pushRecordingScreen();
    co_await std::move(closed);
    // A screen closed after a newer one opened leaves the flag to the newer one.
    if (alive && generation == m_screenGeneration)
        m_deps.recordingSlots->setRecorderSheetVisible(false);
}

QCoro::Task<> DashboardRecordingGlue::checkForPendingRecording()
{
    if (m_deps.recordingSlots->isRecorderSheetVisible || m_deps.recordingSlots->hasCheckedPendingSession)
        co_return;
    // Marked before the wait, so a second call returns at once. A call made while the recording
    // screen is open returns earlier, unmarked, and the check can still happen later.
    m_deps.recordingSlots->markPendingSessionChecked();
    if (m_starting)
        co_return;
    if (auto stored = m_deps.activeSession ? m_deps.activeSession() : std::nullopt) {
        QCoro::Task<> resuming = resumeFromStoredSession(std::move(*stored));
        co_await std::move(resuming);
    }
}

QCoro::Task<> DashboardRecordingGlue::resumeFromStoredSession(SessionMetadata session)
{
    auto alive = lifeGuard(this);
    // Blocks new starts and a second restore until the session is back.
    m_starting = true;
    // A controller already in the slot is reused for the restore.
    if (!m_current)
        setCurrent(m_deps.makeController(*this));
    std::shared_ptr<RecorderController> controller = m_current;
    // The exception is kept rather than handled in the catch block, because m_starting may be
    // reset only after this object is known to exist. If it is gone, the exception is dropped with
    // it.
    std::exception_ptr failed;
    try {
        QCoro::Task<> resuming = controller->resumeFromHive(std::move(session));
        co_await std::move(resuming);
    } catch (...) {
        failed = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failed) {
        m_starting = false;
        std::rethrow_exception(failed);
    }
    // A restored session is paused and nothing records yet: the tray and the pill stay idle
    // (and meeting detection keeps listening) until the recording screen resumes it.
    if (controller == m_current) {
        // Reached only if the slot still holds the same controller; one removed or replaced during
        // the restore opens no screen.
        emit recorderChanged();
        showRecordingBottomSheet();
    }
    // Cleared last: by now an opened screen has set the visible flag, which blocks further starts
    // in its place.
    m_starting = false;
}

// --- recorder callbacks
//
// Of the recorder's reports only the per-second progress goes on to the coordinator from here
// (while no recorder sheet relays it); started and paused are the sheet's to report, and a pause
// or resume carried out here is reported by the request that made it.

void DashboardRecordingGlue::onRecorderResumeOrStarted() { emit recorderChanged(); }

void DashboardRecordingGlue::onRecorderPaused() { emit recorderChanged(); }

void DashboardRecordingGlue::onRecorderProgressUpdate()
{
    // The seconds come from the controller, or are 0 when there is none.
    if (!m_deps.coordinator->hasSheet())
        m_deps.coordinator->onRecordingProgress(m_current ? m_current->elapsedSeconds() : 0);
}

void DashboardRecordingGlue::onRecordingFirstWarning(int minutesRemaining)
{
    logEvent("voice_recording_first_warning", Json{{"session_id", currentSessionId()}, {"mins_remaining", minutesRemaining}});
    if (mounted())
        toast(warningText(minutesRemaining));
}

// Unlike the first warning, this one also goes out as a notification through the controller.
// Without a mounted page the analytics row is still written, but toast and notification are both
// left out.
void DashboardRecordingGlue::onRecordingFinalWarning(int minutesRemaining)
{
    logEvent("voice_recording_final_warning", Json{{"session_id", currentSessionId()}, {"mins_remaining", minutesRemaining}});
    if (!mounted())
        return;
    toast(warningText(minutesRemaining));
    if (m_current)
        m_current->showTimerWarningNotification(QStringLiteral("Recording Warning"), warningText(minutesRemaining));
}

void DashboardRecordingGlue::onRecordingAutoStop()
{
    // Logged before the stop, while m_current can still give the session id and the elapsed time.
    logEvent("voice_recording_auto_stop",
             Json{{"session_id", currentSessionId()}, {"elapsed_seconds", m_current ? m_current->elapsedSeconds() : 0}});
    if (mounted()) {
        toast(QStringLiteral("Live Recording has been auto stopped"));
        if (m_current)
            m_current->showTimerWarningNotification(QStringLiteral("Recording Stopped"),
                                                    QStringLiteral("Live Recording has been auto stopped due to time limit"));
    }
    // Stopped even while no dashboard is shown: the time limit holds regardless.
    spawn(stopHere(true), m_deps.sink);
}

void DashboardRecordingGlue::onRecordingUploaded(const QString &sessionId)
{
    // The finishing slot is looked at first. If session "a" is finishing while "b" records, the
    // report for "a" releases only the finishing controller; "b" is untouched, so
    // recorderChanged() is not emitted.
    if (m_finishing && m_finishing->sessionId() == sessionId) {
        m_finishing->removeNotification();
        retire(std::move(m_finishing));
        m_finishing.reset();
        return;
    }
    // A report for some other session, or a current controller without an id, changes nothing.
    if (!m_current || m_current->sessionId() != sessionId)
        return;
    m_current->removeNotification();
    retire(takeCurrent());
    emit recorderChanged();
}

void DashboardRecordingGlue::onMicrophonePermissionDenied()
{
    logEvent("voice_recording_mic_permission_denied", Json::object());
    // The controller is dropped and the coordinator told even without a mounted page; only the
    // screen and the dialog depend on one.
    retire(takeCurrent());
    m_deps.coordinator->onRecordingEnded();
    emit recorderChanged();
    if (!mounted())
        return;
    if (m_deps.recordingSlots->isRecorderSheetVisible) {
        // Makes the popped screen's close outdated, so that it cannot clear the flag of a screen
        // opened after this. The flag is cleared directly below instead.
        ++m_screenGeneration;
        if (m_screen->popRecordingScreen)
            m_screen->popRecordingScreen();
        m_deps.recordingSlots->setRecorderSheetVisible(false);
    }
    // After the current frame.
    QTimer::singleShot(0, this, [this] {
        // Checked again because the page may have detached before the timer fired. The timer
        // itself is tied to this object and does not fire once it is destroyed.
        if (m_screen && m_screen->showMicrophoneDialog)
            m_screen->showMicrophoneDialog();
    });
}

void DashboardRecordingGlue::onRecorderOrWssError(const QString &message)
{
    // Only the notification is removed; the controller stays current, so the recording can still
    // be reopened or ended.
    if (m_current)
        m_current->removeNotification();
    Json parameters{{"reason", "recorder_or_wss"}};
    // The analytics row gets at most kErrorCut characters followed by "...", while the toast shows
    // the full text. An empty message gives a row without "error_message" and no toast.
    if (!message.isEmpty())
        parameters["error_message"] =
            text(message.size() > kErrorCut ? message.left(kErrorCut) + QStringLiteral("...") : message);
    // Here the key is left out when no id is known, whereas the warning rows carry a null.
    if (m_current)
        if (const auto sid = m_current->sessionId())
            parameters["session_id"] = text(*sid);
    logEvent("voice_recording_error", std::move(parameters));
    if (!message.isEmpty() && mounted())
        toast(message);
}

// --- coordinator requests

void DashboardRecordingGlue::onRecordingPausedByCoordinator() { spawn(pauseFromCoordinator(), m_deps.sink); }

void DashboardRecordingGlue::onRecordingResumedByCoordinator() { spawn(resumeFromCoordinator(), m_deps.sink); }

void DashboardRecordingGlue::onRecordingEndedByCoordinator()
{
    if (!hasLiveRecording()) {
        // Nothing to end: the centre item's tap, which opens the capture options. No pending end
        // is left behind, so the next recording started there is not ended at once.
        if (mounted() && m_screen->tapCentre)
            m_screen->tapCentre();
        return;
    }
    if (!mounted() || !m_screen->pushRecordingScreen) {
        // No recording screen to leave the end to: it is stopped here.
        spawn(stopHere(false), m_deps.sink);
        return;
    }
    // Left with the coordinator before the screen opens, because the end is to be carried out
    // there and not here. Without a session id no pending end is set, but the screen still opens.
    if (const auto sid = m_current->sessionId())
        m_deps.coordinator->setPendingEnd(*sid);
    if (m_screen->tapCentre)
        m_screen->tapCentre();
    else
        openRecordingScreenFromCentre();
}

QCoro::Task<> DashboardRecordingGlue::pauseFromCoordinator()
{
    auto alive = lifeGuard(this);
    // A repeated pause request, or one with nothing recording, has no effect and reports nothing.
    if (!m_current || !m_current->isRecording() || m_current->isPaused())
        co_return;
    std::shared_ptr<RecorderController> controller = m_current;
    QCoro::Task<> pausing = controller->pauseRecording();
    co_await std::move(pausing);
    // If the controller was let go of or replaced during the wait, its time is not reported as
    // that of the current recording.
    if (alive && controller == m_current)
        m_deps.coordinator->onRecordingPaused(controller->elapsedSeconds());
}

QCoro::Task<> DashboardRecordingGlue::resumeFromCoordinator()
{
    auto alive = lifeGuard(this);
    if (!m_current || !m_current->isPaused())
        co_return;
    std::shared_ptr<RecorderController> controller = m_current;
    QCoro::Task<> resuming = controller->resumeRecording();
    co_await std::move(resuming);
    if (!alive || controller != m_current)
        co_return;
    // The resumed recording is reported as progress with its elapsed time, even when no page is
    // mounted to show the screen.
    m_deps.coordinator->onRecordingProgress(controller->elapsedSeconds());
    if (mounted()) {
        if (m_screen->tapCentre)
            m_screen->tapCentre();
        else
            openRecordingScreenFromCentre();
    }
}

// Stops the current recording here: the recorder's automatic stop, or an end request while no
// recording screen exists. After an automatic stop the slot is cleared 100 ms later.
QCoro::Task<> DashboardRecordingGlue::stopHere(bool isAutoStop)
{
    auto alive = lifeGuard(this);
    // m_stopping keeps an automatic stop and an end request from both stopping the same recording;
    // the later one returns.
    if (!m_current || m_stopping)
        co_return;
    m_stopping = true;
    std::shared_ptr<RecorderController> controller = m_current;
    const auto title = controller->sessionTitle();
    // The blank test trims, but a usable title is passed on unchanged.
    const QString name = title && !title->trimmed().isEmpty() ? *title : kVoiceNote;
    QCoro::Task<> stopping = controller->stopRecording(name, isAutoStop);
    co_await std::move(stopping);
    if (!alive)
        co_return;
    m_stopping = false;
    m_deps.coordinator->onRecordingEnded();
    // After an end request the controller stays in the slot, and onRecordingUploaded() releases it
    // when its upload is reported.
    if (!isAutoStop)
        co_return;
    co_await delay(*m_deps.clock, std::chrono::milliseconds(100));
    if (!alive)
        co_return;
    // The slot may have changed during the 100 ms. If the upload is reported after 40 ms,
    // m_current is already empty and nothing is done; a newer recording in the slot is likewise
    // left alone.
    if (controller == m_current) {
        retire(takeCurrent());
        emit recorderChanged();
    }
}

} // namespace mirel
