#pragma once
// Adds the microphone stream and the system-audio stream sample by sample, clamps to −1 … 1 and
// hands the mix to the chunk writer. Each sample of one source waits for the matching sample of
// the other, except when one source stalls: once one side is more than 5 s ahead of the other, its
// oldest samples are mixed with silence for the stalled side instead of waiting, so memory stays
// bounded and no sample of a live source is lost (a stall is logged once). When the stalled side
// delivers again, its first samples up to the length already mixed over silence are dropped (a
// late burst for time already written) and the rest counts as now: the live side's samples older
// than them are mixed over silence, and both line up again.
//
// The feeds are called on the audio threads and only queue work; buffers live on the mixer's
// serial queue "mirel.audio.mixer". A feed wakes the queue only when the other source has a feed
// waiting too (a pair can be mixed); otherwise it waits for that feed, or at most 200 ms. A mixer
// made with a chunk writer runs its queue on the writer's thread (see SerialQueue), so a round of
// audio wakes one thread for mixing, conversion and the files.

#include "host/serial_queue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace mirel::host {

class ChunkWriter;

class AudioMixer {
public:
    // `sink` receives each mixed batch on the mixer's queue; `sampleRate` sizes the stall bound.
    using Sink = std::function<void(std::vector<float>)>;
    AudioMixer(double sampleRate, Sink sink);
    // Hands each mixed batch to the writer's write(), its queue on the writer's thread.
    AudioMixer(double sampleRate, std::shared_ptr<ChunkWriter> writer);
    ~AudioMixer();

    void feedMicrophone(std::vector<float> samples);
    void feedSystem(std::vector<float> samples);
    // Queues `work` after the audio fed so far (the service orders the writer's pause, resume and
    // session switch with the audio this way).
    void afterQueued(std::function<void()> work);
    // Waits until everything queued so far has run.
    void sync();

    // Samples one side may run ahead of the other before it is mixed with silence.
    qint64 stallLimit() const { return m_stallLimit; }

private:
    struct Side {
        std::vector<float> buffer;
        qint64 debt = 0; // samples of this side mixed as silence during its stall
    };
    void queueFeed(unsigned bit, Side &side, std::vector<float> samples);
    void feed(Side &side, std::vector<float> samples);
    void drain();

    Sink m_sink;
    std::shared_ptr<ChunkWriter> m_writer;
    const qint64 m_stallLimit;
    Side m_mic;
    Side m_sys;
    Side *m_stalledSide = nullptr; // logged, until it delivers again
    std::atomic<unsigned> m_waiting{0}; // a bit per source with a feed queued and not yet mixed
    SerialQueue m_queue;
};

} // namespace mirel::host
