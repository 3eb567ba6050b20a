// The recorder facility: input texts, the WAV file input (format checks, pace on the clock,
// offsets, progress, end) and the PulseAudio input against a private sound server (permission,
// a played tone recorded back, whole-sample packets, clean stop, a source or server going away).
#include "engine/facilities/recorder_facility.h"
#include "support/await_task.h"
#include "support/manual_clock.h"
#include "support/pulse_daemon.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <limits>
#include <numeric>

using namespace mirel;
using namespace mirel::engine;
using mirel::test::ManualClock;
using mirel::test::PrivatePulseDaemon;

// Runs recorder facilities from an input text to the signals of an open RecorderStream. The WAV
// tests build files byte by byte, open them through makeRecorderFacility() and move a ManualClock,
// so packets come at exact times and listen() can write them to a Tape; it has to be connected
// before the clock advances. The PulseAudio tests start a private server, point this process at it
// with applyToProcess() before opening a stream, and wait in real time. Audio is 16-bit mono at
// 24000 Hz throughout, so 48 bytes are one millisecond and 4800 bytes a 100 ms packet.
Q_DECLARE_METATYPE(RecorderInput::Kind)

namespace {

// --- WAV fixtures ---

QByteArray le16(quint16 v)
{
    QByteArray b(2, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

// Builds one RIFF chunk: a four-character id, the length, then the body. `declared` replaces the
// true length in the header without changing the body, which is how the rows with unknown lengths
// are made.
QByteArray chunk(const char *id, const QByteArray &body, std::optional<quint32> declared = {})
{
    QByteArray c = QByteArray(id, 4) + le32(declared.value_or(quint32(body.size()))) + body;
    // RIFF chunks start at even offsets. The pad byte is not counted in the length: "INFOabc"
    // declares 7 bytes and takes up 8.
    if (body.size() % 2)
        c.append('\0');
    return c;
}

QByteArray fmt(quint16 tag = 1, quint16 channels = 1, quint32 rate = 24000, quint16 bits = 16)
{
    // Bytes per frame over all channels: 1 channel of 16 bits gives 2, and so 48000 bytes per
    // second at 24000 Hz.
    const quint16 align = quint16(channels * bits / 8);
    return chunk("fmt ", le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits));
}

QByteArray extensibleFmt()
{
    // cbSize 22, valid bits, channel mask, sub-format GUID starting with the PCM tag.
    QByteArray body = le16(0xFFFE) + le16(1) + le32(24000) + le32(48000) + le16(2) + le16(16) + le16(22)
                      + le16(16) + le32(4) + le16(1)
                      + QByteArray::fromHex("000000001000800000aa00389b71");
    return chunk("fmt ", body);
}

QByteArray riff(const QByteArray &chunks, std::optional<quint32> declared = {})
{
    // The RIFF length leaves out its own 8-byte header but includes the 4 bytes of "WAVE", hence
    // the 4.
    return "RIFF" + le32(declared.value_or(quint32(4 + chunks.size()))) + "WAVE" + chunks;
}

// Distinct, reproducible PCM.
QByteArray pcmPattern(int bytes)
{
    QByteArray b(bytes, Qt::Uninitialized);
    // The start value is fixed, so equal lengths give equal bytes and a failure can be repeated.
    // It must not be zero, because shifts and XORs would then produce zeros for ever.
    quint32 x = 0x9E3779B9u;
    for (int i = 0; i < bytes; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = char(x);
    }
    return b;
}

// The header comes to 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk and 8 for the head
// of the data chunk. wavFileCutShortWhileRead() counts on this.
QByteArray wav(const QByteArray &pcm) { return riff(fmt() + chunk("data", pcm)); }

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    // A fixture that cannot be written aborts the whole run, as the tests after it would only
    // report misleading failures.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

// Everything a stream reports, stamped with the milliseconds since `start` on the clock.
struct Tape {
    // One text per signal in the order of arrival, such as "100 progress 4800", so a test can
    // compare times, order and sizes in a single step.
    QStringList events;
    QByteArray pcm;
    int failures = 0;
};

// The tape and the clock are captured by reference and must exist whenever the stream emits, while
// `start` is copied. The stream is its own connection context, so the connections go when it is
// destroyed. Errors are recorded without a time.
void listen(RecorderStream &stream, const ManualClock &clock, QDateTime start, Tape &tape)
{
    auto stamp = [&clock, start] { return QString::number(start.msecsTo(clock.now())); };
    QObject::connect(&stream, &RecorderStream::progress, &stream,
                     [&tape, stamp](qint64 offset) { tape.events << stamp() + " progress " + QString::number(offset); });
    QObject::connect(&stream, &RecorderStream::packet, &stream, [&tape, stamp](const QByteArray &pcm) {
        tape.events << stamp() + " packet " + QString::number(pcm.size());
        tape.pcm += pcm;
    });
    QObject::connect(&stream, &RecorderStream::finished, &stream, [&tape, stamp] { tape.events << stamp() + " finished"; });
    QObject::connect(&stream, &RecorderStream::failed, &stream, [&tape](const QString &error) {
        tape.events << "failed " + error;
        ++tape.failures;
    });
}

// --- PCM analysis ---

// A counter as audio: sample i holds i, wrapping at 16 bits, so any stretch of a recording tells
// where in the played audio it lies.
QByteArray counterPcm(int samples)
{
    // Samples above 32767 are stored as negative numbers with the same bits, and the count starts
    // again after 65536 samples, about 2.7 s.
    QByteArray pcm(2 * samples, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16(quint16(i)), pcm.data() + 2 * i);
    return pcm;
}

// How many samples of the counter are missing just before sample `at` of `pcm` (0: it goes on).
int counterSkip(const QByteArray &pcm, qsizetype at)
{
    // `at` must be at least 1, since the sample before it is read.
    const quint16 before = qFromLittleEndian<quint16>(pcm.constData() + 2 * (at - 1));
    const quint16 after = qFromLittleEndian<quint16>(pcm.constData() + 2 * at);
    // The cast back to 16 bits makes the wrap harmless: 65535 followed by 0 gives 0 missing, and
    // 100 followed by 105 gives 4. A gap is known only modulo 65536 samples, so it has to be
    // shorter than about 2.7 s to be measured.
    return quint16(after - before - 1);
}

// Where the counter does not go on by one, from sample `from`.
QList<qsizetype> counterBreaks(const QByteArray &pcm, qsizetype from = 1)
{
    QList<qsizetype> breaks;
    // Sample 0 has no predecessor to compare with, so the scan starts at 1 even when `from` is
    // lower.
    for (qsizetype i = qMax<qsizetype>(from, 1); i < pcm.size() / 2; ++i)
        if (counterSkip(pcm, i) != 0)
            breaks << i;
    return breaks;
}

QVector<double> samples(const QByteArray &pcm)
{
    // Integer division drops an odd last byte, which could not form a sample.
    QVector<double> out(pcm.size() / 2);
    for (int i = 0; i < out.size(); ++i)
        out[i] = qFromLittleEndian<qint16>(pcm.constData() + 2 * i);
    return out;
}

// Mean power of `x` at one frequency (Goertzel).
double powerAt(const QVector<double> &x, double frequency, double rate)
{
    // The filter is tuned to one frequency and needs only its last two states, so no full spectrum
    // is computed.
    const double coeff = 2.0 * std::cos(2.0 * M_PI * frequency / rate);
    double s1 = 0, s2 = 0;
    for (double v : x) {
        const double s = v + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double n = double(x.size());
    // Dividing by the squared length makes recordings of different lengths comparable: a sine of
    // amplitude A gives about A * A / 4. `x` must not be empty, as that would divide zero by zero.
    return (s1 * s1 + s2 * s2 - coeff * s1 * s2) / (n * n);
}

} // namespace

class RecorderFacilityTest : public QObject {
    Q_OBJECT

private:
    // Shared by all tests of the class. Rows that reuse a file name overwrite the file, because
    // writeFile() opens it for writing from scratch.
    QTemporaryDir m_dir;

private slots:
    void inputTexts_data();
    void inputTexts();
    void fileOptionsRefused_data();
    void fileOptionsRefused();
    void wholeFrames_data();
    void wholeFrames();

    void wavFormatsRefused_data();
    void wavFormatsRefused();
    void wavLayoutsRead_data();
    void wavLayoutsRead();
    void wavPaceOffsetAndEnd_data();
    void wavPaceOffsetAndEnd();
    void wavStopEndsStreamAndNextContinues_data();
    void wavStopEndsStreamAndNextContinues();
    void wavFileCutShortWhileRead();
    void wavPermission();

    void pulsePermissionAndOpen_data();
    void pulsePermissionAndOpen();
    void pulseRecordsPlayedTone();
    void pulseCaptureBreaksOff_data();
    void pulseCaptureBreaksOff();
    void pulsePacketsAreWholeFragments();
    void pulseDrainLeavesTheCallerFree_data();
    void pulseDrainLeavesTheCallerFree();
    void pulsePauseKeepsWhatThePlayerPlays();
    void pulseDaemonListsClientsAndStopsByPid();
};

// --- Input texts ---

void RecorderFacilityTest::inputTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<RecorderInput::Kind>("kind");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("file");
    const auto pulse = RecorderInput::Kind::pulse;
    const auto wav = RecorderInput::Kind::wav;
    QTest::newRow("default source") << "pulse" << true << pulse << "" << "";
    QTest::newRow("named source") << "pulse:realmic" << true << pulse << "realmic" << "";
    // Only the first colon separates the kind from the name, so a source name may contain further
    // ones.
    QTest::newRow("source name with a colon") << "pulse:alsa_input.usb-Mic:1.0" << true << pulse
                                              << "alsa_input.usb-Mic:1.0" << "";
    QTest::newRow("wav file") << "wav:/tmp/talk.wav" << true << wav << "" << "/tmp/talk.wav";
    QTest::newRow("wav file with blanks") << "wav:my talks/a b.wav" << true << wav << "" << "my talks/a b.wav";
    // The match is exact: case counts and blanks are not trimmed. "pulse" alone means the default
    // source, but "pulse:" promises a name and gives none, so it is refused. The last three
    // columns are not looked at for these rows.
    for (const char *bad : {"", "pulse:", "wav:", "Pulse", "pulse ", " pulse", "alsa", "file:/x.wav", "wav"})
        QTest::newRow(qPrintable(QStringLiteral("refused \"%1\"").arg(QLatin1String(bad))))
            << QString::fromLatin1(bad) << false << pulse << "" << "";
}

void RecorderFacilityTest::inputTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    ManualClock clock;
    if (!valid) {
        // Both calls must throw, so a bad text already shows when the facility is made and not
        // first at open().
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, parseRecorderInput(text));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, makeRecorderFacility(text, clock));
        return;
    }
    const RecorderInput input = parseRecorderInput(text);
    QTEST(input.kind, "kind");
    QTEST(input.source, "source");
    QTEST(input.file, "file");
    QVERIFY(makeRecorderFacility(text, clock) != nullptr);
}

