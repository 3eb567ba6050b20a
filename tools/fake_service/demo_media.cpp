/*
 * Makes a sine tone as an in-memory WAV file and cuts answers out of a byte array by a Range
 * header. The two small helpers write the little-endian numbers of the header and the samples. The
 * range function takes its bytes as given, so a caller can pair the two or serve other content.
 */
#include "demo_media.h"

#include <QRegularExpression>
#include <QtEndian>

#include <cmath>

namespace mirel::fake {

namespace {

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

} // namespace

QByteArray demoToneWav(int seconds)
{
    constexpr quint32 rate = 16000;
    const quint32 samples = rate * quint32(std::max(seconds, 1));
    const quint32 dataSize = samples * 2;
    QByteArray out;
    out.reserve(int(44 + dataSize));
    out.append("RIFF");
    // The RIFF size leaves out the eight bytes of its own tag and size field: 44 header bytes
    // minus 8 gives 36. Three seconds make 96000 data bytes, so 96036 stands here in a file of
    // 96044.
    put32(out, 36 + dataSize);
    out.append("WAVEfmt ");
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, rate);
    put32(out, rate * 2);
    put16(out, 2);
    put16(out, 16);
    out.append("data");
    put32(out, dataSize);
    for (quint32 i = 0; i < samples; ++i)
        put16(out, quint16(qint16(std::lround(16383.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / rate)))));
    return out;
}

Answer rangeAnswer(const QByteArray &bytes, const QByteArray &rangeHeader, const QByteArray &contentType)
{
    const qint64 size = bytes.size();
    Answer a{200, bytes, contentType};
    a.headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
    const QByteArray range = rangeHeader.trimmed();
    if (range.isEmpty())
        return a;
    static const QRegularExpression pattern(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(range));
    qint64 first = -1;
    qint64 last = -1;
    if (m.hasMatch() && !(m.captured(1).isEmpty() && m.captured(2).isEmpty())) {
        if (m.captured(1).isEmpty()) { // the last n bytes
            const qint64 n = m.captured(2).toLongLong();
            if (n > 0) {
                // A suffix longer than the content starts at 0 and yields the whole content, still
                // as a 206.
                first = std::max<qint64>(0, size - n);
                last = size - 1;
            }
        } else {
            first = m.captured(1).toLongLong();
            last = m.captured(2).isEmpty() ? size - 1 : std::min(m.captured(2).toLongLong(), size - 1);
        }
    }
    // first is still -1 when the header did not parse or asked for the last 0 bytes; first >= size
    // also refuses every range on empty content.
    if (first < 0 || first >= size || last < first) {
        Answer refused{416, {}, contentType};
        refused.headers.append(qMakePair(QByteArray("Content-Range"), "bytes */" + QByteArray::number(size)));
        return refused;
    }
    a.status = 206;
    a.body = bytes.mid(first, last - first + 1);
    a.headers.append(qMakePair(QByteArray("Content-Range"), "bytes " + QByteArray::number(first) + '-'
                                                                + QByteArray::number(last) + '/' + QByteArray::number(size)));
    return a;
}

} // namespace mirel::fake
