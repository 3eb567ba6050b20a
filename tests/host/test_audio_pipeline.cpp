// The back half of a capture run, with exact values: the mixer (sums, clamping, the stall bound),
// the chunk writer (16-bit conversion, 100 ms live blocks with their level, 10 s chunk files under
// a temporary root, pause, session switch, finalize, names within one millisecond, failures), and
// the system-audio input handling (downmix and resampling).
#include "capture_peer.h"
#include "host/audio_capture_error.h"
#include "host/audio_mixer.h"
#include "host/audio_sources.h"
#include "host/chunk_writer.h"
#include "host/serial_queue.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"

#include <QtTest>

#include <atomic>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace mirel;
using namespace mirel::host;

namespace {

std::vector<float> filled(size_t count, float value) { return std::vector<float>(count, value); }

// The 16-bit samples of a chunk file or a live block.
std::vector<int16_t> pcm(const QByteArray &bytes)
{
    std::vector<int16_t> out(size_t(bytes.size() / 2));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = int16_t(uint8_t(bytes[qsizetype(2 * i)]) | (uint8_t(bytes[qsizetype(2 * i + 1)]) << 8));
    return out;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Collects what a mixer hands on.
struct MixSink {
    std::mutex lock;
    std::vector<float> samples;
    int batches = 0;
    size_t size()
    {
        std::lock_guard guard(lock);
        return samples.size();
    }
    AudioMixer::Sink sink()
    {
        return [this](std::vector<float> batch) {
            std::lock_guard guard(lock);
            samples.insert(samples.end(), batch.begin(), batch.end());
            ++batches;
        };
    }
};

// A writer on a temporary root, the logic's side of its channel and a clock stopped in time.
struct WriterRig {
    QTemporaryDir root;
    test::ManualClock clock;
    engine::Messenger messenger{QStringLiteral("main")};
    test::CapturePeer peer{&messenger};
    engine::MethodChannel hostSide{&messenger, QStringLiteral("mirel/audio_recording"), engine::Side::Host};

    std::unique_ptr<ChunkWriter> make(const QString &session = QStringLiteral("s1"), double rate = 24000)
    {
        return std::make_unique<ChunkWriter>(session, rate, hostSide, root.path(), clock);
    }
    QString folder(const QString &session) const { return ChunkWriter::directoryFor(root.path(), session); }
    QStringList files(const QString &session) const
    {
        return QDir(folder(session)).entryList(QDir::Files, QDir::Name);
    }
    qint64 nowMs() const { return clock.now().toMSecsSinceEpoch(); }
};

// What queued work ran, in order, from whichever thread ran it.
template <typename T>
struct RunLog {
    void add(T value)
    {
        std::lock_guard guard(lock);
        ran.push_back(std::move(value));
    }
    // Work that adds `value` when it runs.
    std::function<void()> record(T value)
    {
        return [this, value] { add(value); };
    }
    std::vector<T> seen()
    {
        std::lock_guard guard(lock);
        return ran;
    }
    std::mutex lock;
    std::vector<T> ran;
};

} // namespace

class AudioPipelineTest : public QObject {
    Q_OBJECT

private slots:
    // --- chunk writer --------------------------------------------------------------------------

