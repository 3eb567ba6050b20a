#pragma once
// One live recording session ("voice note"): the microphone, the chunk pipeline, the upload
// socket, the session's stored record, the time limits, the level meter and the session log.
//
//   VoiceNoteRecorderController recorder(listener, context, archiver);
//   co_await recorder.initializeRecorder();          // new session, capture starts
//   co_await recorder.pauseRecording();
//   co_await recorder.resumeRecording();
//   co_await recorder.stopRecording(u"Standup"_s);   // end step, then onRecordingUploaded
//
//   // after a restart, for the stored unfinished session:
//   co_await recorder.resumeFromHive(session);       // paused, its chunk files pending again
//
// Transitions (anything else is a logged no-op):
//   idle ──initialize──▶ recording ⇄ paused ──stop──▶ stopping ──▶ finished
//   idle ──resumeFromHive──▶ paused (restored)
//   idle / recording / paused ──cancel──▶ cancelling ──▶ finished
// Stop and cancel run once: a second call, or one after the other, is only logged.
//
// Stop waits, after the last chunk is written and the WAV made, until every chunk is
// acknowledged (at least 5 s, at most 120 s, reconnecting and re-sending while the socket drops),
// then sends the end message and waits up to 10 s for "session_ended". A session whose chunks
// were not all acknowledged, or whose end was not acknowledged, is left to the start-up pass
// (its record says the end is wanted but not acknowledged). Every wait runs on the context's
// clock.
//
// Listener calls arrive on the GUI thread; the screen listener (the recording screen while it is
// open) hears the same calls after the listener, and a redraw request instead of the upload.

#include "data/controllers/audio_level_source.h"
#include "data/controllers/recording_slots.h"
#include "data/datasource/remote/live_audio_wss_callback.h"
#include "ground/records/recording_session.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace mirel::engine {
class RecorderFacility;
class RecorderStream;
}

