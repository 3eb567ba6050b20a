/*
 * Turns recorder reports into one (seconds, paused, recording) call on the sink, and turns outside
 * requests into a call on whichever screen is registered. A report first sets the active flag,
 * then starts the activity task without waiting for it, then calls the sink. Requests change no
 * state here; the new state comes back later as a report from the screen.
 */
#include "presentation/recording/recording_coordinator.h"

#include "engine/async.h"
#include "engine/engine.h"

namespace mirel {

RecordingSurfaces &RecordingSurfaces::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<RecordingSurfaces>([] { return std::make_unique<RecordingSurfaces>(); });
}

RecordingCoordinator &RecordingCoordinator::instance(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<RecordingCoordinator>([&engine] {
        RecordingSurfaces *surfaces = &RecordingSurfaces::of(engine);
        return std::make_unique<RecordingCoordinator>([surfaces](qint64 seconds, bool paused, bool recording) {
            // Looked up at the time of each report, so a tray that fills in setState after this
            // instance was made still gets the next one.
            if (surfaces->setState)
                surfaces->setState(seconds, paused, recording);
        });
    });
}

LiveActivityService &RecordingCoordinator::liveActivityService()
{
    if (!m_liveActivity)
        m_liveActivity = std::make_unique<LiveActivityService>();
    return *m_liveActivity;
}

void RecordingCoordinator::onRecordingStarted(qint64 seconds)
{
    m_recordingActive = true;
    spawn(liveActivityService().startLiveActivity(), {});
    if (m_sink)
        m_sink(seconds, false, true);
}

void RecordingCoordinator::onRecordingProgress(qint64 seconds)
{
    m_recordingActive = true;
    spawn(liveActivityService().updateLiveActivity(), {});
    if (m_sink)
        m_sink(seconds, false, true);
}

void RecordingCoordinator::onRecordingPaused(qint64 seconds)
{
    m_recordingActive = true;
    spawn(liveActivityService().updateLiveActivity(), {});
    if (m_sink)
        m_sink(seconds, true, true);
}

void RecordingCoordinator::onRecordingEnded()
{
    m_recordingActive = false;
    m_pendingEndSession.reset();
    spawn(liveActivityService().endLiveActivity(), {});
    if (m_sink)
        m_sink(0, false, false);
}

void RecordingCoordinator::voiceScreenClosed(bool recordingEnded)
{
    // Goes first because it also clears a pending end; the sheet slot is emptied either way.
    if (recordingEnded)
        onRecordingEnded();
    m_sheet.reset();
}

std::shared_ptr<RecorderActionsCallback> RecordingCoordinator::target() const
{
    // The locked pointer keeps the receiver alive until the caller's request returns.
    if (auto sheet = m_sheet.lock())
        return sheet;
    return m_dashboard.lock();
}

void RecordingCoordinator::pauseRecordingFromActivity()
{
    if (auto t = target())
        t->onRecordingPausedByCoordinator();
}

void RecordingCoordinator::resumeRecordingFromActivity()
{
    if (auto t = target())
        t->onRecordingResumedByCoordinator();
}

void RecordingCoordinator::endRecordingFromActivity()
{
    if (auto t = target())
        t->onRecordingEndedByCoordinator();
}

void RecordingCoordinator::unregisterSheet(const RecorderActionsCallback *sheet)
{
    // A sheet that closes late must not empty the slot of a newer one.
    if (m_sheet.lock().get() == sheet)
        m_sheet.reset();
}

void RecordingCoordinator::unregisterDashboard(const RecorderActionsCallback *dashboard)
{
    if (m_dashboard.lock().get() == dashboard)
        m_dashboard.reset();
}

bool RecordingCoordinator::consumePendingEnd(const std::optional<QString> &sessionId)
{
    // With a flag for "a", asking for "b" or for no session returns false and leaves the flag for
    // "a" set.
    if (!m_pendingEndSession || !sessionId || *m_pendingEndSession != *sessionId)
        return false;
    m_pendingEndSession.reset();
    return true;
}

} // namespace mirel
