// mirel-record run as a separate process over the rig's folders, against the fake service in
// this process: finalize prints the WAV it made, finish-pending uploads the logs of finished
// sessions with the token from the environment and finishes stopped sessions (exit 3 while one is
// left), and both wipes act as sign-in and logout do.
#include "data/datasource/local/recording_log_service.h"
#include "data/services/local_recording_archiver.h"
#include "data/services/pending_upload_session_manager.h"
#include "data/utils/audio_file_controller.h"
#include "recording/recording_rig.h"
#include "data/datasource/local/app_model.h"
#include "data/services/recording/recording_owner.h"
#include "record_tool_session.h"
#include "recording/write_fixtures.h"
#include "support/await_task.h"
#include "tools/fake_service/log_storage_routes.h"
#include "tools/fake_service/upload_socket.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using namespace mirel;

namespace {

const QString kSid = QStringLiteral("sess-tool-000042");

// A run that is killed, crashes or never sets a status keeps exitCode at -1, which no case
// expects. json is an empty object when the last line of stdout is not a JSON object, so checks on
// its keys then fail while out and err are still there to print.
struct Run {
    int exitCode = -1;
    QJsonObject json;     // the last line of stdout
    QByteArray out, err;
};

// The rig's stores are closed while the tool has the box store, and opened again afterwards.
Run runTool(test::RecordingRig &rig, QStringList args, bool folders = true, const QString &probeUrl = {})
{
    // The folder options go in front of the command. With folders false the arguments pass through
    // unchanged, so a case can give its own --data or leave the command line bare.
    if (folders)
        args = QStringList{QStringLiteral("--documents"), rig.documentsDir(), QStringLiteral("--data"), rig.dataDir()} + args;
    rig.stores.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = rig.dir.filePath(QStringLiteral("home"));
    // The tool inherits the system environment, so its home and XDG folders are moved below the
    // rig's own directory. Without this, anything it resolves from them would land in the real
    // profile of whoever runs the tests.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("MIREL_API_ROOT"), rig.service.baseUrl().toString());
    // The online probe has its own address, so a caller can make the tool believe it is offline
    // while the API and socket roots still lead to the working fake.
    env.insert(QStringLiteral("MIREL_ONLINE_PROBE_URL"),
               probeUrl.isEmpty() ? rig.service.baseUrl().toString() + QStringLiteral("/health") : probeUrl);
    env.insert(QStringLiteral("MIREL_SOCKET_ROOT"), rig.service.socketUrl().toString() + QStringLiteral("/"));
    // The expiry lies far ahead so that the token does not count as expired during the run.
    env.insert(QStringLiteral("MIREL_TOKEN_JSON"),
               QStringLiteral(R"({"access_token": "%1", "refresh_token": "r", "access_token_expires_at": "2099-01-01T00:00:00"})")
                   .arg(rig.accessToken()));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MIREL_RECORD_TOOL), args);
    Run run;
    // The fake answers from this process's event loop, so wait without blocking it.
    if (!p.waitForStarted(10000) || !QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 30000)) {
        // Reached when the tool does not start within 10 s or is still running after 30 s. Waiting
        // after the kill makes sure the process is gone before the stores are opened again below.
        p.kill();
        p.waitForFinished();
    }
    // exitCode() is only meaningful after a normal exit, so a crash or the kill above is reported
    // as -1 instead.
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    // Trimming drops the final newline, which would otherwise make the last element empty.
    // Splitting empty output still gives one empty element, so last() is valid even when the tool
    // printed nothing.
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    run.json = QJsonDocument::fromJson(lines.last()).object();
    rig.reopenStores();
    return run;
}

// Makes a record whose end event is either both sent and acknowledged or neither. The state in
// between, sent but not acknowledged, is what marks a stopped session, and a test that needs it
// sets endEventSent itself. The title matters too: finalize() looks for it at the start of the
// WAV's name.
SessionMetadata record(const test::RecordingRig &rig, const QString &sid, bool acknowledged)
{
    return SessionMetadata(sid, QStringLiteral("Standup"), rig.clock.now(), 0, acknowledged, acknowledged);
}

} // namespace

