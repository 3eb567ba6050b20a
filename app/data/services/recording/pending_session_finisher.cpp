/*
 * Works through stopped sessions and kept cancels as a chain of coroutines: run() admits one pass,
 * runOnce() picks the ids and checks the network, and finishSession() or sendKeptCancel() takes
 * one id at a time. Both of these build a Link, whose socket reports and clock ticks wake a
 * waiting loop; the loop then looks again at the link's flags and the pipeline's pending count
 * until they suit it or a deadline passes. Log, link and pipeline are members, so they vanish with
 * the finisher while a coroutine is suspended, which is what the life guard checks after a wait
 * are for.
 */
#include "data/services/recording/pending_session_finisher.h"

#include "data/controllers/chunk_pipeline.h"
#include "data/datasource/local/app_model.h"
#include "data/datasource/local/recording_log_service.h"
#include "data/datasource/local/recording_stores.h"
#include "data/datasource/remote/live_audio_wss_callback.h"
#include "data/datasource/remote/voice_note_websocket_controller.h"
#include "data/network/rest_common.h"
#include "data/services/local_recording_archiver.h"
#include "data/services/recording/connectivity_monitor.h"
#include "data/services/recording/pending_cancels.h"
#include "data/services/recording/recording_context.h"
#include "data/utils/audio_file_controller.h"
#include "engine/async.h"
#include "engine/clock.h"
#include "engine/engine.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace mirel {

namespace {

using namespace std::chrono_literals;

const QString kTag = QStringLiteral("FINISH");

void note(const QString &text) { qInfo().noquote() << QStringLiteral("[PendingFinisher] ") + text; }

// Deadlines are on the clock's monotonic time, so a wall clock set back or forward while a
// session is finished neither lengthens nor cuts its waits.
std::chrono::milliseconds deadlineAfter(const Clock &clock, std::chrono::milliseconds wait)
{
    return clock.monotonic() + wait;
}

std::chrono::milliseconds until(const Clock &clock, std::chrono::milliseconds deadline)
{
    // Clamped at zero, so a passed deadline reads as no time left: a deadline of 5000 ms gives
    // 2000 at 3000 and 0 at 6000. The waiting loops stop on that zero.
    return std::max(std::chrono::milliseconds(0), deadline - clock.monotonic());
}

} // namespace

// One session's connection: the upload socket, what it reported, and a wake-up for the
// coroutine that waits on it (an event from the socket or a tick of the context's clock).
class PendingSessionFinisher::Link : public QObject, public ILiveAudioWssCallback {
public:
    Link(RecordingContext &context, const QString &sid, const Timings &timings)
        : m_context(context), m_pause(timings.reconnectPause),
          socket(std::make_unique<VoiceNoteWebsocketController>(*this, sid, context, timings.connectTimeout))
    {
    }
    ~Link() override
    {
        // The tick's callback holds a bare pointer to this link, so it must not fire once the link
        // is gone.
        if (m_tick)
            m_tick->cancel();
    }

    // Opens the connection again when it is down and no attempt is under way, at most once per
    // reconnect pause.
    void keepConnected()
    {
        if (socket->isDisposed() || socket->isWebsocketConnected()
            || socket->state() == VoiceWssState::CONNECTING)
            return;
        const auto now = m_context.clock->monotonic();
        // The first call finds no earlier attempt and goes ahead at once. After an attempt at 5000
        // ms with a pause of 1000 ms, calls before 6000 return here, however often the loop is
        // woken.
        if (m_nextAttempt && now < *m_nextAttempt)
            return;
        m_nextAttempt = now + m_pause;
        ++attempts;
        // Started without waiting: the result shows in the socket's state and its reports, while
        // an exception goes to the context's sink.
        spawn(socket->reconnectWss(), m_context.uncaught);
    }

    // Resumes at the next report of the socket (or poke), or after `step` on the clock.
    QCoro::Task<> nextEvent(std::chrono::milliseconds step)
    {
        // A poke that came while nobody was waiting is used up here and ends the wait at once.
        // Without this, a report arriving between the loop's check and its next wait would go
        // unnoticed until the tick.
        if (std::exchange(m_poked, false))
            co_return;
        m_tick = m_context.clock->schedule(std::max(step, std::chrono::milliseconds(1)), false, [this] { poke(); });
        Woken woken{this};
        co_await woken;
        // After a wake-up by the socket the tick is still due; left running, it would cut a later
        // wait short.
        if (m_tick)
            m_tick->cancel();
        m_tick.reset();
    }

