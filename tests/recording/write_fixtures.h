#pragma once
// Small fixtures shared by the recording tests that write files: recognisable PCM and a write
// gate that records each piece asked of it and can refuse the pieces of one site.

#include "data/services/recording/recording_context.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <QList>
#include <QMutex>
#include <QThread>

#include <optional>

namespace mirel::test {

// A file's bytes (empty when it cannot be read).
inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes `bytes` to `path`, making its folder.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Deterministic, non-repeating-looking PCM (a 16-bit LFSR), so misplaced bytes show.
inline QByteArray pcm(qint64 bytes, quint16 seed = 0xACE1)
{
    QByteArray out(bytes, Qt::Uninitialized);
    quint16 lfsr = seed;
    for (qint64 i = 0; i < bytes; ++i) {
        const quint16 bit = ((lfsr >> 0) ^ (lfsr >> 2) ^ (lfsr >> 3) ^ (lfsr >> 5)) & 1u;
        lfsr = quint16((lfsr >> 1) | (bit << 15));
        out[i] = char(lfsr & 0xff);
    }
    return out;
}

// A write gate for tests: records every piece asked of it (site, size, thread) and refuses the
// pieces of one site from the n-th on.
struct RecordingGate {
    struct Piece {
        WriteSite site;
        qint64 bytes;
        bool onGuiThread;
    };
    QMutex mutex;
    QList<Piece> pieces;
    std::optional<WriteSite> failSite;
    int failFromPiece = 0;   // 0-based index among that site's pieces
    int seenAtSite = 0;
    int stallFirstPieceMs = 0;   // a slow disk at the very first write

    WriteGate gate()
    {
        return [this](WriteSite site, qint64 bytes) -> std::optional<QString> {
            QMutexLocker lock(&mutex);
            if (pieces.isEmpty() && stallFirstPieceMs > 0)
                QThread::msleep(stallFirstPieceMs);
            pieces.append({site, bytes, QThread::currentThread() == qApp->thread()});
            if (failSite && site == *failSite && seenAtSite++ >= failFromPiece)
                return QStringLiteral("No space left on device");
            return std::nullopt;
        };
    }
};

} // namespace mirel::test
