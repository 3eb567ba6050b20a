#include "host/audio_mixer.h"

#include "host/chunk_writer.h"

#include <QDebug>

#include <algorithm>

namespace mirel::host {

namespace {
constexpr double kStallSeconds = 5.0;
// A feed that cannot complete a pair of the two sources' audio does not wake the mixer: it is
// mixed when the other source's feed wakes it, or after this long (a stalled source).
constexpr std::chrono::milliseconds kUnhurried(200);
constexpr unsigned kMicBit = 1;
constexpr unsigned kSysBit = 2;

qint64 stallLimitFor(double sampleRate) { return std::max<qint64>(1, qint64(sampleRate * kStallSeconds)); }
}

AudioMixer::AudioMixer(double sampleRate, Sink sink)
    : m_sink(std::move(sink))
    , m_stallLimit(stallLimitFor(sampleRate))
    , m_queue(QStringLiteral("mirel.audio.mixer"), kUnhurried)
{
}

// On the writer's thread: a mixed batch is queued for the writer without waking another thread.
AudioMixer::AudioMixer(double sampleRate, std::shared_ptr<ChunkWriter> writer)
    : m_writer(std::move(writer))
    , m_stallLimit(stallLimitFor(sampleRate))
    , m_queue(QStringLiteral("mirel.audio.mixer"), m_writer->queue(), kUnhurried)
{
    ChunkWriter *target = m_writer.get();
    m_sink = [target](std::vector<float> samples) { target->write(std::move(samples)); };
}

AudioMixer::~AudioMixer() = default;

void AudioMixer::feedMicrophone(std::vector<float> samples) { queueFeed(kMicBit, m_mic, std::move(samples)); }

void AudioMixer::feedSystem(std::vector<float> samples) { queueFeed(kSysBit, m_sys, std::move(samples)); }

// The sources deliver in turn, each about every 100 ms: only the feed that finds the other
// source's audio waiting wakes the mixer, so it runs once a round instead of once a feed.
void AudioMixer::queueFeed(unsigned bit, Side &side, std::vector<float> samples)
{
    const unsigned other = bit == kMicBit ? kSysBit : kMicBit;
    const bool otherWaits = (m_waiting.fetch_or(bit) & other) != 0;
    auto work = [this, bit, &side, samples = std::move(samples)]() mutable {
        m_waiting.fetch_and(~bit);
        feed(side, std::move(samples));
    };
    if (otherWaits)
        m_queue.async(std::move(work));
    else
        m_queue.asyncUnhurried(std::move(work));
}

void AudioMixer::afterQueued(std::function<void()> work) { m_queue.async(std::move(work)); }

void AudioMixer::sync() { m_queue.sync([] {}); }

void AudioMixer::feed(Side &side, std::vector<float> samples)
{
    if (samples.empty())
        return;
    auto from = samples.begin();
    if (&side != m_stalledSide) {
        side.buffer.insert(side.buffer.end(), from, samples.end());
        drain();
        return;
    }
    // The stalled side is back. What it brings first covers time already mixed over silence
    // (a late burst): dropped. The rest is now; the other side's samples older than it went
    // unanswered and are mixed over silence, so both sides line up again in real time.
    const qint64 skip = std::min<qint64>(side.debt, qint64(samples.size()));
    from += skip;
    side.debt = 0;
    m_stalledSide = nullptr;
    side.buffer.insert(side.buffer.end(), from, samples.end());
    Side &other = &side == &m_mic ? m_sys : m_mic;
    const qint64 unanswered = qint64(other.buffer.size()) - qint64(side.buffer.size());
    if (unanswered > 0) {
        std::vector<float> alone(other.buffer.begin(), other.buffer.begin() + qsizetype(unanswered));
        other.buffer.erase(other.buffer.begin(), other.buffer.begin() + qsizetype(unanswered));
        for (float &x : alone)
            x = std::clamp(x, -1.0f, 1.0f);
        if (m_sink)
            m_sink(std::move(alone));
    }
    drain();
}

void AudioMixer::drain()
{
    std::vector<float> mixed;
    const size_t n = std::min(m_mic.buffer.size(), m_sys.buffer.size());
    if (n > 0) {
        mixed.resize(n);
        for (size_t i = 0; i < n; ++i)
            mixed[i] = std::clamp(m_mic.buffer[i] + m_sys.buffer[i], -1.0f, 1.0f); // NaN passes
        m_mic.buffer.erase(m_mic.buffer.begin(), m_mic.buffer.begin() + qsizetype(n));
        m_sys.buffer.erase(m_sys.buffer.begin(), m_sys.buffer.begin() + qsizetype(n));
    }
    // One side ahead by more than the limit: its oldest samples go out over silence.
    Side &ahead = m_mic.buffer.empty() ? m_sys : m_mic;
    Side &behind = &ahead == &m_mic ? m_sys : m_mic;
    const qint64 excess = qint64(ahead.buffer.size()) - m_stallLimit;
    if (excess > 0) {
        if (m_stalledSide != &behind) {
            m_stalledSide = &behind;
            qWarning().noquote() << (&behind == &m_sys
                                         ? QStringLiteral("AudioCapture: system audio stalled; mixing the microphone with silence")
                                         : QStringLiteral("AudioCapture: microphone stalled; mixing the system audio with silence"));
        }
        for (qint64 i = 0; i < excess; ++i)
            mixed.push_back(std::clamp(ahead.buffer[size_t(i)], -1.0f, 1.0f));
        ahead.buffer.erase(ahead.buffer.begin(), ahead.buffer.begin() + qsizetype(excess));
        behind.debt += excess;
    }
    if (!mixed.empty() && m_sink)
        m_sink(std::move(mixed));
}

} // namespace mirel::host