    void poke()
    {
        // Set before the early return, so that a poke with no waiter is remembered for the next
        // nextEvent(). Several pokes before the queued call runs share a single resume. The link
        // is the context object of that call, so Qt drops the call if the link is destroyed first.
        m_poked = true;
        if (!m_waiter || m_resumeQueued)
            return;
        m_resumeQueued = true;
        // Never resumed from inside a socket's signal or a clock callback.
        QMetaObject::invokeMethod(this, [this] {
            m_resumeQueued = false;
            // The handle is taken out before it is resumed, because the coroutine may wait again
            // straight away and store a new one. It may also destroy this link, so nothing of the
            // link may be touched after resume().
            if (auto handle = std::exchange(m_waiter, {})) {
                m_poked = false;
                handle.resume();
            }
        }, Qt::QueuedConnection);
    }

    // ILiveAudioWssCallback
    void onSessionConnected() override
    {
        // Runs again after a reconnect, so the installed hook repeats its sends on the new
        // connection. The count matters at the end of a flight, where zero is taken as a silent
        // service.
        ++confirmations;
        if (onConfirmed)
            onConfirmed();
        poke();
    }
    void onSessionDataResponse(const QString &type, const QString &chunkId) override
    {
        // Null while a cancel is sent, since that flight has no pipeline; the report then only
        // wakes the waiter.
        if (pipeline)
            pipeline->onAck(type, chunkId);
        poke();
    }
    void onSessionError(const QString &message) override
    {
        note(QStringLiteral("session %1: %2").arg(socket->recorderSessionId(), message));
        poke();
    }
    void onSessionDisconnected() override { poke(); }
    void onSessionEnded() override
    {
        ended = true;
        poke();
    }
    void onSessionCancelled() override
    {
        cancelled = true;
        poke();
    }

    // Parks the waiting coroutine's handle in the link, from where poke() takes it back through
    // the event loop. It suspends without a check of its own, as nextEvent() has already looked at
    // m_poked. There is room for one waiter: a second would overwrite the first handle, which
    // would then never be resumed.
    struct Woken {
        Link *link;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { link->m_waiter = handle; }
        void await_resume() const noexcept {}
    };

private:
    RecordingContext &m_context;
    std::chrono::milliseconds m_pause;
    // Monotonic time before which no new attempt starts; empty until the first one.
    std::optional<std::chrono::milliseconds> m_nextAttempt;
    std::unique_ptr<ClockTimer> m_tick;
    std::coroutine_handle<> m_waiter;
    bool m_poked = false;
    bool m_resumeQueued = false;

public:
    std::unique_ptr<VoiceNoteWebsocketController> socket;
    // Not owned. The finisher sets it once the pipeline exists and must clear it before the
    // pipeline goes, as acknowledgements are passed straight through it.
    ChunkPipeline *pipeline = nullptr;
    std::function<void()> onConfirmed;
    int confirmations = 0;
    int attempts = 0;
    bool ended = false;
    bool cancelled = false;
};

PendingSessionFinisher::PendingSessionFinisher(RecordingContext &context, LocalRecordingArchiver &archiver,
                                               Timings timings, QObject *parent)
    : QObject(parent), m_context(context), m_archiver(archiver), m_timings(timings)
{
}

PendingSessionFinisher::PendingSessionFinisher(RecordingContext &context, LocalRecordingArchiver &archiver,
                                               QObject *parent)
    : PendingSessionFinisher(context, archiver, Timings{}, parent)
{
}

PendingSessionFinisher::~PendingSessionFinisher()
{
    clearFlight();
}

void PendingSessionFinisher::clearFlight()
{
    // The pipeline uses the socket and the log; the socket reports to the link.
    m_pipeline.reset();
    m_link.reset();
    m_log.reset();
}

PendingSessionFinisher &PendingSessionFinisher::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<PendingSessionFinisher>([&engine] {
        return std::make_unique<PendingSessionFinisher>(RecordingContext::of(engine), LocalRecordingArchiver::of(engine));
    });
}

