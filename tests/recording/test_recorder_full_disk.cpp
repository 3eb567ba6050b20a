// A full documents disk loses nothing on the service: the recorder reports the failed write
// once, naming its cause, keeps sending from memory, and once the disk has room again the stop
// sends the end. The local copy never splices: a chunk never follows one that could not be
// appended, so once the disk has room again it is whole, and a copy the disk never let catch up
// is a true beginning of the recording, marked incomplete. One test fills the disk through the
// rig's write gate; the other records onto a small tmpfs that really is full (skipped where a
// tmpfs cannot be mounted).
#include "data/controllers/voice_recorder_controller.h"
#include "data/services/local_recording_archiver.h"
#include "data/services/recording/pending_session_finisher.h"
#include "recording/record_process.h"
#include "recording/recording_rig.h"
#include "recording/write_fixtures.h"
#include "support/await_task.h"
#include "support/scripted_recorder.h"
#include "support/small_disk.h"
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
        // The local copy caught up once the disk had room: every byte, in order.
        QVERIFY2(!wavs.first().contains(QLatin1String(LocalRecordingArchiver::kIncompleteSuffix)), qPrintable(wavs.first()));
        const QByteArray wavData = file.readAll().mid(44);
        const test::Alignment inWav = test::alignWithGaps(input, wavData, 3 * kChunk);
        QVERIFY2(inWav.error.isEmpty() && inWav.gaps.isEmpty(), qPrintable(inWav.describe()));
        QVERIFY(wavData == input);
    }

    void recordingOnAFullDisk_data()
    {
        QTest::addColumn<bool>("roomBeforeStop");
        QTest::newRow("room again before the stop") << true;
        QTest::newRow("still full at the stop") << false;
    }
    // A real full disk (tmpfs) under the documents folder: the chunk files, the tail, the local
    // copy and the log all meet ENOSPC and short writes, and acknowledgements free room now and
    // then, which let a later chunk into the local copy after a missing one.
    void recordingOnAFullDisk()
    {
        QFETCH(bool, roomBeforeStop);
        test::SmallDisk disk(16 * 1024 * 1024);   // room for the partial and its WAV once freed
        if (!disk.mounted)
            QSKIP("a tmpfs cannot be mounted here");
        test::RecordingRig rig;
        rig.context.documentsRoot = disk.path();
        QVERIFY(disk.fillUpTo(2300000));
        LocalRecordingArchiver archiver(rig.context);
        auto microphone = std::make_shared<test::ScriptedRecorderFacility>();
        rig.context.makeRecorder = [microphone] { return microphone; };
        Listener listener;
        VoiceNoteRecorderController recorder(listener, rig.context, archiver);
        QVERIFY(runWithClock(rig, recorder.initializeRecorder(), 10));
        const QString sid = recorder.sessionId().value_or(QString());
        QVERIFY(!sid.isEmpty());

        const QByteArray input = test::recognisablePcm(5 * kChunk + kChunk / 3);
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
            QTest::qWait(100);
        };
        for (int chunk = 1; chunk <= 4; ++chunk)
            deliverUpTo(chunk * kChunk + kChunk / 5);
        if (roomBeforeStop)
            disk.freeSpace();
        deliverUpTo(input.size());
        QVERIFY(runWithClock(rig, recorder.stopRecording(QStringLiteral("Full disk")), 200));

        // Told once, with the system's own words for the cause.
        QVERIFY(!listener.errors.isEmpty());
        for (const QString &error : listener.errors) {
            QVERIFY2(error.startsWith(QLatin1String(VoiceNoteRecorderController::kWriteErrorPrefix)), qPrintable(error));
            QVERIFY2(error.contains(QLatin1String("No space left on device")), qPrintable(error));
        }
        // The service has every byte once, in order.
        const QByteArray served = rig.service.uploadSocket().audio(sid);
        QCOMPARE(served.size(), input.size());
        QVERIFY(served == input);

        const QString folder = archiver.recordingsFolder();
        QStringList wavs = QDir(folder).entryList({QStringLiteral("*.wav")}, QDir::Files);
        if (roomBeforeStop) {
            QCOMPARE(wavs.size(), 1);
            QVERIFY2(!wavs.first().contains(QLatin1String(LocalRecordingArchiver::kIncompleteSuffix)), qPrintable(wavs.first()));
            const QByteArray wav = test::readAll(QDir(folder).filePath(wavs.first())).mid(44);
            QCOMPARE(wav.size(), input.size());
            QVERIFY(wav == input);
            qInfo().noquote() << "room again before the stop: the WAV is the source byte for byte," << wav.size() << "bytes";
            return;
        }
        // No room for the WAV: the partial stays, a true beginning of the recording, marked.
        QVERIFY(wavs.isEmpty());
        const QByteArray partial = test::readAll(archiver.partialPath(sid));
        QVERIFY(partial.size() < input.size());
        QVERIFY2(input.startsWith(partial), "the local copy is not a beginning of the recording");
        QVERIFY(QFileInfo::exists(LocalRecordingArchiver::incompleteMarkPath(archiver.partialPath(sid))));
        // Once there is room, the next start's pass makes it a WAV so named.
        disk.freeSpace();
        PendingSessionFinisher nextStart(rig.context, archiver);
        test::await(nextStart.run());
        wavs = QDir(folder).entryList({QStringLiteral("*.wav")}, QDir::Files);
        QCOMPARE(wavs.size(), 1);
        QVERIFY2(wavs.first().endsWith(QLatin1String(LocalRecordingArchiver::kIncompleteSuffix) + QLatin1String(".wav")),
                 qPrintable(wavs.first()));
        const QByteArray wav = test::readAll(QDir(folder).filePath(wavs.first())).mid(44);
        QVERIFY(wav == partial);
        qInfo().noquote() << "still full at the stop: the local copy is the source's first" << partial.size() << "of"
                          << input.size() << "bytes, byte for byte, marked incomplete";
    }
};

QTEST_GUILESS_MAIN(TestRecorderFullDisk)
#include "test_recorder_full_disk.moc"