void RecorderFacilityTest::fileOptionsRefused_data()
{
    QTest::addColumn<double>("pace");
    QTest::addColumn<qint64>("offset");
    QTest::newRow("zero pace") << 0.0 << qint64(0);
    QTest::newRow("negative pace") << -1.0 << qint64(0);
    // Every comparison with NaN is false, so a plain "pace <= 0" test would let this one through.
    QTest::newRow("pace not a number") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
    QTest::newRow("endless pace") << std::numeric_limits<double>::infinity() << qint64(0);
    QTest::newRow("negative offset") << 1.0 << qint64(-2);
}

void RecorderFacilityTest::fileOptionsRefused()
{
    QFETCH(double, pace);
    QFETCH(qint64, offset);
    ManualClock clock;
    // The options are checked when the facility is made, before the file is touched. Whether the
    // file exists shows only at open(), with a RecorderError instead.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             makeRecorderFacility(QStringLiteral("wav:/tmp/x.wav"), clock, {pace, offset, false}));
    // The default source is no file: its options do not matter.
    QVERIFY(makeRecorderFacility(QStringLiteral("pulse"), clock, {pace, offset, false}) != nullptr);
}

void RecorderFacilityTest::wholeFrames_data()
{
    QTest::addColumn<int>("frameBytes");
    QTest::addColumn<QList<int>>("pieces");
    QTest::addColumn<QList<int>>("delivered");
    QTest::newRow("whole samples pass as they are") << 2 << QList<int>{4800, 6} << QList<int>{4800, 6};
    // 4801 bytes give 4800 and leave one behind; that byte and the next 4799 make 4800 again.
    QTest::newRow("an odd byte waits for the next piece") << 2 << QList<int>{4801, 4799} << QList<int>{4800, 4800};
    QTest::newRow("single bytes") << 2 << QList<int>{1, 1, 1} << QList<int>{0, 2, 0};
    // With 4-byte frames, 5 gives 4 and keeps 1, then 1 + 3 gives 4, and 9 gives 8 and keeps 1.
    QTest::newRow("stereo frames") << 4 << QList<int>{5, 3, 9} << QList<int>{4, 4, 8};
}

