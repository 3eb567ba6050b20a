#include "presentation/dashboard/dashboard_recording_glue.h"

#include "data/datasource/local/recording_stores.h"
#include "data/events/app_events.h"
#include "data/services/local_recording_archiver.h"
#include "data/services/recording/recording_context.h"
#include "engine/async.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "presentation/dashboard/recording_slots.h"

#include <QDebug>

namespace mirel {

namespace {

const QString kVoiceNote = QStringLiteral("Voice Note");

// Holds the engine's glue (shared, so that the coordinator's slot can hold it weakly).
struct GlueHolder {
    std::shared_ptr<DashboardRecordingGlue> glue;
};

} // namespace

DashboardRecordingGlue::DashboardRecordingGlue(Deps deps) : m_deps(deps) {}

DashboardRecordingGlue::~DashboardRecordingGlue()
{
    if (m_deps.recordingSlots && m_deps.recordingSlots->currentRecorderController == m_controller.get())
        m_deps.recordingSlots->currentRecorderController = nullptr;
}

std::shared_ptr<DashboardRecordingGlue> DashboardRecordingGlue::create(Deps deps)
{
    auto glue = std::make_shared<DashboardRecordingGlue>(deps);
    std::weak_ptr<DashboardRecordingGlue> weak = glue;
    glue->m_startSubscription = deps.bus->on<TrayStartRecordingRequestEvent>(
        glue.get(), [weak](const TrayStartRecordingRequestEvent &event) {
            if (auto self = weak.lock())
                spawn(self->startLiveRecording(event.meetingTitle), self->sink());
        });
    deps.coordinator->registerDashboard(glue);
    return glue;
}

DashboardRecordingGlue &DashboardRecordingGlue::of(engine::Engine &engine)
{
    return *engine.objects()
                .getOrCreate<GlueHolder>([&engine] {
                    Deps deps;
                    deps.context = &RecordingContext::of(engine);
                    deps.archiver = &LocalRecordingArchiver::of(engine);
                    deps.recordingSlots = &RecordingSlots::of(engine);
                    deps.coordinator = &RecordingCoordinator::instance(engine);
                    deps.bus = deps.context->bus;
                    deps.clock = &engine::clockOf(engine);
                    return std::make_unique<GlueHolder>(GlueHolder{create(deps)});
                })
                ->glue;
}

ErrorSink DashboardRecordingGlue::sink() const
{
    return m_deps.context ? m_deps.context->uncaught : ErrorSink{};
}

// --- start

QCoro::Task<> DashboardRecordingGlue::startLiveRecording(std::optional<QString> meetingTitle)
{
    auto alive = lifeGuard(this);
    if (m_deps.recordingSlots->isRecorderSheetVisible)
        co_return;
    if (m_controller && (m_controller->isRecording() || m_controller->isPaused())) {
        // Already recording or paused: the recording screen would be shown again.
        if (m_openRecordingScreen)
            m_openRecordingScreen();
        co_return;
    }
    if (m_controller)   // stopped, still uploading: it stays until its upload is done
        co_return;
    if (auto stored = m_deps.context->stores->sessionMetadata().getActiveSession()) {
        co_await resumeFromStoredSession(*stored);
        co_return;
    }
    if (!alive)
        co_return;
    initRecorder(meetingTitle);
}

void DashboardRecordingGlue::initRecorder(const std::optional<QString> &meetingTitle)
{
    if (m_controller)
        return;
    m_controller = std::make_unique<VoiceNoteRecorderController>(*this, *m_deps.context, *m_deps.archiver);
    m_deps.recordingSlots->currentRecorderController = m_controller.get();
    if (meetingTitle && !meetingTitle->trimmed().isEmpty())
        m_controller->setSessionTitle(meetingTitle->trimmed());
    spawn(m_controller->initializeRecorder(), sink());
    if (m_openRecordingScreen)
        m_openRecordingScreen();
}

QCoro::Task<> DashboardRecordingGlue::checkForPendingRecording()
{
    if (m_deps.recordingSlots->isRecorderSheetVisible || m_deps.recordingSlots->hasCheckedPendingSession)
        co_return;
    m_deps.recordingSlots->hasCheckedPendingSession = true;
    if (auto stored = m_deps.context->stores->sessionMetadata().getActiveSession())
        co_await resumeFromStoredSession(*stored);
}

QCoro::Task<> DashboardRecordingGlue::resumeFromStoredSession(SessionMetadata session)
{
    auto alive = lifeGuard(this);
    if (!m_controller) {
        m_controller = std::make_unique<VoiceNoteRecorderController>(*this, *m_deps.context, *m_deps.archiver);
        m_deps.recordingSlots->currentRecorderController = m_controller.get();
    }
    VoiceNoteRecorderController *controller = m_controller.get();
    co_await controller->resumeFromHive(std::move(session));
    if (!alive || controller != m_controller.get())
        co_return;
    if (!sheetRelays())
        m_deps.coordinator->onRecordingPaused(controller->elapsedSeconds());
    if (m_openRecordingScreen)
        m_openRecordingScreen();
}

// --- recorder callbacks

void DashboardRecordingGlue::onRecorderResumeOrStarted()
{
    if (m_controller && !sheetRelays())
        m_deps.coordinator->onRecordingStarted(m_controller->elapsedSeconds());
}

void DashboardRecordingGlue::onRecorderPaused()
{
    if (m_controller && !sheetRelays())
        m_deps.coordinator->onRecordingPaused(m_controller->elapsedSeconds());
}

void DashboardRecordingGlue::onRecorderProgressUpdate()
{
    if (!sheetRelays())
        m_deps.coordinator->onRecordingProgress(m_controller ? m_controller->elapsedSeconds() : 0);
}

void DashboardRecordingGlue::onRecordingFirstWarning(int minutesRemaining)
{
    qInfo().noquote() << QStringLiteral("[Recording] Live Recording will auto stop in %1 mins").arg(minutesRemaining);
}

void DashboardRecordingGlue::onRecordingFinalWarning(int minutesRemaining)
{
    qInfo().noquote() << QStringLiteral("[Recording] Live Recording will auto stop in %1 mins").arg(minutesRemaining);
}

void DashboardRecordingGlue::onRecordingAutoStop()
{
    spawn(endHere(true), sink());
}

void DashboardRecordingGlue::onRecordingUploaded(const QString &sessionId)
{
    if (!m_controller || m_controller->sessionId() != sessionId)
        return;
    m_controller->removeNotification();
    clearController();
}

void DashboardRecordingGlue::onMicrophonePermissionDenied()
{
    clearController();
    m_deps.coordinator->onRecordingEnded();
}

void DashboardRecordingGlue::onRecorderOrWssError(const QString &message)
{
    if (m_controller)
        m_controller->removeNotification();
    if (!message.isEmpty())
        qWarning().noquote() << "[Recording] recorder or socket error:" << message;
}

// Called from inside the controller's own callbacks: it is destroyed once they have returned.
void DashboardRecordingGlue::clearController()
{
    if (!m_controller)
        return;
    if (m_deps.recordingSlots->currentRecorderController == m_controller.get())
        m_deps.recordingSlots->currentRecorderController = nullptr;
    VoiceNoteRecorderController *done = m_controller.release();
    done->deleteLater();
}

// --- coordinator requests

void DashboardRecordingGlue::onRecordingPausedByCoordinator()
{
    spawn(pauseFromCoordinator(), sink());
}

void DashboardRecordingGlue::onRecordingResumedByCoordinator()
{
    spawn(resumeFromCoordinator(), sink());
}

void DashboardRecordingGlue::onRecordingEndedByCoordinator()
{
    if (!m_controller || !(m_controller->isRecording() || m_controller->isPaused()))
        return;
    if (m_openRecordingScreen) {
        if (const auto sid = m_controller->sessionId())
            m_deps.coordinator->setPendingEnd(*sid);
        m_openRecordingScreen();
        return;
    }
    spawn(endHere(false), sink());
}

QCoro::Task<> DashboardRecordingGlue::pauseFromCoordinator()
{
    auto alive = lifeGuard(this);
    if (!m_controller || !m_controller->isRecording() || m_controller->isPaused())
        co_return;
    VoiceNoteRecorderController *controller = m_controller.get();
    co_await controller->pauseRecording();
    if (alive && controller == m_controller.get())
        m_deps.coordinator->onRecordingPaused(controller->elapsedSeconds());
}

QCoro::Task<> DashboardRecordingGlue::resumeFromCoordinator()
{
    auto alive = lifeGuard(this);
    if (!m_controller || !m_controller->isPaused())
        co_return;
    VoiceNoteRecorderController *controller = m_controller.get();
    co_await controller->resumeRecording();
    if (alive && controller == m_controller.get())
        m_deps.coordinator->onRecordingProgress(controller->elapsedSeconds());
}

// Stops the current recording here: an end request while no recording screen exists, or the
// recorder's automatic stop. An automatic stop also clears the slot shortly after.
QCoro::Task<> DashboardRecordingGlue::endHere(bool isAutoStop)
{
    auto alive = lifeGuard(this);
    if (!m_controller || m_ending)
        co_return;
    m_ending = true;
    VoiceNoteRecorderController *controller = m_controller.get();
    const QString title = controller->getSessionTitle().value_or(QString()).trimmed().isEmpty()
                              ? kVoiceNote
                              : *controller->getSessionTitle();
    co_await controller->stopRecording(title, isAutoStop);
    if (!alive)
        co_return;
    m_ending = false;
    m_deps.coordinator->onRecordingEnded();
    if (isAutoStop) {
        co_await delay(*m_deps.clock, std::chrono::milliseconds(100));
        if (alive && controller == m_controller.get())
            clearController();
    }
}

} // namespace mirel
