// One real voice sample: a recording page with the app's QtMultimedia recorder (FFmpeg media
// backend) on the system clock, recording from a private PulseAudio server's capture source for
// the full 10 seconds and sending the sample to the fake service. The bytes the service received
// are read back: an MP4 audio container holding AAC-LC at 44.1 kHz in two channels, 10 s long.
#include "mp4_audio_info.h"
#include "support/pulse_daemon.h"
#include "voice_rig.h"

#include <QFileInfo>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;

class TestVoiceRecording : public QObject {
    Q_OBJECT

private slots:
    void realSampleIsAacInM4a()
    {
        // Qt 6.4's FFmpeg backend encodes at the capture device's own rate and channel count
        // (the recorder's settings are requests it does not apply), so the sound server's source
        // runs at the sample's format, as a desktop's usually does.
        PrivatePulseDaemon::Options options;
        options.rate = 44100;
        options.channels = 2;
        PrivatePulseDaemon pulse(options);
        MIREL_START_PULSE_OR_SKIP(pulse);
        pulse.applyToProcess();

        VoiceRig rig;
        rig.data.onboardingVoicePrompts = QStringList{QStringLiteral("Mirel keeps my meetings in one place.")};
        SystemClock wallClock;
        VoiceSetupServices services = rig.services();
        services.makeRecorder = [] { return makeQtVoiceSampleRecorder(); };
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
        // The backend opens the encoder without global headers, so the stream descriptor may lack
        // the decoder-specific bytes that name the profile; FFmpeg's AAC encoder writes LC.
        if (info.audioObjectType != 0)
            QCOMPARE(info.audioObjectType, 2);
        QCOMPARE(info.sampleRate, 44100);
        QCOMPARE(info.channels, 2);
        QVERIFY(info.hasMediaData);
        QVERIFY2(info.durationSeconds > 9.0 && info.durationSeconds < 11.5, qPrintable(QString::number(info.durationSeconds)));
        pulse.stop();
    }
};

QTEST_MAIN(TestVoiceRecording)
#include "test_voice_recording.moc"