QStringList PendingSessionFinisher::unfinishedSessions() const
{
    QList<SessionMetadata> found;
    try {
        if (!m_context.stores)
            return {};
        for (const SessionMetadata &session : m_context.stores->sessionMetadata().box().values()) {
            // The end must have been sent: a session without that mark may still be paused and
            // resumable, and ending it here would cut it off.
            if (session.endEventSent && !session.endEventAckReceived && isPlainSessionId(session.sessionId))
                found << session;
        }
    } catch (const std::exception &e) {
        note(QStringLiteral("❌ Could not read the stored sessions: ") + QString::fromUtf8(e.what()));
        return {};
    }
    // A stable sort, so sessions with equal creation times keep the order in which the box gave
    // them.
    std::stable_sort(found.begin(), found.end(), [](const SessionMetadata &a, const SessionMetadata &b) {
        return a.createdAt < b.createdAt;
    });
    QStringList ids;
    for (const SessionMetadata &session : found)
        ids << session.sessionId;
    return ids;
}

QCoro::Task<PendingSessionFinisher::Outcome> PendingSessionFinisher::run()
{
    auto alive = lifeGuard(this);
    if (m_running) {
        note(QStringLiteral("A pass is already running; waiting for it"));
        co_await qCoro(this, &PendingSessionFinisher::runEnded);
        // A copy: co_return of a member would move it out (see "Coroutines" in the architecture).
        co_return Outcome(m_last);
    }
    // Set before the pass first suspends, so a call made in the meantime takes the waiting branch
    // above instead of starting a second flight over the same members.
    m_running = true;
    Outcome outcome;
    try {
        outcome = co_await runOnce();
    } catch (...) {
        // A failed pass must also clear the flag and release the waiters, or later calls would
        // wait for a signal that never comes. The exception still reaches the caller that started
        // the pass.
        if (alive) {
            m_running = false;
            emit runEnded();
        }
        throw;
    }
    // The outcome lives in the coroutine's frame, so it can be returned even when the finisher is
    // gone; the members can no longer be written.
    if (!alive)
        co_return outcome;
    // Stored before the signal, because waiting calls read m_last as soon as they are resumed.
    m_last = outcome;
    m_running = false;
    emit runEnded();
    co_return outcome;
}

QCoro::Task<> PendingSessionFinisher::finalizeStoppedPartials(QStringList handledElsewhere)
{
    // A stop that found no room for the WAV (a full disk) left the partial; with room again it
    // becomes the WAV now. Sessions still recording (paused, resumable) keep theirs.
    auto alive = lifeGuard(this);
    if (!m_context.stores)
        co_return;
    for (const QString &sid : m_archiver.leftoverPartials()) {
        // The caller passes the unfinished and the cancelled ids: the first get their WAV in
        // finishSession(), the second lose their partial once the cancel is confirmed. What
        // remains is, for example, a session whose end was acknowledged although its WAV could not
        // be made.
        if (handledElsewhere.contains(sid))
            continue;
        const std::optional<SessionMetadata> record = m_context.stores->sessionMetadata().getSession(sid);
        // A partial without a stored record is left alone as well, since nothing tells whether its
        // recording was stopped.
        if (!record || !record->endEventSent)
            continue;
        const auto wav = co_await m_archiver.finalize(sid);
        if (!alive)
            co_return;
        if (wav)
            note(QStringLiteral("session %1: the recording left at its stop is kept as %2").arg(sid, *wav));
    }
}

