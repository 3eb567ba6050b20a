/*
 * Turns the raw interleaved buffers of the system audio into mono floats at the session's rate.
 * TapInputProcessor::handleInput runs the whole path on its caller's thread: it drops paused
 * input, copies the current format, averages the channels, converts the rate and calls the frame
 * handler. The format lock and the atomic pause flag let other threads change these settings
 * between buffers. The resampler has no lock, so handleInput must not run on two threads at once.
 */
#include "host/audio_sources.h"

#include <cmath>
#include <cstring>

namespace mirel::host {

std::vector<float> downmix(const void *data, size_t bytes, const TapFormat &format)
{
    std::vector<float> mono;
    if (!data)
        return mono;
    const int channels = std::max(1, format.channels);
    const size_t sampleBytes = format.isFloat ? 4 : 2;
    // An unset frame size of 0 becomes 4, then grows to hold all channels: stereo float gives
    // max(4, 4 * 2) = 8. A larger given size is kept as the stride, and its extra bytes are
    // skipped.
    size_t bytesPerFrame = format.bytesPerFrame > 0 ? size_t(format.bytesPerFrame) : 4;
    // Never read past a frame's own samples.
    bytesPerFrame = std::max(bytesPerFrame, sampleBytes * size_t(channels));
    if (bytes < bytesPerFrame)
        return mono;
    const size_t frames = bytes / bytesPerFrame;
    mono.resize(frames);
    const auto *base = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < frames; ++i) {
        const unsigned char *frame = base + i * bytesPerFrame;
        float sum = 0;
        for (int c = 0; c < channels; ++c) {
            if (format.isFloat) {
                float v;
                std::memcpy(&v, frame + size_t(c) * 4, 4);
                sum += v;
            } else {
                int16_t v;
                std::memcpy(&v, frame + size_t(c) * 2, 2);
                sum += float(v) * (1.0f / 32768.0f);
            }
        }
        mono[i] = sum / float(channels);
    }
    return mono;
}

LinearResampler::LinearResampler(double fromRate, double toRate) : m_from(fromRate), m_to(toRate) {}

std::vector<float> LinearResampler::process(const float *input, size_t count)
{
    if (m_from == m_to)
        return std::vector<float>(input, input + count);
    std::vector<float> out;
    if (count == 0 || !(m_from > 0) || !(m_to > 0))
        return out;
    out.reserve(size_t(double(count) * m_to / m_from) + 2);
    const double last = double(count) - 1;
    for (;;) {
        // Position of the next output sample in this buffer; -1 is the previous buffer's last.
        const double p = double(m_produced) * m_from / m_to - double(m_consumed);
        // An output beyond the last sample needs the next buffer's first sample, so it waits. From
        // 24 to 48 kHz with 4 samples, output 7 lies at 3.5 > 3; in the next buffer it lies at 3.5
        // - 4 = -0.5, halfway between m_last and input[0].
        if (p > last)
            break;
        if (p < 0 && !m_haveLast) { // before the stream's first sample
            ++m_produced;
            continue;
        }
        const double j = std::floor(p);
        const auto f = float(p - j);
        const auto ji = int64_t(j);
        const float a = ji < 0 ? m_last : input[ji];
        // At p == last the right neighbour would lie outside the buffer; the limit keeps the read
        // inside, and f is 0 there.
        const float b = input[std::min<int64_t>(ji + 1, int64_t(count) - 1)];
        out.push_back((1.0f - f) * a + f * b);
        ++m_produced;
    }
    m_consumed += int64_t(count);
    m_last = input[count - 1];
    m_haveLast = true;
    return out;
}

TapInputProcessor::TapInputProcessor(double targetSampleRate, FrameHandler onFrames)
    : m_targetRate(targetSampleRate), m_onFrames(std::move(onFrames))
{
}

void TapInputProcessor::setFormat(std::optional<TapFormat> format)
{
    std::lock_guard lock(m_formatLock);
    m_format = format;
}

std::optional<TapFormat> TapInputProcessor::format() const
{
    std::lock_guard lock(m_formatLock);
    return m_format;
}

void TapInputProcessor::handleInput(const void *data, size_t bytes)
{
    if (m_paused.load())
        return;
    const std::optional<TapFormat> current = format();
    if (!current || !data)
        return;
    std::vector<float> mono = downmix(data, bytes, *current);
    if (mono.empty())
        return;
    // Buffers at an unchanged rate must share one resampler, as it carries the phase across their
    // edges.
    if (!m_resampler || m_resampler->fromRate() != current->sampleRate)
        m_resampler.emplace(current->sampleRate, m_targetRate);
    std::vector<float> out = m_resampler->process(mono);
    if (!out.empty() && m_onFrames)
        m_onFrames(std::move(out));
}

} // namespace mirel::host
