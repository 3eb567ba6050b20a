// "requestMicrophonePermission" on "mirel/audio_recording": granted exactly when the capture
// source of the app's input (MIREL_RECORDER_INPUT) exists, asked of a private sound server.
#include "host/host_shell.h"
#include "support/manual_clock.h"
#include "support/pulse_daemon.h"

#include <QtTest>

using namespace mirel;
using namespace mirel::engine;
using namespace mirel::host;

// Builds a HostShell for each table row, sends it the permission request over the main engine's
// messenger and compares the reply. A row names a recorder input and, where it needs one, a
// private sound server. Both have to be in the process environment before the shell is made, so
// the test starts the server first, then sets the variable, then constructs the shell.
class MicrophonePermissionTest : public QObject {
    Q_OBJECT
    EntryTable m_entries;
    // Shared by all rows: talk.wav is written by the first call that needs it and reused after
    // that, while gone.wav is named in a row but never created.
    QTemporaryDir m_dir;

    QString existingWav() const
    {
        const QString path = m_dir.filePath("talk.wav");
        QFile file(path);
        if (!file.exists() && file.open(QIODevice::WriteOnly)) {
            // 24 kHz, mono, 16-bit PCM: a 44-byte header and 100 ms of silence.
            const quint32 data = 4800;
            QByteArray header("RIFF");
            // RIFF numbers are little-endian, so the lowest byte goes first: 4836, which is
            // 0x12E4, is appended as E4 12 00 00.
            const auto le32 = [&header](quint32 v) { for (int i = 0; i < 4; ++i) header.append(char(v >> (8 * i))); };
            const auto le16 = [&header](quint16 v) { header.append(char(v)).append(char(v >> 8)); };
            // This size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk and 8 of
            // the data chunk's header make 36, plus 4800 of samples gives 4836.
            le32(36 + data);
            header.append("WAVEfmt ");
            // The byte rate has to agree with the other fields: 24000 samples a second times 2
            // bytes is 48000.
            le32(16), le16(1), le16(1), le32(24000), le32(48000), le16(2), le16(16);
            header.append("data");
            le32(data);
            file.write(header + QByteArray(data, '\0'));
        }
        return path;
    }

private slots:
    void initTestCase()
    {
        for (const char *name : {"main", "trayPopoverMain", "recordingPillMain", "meetingDetectedPopupMain"})
            m_entries.add(name, [](Engine &) {});
    }

    void answersWhetherTheSourceExists_data()
    {
        QTest::addColumn<QString>("pulse");  // the private server: "" none, "mic" with a source, "monitor only"
        QTest::addColumn<QString>("input");  // MIREL_RECORDER_INPUT; "<wav>" is an existing WAV file
        QTest::addColumn<bool>("granted");
        QTest::newRow("pulse, the default source") << "mic" << "pulse" << true;
        QTest::newRow("unset: pulse") << "mic" << QString() << true;
        QTest::newRow("pulse, a named source") << "mic" << "pulse:realmic" << true;
        QTest::newRow("pulse, a missing source") << "mic" << "pulse:no-such-source" << false;
        QTest::newRow("pulse, only an output's monitor") << "monitor only" << "pulse" << false;
        QTest::newRow("an existing WAV file") << "" << "wav:<wav>" << true;
        QTest::newRow("a missing WAV file") << "" << "wav:" + m_dir.filePath("gone.wav") << false;
        QTest::newRow("not an input") << "" << "line-in" << false;
    }
    void answersWhetherTheSourceExists()
    {
        QFETCH(QString, pulse);
        QFETCH(QString, input);
        QFETCH(bool, granted);

        std::optional<test::PrivatePulseDaemon> daemon;
        if (!pulse.isEmpty()) {
            test::PrivatePulseDaemon::Options options;
            if (pulse == "monitor only")
                options.sourceName.clear();
            daemon.emplace(options);
            MIREL_START_PULSE_OR_SKIP(*daemon);
            daemon->applyToProcess();
        }
        // A null QString stands for an unset variable, which an empty string would not: that would
        // set the variable to nothing.
        if (input.isNull())
            qunsetenv("MIREL_RECORDER_INPUT");
        else
            qputenv("MIREL_RECORDER_INPUT", input.replace("<wav>", existingWav()).toLocal8Bit());

        // The service reads the input when it is made.
        test::ManualClock clock;
        HostShell shell(m_entries, clock, [](Engine &, QWindow *) {});
        shell.start();
        // Cleared at once so that the row's value does not leak into the next one.
        qunsetenv("MIREL_RECORDER_INPUT");

        std::optional<Reply> reply;
        MethodChannel(shell.mainEngine()->messenger(), "mirel/audio_recording", Side::Logic)
            .invokeMethod("requestMicrophonePermission", {}, [&reply](const Reply &r) { reply = r; });
        QTRY_VERIFY_WITH_TIMEOUT(reply.has_value(), 10000);
        // A refusal is a successful reply too, with granted false; an error reply fails the row.
        QCOMPARE(reply->kind, Reply::Kind::Success);
        QCOMPARE(reply->value, QVariant(QVariantMap{{"granted", granted}}));
        if (daemon)
            daemon->stop();
    }
};

QTEST_MAIN(MicrophonePermissionTest)
#include "test_microphone_permission.moc"