void RecorderFacilityTest::wholeFrames()
{
    QFETCH(int, frameBytes);
    QFETCH(QList<int>, pieces);
    QFETCH(QList<int>, delivered);
    const QByteArray input = pcmPattern(int(std::accumulate(pieces.begin(), pieces.end(), 0)));
    WholeFrames frames(frameBytes);
    QByteArray output;
    QList<int> sizes;
    qsizetype at = 0;
    for (int piece : pieces) {
        // The result is empty while the bytes so far do not fill a frame, as with the first of the
        // single bytes.
        const QByteArray out = frames.push(QByteArrayView(input).sliced(at, piece));
        at += piece;
        sizes << int(out.size());
        output += out;
    }
    QCOMPARE(sizes, delivered);
    // No byte may get lost: what came out and what is still carried add up to the input. The next
    // check shows that the order was kept as well.
    QCOMPARE(output.size() + frames.carried(), input.size());
    QVERIFY(input.startsWith(output));
}

// --- WAV file input ---

void RecorderFacilityTest::wavFormatsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    const QByteArray pcm = pcmPattern(480);
    QTest::newRow("empty file") << QByteArray() << "is not a WAV file";
    QTest::newRow("text file") << QByteArray("just some words, no audio at all") << "is not a WAV file";
    QTest::newRow("44.1 kHz") << riff(fmt(1, 1, 44100) + chunk("data", pcm))
                              << "must hold 16-bit PCM at 24000 Hz with 1 channel(s); it holds 16-bit PCM at 44100 Hz";
    QTest::newRow("stereo") << riff(fmt(1, 2) + chunk("data", pcm)) << "with 2 channel(s)";
    QTest::newRow("8-bit") << riff(fmt(1, 1, 24000, 8) + chunk("data", pcm)) << "it holds 8-bit PCM";
    QTest::newRow("float samples") << riff(fmt(3, 1, 24000, 32) + chunk("data", pcm)) << "it holds encoding 3";
    // The reader goes through the chunks in file order, so it has to know the format by the time
    // it meets the data.
    QTest::newRow("data before format") << riff(chunk("data", pcm) + fmt()) << "no format chunk before its data";
    QTest::newRow("no data chunk") << riff(fmt()) << "holds no audio data";
    // The body has 8 bytes, but a PCM format needs 16: byte rate, frame size and bits are missing.
    QTest::newRow("short format chunk") << riff(chunk("fmt ", le16(1) + le16(1) + le32(24000)) + chunk("data", pcm))
                                        << "damaged format chunk";
}

void RecorderFacilityTest::wavFormatsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    ManualClock clock;
    const QString path = writeFile(m_dir, QStringLiteral("refused.wav"), bytes);
    // Making the facility succeeds for these files too, as the contents are first read in open().
    // This line therefore stands outside the try block.
    auto facility = makeRecorderFacility(QStringLiteral("wav:") + path, clock);
    try {
        facility->open({});
        QFAIL("the file was accepted");
    } catch (const RecorderError &e) {
        QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        // The message has to name the file, so that a user can tell which input was refused.
        QVERIFY2(e.message().contains(QStringLiteral("refused.wav")), qPrintable(e.message()));
    }

    // A missing file is refused the same way, and it is no source to record from.
    auto missing = makeRecorderFacility(QStringLiteral("wav:") + m_dir.filePath(QStringLiteral("gone.wav")), clock);
    QVERIFY_THROWS_EXCEPTION(RecorderError, missing->open({}));
}

void RecorderFacilityTest::wavLayoutsRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("pcm");
    // 9600 bytes are 200 ms, which is why the test can expect "200 finished" for all these
    // layouts.
    const QByteArray pcm = pcmPattern(9600);
    QTest::newRow("plain") << wav(pcm) << pcm;
    // The body has 7 bytes and one pad byte. A reader that skipped 7 would look for the next chunk
    // one byte too early and miss the data.
    QTest::newRow("odd-sized chunk before the data") << riff(fmt() + chunk("LIST", "INFOabc") + chunk("data", pcm)) << pcm;
    QTest::newRow("extensible format") << riff(extensibleFmt() + chunk("data", pcm)) << pcm;
    // A writer that cannot go back to fill in the lengths leaves the largest value there. The
    // audio then runs to the end of the file.
    QTest::newRow("streamed, lengths unknown") << riff(fmt() + chunk("data", pcm, 0xFFFFFFFFu), 0xFFFFFFFFu) << pcm;
    // The declared length ends the audio, so the bytes of the later chunk must not appear as
    // samples.
    QTest::newRow("chunk after the data") << riff(fmt() + chunk("data", pcm) + chunk("LIST", "INFOtail")) << pcm;
    // The data chunk declares 9601 bytes; the single last byte is half a sample and is dropped.
    QTest::newRow("odd data length ends at a whole sample") << wav(pcm + "x") << pcm;
}

