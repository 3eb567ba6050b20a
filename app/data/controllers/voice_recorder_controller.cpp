/*
 * Runs one recording session from its start, or its restore after a restart, to its stop or
 * cancel, as coroutines on a phase. Microphone packets go to the chunk pipeline, which sends
 * chunks through the socket; the socket's answers come back here and are passed to the pipeline.
 * Pause, resume, stop and cancel first take the microphone turn and check the phase only once they
 * hold it, because an earlier holder may have changed it. Coroutines hold a life guard and look at
 * it after a wait before touching members, since the controller can be destroyed meanwhile.
 */
#include "data/controllers/voice_recorder_controller.h"

#include "ground/analytics/app_analytics.h"
#include "data/services/audio_interruption_service.h"
#include "data/services/local_notification_handler.h"
#include "data/controllers/chunk_pipeline.h"
#include "data/controllers/turn_queue.h"
#include "data/datasource/local/app_model.h"
#include "data/datasource/local/recording_log_service.h"
#include "data/datasource/local/recording_stores.h"
#include "data/datasource/remote/voice_note_websocket_controller.h"
#include "data/events/app_events.h"
#include "data/events/event_bus.h"
#include "data/services/local_recording_archiver.h"
#include "data/services/pending_upload_session_manager.h"
#include "data/services/recording/recording_owner.h"
#include "data/services/recording/connectivity_monitor.h"
#include "data/services/recording/pending_cancels.h"
#include "data/services/recording/recording_context.h"
#include "data/utils/audio_file_controller.h"
#include "engine/async.h"
#include "engine/clock.h"
#include "engine/facilities/recorder_facility.h"

#include <optional>
#include <QDebug>
#include <QFileInfo>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QRandomGenerator>
#include <QThreadPool>
#include <qcoro/qcorofuture.h>

#include <cmath>

