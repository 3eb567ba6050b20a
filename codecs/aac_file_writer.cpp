// The AAC writer behind AacFileWriter (app/presentation/onboarding/aac_file_writer.h), built as
// the library that the app loads on its first voice sample.
#include "presentation/onboarding/aac_file_writer.h"

#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

namespace mirel {

namespace {

QString avError(const char *what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(text));
}

// Holds everything that belongs to one output file and frees it. The pointers start null, so the
// destructor can run after open() has failed at any step.
struct State {
    AVFormatContext *container = nullptr;
    AVStream *stream = nullptr;
    AVCodecContext *encoder = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    int channels = 0;
    int filled = 0; // frames in `frame` so far
    // Counted in samples per channel, which matches the encoder's time base of one over the sample
    // rate.
    int64_t pts = 0;
    qint64 frames = 0;
    QByteArray carry; // bytes of a partial PCM frame
    bool headerWritten = false;
    bool failed = false;
    bool finished = false;
    QString error;

    // Closes the output only if finish() has not already done so, since avio_closep leaves the
    // pointer null. The stream is freed with its container, and the remaining free functions
    // accept null.
    ~State()
    {
        if (container) {
            if (container->pb)
                avio_closep(&container->pb);
            avformat_free_context(container);
        }
        avcodec_free_context(&encoder);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }

    // Returns false so that a caller can record the error and leave in one statement. The flag
    // stays set: later writes are refused and finish() reports failure.
    bool fail(QString text)
    {
        failed = true;
        error = std::move(text);
        return false;
    }