void RecorderFacilityTest::wavLayoutsRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, pcm);
    ManualClock clock;
    const QString path = writeFile(m_dir, QStringLiteral("layout.wav"), bytes);
    // The facility is a temporary and is destroyed at the end of this statement, so the stream has
    // to work without it.
    auto stream = makeRecorderFacility(QStringLiteral("wav:") + path, clock)->open({});
    Tape tape;
    listen(*stream, clock, clock.now(), tape);
    clock.advance(std::chrono::seconds(1));
    QCOMPARE(tape.pcm.size(), pcm.size());
    QVERIFY(tape.pcm == pcm);
    QCOMPARE(tape.events.last(), QStringLiteral("200 finished"));
}

void RecorderFacilityTest::wavPaceOffsetAndEnd_data()
{
    QTest::addColumn<int>("dataBytes");
    QTest::addColumn<double>("pace");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("startsAt");
    QTest::addColumn<QStringList>("events");
    // 12,000 bytes = 250 ms: two 100 ms packets of 4,800 bytes and one of 2,400.
    QTest::newRow("real time") << 12000 << 1.0 << qint64(0) << 0
                               << QStringList{"100 progress 4800", "100 packet 4800", "200 progress 9600",
                                              "200 packet 4800", "300 progress 12000", "300 packet 2400",
                                              "300 finished"};
    QTest::newRow("four times faster") << 12000 << 4.0 << qint64(0) << 0
                                       << QStringList{"25 progress 4800", "25 packet 4800", "50 progress 9600",
                                                      "50 packet 4800", "75 progress 12000", "75 packet 2400",
                                                      "75 finished"};
    QTest::newRow("half speed") << 12000 << 0.5 << qint64(0) << 0
                                << QStringList{"200 progress 4800", "200 packet 4800", "400 progress 9600",
                                               "400 packet 4800", "600 progress 12000", "600 packet 2400",
                                               "600 finished"};
    // 33.3 ms apart: the times do not drift by rounding each interval.
    QTest::newRow("three times faster") << 12000 << 3.0 << qint64(0) << 0
                                        << QStringList{"33 progress 4800", "33 packet 4800", "67 progress 9600",
                                                       "67 packet 4800", "100 progress 12000", "100 packet 2400",
                                                       "100 finished"};
    // 4801 lies in the middle of a sample, so reading starts at 4800. Progress counts from the
    // start of the data, not from the offset, and so begins at 9600.
    QTest::newRow("odd offset floored to a sample") << 12000 << 1.0 << qint64(4801) << 4800
                                                    << QStringList{"100 progress 9600", "100 packet 4800",
                                                                   "200 progress 12000", "200 packet 2400",
                                                                   "200 finished"};
    // With nothing left to read the stream still ends on its first tick, at 100 ms, and not inside
    // open(), where nobody could be connected yet.
    QTest::newRow("offset at the end") << 12000 << 1.0 << qint64(12000) << 12000 << QStringList{"100 finished"};
    // An offset behind the data is no error; it is limited to the data length of 12000.
    QTest::newRow("offset past the end") << 12000 << 1.0 << qint64(90001) << 12000 << QStringList{"100 finished"};
    // When the data ends exactly at a packet, finished comes with that packet. There is no extra
    // tick for an empty one.
    QTest::newRow("data of whole packets") << 9600 << 1.0 << qint64(0) << 0
                                           << QStringList{"100 progress 4800", "100 packet 4800", "200 progress 9600",
                                                          "200 packet 4800", "200 finished"};
}

void RecorderFacilityTest::wavPaceOffsetAndEnd()
{
    QFETCH(int, dataBytes);
    QFETCH(double, pace);
    QFETCH(qint64, offset);
    QFETCH(int, startsAt);
    QFETCH(QStringList, events);
    ManualClock clock;
    const QByteArray pcm = pcmPattern(dataBytes);
    const QString path = writeFile(m_dir, QStringLiteral("paced.wav"), wav(pcm));
    auto stream = makeRecorderFacility(QStringLiteral("wav:") + path, clock, {pace, offset, true})->open({});
    Tape tape;
    listen(*stream, clock, clock.now(), tape);

    clock.advance(std::chrono::milliseconds(2000)); // well past the end: nothing more comes
    QCOMPARE(tape.events, events);
    // For the rows that start at 12000 this compares with an empty array, so no audio may have
    // arrived.
    QVERIFY(tape.pcm == pcm.mid(startsAt));
}

void RecorderFacilityTest::wavStopEndsStreamAndNextContinues_data()
{
    QTest::addColumn<bool>("onProgress"); // end the stream on the second progress report, else packet
    QTest::addColumn<bool>("destroy");    // destroy it there, else stop it
    QTest::addColumn<QStringList>("firstEvents");
    QTest::addColumn<QStringList>("nextEvents");
    const QStringList twoPackets{"100 progress 4800", "100 packet 4800", "200 progress 9600", "200 packet 4800"};
    const QStringList lastPacket{"100 progress 12000", "100 packet 2400", "100 finished"};
    QTest::newRow("stopped in the packet handler") << false << false << twoPackets << lastPacket;
    QTest::newRow("destroyed in the packet handler") << false << true << twoPackets << lastPacket;
    // The packet announced but never handed over comes first in the next stream.
    QTest::newRow("stopped in the progress handler")
        << true << false << QStringList{"100 progress 4800", "100 packet 4800", "200 progress 9600"}
        << QStringList{"100 progress 9600", "100 packet 4800", "200 progress 12000", "200 packet 2400",
                       "200 finished"};
}

