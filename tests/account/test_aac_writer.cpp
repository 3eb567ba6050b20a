// The voice sample's AAC writer, from the library the app loads: PCM in, an m4a file out that
// holds what it was given (AAC-LC at the asked rate and channels, as long as the audio), whatever
// the sizes the audio comes in; and the ways it refuses.
#include "mp4_audio_info.h"
#include "presentation/onboarding/aac_file_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace mirel;
using namespace mirel::test;

namespace {

// `frames` of a 440 Hz tone, interleaved signed 16-bit little-endian.
QByteArray tone(int rate, int channels, int frames)
{
    QByteArray pcm(qsizetype(frames) * channels * 2, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i) {
        const auto value = qint16(std::lround(8000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate)));
        for (int c = 0; c < channels; ++c)
            qToLittleEndian(value, pcm.data() + (qsizetype(i) * channels + c) * 2);
    }
    return pcm;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestAacWriter : public QObject {
    Q_OBJECT

private slots:
    void writesWhatItWasGiven_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("chunk"); // bytes handed over at a time
        QTest::newRow("voice sample, 100 ms packets") << 44100 << 2 << 2 * 44100 << 17640;
        QTest::newRow("odd chunks split frames") << 44100 << 2 << 30000 << 7;
        QTest::newRow("shorter than one encoder frame") << 44100 << 2 << 700 << 4096;
        QTest::newRow("mono at 48 kHz in one piece") << 48000 << 1 << 72000 << 144000;
    }
    void writesWhatItWasGiven()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, frames);
        QFETCH(int, chunk);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("audio_1.m4a"));
        std::unique_ptr<AacFileWriter> writer = AacFileWriter::make();
        QVERIFY2(writer->open(path, {rate, channels, 128000}), qPrintable(writer->error()));
        const QByteArray pcm = tone(rate, channels, frames);
        for (qsizetype at = 0; at < pcm.size(); at += chunk)
            QVERIFY2(writer->write(QByteArrayView(pcm).sliced(at, qMin<qsizetype>(chunk, pcm.size() - at))), qPrintable(writer->error()));
        QCOMPARE(writer->framesWritten(), qint64(frames));
        QVERIFY2(writer->finish(), qPrintable(writer->error()));

        const Mp4AudioInfo info = readMp4AudioInfo(readAll(path));
        QCOMPARE(info.majorBrand, QByteArray("M4A "));
        QCOMPARE(info.codec, QByteArray("mp4a"));
        QCOMPARE(info.objectType, 0x40);
        QCOMPARE(info.audioObjectType, 2);
        QCOMPARE(info.sampleRate, rate);
        QCOMPARE(info.configSampleRate, rate);
        QCOMPARE(info.configChannels, channels);
        QVERIFY(info.hasMediaData);
        // The encoder's priming and the last frame's padding are within one encoder frame each.
        const double seconds = double(frames) / rate;
        QVERIFY2(std::abs(info.durationSeconds - seconds) <= 2048.0 / rate,
                 qPrintable(QStringLiteral("%1 s for %2 s").arg(info.durationSeconds).arg(seconds)));
    }

    void refusesWhatItCannotDo()
    {
        QTemporaryDir dir;
        // A folder that is not there: no file, and why.
        {
            std::unique_ptr<AacFileWriter> writer = AacFileWriter::make();
            const QString path = dir.filePath(QStringLiteral("missing/audio_1.m4a"));
            QVERIFY(!writer->open(path, {}));
            QVERIFY(!writer->error().isEmpty());
            QVERIFY(!writer->write(tone(44100, 2, 100)));
            QVERIFY(!writer->finish());
            QVERIFY(!QFileInfo::exists(path));
        }
        // Not opened: takes nothing and says so at the end.
        {
            std::unique_ptr<AacFileWriter> writer = AacFileWriter::make();
            QVERIFY(!writer->write(tone(44100, 2, 100)));
            QVERIFY(!writer->finish());
            QVERIFY(!writer->error().isEmpty());
        }
        // No format to write.
        {
            std::unique_ptr<AacFileWriter> writer = AacFileWriter::make();
            QVERIFY(!writer->open(dir.filePath(QStringLiteral("audio_2.m4a")), {44100, 0, 128000}));
            QVERIFY(!writer->error().isEmpty());
        }
        // Finished: takes no more, and finishing again changes nothing.
        {
            const QString path = dir.filePath(QStringLiteral("audio_3.m4a"));
            std::unique_ptr<AacFileWriter> writer = AacFileWriter::make();
            QVERIFY(writer->open(path, {}));
            QVERIFY(writer->write(tone(44100, 2, 4410)));
            QVERIFY(writer->finish());
            const QByteArray bytes = readAll(path);
            QVERIFY(!writer->write(tone(44100, 2, 4410)));
            QVERIFY(writer->finish());
            QCOMPARE(readAll(path), bytes);
        }
        // Let go of before the end (the page closed while recording): the file is closed, unfinished.
        {
            const QString path = dir.filePath(QStringLiteral("audio_4.m4a"));
            auto writer = AacFileWriter::make();
            QVERIFY(writer->open(path, {}));
            QVERIFY(writer->write(tone(44100, 2, 44100)));
            writer.reset();
            QVERIFY(QFile::remove(path));
        }
    }
};

QTEST_GUILESS_MAIN(TestAacWriter)
#include "test_aac_writer.moc"