namespace mirel {

struct RecordingContext;
class ChunkPipeline;
class LocalNotificationHandler;
class LocalRecordingArchiver;
class RecordingLogService;
class TurnQueue;
class VoiceNoteWebsocketController;
class ClockTimer;

// What the recorder tells its owner (the dashboard).
class IVoiceNoteCallback {
public:
    virtual ~IVoiceNoteCallback() = default;
    virtual void onRecorderResumeOrStarted() = 0;
    virtual void onRecorderPaused() = 0;
    virtual void onRecorderProgressUpdate() = 0;
    virtual void onRecordingFirstWarning(int minutesRemaining) = 0;
    virtual void onRecordingFinalWarning(int minutesRemaining) = 0;
    virtual void onRecordingAutoStop() = 0;
    virtual void onRecordingUploaded(const QString &sessionId) = 0;
    virtual void onMicrophonePermissionDenied() = 0;
    virtual void onRecorderOrWssError(const QString &message) = 0;
};

// What the recording screen hears while it is open.
class IVoiceNoteScreenListener {
public:
    virtual ~IVoiceNoteScreenListener() = default;
    virtual void onRecorderResumeOrStarted() = 0;
    virtual void onRecorderPaused() = 0;
    virtual void onRecorderProgressUpdate() = 0;
    virtual void onRecordingFirstWarning(int minutesRemaining) = 0;
    virtual void onRecordingFinalWarning(int minutesRemaining) = 0;
    virtual void onRecordingAutoStop() = 0;
    virtual void redraw() = 0;
};

class VoiceNoteRecorderController final : public AudioLevelSource,
                                          public RecorderController,
                                          public ILiveAudioWssCallback {
    Q_OBJECT
public:
    enum class Phase { idle, initializing, recording, paused, stopping, cancelling, finished };

    static constexpr int kSampleRate = 24000;
    static constexpr qint64 kFirstWarningSeconds = 6600;
    static constexpr qint64 kFinalWarningSeconds = 6900;
    static constexpr qint64 kStopSeconds = 7200;
    // Stop's waits for acknowledgements.
    static constexpr std::chrono::milliseconds kMinAckWait{5000};
    static constexpr std::chrono::milliseconds kMaxAckWait{120000};
    static constexpr std::chrono::milliseconds kEndAckWait{10000};

    static constexpr const char *kActiveSessionText = "Please end or resume your existing recording first";
    static constexpr const char *kInterruptionText = "Recording paused due to interruption";
    static constexpr const char *kWriteErrorPrefix = "Could not save the recording to disk: ";

    // `listener`, `context` and `archiver` must outlive the controller. The microphone comes from
    // `context.makeRecorder`; the controller takes the three callbacks of
    // `context.interruptions` when there is one (the newest controller holds them).
    VoiceNoteRecorderController(IVoiceNoteCallback &listener, RecordingContext &context,
                                LocalRecordingArchiver &archiver, QObject *parent = nullptr);
    ~VoiceNoteRecorderController() override;

    // A new session id: 8 hex digits of epoch seconds, then 8, 2 and 6 random hex digits.
    static QString generateSessionId(qint64 epochSeconds);
    // The level for a packet's samples (0.1..1.0).
    static double levelFor(const QList<qint16> &samples);

    QCoro::Task<> initializeRecorder() override;
    QCoro::Task<> startRecording();
    QCoro::Task<> pauseRecording() override;
    QCoro::Task<> resumeRecording() override;
    QCoro::Task<> stopRecording(QString title, bool isAutoStop = false) override;
    QCoro::Task<> cancelAndDispose();
    QCoro::Task<> resumeFromHive(SessionMetadata session) override;
    // Quitting: a running recording is paused (partial chunk written and archived, elapsed
    // seconds stored, log flushed); a paused one has its log flushed. Completes when done.
    QCoro::Task<> pauseForQuit() override;

    void setSessionTitle(const QString &title) override;
    std::optional<QString> getSessionTitle() const { return m_data.title; }
    void removeNotification() override;
    void showTimerWarningNotification(const QString &title, const QString &body) override;
    // The notifications this recorder posts through (none when the context has none).
    LocalNotificationHandler *localNotificationHandler() const;

    // Interruptions (the app routes AudioInterruptionService here).
    void onInterruptionBegan();
    void onInterruptionEnded(bool shouldResume);
    void onAudioRouteChanged(const QVariantMap &route);

    // State read by the screens.
    Phase phase() const { return m_phase; }
    const VoiceNoteData &data() const { return m_data; }
    qint64 elapsedMs() const { return m_elapsedMs; }
    bool pausedDueToInterruption() const { return m_pausedDueToInterruption; }
    // Why the microphone would not start, while the session has never recorded (a failed start
    // leaves it paused); cleared once a start or a later resume succeeds. A resume then counts
    // as the first start.
    const std::optional<QString> &startError() const { return m_startError; }
    const std::optional<QList<qint16>> &latestSamples() const { return m_latestSamples; }
    int pendingChunkCount() const;
    QStringList pendingChunkIds() const;
    qint64 ramBytes() const;
    VoiceNoteWebsocketController *socket() const { return m_socket.get(); }

    void setScreenListener(IVoiceNoteScreenListener *listener) override { m_screen = listener; }
    IVoiceNoteScreenListener *screenListener() const override { return m_screen; }
    using AudioTap = std::function<void(const QByteArray &packet, const QString &sessionId)>;
    void setAudioTap(AudioTap tap) { m_audioTap = std::move(tap); }
    std::optional<QString> speechToken;   // kept by the live recording screen

    // AudioLevelSource
    QList<qreal> levels() const override { return m_levels; }

    // RecorderControllerView
    bool isRecording() const override { return m_isRecording; }
    bool isPaused() const override { return m_isPaused; }
    std::optional<QString> sessionId() const override { return m_data.id; }
    std::optional<QDateTime> startTime() const override { return m_data.createdAt; }
    std::optional<QString> sessionTitle() const override { return m_data.title; }
    qint64 elapsedSeconds() const override { return m_elapsedMs / 1000; }
    ListenerId addListener(std::function<void()> listener) override;
    void removeListener(ListenerId id) override;

    // ILiveAudioWssCallback
    void onSessionConnected() override;
    void onSessionDataResponse(const QString &type, const QString &chunkId) override;
    void onSessionError(const QString &message) override;
    void onSessionRejected(const QString &message) override;
    void onSessionDisconnected() override;
    void onSessionEnded() override;
    void onSessionCancelled() override;

signals:
    // One per chunk file written / acknowledged (tools and tests watch these).
    void chunkWritten(QString chunkId, qint64 bytes);
    void chunkAcked(QString chunkId);
    // Stop or cancel has run to its end.
    void finished();
    // The end of a stop: whether the service acknowledged the end.
    void uploadFinished(QString sessionId, bool endAcknowledged);
    // A file input reached its end (tools stop there when asked to).
    void inputFinished();
    // A file input's position just before a packet is handed over.
    void inputProgress(qint64 nextInputOffset);

private:
    void notifyChanged();
    void log(const QString &tag, const QString &message);
    void logData(const QString &tag, const QString &message, const QList<QPair<QString, QString>> &data);

    QCoro::Task<> startMicrophone();
    QCoro::Task<> startMicrophoneOrPause(bool firstStart);
    // Pause and stop keep what the source captured up to the call (it arrives after the call and
    // counts as recorded); a cancel drops it. pause: then the stream stays, quiet, for the
    // resume; keepCaptured: then it goes; discard: it goes at once. The GUI thread never waits
    // for the last audio: the returned task ends once it is in.
    enum class MicStop { pause, keepCaptured, discard };
    QCoro::Task<> stopMicrophone(MicStop how);
    void onPacket(const QByteArray &pcm);
    void startTimers();
    void stopTimers();
    void onSecondTick();
    void onLevelTick();
    void checkLimits();
    void makeSocket(const QString &sid);
    void makePipeline(const QString &sid);
    void storeElapsed();
    QCoro::Task<> pauseInternal(bool forQuit);
    // Restore: the bytes of audio the session kept on disk (its partial archive and capture tail).
    QCoro::Task<qint64> keptAudioBytes(QString sid);
    QCoro::Task<bool> waitForAcks();
    QCoro::Task<bool> waitForEndAck();
    QCoro::Task<> sendCancel();
    QCoro::Task<> disposeSocket();
    // The end of stop and cancel: the socket closed, the log written out, the session finished.
    QCoro::Task<> closeSession();

    IVoiceNoteCallback &m_listener;
    RecordingContext &m_context;
    LocalRecordingArchiver &m_archiver;
    IVoiceNoteScreenListener *m_screen = nullptr;
    AudioTap m_audioTap;

    Phase m_phase = Phase::idle;
    VoiceNoteData m_data;
    bool m_isRecording = false;
    bool m_isPaused = false;
    bool m_micDraining = false; // the microphone's last audio is coming in: packets still count
    // Pause, resume, stop, cancel and quit take their turns with the microphone in the order
    // asked: a step asked while a pause or a stop waits for the last audio waits for it too.
    std::unique_ptr<TurnQueue> m_micTurns;
    qint64 m_elapsedMs = 0;
    bool m_firstWarning = false, m_finalWarning = false, m_autoStop = false;
    bool m_pausedDueToInterruption = false;
    std::optional<QString> m_startError;
    bool m_initializing = false;
    bool m_endAcknowledged = false;
    QList<qreal> m_levels;
    std::optional<QList<qint16>> m_latestSamples;

    std::unique_ptr<RecordingLogService> m_log;
    std::shared_ptr<engine::RecorderFacility> m_recorder;
    std::unique_ptr<engine::RecorderStream> m_stream;
    std::unique_ptr<ChunkPipeline> m_pipeline;
    std::unique_ptr<VoiceNoteWebsocketController> m_socket;
    std::unique_ptr<ClockTimer> m_secondTimer, m_levelTimer;

    QMap<ListenerId, std::function<void()>> m_changeListeners;
    ListenerId m_lastListenerId = 0;
};

} // namespace mirel