void RecorderFacilityTest::wavStopEndsStreamAndNextContinues()
{
    QFETCH(bool, onProgress);
    QFETCH(bool, destroy);
    QFETCH(QStringList, firstEvents);
    QFETCH(QStringList, nextEvents);
    ManualClock clock;
    const QByteArray pcm = pcmPattern(12000);
    const QString path = writeFile(m_dir, QStringLiteral("pause.wav"), wav(pcm));
    // The facility has to live through both streams, because it keeps the position from which the
    // next open() goes on.
    auto facility = makeRecorderFacility(QStringLiteral("wav:") + path, clock);

    // A pause: the owner ends the first stream at its second report.
    std::unique_ptr<RecorderStream> first = facility->open({});
    Tape before;
    listen(*first, clock, clock.now(), before);
    // Ends the stream once 9600 bytes are reached: the first report brings 4800 and passes, the
    // second one acts. This happens inside the stream's own signal, so the stream must bear being
    // stopped or even deleted while it emits.
    auto end = [&](qint64 reached) {
        if (reached < 9600)
            return;
        if (destroy)
            first.reset();
        else
            first->stop();
    };
    // listen() was connected first and Qt calls slots in the order of connection, so before.pcm
    // already contains the current packet when end() reads its size.
    if (onProgress)
        QObject::connect(first.get(), &RecorderStream::progress, first.get(), end);
    else
        QObject::connect(first.get(), &RecorderStream::packet, first.get(),
                         [&](const QByteArray &) { end(before.pcm.size()); });
    clock.advance(std::chrono::milliseconds(1000));
    QCOMPARE(before.events, firstEvents);

    // The resume: the next stream goes on where the first one stopped.
    auto next = facility->open({});
    Tape after;
    // The stamps count from the moment of this call, so the times of the second stream start near
    // zero again.
    listen(*next, clock, clock.now(), after);
    clock.advance(std::chrono::milliseconds(1000));
    QCOMPARE(after.events, nextEvents);
    // Joined together, the two streams give the file exactly once: nothing is lost at the pause
    // and nothing is repeated.
    QVERIFY(before.pcm + after.pcm == pcm);
}

void RecorderFacilityTest::wavFileCutShortWhileRead()
{
    ManualClock clock;
    const QByteArray pcm = pcmPattern(12000);
    const QString path = writeFile(m_dir, QStringLiteral("shrinking.wav"), wav(pcm));
    auto stream = makeRecorderFacility(QStringLiteral("wav:") + path, clock)->open({});
    Tape tape;
    listen(*stream, clock, clock.now(), tape);
    // Lets the first packet out before the file shrinks. Of the 7201 bytes then left, 2401 are
    // unread, which gives a packet of 2400 and drops the odd byte. A short read ends in finished,
    // not in failed.
    clock.advance(std::chrono::milliseconds(100));

    // Someone truncates the file to 7,201 bytes of audio: the stream ends at the last whole sample.
    QVERIFY(QFile::resize(path, 44 + 7201));
    clock.advance(std::chrono::milliseconds(1000));
    QCOMPARE(tape.events, (QStringList{"100 progress 4800", "100 packet 4800", "200 progress 7200",
                                       "200 packet 2400", "200 finished"}));
    QVERIFY(tape.pcm == pcm.left(7200));
}

void RecorderFacilityTest::wavPermission()
{
    ManualClock clock;
    const QString path = writeFile(m_dir, QStringLiteral("there.wav"), wav(pcmPattern(480)));
    QVERIFY(test::await(makeRecorderFacility(QStringLiteral("wav:") + path, clock)->hasPermission()));
    QVERIFY(!test::await(
        makeRecorderFacility(QStringLiteral("wav:") + m_dir.filePath(QStringLiteral("absent.wav")), clock)
            ->hasPermission()));
    // A directory exists but cannot be recorded from, so existence alone does not grant
    // permission.
    QVERIFY(!test::await(makeRecorderFacility(QStringLiteral("wav:") + m_dir.path(), clock)->hasPermission()));
}

// --- PulseAudio input ---

void RecorderFacilityTest::pulsePermissionAndOpen_data()
{
    QTest::addColumn<bool>("server");          // a private server runs and this process uses it
    QTest::addColumn<QString>("serverSource"); // the capture source the server has ("" none)
    QTest::addColumn<QString>("asked");        // the facility's source ("" the default)
    QTest::addColumn<bool>("granted");
    QTest::addColumn<bool>("opens");
    QTest::newRow("default source exists") << true << "realmic" << "" << true << true;
    QTest::newRow("named source exists") << true << "realmic" << "realmic" << true << true;
    QTest::newRow("named source missing") << true << "realmic" << "usbmic" << false << false;
    // The server falls back on the output's monitor, which is no microphone.
    QTest::newRow("only an output's monitor") << true << "" << "" << false << true;
    QTest::newRow("no sound server") << false << "realmic" << "" << false << false;
}

void RecorderFacilityTest::pulsePermissionAndOpen()
{
    QFETCH(bool, server);
    QFETCH(QString, serverSource);
    QFETCH(QString, asked);
    QFETCH(bool, granted);
    QFETCH(bool, opens);
    PrivatePulseDaemon::Options options;
    options.sourceName = serverSource;
    PrivatePulseDaemon pulse(options);
    MIREL_START_PULSE_OR_SKIP(pulse);
    pulse.applyToProcess();
    if (!server) {
        // stop() puts back the former PULSE_SERVER, so the address of a server that does not exist
        // has to be set after it. Without that address the client could find the sound server of
        // the desktop.
        pulse.stop();
        qputenv("PULSE_SERVER", "unix:" + m_dir.filePath(QStringLiteral("no-server")).toUtf8());
    }
    // Runs on every way out, including a failed check, so that the next row does not inherit the
    // address.
    auto cleanup = qScopeGuard([] { qunsetenv("PULSE_SERVER"); });

    auto facility = makePulseRecorderFacility(asked);
    // Permission and opening are checked apart because they can differ: on a monitor the capture
    // opens although permission is denied.
    QCOMPARE(test::await(facility->hasPermission()), granted);
    if (opens) {
        QVERIFY(facility->open({}) != nullptr);
        return;
    }
    try {
        facility->open({});
        QFAIL("the capture opened");
    } catch (const RecorderError &e) {
        // The two causes need different texts: a server that answers but lacks the source, and no
        // server at all.
        const QString expected = server ? QStringLiteral("Could not open the capture source \"%1\"").arg(asked)
                                        : QStringLiteral("Could not reach the sound server");
        QVERIFY2(e.message().startsWith(expected), qPrintable(e.message()));
    }
}

