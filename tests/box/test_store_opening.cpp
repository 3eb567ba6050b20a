// Start-up's opening of the recording stores never stops the app: a store file that is no
// database is set aside (kept with its -wal and -shm, named so it can be found) and a fresh store
// made; on a full disk an empty store in memory serves the run, the user is told in plain words,
// and the store on disk, with the pending recordings it lists, is left exactly as it was.
#include "data/datasource/local/recording_stores.h"
#include "support/small_disk.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirel;

namespace {

const QString kSid = QStringLiteral("65f1a2b3c4d5e6f708a1b2e1");
const QDateTime kNow(QDate(2026, 12, 17), QTime(9, 30, 5));

QByteArray randomBytes(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    QRandomGenerator generator(67);
    for (char &c : out)
        c = char(generator.bounded(256));
    return out;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

SessionMetadata pendingSession()
{
    return SessionMetadata(kSid, QStringLiteral("Board"), QDateTime(QDate(2026, 12, 16), QTime(15, 0), Qt::UTC), 3, false,
                           false, 0, 120);
}

// The four stores usable over whatever openForStart opened: a record goes in and comes out.
void storesWork(RecordingStores &stores)
{
    stores.sessionMetadata().initialize();
    stores.voiceNoteData().initialize();
    stores.sessionDurations().initialize();
    stores.sessionMetadata().saveSession(pendingSession());
    QVERIFY(stores.sessionMetadata().getSession(kSid));
    QCOMPARE(stores.uploadQueue().getChunksForSession(kSid).size(), 0);
}

} // namespace

class TestStoreOpening : public QObject {
    Q_OBJECT
private slots:
    void damagedStoreIsSetAside_data()
    {
        QTest::addColumn<bool>("withCompanions");
        QTest::newRow("random bytes") << false;
        QTest::newRow("random bytes with a -wal and -shm beside them") << true;
    }
    void damagedStoreIsSetAside()
    {
        QFETCH(bool, withCompanions);
        QTemporaryDir dir;
        const QString main = dir.filePath(QStringLiteral("boxes.sqlite"));
        const QByteArray damaged = randomBytes(8192);
        write(main, damaged);
        if (withCompanions) {
            write(main + QStringLiteral("-wal"), randomBytes(4096).left(100));
            write(main + QStringLiteral("-shm"), randomBytes(32768));
        }

        RecordingStores stores;
        const StoreOpening opening = stores.openForStart(dir.path(), kNow);
        QCOMPARE(int(opening.outcome), int(StoreOpening::Outcome::replacedDamaged));
        QVERIFY2(opening.error.contains(QLatin1String("file is not a database")), qPrintable(opening.error));
        QCOMPARE(opening.keptAs, dir.filePath(QStringLiteral("boxes-damaged-20261217-093005.sqlite")));
        QVERIFY(readAll(opening.keptAs) == damaged);
        if (withCompanions) {
            QCOMPARE(readAll(opening.keptAs + QStringLiteral("-wal")).size(), 100);
            QCOMPARE(readAll(opening.keptAs + QStringLiteral("-shm")).size(), 32768);
        }
        QVERIFY(!opening.diskFull);
        QVERIFY(opening.message.contains(opening.keptAs));
        QVERIFY(!stores.boxStore().isInMemory());
        storesWork(stores);

        // The fresh store is the one on disk: a restart finds the record written after it.
        stores.close();
        RecordingStores again;
        QCOMPARE(int(again.openForStart(dir.path(), kNow.addSecs(60)).outcome), int(StoreOpening::Outcome::opened));
        again.sessionMetadata().initialize();
        QVERIFY(again.sessionMetadata().getSession(kSid));
    }

    void fullDiskStartsInMemory_data()
    {
        QTest::addColumn<bool>("earlierStore");
        QTest::newRow("no store yet") << false;
        QTest::newRow("a store listing a pending recording") << true;
    }
    void fullDiskStartsInMemory()
    {
        QFETCH(bool, earlierStore);
        test::SmallDisk disk(512 * 1024);
        if (!disk.mounted)
            QSKIP("a tmpfs cannot be mounted here");
        const QString folder = QDir(disk.path()).filePath(QStringLiteral("data"));
        const QString main = QDir(folder).filePath(QStringLiteral("boxes.sqlite"));
        if (earlierStore) {
            RecordingStores earlier;
            earlier.openForStart(folder, kNow);
            earlier.sessionMetadata().initialize();
            earlier.sessionMetadata().saveSession(pendingSession());
        }
        QVERIFY(QDir().mkpath(folder));
        const QByteArray before = readAll(main);
        QVERIFY(disk.fillUpTo(0));

        RecordingStores stores;
        const StoreOpening opening = stores.openForStart(folder, kNow);
        QCOMPARE(int(opening.outcome), int(StoreOpening::Outcome::inMemory));
        QVERIFY2(opening.diskFull, qPrintable(opening.error));
        QCOMPARE(opening.title, QStringLiteral("Your disk is full"));
        QVERIFY(opening.message.contains(QLatin1String("Free some space")));
        QVERIFY(stores.boxStore().isInMemory());
        storesWork(stores);
        stores.close();
        // Nothing on disk was moved or changed.
        QVERIFY(readAll(main) == before);
        QCOMPARE(QDir(folder).entryList({QStringLiteral("boxes-damaged*")}, QDir::Files).size(), 0);

        // With room again, the next start finds what the store held.
        disk.freeSpace();
        RecordingStores next;
        QCOMPARE(int(next.openForStart(folder, kNow.addSecs(60)).outcome), int(StoreOpening::Outcome::opened));
        next.sessionMetadata().initialize();
        QCOMPARE(bool(next.sessionMetadata().getSession(kSid)), earlierStore);
    }
};

QTEST_GUILESS_MAIN(TestStoreOpening)
#include "test_store_opening.moc"