    void tenSecondsAt24kGiveOneFileAndHundredBlocks()
    {
        WriterRig rig;
        auto writer = rig.make();
        QCOMPARE(writer->chunkSamples(), 240000);
        QCOMPARE(writer->streamSamples(), 2400);
        for (int i = 0; i < 240; ++i) // 1000-sample batches, as the mixer hands them on
            writer->write(filled(1000, 0.5f));
        writer->sync();
        QVERIFY(rig.peer.waitForCalls(201));
        rig.peer.settle();

        QCOMPARE(rig.peer.calls.size(), size_t(201));
        for (int i = 0; i < 100; ++i) {
            const test::CaptureCall &data = rig.peer.calls[size_t(2 * i)];
            const test::CaptureCall &level = rig.peer.calls[size_t(2 * i + 1)];
            QCOMPARE(data.method, QStringLiteral("onAudioData"));
            QCOMPARE(data.args.value("audioData").toByteArray().size(), 4800);
            QCOMPARE(data.args.value("sessionId").toString(), QStringLiteral("s1"));
            QCOMPARE(level.method, QStringLiteral("onAmplitude"));
        }
        const test::CaptureCall &ready = rig.peer.calls.back();
        QCOMPARE(ready.method, QStringLiteral("onChunkReady"));
        QCOMPARE(ready.args.value("sessionId").toString(), QStringLiteral("s1"));
        const QString chunkId = ready.args.value("chunkId").toString();
        QCOMPARE(chunkId, QString::number(rig.nowMs()));
        QCOMPARE(rig.files("s1"), QStringList{chunkId + ".raw"});
        const QByteArray bytes = readFile(rig.folder("s1") + "/" + chunkId + ".raw");
        QCOMPARE(bytes.size(), 480000);
        // Raw little-endian 16-bit, no header: 0.5 × 32767 = 16383.5, truncated.
        QCOMPARE(uint8_t(bytes[0]), uint8_t(0xff));
        QCOMPARE(uint8_t(bytes[1]), uint8_t(0x3f));
        const std::vector<int16_t> samples = pcm(bytes);
        QVERIFY(std::all_of(samples.begin(), samples.end(), [](int16_t v) { return v == 16383; }));
        // The folder belongs to the host: <root>/audio_raw/<session>.
        QCOMPARE(rig.folder("s1"), rig.root.filePath("audio_raw/s1"));
    }

    // The mixed value of one full block, what it is written as, and its level.
    void levels_data()
    {
        QTest::addColumn<float>("mic");
        QTest::addColumn<float>("sys");
        QTest::addColumn<int>("written");
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<double>("db");
        QTest::newRow("silence") << 0.0f << 0.0f << 0 << 0.0 << -160.0;
        QTest::newRow("full scale") << 0.5f << 0.5f << 32767 << 1.0 << 0.0;
        QTest::newRow("1.5 clamps to 1") << 1.0f << 0.5f << 32767 << 1.0 << 0.0;
        QTest::newRow("-1.5 clamps to -1") << -1.0f << -0.5f << -32767 << 1.0 << 0.0;
        QTest::newRow("half") << 0.25f << 0.25f << 16383 << double(16383.0f / 32767.0f)
                              << double(20.0f * std::log10(16383.0f / 32767.0f));
        QTest::newRow("not a number") << std::nanf("") << 0.0f << 0 << 0.0 << -160.0;
    }
    void levels()
    {
        QFETCH(float, mic);
        QFETCH(float, sys);
        QFETCH(int, written);
        QFETCH(double, amplitude);
        QFETCH(double, db);
        WriterRig rig;
        auto writer = std::shared_ptr<ChunkWriter>(rig.make());
        AudioMixer mixer(24000, writer);
        mixer.feedMicrophone(filled(2400, mic));
        mixer.feedSystem(filled(2400, sys));
        mixer.sync();
        writer->finalize();
        QVERIFY(rig.peer.waitForCalls(3));
        QCOMPARE(rig.peer.methods(), (QStringList{"onAudioData", "onAmplitude", "onChunkReady"}));
        const std::vector<int16_t> block = pcm(rig.peer.calls[0].args.value("audioData").toByteArray());
        QCOMPARE(block.size(), size_t(2400));
        QCOMPARE(int(block.front()), written);
        QCOMPARE(int(block.back()), written);
        QCOMPARE(rig.peer.calls[1].args.value("amplitude").toDouble(), amplitude);
        QCOMPARE(rig.peer.calls[1].args.value("db").toDouble(), db);
    }