void RecorderFacilityTest::pulseRecordsPlayedTone()
{
    PrivatePulseDaemon pulse;
    MIREL_START_PULSE_OR_SKIP(pulse);
    pulse.applyToProcess();

    auto facility = makePulseRecorderFacility(QStringLiteral("realmic"));
    std::unique_ptr<RecorderStream> stream = facility->open({});
    QByteArray recorded;
    QList<int> sizes;
    connect(stream.get(), &RecorderStream::packet, this, [&](const QByteArray &pcm) {
        recorded += pcm;
        sizes << int(pcm.size());
    });
    int failures = 0;
    connect(stream.get(), &RecorderStream::failed, this, [&] { ++failures; });

    // The server lists the capture under this process.
    const qint64 self = QCoreApplication::applicationPid();
    // Counts the captures that the server lists for this process, so captures of other clients do
    // not matter.
    auto mine = [&] {
        int n = 0;
        for (const auto &output : pulse.sourceOutputs())
            n += output.processId == self;
        return n;
    };
    // Checked without waiting: when open() returns, the server must already know the capture.
    QCOMPARE(mine(), 1);
    for (const auto &output : pulse.sourceOutputs())
        if (output.processId == self) {
            QCOMPARE(output.applicationName, QCoreApplication::applicationName());
            QCOMPARE(output.processBinary, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        }

    QVERIFY(pulse.playTone(1000, 600));
    // Taken after the tone has been played, so the 24000 bytes waited for next are half a second
    // recorded from then on.
    const qsizetype playedBy = recorded.size();
    QTRY_VERIFY_WITH_TIMEOUT(recorded.size() >= playedBy + 24000, 5000); // and half a second more

    QCOMPARE(failures, 0);
    // An odd packet would split a sample, and a listener that decodes packet by packet would read
    // noise from there on.
    for (int size : sizes)
        QVERIFY2(size % 2 == 0, qPrintable(QStringLiteral("a packet of %1 bytes").arg(size)));
    std::sort(sizes.begin(), sizes.end());
    // The median is used because a few packets may be larger or smaller on a busy machine. The
    // limits of 2400 and 9600 bytes are 50 and 200 ms.
    const int median = sizes.at(sizes.size() / 2);
    QVERIFY2(median >= 2400 && median <= 9600, qPrintable(QStringLiteral("median packet %1 bytes").arg(median)));

    const QVector<double> x = samples(recorded);
    const double atTone = powerAt(x, 1000, 24000);
    // The tone must carry more than a hundred times the power found at the other frequencies,
    // which noise or a wrong sample rate would not give.
    for (double other : {440.0, 1370.0, 2000.0})
        QVERIFY2(atTone > 100 * powerAt(x, other, 24000),
                 qPrintable(QStringLiteral("%1 Hz against %2 Hz").arg(atTone).arg(powerAt(x, other, 24000))));
    const double peak = *std::max_element(x.begin(), x.end());
    // Between about 9830 and 19660: a peak outside this range means that the volume was changed on
    // the way.
    QVERIFY2(peak > 0.3 * 32767 && peak < 0.6 * 32767, qPrintable(QString::number(peak)));

    // Stopped: the capture leaves the server and nothing more arrives.
    stream->stop();
    // The server drops the capture in its own time, so this one is waited for, unlike the listing
    // after open().
    QTRY_COMPARE_WITH_TIMEOUT(mine(), 0, 5000);
    const qsizetype atStop = recorded.size();
    // 250 ms would be time for two more packets of the usual length.
    QTest::qWait(250);
    QCOMPARE(recorded.size(), atStop);
    QCOMPARE(failures, 0);
    stream.reset();
}

void RecorderFacilityTest::pulseCaptureBreaksOff_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("stopServer");
    QTest::addColumn<QString>("expected");
    QTest::newRow("named source unloaded") << "realmic" << false << "The capture source went away";
    // The text depends on how the connection breaks, so the row leaves it empty and checks only
    // that one error comes.
    QTest::newRow("server stopped") << "" << true << "";
}

void RecorderFacilityTest::pulseCaptureBreaksOff()
{
    QFETCH(QString, asked);
    QFETCH(bool, stopServer);
    QFETCH(QString, expected);
    PrivatePulseDaemon pulse;
    MIREL_START_PULSE_OR_SKIP(pulse);
    pulse.applyToProcess();

    auto stream = makePulseRecorderFacility(asked)->open({});
    qsizetype bytes = 0;
    QStringList errors;
    qsizetype bytesAtFailure = -1;
    connect(stream.get(), &RecorderStream::packet, this, [&](const QByteArray &pcm) { bytes += pcm.size(); });
    connect(stream.get(), &RecorderStream::failed, this, [&](const QString &error) {
        errors << error;
        // Remembers how much had arrived at the error, so that the last check can show that no
        // packet followed it.
        bytesAtFailure = bytes;
    });
    // The capture has to be running first; otherwise the test would cover a failed start instead
    // of a break.
    QTRY_VERIFY_WITH_TIMEOUT(bytes > 0, 5000);

    if (stopServer)
        pulse.stop();
    else
        QVERIFY(pulse.pactl({QStringLiteral("unload-module"), QStringLiteral("module-remap-source")}));
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 5000);
    if (!expected.isEmpty())
        QVERIFY2(errors.first().startsWith(expected), qPrintable(errors.first()));
    // Gives a second error or a late packet the time to show up, as one break must be reported
    // once.
    QTest::qWait(250);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(bytes, bytesAtFailure);
    // Stopping a stream that has already failed must be possible, since an owner may do so while
    // cleaning up.
    stream->stop();
    qunsetenv("PULSE_SERVER");
}