namespace mirel {

namespace {

using namespace std::chrono_literals;

const QString kInit = QStringLiteral("INIT");
const QString kRecord = QStringLiteral("RECORD");
const QString kTimer = QStringLiteral("TIMER");
const QString kStop = QStringLiteral("STOP");
const QString kResume = QStringLiteral("RESUME");
const QString kWs = QStringLiteral("WS");
const QString kStorage = QStringLiteral("STORAGE");
const QString kBluetooth = QStringLiteral("BLUETOOTH");

// Keeps error texts short for analytics: 100 characters pass unchanged, while 150 come out as the
// first 100 plus three dots, 103 in all.
QString cut100(const QString &text)
{
    return text.size() > 100 ? text.left(100) + QStringLiteral("...") : text;
}

// The width is a minimum: short values are padded with zeros, so 255 at width 8 gives 000000ff,
// but a value too large for the width is not cut. Callers have to keep it in range for a fixed
// length.
QString hex(quint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0'));
}

void console(const QString &text)
{
    qDebug().noquote() << QStringLiteral("[VoiceRecorder] ") + text;
}

// Resolves with the first value handed to the returned callback; later values are ignored.
struct FirstReport {
    // Both are shared because the callback copies the pointers: it can still report after this
    // object is gone, and all copies of it see the same settled flag.
    std::shared_ptr<QPromise<bool>> promise = std::make_shared<QPromise<bool>>();
    std::shared_ptr<bool> settled = std::make_shared<bool>(false);
    // Started here, so the future counts as running from the beginning and a waiter really waits
    // for the first report.
    FirstReport() { promise->start(); }
    WssCompletion callback() const
    {
        return [promise = promise, settled = settled](bool ok) {
            if (*settled)
                return;
            *settled = true;
            // The result has to go in before finish(); a finished promise takes no more results.
            promise->addResult(ok);
            promise->finish();
        };
    }
    QFuture<bool> future() const { return promise->future(); }
};

} // namespace

VoiceNoteRecorderController::VoiceNoteRecorderController(IVoiceNoteCallback &listener, RecordingContext &context,
                                                         LocalRecordingArchiver &archiver, QObject *parent)
    : AudioLevelSource(parent)
    , m_listener(listener)
    , m_context(context)
    , m_archiver(archiver)
    , m_log(std::make_unique<RecordingLogService>(context))
    , m_micTurns(std::make_unique<TurnQueue>())
{
    // Without a factory m_recorder stays null. initializeRecorder then treats the permission as
    // not granted, and startMicrophone throws its own RecorderError.
    if (m_context.makeRecorder)
        m_recorder = m_context.makeRecorder();
    if (AudioInterruptionService *service = m_context.interruptions) {
        QPointer<VoiceNoteRecorderController> self(this);
        // The destructor does not take these callbacks back from the service, so each holds a
        // QPointer, which turns null when the controller is destroyed, instead of a bare this.
        service->onInterruptionBegan = [self] {
            if (self)
                self->onInterruptionBegan();
        };
        service->onInterruptionEnded = [self](bool shouldResume) {
            if (self)
                self->onInterruptionEnded(shouldResume);
        };
        service->onAudioRouteChanged = [self](QVariantMap route) {
            if (self)
                self->onAudioRouteChanged(route);
        };
    }
}

VoiceNoteRecorderController::~VoiceNoteRecorderController()
{
    // The sources of new work stop first, timer ticks and then packets. The pipeline goes before
    // the socket, so its hooks still find a live socket while it is torn down, and a late answer
    // from the socket meets a null pipeline and is dropped.
    stopTimers();
    if (m_stream)
        m_stream->stop();
    m_stream.reset();
    m_pipeline.reset();
    m_socket.reset();
}

// ---- small helpers ---------------------------------------------------------------------------

QString VoiceNoteRecorderController::generateSessionId(qint64 epochSeconds)
{
    // Builds 24 hex digits: 8 of the time in seconds, then 8, 2 and 6 random ones. For 1700000000
    // the id begins with 6553f100. The mask keeps the time to 32 bits and bounded() excludes its
    // limit (255 gives 0 to 254), so no part outgrows its width.
    auto *random = QRandomGenerator::global();
    return hex(quint64(epochSeconds) & 0xffffffffULL, 8) + hex(random->bounded(quint32(4294967295u)), 8)
        + hex(random->bounded(quint32(255)), 2) + hex(random->bounded(quint32(16777215)), 6);
}

// Turns a packet into a bar height: the root mean square in decibels over one sample step, with 35
// dB mapped to 0 and 100 dB to 1, held between 0.1 and 1. A steady amplitude of 1000 is 60 dB, so
// (60 - 35) / 65 gives about 0.38. The loudest 16-bit signal, about 90.3 dB, reaches about 0.85,
// and an empty packet gives 0.1.
double VoiceNoteRecorderController::levelFor(const QList<qint16> &samples)
{
    double decibels = 0.0;
    if (!samples.isEmpty()) {
        // Summed as double because squares of 16-bit samples reach 1,073,741,824, and two of those
        // already overflow a 32-bit int.
        double sum = 0.0;
        for (qint16 s : samples)
            sum += double(s) * double(s);
        double rms = std::sqrt(sum / double(samples.size()));
        // Digital silence counts as 0 dB, since the logarithm of zero is minus infinity.
        if (rms == 0.0)
            rms = 1.0;
        decibels = 20.0 * std::log10(rms);
    }
    return std::clamp((decibels - 35.0) / 65.0, 0.1, 1.0);
}

void VoiceNoteRecorderController::notifyChanged()
{
    // Walks a copy, so a listener may add or remove listeners while it is called. One that is
    // removed during the round is still called in that round.
    const auto listeners = m_changeListeners;
    for (const auto &listener : listeners)
        listener();
}

RecorderControllerView::ListenerId VoiceNoteRecorderController::addListener(std::function<void()> listener)
{
    // Ids count up and are not given out again, so removing with an old id cannot hit a listener
    // added later.
    const ListenerId id = ++m_lastListenerId;
    m_changeListeners.insert(id, std::move(listener));
    return id;
}

void VoiceNoteRecorderController::removeListener(ListenerId id)
{
    m_changeListeners.remove(id);
}

void VoiceNoteRecorderController::log(const QString &tag, const QString &message)
{
    m_log->log(tag, message);
}

void VoiceNoteRecorderController::logData(const QString &tag, const QString &message,
                                          const QList<QPair<QString, QString>> &data)
{
    m_log->logData(tag, message, data);
}

namespace {

void analytics(RecordingContext &context, const char *name, Json parameters)
{
    // Set on every event, replacing a platform the caller may have passed.
    parameters["platform"] = "unknown";
    if (context.analytics)
        context.analytics->logEvent(QString::fromLatin1(name), parameters);
}

// Adds the session id to an event's parameters. Without a session the key is left out altogether,
// and a session_id already among the parameters wins, because they are copied over it.
Json withSession(const std::optional<QString> &sid, Json parameters)
{
    Json out;
    if (sid)
        out["session_id"] = sid->toStdString();
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        out[it.key()] = it.value();
    return out;
}

// Runs the call at once and spawns the task it returns; without a handler the call is not made at
// all. The lambda itself is gone once this returns, so a lambda that is a coroutine must not use
// captures after it suspends. Those with captures here only return the handler's own task.
template <typename F>
void notify(RecordingContext &context, F &&call)
{
    // Notifications never hold up or fail a recording step.
    if (LocalNotificationHandler *handler = context.notifications)
        spawn(call(*handler), [](std::exception_ptr error) {
            console(QStringLiteral("Notification failed: ") + describeError(error));
        });
}

} // namespace

// There is no pipeline before a session is set up or after a cancel, and the three getters then
// report nothing held. A stop keeps the pipeline, so chunks left unacknowledged can still be
// counted afterwards.
int VoiceNoteRecorderController::pendingChunkCount() const
{
    return m_pipeline ? m_pipeline->pendingCount() : 0;
}

QStringList VoiceNoteRecorderController::pendingChunkIds() const
{
    return m_pipeline ? m_pipeline->pendingIds() : QStringList{};
}

qint64 VoiceNoteRecorderController::ramBytes() const
{
    return m_pipeline ? m_pipeline->ramBytes() : 0;
}

void VoiceNoteRecorderController::setSessionTitle(const QString &title)
{
    // An unset title differs from an empty one, so giving an empty title to an untitled note is
    // still saved and announced.
    if (m_data.title == title)
        return;
    m_data.title = title;
    // The save is not waited for: the title in memory is already new when listeners hear of it,
    // and a failure goes to the context's handler.
    if (m_context.appModel)
        spawn(m_context.appModel->saveUpdateVoiceNote(m_data), m_context.uncaught);
    notifyChanged();
}

void VoiceNoteRecorderController::removeNotification()
{
    notify(m_context, [](LocalNotificationHandler &n) { return n.cancelRecordingNotification(); });
}

void VoiceNoteRecorderController::showTimerWarningNotification(const QString &title, const QString &body)
{
    notify(m_context, [title, body](LocalNotificationHandler &n) { return n.showTimerWarningNotification(title, body); });
}

LocalNotificationHandler *VoiceNoteRecorderController::localNotificationHandler() const
{
    return m_context.notifications;
}

// Copies the running time into the stored session record. It is called at cuts, pauses, quitting
// and restore but not on the second tick, so the stored figure can trail the running one.
void VoiceNoteRecorderController::storeElapsed()
{
    if (m_data.id)
        m_context.stores->sessionMetadata().updateElapsedSeconds(*m_data.id, elapsedSeconds());
}

// ---- socket and pipeline ---------------------------------------------------------------------

void VoiceNoteRecorderController::makeSocket(const QString &sid)
{
    // Connecting goes on by itself while the caller continues. Chunks cut before the connection
    // stands stay pending until onSessionConnected sends them.
    m_socket = std::make_unique<VoiceNoteWebsocketController>(*this, sid, m_context);
    spawn(m_socket->connectWebsocket(), m_context.uncaught);
}

void VoiceNoteRecorderController::makePipeline(const QString &sid)
{
    // The hooks capture this without a guard because the controller owns the pipeline. They look
    // m_socket up on each call instead of keeping a pointer, since the socket is made after the
    // pipeline and moved away when the session closes.
    ChunkPipeline::Hooks hooks;
    // While there is no socket the recorder's own session id is the prefix. That is the case
    // during a restore, where restoreFromDisk runs before makeSocket.
    hooks.socketSessionId = [this] { return m_socket ? m_socket->sessionId() : m_data.id.value_or(QString()); };
    hooks.socketExists = [this] { return m_socket != nullptr; };
    hooks.isConnected = [this] { return m_socket && m_socket->isWebsocketConnected(); };
    hooks.requestReconnect = [this] {
        if (m_socket)
            spawn(m_socket->reconnectWss(), m_context.uncaught);
    };
    hooks.send = [this](QString chunkId, QByteArray base64) {
        if (m_socket)
            spawn(m_socket->sendAudioData(std::move(chunkId), std::move(base64)), m_context.uncaught);
    };
    hooks.onCut = [this] { storeElapsed(); };
    // The pipeline's text already reads "Could not save the recording to disk: <reason>".
    hooks.onWriteError = [this](QString message) { m_listener.onRecorderOrWssError(message); };
    // No socket means nothing queued, so the pipeline has no unsent bytes to wait out.
    hooks.unsentBytes = [this] { return m_socket ? m_socket->bytesToWrite() : qint64(0); };
    m_pipeline = std::make_unique<ChunkPipeline>(sid, m_context, m_archiver, *m_log, std::move(hooks));
    connect(m_pipeline.get(), &ChunkPipeline::chunkWritten, this, &VoiceNoteRecorderController::chunkWritten);
    connect(m_pipeline.get(), &ChunkPipeline::chunkAcked, this, &VoiceNoteRecorderController::chunkAcked);
}

// The point where audio recorded without a connection goes up: whatever is pending is queued again
// on the first connection and on every later one.
void VoiceNoteRecorderController::onSessionConnected()
{
    if (m_pipeline && m_pipeline->pendingCount() > 0)
        m_pipeline->resendAll();
    if (m_context.appModel)
        spawn(m_context.appModel->saveUpdateVoiceNote(m_data), m_context.uncaught);
}

void VoiceNoteRecorderController::onSessionDataResponse(const QString &type, const QString &chunkId)
{
    if (m_pipeline)
        m_pipeline->onAck(type, chunkId);
}

// Only noted on the console and not shown to the user: a connection error does not end the
// recording, as chunks stay pending until a session is confirmed again. A rejection, below, is
// reported.
void VoiceNoteRecorderController::onSessionError(const QString &message)
{
    console(QStringLiteral("Socket error: ") + message);
}

void VoiceNoteRecorderController::onSessionRejected(const QString &message)
{
    // The chunks stay on disk; the user learns why nothing goes up.
    console(QStringLiteral("Socket rejected: ") + message);
    m_listener.onRecorderOrWssError(message);
}

void VoiceNoteRecorderController::onSessionDisconnected()
{
    console(QStringLiteral("Socket disconnected"));
}

void VoiceNoteRecorderController::onSessionEnded()
{
    console(QStringLiteral("Session ended by the service"));
    // waitForEndAck polls this flag, and stopRecording deletes the local voice note only when it
    // is set. Nothing here clears it, as a controller carries a single session.
    m_endAcknowledged = true;
}

void VoiceNoteRecorderController::onSessionCancelled()
{
    console(QStringLiteral("Session cancelled by the service"));
}

// ---- microphone, timers, level ---------------------------------------------------------------

QCoro::Task<> VoiceNoteRecorderController::startMicrophone()
{
    log(kRecord, QStringLiteral("Starting microphone capture"));
    log(kRecord, QStringLiteral("Sample rate: ") + QString::number(kSampleRate) + QStringLiteral(" Hz, Bluetooth support: enabled"));
    if (m_stream) { // paused: it goes on where the pause left it, else a new one takes over
        if (m_stream->resume()) {
            log(kRecord, QStringLiteral("Audio stream resumed"));
            co_return;
        }
        // A stream that cannot go on is cut off from this object before its replacement is
        // connected, so late packets of the old one cannot mix with the new one's. Deleting it is
        // left to the event loop in case it is still inside one of its signals.
        m_stream->stop();
        m_stream->disconnect(this);
        m_stream.release()->deleteLater();
    }
    try {
        // Thrown as the same error type that open() failures are caught as, so a missing recorder
        // is logged and handled in the same way. m_stream is still null when this leaves.
        if (!m_recorder)
            throw engine::RecorderError(QStringLiteral("No microphone is available"));
        engine::CaptureConfig config;
        config.sampleRate = kSampleRate;
        m_stream = m_recorder->open(config);
    } catch (const engine::RecorderError &error) {
        log(kRecord, QStringLiteral("ERROR starting audio stream: ") + error.message());
        log(kRecord, QStringLiteral("ERROR starting recorder: ") + error.message());
        throw;
    }
    log(kRecord, QStringLiteral("Audio stream started successfully"));
    engine::RecorderStream *stream = m_stream.get();
    connect(stream, &engine::RecorderStream::packet, this, &VoiceNoteRecorderController::onPacket);
    // An error of the running stream is logged and counted; the phase is left as it is.
    connect(stream, &engine::RecorderStream::failed, this, [this](const QString &error) {
        log(kRecord, QStringLiteral("Audio stream error: ") + error);
        analytics(m_context, "voice_recording_audio_stream_error", withSession(m_data.id, {{"error_message", cut100(error).toStdString()}}));
    });
    connect(stream, &engine::RecorderStream::finished, this, [this] {
        log(kRecord, QStringLiteral("Audio stream completed"));
        emit inputFinished();
    });
    connect(stream, &engine::RecorderStream::progress, this, &VoiceNoteRecorderController::inputProgress);
    co_return;
}

QCoro::Task<> VoiceNoteRecorderController::startMicrophoneOrPause(bool firstStart)
{
    try {
        auto mic = startMicrophone();
        co_await std::move(mic);
    } catch (const engine::RecorderError &error) {
        // The microphone would not start: the session is left paused (a first start that failed
        // does not count as recording), the listener hears why and the caller gets the error.
        if (firstStart) {
            // Reported here only for a first start; a resume that fails keeps m_isRecording true,
            // because the session had already been recording.
            analytics(m_context, "voice_recording_error",
                      withSession(m_data.id, Json{{"reason", "start_recording_failed"},
                                                  {"error_message", cut100(error.message()).toStdString()}}));
            m_isRecording = false;
            // Remembered so that the next resumeRecording treats itself as the first start and
            // sends the start event this attempt never sent.
            m_startError = error.message();
        }
        m_isPaused = true;
        m_phase = Phase::paused;
        notifyChanged();
        m_listener.onRecorderOrWssError(error.message());
        // Thrown on so that the caller skips its own success steps: timers, the recording
        // notification and the started events.
        throw;
    }
}

// Ends or holds the capture in one of three ways. Discard stops at once and loses what the source
// still had. Pause waits for the last audio and keeps the stream for a later resume(). Keeping the
// captured audio waits as well, then lets the stream go.
QCoro::Task<> VoiceNoteRecorderController::stopMicrophone(MicStop how)
{
    if (!m_stream)
        co_return;
    auto alive = lifeGuard(this);
    engine::RecorderStream *stream = m_stream.get();
    if (how == MicStop::discard) {
        stream->stop();
    } else {
        // The source's last audio comes as packets after the pause or stop has begun: it still
        // counts. It comes in while the event loop runs on.
        auto over = std::make_shared<QPromise<void>>();
        over->start();
        QFuture<void> drained = over->future();
        // Connected before the drain is asked for, so that a drained signal sent from within that
        // call is not missed.
        const auto connection = connect(stream, &engine::RecorderStream::drained, this, [over] { over->finish(); });
        // Pause and stop have already changed the state by now, so onPacket would refuse the last
        // packets. This flag lets them through until the drain is over.
        m_micDraining = true;
        // False means that no more audio is coming; waiting for the signal then would have no end.
        const bool coming = how == MicStop::pause ? stream->drainAndPause() : stream->drainAndStop();
        if (coming) {
            co_await drained;
            if (!alive)
                co_return;
        }
        // Closed again at once: a packet that comes later no longer belongs to the part that was
        // just ended.
        m_micDraining = false;
        disconnect(connection);
        if (how == MicStop::pause && coming && m_stream.get() == stream)
            co_return; // kept for the resume (one that could not pause is replaced then)
    }
    // The stream may have been replaced during the wait, and only the one this call began with may
    // be released.
    if (m_stream.get() != stream)
        co_return;
    m_stream->disconnect(this);
    // The stream may still be inside one of its own signals; let it go on the event loop.
    m_stream.release()->deleteLater();
}

void VoiceNoteRecorderController::onPacket(const QByteArray &pcm)
{
    // Packets count only while recording, or during the drain after a pause or stop. Everything
    // else is dropped, including what arrives before a session has its pipeline.
    if (!m_pipeline || (!m_micDraining && (!m_isRecording || m_isPaused)))
        return;
    m_pipeline->onPacket(pcm);
    // The tap gets the same packet, after the pipeline has taken it, together with the id of its
    // session.
    if (m_audioTap && m_data.id)
        m_audioTap(pcm, *m_data.id);
    if (pcm.size() >= 2) {
        // An odd last byte is left out of the level samples only; the pipeline has received the
        // whole packet.
        const qsizetype count = pcm.size() / 2;
        QList<qint16> samples(count);
        const auto *bytes = reinterpret_cast<const uchar *>(pcm.constData());
        // Samples are put together low byte first, whatever the byte order or alignment of the
        // machine: the bytes 18 FC become FC18, which is -1000.
        for (qsizetype i = 0; i < count; ++i)
            samples[i] = qint16(quint16(bytes[2 * i]) | (quint16(bytes[2 * i + 1]) << 8));
        // Only the newest packet is kept, as the level tick needs no older ones.
        m_latestSamples = std::move(samples);
    }
}

// Time is counted in whole ticks, not from the audio. A pause 12.7 seconds in leaves 12,000 ms
// counted, and the resume begins a new full second.
void VoiceNoteRecorderController::startTimers()
{
    m_secondTimer = m_context.clock->schedule(1s, true, [this] { onSecondTick(); });
    m_levelTimer = m_context.clock->schedule(100ms, true, [this] { onLevelTick(); });
}

// May be called at any time and more than once, because missing timers are skipped. Cancelling
// before letting go keeps a tick from arriving after a pause, stop or destruction.
void VoiceNoteRecorderController::stopTimers()
{
    if (m_secondTimer)
        m_secondTimer->cancel();
    if (m_levelTimer)
        m_levelTimer->cancel();
    m_secondTimer.reset();
    m_levelTimer.reset();
}

void VoiceNoteRecorderController::onSecondTick()
{
    // Counted before anyone is told, so the listener and the screen read the new time, and the
    // limits are checked against it last.
    m_elapsedMs += 1000;
    m_listener.onRecorderProgressUpdate();
    if (m_screen)
        m_screen->onRecorderProgressUpdate();
    checkLimits();
}

void VoiceNoteRecorderController::onLevelTick()
{
    // Nothing is drawn before the first packet, nor after a pause that cut a chunk, which clears
    // the samples. If no packet came since the last tick, the previous one is measured again.
    if (!m_latestSamples)
        return;
    m_levels.append(levelFor(*m_latestSamples));
    // A sliding window: the oldest bars go once the list is longer than maxLevels.
    while (m_levels.size() > maxLevels)
        m_levels.removeFirst();
    emit levelsChanged();
    notifyChanged();
}

// Checks the highest limit first and returns after a hit, so one tick raises one notice at most.
// Each flag keeps its notice from coming again on the next tick. Reaching the last limit only
// tells the listener and the screen; recording runs on until one of them calls stopRecording.
void VoiceNoteRecorderController::checkLimits()
{
    const qint64 s = elapsedSeconds();
    if (!m_autoStop && s >= kStopSeconds) {
        log(kTimer, QStringLiteral("Recording reached stop time limit - triggering auto-stop"));
        m_autoStop = true;
        m_listener.onRecordingAutoStop();
        if (m_screen)
            m_screen->onRecordingAutoStop();
        return;
    }
    if (!m_finalWarning && s >= kFinalWarningSeconds) {
        log(kTimer, QStringLiteral("Recording reached final warning threshold"));
        m_finalWarning = true;
        // The final warning also settles the first one, so a time that jumps past both thresholds
        // does not bring the milder warning afterwards.
        m_firstWarning = true;
        m_listener.onRecordingFinalWarning(5);
        if (m_screen)
            m_screen->onRecordingFinalWarning(5);
        return;
    }
    if (!m_firstWarning && s >= kFirstWarningSeconds) {
        log(kTimer, QStringLiteral("Recording reached first warning threshold"));
        m_firstWarning = true;
        m_listener.onRecordingFirstWarning(10);
        if (m_screen)
            m_screen->onRecordingFirstWarning(10);
    }
}


// ---- initialise and start --------------------------------------------------------------------

QCoro::Task<> VoiceNoteRecorderController::initializeRecorder()
{
    auto alive = lifeGuard(this);
    log(kInit, QStringLiteral("initializeRecorder called"));
    // Covers a second call while the first is still waiting, for instance for the permission
    // answer; the phase check below covers a session that has already begun.
    if (m_initializing) {
        log(kInit, QStringLiteral("Already initializing - ignoring duplicate call"));
        co_return;
    }
    if (m_phase != Phase::idle) {
        console(QStringLiteral("initializeRecorder ignored: the session has already begun"));
        co_return;
    }
    m_initializing = true;
    m_phase = Phase::initializing;
    // Undoes the start on every way out, exceptions included. The phase returns to idle only if it
    // is still initializing, so a refused permission or an existing session allows another try,
    // while a failed microphone start keeps the paused phase it was given.
    struct Clear {
        VoiceNoteRecorderController *self;
        // A reference to the guard declared at the top of the function, which outlives this object
        // because locals are destroyed in reverse order.
        LifeGuard &alive;
        ~Clear()
        {
            if (alive) {
                self->m_initializing = false;
                if (self->m_phase == Phase::initializing)
                    self->m_phase = Phase::idle;
            }
        }
    } clear{this, alive};

    SessionMetadataStorage &sessions = m_context.stores->sessionMetadata();
    // One unfinished session at a time: the stored one has to be ended or resumed first, so
    // nothing of the new one has been created yet at this point.
    if (const auto active = sessions.getActiveSession()) {
        log(kInit, QStringLiteral("ERROR: Active session exists: ") + active->sessionId);
        analytics(m_context, "voice_recording_flow_started",
                  Json{{"function_name", "initializeRecorder"},
                       {"message", "Active Session Exists"},
                       {"description", "User needs to end or resume existing recording first"}});
        m_listener.onRecorderOrWssError(QLatin1String(kActiveSessionText));
        co_return;
    }

    bool granted = false;
    if (m_recorder) {
        auto permission = m_recorder->hasPermission();
        granted = co_await std::move(permission);
        if (!alive)
            co_return;
    }
    if (!granted) {
        log(kInit, QStringLiteral("Microphone permission denied"));
        analytics(m_context, "voice_recording_mic_permission_denied", Json::object());
        m_listener.onMicrophonePermissionDenied();
        co_return;
    }

    // Read once, so the time inside the session id and the stored creation time are the same
    // moment.
    const QDateTime now = m_context.clock->now();
    const QString sid = generateSessionId(now.toSecsSinceEpoch());
    m_data.id = sid;
    {
        auto start = m_log->startSession(sid);
        co_await std::move(start);
        if (!alive)
            co_return;
    }
    logData(kInit, QStringLiteral("Session started"),
            {{QStringLiteral("sessionId"), sid},
             {QStringLiteral("platform"), QStringLiteral("iOS")},
             {QStringLiteral("useNativeRecording"), QStringLiteral("false")},
             {QStringLiteral("useUploadManager"), QStringLiteral("false")}});

    // Stored before the microphone runs, so a process that ends at any later point leaves a record
    // from which the session can be found again.
    SessionMetadata record;
    record.sessionId = sid;
    // The default title goes only into the stored record; m_data.title stays unset, so the session
    // still counts as untitled.
    record.title = m_data.title.value_or(QStringLiteral("Voice note"));
    record.createdAt = now;
    record.totalChunks = 0;
    record.endEventSent = false;
    record.endEventAckReceived = false;
    record.chunksStoredCount = 0;
    record.elapsedSeconds = 0;
    sessions.saveSession(record);
    // Whose recording this is: a later sign-in of another account wipes what it leaves behind.
    if (m_context.appModel)
        PendingUploadSessionManager::rememberOwner(m_context, currentAccount(*m_context.appModel));
    logData(kStorage, QStringLiteral("Session metadata saved"),
            {{QStringLiteral("sessionId"), sid}, {QStringLiteral("title"), record.title}});

    // The pipeline comes before the socket, so a confirmed connection or an acknowledgement finds
    // the pipeline it is meant for.
    makePipeline(sid);
    log(kWs, QStringLiteral("Initializing WebSocket controller"));
    makeSocket(sid);
    notify(m_context, [](LocalNotificationHandler &n) -> QCoro::Task<> { co_await n.initNotifications(); });

    log(kRecord, QStringLiteral("Starting recording"));
    analytics(m_context, "voice_recording_init_success", Json{{"session_id", sid.toStdString()}, {"use_native_recording", false}});
    m_phase = Phase::recording;   // startRecording's own state; a failure below leaves it paused
    // If the microphone does not start, the error passes through to the caller. The phase is
    // paused by then, and resumeRecording can try the start again.
    auto start = startRecording();
    co_await std::move(start);
}

QCoro::Task<> VoiceNoteRecorderController::startRecording()
{
    auto alive = lifeGuard(this);
    if (m_phase != Phase::recording && m_phase != Phase::initializing) {
        console(QStringLiteral("startRecording ignored in this state"));
        co_return;
    }
    // Cleared only for a new recording. A resume leaves them alone, so a warning given before a
    // pause is not repeated after it.
    m_firstWarning = m_finalWarning = m_autoStop = false;
    {
        auto mic = startMicrophoneOrPause(true);
        co_await std::move(mic);
    }
    if (!alive)
        co_return;
    // Started only after the microphone, so a failed start counts no time.
    startTimers();
    notify(m_context, [](LocalNotificationHandler &n) { return n.showRecordingNotification(false); });
    m_isPaused = false;
    m_isRecording = true;
    m_phase = Phase::recording;
    m_startError.reset();
    notifyChanged();
    m_listener.onRecorderResumeOrStarted();
    if (m_screen)
        m_screen->onRecorderResumeOrStarted();
    if (m_context.bus)
        m_context.bus->fire(LiveRecordingStartEvent{});
    analytics(m_context, "voice_recording_started", withSession(m_data.id, Json{{"use_native_recording", false}}));
}

// ---- pause and resume ------------------------------------------------------------------------

QCoro::Task<> VoiceNoteRecorderController::pauseRecording()
{
    auto alive = lifeGuard(this);
    // The turn is a local and so is held until the whole pause is done, with the last audio
    // drained and the chunk cut. A resume asked for meanwhile waits for that.
    auto turn = co_await m_micTurns->take();
    if (!alive)
        co_return;
    if (m_phase != Phase::recording) {
        console(QStringLiteral("pauseRecording ignored: not recording"));
        co_return;
    }
    auto pause = pauseInternal(false);
    co_await std::move(pause);
}

QCoro::Task<> VoiceNoteRecorderController::pauseInternal(bool forQuit)
{
    auto alive = lifeGuard(this);
    // Phase, timers and listeners change before the microphone is drained, so the pause shows at
    // once; the audio still arriving is let in by m_micDraining.
    m_phase = Phase::paused;
    m_isPaused = true;
    stopTimers();
    notifyChanged();
    if (m_data.id)
        analytics(m_context, "voice_recording_paused",
                  Json{{"session_id", m_data.id->toStdString()},
                       {"reason", m_pausedDueToInterruption ? "call_interruption" : "user_paused"}});
    m_listener.onRecorderPaused();
    if (m_screen)
        m_screen->onRecorderPaused();
    const bool interrupted = m_pausedDueToInterruption;
    notify(m_context, [interrupted](LocalNotificationHandler &n) { return n.showRecordingNotification(true, interrupted); });
    {
        // Has to be over before the cut below: the drained packets land in the RAM buffer, and a
        // cut made earlier would leave them out of this chunk.
        auto mic = stopMicrophone(MicStop::pause);
        co_await std::move(mic);
        if (!alive)
            co_return;
    }
    // With an empty buffer there is nothing to cut, and an ordinary pause then leaves the stored
    // time as the last cut wrote it. Quitting writes it in any case.
    if (m_pipeline && m_pipeline->ramBytes() > 0) {
        auto cut = m_pipeline->cutPartial();
        co_await std::move(cut);
        if (!alive)
            co_return;
        storeElapsed();
        // Without samples the level tick adds no bars until new audio arrives after the resume.
        m_latestSamples.reset();
    } else if (forQuit) {
        storeElapsed();
    }
    // Only quitting waits for the disk. After an ordinary pause the queued writes finish in the
    // background while the app runs on.
    if (forQuit && m_pipeline) {
        auto drain = m_pipeline->drain();
        co_await std::move(drain);
        if (!alive)
            co_return;
    }
    if (m_socket)
        m_socket->sendPauseReq();
    m_log->flush();
}

QCoro::Task<> VoiceNoteRecorderController::pauseForQuit()
{
    auto alive = lifeGuard(this);
    auto turn = co_await m_micTurns->take();
    if (!alive)
        co_return;
    // A running recording takes the full pause, which with true also stores the time, drains the
    // writes and flushes the log, so nothing is left to do after it.
    if (m_phase == Phase::recording) {
        auto pause = pauseInternal(true);
        co_await std::move(pause);
        co_return;
    }
    if (m_phase == Phase::paused)
        storeElapsed();
    // Whatever phase: the writes already asked for reach the disk before the process ends.
    if (m_pipeline) {
        auto drain = m_pipeline->drain();
        co_await std::move(drain);
        if (!alive)
            co_return;
    }
    m_log->flush();
}

QCoro::Task<> VoiceNoteRecorderController::resumeRecording()
{
    auto alive = lifeGuard(this);
    auto turn = co_await m_micTurns->take();
    if (!alive)
        co_return;
    // Checked after the wait for the turn: a stop or cancel that was ahead in the queue has moved
    // the phase on, and the microphone must not start again then.
    if (m_phase != Phase::paused) {
        console(QStringLiteral("resumeRecording ignored: not paused"));
        co_return;
    }
    // After a start that failed, this is the start tried again: it counts as the first start.
    const bool firstStart = m_startError.has_value();
    // Set before the microphone starts, because onPacket drops packets while the state says
    // paused. If the start fails, startMicrophoneOrPause puts the paused state back and throws,
    // and nothing below runs.
    m_isPaused = false;
    m_isRecording = true;
    m_phase = Phase::recording;
    {
        auto mic = startMicrophoneOrPause(firstStart);
        co_await std::move(mic);
    }
    if (!alive)
        co_return;
    m_startError.reset();
    notify(m_context, [](LocalNotificationHandler &n) { return n.showRecordingNotification(false); });
    startTimers();
    notifyChanged();
    // The live start event and the started analytics go out once per session, here only when the
    // original start had failed; otherwise this is a plain resume.
    if (firstStart) {
        if (m_context.bus)
            m_context.bus->fire(LiveRecordingStartEvent{});
        analytics(m_context, "voice_recording_started", withSession(m_data.id, Json{{"use_native_recording", false}}));
    } else if (m_data.id) {
        analytics(m_context, "voice_recording_resumed", Json{{"session_id", m_data.id->toStdString()}});
    }
    m_listener.onRecorderResumeOrStarted();
    if (m_screen)
        m_screen->onRecorderResumeOrStarted();
}

// ---- stop ------------------------------------------------------------------------------------

QCoro::Task<bool> VoiceNoteRecorderController::waitForAcks()
{
    auto alive = lifeGuard(this);
    Clock &clock = *m_context.clock;
    // Measured on the monotonic clock: a wall clock set back while waiting must neither lengthen
    // the wait nor hold the reconnects back.
    const auto started = clock.monotonic();
    // Empty until the first attempt, so a dropped connection is retried at the first look and then
    // at most every 2 seconds, which is every eighth round of 250 ms at the soonest.
    std::optional<std::chrono::milliseconds> lastReconnect;
    while (true) {
        const qint64 waited = (clock.monotonic() - started).count();
        // Nothing pending is not enough by itself: the minimum wait has to pass too. The limits
        // are compared as bare counts, so the clock's difference and both limits must be in the
        // same unit.
        if (!m_pipeline || (m_pipeline->pendingCount() == 0 && waited >= kMinAckWait.count()))
            co_return true;
        // Reached with chunks still unacknowledged; the caller then leaves the end request unsent.
        if (waited >= kMaxAckWait.count())
            co_return false;
        if (m_socket && !m_socket->isWebsocketConnected()
            && (!lastReconnect || clock.monotonic() - *lastReconnect >= 2000ms)) {
            // Dropped while waiting: connect again; the confirmed session re-sends what is pending.
            lastReconnect = clock.monotonic();
            spawn(m_socket->reconnectWss(), m_context.uncaught);
        }
        co_await delay(clock, 250ms);
        if (!alive)
            co_return false;
    }
}

QCoro::Task<bool> VoiceNoteRecorderController::waitForEndAck()
{
    auto alive = lifeGuard(this);
    Clock &clock = *m_context.clock;
    const auto started = clock.monotonic();
    // An end that was already acknowledged returns at once. Otherwise the flag is looked at every
    // 100 ms until kEndAckWait has passed. The caller reads the flag itself and not this result.
    while (!m_endAcknowledged && clock.monotonic() - started < kEndAckWait) {
        co_await delay(clock, 100ms);
        if (!alive)
            co_return false;
    }
    co_return m_endAcknowledged;
}

QCoro::Task<> VoiceNoteRecorderController::stopRecording(QString title, bool isAutoStop)
{
    auto alive = lifeGuard(this);
    auto turn = co_await m_micTurns->take();
    if (!alive)
        co_return;
    // Idle is let through: with no session id, pipeline or socket the steps for them are skipped,
    // and the listener gets an empty id.
    if (m_phase == Phase::stopping || m_phase == Phase::cancelling || m_phase == Phase::finished
        || m_phase == Phase::initializing) {
        logData(kStop, QStringLiteral("stopRecording ignored"), {{QStringLiteral("state"), QString::number(int(m_phase))}});
        co_return;
    }
    m_phase = Phase::stopping;
    logData(kStop, QStringLiteral("stopRecording called"),
            {{QStringLiteral("title"), title}, {QStringLiteral("elapsedSeconds"), QString::number(elapsedSeconds())}});
    setSessionTitle(title);

    const std::optional<QString> sid = m_data.id;
    if (sid) {
        analytics(m_context, "voice_recording_stopped",
                  Json{{"session_id", sid->toStdString()},
                       {"reason", isAutoStop ? "auto_stop" : "user_stopped"},
                       {"elapsed_seconds", elapsedSeconds()},
                       {"chunks_count", pendingChunkCount()},
                       {"is_auto_stop", isAutoStop}});
        // The end is written to the stored record before any audio is sent, so a process that dies
        // during the upload leaves a session marked as ended and not one that looks merely paused.
        SessionMetadataStorage &sessions = m_context.stores->sessionMetadata();
        const QDateTime end = m_context.clock->now();
        sessions.updateEndTime(*sid, end);
        sessions.updateElapsedSeconds(*sid, elapsedSeconds());
        sessions.markEndEventSent(*sid);
        logData(kStorage, QStringLiteral("Updated session metadata"),
                {{QStringLiteral("endTime"), end.toUTC().toString(Qt::ISODateWithMs)},
                 {QStringLiteral("elapsedSeconds"), QString::number(elapsedSeconds())},
                 {QStringLiteral("endEventSent"), QStringLiteral("true")}});
    }

    stopTimers();
    {
        // Waits for the source's last audio, which has to be in the buffer before
        // uploadRemainingChunks turns that buffer into the last chunk.
        auto mic = stopMicrophone(MicStop::keepCaptured);
        co_await std::move(mic);
        if (!alive)
            co_return;
    }
    turn.release(); // the microphone is done with: a quit meanwhile need not wait for the upload
    removeNotification();
    m_isRecording = false;
    m_isPaused = false;
    notifyChanged();
    if (m_context.bus)
        m_context.bus->fire(LiveRecordingStopEvent{});

    // Each step runs whatever happened to the one before it.
    log(kStop, QStringLiteral("Uploading remaining chunks (iOS)"));
    if (m_pipeline) {
        // A failure is only noted: the WAV and the end step still have to run for the chunks
        // already recorded.
        try {
            auto remaining = m_pipeline->uploadRemainingChunks();
            co_await std::move(remaining);
        } catch (...) {
            console(QStringLiteral("Last chunk failed: ") + describeError(std::current_exception()));
        }
        if (!alive)
            co_return;
    }
    if (sid) {
        try {
            // Comes after uploadRemainingChunks, which closes the local copy. Finalizing earlier
            // would miss the last chunk.
            auto wav = m_archiver.finalize(*sid);
            co_await std::move(wav);
        } catch (...) {
            console(QStringLiteral("WAV not written: ") + describeError(std::current_exception()));
        }
        if (!alive)
            co_return;
    }
    log(kStop, QStringLiteral("Direct upload mode (Web)"));

    // Stays true without a socket or with one that is connected, as there is no reconnection to
    // wait for then.
    bool connected = true;
    if (m_socket && !m_socket->isWebsocketConnected()) {
        if (sid)
            analytics(m_context, "voice_recording_websocket_reconnect_attempted",
                      Json{{"session_id", sid->toStdString()}, {"source", "live"}, {"reason", "wss_disconnected_at_stop"}});
        // Only the first report of this reconnection counts.
        FirstReport report;
        // The call may return before the outcome is known, so the report is awaited separately.
        // Both waits need their own check that the controller still exists.
        auto reconnect = m_socket->reconnectWss(report.callback());
        co_await std::move(reconnect);
        if (!alive)
            co_return;
        connected = co_await report.future();
        if (!alive)
            co_return;
        if (sid)
            analytics(m_context, "voice_recording_websocket_reconnect_result",
                      Json{{"session_id", sid->toStdString()}, {"wss_connected", connected}, {"source", "live"}});
    }

    // End step.
    bool online = true;
    // Without a monitor the device counts as online, and the acknowledgement wait decides what
    // follows.
    if (m_context.connectivity) {
        auto check = m_context.connectivity->checkOnline();
        online = co_await std::move(check);
        if (!alive)
            co_return;
    }
    // Offline skips the waits altogether, so the user is not held for the full acknowledgement
    // time with no chance of an answer.
    if (!online) {
        log(kStop, QStringLiteral("Offline at stop: the end is left for the next start"));
    } else if (m_socket) {
        if (connected && m_pipeline)
            m_pipeline->resendAll();
        auto acks = waitForAcks();
        const bool allAcked = co_await std::move(acks);
        if (!alive)
            co_return;
        // The end request goes out only after every chunk is acknowledged, so the service is not
        // told that a session is over while parts of its audio are still here.
        if (!allAcked) {
            logData(kStop, QStringLiteral("Chunks not acknowledged: the end is left for the next start"),
                    {{QStringLiteral("pending"), QString::number(pendingChunkCount())}});
        } else {
            // Uses the title held now, which may have been changed while the upload ran, and the
            // one passed to the stop only if none is set.
            auto end = m_socket->sendEndReq(m_data.title.value_or(title));
            const bool handed = co_await std::move(end);
            if (!alive)
                co_return;
            // If the request could not be handed to the socket, no acknowledgement is waited for.
            if (handed) {
                auto endAck = waitForEndAck();
                co_await std::move(endAck);
                if (!alive)
                    co_return;
            }
            // The local voice note goes only after the service has confirmed the end. In all other
            // cases it stays along with the unsent chunks.
            if (m_endAcknowledged && sid && m_context.appModel) {
                auto drop = m_context.appModel->deleteVoiceNote(sid);
                co_await std::move(drop);
                if (!alive)
                    co_return;
            }
        }
    }

    // The chunk folder stays: every acknowledged chunk's file is gone already, and whatever was
    // not acknowledged stays for the start-up pass. Only a cancel and the logout delete it.
    if (sid)
        analytics(m_context, "voice_recording_upload_success",
                  Json{{"session_id", sid->toStdString()}, {"source", "live"}, {"elapsed_seconds", elapsedSeconds()}});
    // Closed before anyone is told, so listeners find the controller finished and without a
    // socket.
    auto close = closeSession();
    co_await std::move(close);
    if (!alive)
        co_return;
    if (m_screen)
        m_screen->redraw();
    m_listener.onRecordingUploaded(sid.value_or(QString()));
    notifyChanged();
    // The second value says whether the service confirmed the end. The calls above come either
    // way, also after an offline stop.
    emit uploadFinished(sid.value_or(QString()), m_endAcknowledged);
    emit finished();
}

QCoro::Task<> VoiceNoteRecorderController::closeSession()
{
    auto alive = lifeGuard(this);
    auto dispose = disposeSocket();
    co_await std::move(dispose);
    if (!alive)
        co_return;
    m_log->flush();
    // Set only after the socket is disposed of. Until then the phase is still stopping or
    // cancelling, and further stops and cancels are refused.
    m_phase = Phase::finished;
    m_isRecording = false;
    m_isPaused = false;
}

QCoro::Task<> VoiceNoteRecorderController::disposeSocket()
{
    if (!m_socket)
        co_return;
    // Moved into this coroutine, so m_socket is null at once and the pipeline's hooks see no
    // socket, while the object itself lives until dispose() is done.
    std::unique_ptr<VoiceNoteWebsocketController> socket = std::move(m_socket);
    co_await socket->dispose();
}

// ---- cancel ----------------------------------------------------------------------------------

QCoro::Task<> VoiceNoteRecorderController::sendCancel()
{
    auto alive = lifeGuard(this);
    if (!m_socket)
        co_return;
    if (m_socket->sendCancelReq())
        co_return;
    // Not connected: one reconnection, then the cancel; failing that the start-up pass sends it.
    FirstReport report;
    auto reconnect = m_socket->reconnectWss(report.callback());
    co_await std::move(reconnect);
    if (!alive)
        co_return;
    const bool connected = co_await report.future();
    if (!alive)
        co_return;
    // The socket is looked up again because it may have been let go during the reconnection.
    if (connected && m_socket && m_socket->sendCancelReq())
        co_return;
    if (m_data.id) {
        console(QStringLiteral("Cancel kept for the next start"));
        pending_cancels::keep(m_context, *m_data.id);
    }
}

QCoro::Task<> VoiceNoteRecorderController::cancelAndDispose()
{
    auto alive = lifeGuard(this);
    auto turn = co_await m_micTurns->take();
    if (!alive)
        co_return;
    if (m_phase == Phase::stopping || m_phase == Phase::cancelling || m_phase == Phase::finished) {
        console(QStringLiteral("cancelAndDispose ignored: the session is already ending"));
        co_return;
    }
    m_phase = Phase::cancelling;
    const std::optional<QString> sid = m_data.id;
    if (sid)
        analytics(m_context, "voice_recording_cancelled",
                  Json{{"session_id", sid->toStdString()}, {"source", "live"},
                       {"elapsed_seconds", elapsedSeconds()}, {"reason", "user_cancelled"}});
    stopTimers();
    {
        // Waits for no last audio, as the recording is deleted below.
        auto mic = stopMicrophone(MicStop::discard);
        co_await std::move(mic);
    }
    turn.release();
    removeNotification();
    m_isRecording = false;
    m_isPaused = false;

    // Sent before the local data goes. If it cannot be sent, sendCancel keeps the id apart from
    // the session record, which is removed further down.
    auto cancel = sendCancel();
    co_await std::move(cancel);
    if (!alive)
        co_return;

    if (m_pipeline) {
        // Nothing may still be writing into the folder that goes next.
        auto drain = m_pipeline->drain();
        co_await std::move(drain);
        if (!alive)
            co_return;
        // From here late acknowledgements are ignored and the counters read zero.
        m_pipeline.reset();
    }
    if (sid) {
        m_context.stores->sessionMetadata().removeSession(*sid);
        m_context.stores->uploadQueue().removeChunksForSession(*sid);
        AudioFileController(m_context.documentsRoot, m_context.writeGate).deleteSessionFolder(*sid);
        auto discard = m_archiver.discard(*sid);
        co_await std::move(discard);
        if (!alive)
            co_return;
    }
    if (m_context.appModel) {
        auto drop = m_context.appModel->deleteVoiceNote(sid);
        co_await std::move(drop);
        if (!alive)
            co_return;
    }
    auto close = closeSession();
    co_await std::move(close);
    if (!alive)
        co_return;
    notifyChanged();
    if (m_context.bus)
        m_context.bus->fire(LiveRecordingCancelEvent{});
    emit finished();
}

// ---- restore ---------------------------------------------------------------------------------

QCoro::Task<qint64> VoiceNoteRecorderController::keptAudioBytes(QString sid)
{
    // Read before the pipeline's restore, which turns the tail into a chunk of the partial.
    const QString partial = m_archiver.partialPath(sid);
    const AudioFileController files(m_context.documentsRoot, m_context.writeGate);
    auto promise = std::make_shared<QPromise<qint64>>();
    QFuture<qint64> reading = promise->future();
    promise->start();
    // Reading the tail means file access, so it runs on a pool thread. The lambda holds copies and
    // no pointer to the controller, which may be destroyed while this runs.
    QThreadPool::globalInstance()->start([promise, partial, files, sid] {
        // Rounded down to whole 16-bit samples: 96,001 bytes count as 96,000. A missing file has
        // size 0, so the tail alone counts then.
        const qint64 archived = QFileInfo(partial).size() & ~qint64(1);
        promise->addResult(archived + qint64(files.recoverTail(sid).pcm.size()));
        promise->finish();
    });
    co_return co_await reading;
}

QCoro::Task<> VoiceNoteRecorderController::resumeFromHive(SessionMetadata session)
{
    auto alive = lifeGuard(this);
    // Only a controller that has not been used takes a stored session. The phase is set to paused
    // before the first wait, so a second call is turned away here.
    if (m_phase != Phase::idle || m_initializing) {
        console(QStringLiteral("resumeFromHive ignored: this controller already has a session"));
        co_return;
    }
    // The id becomes part of file paths, so one that is not plain is refused before any path is
    // built from it.
    if (!isPlainSessionId(session.sessionId)) {
        console(QStringLiteral("resumeFromHive ignored: the stored session id cannot name files"));
        co_return;
    }
    m_phase = Phase::paused;
    const QString sid = session.sessionId;
    {
        auto resume = m_log->resumeSession(sid);
        co_await std::move(resume);
        if (!alive)
            co_return;
    }
    log(kResume, QStringLiteral("Restoring the session after a restart"));
    logData(kResume, QStringLiteral("Session info"),
            {{QStringLiteral("sessionId"), sid},
             {QStringLiteral("chunksStoredCount"), QString::number(session.chunksStoredCount)},
             {QStringLiteral("endEventSent"), session.endEventSent ? QStringLiteral("true") : QStringLiteral("false")}});
    m_data.id = sid;
    m_data.title = session.title;
    m_data.createdAt = session.createdAt;

    // The elapsed time is that of the audio kept: the partial archive holds every chunk written
    // so far and the capture tail what came after the last one (the stored seconds date from the
    // last chunk cut, pause or quit, so a kill loses the rest). Only when no audio is found does
    // the stored figure stand (ten seconds a chunk for records that kept none).
    auto reading = keptAudioBytes(sid);
    const qint64 keptBytes = co_await std::move(reading);
    if (!alive)
        co_return;
    // Two bytes a sample: at 24,000 Hz a full chunk of 882,000 bytes gives 18,375 ms. Multiplying
    // by 1000 before dividing keeps the part of a second. In the fallback, a stored time of 0 with
    // 7 chunks gives 70,000 ms.
    if (keptBytes > 0)
        m_elapsedMs = keptBytes * 1000 / (qint64(kSampleRate) * 2);
    else
        m_elapsedMs = (session.elapsedSeconds > 0 ? session.elapsedSeconds : qint64(session.chunksStoredCount) * 10) * 1000;
    const qint64 seconds = elapsedSeconds();
    // Thresholds the kept audio has already passed are marked as given, so the next tick after a
    // resume does not warn again about a time long gone.
    if (seconds >= kFirstWarningSeconds) {
        m_firstWarning = true;
        log(kTimer, QStringLiteral("Resume: First warning threshold already passed"));
    }
    if (seconds >= kFinalWarningSeconds) {
        m_finalWarning = true;
        log(kTimer, QStringLiteral("Resume: Final warning threshold already passed"));
    }
    m_isPaused = true;
    // Not recording until resumeRecording is called, so the end of an interruption does not start
    // the microphone of a restored session by itself.
    m_isRecording = false;

    // The chunk files of the earlier run (and what its capture tail kept) are pending again.
    makePipeline(sid);
    {
        auto restore = m_pipeline->restoreFromDisk();
        co_await std::move(restore);
        if (!alive)
            co_return;
    }
    // Replaces the stored seconds with the time worked out from the kept audio.
    storeElapsed();
    // Only after the restore, so that the first confirmed connection finds the complete pending
    // list to send.
    makeSocket(sid);
    notify(m_context, [](LocalNotificationHandler &n) -> QCoro::Task<> { co_await n.initNotifications(); });
    notifyChanged();
    m_listener.onRecorderPaused();
    if (m_screen)
        m_screen->onRecorderPaused();
    if (m_context.bus)
        m_context.bus->fire(LiveRecordingStartEvent{});
    // Comes last, because the listener may answer with stopRecording right away, and that needs
    // the pipeline, the socket and the restored time in place.
    if (seconds >= kStopSeconds && !m_autoStop) {
        log(kTimer, QStringLiteral("Resume: Stop time already exceeded - triggering auto-stop"));
        m_autoStop = true;
        m_listener.onRecordingAutoStop();
        if (m_screen)
            m_screen->onRecordingAutoStop();
    }
}

// ---- interruptions ---------------------------------------------------------------------------

void VoiceNoteRecorderController::onInterruptionBegan()
{
    if (!m_isRecording || m_isPaused || m_phase != Phase::recording)
        return;
    // Set before the pause is spawned, since pauseInternal reads it for the reason and the
    // notification.
    m_pausedDueToInterruption = true;
    spawn(pauseRecording(), m_context.uncaught);
    notify(m_context, [](LocalNotificationHandler &n) { return n.showInterruptionNotification(false); });
    m_listener.onRecorderOrWssError(QLatin1String(kInterruptionText));
}

void VoiceNoteRecorderController::onInterruptionEnded(bool shouldResume)
{
    if (shouldResume && m_isRecording && m_isPaused && m_phase == Phase::paused) {
        // The console is enough for a failure here: startMicrophoneOrPause has already returned
        // the session to paused and told the listener why.
        spawn(resumeRecording(), [](std::exception_ptr error) {
            console(QStringLiteral("Resume after interruption failed: ") + describeError(error));
        });
        return;
    }
    notify(m_context, [](LocalNotificationHandler &n) { return n.showInterruptionNotification(true); });
}

// Only writes the change to the log; the capture is not touched. Keys missing from the map are
// logged as empty text.
void VoiceNoteRecorderController::onAudioRouteChanged(const QVariantMap &route)
{
    const QString reason = route.value(QStringLiteral("reason")).toString();
    log(kBluetooth, QStringLiteral("Audio route changed: ") + reason);
    logData(kBluetooth, QStringLiteral("Route info"),
            {{QStringLiteral("reason"), reason},
             {QStringLiteral("inputName"), route.value(QStringLiteral("inputName")).toString()},
             {QStringLiteral("inputType"), route.value(QStringLiteral("inputType")).toString()}});
}

} // namespace mirel
