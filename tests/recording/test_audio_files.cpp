// The recorder's chunk store: chunk files written whole or not at all, listed by the time in
// their ids, deleted one by one or with their folder; the capture tail appended, reset and
// recovered after a kill at any point, so that no captured byte ends up in two chunks or in none;
// and the base64 of a chunk file.
#include "data/utils/audio_file_controller.h"
#include "recording/write_fixtures.h"
#include "support/await_task.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace mirel;
using mirel::test::readAll;
using mirel::test::writeFile;
using mirel::test::pcm;
using mirel::test::RecordingGate;

namespace {

const QString kSid = QStringLiteral("rec-7f3a");

void appendRaw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::Append));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Every file under `root`, relative name -> content.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QDir(root).relativeFilePath(path), readAll(path));
    }
    return out;
}

QString chunkId(qint64 ms, const QString &prefix = QStringLiteral("sock1"))
{
    return prefix + u'_' + QString::number(ms);
}

} // namespace

class TestAudioFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<RecordingGate> m_gate;
    std::unique_ptr<AudioFileController> m_files;

    QString folder() const { return m_dir.filePath(QStringLiteral("audio_raw/") + kSid); }
    QString tail() const { return folder() + QStringLiteral("/capture.tail"); }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        m_gate = std::make_unique<RecordingGate>();
        m_files = std::make_unique<AudioFileController>(m_dir.path(), m_gate->gate());
    }

    void chunkFilesAreWrittenListedAndDeleted()
    {
        // The socket's session id changed mid-recording ("sock1" -> "zz"), and 999 < 1000 <
        // 20000 sort differently as text: the list follows the time alone.
        const QList<QPair<QString, QByteArray>> written = {
            {chunkId(20000), pcm(882000, 1)},
            {chunkId(999, QStringLiteral("zz")), pcm(10, 2)},
            {chunkId(1000), pcm(100000, 3)},
        };
        for (const auto &[id, bytes] : written)
            m_files->writeChunkFile(kSid, id, bytes);
        writeFile(folder() + QStringLiteral("/notes.txt"), "x");
        writeFile(folder() + QStringLiteral("/bad.raw"), "x");
        writeFile(folder() + u'/' + chunkId(5) + QStringLiteral(".raw.tmp"), "torn");

        for (const auto &piece : std::as_const(m_gate->pieces)) {
            QCOMPARE(piece.site, WriteSite::chunkFile);
            QVERIFY(piece.bytes <= AudioFileController::kPieceBytes);
        }

        const auto listed = m_files->listChunkFiles(kSid);
        QStringList ids;
        for (const auto &chunk : listed) {
            ids << chunk.chunkId;
            QCOMPARE(chunk.timeMs, AudioFileController::timeOfChunkId(chunk.chunkId));
            QCOMPARE(chunk.size, readAll(chunk.path).size());
        }
        QCOMPARE(ids, (QStringList{chunkId(999, QStringLiteral("zz")), chunkId(1000), chunkId(20000)}));
        QCOMPARE(readAll(listed.at(2).path), written.at(0).second);
        QVERIFY2(!QFile::exists(folder() + u'/' + chunkId(5) + QStringLiteral(".raw.tmp")),
                 "a torn chunk write is cleared at listing");

        QVERIFY(m_files->deleteChunkRawFile(kSid, chunkId(1000)));
        QVERIFY(!QFile::exists(listed.at(1).path));
        QVERIFY2(!m_files->deleteChunkRawFile(kSid, chunkId(1000)), "a missing file is only noted");
        QCOMPARE(m_files->listChunkFiles(kSid).size(), 2);

        // Writing a chunk id again replaces its file whole.
        m_files->writeChunkFile(kSid, chunkId(20000), pcm(4, 9));
        QCOMPARE(readAll(folder() + u'/' + chunkId(20000) + QStringLiteral(".raw")), pcm(4, 9));

        m_files->appendTail(kSid, pcm(100));
        m_files->deleteSessionFolder(kSid);
        QVERIFY(!QFileInfo::exists(folder()));
        QVERIFY(m_files->listChunkFiles(kSid).isEmpty());
        m_files->deleteSessionFolder(kSid);   // gone already: a console note, nothing thrown
    }

    void unusableIdsNameNothing_data()
    {
        QTest::addColumn<QString>("sid");
        QTest::addColumn<QString>("chunk");
        QTest::newRow("session id climbs out") << QStringLiteral("..") << chunkId(1);
        QTest::newRow("session id with a slash") << QStringLiteral("a/b") << chunkId(1);
        QTest::newRow("empty session id") << QString() << chunkId(1);
        QTest::newRow("chunk id climbs out") << kSid << QStringLiteral("../../x_1");
        QTest::newRow("chunk id without a time") << kSid << QStringLiteral("sock1");
        QTest::newRow("chunk id with a bad time") << kSid << QStringLiteral("sock1_12x");
    }
    void unusableIdsNameNothing()
    {
        QFETCH(QString, sid);
        QFETCH(QString, chunk);
        QVERIFY_THROWS_EXCEPTION(ChunkWriteError, m_files->writeChunkFile(sid, chunk, pcm(4)));
        QVERIFY(!m_files->deleteChunkRawFile(sid, chunk));
        QVERIFY(snapshot(m_dir.path()).isEmpty());
    }

    // Each failing write leaves every file as it was before it, and no ".tmp".
    void refusedWriteLeavesTheOldState_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("failFromPiece");
        QTest::newRow("new chunk, first piece") << QStringLiteral("new chunk") << 0;
        QTest::newRow("new chunk, a middle piece") << QStringLiteral("new chunk") << 5;
        QTest::newRow("chunk rewritten, a middle piece") << QStringLiteral("same chunk") << 3;
        QTest::newRow("tail append, a middle piece") << QStringLiteral("append") << 1;
        QTest::newRow("tail reset, last piece") << QStringLiteral("reset") << 2;
    }
    void refusedWriteLeavesTheOldState()
    {
        QFETCH(QString, operation);
        QFETCH(int, failFromPiece);
        m_files->writeChunkFile(kSid, chunkId(1000), pcm(300000, 1));
        m_files->appendTail(kSid, pcm(1001, 2));   // leaves half a sample: the append mends it
        const auto before = snapshot(m_dir.path());

        m_gate->failSite = operation == u"append" || operation == u"reset" ? WriteSite::tailFile : WriteSite::chunkFile;
        m_gate->failFromPiece = failFromPiece;
        try {
            if (operation == u"new chunk")
                m_files->writeChunkFile(kSid, chunkId(2000), pcm(882000, 3));
            else if (operation == u"same chunk")
                m_files->writeChunkFile(kSid, chunkId(1000), pcm(882000, 3));
            else if (operation == u"append")
                m_files->appendTail(kSid, pcm(200000, 3));
            else
                m_files->resetTail(kSid, 2000, pcm(100000, 3));
            QFAIL("the refused write went through");
        } catch (const ChunkWriteError &e) {
            QCOMPARE(e.reason(), QStringLiteral("No space left on device"));
        }
        auto after = snapshot(m_dir.path());
        if (operation == u"append") {
            // The torn byte is gone; everything else is as it was.
            QCOMPARE(after.value(QStringLiteral("audio_raw/") + kSid + QStringLiteral("/capture.tail")).size(),
                     before.value(QStringLiteral("audio_raw/") + kSid + QStringLiteral("/capture.tail")).size() - 1);
            after.remove(QStringLiteral("audio_raw/") + kSid + QStringLiteral("/capture.tail"));
            auto expected = before;
            expected.remove(QStringLiteral("audio_raw/") + kSid + QStringLiteral("/capture.tail"));
            QCOMPARE(after, expected);
        } else {
            QCOMPARE(after.keys(), before.keys());
            QVERIFY(after == before);
        }
    }

    // A session's captured stream S, driven through the store step by step; whatever the point
    // where the process stopped, the recovered tail is exactly S between the committed chunks and
    // the last append, floored to a whole sample.
    //   "a N"    capture N more bytes and append them to the tail
    //   "c T N"  commit the next N uncommitted bytes of S as chunk "sock1_T"
    //   "r T"    reset the tail after chunk T with the appended bytes not yet in a chunk
    //   "torn"   half a sample torn onto the tail's end
    //   "tornchunk <ms> <size>"  the chunk file of that time cut to <size> bytes (a torn write);
    //            the tail resumes at the next whole sample after what the file still holds
    //   "tmp"    the ".tmp" files of a chunk write and a tail reset killed half-way
    void tailRecoversWhatNoChunkHolds_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("pcmBytes");
        QTest::addColumn<qint64>("lastChunkMs");
        QTest::newRow("tail only") << QStringLiteral("a 24000;a 24000") << 48000 << qint64(0);
        QTest::newRow("chunk, reset, more appends")
            << QStringLiteral("a 30000;c 1000 20000;r 1000;a 4000") << 14000 << qint64(1000);
        QTest::newRow("killed between chunk rename and tail reset")
            << QStringLiteral("a 30000;c 1000 20000") << 10000 << qint64(1000);
        QTest::newRow("killed so, the chunk held bytes never appended")
            << QStringLiteral("a 10000;c 1000 20000") << 0 << qint64(1000);
        QTest::newRow("killed so after an earlier chunk")
            << QStringLiteral("a 30000;c 1000 20000;r 1000;a 30000;c 2000 20000") << 20000 << qint64(2000);
        QTest::newRow("two chunks newer than a reset that failed")
            << QStringLiteral("a 50000;c 1000 20000;c 2000 20000") << 10000 << qint64(2000);
        QTest::newRow("torn odd tail") << QStringLiteral("a 1000;torn") << 1000 << qint64(0);
        QTest::newRow("torn, then appended to") << QStringLiteral("a 1000;torn;a 1000") << 2000 << qint64(0);
        QTest::newRow("killed so, the chunk file torn to an odd size")
            << QStringLiteral("a 30000;c 1000 20000;tornchunk 1000 15001") << 14998 << qint64(1000);
        QTest::newRow("leftover tmp files")
            << QStringLiteral("a 30000;c 1000 20000;r 1000;tmp") << 10000 << qint64(1000);
        QTest::newRow("no tail, a chunk on disk") << QStringLiteral("c 1000 20000") << 0 << qint64(1000);
        QTest::newRow("tail started after chunks from before")
            << QStringLiteral("c 1000 20000;a 6000") << 6000 << qint64(1000);
    }
    void tailRecoversWhatNoChunkHolds()
    {
        QFETCH(QString, steps);
        QFETCH(int, pcmBytes);
        QFETCH(qint64, lastChunkMs);
        const QByteArray stream = pcm(200000, 7);
        qint64 appended = 0;   // end of the bytes the tail has been given
        qint64 committed = 0;  // end of the bytes in chunk files
        for (const QString &step : steps.split(u';')) {
            const QStringList w = step.split(u' ');
            if (w[0] == u"a") {
                appended = std::max(appended, committed);
                m_files->appendTail(kSid, stream.mid(appended, w[1].toInt()));
                appended += w[1].toInt();
            } else if (w[0] == u"c") {
                m_files->writeChunkFile(kSid, chunkId(w[1].toLongLong()), stream.mid(committed, w[2].toInt()));
                committed += w[2].toInt();
            } else if (w[0] == u"r") {
                m_files->resetTail(kSid, w[1].toLongLong(), stream.mid(committed, appended - committed));
            } else if (w[0] == u"tornchunk") {
                QFile chunk(folder() + u'/' + chunkId(w[1].toLongLong()) + QStringLiteral(".raw"));
                committed -= chunk.size();
                QVERIFY(chunk.resize(w[2].toLongLong()));
                committed += (w[2].toLongLong() + 1) & ~qint64(1);
            } else if (w[0] == u"torn") {
                appendRaw(tail(), stream.mid(appended, 1));
            } else if (w[0] == u"tmp") {
                writeFile(tail() + QStringLiteral(".tmp"), pcm(5000, 8));
                writeFile(folder() + u'/' + chunkId(9000) + QStringLiteral(".raw.tmp"), pcm(5000, 8));
            }
        }
        const auto recovered = m_files->recoverTail(kSid);
        QCOMPARE(recovered.lastChunkMs, lastChunkMs);
        QCOMPARE(recovered.pcm.size(), pcmBytes);
        QVERIFY2(recovered.pcm == stream.mid(committed, pcmBytes), "the tail's bytes follow the last chunk's");
    }

    void damagedTailGivesNothing()
    {
        m_files->writeChunkFile(kSid, chunkId(1000), pcm(100));
        writeFile(tail(), QByteArray("NOTATAIL") + pcm(5000));
        const auto recovered = m_files->recoverTail(kSid);
        QVERIFY(recovered.pcm.isEmpty());
        QCOMPARE(recovered.lastChunkMs, qint64(1000));
    }

    void tailHeaderLayout()
    {
        m_files->resetTail(kSid, 1765000000123, pcm(6));
        const QByteArray bytes = readAll(tail());
        QCOMPARE(bytes.left(8), QByteArray("MRLTAIL1"));
        QCOMPARE(qFromLittleEndian<qint64>(bytes.constData() + 8), qint64(1765000000123));
        QCOMPARE(bytes.mid(16), pcm(6));
    }

    void base64OfAFile_data()
    {
        QTest::addColumn<int>("bytes");
        for (const int n : {0, 1, 2, 3, 882000})
            QTest::addRow("%d bytes", n) << n;
    }
    void base64OfAFile()
    {
        QFETCH(int, bytes);
        const QString path = m_dir.filePath(QStringLiteral("chunk.raw"));
        writeFile(path, pcm(bytes, 5));
        QCOMPARE(test::await(generateBase64FromFile(path)), QString::fromLatin1(pcm(bytes, 5).toBase64()));
    }

    void base64OfAMissingFileIsEmpty()
    {
        QVERIFY(test::await(generateBase64FromFile(m_dir.filePath(QStringLiteral("gone.raw")))).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAudioFiles)
#include "test_audio_files.moc"
