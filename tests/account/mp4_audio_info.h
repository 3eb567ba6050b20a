#pragma once
// Reads what a test needs from an MP4/M4A audio file's boxes: the brand of "ftyp", and of the
// first audio track the sample entry's codec, channels and rate ("mp4a" in "stsd"), the
// elementary stream's object type and audio object type ("esds": 0x40 and 2 for AAC-LC) and the
// track's duration ("mdhd"). Only the boxes on the way there are walked; anything malformed
// leaves the fields unset.

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <optional>

namespace mirel::test {

struct Mp4AudioInfo {
    QByteArray majorBrand;    // "M4A ", "isom", ...
    QByteArray codec;         // the sample entry's type, "mp4a" for AAC
    int channels = 0;
    int sampleRate = 0;
    int objectType = 0;       // 0x40: MPEG-4 audio
    int audioObjectType = 0;  // 2: AAC low complexity
    // From the decoder's own configuration (the sample entry's fields may hold fixed values).
    int configSampleRate = 0;
    int configChannels = 0;
    double durationSeconds = 0;
    bool hasMediaData = false; // an "mdat" box with bytes in it
};

namespace mp4detail {

inline quint32 u32(const QByteArray &b, qsizetype at)
{
    return at + 4 <= b.size() ? qFromBigEndian<quint32>(b.constData() + at) : 0;
}
inline quint16 u16(const QByteArray &b, qsizetype at)
{
    return at + 2 <= b.size() ? qFromBigEndian<quint16>(b.constData() + at) : 0;
}
inline quint64 u64(const QByteArray &b, qsizetype at)
{
    return at + 8 <= b.size() ? qFromBigEndian<quint64>(b.constData() + at) : 0;
}

// A descriptor's length: up to four bytes of seven bits, the high bit saying more follow.
inline qsizetype descriptorLength(const QByteArray &b, qsizetype &at)
{
    qsizetype length = 0;
    for (int i = 0; i < 4 && at < b.size(); ++i) {
        const auto c = quint8(b[at++]);
        length = (length << 7) | (c & 0x7f);
        if (!(c & 0x80))
            break;
    }
    return length;
}

inline void readEsds(const QByteArray &b, qsizetype at, qsizetype end, Mp4AudioInfo &info)
{
    at += 4; // version and flags
    while (at + 2 <= end) {
        const auto tag = quint8(b[at++]);
        const qsizetype length = descriptorLength(b, at);
        if (tag == 0x03) { // ES descriptor: id, flags, then what the flags announce
            const auto flags = quint8(b[at + 2]);
            at += 3;
            if (flags & 0x80)
                at += 2;
            if (flags & 0x40)
                at += 1 + quint8(b[at]);
            if (flags & 0x20)
                at += 2;
            continue; // its children follow
        }
        if (tag == 0x04) { // decoder configuration
            info.objectType = quint8(b[at]);
            at += 13;
            continue;
        }
        if (tag == 0x05 && length > 0) { // decoder specific information
            // Five bits of type, four of the rate's index (15: 24 bits of rate follow), four of
            // the channel configuration.
            quint64 bits = 0;
            for (int i = 0; i < 8; ++i)
                bits = bits << 8 | (i < length && at + i < b.size() ? quint8(b[at + i]) : 0);
            auto take = [&bits, used = 0](int n) mutable {
                used += n;
                return int((bits >> (64 - used)) & ((1u << n) - 1));
            };
            info.audioObjectType = take(5);
            static constexpr int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                             22050, 16000, 12000, 11025, 8000, 7350};
            const int rateIndex = take(4);
            info.configSampleRate = rateIndex == 15 ? take(24) : rateIndex < 13 ? kRates[rateIndex] : 0;
            info.configChannels = take(4);
            return;
        }
        at += length;
    }
}

inline void walk(const QByteArray &b, qsizetype at, qsizetype end, Mp4AudioInfo &info, bool &audioTrack)
{
    while (at + 8 <= end) {
        qsizetype size = u32(b, at);
        const QByteArray type = b.mid(at + 4, 4);
        qsizetype header = 8;
        if (size == 1) {
            size = qsizetype(u64(b, at + 8));
            header = 16;
        } else if (size == 0) {
            size = end - at;
        }
        if (size < header || at + size > end)
            return;
        const qsizetype body = at + header;
        const qsizetype boxEnd = at + size;
        if (type == "ftyp") {
            info.majorBrand = b.mid(body, 4);
        } else if (type == "mdat") {
            info.hasMediaData = size > header;
        } else if (type == "moov" || type == "trak" || type == "mdia" || type == "minf" || type == "stbl") {
            bool trackIsAudio = false;
            walk(b, body, boxEnd, info, type == "trak" ? trackIsAudio : audioTrack);
            if (type == "trak" && trackIsAudio && info.codec.isEmpty())
                audioTrack = true;
        } else if (type == "hdlr") {
            audioTrack = b.mid(body + 8, 4) == "soun";
        } else if (type == "mdhd" && info.durationSeconds == 0) {
            const int version = quint8(b[body]);
            const quint32 scale = version == 1 ? u32(b, body + 20) : u32(b, body + 12);
            const quint64 duration = version == 1 ? u64(b, body + 24) : u32(b, body + 16);
            if (scale)
                info.durationSeconds = double(duration) / scale;
        } else if (type == "stsd" && audioTrack && info.codec.isEmpty()) {
            const qsizetype entry = body + 8; // version, flags, entry count
            const qsizetype entrySize = u32(b, entry);
            info.codec = b.mid(entry + 4, 4);
            // Sample entry (8) + reserved (8), then channels, sample size, two reserved, rate 16.16.
            const qsizetype fields = entry + 8 + 8 + 8;
            info.channels = u16(b, fields);
            info.sampleRate = int(u32(b, fields + 8) >> 16);
            walk(b, fields + 12, std::min(entry + entrySize, boxEnd), info, audioTrack);
        } else if (type == "esds") {
            readEsds(b, body, boxEnd, info);
        }
        at = boxEnd;
    }
}

} // namespace mp4detail

inline Mp4AudioInfo readMp4AudioInfo(const QByteArray &file)
{
    Mp4AudioInfo info;
    bool audio = false;
    mp4detail::walk(file, 0, file.size(), info, audio);
    return info;
}

} // namespace mirel::test
