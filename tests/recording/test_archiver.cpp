// The local recording archive: the WAV header, file names (sanitising, collisions), partials
// that are empty, odd or missing, the streamed finalisation with its content, failures that must
// leave the partial, and opening the folder through a stand-in xdg-open.
//
// Sets TZ=XST-2 (two hours ahead of UTC, no summer time) itself, so local times are known however
// it is started.
#include "data/services/local_recording_archiver.h"
#include "recording/recording_rig.h"
#include "recording/write_fixtures.h"
#include "support/await_task.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QThread>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <time.h>

using namespace mirel;
using mirel::test::readAll;
using mirel::test::writeFile;
using mirel::test::pcm;
using mirel::test::RecordingGate;

namespace {

// Its last six characters, abc123, are the suffix that appears in file names when a name is
// already taken.
const QString kSid = QStringLiteral("session-abc123");

QStringList wavFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
}

quint32 le32(const QByteArray &b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }

} // namespace

// Apart from the time zone set once below, the tests share nothing: those that touch files build
// their own rig with its own temporary folder, mostly without starting the service, which
// archiving does not need.
class TestArchiver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The sign in a POSIX zone counts westward, so -2 lies east of UTC: 10:00 UTC reads 12:00.
        // tzset() makes the C library take up the change before the first local time is computed.
        qputenv("TZ", "XST-2");
        tzset();
    }

    void headerHoldsBothLengths_data()
    {
        QTest::addColumn<quint64>("length");
        QTest::addColumn<quint32>("riffSize");
        QTest::addColumn<quint32>("dataSize");
        // The RIFF size counts everything after its own field, which is the data plus 36 header
        // bytes: 882000 + 36 = 882036.
        QTest::newRow("a full chunk") << quint64(882000) << quint32(882036) << quint32(882000);
        QTest::newRow("nothing") << quint64(0) << quint32(36) << quint32(0);
        // 0xFFFFFFF0 + 36 is 0x100000014, of which 32 bits keep 0x14, while the data size still
        // fits.
        QTest::newRow("riff size wraps at 4 GiB") << quint64(0xFFFFFFF0u) << quint32(0x14) << quint32(0xFFFFFFF0u);
        // Here the data length itself is cut, 0x100000010 to 0x10, and the RIFF size is the low
        // part of 0x100000034.
        QTest::newRow("over 4 GiB keeps the low 32 bits") << quint64(0x100000010ull) << quint32(0x34) << quint32(0x10);
    }
    void headerHoldsBothLengths()
    {
        QFETCH(quint64, length);
        QFETCH(quint32, riffSize);
        QFETCH(quint32, dataSize);
        const QByteArray h = LocalRecordingArchiver::wavHeader(length);
        QCOMPARE(h.size(), 44);
        // The sizes are read back as little-endian numbers at bytes 4 and 40, whatever the byte
        // order of the machine.
        QCOMPARE(le32(h, 4), riffSize);
        QCOMPARE(le32(h, 40), dataSize);
    }

    // The lengths alone would not show a changed format field, so this test pins all 44 bytes for
    // one length.
    void headerIsByteExact()
    {
        // 16-bit PCM, mono, 24 kHz, for 882,000 bytes of data.
        const QByteArray expected = QByteArray::fromHex("52494646" "74750d00" "57415645" "666d7420" "10000000"
                                                        "0100" "0100" "c05d0000" "80bb0000" "0200" "1000"
                                                        "64617461" "50750d00");
        QCOMPARE(LocalRecordingArchiver::wavHeader(882000).toHex(), expected.toHex());
    }

    void titlesAreSanitised_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        // The colon becomes a blank, and the two blanks that result are then collapsed into one.
        QTest::newRow("colon then blank") << "Team: Sync" << "Team Sync";
        QTest::newRow("every forbidden character")
            << QStringLiteral("a\\b/c:d*e?f\"g<h>i|j") << QStringLiteral("a b c d e f g h i j");
        // Blanks, tabs and line breaks in a row count as one blank, and those at either end are
        // dropped.
        QTest::newRow("line breaks and tabs collapse") << QStringLiteral("  Plan\t\tQ3\r\nreview  ") << "Plan Q3 review";
        QTest::newRow("NUL") << QStringLiteral("a%1b").arg(QChar(0)) << "a b";
        QTest::newRow("other control characters kept") << QStringLiteral("a%1b").arg(QChar(0x01))
                                                       << QStringLiteral("a%1b").arg(QChar(0x01));
        QTest::newRow("blank") << "   " << "Recording";
        QTest::newRow("empty") << "" << "Recording";
        QTest::newRow("tabs and line breaks only") << "\t\r\n " << "Recording";
        // The word stands in for a blank title only: cleaning comes after it.
        QTest::newRow("only forbidden characters") << "/?/" << "";
        QTest::newRow("150 characters keep 100") << QString(150, QLatin1Char('x')) << QString(100, QLatin1Char('x'));
        // The microphone character takes two UTF-16 units. After 99 letters a plain cut at 100
        // would keep its first half, so the title ends at 99.
        QTest::newRow("never half a character")
            << QString(99, QLatin1Char('x')) + QStringLiteral("\U0001F3A4 tail") << QString(99, QLatin1Char('x'));
        QTest::newRow("unicode kept") << QStringLiteral("Café Résumé") << QStringLiteral("Café Résumé");
    }
    void titlesAreSanitised()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(LocalRecordingArchiver::sanitizeTitle(title), expected);
    }

    void baseNameUsesTheStoredRecordInLocalTime_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        // Stored at 09:05 UTC = 11:05 local; "now" is 2026-12-31 23:59 local.
        QTest::newRow("stored record") << true << "Weekly: plan" << "Weekly plan - 2026-03-02 11-05";
        QTest::newRow("stored without title") << true << "  " << "Recording - 2026-03-02 11-05";
        QTest::newRow("stored title of forbidden characters") << true << ":*" << " - 2026-03-02 11-05";
        QTest::newRow("no record: now") << false << "" << "Recording - 2026-12-31 23-59";
    }
    void baseNameUsesTheStoredRecordInLocalTime()
    {
        QFETCH(bool, stored);
        QFETCH(QString, title);
        QFETCH(QString, expected);
        std::optional<SessionMetadata> record;
        // 09:05:40 UTC becomes 11-05: two hours are added and the seconds are dropped, not rounded
        // up to 11-06.
        if (stored)
            record = SessionMetadata(kSid, title, QDateTime(QDate(2026, 3, 2), QTime(9, 5, 40), Qt::UTC), 0, true, false);
        // "Now" is passed in as an argument, so the fallback name does not depend on when the test
        // runs. In the rows with a record it must have no effect, and its different year would
        // show if it had.
        const QDateTime now(QDate(2026, 12, 31), QTime(23, 59, 59), Qt::LocalTime);
        QCOMPARE(LocalRecordingArchiver::baseName(record, now), expected);
    }

    // Finalising with names already taken: the base name, then the id suffix, then (2), (3), ...
    // and no existing file is ever overwritten.
    void collisionsNeverOverwrite_data()
    {
        QTest::addColumn<QString>("sid");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        // The rig's clock stands at 10:00 UTC, hence 12-00 in local time.
        const QString base = QStringLiteral("Standup - 2026-03-02 12-00");
        QTest::newRow("free") << kSid << QStringList{} << base + ".wav";
        // The suffix is the last six characters of the id. The counter comes after it and starts
        // at 2.
        QTest::newRow("taken: id suffix") << kSid << QStringList{base + ".wav"} << base + " (abc123).wav";
        QTest::newRow("suffix taken: (2)") << kSid << QStringList{base + ".wav", base + " (abc123).wav"}
                                           << base + " (abc123) (2).wav";
        QTest::newRow("(2) taken: (3)")
            << kSid << QStringList{base + ".wav", base + " (abc123).wav", base + " (abc123) (2).wav"}
            << base + " (abc123) (3).wav";
        // An id shorter than six characters is used as it is.
        QTest::newRow("short id: whole id") << "ab12" << QStringList{base + ".wav"} << base + " (ab12).wav";
    }
    void collisionsNeverOverwrite()
    {
        QFETCH(QString, sid);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        test::RecordingRig rig(false);
        LocalRecordingArchiver archiver(rig.context);
        rig.stores.sessionMetadata().saveSession(SessionMetadata(sid, QStringLiteral("Standup"), rig.clock.now(), 0, true, false));
        // Each file holds its own name as content, so the loop at the end can tell an untouched
        // file from one that was replaced.
        for (const QString &name : existing)
            writeFile(QDir(archiver.recordingsFolder()).filePath(name), name.toUtf8());
        const QByteArray audio = pcm(1000);
        test::await(archiver.appendChunk(sid, audio));

        const auto wav = test::await(archiver.finalize(sid));
        QVERIFY(wav);
        QCOMPARE(QFileInfo(*wav).fileName(), expected);
        // The audio starts right after the 44-byte header and must arrive unchanged.
        QCOMPARE(readAll(*wav).mid(44), audio);
        for (const QString &name : existing)
            QCOMPARE(readAll(QDir(archiver.recordingsFolder()).filePath(name)), name.toUtf8());
    }

    // Samples are two bytes long, so a partial with an odd length ends in half a sample, as a
    // write cut short can leave it. "-" stands for no file because an empty array already means an
    // empty file.
    void partialsEdgeCases_data()
    {
        QTest::addColumn<QByteArray>("partialBefore");   // "-" = no partial file
        QTest::addColumn<QByteArray>("append");
        QTest::addColumn<QByteArray>("wavData");         // "-" = no WAV written
        const QByteArray none("-");
        QTest::newRow("no partial: nothing") << none << QByteArray() << none;
        QTest::newRow("empty partial: deleted, no WAV") << QByteArray() << QByteArray() << none;
        // Cut to whole samples, one byte leaves nothing, so this ends like the empty partial.
        QTest::newRow("half a sample only: deleted, no WAV") << QByteArray("\x01", 1) << QByteArray() << none;
        // The third byte has to go before the append: 3 bytes become 2, plus 4 makes 6. Kept in
        // place, it would shift all the samples after it by one byte and turn them into noise.
        QTest::newRow("odd partial cut back before an append")
            << QByteArray("\x01\x02\x03", 3) << QByteArray("\x0a\x0b\x0c\x0d", 4) << QByteArray("\x01\x02\x0a\x0b\x0c\x0d", 6);
        QTest::newRow("odd partial: the WAV holds whole samples")
            << QByteArray("\x01\x02\x03\x04\x05", 5) << QByteArray() << QByteArray("\x01\x02\x03\x04", 4);
        QTest::newRow("appends create the partial") << none << QByteArray("\x0a\x0b", 2) << QByteArray("\x0a\x0b", 2);
    }
    void partialsEdgeCases()
    {
        QFETCH(QByteArray, partialBefore);
        QFETCH(QByteArray, append);
        QFETCH(QByteArray, wavData);
        test::RecordingRig rig(false);
        LocalRecordingArchiver archiver(rig.context);
        if (partialBefore != "-")
            writeFile(archiver.partialPath(kSid), partialBefore);
        // Called in every row, also with an empty chunk. The first row shows that an empty append
        // followed by finalize() yields no WAV.
        test::await(archiver.appendChunk(kSid, append));

        const auto wav = test::await(archiver.finalize(kSid));
        QCOMPARE(bool(wav), wavData != "-");
        // Whether or not a WAV came out, the partial must be gone, or it would be reported as left
        // over.
        QVERIFY(!QFile::exists(archiver.partialPath(kSid)));
        if (wav) {
            const QByteArray file = readAll(*wav);
            // The length in the header must be that of the whole samples written, not that of the
            // partial before it was cut.
            QCOMPARE(le32(file, 40), quint32(wavData.size()));
            QCOMPARE(file.mid(44), wavData);
        } else {
            QCOMPARE(wavFiles(archiver.recordingsFolder()), QStringList{});
        }
    }

    // The id becomes part of a file name, so one with a path in it could reach outside the
    // archive's folders. Refusal is quiet towards the caller: the append completes, finalize()
    // returns nothing, and the log names the id.
    void idsThatAreNotPlainNamesAreRefused_data()
    {
        QTest::addColumn<QString>("sid");
        QTest::newRow("parent folder") << "../escape";
        QTest::newRow("absolute") << "/tmp/escape";
        QTest::newRow("blank inside") << "a b";
    }
    void idsThatAreNotPlainNamesAreRefused()
    {
        QFETCH(QString, sid);
        test::RecordingRig rig(false);
        LocalRecordingArchiver archiver(rig.context);
        test::await(archiver.appendChunk(kSid, pcm(4)));   // the folders exist, so ".." would lead somewhere
        test::LogCapture log;
        test::await(archiver.appendChunk(sid, pcm(4)));
        QVERIFY(!test::await(archiver.finalize(sid)));
        log.stop();
        QVERIFY(log.lines().contains(QStringLiteral("LocalRecordingArchiver.appendChunk failed for ") + sid));
        QVERIFY(!QFile::exists(archiver.partialPath(sid)));
        QVERIFY(!QFile::exists(QDir(archiver.recordingsFolder()).filePath(QStringLiteral("escape.pcm"))));
        // The legitimate partial from the start of the test is still there, and it is the only one
        // listed.
        QCOMPARE(archiver.leftoverPartials(), QStringList{kSid});
    }

    // Three full chunks (2.6 MB) go through the partial into the WAV: the content is exactly the
    // chunks in call order, every write piece is at most 64 KiB and none is written on the GUI
    // thread.
    void finalizeStreamsThePartialIntoTheWav()
    {
        test::RecordingRig rig(false);
        RecordingGate gate;
        // The stalled first piece gives the later calls time to pile up behind it. If they did not
        // queue, a later chunk could overtake the first one.
        gate.stallFirstPieceMs = 50;
        rig.context.writeGate = gate.gate();
        LocalRecordingArchiver archiver(rig.context);
        rig.stores.sessionMetadata().saveSession(SessionMetadata(kSid, QStringLiteral("Design review"), rig.clock.now(), 3, true, false));
        // Everything asked at once, the first write slow: the writes still run in call order.
        QByteArray all;
        std::vector<QCoro::Task<>> appends;
        // A different seed per chunk makes the three differ, so swapped chunks would show in the
        // comparison with `all`.
        for (quint16 seed : {0x1111, 0x2222, 0x3333}) {
            const QByteArray chunk = pcm(882000, seed);
            appends.push_back(archiver.appendChunk(kSid, chunk));
            all += chunk;
        }
        // Asked for before any append has been awaited. finalize() must take its turn behind them,
        // or the WAV would miss what had not been written yet.
        auto finalizing = archiver.finalize(kSid);
        for (auto &append : appends)
            test::await(std::move(append));

        const auto wav = test::await(std::move(finalizing));
        QVERIFY(wav);
        QCOMPARE(*wav, QDir(archiver.recordingsFolder()).filePath(QStringLiteral("Design review - 2026-03-02 12-00.wav")));
        const QByteArray file = readAll(*wav);
        QCOMPARE(file.left(44), LocalRecordingArchiver::wavHeader(quint64(all.size())));
        QVERIFY(file.mid(44) == all);
        QVERIFY(!QFile::exists(archiver.partialPath(kSid)));
        QCOMPARE(archiver.leftoverPartials(), QStringList{});

        qint64 appended = 0, written = 0;
        // The gate saw each write piece with its site, size and thread. Pieces are summed per
        // site, because how many there are is up to the archiver as long as none is over the
        // limit.
        for (const auto &p : gate.pieces) {
            QVERIFY(p.bytes > 0 && p.bytes <= 64 * 1024);
            QVERIFY(!p.onGuiThread);
            (p.site == WriteSite::archiveAppend ? appended : written) += p.bytes;
            QVERIFY(p.site == WriteSite::archiveAppend || p.site == WriteSite::wavFile);
        }
        // Three chunks make 2,646,000 bytes appended; the WAV adds its header for 2,646,044. A
        // larger sum would mean that something was written twice.
        QCOMPARE(appended, qint64(all.size()));
        QCOMPARE(written, qint64(44 + all.size()));
    }

    // A file name holds at most 255 bytes here: a title of 100 characters that take several
    // bytes each still gives a WAV, in its longest form too (incomplete, its name taken twice),
    // keeping as many whole characters of the title as fit. An ASCII title keeps all 100.
    void longTitlesStillNameAFile_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("keptAtLeast");
        QTest::newRow("ASCII") << QString(120, QLatin1Char('a')) << 100;
        // The longest tail, " - 2026-03-02 12-00 (incomplete) (abc123) (2).wav", takes 49 bytes.
        // That leaves 206 of 255, room for 68 of these characters, while all 100 would need 300
        // bytes.
        QTest::newRow("three bytes each") << QString(100, QChar(0x4F1A)) << 60;
        QString emoji;
        for (int i = 0; i < 60; ++i)
            emoji += QStringLiteral("\U0001F3A4");
        // The 60 characters are 120 UTF-16 units. The limit of 100 units allows 50 of them, 200
        // bytes, which just fits into the 206 left by the longest tail. keptAtLeast counts units
        // here, not characters.
        QTest::newRow("four bytes each, two UTF-16 units") << emoji << 80;
    }
    void longTitlesStillNameAFile()
    {
        QFETCH(QString, title);
        QFETCH(int, keptAtLeast);
        test::RecordingRig rig(false);
        LocalRecordingArchiver archiver(rig.context);
        QStringList names;
        // The three ids end in the same six characters and share title and time, so they collide
        // in turn: the first takes the plain name, the second adds the suffix, the third adds the
        // counter too.
        for (const QString sid : {QStringLiteral("one-abc123"), QStringLiteral("two-abc123"), QStringLiteral("six-abc123")}) {
            rig.stores.sessionMetadata().saveSession(SessionMetadata(sid, title, rig.clock.now(), 0, true, false));
            test::await(archiver.appendChunk(sid, pcm(4800)));
            // The mark belongs to the partial, so it is set after the append has created the file
            // and before finalize() reads it to build the name.
            QVERIFY(LocalRecordingArchiver::markIncomplete(archiver.partialPath(sid)));
            const auto wav = test::await(archiver.finalize(sid));
            QVERIFY2(wav, qPrintable(sid));
            names << QFileInfo(*wav).fileName();
        }
        QVERIFY(names[2].endsWith(QStringLiteral(" (incomplete) (abc123) (2).wav")));
        for (const QString &name : names) {
            QVERIFY(QFile::encodeName(name).size() <= 255);
            // The titles contain no " - ", so the first one in the name marks where the kept part
            // of the title ends.
            const QString part = name.left(name.indexOf(QStringLiteral(" - ")));
            QVERIFY(title.startsWith(part));
            QVERIFY(part.size() >= keptAtLeast);
            // A high surrogate at the end would mean that a pair was cut in two.
            QVERIFY(!part.back().isHighSurrogate());
        }
    }

    // A write refused part-way (a full disk) leaves the partial exactly as it was and no WAV or
    // half-written copy behind; a later finalize with room succeeds under the name the first one
    // would have had.
    void failedWritesLeaveThePartial_data()
    {
        QTest::addColumn<int>("site");
        QTest::addColumn<int>("failFromPiece");
        QTest::addColumn<QString>("consoleText");
        QTest::newRow("WAV header") << int(WriteSite::wavFile) << 0 << "LocalRecordingArchiver.finalize failed: No space left on device";
        // The copy is 600,000 bytes long. With pieces of at most 64 KiB that takes ten or more, so
        // piece 5 falls inside it.
        QTest::newRow("WAV mid-copy") << int(WriteSite::wavFile) << 5 << "LocalRecordingArchiver.finalize failed: No space left on device";
        // The 300,000-byte chunk needs at least five pieces, so some of it has already reached the
        // partial when the failure comes. Those bytes must be taken off again.
        QTest::newRow("append mid-chunk") << int(WriteSite::archiveAppend) << 3 << "LocalRecordingArchiver.appendChunk failed for " + kSid;
    }
    void failedWritesLeaveThePartial()
    {
        QFETCH(int, site);
        QFETCH(int, failFromPiece);
        QFETCH(QString, consoleText);
        test::RecordingRig rig(false);
        LocalRecordingArchiver archiver(rig.context);
        const QByteArray first = pcm(300000, 0x4444);
        // Written before the gate is installed, so the partial has known content for the failing
        // write to leave alone.
        test::await(archiver.appendChunk(kSid, first));

        RecordingGate gate;
        gate.failSite = WriteSite(site);
        gate.failFromPiece = failFromPiece;
        // The archiver already exists at this point. The test relies on it consulting the gate in
        // the context when it writes, and again further down when the gate is removed.
        rig.context.writeGate = gate.gate();
        const QByteArray second = pcm(300000, 0x5555);
        test::LogCapture log;
        QByteArray kept;
        // `kept` is what the partial must hold afterwards. A failed append leaves the first chunk
        // alone; a failed finalize comes after both appends succeeded, so both remain.
        if (WriteSite(site) == WriteSite::archiveAppend) {
            test::await(archiver.appendChunk(kSid, second));
            kept = first;
        } else {
            test::await(archiver.appendChunk(kSid, second));
            QVERIFY(!test::await(archiver.finalize(kSid)));
            kept = first + second;
        }
        log.stop();
        QVERIFY2(log.lines().contains(consoleText), qPrintable(log.all()));
        QVERIFY(readAll(archiver.partialPath(kSid)) == kept);
        QCOMPARE(wavFiles(archiver.recordingsFolder()), QStringList{});
        // The folder is listed in full, so a half-written WAV copy beside the partial would be
        // noticed.
        QCOMPARE(QDir(archiver.partialsFolder()).entryList(QDir::Files), QStringList{kSid + ".pcm"});

        // Later, with room again (and the half-written copy a killed run would leave behind).
        rig.context.writeGate = {};
        // Filled with bytes unlike the audio: if the new copy were added to this one instead of
        // replacing it, the comparison below would fail.
        writeFile(QDir(archiver.partialsFolder()).filePath(kSid + ".wav.part"), QByteArray(70000, 'j'));
        const auto wav = test::await(archiver.finalize(kSid));
        QVERIFY(wav);
        // No record was saved for this session, so the name falls back to "Recording" and the
        // clock's time. It has no suffix, which shows that the failed attempt did not use the name
        // up.
        QCOMPARE(QFileInfo(*wav).fileName(), QStringLiteral("Recording - 2026-03-02 12-00.wav"));
        QVERIFY(readAll(*wav) == LocalRecordingArchiver::wavHeader(quint64(kept.size())) + kept);
        QCOMPARE(QDir(archiver.partialsFolder()).entryList(QDir::Files), QStringList{});
    }

    void discardDeletesOnlyThatSession()
    {
        test::RecordingRig rig(false);
        LocalRecordingArchiver archiver(rig.context);
        test::await(archiver.appendChunk(QStringLiteral("keep-1"), pcm(10)));
        // The blank means that this is no plain session id. leftoverPartials() leaves the file
        // out, and discard() must not touch it either.
        writeFile(QDir(archiver.partialsFolder()).filePath(QStringLiteral("not plain.pcm")), "x");
        writeFile(QDir(archiver.partialsFolder()).filePath(kSid + ".wav.part"), "half a WAV");

        test::LogCapture log;
        // The discard has to wait behind this append. If it ran first, the append would create the
        // partial again after the cancel.
        auto appending = archiver.appendChunk(kSid, pcm(10));   // still queued when the cancel comes
        test::await(archiver.discard(kSid));
        test::await(std::move(appending));
        test::await(archiver.discard(kSid));   // already gone: quiet
        log.stop();
        QCOMPARE(archiver.leftoverPartials(), QStringList{QStringLiteral("keep-1")});
        // The raw listing shows more than leftoverPartials(): the half WAV of the discarded
        // session is gone too, and the foreign file is still there.
        QCOMPARE(QDir(archiver.partialsFolder()).entryList(QDir::Files),
                 (QStringList{QStringLiteral("keep-1.pcm"), QStringLiteral("not plain.pcm")}));
        QVERIFY(log.lines().isEmpty());
    }

    // xdg-open is run with the folder as its single argument and no shell: a documents folder
    // with blanks, quotes and "$(...)" arrives verbatim and runs nothing.
    void openFolderRunsXdgOpen_data()
    {
        QTest::addColumn<int>("exitCode");   // -1: no xdg-open on PATH
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("consoleText");
        QTest::newRow("exit 0") << 0 << true << "";
        QTest::newRow("exit 3") << 3 << false << "LocalRecordingArchiver.openFolder failed: xdg-open exited with code 3";
        QTest::newRow("missing program") << -1 << false << "LocalRecordingArchiver.openFolder failed:";
    }
    void openFolderRunsXdgOpen()
    {
        QFETCH(int, exitCode);
        QFETCH(bool, opened);
        QFETCH(QString, consoleText);
        test::RecordingRig rig(false);
        QTemporaryDir bin;
        const QString argsFile = bin.filePath(QStringLiteral("args.txt"));
        if (exitCode >= 0) {
            const QString script = QStringLiteral("%1!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > '%2'\nexit %3\n")
                                       .arg(QStringLiteral("#"), argsFile)
                                       .arg(exitCode);
            writeFile(bin.filePath(QStringLiteral("xdg-open")), script.toUtf8());
            // Without the execute permission the file would not count as a program when PATH is
            // searched.
            QFile(bin.filePath(QStringLiteral("xdg-open"))).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        // If a shell ever expanded this name, the command inside it would create a file called
        // pwned, which is looked for below.
        const QString odd = QDir(rig.documentsDir()).filePath(QStringLiteral("my 'docs' $(touch pwned)"));
        rig.context.documentsRoot = odd;
        LocalRecordingArchiver archiver(rig.context);

        const QByteArray oldPath = qgetenv("PATH");
        // PATH holds nothing but the temporary folder, so a real xdg-open on the machine is not
        // started, and in the last row none is found at all.
        qputenv("PATH", bin.path().toLocal8Bit());
        test::LogCapture log;
        const bool result = test::await(archiver.openFolder());
        log.stop();
        // Put back before the first check, because a failing check returns from the function and
        // later tests would run with the wrong PATH.
        qputenv("PATH", oldPath);

        QCOMPARE(result, opened);
        // Holds in all three rows: the folder is created before the attempt to open it, even if
        // that attempt fails.
        QVERIFY(QFileInfo(archiver.recordingsFolder()).isDir());
        QVERIFY(!QFile::exists(QStringLiteral("pwned")) && !QFile::exists(bin.filePath(QStringLiteral("pwned"))));
        if (exitCode >= 0)
            QCOMPARE(QString::fromUtf8(readAll(argsFile)), QStringLiteral("1\n") + archiver.recordingsFolder() + QLatin1Char('\n'));
        if (consoleText.isEmpty())
            QVERIFY2(log.lines().isEmpty(), qPrintable(log.all()));
        else
            QVERIFY2(log.all().contains(consoleText), qPrintable(log.all()));
    }
};

// Runs with a plain core application, so no display is needed. The main thread, on which the
// awaits turn the event loop, is what the streaming test calls the GUI thread.
QTEST_GUILESS_MAIN(TestArchiver)
#include "test_archiver.moc"
