#pragma once
// The host's capture service on "mirel/audio_recording": records the microphone and what the
// other applications play, mixed into one mono stream, cut into 10-second raw chunk files per
// session (chunk_writer.h) with live audio and level events while it runs. States: idle, running,
// paused. A start builds, in order, the writer, the mixer, the microphone and the system-audio
// source, then starts the microphone and the system-audio source; a start that fails part-way
// stops and releases everything it made. Stopping stops both sources, lets the mixer hand on
// everything it was given, then writes the writer's remainder as the last chunk.
//
// Session ids become folder names, so only letters, digits, "-" and "_" (at most 128) are taken.
// Sleep pauses a running capture ("onRecordingPausedDueToCall"); waking resumes only a pause that
// sleep made ("onRecordingResumedAfterCall"). Every device change the sound server reports sends
// "onAudioRouteChanged", whether or not a capture runs.
//
// "requestMicrophonePermission": the desktop has no per-application microphone permission
// outside sandboxes; the answer is whether the capture source of the input the app records from
// (MIREL_RECORDER_INPUT, read when the service is made; "pulse" when unset) exists, asked off the
// GUI thread.
//
// Everything here runs on the main thread; audio arrives on the sources' threads and goes through
// the mixer's and the writer's queues. A pause or a stop (and a sleep) first lets both sources
// hand on what they captured up to it (AudioSource::drain, seconds with a buffering source or a
// stalled sound server) while the main thread runs on; calls and sleep changes that come
// meanwhile are handled after it, in order.

#include "engine/clock.h"
#include "engine/method_channel.h"
#include "host/audio_sources.h"
#include "host/capture_watchers.h"

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace mirel::engine { class Engine; }

namespace mirel::host {

class AudioMixer;
class ChunkWriter;

struct AudioCaptureBackend {
    AudioSourceFactory makeMicrophone;
    AudioSourceFactory makeSystemTap;
    std::unique_ptr<SleepSource> sleep;        // none: no sleep handling
    std::unique_ptr<AudioRouteWatcher> routes; // none: no route events
    QString dataRoot;                          // empty: the host's application data folder

    // The sound server's sources, logind's sleep signal and the sound server's device events.
    static AudioCaptureBackend system(Clock &clock);
};

class AudioCaptureService : public QObject {
    Q_OBJECT
public:
    // The shared service on the main engine with the system backend, made on the first call.
    static AudioCaptureService *registerWith(engine::Engine &mainEngine, Clock &clock);
    static AudioCaptureService *shared();

    // A service on the host side of "mirel/audio_recording" of `messenger`. `clock` names the
    // chunk files and must outlive the service.
    AudioCaptureService(engine::Messenger *messenger, Clock &clock, AudioCaptureBackend backend,
                        QObject *parent = nullptr);
    ~AudioCaptureService() override;

    bool isRunning() const { return m_isRunning; }
    bool isPaused() const { return m_isPaused; }
    std::optional<QString> sessionId() const { return m_sessionId; }
    SleepSource *sleepSource() const { return m_sleep.get(); }
    AudioRouteWatcher *routeWatcher() const { return m_routes.get(); }
    QString dataRoot() const { return m_dataRoot; }

    // Letters, digits, "-" and "_", 1 to 128 of them.
    static bool isValidSessionId(const QString &sessionId);

private:
    void handle(const engine::MethodCall &call, engine::MethodResultPtr result);
    QVariantMap startRecording(const QString &sessionId, double sampleRate);
    QVariantMap resumeRecording();
    // Runs `then` once both sources have handed on their audio (at once without sources).
    void drainSources(std::function<void()> then);
    void pauseParts();
    void teardown();
    void onPrepareForSleep(bool sleeping);
    void sendEvent(const QString &method, const QVariantMap &arguments = {});

    engine::MethodChannel m_channel;
    Clock &m_clock;
    AudioSourceFactory m_makeMicrophone;
    AudioSourceFactory m_makeSystemTap;
    std::unique_ptr<SleepSource> m_sleep;
    std::unique_ptr<AudioRouteWatcher> m_routes;
    QString m_dataRoot;
    QString m_recorderInput;

    std::unique_ptr<AudioSource> m_micCapture;
    std::unique_ptr<AudioSource> m_systemTap;
    std::shared_ptr<AudioMixer> m_mixer;
    std::shared_ptr<ChunkWriter> m_chunkWriter;
    std::optional<QString> m_sessionId;
    bool m_isRunning = false;
    bool m_isPaused = false;
    bool m_pausedBySleep = false;
    bool m_drainingSources = false;
    std::deque<std::function<void()>> m_waiting; // asked while the sources drain
};

} // namespace mirel::host