// Apart from ownerIsTheTokensUser, which opens the tool's session inside this process, the tests
// fill a fresh rig, call runTool and then read the reopened stores and folders. Objects built on
// rig.context before the run are used again after it.
class TestMirelRecordTool : public QObject {
    Q_OBJECT
private slots:
    // Status 2 stands for a command line the tool cannot accept, status 1 for a well-formed
    // command that fails while it runs.
    void exitStatus_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::newRow("no command") << QStringList{} << 2;
        QTest::newRow("unknown command") << QStringList{"record-all"} << 2;
        QTest::newRow("finalize without id") << QStringList{"finalize"} << 2;
        QTest::newRow("wipe without a form") << QStringList{"wipe"} << 2;
        QTest::newRow("sign-in wipe without account") << QStringList{"wipe", "--after-sign-in"} << 2;
        // The rig does not exist yet when the rows are built, so "@file" holds the place of a path
        // that exitStatus() fills in. A plain file where a folder is needed makes the command fail
        // after its arguments were accepted.
        QTest::newRow("data folder is a file") << QStringList{"--data", "@file", "wipe", "--logout"} << 1;
    }
    void exitStatus()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        test::RecordingRig rig;
        const QString file = rig.dir.filePath(QStringLiteral("plain-file"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        args.replaceInStrings(QStringLiteral("@file"), file);
        const Run run = runTool(rig, args, false);
        QCOMPARE(run.exitCode, status);
        if (status == 1)
            QVERIFY2(run.json.contains(QStringLiteral("error")), run.out.constData());
    }

    void finalize_data()
    {
        QTest::addColumn<QString>("sid");
        QTest::addColumn<bool>("made");
        QTest::newRow("a partial with its record") << kSid << true;
        QTest::newRow("no partial") << QStringLiteral("sess-unknown-1") << false;
        // The partial of kSid does exist, so this row shows that an id with a path in it is turned
        // down and not resolved to a neighbouring file.
        QTest::newRow("not a plain id") << QStringLiteral("../") + kSid << false;
    }
    void finalize()
    {
        QFETCH(QString, sid);
        QFETCH(bool, made);
        test::RecordingRig rig;
        LocalRecordingArchiver archiver(rig.context);
        // The record and the partial are made for kSid whichever id the row asks for, so the
        // failing rows can also check that an unrelated partial is left alone.
        rig.stores.sessionMetadata().saveSession(record(rig, kSid, false));
        test::await(archiver.appendChunk(kSid, QByteArray(48000, '\x11')));

        const Run run = runTool(rig, {QStringLiteral("finalize"), sid});
        QCOMPARE(run.exitCode, 0);
        const QJsonValue wav = run.json.value(QStringLiteral("wav"));
        if (!made) {
            // isNull() is false for a missing key, so the tool has to print "wav" with an explicit
            // null. Having nothing to finalize still exits with 0.
            QVERIFY2(wav.isNull(), run.out.constData());
            QVERIFY(QFile::exists(archiver.partialPath(kSid)));
            return;
        }
        const QString path = wav.toString();
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(archiver.recordingsFolder()).absoluteFilePath());
        QVERIFY2(QFileInfo(path).fileName().startsWith(QStringLiteral("Standup - ")), qPrintable(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The header carries the data size, so the file must be a 44-byte header for 48000 bytes
        // followed by exactly those bytes, 48044 in all.
        QCOMPARE(bytes.left(44), LocalRecordingArchiver::wavHeader(48000));
        QCOMPARE(bytes.mid(44), QByteArray(48000, '\x11'));
        QVERIFY(!QFile::exists(archiver.partialPath(kSid)));
    }

    // The log of a session the service confirmed is uploaded with the environment's token; one
    // whose end is not confirmed yet stays pending. Neither the token nor a signed address shows.
    void finishPendingUploadsLogs()
    {
        test::RecordingRig rig;
        // The fake now asks for this very token, which ties a successful upload to the token
        // handed over in the environment.
        rig.service.requireBearer(rig.accessToken());
        auto &storage = fake::LogStorageRoutes::install(rig.service);
        const QString waiting = QStringLiteral("sess-tool-000043");
        rig.stores.sessionMetadata().saveSession(record(rig, kSid, true));
        rig.stores.sessionMetadata().saveSession(record(rig, waiting, false));
        QByteArray written;
        for (const QString &sid : {kSid, waiting}) {
            RecordingLogService log(rig.context);
            test::await(log.startSession(sid));
            log.log(QStringLiteral("TEST"), QStringLiteral("hello from ") + sid);
            // The file is read back right away, so buffered lines must be on disk first.
            log.flush();
            QFile file(log.getLogFilePath(sid));
            QVERIFY(file.open(QIODevice::ReadOnly));
            if (sid == kSid)
                written = file.readAll();
        }

        const Run run = runTool(rig, {QStringLiteral("finish-pending")});
        // The waiting session has not been stopped either, so it is not one the pass has to
        // finish: its log counts as pending, but the exit status stays 0.
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.json.value(QStringLiteral("pendingLogs")).toInt(), 1);
        const auto uploaded = storage.log(kSid + QStringLiteral(".txt"));
        QVERIFY(uploaded);
        QCOMPARE(uploaded->body, written);
        QVERIFY(!storage.log(waiting + QStringLiteral(".txt")));
        const QByteArray printed = run.out + run.err;
        QVERIFY(!printed.contains(rig.accessToken().toUtf8()));
        QVERIFY(!printed.contains("sig="));
    }

    // A session stopped while the service was unreachable: finished when the service answers
    // (exit 0), left with exit 3 while it cannot be reached.
    void finishPendingFinishesStoppedSessions_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("service reachable") << true;
        QTest::newRow("offline") << false;
    }
    void finishPendingFinishesStoppedSessions()
    {
        QFETCH(bool, reachable);
        test::RecordingRig rig;
        auto &storage = fake::LogStorageRoutes::install(rig.service);
        SessionMetadata stopped = record(rig, kSid, false);
        stopped.endEventSent = true;
        rig.stores.sessionMetadata().saveSession(stopped);
        const QByteArray audio = test::pcm(96000, 0x5151);
        AudioFileController(rig.context.documentsRoot, {}).writeChunkFile(kSid, kSid + QStringLiteral("_1000"), audio);

        // Nothing is expected to listen on port 1, so the probe fails while the socket still
        // works. Empty audio at the service therefore means the tool did not try, not that sending
        // failed.
        const Run run = runTool(rig, {QStringLiteral("finish-pending")}, true,
                                reachable ? QString() : QStringLiteral("http://127.0.0.1:1/health"));
        QCOMPARE(run.exitCode, reachable ? 0 : 3);
        QCOMPARE(run.json.value(QStringLiteral("online")).toBool(), reachable);
        const QJsonArray expected{kSid};
        QCOMPARE(run.json.value(reachable ? QStringLiteral("finished") : QStringLiteral("left")).toArray(), expected);
        QCOMPARE(rig.stores.sessionMetadata().getSession(kSid)->endEventAckReceived, reachable);
        QCOMPARE(rig.service.uploadSocket().audio(kSid), reachable ? audio : QByteArray());
        // The log of a session finished by the pass goes up in the same run.
        QCOMPARE(storage.log(kSid + QStringLiteral(".txt")).has_value(), reachable);
        // This is 0 offline as well, because the setup writes no session log. In the reachable
        // case the log comes from the pass itself and is uploaded before the count.
        QCOMPARE(run.json.value(QStringLiteral("pendingLogs")).toInt(), 0);
    }

    // The tool's recordings are owned by the token's user, as the app's are, so that a sign-in of
    // that same user keeps them.
    void ownerIsTheTokensUser()
    {
        QTemporaryDir dir;
        // The variable is process-wide: it has to stay set until open() has finished, and is
        // removed right after so that it does not reach later tests.
        qputenv("MIREL_TOKEN_JSON", R"({"access_token":"t","user_id":"u-77","access_token_expires_at":"2099-01-01T00:00:00"})");
        tools::RecordToolSession session({dir.filePath(QStringLiteral("documents")), dir.filePath(QStringLiteral("data"))});
        test::await(session.open());
        qunsetenv("MIREL_TOKEN_JSON");
        const AccountIdentity owner = currentAccount(*session.context().appModel);
        QCOMPARE(owner.userId, std::optional<QString>(QStringLiteral("u-77")));
        // The id alone is enough for a match; the other side has no e-mail to compare.
        QVERIFY(sameAccount(owner, AccountIdentity{QStringLiteral("u-77"), std::nullopt}));
        // Nothing of the token reaches the tool's preferences file.
        QFile preferences(dir.filePath(QStringLiteral("data/preferences.ini")));
        if (preferences.open(QIODevice::ReadOnly))
            QVERIFY(!preferences.readAll().contains("u-77"));
    }

    void wipe_data()
    {
        QTest::addColumn<QStringList>("form");
        QTest::addColumn<QString>("result");
        QTest::newRow("sign-in by the owner's id") << QStringList{"--after-sign-in", test::RecordingRig::kUserId} << "kept";
        // The owner must also be recognised by e-mail, with the part before the @ in capitals.
        QTest::newRow("sign-in by the owner's e-mail") << QStringList{"--after-sign-in", "RITA@rec.example"} << "kept";
        QTest::newRow("sign-in of another account") << QStringList{"--after-sign-in", "someone@rec.example"} << "wiped";
        QTest::newRow("logout") << QStringList{"--logout"} << "wiped";
    }
    void wipe()
    {
        QFETCH(QStringList, form);
        QFETCH(QString, result);
        test::RecordingRig rig;
        LocalRecordingArchiver archiver(rig.context);
        PendingUploadSessionManager pending(rig.context, archiver);
        // The remembered owner is what the account given at sign-in is compared with, so it has to
        // be stored before the tool runs.
        pending.rememberOwner(currentAccount(*rig.model));
        rig.stores.sessionMetadata().saveSession(record(rig, kSid, false));
        // An empty folder will do, since only its existence is checked afterwards.
        const QString chunks = rig.context.documentsPath(QStringLiteral("audio_raw/") + kSid);
        QVERIFY(QDir().mkpath(chunks));
        test::await(archiver.appendChunk(kSid, QByteArray(4800, '\x22')));

        const Run run = runTool(rig, QStringList{QStringLiteral("wipe")} + form);
        // Kept and wiped both count as success; only the "wipe" value in the JSON tells them
        // apart.
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.json.value(QStringLiteral("wipe")).toString(), result);
        const bool kept = result == QLatin1String("kept");
        QCOMPARE(QFileInfo::exists(chunks), kept);
        QCOMPARE(rig.stores.sessionMetadata().getSession(kSid).has_value(), kept);
        QCOMPARE(pending.owner().has_value(), kept);
        // A wipe leaves the recording as a WAV; a kept session keeps its partial.
        QCOMPARE(QFile::exists(archiver.partialPath(kSid)), kept);
        QCOMPARE(QDir(archiver.recordingsFolder()).entryList({QStringLiteral("*.wav")}, QDir::Files).size(), kept ? 0 : 1);
    }
};

// A QCoreApplication is enough for the event loop the waits depend on, and needs no display. The
// .moc include has to follow because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestMirelRecordTool)
#include "test_mirel_record_tool.moc"