    // Hands the encoder `input` (nothing: the end) and writes every packet it gives back.
    bool encode(AVFrame *input)
    {
        int rc = avcodec_send_frame(encoder, input);
        if (rc < 0)
            return fail(avError("encoding failed", rc));
        // One frame in does not mean one packet out, because the encoder buffers. EAGAIN means it
        // wants more input, EOF that it is fully drained after the null frame; both end the loop
        // as success.
        for (;;) {
            rc = avcodec_receive_packet(encoder, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return fail(avError("encoding failed", rc));
            // The muxer may replace the stream's time base when the header is written, so
            // timestamps are converted from the encoder's units here.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // This call takes over the packet's data and leaves the packet blank, ready for the
            // next round of the loop.
            rc = av_interleaved_write_frame(container, packet);
            if (rc < 0)
                return fail(avError("writing the file failed", rc));
        }
    }

    // Encodes the frame being filled (a short one only at the end).
    bool flushFrame()
    {
        // With an encoder frame size of 1024, 2500 PCM frames leave as 1024, 1024 and 452 samples
        // with timestamps 0, 1024 and 2048. An empty frame is skipped, so input that ends exactly
        // on a frame boundary adds nothing.
        if (filled == 0)
            return true;
        frame->nb_samples = filled;
        frame->pts = pts;
        pts += filled;
        filled = 0;
        return encode(frame);
    }
};

class FfmpegAacFileWriter final : public AacFileWriter {
public:
    bool open(const QString &path, const Format &format) override;
    bool write(QByteArrayView pcm) override;
    bool finish() override;
    qint64 framesWritten() const override { return m_state ? m_state->frames : 0; }
    QString error() const override { return m_state ? m_state->error : QString(); }

private:
    std::unique_ptr<State> m_state;
};

// Starting again drops the previous State and whatever file it still held. headerWritten is set
// only after the last step, so write() refuses to run after an open that failed anywhere.
bool FfmpegAacFileWriter::open(const QString &path, const Format &format)
{
    m_state = std::make_unique<State>();
    State &s = *m_state;
    if (format.sampleRate <= 0 || format.channels <= 0 || format.bitRate <= 0)
        return s.fail(QStringLiteral("the audio format is not valid"));
    s.channels = format.channels;
    const QByteArray file = path.toUtf8();

    // The container format is named explicitly, so the path's extension does not decide it.
    int rc = avformat_alloc_output_context2(&s.container, nullptr, "ipod", file.constData());
    if (rc < 0 || !s.container)
        return s.fail(avError("no m4a container", rc));
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        return s.fail(QStringLiteral("no AAC encoder"));
    s.encoder = avcodec_alloc_context3(codec);
    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (!s.encoder || !s.frame || !s.packet)
        return s.fail(QStringLiteral("out of memory"));

    // Planar float: each channel has its own plane, which is why write() separates the interleaved
    // input.
    s.encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    s.encoder->sample_rate = format.sampleRate;
    av_channel_layout_default(&s.encoder->ch_layout, format.channels);
    s.encoder->bit_rate = format.bitRate;
    s.encoder->profile = FF_PROFILE_AAC_LOW;
    s.encoder->time_base = AVRational{1, format.sampleRate};
    // The decoder's set-up bytes go in the container's stream description, not in every packet.
    if (s.container->oformat->flags & AVFMT_GLOBALHEADER)
        s.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(s.encoder, codec, nullptr);
    if (rc < 0)
        return s.fail(avError("the AAC encoder did not open", rc));

    // The parameters are copied only after the encoder has opened, because opening fills in the
    // set-up bytes and the frame size used below.
    s.stream = avformat_new_stream(s.container, nullptr);
    if (!s.stream)
        return s.fail(QStringLiteral("out of memory"));
    s.stream->time_base = s.encoder->time_base;
    rc = avcodec_parameters_from_context(s.stream->codecpar, s.encoder);
    if (rc < 0)
        return s.fail(avError("the stream was not described", rc));

    s.frame->format = s.encoder->sample_fmt;
    s.frame->sample_rate = s.encoder->sample_rate;
    // Format, layout and sample count must be set before av_frame_get_buffer, which sizes the
    // planes from them. The buffer holds one full encoder frame.
    s.frame->nb_samples = s.encoder->frame_size;
    rc = av_channel_layout_copy(&s.frame->ch_layout, &s.encoder->ch_layout);
    if (rc >= 0)
        rc = av_frame_get_buffer(s.frame, 0);
    if (rc < 0)
        return s.fail(avError("out of memory", rc));

    rc = avio_open(&s.container->pb, file.constData(), AVIO_FLAG_WRITE);
    if (rc < 0)
        return s.fail(avError("the file did not open", rc));
    rc = avformat_write_header(s.container, nullptr);
    if (rc < 0)
        return s.fail(avError("the file's header was not written", rc));
    s.headerWritten = true;
    return true;
}

// Takes interleaved 16-bit little-endian PCM in pieces of any length. A piece may end inside a PCM
// frame: for stereo, 10 bytes give two whole frames of 4 bytes, and the other 2 wait in the carry
// to lead the next call's data.
bool FfmpegAacFileWriter::write(QByteArrayView pcm)
{
    if (!m_state || !m_state->headerWritten)
        return false;
    State &s = *m_state;
    if (s.failed || s.finished)
        return false;
    const qsizetype frameBytes = qsizetype(s.channels) * 2;
    QByteArray bytes = std::exchange(s.carry, {});
    bytes.append(pcm.data(), pcm.size());
    const qsizetype whole = bytes.size() / frameBytes;
    s.carry = bytes.mid(whole * frameBytes);

    const auto *in = reinterpret_cast<const unsigned char *>(bytes.constData());
    for (qsizetype i = 0; i < whole; ++i) {
        if (s.filled == 0) {
            // The encoder may still hold the previous frame's buffers.
            const int rc = av_frame_make_writable(s.frame);
            if (rc < 0)
                return s.fail(avError("out of memory", rc));
            s.frame->nb_samples = s.encoder->frame_size;
        }
        for (int c = 0; c < s.channels; ++c) {
            const unsigned char *sample = in + (i * s.channels + c) * 2;
            // Built byte by byte, so the host's byte order does not matter. Bytes 00 40 give 16384
            // and become 0.5; bytes 00 80 give -32768 and become -1.0.
            const int16_t value = int16_t(uint16_t(sample[0]) | uint16_t(sample[1]) << 8);
            reinterpret_cast<float *>(s.frame->extended_data[c])[s.filled] = float(value) / 32768.0f;
        }
        ++s.frames;
        if (++s.filled == s.encoder->frame_size && !s.flushFrame())
            return false;
    }
    return true;
}

// Order matters: the partly filled frame goes first, then the null frame that drains the encoder,
// then the trailer, then the close. A repeated call does no work and returns the first outcome.
// Without an open file a State is created if needed, so that error() has a text to give. Carried
// bytes of an incomplete PCM frame are not encoded.
bool FfmpegAacFileWriter::finish()
{
    if (!m_state)
        m_state = std::make_unique<State>();
    if (!m_state->headerWritten) {
        if (!m_state->failed)
            m_state->fail(QStringLiteral("the file is not open"));
        return false;
    }
    State &s = *m_state;
    if (s.finished)
        return !s.failed;
    s.finished = true;
    if (s.failed)
        return false;
    if (!s.flushFrame() || !s.encode(nullptr))
        return false;
    int rc = av_write_trailer(s.container);
    if (rc < 0)
        return s.fail(avError("the file's index was not written", rc));
    // Closing flushes buffered output, so a write error can still surface here and must count as
    // failure.
    rc = avio_closep(&s.container->pb);
    if (rc < 0)
        return s.fail(avError("the file did not close", rc));
    return true;
}

} // namespace

} // namespace mirel

// C linkage keeps the symbol name unmangled, so it can be looked up by name in the loaded library.
// The caller owns the returned writer.
extern "C" __attribute__((visibility("default"))) mirel::AacFileWriter *mirel_aac_make_writer()
{
    return new mirel::FfmpegAacFileWriter;
}