    void conversionSaturatesAndCountsMinusFullScaleAsFull()
    {
        QCOMPARE(ChunkWriter::toPcm(-1.1f), int16_t(-32768));
        QCOMPARE(ChunkWriter::toPcm(1.1f), int16_t(32767));
        QCOMPARE(ChunkWriter::toPcm(-0.00001f), int16_t(0));
        QCOMPARE(ChunkWriter::toPcm(std::numeric_limits<float>::infinity()), int16_t(32767));

        WriterRig rig;
        auto writer = rig.make(QStringLiteral("s1"), 100); // blocks of 10
        std::vector<float> block = filled(10, 0.0f);
        block[3] = -1.1f; // −32768 reads as a peak of 32767
        writer->write(block);
        QVERIFY(rig.peer.waitForCalls(2));
        QCOMPARE(rig.peer.calls[1].args.value("amplitude").toDouble(), 1.0);
        QCOMPARE(rig.peer.calls[1].args.value("db").toDouble(), 0.0);
    }

    void pauseDropsWhatArrivesAndKeepsPartialBlocks()
    {
        WriterRig rig;
        auto writer = rig.make();
        writer->write(filled(1000, 0.25f));
        writer->pause();
        writer->write(filled(5000, 0.9f)); // dropped
        writer->resume();
        writer->write(filled(1400, -0.25f));
        writer->finalize();
        QVERIFY(rig.peer.waitForCalls(3));
        rig.peer.settle();
        QCOMPARE(rig.peer.methods(), (QStringList{"onAudioData", "onAmplitude", "onChunkReady"}));
        const std::vector<int16_t> block = pcm(rig.peer.calls[0].args.value("audioData").toByteArray());
        QCOMPARE(block[0], int16_t(8191));
        QCOMPARE(block[999], int16_t(8191));
        QCOMPARE(block[1000], int16_t(-8191));
        QCOMPARE(block[2399], int16_t(-8191));
        const QString id = rig.peer.calls[2].args.value("chunkId").toString();
        QCOMPARE(readFile(rig.folder("s1") + "/" + id + ".raw").size(), 2 * 2400);
    }

    void sessionSwitchWritesTheRemainderUnderTheOldId()
    {
        WriterRig rig;
        auto writer = rig.make(QStringLiteral("old"));
        writer->write(filled(3000, 0.25f));
        writer->updateSessionId(QStringLiteral("new"));
        writer->write(filled(2000, -0.25f));
        writer->finalize();
        rig.peer.waitForCalls(6);
        rig.peer.settle();
        QCOMPARE(rig.peer.methods(),
                 (QStringList{"onAudioData", "onAmplitude", "onChunkReady", "onAudioData", "onAmplitude", "onChunkReady"}));
        // The first block was cut before the switch, the second after it.
        QCOMPARE(rig.peer.calls[0].args.value("sessionId").toString(), QStringLiteral("old"));
        QCOMPARE(rig.peer.calls[3].args.value("sessionId").toString(), QStringLiteral("new"));
        const QVariantMap oldChunk = rig.peer.calls[2].args;
        const QVariantMap newChunk = rig.peer.calls[5].args;
        QCOMPARE(oldChunk.value("sessionId").toString(), QStringLiteral("old"));
        QCOMPARE(newChunk.value("sessionId").toString(), QStringLiteral("new"));
        const std::vector<int16_t> oldPcm = pcm(readFile(rig.folder("old") + "/" + oldChunk.value("chunkId").toString() + ".raw"));
        const std::vector<int16_t> newPcm = pcm(readFile(rig.folder("new") + "/" + newChunk.value("chunkId").toString() + ".raw"));
        QCOMPARE(oldPcm.size(), size_t(3000));
        QCOMPARE(newPcm.size(), size_t(2000));
        QCOMPARE(oldPcm.back(), int16_t(8191));
        QCOMPARE(newPcm.front(), int16_t(-8191));
        QCOMPARE(rig.files("old").size(), 1);
        QCOMPARE(rig.files("new").size(), 1);
    }

