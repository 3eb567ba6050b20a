// Real voice samples: the app's recorder (the sound server's default capture source through the
// recorder facility, FFmpeg's AAC encoder from the library the app loads) under a private
// PulseAudio server.
// - One recording page on the system clock records for the full 10 seconds and sends the sample
//   to the fake service; the bytes the service received are read back: an MP4 audio container
//   holding AAC-LC at 44.1 kHz in two channels, 10 s long, whatever the source's own format.
// - Samples recorded one after another hold no memory once each is done.
#include "mp4_audio_info.h"
#include "engine/facilities/recorder_facility.h"
#include "support/heap_in_use.h"
#include "support/pulse_daemon.h"
#include "voice_rig.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>
#include <qcoro/qcorotimer.h>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;

class TestVoiceRecording : public QObject {
    Q_OBJECT

private slots:
    void realSampleIsAacInM4a()
    {
        // The source runs at a format of its own: the sample is 44.1 kHz stereo all the same.
        PrivatePulseDaemon::Options options;
        options.rate = 48000;
        options.channels = 1;
        PrivatePulseDaemon pulse(options);
        MIREL_START_PULSE_OR_SKIP(pulse);
        pulse.applyToProcess();

        VoiceRig rig;
        rig.data.onboardingVoicePrompts = QStringList{QStringLiteral("Mirel keeps my meetings in one place.")};
        SystemClock wallClock;
        VoiceSetupServices services = rig.services();
        services.makeRecorder = [] { return makeMicrophoneVoiceSampleRecorder(engine::makePulseRecorderFacility()); };
        services.clock = &wallClock;
        SetUpVoiceModel page(0, rig.data, services, rig.voicePorts());

        QTRY_VERIFY_WITH_TIMEOUT(page.recording(), 2000);
        // The page is a recording client of the sound server while it records.
        QTRY_VERIFY_WITH_TIMEOUT(!pulse.sourceOutputs().isEmpty(), 5000);
        const QString sample = page.currentSample();
        QCOMPARE(QFileInfo(sample).absolutePath(), QFileInfo(page.sampleDirectory()).absoluteFilePath());
        QVERIFY(QFileInfo(sample).fileName().startsWith(QStringLiteral("audio_")));

        QTRY_VERIFY_WITH_TIMEOUT(!page.recording(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(page.result() != SetUpVoiceModel::kUnknown, 10000);
        QCOMPARE(page.result(), int(SetUpVoiceModel::kMatched));
        QVERIFY(filesIn(page.sampleDirectory()).isEmpty());
        QVERIFY2(rig.uncaught.isEmpty(), qPrintable(rig.uncaught.join('\n')));

        const auto parts = rig.lastCheck();
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[1].name, QByteArray("audio_file"));
        QCOMPARE(QString::fromUtf8(parts[1].fileName.value_or(QByteArray())), QFileInfo(sample).fileName());
        const Mp4AudioInfo info = readMp4AudioInfo(parts[1].body);
        if (qEnvironmentVariableIsSet("MIREL_KEEP_VOICE_SAMPLE")) {
            QFile keep(qEnvironmentVariable("MIREL_KEEP_VOICE_SAMPLE"));
            if (keep.open(QIODevice::WriteOnly))
                keep.write(parts[1].body);
        }
        QVERIFY2(info.majorBrand == "M4A " || info.majorBrand == "isom" || info.majorBrand == "mp42",
                 info.majorBrand.constData());
        QCOMPARE(info.codec, QByteArray("mp4a"));
        QCOMPARE(info.objectType, 0x40);
        // The stream descriptor carries the decoder's set-up bytes, which name the profile: LC.
        QCOMPARE(info.audioObjectType, 2);
        QCOMPARE(info.sampleRate, 44100);
        QCOMPARE(info.channels, 2);
        QCOMPARE(info.configSampleRate, 44100);
        QCOMPARE(info.configChannels, 2);
        QVERIFY(info.hasMediaData);
        QVERIFY2(info.durationSeconds > 9.0 && info.durationSeconds < 11.5, qPrintable(QString::number(info.durationSeconds)));
        pulse.stop();
    }

    // Each sample's encoder, container and capture stream go with it: a user who records many
    // samples in a day holds no more memory for it than after the first two.
    void samplesOneAfterAnotherHoldNoMemory()
    {
        PrivatePulseDaemon pulse;
        MIREL_START_PULSE_OR_SKIP(pulse);
        pulse.applyToProcess();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        auto recordOnce = [&](int round) {
            auto recorder = makeMicrophoneVoiceSampleRecorder(engine::makePulseRecorderFacility());
            std::optional<QString> written;
            bool done = false;
            auto run = [&]() -> QCoro::Task<> {
                co_await recorder->start(dir.filePath(QStringLiteral("audio_%1.m4a").arg(round)));
                co_await QCoro::sleepFor(std::chrono::milliseconds(300));
                written = co_await recorder->stop();
                done = true;
            };
            QCoro::Task<> task = run();
            QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
            QVERIFY(written.has_value());
            QVERIFY(QFileInfo(*written).size() > 0);
            recorder.reset();
            QFile::remove(*written);
        };
        auto inUseKiB = [] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return double(test::heapInUse()) / 1024.0;
        };

        for (int round = 0; round < 2; ++round)
            recordOnce(round);
        const double before = inUseKiB();
        constexpr int kRounds = 6;
        for (int round = 2; round < 2 + kRounds; ++round)
            recordOnce(round);
        const double grown = inUseKiB() - before;
        // A sample's encoder and muxer alone hold about 1.5 MiB while it records.
        QVERIFY2(grown < 256, qPrintable(QStringLiteral("%1 KiB more after %2 samples").arg(grown).arg(kRounds)));
        pulse.stop();
    }
};

QTEST_MAIN(TestVoiceRecording)
#include "test_voice_recording.moc"
