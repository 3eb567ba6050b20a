/*
 * Drives the recorder sheet from opening to End: it takes the current controller, listens to it,
 * and relays its callbacks to the page, the coordinator and the tray title. Notes are loaded
 * asynchronously and then saved on each change. End requests from the button, the coordinator or a
 * pending flag meet in runEndFlow, which runs once per sheet, shows the transcript and leaves the
 * stopping to a background task. Since a sheet can be destroyed during a wait or by navigation,
 * coroutines copy what they need and check that it is alive before touching members. Closing by
 * any route passes through dispose, which acts once.
 */
#include "presentation/recording/voice_note_recorder_sheet.h"

#include "data/controllers/recording_slots.h"
#include "data/datasource/local/recording_stores.h"
#include "data/datasource/local/voice_note_data_storage.h"
#include "engine/engine.h"
#include "ground/constants/app_strings.h"
#include "ground/analytics/app_analytics.h"
#include "ground/uncaught_errors.h"
#include "presentation/dashboard/dashboard_recording_glue.h"
#include "presentation/navigation/app_router.h"
#include "presentation/recording/recording_coordinator.h"
#include "presentation/recording/voice_note_transcript_screen.h"
#include "presentation/ui_kit/feedback/custom_toast.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <nlohmann/json.hpp>