    void finalizeWritesTheRemainderOnlyWhenThereIsOne()
    {
        WriterRig rig;
        auto writer = rig.make();
        writer->finalize();
        writer->write(filled(240000 + 5, 0.25f));
        writer->finalize();
        writer->finalize();
        QVERIFY(rig.peer.waitForCalls(202));
        rig.peer.settle();
        const auto ready = rig.peer.only(QStringLiteral("onChunkReady"));
        QCOMPARE(ready.size(), size_t(2));
        QCOMPARE(readFile(rig.folder("s1") + "/" + ready[1].args.value("chunkId").toString() + ".raw").size(), 10);
    }

    void chunksInOneMillisecondGetTheirOwnNames()
    {
        WriterRig rig;
        const qint64 now = rig.nowMs();
        QVERIFY(QDir().mkpath(rig.folder("s1")));
        QFile left(rig.folder("s1") + "/" + QString::number(now + 1) + ".raw");
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.write("left behind");
        left.close();

        auto writer = rig.make(QStringLiteral("s1"), 100); // chunks of 1000 samples
        writer->write(filled(3000, 0.25f));
        writer->sync();
        rig.peer.waitForCalls(63);
        rig.peer.settle();
        QStringList ids;
        for (const auto &call : rig.peer.only(QStringLiteral("onChunkReady")))
            ids << call.args.value("chunkId").toString();
        QCOMPARE(ids, (QStringList{QString::number(now), QString::number(now + 2), QString::number(now + 3)}));
        QCOMPARE(readFile(left.fileName()), QByteArray("left behind"));
        for (const QString &id : ids)
            QCOMPARE(readFile(rig.folder("s1") + "/" + id + ".raw").size(), 2000);
    }

    void failuresAreLoggedAndTheRunGoesOn()
    {
        WriterRig rig;
        // A root that is a file: no folder, no writer.
        QFile blocker(rig.root.filePath("plain-file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        try {
            ChunkWriter writer(QStringLiteral("s1"), 24000, rig.hostSide, blocker.fileName(), rig.clock);
            QFAIL("made a writer under a file");
        } catch (const AudioCaptureError &e) {
            QVERIFY(e.description().contains(QStringLiteral("cannot create the folder")));
        }

        test::LogCapture log;
        auto writer = rig.make(QStringLiteral("s1"), 100);
        // The new session's folder is blocked by a file: the switch is logged, the old one goes on.
        QVERIFY(QDir().mkpath(rig.root.filePath("audio_raw")));
        QFile blocked(rig.folder("s2"));
        QVERIFY(blocked.open(QIODevice::WriteOnly));
        blocked.close();
        writer->updateSessionId(QStringLiteral("s2"));
        writer->write(filled(1000, 0.25f));
        writer->sync();
        QCOMPARE(rig.files("s1").size(), 1);
        // The session folder gone and a file in its place: the chunk is logged and lost.
        QVERIFY(QDir(rig.folder("s1")).removeRecursively());
        QFile(rig.folder("s1")).open(QIODevice::WriteOnly);
        writer->write(filled(1000, 0.25f));
        writer->sync();
        rig.peer.settle();
        QVERIFY2(log.all().contains(QStringLiteral("ChunkWriter: failed to switch session — ")), qPrintable(log.all()));
        QVERIFY2(log.all().contains(QStringLiteral("ChunkWriter: failed to write chunk %1 — ").arg(rig.nowMs() + 1)),
                 qPrintable(log.all()));
        QCOMPARE(rig.peer.only(QStringLiteral("onChunkReady")).size(), size_t(1));
    }

    // --- serial queue --------------------------------------------------------------------------

    // Two audio threads queue at once: each one's work runs in its order, one item at a time, and
    // what is still queued when the queue goes runs before its thread ends.
    void aSerialQueueRunsEverythingInOrderOnItsThread()
    {
        constexpr int kEach = 5000;
        std::vector<int> ran; // touched only on the queue's thread
        std::atomic<int> running{0};
        std::atomic<bool> overlapped{false};
        QString threadName;
        {
            SerialQueue queue(QStringLiteral("mirel.test.q"));
            const auto produce = [&](int first) {
                for (int i = first; i < first + kEach; ++i)
                    queue.async([&, i] {
                        if (running.fetch_add(1) != 0)
                            overlapped = true;
                        ran.push_back(i);
                        running.fetch_sub(1);
                    });
            };
            std::thread a(produce, 0), b(produce, kEach);
            a.join();
            b.join();
            queue.async([&] { threadName = QThread::currentThread()->objectName(); });
        } // the queue's destructor runs what is left
        QCOMPARE(int(ran.size()), 2 * kEach);
        QVERIFY(!overlapped);
        int lastA = -1, lastB = kEach - 1;
        for (const int i : ran) {
            int &last = i < kEach ? lastA : lastB;
            QCOMPARE(i, last + 1);
            last = i;
        }
        QCOMPARE(threadName, QStringLiteral("mirel.test.q"));
    }

    // sync() waits for the work queued before it, hands back what the work throws, and runs at once
    // when called from the queue's own work (waiting there would never end).
    void aSerialQueueSyncWaitsAndHandsBackFailures()
    {
        SerialQueue queue(QStringLiteral("mirel.test.q"));
        std::atomic<bool> slowDone{false};
        queue.async([&] {
            QThread::msleep(50);
            slowDone = true;
        });
        queue.sync([] {});
        QVERIFY(slowDone);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, queue.sync([] { throw std::runtime_error("disk full"); }));
        bool current = false, inner = false;
        queue.sync([&] {
            current = queue.isCurrent();
            queue.sync([&] { inner = true; });
        });
        QVERIFY(current);
        QVERIFY(inner);
        QVERIFY(!queue.isCurrent());
    }