// Another client records from the same source at 1 ms: the source runs at that pace and hands
// the stream a few milliseconds at a time. The stream's packets are still whole fragments of the
// size the server gave it, about 100 ms.
void RecorderFacilityTest::pulsePacketsAreWholeFragments()
{
    PrivatePulseDaemon pulse;
    MIREL_START_PULSE_OR_SKIP(pulse);
    pulse.applyToProcess();
    std::unique_ptr<QProcess> player = pulse.startPlayer(counterPcm(24000 * 6));
    std::unique_ptr<QProcess> caller = pulse.startRecorder(1);
    QVERIFY(player && caller);
    QTest::qWait(300);

    std::unique_ptr<RecorderStream> stream = makePulseRecorderFacility(QStringLiteral("realmic"))->open({});
    QList<int> sizes;
    connect(stream.get(), &RecorderStream::packet, this, [&](const QByteArray &pcm) { sizes << int(pcm.size()); });
    // The sink goes on at the pace of the stream once it has rendered what it ran ahead.
    QTRY_VERIFY_WITH_TIMEOUT(!sizes.isEmpty(), 5000);
    QTest::qWait(500);
    // Throws away the packets of the first half second, when sizes may still be uneven, and
    // measures only the steady state.
    sizes.clear();
    QTest::qWait(2000);
    stream->stop();
    // Both helper processes are ended before the checks, because a failing check leaves the
    // function at once.
    for (QProcess *process : {caller.get(), player.get()}) {
        process->kill();
        process->waitForFinished(5000);
    }

    QString seen;
    for (int size : sizes.mid(0, 12))
        seen += QString::number(size) + u' ';
    qInfo().noquote() << sizes.size() << "packets in 2 s:" << seen;
    // About 20 packets of 100 ms fit into 2 s. Packets of a few milliseconds, as the source
    // delivers them, would be hundreds.
    QVERIFY2(sizes.size() >= 12 && sizes.size() <= 30, qPrintable(seen));
    // All sizes must be equal, and within a fifth of 4800 bytes, that is 80 to 120 ms.
    for (int size : sizes)
        QVERIFY2(size == sizes.first() && size >= 3840 && size <= 5760, qPrintable(seen));
}

// A drain runs while the caller's thread goes on: the call returns at once, the held audio comes
// as packets, then drained(). Sources: one that hands over 2-s blocks (a drain of about 2 s), and
// a sound server that stalls (stopped with SIGSTOP, going on after 800 ms). A paused stream goes
// on with resume().
void RecorderFacilityTest::pulseDrainLeavesTheCallerFree_data()
{
    QTest::addColumn<bool>("blocks");
    QTest::addColumn<bool>("stall");
    QTest::addColumn<bool>("pause");
    QTest::newRow("block source, stop") << true << false << false;
    QTest::newRow("block source, pause") << true << false << true;
    QTest::newRow("stalled server, stop") << false << true << false;
    QTest::newRow("stalled server, pause") << false << true << true;
}

void RecorderFacilityTest::pulseDrainLeavesTheCallerFree()
{
    QFETCH(bool, blocks);
    QFETCH(bool, stall);
    QFETCH(bool, pause);
    PrivatePulseDaemon pulse;
    MIREL_START_PULSE_OR_SKIP(pulse);
    if (blocks)
        QVERIFY(pulse.addBlockSource(QStringLiteral("blockmic"), 440));
    pulse.applyToProcess();

    std::unique_ptr<RecorderStream> stream =
        makePulseRecorderFacility(blocks ? QStringLiteral("blockmic") : QStringLiteral("realmic"))->open({});
    QByteArray recorded;
    QByteArray afterDrained;
    int drained = 0;
    // Sorts the packets by whether drained() has come, so audio that arrives too late can be told
    // from the held audio.
    connect(stream.get(), &RecorderStream::packet, this, [&](const QByteArray &pcm) {
        (drained ? afterDrained : recorded) += pcm;
    });
    connect(stream.get(), &RecorderStream::drained, this, [&] { ++drained; });
    // Lets the capture run for a second, which leaves the block source in the middle of a 2-s
    // block at the call.
    QTest::qWait(1000);
    if (stall) {
        QCOMPARE(::kill(pid_t(pulse.pid()), SIGSTOP), 0);
        // The wake-up runs on this thread's event loop. A drain that waited for the server inside
        // the call would keep the timer from firing, and the server would stay stopped.
        QTimer::singleShot(800, this, [&pulse] { ::kill(pid_t(pulse.pid()), SIGCONT); });
    }
    const qsizetype beforeCall = recorded.size();

    // The caller's thread is never held up: a 10-ms timer keeps ticking through the drain.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0, longestGap = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] {
        // Measures the time since the last tick. Any work that holds up this thread shows as a gap
        // well above the 10 ms of the timer.
        longestGap = qMax(longestGap, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
    });
    ticker.start(10);
    // True means that a drained() will follow. The time is read right after the call, before the
    // event loop runs, so callMs is the cost of the call alone.
    const bool coming = pause ? stream->drainAndPause() : stream->drainAndStop();
    const qint64 callMs = clock.elapsed();
    QTRY_COMPARE_WITH_TIMEOUT(drained, 1, 6000);
    const qint64 drainMs = clock.elapsed();
    // Stopped before the checks and waits below, which would otherwise count into the longest gap.
    ticker.stop();
    qInfo().noquote() << QStringLiteral("call %1 ms, drained after %2 ms, longest gap %3 ms, %4 ms of audio after the call")
                             .arg(callMs).arg(drainMs).arg(longestGap).arg((recorded.size() - beforeCall) / 48);
    QVERIFY(coming);
    QVERIFY2(callMs < 50, qPrintable(QString::number(callMs)));
    QVERIFY2(longestGap < 100, qPrintable(QString::number(longestGap)));
    // 24000 bytes are half a second, a cautious lower limit for the rest of a 2-s block.
    if (blocks) // the second half of the block the source held at the call
        QVERIFY2(recorded.size() - beforeCall >= 24000 * 2 / 2, qPrintable(QString::number(recorded.size() - beforeCall)));
    QTest::qWait(300);
    QCOMPARE(drained, 1);
    // drained() is a promise that the held audio is complete, so no packet may come after it.
    QCOMPARE(afterDrained.size(), 0);
    if (!pause)
        return;
    // A paused stream takes up recording on the same object, and its next drain reports a second
    // drained().
    QVERIFY(stream->resume());
    QTRY_VERIFY_WITH_TIMEOUT(afterDrained.size() >= 4800, 5000);
    QVERIFY(stream->drainAndStop());
    QTRY_COMPARE_WITH_TIMEOUT(drained, 2, 6000);
    // After drainAndStop() the stream is over for good, and resume() has to say so by returning
    // false.
    QVERIFY(!stream->resume());
}