namespace mirel {

namespace {

using Json = nlohmann::ordered_json;

QString warningText(int minutes)
{
    return AppRecordingTimerStrings::recording_first_warning(minutes);
}

// Runs a controller's operation while holding the controller.
QCoro::Task<> held(std::shared_ptr<RecorderController> controller, QCoro::Task<> operation)
{
    (void)controller;
    // The controller parameter lives in this coroutine's frame, so the controller cannot be
    // destroyed before its operation finishes, even if the sheet drops its own reference
    // meanwhile.
    co_await std::move(operation);
}

// Stops and uploads the ended recording while the transcript page is already showing. Nothing of
// it reaches the user; a failure is only printed.
QCoro::Task<> stopInBackground(std::shared_ptr<RecorderController> controller, QString sessionId, QString title,
                               AppAnalytics *analytics)
{
    try {
        if (controller) {
            QCoro::Task<> stopping = controller->stopRecording(title, false);
            co_await std::move(stopping);
        }
        // Reached only when the stop did not throw, so a failed stop logs no ended event.
        if (analytics)
            analytics->logEvent(std::string_view(VoiceNoteRecorderSheetModel::kEndedEvent),
                                Json{{"platform", AppAnalytics::kPlatform},
                                     {"session_id", sessionId.toStdString()},
                                     {"source", "live"},
                                     {"reason", "user_ended"}});
    } catch (...) {
        qDebug().noquote() << "Recorder sheet: stopping the ended recording failed:"
                           << describeError(std::current_exception());
    }
}

// Registered in the engine after everything the sheet's ports reach, so it goes before them when
// the engine closes: a sheet still open then knows not to report into objects already gone.
// Its sheets let go of their controller then, so the controller goes with its owner.
struct SheetPortsLife {
    // Shared with the sheets, so a sheet that outlives the engine's registry can still read the
    // flag.
    std::shared_ptr<bool> gone = std::make_shared<bool>(false);
    QList<QPointer<VoiceNoteRecorderSheetModel>> sheets;
    ~SheetPortsLife()
    {
        *gone = true;
        // The flag is already true here, which makes each dispose take its short path: it drops
        // the controller and touches neither storage nor coordinator. Pointers to sheets deleted
        // earlier read as null and are skipped.
        for (const auto &sheet : sheets)
            if (sheet)
                sheet->dispose();
    }
};

// Wraps the direct storage read in a task, so an exception from it surfaces where the caller
// awaits, inside the caller's try block.
QCoro::Task<QString> readStoredNotes(VoiceNoteDataStorage *storage, QString sessionId)
{
    co_return storage->getNotes(sessionId);
}

} // namespace

// The coordinator holds its sheet weakly; the relay is what it holds, and it forwards only while
// the sheet is alive.
class VoiceNoteRecorderSheetModel::Relay final : public RecorderActionsCallback {
public:
    explicit Relay(VoiceNoteRecorderSheetModel *sheet) : m_sheet(sheet) {}
    void onRecordingPausedByCoordinator() override
    {
        if (m_sheet)
            m_sheet->onRecordingPausedByCoordinator();
    }
    void onRecordingResumedByCoordinator() override
    {
        if (m_sheet)
            m_sheet->onRecordingResumedByCoordinator();
    }
    void onRecordingEndedByCoordinator() override
    {
        if (m_sheet)
            m_sheet->onRecordingEndedByCoordinator();
    }

private:
    // Becomes null by itself when the sheet is destroyed, so a request arriving through a relay
    // that is still held does nothing.
    QPointer<VoiceNoteRecorderSheetModel> m_sheet;
};

// The controller has to be taken first, because the session id used for the notes and for the
// pending end comes from it. The zero timer fires only once control is back in the event loop, so
// the pending-end flag set on the last line is already in place when afterFirstFrame reads it.
VoiceNoteRecorderSheetModel::VoiceNoteRecorderSheetModel(Construction construction, Deps deps, QObject *parent)
    : QObject(parent)
    , m_construction(std::move(construction))
    , m_deps(std::move(deps))
    , m_relay(std::make_shared<Relay>(this))
{
    // 1. The controller, once; this sheet hears it from now on.
    if (m_deps.currentController)
        m_controller = m_deps.currentController();
    // Replaces an earlier listener. An older sheet closing afterwards sees that the listener is no
    // longer itself and leaves this one in place.
    if (m_controller)
        m_controller->setScreenListener(this);
    // 2. and 5. run after the first frame, in that order.
    QTimer::singleShot(0, this, &VoiceNoteRecorderSheetModel::afterFirstFrame);
    // 3.
    if (m_deps.coordinator)
        m_deps.coordinator->registerSheet(m_relay);
    // 4. Notes changes are saved once the stored ones are in.
    spawn(loadSavedNotes(sessionId()), m_deps.sink);
    // 5. A pending end counts only for this sheet's own session.
    if (m_deps.coordinator && m_deps.coordinator->consumePendingEnd(sessionId()))
        m_endAfterFirstFrame = true;
}

VoiceNoteRecorderSheetModel::~VoiceNoteRecorderSheetModel() { dispose(); }

VoiceNoteRecorderSheetModel *VoiceNoteRecorderSheetModel::create(engine::Engine &engine, AppRouter &router,
                                                                 Construction construction, QObject *parent)
{
    engine::Engine *e = &engine;
    AppRouter *r = &router;
    VoiceNoteDataStorage *storage = &RecordingStores::of(engine).voiceNoteData();
    Deps deps;
    deps.coordinator = &RecordingCoordinator::instance(engine);
    DashboardRecordingGlue *glue = &DashboardRecordingGlue::of(engine);
    deps.currentController = [glue] { return glue->currentController(); };
    RecordingSlots *recordingSlots = &RecordingSlots::of(engine);
    deps.releaseController = [recordingSlots](RecorderController *controller) {
        // Clears the slot only while it still holds this controller; a recording that took the
        // slot in the meantime keeps it.
        if (controller && recordingSlots->currentRecorderController == static_cast<RecorderControllerView *>(controller))
            recordingSlots->clear();
    };
    deps.readNotes = notesReader(*storage);
    deps.saveNotes = notesWriter(*storage);
    RecordingSurfaces *surfaces = &RecordingSurfaces::of(engine);
    // The setter is looked up on each call, so a tray wired after the sheet opened still receives
    // titles.
    deps.setTrayTitle = [surfaces](const QString &title) {
        if (surfaces->setTitle)
            surfaces->setTitle(title);
    };
    deps.toast = [e](const QString &text) { CustomToast::of(*e).show(text); };
    deps.close = [r] { r->pop(); };
    deps.openTranscript = [r](const QString &sessionId, const QString &title, const std::optional<QString> &notes) {
        r->replaceCurrentWithPage(QString::fromLatin1(kVoiceNoteTranscriptPage),
                                  {{QStringLiteral("sessionId"), sessionId},
                                   {QStringLiteral("title"), title},
                                   {QStringLiteral("notes"), notes ? QVariant(*notes) : QVariant()}});
    };
    deps.analytics = &AppAnalytics::of(engine);
    deps.sink = uncaughtErrorSink(engine);
    // Called for its effect of creating the toast service now. It then exists before
    // SheetPortsLife is registered and is still there when that object disposes of the open
    // sheets.
    CustomToast::of(engine);
    SheetPortsLife *life = engine.objects().getOrCreate<SheetPortsLife>([] { return std::make_unique<SheetPortsLife>(); });
    deps.portsGone = life->gone;
    auto *sheet = new VoiceNoteRecorderSheetModel(std::move(construction), std::move(deps), parent);
    // Drops the entries of sheets already deleted, so the list does not grow with each opening.
    life->sheets.removeAll(nullptr);
    life->sheets << sheet;
    return sheet;
}

// Values are read by position and missing ones keep their defaults: a list holding just true sets
// isTranscribeOn and leaves the other two alone. Values after the third are ignored.
VoiceNoteRecorderSheetModel::Construction VoiceNoteRecorderSheetModel::constructionFrom(const QVariantList &values)
{
    Construction c;
    if (values.size() > 0)
        c.isTranscribeOn = values.at(0).toBool();
    if (values.size() > 1)
        c.isLiveTranscribeEnabled = values.at(1).toBool();
    if (values.size() > 2)
        c.showLiveTranscribeRow = values.at(2).toBool();
    return c;
}

std::function<QCoro::Task<QString>(QString)> VoiceNoteRecorderSheetModel::notesReader(VoiceNoteDataStorage &storage)
{
    VoiceNoteDataStorage *s = &storage;
    return [s](QString sessionId) { return readStoredNotes(s, std::move(sessionId)); };
}

std::function<void(const QString &, const QString &)> VoiceNoteRecorderSheetModel::notesWriter(VoiceNoteDataStorage &storage)
{
    VoiceNoteDataStorage *s = &storage;
    return [s](const QString &sessionId, const QString &notes) { s->saveNotes(sessionId, notes); };
}

// --- construction values and the switch

void VoiceNoteRecorderSheetModel::setTranscribeOn(bool on)
{
    // An unchanged value emits nothing, so a binding that writes back what it read does not cause
    // another round of updates.
    if (m_construction.isTranscribeOn == on)
        return;
    m_construction.isTranscribeOn = on;
    emit constructionChanged();
}

void VoiceNoteRecorderSheetModel::setLiveTranscribeEnabled(bool enabled)
{
    if (m_construction.isLiveTranscribeEnabled == enabled)
        return;
    m_construction.isLiveTranscribeEnabled = enabled;
    emit constructionChanged();
}

void VoiceNoteRecorderSheetModel::setShowLiveTranscribeRow(bool show)
{
    if (m_construction.showLiveTranscribeRow == show)
        return;
    m_construction.showLiveTranscribeRow = show;
    emit constructionChanged();
}

void VoiceNoteRecorderSheetModel::flipLiveTranscribe(bool value)
{
    if (m_construction.onLiveTranscribeChanged)
        m_construction.onLiveTranscribeChanged(value);
    // The switch shows what the host says, not what was tapped.
    emit constructionChanged();
}

// --- session values

std::optional<QString> VoiceNoteRecorderSheetModel::sessionId() const
{
    if (!m_controller)
        return std::nullopt;
    const auto sid = m_controller->sessionId();
    // An empty id counts as no session, so notes are not read or saved under an empty key and no
    // transcript opens for one.
    if (!sid || sid->isEmpty())
        return std::nullopt;
    return sid;
}

QString VoiceNoteRecorderSheetModel::sessionTitle() const
{
    const auto title = m_controller ? m_controller->sessionTitle() : std::nullopt;
    // Trimming only decides whether there is a title; the text itself is returned as it is. "
    // Standup " keeps its spaces, while "   " gives the untitled text.
    if (title && !title->trimmed().isEmpty())
        return *title;
    return QString::fromLatin1(kUntitled);
}

qint64 VoiceNoteRecorderSheetModel::elapsedSeconds() const { return m_controller ? m_controller->elapsedSeconds() : 0; }

void VoiceNoteRecorderSheetModel::syncTrayTitle()
{
    // Without a controller an empty title is sent, which replaces the one left from an earlier
    // recording.
    if (m_deps.setTrayTitle)
        m_deps.setTrayTitle(m_controller ? sessionTitle() : QString());
}

void VoiceNoteRecorderSheetModel::toast(const QString &text)
{
    // Dropped once the sheet is disposed, so callers that also close the page have to show their
    // message first.
    if (!m_disposed && m_deps.toast)
        m_deps.toast(text);
}

void VoiceNoteRecorderSheetModel::setEnding(bool ending)
{
    if (m_isEnding == ending)
        return;
    m_isEnding = ending;
    emit endingChanged();
}

// --- notes

QCoro::Task<> VoiceNoteRecorderSheetModel::loadSavedNotes(std::optional<QString> sid)
{
    // The read may finish after the sheet is gone, so the guard is taken before the wait and
    // tested before members are used again.
    auto alive = lifeGuard(this);
    if (sid && m_deps.readNotes) {
        QString stored;
        try {
            QCoro::Task<QString> reading = m_deps.readNotes(*sid);
            stored = co_await std::move(reading);
        } catch (...) {
            qDebug().noquote() << "Recorder sheet: loading the notes failed:" << describeError(std::current_exception());
        }
        if (!alive)
            co_return;
        // An empty result, which is also what a failed read leaves, does not replace the text in
        // the field.
        if (!stored.isEmpty() && m_notes != stored) {
            m_notes = stored;
            emit notesChanged();
        }
    }
    // From here setNotes writes to storage. It is set after a failed read too, so one bad load
    // does not turn saving off for the rest of the sheet's life.
    if (alive)
        m_listeningToNotes = true;
}

void VoiceNoteRecorderSheetModel::setNotes(const QString &notes)
{
    if (m_notes == notes)
        return;
    m_notes = notes;
    emit notesChanged();
    // The field and its signal are already updated at this point; only the write is held back
    // until loading is done.
    if (!m_listeningToNotes || m_disposed)
        return;
    if (const auto sid = sessionId(); sid && m_deps.saveNotes) {
        try {
            m_deps.saveNotes(*sid, m_notes);
        } catch (...) {
            qDebug().noquote() << "Recorder sheet: saving the notes failed:" << describeError(std::current_exception());
        }
    }
}

// --- lifecycle

void VoiceNoteRecorderSheetModel::afterFirstFrame()
{
    if (m_disposed)
        return;
    // A sheet already ending (its End tapped before the first frame) starts nothing, and neither
    // does one whose controller its owner let go of meanwhile: a refused microphone clears the slot
    // and closes this sheet's page, and the refusal has been shown once already.
    const bool stillCurrent = !m_deps.currentController || m_deps.currentController() == m_controller;
    // A sheet opened over a running or paused recording joins it as it is; only an idle controller
    // is initialized.
    if (m_controller && stillCurrent && !m_endStarted && !m_controller->isRecording() && !m_controller->isPaused())
        spawn(held(m_controller, m_controller->initializeRecorder()), m_deps.sink);
    // Comes after the initialization above, and the flag is cleared before the flow starts, so a
    // pending end is used once.
    if (m_endAfterFirstFrame) {
        m_endAfterFirstFrame = false;
        spawn(runEndFlow(), m_deps.sink);
    }
}

// Called by the destructor and also by SheetPortsLife when the engine closes, whichever is first;
// the flag set at the top turns the second call into a no-op.
void VoiceNoteRecorderSheetModel::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_listeningToNotes = false;
    // The engine's objects are going away, so no notes are saved and nothing is reported. The
    // sheet only detaches and lets go of the controller.
    if (m_deps.portsGone && *m_deps.portsGone) {
        if (m_controller && m_controller->screenListener() == static_cast<IVoiceNoteScreenListener *>(this))
            m_controller->setScreenListener(nullptr);
        m_controller.reset();
        return;
    }
    if (const auto sid = sessionId(); sid && m_deps.saveNotes) {
        try {
            m_deps.saveNotes(*sid, m_notes);
        } catch (...) {
            qDebug().noquote() << "Recorder sheet: saving the notes failed:" << describeError(std::current_exception());
        }
    }
    // Read before the sheet detaches, since the report to the coordinator below depends on it.
    const bool stillRecording = m_controller && m_controller->isRecording();
    if (m_controller && m_controller->screenListener() == static_cast<IVoiceNoteScreenListener *>(this))
        m_controller->setScreenListener(nullptr);
    // A newer sheet may hold the slot by now. Then this one stays silent, because
    // voiceScreenClosed would empty the slot whoever is in it.
    if (m_deps.coordinator && m_deps.coordinator->isRegisteredSheet(m_relay.get())) {
        m_deps.coordinator->unregisterSheet(m_relay.get());
        // An ended recording was already reported by the End flow.
        m_deps.coordinator->voiceScreenClosed(!stillRecording && !m_endStarted);
    }
}