QCoro::Task<PendingSessionFinisher::Outcome> PendingSessionFinisher::runOnce()
{
    auto alive = lifeGuard(this);
    Outcome outcome;
    const QStringList cancels = pending_cancels::all(m_context);
    QStringList sessions = unfinishedSessions();
    // With A and B unfinished and a cancel kept for B, sessions becomes A and cancels is B, so B
    // is not completed just before it is cancelled.
    sessions.removeIf([&cancels](const QString &sid) { return cancels.contains(sid); });
    co_await finalizeStoppedPartials(sessions + cancels);
    if (!alive)
        co_return outcome;
    if (sessions.isEmpty() && cancels.isEmpty()) {
        // Set without asking the network: there is nothing to send, and false would tell the
        // caller that the service looked unreachable.
        outcome.online = true;
        co_return outcome;
    }

    bool online = false;
    // The monitor is preferred and the REST client is the fallback. With neither, online stays
    // false and all ids are left for the next start.
    if (m_context.connectivity) {
        online = co_await m_context.connectivity->checkOnline();
    } else if (m_context.rest) {
        online = co_await m_context.rest->isInternetAvailableAlsoCheckResponse();
    }
    if (!alive)
        co_return outcome;
    outcome.online = online;
    if (!online) {
        note(QStringLiteral("Offline: %1 stopped session(s) and %2 cancel(s) wait for the next start")
                 .arg(sessions.size())
                 .arg(cancels.size()));
        outcome.left = sessions;
        outcome.cancelsLeft = cancels;
        co_return outcome;
    }

    note(QStringLiteral("Finishing %1 stopped session(s), sending %2 kept cancel(s)").arg(sessions.size()).arg(cancels.size()));
    // A session whose socket never got a session confirmation found the service silent: the
    // others would wait just as long for nothing, so they wait for the next start instead.
    m_serviceSilent = false;
    for (const QString &sid : sessions) {
        bool finished = false;
        // The flag is shared with the cancel loop below. With sessions A and B and a cancel C,
        // silence on A puts A and B in left and C in cancelsLeft, after a single wait instead of
        // three.
        if (!m_serviceSilent) {
            finished = co_await finishSession(sid);
            if (!alive)
                co_return outcome;
        }
        (finished ? outcome.finished : outcome.left) << sid;
    }
    for (const QString &sid : cancels) {
        bool sent = false;
        if (!m_serviceSilent) {
            sent = co_await sendKeptCancel(sid);
            if (!alive)
                co_return outcome;
        }
        (sent ? outcome.cancelsSent : outcome.cancelsLeft) << sid;
    }
    note(QStringLiteral("Pass done: %1 finished, %2 left, %3 cancel(s) sent, %4 kept")
             .arg(outcome.finished.size())
             .arg(outcome.left.size())
             .arg(outcome.cancelsSent.size())
             .arg(outcome.cancelsLeft.size()));
    co_return outcome;
}

namespace {

// The socket's sends, started without waiting (as the recorder's re-send does).
void sendChunk(VoiceNoteWebsocketController *socket, QString chunkId, QByteArray base64, const ErrorSink &sink)
{
    spawn(socket->sendAudioData(std::move(chunkId), std::move(base64)), sink);
}

QString titleFor(const QList<VoiceNoteData> &notes, const SessionMetadata &record)
{
    for (const VoiceNoteData &voiceNote : notes) {
        // A title of nothing but blanks counts as none and falls through to the record's. Trimming
        // serves the test only; the title is returned as it was stored.
        if (voiceNote.id == record.sessionId && voiceNote.title && !voiceNote.title->trimmed().isEmpty())
            return *voiceNote.title;
    }
    return record.title;
}

} // namespace

