#pragma once
// The back end of a capture run: turns the mixed Float32 stream into signed 16-bit PCM, sends it
// to the logic in 100 ms blocks ("onAudioData", then "onAmplitude" with the block's level) and
// writes one raw file per 10 s of audio:
//
//     <data root>/audio_raw/<sessionId>/<chunkId>.raw
//
// raw signed 16-bit little-endian mono at the session's rate, no header, each file written whole
// and atomically (complete or absent), then announced with "onChunkReady". The chunk id is the
// wall-clock time of the write in decimal epoch milliseconds, unique per writer: one more than the
// last id when the clock has not moved on, skipping names that exist. The data root is the host's
// own application data folder, never the app recorder's documents folder.
//
// All buffer and file work runs on the writer's serial queue "mirel.audio.chunkwriter"; pause,
// resume and the session switch are queued there too, so they fall between two write batches.
// Events go to the main thread carrying their values (the session id a block or chunk was cut
// under), so they arrive even after the writer is gone.

#include "engine/clock.h"
#include "engine/method_channel.h"
#include "host/serial_queue.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace mirel::host {

class ChunkWriter {
public:
    // Creates the session's folder; throws AudioCaptureError when it cannot. `clock` names the
    // chunks and must outlive the writer; `channel` is the host side of "mirel/audio_recording".
    ChunkWriter(const QString &sessionId, double sampleRate, engine::MethodChannel channel,
                const QString &dataRoot, Clock &clock);
    ~ChunkWriter();
    ChunkWriter(const ChunkWriter &) = delete;
    ChunkWriter &operator=(const ChunkWriter &) = delete;

    // <dataRoot>/audio_raw/<sessionId>
    static QString directoryFor(const QString &dataRoot, const QString &sessionId);
    // The host's application data folder (the default data root).
    static QString defaultDataRoot();
    // x × 32767 in single precision, saturated to the 16-bit range, truncated toward zero; a value
    // that is not a number gives 0.
    static int16_t toPcm(float x);

    qint64 chunkSamples() const { return m_chunkSamples; }
    qint64 streamSamples() const { return m_streamSamples; }

    // Queued on the writer's queue; each returns at once.
    void write(std::vector<float> samples);
    void pause();
    void resume();
    void updateSessionId(const QString &sessionId);
    // Writes what is held beyond the last full chunk as one last chunk, after everything queued
    // before it, and waits for that.
    void finalize();
    // Waits until everything queued so far has run.
    void sync();
    // The writer's queue, for a queue that runs on its thread (the mixer's).
    SerialQueue &queue() { return m_queue; }

private:
    void writeNow(const std::vector<float> &samples);
    void drainStreaming();
    void drainChunks();
    void persist(const int16_t *samples, size_t count);
    void switchSession(const QString &sessionId);
    qint64 nextChunkId();
    // Sends the events, in order, from the main thread.
    void post(std::vector<std::pair<QString, QVariantMap>> events);

    engine::MethodChannel m_channel;
    Clock &m_clock;
    const QString m_dataRoot;
    const double m_sampleRate;
    const qint64 m_chunkSamples;
    const qint64 m_streamSamples;
    // Owned by the queue.
    QString m_sessionId;
    QString m_directory;
    std::vector<int16_t> m_pcmBuffer;
    std::vector<int16_t> m_streamBuffer;
    std::vector<char> m_fileBytes; // a chunk's bytes on their way to its file (big-endian machines)
    bool m_paused = false;
    qint64 m_lastChunkId = 0;
    // Last, so its thread ends before the state above goes.
    SerialQueue m_queue;
};

} // namespace mirel::host
