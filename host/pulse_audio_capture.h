#pragma once
// The capture sources over the sound server (PulseAudio, or PipeWire's PulseAudio interface). Each
// source has its own connection on a libpulse threaded main loop, whose thread is its audio thread:
// buffers are read there and handed to the frame handler at once. Pause and stop (of either source)
// first read on until the stream has handed over what its source captured up to that moment (a
// source holds back as much as its latency, up to seconds) and hand on nothing captured after it
// (engine/facilities/pulse_record_drain.h). drain() does that on the audio thread and reports
// back on the main thread, after which pause and stop end at once; without it they block for
// that long, a few seconds at most.
//
// MicrophoneCapture records the default source as Float32 mono at the session rate (the server
// converts), about 100 ms per read (as the system audio). Pausing drops buffers and corks the stream; resuming
// uncorks it. A configuration change (the stream moved, suspended or failed, or the default source
// changed) restarts the stream unless paused; a failed restart is logged and leaves the
// microphone silent until the next change or resume.
//
// SystemAudioTap records the monitor of the default output in the output's own rate and channel
// count (32-bit float when the output is float, else signed 16-bit), downmixes and resamples it to
// the session rate (TapInputProcessor). When the default output changes it moves to the new
// output's monitor. The monitor carries everything the output plays, this process's own playback
// included; while this process plays into that output, the tap records each other playback
// stream of it on its own (the server's per-stream monitor) and hands on their sum, paced by the
// monitor, so this process's own sound stays out. A stream mixed in this way starts once it holds
// 200 ms, so the other streams lag that much while it lasts.
//
// PulseRouteWatcher reports device changes (default output or input changed, an output or input
// added or removed) for as long as it lives, whether or not a capture runs. It keeps its own
// connection and reconnects quietly after 1 s, waiting twice as long after each failure up to 10 s.

#include "engine/clock.h"
#include "host/audio_sources.h"
#include "host/capture_watchers.h"

#include <QObject>

#include <atomic>
#include <memory>

namespace mirel::host {

struct PulseConnection;

class MicrophoneCapture final : public AudioSource {
public:
    // Throws AudioCaptureError "Audio format unavailable: mic target" for a rate the sound server
    // cannot record at.
    MicrophoneCapture(double targetSampleRate, FrameHandler onFrames);
    ~MicrophoneCapture() override;

    void start() override;
    void stop() override;
    void drain(std::function<void()> done) override;
    void pause() override;
    void resume() override;

    // Restarts the stream as a configuration change does (main thread); false when paused.
    bool restartAfterConfigChange();

    struct Shared;

private:
    void openStream();
    void closeStream();
    void drainStream();
    void scheduleRestart();

    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<PulseConnection> m_connection;
    QObject m_mainThread; // where configuration changes are handled
    bool m_restartQueued = false;
};

class SystemAudioTap final : public AudioSource {
public:
    // Throws AudioCaptureError "Audio format unavailable: tap target" for an unusable rate.
    SystemAudioTap(double targetSampleRate, FrameHandler onFrames);
    ~SystemAudioTap() override;

    void start() override;
    void stop() override;
    void drain(std::function<void()> done) override;
    void pause() override;
    void resume() override;

    std::optional<TapFormat> format() const;

    struct Shared;

private:
    void openStream(); // on the default output's monitor
    void closeStream();
    void drainStream();
    void followDefaultSink();

    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<PulseConnection> m_connection;
    QObject m_mainThread;
    bool m_followQueued = false;
};

class PulseRouteWatcher final : public AudioRouteWatcher {
    Q_OBJECT
public:
    explicit PulseRouteWatcher(Clock &clock, QObject *parent = nullptr);
    ~PulseRouteWatcher() override;

    bool isConnected() const { return m_connected; }

    struct Watch;

private:
    void connectNow();
    void dropConnection();
    void scheduleReconnect();
    void onReady(quint64 generation);
    void onLost(quint64 generation);
    void onChanged(quint64 generation);

    Clock &m_clock;
    std::unique_ptr<Watch> m_watch;
    std::unique_ptr<ClockTimer> m_retry;
    std::chrono::milliseconds m_backoff;
    quint64 m_generation = 0;
    bool m_connected = false;
};

} // namespace mirel::host