// Answers true only when the end was acknowledged during this call; false leaves the id for a
// later pass. The id is taken by value, because the coroutine's frame needs its own copy across
// the waits.
QCoro::Task<bool> PendingSessionFinisher::finishSession(QString sid)
{
    auto alive = lifeGuard(this);
    const auto record = m_context.stores->sessionMetadata().getSession(sid);
    if (!record) {
        note(QStringLiteral("session %1: no stored record; skipped").arg(sid));
        co_return false;
    }

    // A flight that ended in an exception can still sit in the members, so it is taken down in the
    // proper order before new objects replace it.
    clearFlight();
    m_log = std::make_unique<RecordingLogService>(m_context);
    RecordingLogService *log = m_log.get();
    co_await log->resumeSession(sid);
    if (!alive)
        co_return false;
    log->log(kTag, QStringLiteral("Finishing the stopped session at start-up"));

    m_link = std::make_unique<Link>(m_context, sid, m_timings);
    Link *link = m_link.get();
    VoiceNoteWebsocketController *socket = link->socket.get();
    ChunkPipeline::Hooks hooks;
    // The hooks keep bare pointers to the socket, the link and the log. That holds only while the
    // pipeline is destroyed before all three, the order clearFlight() keeps.
    hooks.socketSessionId = [socket] { return socket->sessionId(); };
    hooks.socketExists = [socket] { return !socket->isDisposed(); };
    hooks.isConnected = [socket] { return socket->isWebsocketConnected(); };
    hooks.requestReconnect = [link] { link->poke(); };   // the wait below reconnects, paced
    hooks.send = [socket, sink = m_context.uncaught](QString chunkId, QByteArray base64) {
        sendChunk(socket, std::move(chunkId), std::move(base64), sink);
    };
    hooks.onWriteError = [log](QString reason) { log->log(kTag, reason); };
    hooks.unsentBytes = [socket] { return socket->bytesToWrite(); };
    m_pipeline = std::make_unique<ChunkPipeline>(sid, m_context, m_archiver, *log, std::move(hooks));
    ChunkPipeline *pipeline = m_pipeline.get();
    link->pipeline = pipeline;

    co_await pipeline->restoreFromDisk();
    if (!alive)
        co_return false;
    log->logData(kTag, QStringLiteral("Restored from disk"),
                 {{QStringLiteral("pendingChunks"), QString::number(pipeline->pendingCount())}});

    // Installed once the restore has filled the pending list, so that a confirmation re-sends the
    // whole of it, and before the loop below asks for a connection.
    link->onConfirmed = [pipeline] { pipeline->resendAll(); };

    // Every chunk acknowledged, on a connection that is up for the end message.
    const auto ackDeadline = deadlineAfter(*m_context.clock, m_timings.ackWait);
    // Both halves are needed: a session restored with no pending chunk still has to connect for
    // its end message, and a connection lost right after the last acknowledgement has to be opened
    // again.
    while (!(pipeline->pendingCount() == 0 && socket->isWebsocketConnected())) {
        const auto left = until(*m_context.clock, ackDeadline);
        if (left <= 0ms)
            break;
        link->keepConnected();
        // Wakes at least once per reconnect pause, so a lost connection is retried even when the
        // socket reports nothing. Near the deadline the rest of the time wins: with 400 ms left
        // and a pause of 1000 ms, the wait is 400.
        auto next = link->nextEvent(std::min<std::chrono::milliseconds>(left, m_timings.reconnectPause));
        co_await std::move(next);
        if (!alive)
            co_return false;
    }
    co_await pipeline->drain();   // the files of acknowledged chunks are gone
    if (!alive)
        co_return false;
    co_await pipeline->closeArchive();   // nothing is appended once the WAV is made
    if (!alive)
        co_return false;

    // As the stop would have: the partial becomes the WAV, whatever the upload did.
    if (QFileInfo::exists(m_archiver.partialPath(sid))) {
        const auto wav = co_await m_archiver.finalize(sid);
        if (!alive)
            co_return false;
        log->log(kTag, wav ? QStringLiteral("Local archive finalised") : QStringLiteral("Local archive not finalised"));
    }

    bool acknowledged = false;
    // Counted, and the connection checked again, only now, because the connection may have dropped
    // while the files were drained and the WAV was made.
    const int unacked = pipeline->pendingCount();
    if (unacked > 0 || !socket->isWebsocketConnected()) {
        log->logData(kTag, QStringLiteral("Left for the next start"),
                     {{QStringLiteral("unacknowledgedChunks"), QString::number(unacked)},
                      {QStringLiteral("confirmations"), QString::number(link->confirmations)}});
    } else {
        QList<VoiceNoteData> notes;
        if (m_context.appModel) {
            notes = co_await m_context.appModel->getVoiceNotes();
            if (!alive)
                co_return false;
        }
        const QString title = titleFor(notes, *record);
        log->logData(kTag, QStringLiteral("Sending end"), {{QStringLiteral("title"), title}});
        auto sending = socket->sendEndReq(title);
        const bool handed = co_await std::move(sending);
        if (!alive)
            co_return false;
        const auto endDeadline = deadlineAfter(*m_context.clock, m_timings.endWait);
        // Unlike the chunk loop, this one does not reconnect: a drop ends the wait and the session
        // is left. With no attempts to pace, each wait may take all the time that remains. If the
        // end could not be handed over, there is nothing to wait for.
        while (handed && !link->ended && socket->isWebsocketConnected()) {
            const auto left = until(*m_context.clock, endDeadline);
            if (left <= 0ms)
                break;
            auto next = link->nextEvent(left);
            co_await std::move(next);
            if (!alive)
                co_return false;
        }
        // Read from the flag and not from the way the loop ended, so an end reported just before
        // the connection closed still counts.
        acknowledged = link->ended;
        log->log(kTag, acknowledged ? QStringLiteral("End acknowledged") : QStringLiteral("End not acknowledged; left for the next start"));
    }

    // A socket that connected but got no session confirmation counts as silent too. runOnce()
    // looks at the flag before it tries the next id.
    if (link->confirmations == 0)
        m_serviceSilent = true;
    co_await socket->dispose();
    link->pipeline = nullptr;
    link->onConfirmed = {};
    co_await pipeline->drain();
    if (!alive)
        co_return false;
    m_pipeline.reset();   // waits for its writer
    m_link.reset();

    if (acknowledged) {
        if (m_context.appModel) {
            co_await m_context.appModel->deleteVoiceNote(sid);
            if (!alive)
                co_return false;
        }
        // The chunk folder stays, as after a stop in the recorder: only a cancel and the logout
        // delete it.
        note(QStringLiteral("session %1: finished").arg(sid));
    } else {
        note(QStringLiteral("session %1: left for the next start").arg(sid));
    }
    // Written out and left among the pending log uploads: now that the session is acknowledged,
    // the next log upload sends it.
    clearFlight();
    co_return acknowledged;
}

