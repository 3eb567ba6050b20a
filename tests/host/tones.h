#pragma once
// Tones for capture tests: played into a device of a private sound server, and found again in
// what was recorded.

#include "support/pulse_daemon.h"

#include <QProcess>
#include <QtEndian>

#include <cmath>
#include <memory>
#include <vector>

namespace mirel::test {

// Relative power at `frequency` (Goertzel), per sample.
inline double power(const std::vector<float> &x, double frequency, double rate)
{
    if (x.empty())
        return 0;
    const double w = 2 * M_PI * frequency / rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (const float v : x) {
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / double(x.size() * x.size());
}

// A tone played into `device` through pacat, while the test goes on.
inline std::unique_ptr<QProcess> playInto(const test::PrivatePulseDaemon &pulse, const QString &device, double frequency,
                                   int ms, int rate, int channels)
{
    const qint64 frames = qint64(rate) * ms / 1000;
    QByteArray pcm(frames * channels * 2, Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(pcm.data());
    for (qint64 i = 0; i < frames; ++i) {
        const double value = 0.5 * 32767.0 * std::sin(2.0 * M_PI * frequency * double(i) / rate);
        for (int c = 0; c < channels; ++c, out += 2)
            qToLittleEndian<qint16>(qint16(std::lround(value)), out);
    }
    auto pacat = std::make_unique<QProcess>();
    pacat->setProcessEnvironment(pulse.clientEnvironment());
    pacat->start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--raw"), "--device=" + device,
                                           QStringLiteral("--format=s16le"), "--rate=" + QString::number(rate),
                                           "--channels=" + QString::number(channels)});
    if (!pacat->waitForStarted(5000))
        return nullptr;
    pacat->write(pcm);
    pacat->closeWriteChannel();
    return pacat;
}

inline bool finish(std::unique_ptr<QProcess> &process)
{
    return process && process->waitForFinished(15000) && process->exitCode() == 0;
}

} // namespace mirel::test