    // Unhurried work does not wake the thread: it runs with the next work that does, in its
    // place in the order, or by itself once the queue's limit has passed.
    void aSerialQueueRunsUnhurriedWorkWithTheNextWakeOrAfterItsLimit()
    {
        using namespace std::chrono_literals;
        RunLog<int> log;
        const auto record = [&](int i) { return log.record(i); };
        const auto seen = [&] { return log.seen(); };
        {
            // A limit far beyond the wait below: the unhurried work can only run with the wake.
            SerialQueue queue(QStringLiteral("mirel.test.q"), 60s);
            QThread::msleep(20); // the thread is waiting now
            queue.asyncUnhurried(record(1));
            queue.asyncUnhurried(record(2));
            queue.async(record(3));
            QTRY_COMPARE_WITH_TIMEOUT(seen(), (std::vector<int>{1, 2, 3}), 10000);
        }
        {
            // Nothing wakes this one: the work runs once the limit has passed.
            SerialQueue queue(QStringLiteral("mirel.test.q"), 100ms);
            queue.asyncUnhurried(record(4));
            QTRY_COMPARE_WITH_TIMEOUT(seen().size(), size_t(4), 10000);
        }
        // Without a limit nothing waits.
        SerialQueue plain(QStringLiteral("mirel.test.p"));
        std::atomic<bool> ranPlain{false};
        plain.asyncUnhurried([&] { ranPlain = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ranPlain.load(), 10000);
    }

    // A queue on another queue's thread: both queues' work runs there, one item at a time, in
    // the one order they were queued in; work handed from one to the other runs in the same
    // wake-up; sync on either waits for what both queued before; the guest's unhurried limit
    // holds on the host's thread; and the guest's end waits for its work.
    void aSerialQueueOnAnotherQueuesThreadSharesItsOrder()
    {
        using namespace std::chrono_literals;
        RunLog<QString> log;
        // Each item's name with the thread it ran on.
        const auto record = [&](const QString &what) {
            return [&log, what] { log.add(what + QLatin1Char('@') + QThread::currentThread()->objectName()); };
        };
        const auto seen = [&] { return log.seen(); };
        SerialQueue host(QStringLiteral("mirel.test.host"));
        {
            SerialQueue guest(QStringLiteral("mirel.test.guest"), host, 100ms);
            QCOMPARE(guest.label(), QStringLiteral("mirel.test.guest"));
            std::atomic<bool> slowDone{false};
            host.async([&] {
                QThread::msleep(50);
                slowDone = true;
            });
            guest.sync([&] { QVERIFY(host.isCurrent() && guest.isCurrent()); });
            QVERIFY(slowDone);
            QVERIFY(!guest.isCurrent());

            guest.async(record(QStringLiteral("g1")));
            host.async(record(QStringLiteral("h1")));
            guest.async([&] { host.async(record(QStringLiteral("h2 from g2"))); });
            guest.async(record(QStringLiteral("g3")));
            host.sync([] {});
            host.sync([] {}); // what g2 queued came after the first sync's marker
            QCOMPARE(seen(), (std::vector<QString>{QStringLiteral("g1@mirel.test.host"), QStringLiteral("h1@mirel.test.host"),
                                                   QStringLiteral("g3@mirel.test.host"),
                                                   QStringLiteral("h2 from g2@mirel.test.host")}));

            // The host was made without a limit: the guest's holds there now.
            guest.asyncUnhurried(record(QStringLiteral("unhurried")));
            QTRY_COMPARE_WITH_TIMEOUT(seen().size(), size_t(5), 10000);

            guest.async([] { QThread::msleep(50); });
            guest.async(record(QStringLiteral("last")));
        } // the guest's end waits for its work
        QCOMPARE(seen().back(), QStringLiteral("last@mirel.test.host"));
    }

    // --- mixer ---------------------------------------------------------------------------------

    void mixingWaitsForBothSources()
    {
        MixSink out;
        AudioMixer mixer(24000, out.sink());
        mixer.feedMicrophone({0.1f, 0.2f, 0.3f});
        mixer.sync();
        QCOMPARE(out.samples.size(), size_t(0));
        mixer.feedSystem({0.5f, 0.5f});
        mixer.feedSystem({0.5f, 0.5f});
        mixer.feedMicrophone({0.4f});
        mixer.sync();
        QCOMPARE(out.samples, (std::vector<float>{0.6f, 0.7f, 0.8f, 0.9f}));
        // Mixing happens on the mixer's own thread, never on the thread that feeds it.
        QString thread;
        mixer.afterQueued([&thread] { thread = QThread::currentThread()->objectName(); });
        mixer.sync();
        QCOMPARE(thread, QStringLiteral("mirel.audio.mixer"));
    }

    void aSilentSystemSourceHoldsTheMicrophoneForFiveSeconds()
    {
        WriterRig rig;
        auto writer = std::shared_ptr<ChunkWriter>(rig.make());
        AudioMixer mixer(24000, writer);
        for (int i = 0; i < 50; ++i) // 5 s
            mixer.feedMicrophone(filled(2400, 0.25f));
        mixer.sync();
        writer->sync();
        rig.peer.settle();
        QVERIFY(rig.peer.calls.empty());
        QVERIFY(rig.files("s1").isEmpty());
    }

    // A source alone never wakes the mixer by its feeds (it waits for the other source's), yet a
    // stall is still mixed over silence without anyone asking: the mixer looks for work by itself.
    void aStalledSourceIsMixedWithoutAWake()
    {
        test::LogCapture log;
        MixSink out;
        AudioMixer mixer(100, out.sink()); // the bound: 500 samples
        for (int i = 0; i < 9; ++i)
            mixer.feedMicrophone(filled(100, 0.5f));
        // 900 on the microphone: the 400 beyond the bound go out over silence.
        QTRY_COMPARE_WITH_TIMEOUT(out.size(), size_t(400), 10000);
        QVERIFY(log.all().contains(QStringLiteral("system audio stalled")));
    }

    void aStalledSourceIsMixedWithSilenceAndCaughtUp()
    {
        test::LogCapture log;
        MixSink out;
        AudioMixer mixer(100, out.sink()); // the bound: 500 samples
        QCOMPARE(mixer.stallLimit(), 500);
        mixer.feedMicrophone(filled(100, 0.5f));
        mixer.feedSystem(filled(100, 0.25f));
        for (int i = 0; i < 9; ++i) // 900 more on the microphone alone
            mixer.feedMicrophone(filled(100, 0.5f));
        mixer.sync();
        // 100 mixed, then the 400 beyond the bound over silence; 500 wait.
        QCOMPARE(out.samples.size(), size_t(500));
        QCOMPARE(out.samples[99], 0.75f);
        QCOMPARE(out.samples[100], 0.5f);
        // A late burst of 450 from the system side: the first 400 cover time already written.
        std::vector<float> burst = filled(450, 0.125f);
        mixer.feedSystem(burst);
        mixer.sync();
        // The 50 that were not late pair with the newest 50 of the microphone; the 450 older
        // microphone samples went unanswered and are written over silence.
        QCOMPARE(out.samples.size(), size_t(1000));
        QCOMPARE(out.samples[949], 0.5f);
        QCOMPARE(out.samples[950], 0.625f);
        QCOMPARE(out.samples[999], 0.625f);
        // In step again.
        mixer.feedMicrophone(filled(10, 0.5f));
        mixer.feedSystem(filled(10, 0.25f));
        mixer.sync();
        QCOMPARE(out.samples.size(), size_t(1010));
        QCOMPARE(out.samples.back(), 0.75f);
        QCOMPARE(log.all().count(QStringLiteral("AudioCapture: system audio stalled")), 1);

        // A second stall, this time of the microphone, is logged again.
        for (int i = 0; i < 6; ++i)
            mixer.feedSystem(filled(100, 0.25f));
        mixer.sync();
        QCOMPARE(out.samples.size(), size_t(1110));
        QCOMPARE(log.all().count(QStringLiteral("AudioCapture: microphone stalled")), 1);
    }

    // --- system-audio input -------------------------------------------------------------------

    void downmix_data()
    {
        QTest::addColumn<QString>("format"); // "float" or "s16"
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("samples");
        QTest::newRow("float stereo") << "float" << 2 << 512 * 8 << 512;
        QTest::newRow("16-bit stereo") << "s16" << 2 << 512 * 4 << 512;
        QTest::newRow("a trailing partial frame is left") << "float" << 2 << 512 * 8 + 4 << 512;
        QTest::newRow("under one frame") << "float" << 2 << 7 << 0;
        QTest::newRow("float mono") << "float" << 1 << 40 << 10;
    }
    void downmix()
    {
        QFETCH(QString, format);
        QFETCH(int, channels);
        QFETCH(int, bytes);
        QFETCH(int, samples);
        const bool isFloat = format == "float";
        const int sampleBytes = isFloat ? 4 : 2;
        QByteArray data(bytes, '\0');
        const int values = bytes / sampleBytes;
        for (int v = 0; v < values; ++v) {
            const int frame = v / channels, channel = v % channels;
            if (isFloat) {
                const float x = channel == 0 ? float(frame) / 1000.0f : -0.5f;
                std::memcpy(data.data() + v * 4, &x, 4);
            } else {
                const int16_t x = channel == 0 ? int16_t(frame * 10) : int16_t(-16384);
                std::memcpy(data.data() + v * 2, &x, 2);
            }
        }
        const std::vector<float> mono =
            host::downmix(data.constData(), size_t(bytes), TapFormat{48000, channels, isFloat, sampleBytes * channels});
        QCOMPARE(int(mono.size()), samples);
        for (int i = 0; i < samples; ++i) {
            float expected;
            if (isFloat)
                expected = channels == 1 ? float(i) / 1000.0f : (float(i) / 1000.0f + -0.5f) / 2.0f;
            else
                expected = (float(i * 10) * (1.0f / 32768.0f) + -16384.0f * (1.0f / 32768.0f)) / 2.0f;
            QCOMPARE(mono[size_t(i)], expected);
        }
    }

    void tapInputAt48kStereoGivesHalfAsManyMonoSamples()
    {
        std::vector<float> out;
        TapInputProcessor input(24000, [&](std::vector<float> s) { out.insert(out.end(), s.begin(), s.end()); });
        std::vector<float> frames(512 * 2);
        for (int i = 0; i < 512; ++i) {
            frames[size_t(2 * i)] = float(i) / 512.0f;
            frames[size_t(2 * i + 1)] = 0.25f;
        }
        input.handleInput(frames.data(), frames.size() * 4); // no format yet: nothing
        QVERIFY(out.empty());
        input.setFormat(TapFormat{48000, 2, true, 8});
        input.handleInput(frames.data(), 4); // under one frame
        QVERIFY(out.empty());
        input.handleInput(frames.data(), frames.size() * 4);
        QCOMPARE(out.size(), size_t(256));
        for (size_t i = 0; i < 256; ++i)
            QCOMPARE(out[i], (float(2 * i) / 512.0f + 0.25f) / 2.0f);
        input.setPaused(true);
        input.handleInput(frames.data(), frames.size() * 4);
        QCOMPARE(out.size(), size_t(256));
        // Equal rates pass through.
        out.clear();
        input.setPaused(false);
        input.setFormat(TapFormat{24000, 1, true, 4});
        input.handleInput(frames.data(), 40);
        QCOMPARE(out, std::vector<float>(frames.begin(), frames.begin() + 10));
    }

    void resamplingFollowsTheIdealAcrossManyBuffers()
    {
        // 44.1 kHz to 24 kHz, a 440 Hz tone in 512-frame buffers for about 23 s.
        LinearResampler resampler(44100, 24000);
        const double tone = 440;
        std::vector<float> out;
        int64_t in = 0;
        for (int b = 0; b < 2000; ++b) {
            std::vector<float> buffer(512);
            for (float &x : buffer) {
                x = float(std::sin(2 * M_PI * tone * double(in) / 44100.0));
                ++in;
            }
            const std::vector<float> part = resampler.process(buffer);
            out.insert(out.end(), part.begin(), part.end());
        }
        const double ideal = double(in) * 24000.0 / 44100.0;
        QVERIFY2(std::abs(double(out.size()) - ideal) <= 1.0, qPrintable(QString::number(out.size()) + " vs " + QString::number(ideal)));
        // Every output sample sits where the ideal one does: no phase jumps at buffer edges.
        double worst = 0;
        for (size_t i = 0; i < out.size(); ++i)
            worst = std::max(worst, std::abs(double(out[i]) - std::sin(2 * M_PI * tone * double(i) / 24000.0)));
        QVERIFY2(worst < 0.005, qPrintable(QString::number(worst)));

        // 48 kHz to 24 kHz: sample 2i of every buffer, as before.
        LinearResampler half(48000, 24000);
        for (int b = 0; b < 3; ++b) {
            std::vector<float> buffer(512);
            for (int i = 0; i < 512; ++i)
                buffer[size_t(i)] = float(b * 512 + i);
            const std::vector<float> part = half.process(buffer);
            QCOMPARE(part.size(), size_t(256));
            for (size_t i = 0; i < 256; ++i)
                QCOMPARE(part[i], float(b * 512) + float(2 * i));
        }
    }
};

QTEST_GUILESS_MAIN(AudioPipelineTest)
#include "test_audio_pipeline.moc"