// Needs neither log nor pipeline, since no chunk of a cancelled session is sent again. The answer
// is true only after the service confirmed the cancel and the local removal has run.
QCoro::Task<bool> PendingSessionFinisher::sendKeptCancel(QString sid)
{
    auto alive = lifeGuard(this);
    clearFlight();
    m_link = std::make_unique<Link>(m_context, sid, m_timings);
    Link *link = m_link.get();
    // Sent on every confirmation until the cancel is confirmed, because a request lost with a
    // dropped connection would otherwise not be repeated.
    link->onConfirmed = [link] {
        if (!link->cancelled)
            link->socket->sendCancelReq();
    };
    // One deadline covers all reconnects together; a new connection does not start the time
    // afresh.
    const auto deadline = deadlineAfter(*m_context.clock, m_timings.cancelWait);
    while (!link->cancelled) {
        const auto left = until(*m_context.clock, deadline);
        if (left <= 0ms)
            break;
        link->keepConnected();
        auto next = link->nextEvent(std::min<std::chrono::milliseconds>(left, m_timings.reconnectPause));
        co_await std::move(next);
        if (!alive)
            co_return false;
    }
    // Copied into the frame, because the link that holds the flag is destroyed before the result
    // is used.
    const bool confirmed = link->cancelled;
    if (link->confirmations == 0)
        m_serviceSilent = true;
    co_await link->socket->dispose();
    if (!alive)
        co_return false;
    clearFlight();
    if (!confirmed) {
        note(QStringLiteral("session %1: cancel not confirmed; kept for the next start").arg(sid));
        co_return false;
    }
    // Reached only with a confirmation; until then the id stays in the box, so the next pass tries
    // it again.
    pending_cancels::forget(m_context, sid);
    co_await removeLocalTraces(sid);
    note(QStringLiteral("session %1: cancel confirmed").arg(sid));
    co_return true;
}

QCoro::Task<> PendingSessionFinisher::removeLocalTraces(QString sid)
{
    auto alive = lifeGuard(this);
    if (m_context.stores) {
        m_context.stores->sessionMetadata().removeSession(sid);
        m_context.stores->uploadQueue().removeChunksForSession(sid);
    }
    AudioFileController(m_context.documentsRoot, m_context.writeGate).deleteSessionFolder(sid);
    co_await m_archiver.discard(sid);
    // The finisher may be destroyed while the archive is discarded, so the app's list comes last
    // and is touched only if the finisher is still there.
    if (!alive || !m_context.appModel)
        co_return;
    co_await m_context.appModel->deleteVoiceNote(sid);
}

} // namespace mirel