// --- the End flow

void VoiceNoteRecorderSheetModel::end()
{
    if (m_isEnding || m_disposed)
        return;
    spawn(runEndFlow(), m_deps.sink);
}

void VoiceNoteRecorderSheetModel::back()
{
    // Back closes the page only when the sheet has no controller; with one, it does nothing.
    if (m_controller || m_isEnding || m_disposed || !m_deps.close)
        return;
    m_deps.close();
}

QCoro::Task<> VoiceNoteRecorderSheetModel::runEndFlow()
{
    // Unlike the ending flag shown to the page, m_endStarted is never reset, so a tap, a
    // coordinator request and a pending end together still run the flow once.
    if (m_endStarted || m_disposed)
        co_return;
    m_endStarted = true;
    auto alive = lifeGuard(this);
    // Everything the flow needs once the sheet may be gone.
    RecordingCoordinator *coordinator = m_deps.coordinator;
    const auto release = m_deps.releaseController;
    AppAnalytics *analytics = m_deps.analytics;
    const ErrorSink sink = m_deps.sink;
    const std::shared_ptr<RecorderController> controller = m_controller;

    setEnding(true);
    // Detached before the first wait. A progress callback arriving later would otherwise mark the
    // recording active again after its end was reported.
    if (controller && controller->screenListener() == static_cast<IVoiceNoteScreenListener *>(this))
        controller->setScreenListener(nullptr);
    const std::optional<QString> sid = sessionId();

    QString stored;
    if (sid && m_deps.readNotes) {
        try {
            QCoro::Task<QString> reading = m_deps.readNotes(*sid);
            stored = co_await std::move(reading);
        } catch (...) {
            qDebug().noquote() << "Recorder sheet: reading the notes failed:" << describeError(std::current_exception());
        }
    }
    // Stored notes win; the field is used only when they are blank. Stored "  " with "Buy milk" in
    // the field gives "Buy milk".
    QString notes = stored.trimmed();
    if (notes.isEmpty() && alive)
        notes = m_notes.trimmed();
    const QString title = alive ? sessionTitle() : QString::fromLatin1(kUntitled);

    // The slot is released before the end is reported, so whoever reacts to the report no longer
    // finds this controller as the current one.
    if (release)
        release(controller.get());
    if (coordinator)
        coordinator->onRecordingEnded();
    if (!alive || m_disposed)
        co_return;

    // There is no transcript to show without a session, so the page just closes.
    if (!sid) {
        setEnding(false);
        if (m_deps.close)
            m_deps.close();
        co_return;
    }
    if (m_deps.openTranscript)
        m_deps.openTranscript(*sid, title, notes.isEmpty() ? std::nullopt : std::optional<QString>(notes));
    // Opening the transcript replaces this page and may destroy the sheet, so this line uses only
    // the local copies made at the start of the flow.
    spawn(stopInBackground(controller, *sid, title, analytics), sink);
}

