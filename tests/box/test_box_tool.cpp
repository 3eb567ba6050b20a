// mirel-wire box-encode / box-decode from outside: exact bytes, the round trip through both verbs,
// and decode errors that exit 1 without a crash.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the command-line tool at MIREL_WIRE_TOOL as a child process and judges it by exit code,
// standard output and standard error alone. Every test goes through runTool, which returns one
// Run; its defaults describe a failed run, so they stand if the process never finishes. JSON
// reaches the tool as a file that writeJson puts in the shared temporary folder, while hex is
// passed on the command line.
struct Run {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QByteArray out;
    QByteArray err;
};

Run runTool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(MIREL_WIRE_TOOL), args);
    Run r;
    // A tool that cannot start or runs past 30 seconds leaves exitCode at -1 and status at
    // CrashExit, so a caller's check for 0 or 1 fails instead of hanging the suite. A process
    // still running is killed when p is destroyed.
    if (!p.waitForFinished(30000)) return r;
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

}  // namespace

class TestBoxTool : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // The file is flushed and closed when f goes out of scope, before the caller starts the tool.
    // Reusing a name, as the rows of encodeThenDecode do with in.json, truncates the earlier
    // content.
    QString writeJson(const char* name, const QByteArray& json) {
        const QString path = QDir(dir.path()).filePath(QString::fromLatin1(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(json);
        return path;
    }

private slots:
    void encodeThenDecode_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("hex");
        // The JSON has to spell out every key the decoder prints, nulls and zeros included,
        // because the round trip compares whole documents and an absent key is not equal to a null
        // one.
        QTest::newRow("session, UTC, no end time")
            << "SessionMetadata"
            << QByteArray(R"({"sessionId":"65f0c0ffee0123456789abcd","title":"Weekly sync","createdAt":"2025-03-05T14:30:12.345Z","endTime":null,"totalChunks":3,"chunksStoredCount":0,"endEventSent":false,"endEventAckReceived":false,"elapsedSeconds":0,"durationSeconds":30})")
            << QByteArray("210900041800000036356630633066666565303132333435363738396162636401040b0000005765656b6c792073"
                          "796e6302120090276d6b5679420103010000000000000840040300050300060100000000000000000700080100"
                          "00000000000000");
        QTest::newRow("chunk, uploaded")
            << "ChunkMetadata"
            << QByteArray(R"({"chunkId":"65f0c0ffee0123456789abcd_3","sessionId":"65f0c0ffee0123456789abcd","filePath":"/data/audio_raw/65f0c0ffee0123456789abcd/chunk_3.pcm","sizeBytes":882000,"createdAt":"2025-03-05T14:30:12.345Z","retryCount":2,"status":"ChunkStatus.uploaded"})")
            << QByteArray(
                   "200700041a0000003635663063306666656530313233343536373839616263645f330104180000003635663063"
                   "306666656530313233343536373839616263640204340000002f646174612f617564696f5f7261772f36356630"
                   "63306666656530313233343536373839616263642f6368756e6b5f332e70636d030100000000a0ea2a41041200"
                   "90276d6b567942010501000000000000004006010000000000000040");
    }
    void encodeThenDecode() {
        QFETCH(QString, record);
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, hex);
        const Run enc = runTool({"box-encode", record, writeJson("in.json", json)});
        QCOMPARE(enc.exitCode, 0);
        QCOMPARE(enc.out.trimmed(), hex);
        // Decoding starts from the expected hex, not from enc.out; the comparison above has
        // already returned from the test if the two differ.
        const Run dec = runTool({"box-decode", QString::fromLatin1(hex)});
        QCOMPARE(dec.exitCode, 0);
        // Comparing parsed documents ignores key order and spacing, so only names and values
        // count.
        QCOMPARE(QJsonDocument::fromJson(dec.out), QJsonDocument::fromJson(json));
    }

    void localTimeStaysLocal() {
        const Run enc = runTool({"box-encode", "SessionMetadata",
                                 writeJson("local.json", R"({"sessionId":"s","title":"t","createdAt":"2025-03-05T14:31:00","totalChunks":0,"endEventSent":false,"endEventAckReceived":false})")});
        QCOMPARE(enc.exitCode, 0);
        const Run dec = runTool({"box-decode", QString::fromLatin1(enc.out.trimmed())});
        // The closing quote straight after .000 is what rules out a trailing Z or an offset:
        // 14:31:00 has to come back as 14:31:00.000 with no zone.
        QVERIFY2(dec.out.contains(R"("createdAt": "2025-03-05T14:31:00.000")"), dec.out.constData());
    }

    void badInputFailsCleanly_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("truncated") << QStringList{"box-decode", "21090004"} << QByteArray("fields announced");
        QTest::newRow("status 9") << QStringList{"box-decode", QStringLiteral(
                                      "200700040100000063010401000000730204020000002f700301000000000000244004120090276d6b56794201"
                                      "0501000000000000000006010000000000002240")}
                                  << QByteArray("index 9 outside 0..3");
        QTest::newRow("not hex") << QStringList{"box-decode", "zz"} << QByteArray("not a hex digit");
        QTest::newRow("bad tag") << QStringList{"box-decode", "0509"} << QByteArray("not a record tag");
        QTest::newRow("huge text length") << QStringList{"box-decode", "2101" "0004ffffffff41"} << QByteArray("exceeds");
    }
    void badInputFailsCleanly() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, error);
        const Run r = runTool(args);
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 1);
        // A failed decode may not leave a partial record on standard output.
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.contains(error), r.err.constData());
    }

    // Only the status has an unknown value, and retryCount is left out as well; the message has to
    // point at $.status.
    void badJsonNamesThePath() {
        const Run r = runTool({"box-encode", "ChunkMetadata",
                               writeJson("bad.json", R"({"chunkId":"c","sessionId":"s","filePath":"/p","sizeBytes":1,"createdAt":"2025-03-05T14:30:00Z","status":"ChunkStatus.lost"})")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("$.status"), r.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestBoxTool)
#include "test_box_tool.moc"