// A player at its default latency (2 s) feeds the microphone's sink, which then renders that far
// ahead and hands its audio to the source as it renders it. Paused for 600 ms and resumed, the
// stream goes on with the audio played from the resume: the played audio skips about the time
// the pause lasted, not the 1.5 s a stream opened anew would miss.
void RecorderFacilityTest::pulsePauseKeepsWhatThePlayerPlays()
{
    PrivatePulseDaemon pulse;
    MIREL_START_PULSE_OR_SKIP(pulse);
    pulse.applyToProcess();
    // Twelve seconds of counter are more than the test plays, so the end of the audio cannot pass
    // for a break.
    std::unique_ptr<QProcess> player = pulse.startPlayer(counterPcm(24000 * 12));
    QVERIFY(player);
    QTest::qWait(500);

    std::unique_ptr<RecorderStream> stream = makePulseRecorderFacility(QStringLiteral("realmic"))->open({});
    QByteArray recorded;
    int drained = 0;
    connect(stream.get(), &RecorderStream::packet, this, [&](const QByteArray &pcm) { recorded += pcm; });
    connect(stream.get(), &RecorderStream::drained, this, [&] { ++drained; });
    QTRY_VERIFY_WITH_TIMEOUT(recorded.size() >= 48000, 5000); // a second of the player's audio
    QTest::qWait(500);
    // Sample index, not bytes. At least 48000 bytes have arrived, so this is 24000 or more and the
    // subtraction further down does not go below zero.
    const qsizetype steady = recorded.size() / 2;
    QElapsedTimer paused;
    paused.start();
    QVERIFY(stream->drainAndPause());
    QTRY_COMPARE_WITH_TIMEOUT(drained, 1, 6000);
    // The time the drain took counts as part of the pause; only the rest of the 600 ms is waited
    // for.
    QTest::qWait(qMax<qint64>(0, 600 - paused.elapsed()));
    // No packet comes between drained() and resume(), so this is the index of the first sample
    // recorded after the pause.
    const qsizetype atResume = recorded.size() / 2;
    const qint64 pausedMs = paused.elapsed();
    QVERIFY(stream->resume());
    QTest::qWait(2000);
    QVERIFY(stream->drainAndStop());
    QTRY_COMPARE_WITH_TIMEOUT(drained, 2, 6000);
    player->kill();
    player->waitForFinished(5000);

    // Looks from one second before the steady point. Irregularities while the stream was starting
    // are left out.
    const QList<qsizetype> breaks = counterBreaks(recorded, steady - 24000);
    QString listed;
    for (qsizetype at : breaks)
        listed += QStringLiteral("%1 ms skipped at %2 ms; ").arg(counterSkip(recorded, at) / 24).arg(at / 24);
    // The counter must break once, exactly at the resume. A break before it would mean that the
    // drain lost audio, one after it that the stream stumbled when going on.
    QVERIFY2(breaks.size() == 1 && breaks.first() == atResume,
             qPrintable(QStringLiteral("resumed at %1 ms: %2").arg(atResume / 24).arg(listed)));
    // 24 samples are one millisecond, so a pause of 600 ms skips about 14400 samples, far below
    // the 65536 at which the counter would hide part of the gap.
    const qint64 skippedMs = counterSkip(recorded, atResume) / 24;
    qInfo().noquote() << QStringLiteral("paused %1 ms, the played audio skips %2 ms, %3 ms recorded after the resume")
                             .arg(pausedMs).arg(skippedMs).arg((recorded.size() / 2 - atResume) / 24);
    QVERIFY2(std::abs(skippedMs - pausedMs) < 300, qPrintable(QString::number(skippedMs)));
    // Of the 2 s recorded after the resume at least 1.8 s must be there, so the stream may not
    // start again late.
    QVERIFY((recorded.size() / 2 - atResume) / 24 >= 1800);
}

void RecorderFacilityTest::pulseDaemonListsClientsAndStopsByPid()
{
    // Saved before the server starts, so the end of the test can check that stop() restores it.
    const QByteArray before = qgetenv("PULSE_SERVER");
    PrivatePulseDaemon pulse;
    MIREL_START_PULSE_OR_SKIP(pulse);
    const qint64 pid = pulse.pid();
    const QString dir = pulse.runtimeDir();
    QVERIFY(pid > 0);
    // Signal 0 delivers nothing; it only checks that the process exists.
    QCOMPARE(::kill(pid_t(pid), 0), 0);
    QCOMPARE(QFileInfo(dir).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
             QFile::Permissions());
    pulse.applyToProcess();
    QCOMPARE(qgetenv("PULSE_SERVER"), pulse.serverAddress().toUtf8());

    // A client posing as a call application is listed under that binary with its own process id.
    std::unique_ptr<QProcess> caller =
        pulse.startPosingRecorder(QStringLiteral("confcall"), QStringLiteral("Conference Call"));
    QVERIFY(caller);
    // Without a match an empty entry is returned, whose index is -1. The wait after the kill
    // relies on this to see that the client is gone.
    auto listed = [&] {
        for (const auto &output : pulse.sourceOutputs())
            if (output.processBinary == QLatin1String("confcall"))
                return output;
        return PrivatePulseDaemon::SourceOutput{};
    };
    // The client needs a moment to connect, so the list is asked again until its process id
    // appears.
    QTRY_COMPARE_WITH_TIMEOUT(listed().processId, caller->processId(), 5000);
    QCOMPARE(listed().applicationName, QStringLiteral("Conference Call"));
    caller->kill();
    caller->waitForFinished(5000);
    QTRY_COMPARE_WITH_TIMEOUT(listed().index, -1, 5000);

    pulse.stop();
    QVERIFY(!pulse.isRunning());
    errno = 0;
    // The pid must be free, not just the process ended: a child that was not waited for would
    // remain as a zombie and the call would still succeed.
    QCOMPARE(::kill(pid_t(pid), 0), -1);
    QCOMPARE(errno, ESRCH);
    QVERIFY(!QFileInfo::exists(dir));
    QCOMPARE(qgetenv("PULSE_SERVER"), before);
}

// Runs with a QCoreApplication, so these tests have an event loop for timers and processes but
// need no display.
QTEST_GUILESS_MAIN(RecorderFacilityTest)
#include "test_recorder_facility.moc"