// --- recorder callbacks

void VoiceNoteRecorderSheetModel::redraw()
{
    // Raised before the signal, so a reader woken by it already sees the new number.
    ++m_revision;
    emit changed();
}

void VoiceNoteRecorderSheetModel::onRecorderResumeOrStarted()
{
    redraw();
    if (m_deps.coordinator)
        m_deps.coordinator->onRecordingStarted(elapsedSeconds());
    // The title is read afresh and sent with each report, so a session renamed while recording
    // shows its new name in the tray at the next progress update.
    syncTrayTitle();
}

void VoiceNoteRecorderSheetModel::onRecorderPaused()
{
    redraw();
    if (m_deps.coordinator)
        m_deps.coordinator->onRecordingPaused(elapsedSeconds());
    syncTrayTitle();
}

void VoiceNoteRecorderSheetModel::onRecorderProgressUpdate()
{
    redraw();
    if (m_deps.coordinator)
        m_deps.coordinator->onRecordingProgress(elapsedSeconds());
    syncTrayTitle();
}

void VoiceNoteRecorderSheetModel::onRecordingFirstWarning(int minutesRemaining) { toast(warningText(minutesRemaining)); }

void VoiceNoteRecorderSheetModel::onRecordingFinalWarning(int minutesRemaining) { toast(warningText(minutesRemaining)); }

