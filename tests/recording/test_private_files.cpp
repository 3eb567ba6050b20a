// What the app writes about a user's meetings is for the user alone: chunk files, the capture
// tail, the partial recording, the WAV, the session log and the box store with its -wal and -shm
// are 0600 in 0700 folders, whatever the umask, and files and folders an older version left
// readable to others are tightened when they are used again.
#include "data/controllers/chunk_pipeline.h"
#include "data/datasource/local/recording_log_service.h"
#include "data/services/local_recording_archiver.h"
#include "data/utils/audio_file_controller.h"
#include "recording/recording_rig.h"
#include "recording/write_fixtures.h"
#include "support/await_task.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

using namespace mirel;

namespace {

const QString kSid = QStringLiteral("65f1a2b3c4d5e6f708a1b2d9");

mode_t modeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Every file and folder below `root` whose rights are not owner-only ("path 0644").
QStringList looseBelow(const QString &root)
{
    QStringList loose;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const mode_t want = QFileInfo(path).isDir() ? 0700 : 0600;
        if (modeOf(path) != want)
            loose << QStringLiteral("%1 %2").arg(QDir(root).relativeFilePath(path)).arg(modeOf(path), 4, 8, QChar('0'));
    }
    return loose;
}

void leaveLoose(const QString &path, bool folder)
{
    if (folder)
        QVERIFY(QDir().mkpath(path));
    else if (!QFileInfo::exists(path))
        test::writeFile(path, QByteArray(4, '\0'));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), folder ? 0755 : 0644) == 0);
}

} // namespace

class TestPrivateFiles : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { ::umask(022); }

    void everythingWrittenIsOwnerOnly_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("olderFilesLeftLoose");
        QTest::newRow("the usual umask") << 022 << false;
        QTest::newRow("no umask at all") << 0 << false;
        QTest::newRow("files an older version left readable") << 022 << true;
    }
    void everythingWrittenIsOwnerOnly()
    {
        QFETCH(int, mask);
        QFETCH(bool, olderFilesLeftLoose);
        ::umask(mode_t(mask));
        QTemporaryDir home;
        const QString data = home.filePath(QStringLiteral("data"));
        if (olderFilesLeftLoose) {
            // As an older version wrote them, before any of this run's writes.
            {
                box::BoxStore loose;
                loose.initialize(data);
            }
            for (const QString &file : {QStringLiteral("boxes.sqlite"), QStringLiteral("boxes.sqlite-wal")})
                leaveLoose(QDir(data).filePath(file), false);
            ::chmod(QFile::encodeName(data).constData(), 0755);
        }
        test::RecordingRig rig;
        rig.stores.close();
        rig.stores.uploadQueue().initialize(data);
        rig.stores.sessionMetadata().initialize();
        rig.stores.voiceNoteData().initialize();
        rig.stores.sessionDurations().initialize();
        LocalRecordingArchiver archiver(rig.context);
        const QString docs = rig.documentsDir();
        if (olderFilesLeftLoose) {
            leaveLoose(QDir(docs).filePath(QStringLiteral("audio_raw/") + kSid), true);
            leaveLoose(archiver.partialsFolder(), true);
            leaveLoose(archiver.partialPath(kSid), false);
            leaveLoose(QDir(docs).filePath(QStringLiteral("recording_logs/") + kSid + QStringLiteral(".txt")), false);
            ::chmod(QFile::encodeName(QDir(docs).filePath(QStringLiteral("audio_raw"))).constData(), 0755);
            ::chmod(QFile::encodeName(archiver.recordingsFolder()).constData(), 0755);
            ::chmod(QFile::encodeName(QDir(docs).filePath(QStringLiteral("recording_logs"))).constData(), 0755);
        }

        // A session as the recorder leaves it: its log, two chunk files, the tail, the partial;
        // the record in the store (so the -wal and -shm are there); then the WAV.
        RecordingLogService log(rig.context);
        test::await(log.startSession(kSid));
        rig.stores.sessionMetadata().saveSession(
            SessionMetadata(kSid, QStringLiteral("Board"), rig.clock.now(), 0, false, false, 0, 0, rig.clock.now()));
        {
            ChunkPipeline::Hooks hooks;
            hooks.socketSessionId = [] { return kSid; };
            hooks.socketExists = [] { return false; };
            ChunkPipeline pipeline(kSid, rig.context, archiver, log, std::move(hooks));
            const QByteArray audio = test::pcm(2 * ChunkPipeline::kChunkBytes + 60000);
            for (qint64 at = 0; at < audio.size(); at += 4800)
                pipeline.onPacket(QByteArrayView(audio).sliced(at, std::min<qint64>(4800, audio.size() - at)));
            test::await(pipeline.drain());
        }
        log.flush();
        QVERIFY(QFileInfo::exists(QDir(docs).filePath(QStringLiteral("audio_raw/") + kSid + QStringLiteral("/capture.tail"))));
        QVERIFY(QFileInfo::exists(QDir(data).filePath(QStringLiteral("boxes.sqlite-shm"))));
        QStringList loose = looseBelow(docs) + looseBelow(data);
        QVERIFY2(loose.isEmpty(), qPrintable(loose.join(QStringLiteral(", "))));
        QCOMPARE(modeOf(data), mode_t(0700));

        const auto wav = test::await(archiver.finalize(kSid));
        QVERIFY(wav);
        QCOMPARE(modeOf(*wav), mode_t(0600));
        loose = looseBelow(docs);
        QVERIFY2(loose.isEmpty(), qPrintable(loose.join(QStringLiteral(", "))));
    }
};

QTEST_GUILESS_MAIN(TestPrivateFiles)
#include "test_private_files.moc"
