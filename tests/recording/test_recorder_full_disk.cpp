// A full documents disk, later freed, loses nothing on the service: the recorder reports the
// failed write once, keeps sending from memory, and once the disk has room again the stop sends
// the end. The WAV misses at most whole chunks whose archive append failed. (The disk is the
// rig's write gate: a process cannot be given a full disk without privileges.)
#include "data/controllers/voice_recorder_controller.h"
#include "data/services/local_recording_archiver.h"
#include "recording/record_process.h"
#include "recording/recording_rig.h"
#include "support/scripted_recorder.h"
#include "tools/fake_service/upload_socket.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace mirel;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kChunk = 882000;
constexpr qint64 kPacket = 4800;

struct Listener final : IVoiceNoteCallback {
    void onRecorderResumeOrStarted() override {}
    void onRecorderPaused() override {}
    void onRecorderProgressUpdate() override {}
    void onRecordingFirstWarning(int) override {}
    void onRecordingFinalWarning(int) override {}
    void onRecordingAutoStop() override {}
    void onRecordingUploaded(const QString &) override { ++uploaded; }
    void onMicrophonePermissionDenied() override {}
    void onRecorderOrWssError(const QString &message) override { errors << message; }
    QStringList errors;
    int uploaded = 0;
};

// Runs a task while the manual clock moves on, a second at a time.
bool runWithClock(test::RecordingRig &rig, QCoro::Task<> task, int seconds)
{
    bool done = false;
    [](QCoro::Task<> t, bool &d) -> QCoro::Task<> {
        co_await std::move(t);
        d = true;
    }(std::move(task), done);
    for (int i = 0; i < seconds * 10 && !done; ++i) {
        QTest::qWait(5);
        if (i % 10 == 9)
            rig.clock.advance(1s);
    }
    return done;
}

} // namespace

class TestRecorderFullDisk : public QObject {
    Q_OBJECT
private slots:
    void fullDiskLaterFreed_data()
    {
        // Where the disk is full: from which packet to which, counted from the start.
        // Which writes fail while the disk is full, and whether the user hears of it (-1: either).
        QTest::addColumn<QList<WriteSite>>("sites");
        QTest::addColumn<int>("reports");
        QTest::newRow("every write fails") << QList<WriteSite>{WriteSite::chunkFile, WriteSite::tailFile,
                                                               WriteSite::archiveAppend, WriteSite::logFile} << 1;
        QTest::newRow("only the archive fails") << QList<WriteSite>{WriteSite::archiveAppend} << -1;
    }
    void fullDiskLaterFreed()
    {
        QFETCH(QList<WriteSite>, sites);
        QFETCH(int, reports);
        test::RecordingRig rig;
        LocalRecordingArchiver archiver(rig.context);
        auto microphone = std::make_shared<test::ScriptedRecorderFacility>();
        rig.context.makeRecorder = [microphone] { return microphone; };
        bool full = false;
        rig.context.writeGate = [&](WriteSite site, qint64) -> std::optional<QString> {
            if (full && sites.contains(site))
                return QStringLiteral("No space left on device");
            return std::nullopt;
        };
        Listener listener;
        VoiceNoteRecorderController recorder(listener, rig.context, archiver);
        QVERIFY(runWithClock(rig, recorder.initializeRecorder(), 10));
        const QString sid = recorder.sessionId().value_or(QString());
        QVERIFY(!sid.isEmpty());

        const QByteArray input = test::recognisablePcm(4 * kChunk + kChunk / 3);
        qint64 at = 0;
        const auto deliverUpTo = [&](qint64 end) {
            for (int n = 0; at < end; ++n) {
                QVERIFY(microphone->current());
                const qint64 size = qMin(kPacket, end - at);
                microphone->current()->deliver(input.mid(at, size));
                at += size;
                if (n % 20 == 0)
                    QTest::qWait(1);
            }
            QTest::qWait(50);
        };
        deliverUpTo(kChunk + kChunk / 2);
        full = true;
        deliverUpTo(3 * kChunk + kChunk / 4);
        QTest::qWait(200);
        full = false;
        deliverUpTo(input.size());
        QVERIFY(runWithClock(rig, recorder.stopRecording(QStringLiteral("Full disk")), 200));

        // One report for the run of failed writes.
        if (reports >= 0)
            QVERIFY2(listener.errors.size() == reports, qPrintable(listener.errors.join(" | ")));
        for (const QString &error : listener.errors)
            QVERIFY2(error.startsWith(QLatin1String(VoiceNoteRecorderController::kWriteErrorPrefix)),
                 qPrintable(error));
        QCOMPARE(listener.uploaded, 1);
        // Every byte on the service once and in order, and the end sent.
        const QByteArray served = rig.service.uploadSocket().audio(sid);
        const test::Alignment onService = test::alignWithGaps(input, served, 3 * kChunk);
        QVERIFY2(onService.error.isEmpty() && onService.gaps.isEmpty(), qPrintable(onService.describe()));
        QCOMPARE(rig.service.uploadSocket().session(sid)->ends.size(), 1);

        const QString folder = archiver.recordingsFolder();
        const QStringList wavs = QDir(folder).entryList({QStringLiteral("*.wav")}, QDir::Files);
        QCOMPARE(wavs.size(), 1);
        QFile file(QDir(folder).filePath(wavs.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const test::Alignment inWav = test::alignWithGaps(input, file.readAll().mid(44), 3 * kChunk);
        QVERIFY2(inWav.error.isEmpty(), qPrintable(inWav.describe()));
        qInfo().noquote() << "WAV:" << inWav.describe();
        // Only whole chunks cut while the disk was full may be missing.
        for (const test::Gap &gap : inWav.gaps) {
            QVERIFY2(gap.inputOffset % kChunk == 0 && gap.length % kChunk == 0, qPrintable(inWav.describe()));
            QVERIFY2(gap.inputOffset >= kChunk && gap.inputOffset + gap.length <= 3 * kChunk, qPrintable(inWav.describe()));
        }
    }
};

QTEST_GUILESS_MAIN(TestRecorderFullDisk)
#include "test_recorder_full_disk.moc"