void VoiceNoteRecorderSheetModel::onRecordingAutoStop()
{
    if (m_disposed)
        return;
    // Shown before closing, because closing can dispose the sheet and toast then drops its text.
    // The end itself is not reported here; dispose does that when the page goes.
    toast(QString::fromLatin1(kAutoStopped));
    if (m_deps.close)
        m_deps.close();
}

// --- coordinator requests

void VoiceNoteRecorderSheetModel::onRecordingPausedByCoordinator()
{
    // A recording being ended is not paused or resumed any more.
    if (!m_controller || m_endStarted)
        return;
    // No report is made here; the tray learns of the pause when the controller calls
    // onRecorderPaused.
    spawn(held(m_controller, m_controller->pauseRecording()), m_deps.sink);
}

void VoiceNoteRecorderSheetModel::onRecordingResumedByCoordinator()
{
    if (m_endStarted)
        return;
    // Reported before the controller has resumed, so the surfaces leave the paused look at once:
    // at 95 seconds they get (95, not paused, recording).
    if (m_deps.coordinator)
        m_deps.coordinator->onRecordingProgress(elapsedSeconds());
    if (m_controller)
        spawn(held(m_controller, m_controller->resumeRecording()), m_deps.sink);
}

// Needs no check of its own, since runEndFlow returns at once when it has already started or the
// sheet is disposed.
void VoiceNoteRecorderSheetModel::onRecordingEndedByCoordinator() { spawn(runEndFlow(), m_deps.sink); }

} // namespace mirel
