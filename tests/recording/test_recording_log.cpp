// Session logs: the file a session writes (byte for byte, in a fixed time zone), when it reaches
// the disk, and its upload through a signed address with waits on the clock, the start-up pass
// that decides which logs are ready, and the fake's log storage.
#include "data/datasource/local/recording_log_service.h"
#include "recording/recording_rig.h"
#include "recording/write_fixtures.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "tools/fake_service/log_storage_routes.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

#include <ctime>
#include <nlohmann/json.hpp>

using namespace mirel;
using mirel::test::readAll;
using namespace std::chrono_literals;

namespace {

// 24 hexadecimal characters, like the recorder's ids.
const QString kSid = QStringLiteral("65f1a2b3c4d5e6f708192a3b");
// The character U+2550 takes three bytes in UTF-8, so this separator is 59 characters but 177
// bytes on disk. Expected texts are therefore converted with toUtf8() before they are compared
// with file content.
const QString kSep = QString(59, QChar(0x2550));
using Pairs = QList<QPair<QString, QString>>;

// Counts newline bytes, so it tells how many finished lines have reached the disk, not how many
// the service has accepted and still holds.
int lineCount(const QString &path) { return int(readAll(path).count('\n')); }

// The three-argument arg() fills all places in one pass, so a "%1" inside the message would stay
// as it is instead of being replaced again.
QString line(const QString &time, const QString &tag, const QString &message)
{
    return QStringLiteral("[%1] [%2] %3\n").arg(time, tag, message);
}

// The local time of the rig's clock start (10:00 UTC) in the zone the tests fix (UTC+05:30).
constexpr const char *kStartLocal = "2026-03-02T15:30:00.000";

// The expected opening block: six lines that all carry the same time, differing between a start
// and a resume in the second and fourth lines. The count of six matters to
// linesReachTheFileEveryFifthWrite(), whose numbers are built on it.
QByteArray header(const QString &time, bool resumed, const QString &sid = kSid)
{
    const QString tag = QStringLiteral("SESSION");
    QString out = line(time, tag, kSep);
    out += line(time, tag, resumed ? QStringLiteral("Pending Upload Log Resumed") : QStringLiteral("Recording Log Started"));
    out += line(time, tag, QStringLiteral("Session ID: ") + sid);
    out += line(time, tag, (resumed ? QStringLiteral("Resume Time: ") : QStringLiteral("Start Time: ")) + time);
    out += line(time, tag, QStringLiteral("Platform: macos"));
    out += line(time, tag, kSep);
    return out.toUtf8();
}

// Runs a task on the event loop without waiting for it, so the test can move the clock.
template <typename T>
void launch(QCoro::Task<T> task, std::optional<T> &out)
{
    // The task and the target are parameters, not captures: the lambda object dies at the end of
    // this statement, while parameters live in the coroutine's frame until it finishes. The target
    // is held by reference, so the caller's optional must outlive the task; it stays empty until
    // the result is there.
    [](QCoro::Task<T> t, std::optional<T> &o) -> QCoro::Task<> { o = co_await std::move(t); }(std::move(task), out);
}

// One test's surroundings: the recording rig plus the log routes installed on its fake service.
// The rig must be declared before storage, because storage is initialised from rig.service and
// members are built in declaration order.
struct LogRig {
    test::RecordingRig rig;
    fake::LogStorageRoutes &storage = fake::LogStorageRoutes::install(rig.service);

    // The box that remembers which logs still need sending: the key is the session id, the value
    // the path of its file.
    box::ValueBox pending() { return box::ValueBox(rig.stores.boxStore().box(QStringLiteral("pending_log_uploads"))); }
    QString logPath(const QString &sid = kSid) const
    {
        return QDir(rig.documentsDir()).filePath(QStringLiteral("recording_logs/") + sid + QStringLiteral(".txt"));
    }
    // Sets up what an earlier run would have left behind, a file and its pending entry, without
    // going through the service. If the file cannot be opened, QVERIFY records the failure and
    // returns from this helper before the entry is put.
    void writeLog(const QString &sid, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(logPath(sid)).absolutePath());
        QFile f(logPath(sid));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        pending().put(sid, QCborValue(logPath(sid)));
    }
    // Matches the path by prefix, so one call counts the requests for all logs under a folder. The
    // comparison yields 0 or 1, which is added to n. Requests answered with an error count too,
    // which is what the retry tests rely on.
    int requests(const QByteArray &method, const QString &pathPrefix) const
    {
        int n = 0;
        for (const auto &r : rig.service.requests())
            n += r.method == method && r.path.startsWith(pathPrefix);
        return n;
    }
    int signedUrlGets() const { return requests("GET", QStringLiteral("/audio/signed-url")); }
    int logPuts() const { return requests("PUT", QStringLiteral("/storage/logs/")); }
};

// A bare HTTP request that bypasses the app's own client, for trying the fake's routes directly.
// An error status such as 403 also finishes the reply, so its code and body are returned like
// those of a success.
QByteArray httpCall(const QByteArray &verb, const QUrl &url, const QByteArray &body = {}, int *status = nullptr)
{
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = network.sendCustomRequest(request, verb, body);
    // qWaitFor keeps the event loop running, which the network classes need to make progress.
    // After five seconds without a finished reply the result is empty and *status keeps its former
    // value, so callers check the status as well.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000))
        return {};
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray out = reply->readAll();
    reply->deleteLater();
    return out;
}

} // namespace

// Each test builds its own LogRig, so no files, entries or recorded requests pass from one to the
// next. What they share is the time zone set in initTestCase(), which Qt Test runs before the
// others. A slot ending in _data supplies the rows for the test of the same name.
class TestRecordingLog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A fixed zone with a half-hour offset, so the lines' local time is known to the byte.
        qputenv("TZ", "XST-5:30");
        // Makes the C library read TZ again; without it a zone loaded earlier could stay in use.
        // The sign in a POSIX zone string is reversed: "XST-5:30" lies 5 h 30 min east of UTC, so
        // 10:00 UTC is printed as 15:30.
        tzset();
    }

    // A whole session: header, lines, footer; what reaches the storage is the file, byte for byte.
    void sessionLogUploadedByteForByte()
    {
        LogRig r;
        RecordingLogService log(r.rig.context);
        test::await(log.startSession(kSid));
        QVERIFY(log.isActive());
        // The entry exists from the start of the session, not from its end, so a run that breaks
        // off still leaves a log the start-up pass can find.
        QCOMPARE(r.pending().getText(kSid).value_or(QString()), r.logPath());

        // The steps add up to a whole number of seconds: 1.234 s gives 15:30:01.234, 123 s more
        // gives 15:32:04.234, and the last 0.766 s gives 15:32:05.000. That is 125 s in all, which
        // the footer must print as "2m 5s".
        r.rig.clock.advance(1234ms);
        log.log(QStringLiteral("RECORD"), QStringLiteral("Recording started ✓"));
        r.rig.clock.advance(123s);
        log.logData(QStringLiteral("RESUME"), QStringLiteral("Session info"),
                    {{QStringLiteral("sessionId"), kSid},
                     {QStringLiteral("chunksStoredCount"), QStringLiteral("3")},
                     {QStringLiteral("endEventSent"), QStringLiteral("false")}});
        r.rig.clock.advance(766ms); // 125 s after the start
        // endSession() covers the footer, the last write and the upload, so the storage can be
        // checked as soon as it returns. The clock stands still here, so the upload has to succeed
        // without a retry pause.
        test::await(log.endSession());
        QVERIFY(!log.isActive());

        const QString end = QStringLiteral("2026-03-02T15:32:05.000");
        QByteArray expected = header(QString::fromLatin1(kStartLocal), false);
        expected += line(QStringLiteral("2026-03-02T15:30:01.234"), QStringLiteral("RECORD"),
                         QStringLiteral("Recording started ✓"))
                        .toUtf8();
        expected += line(QStringLiteral("2026-03-02T15:32:04.234"), QStringLiteral("RESUME"),
                         QStringLiteral("Session info | sessionId=%1, chunksStoredCount=3, endEventSent=false").arg(kSid))
                        .toUtf8();
        // The five footer lines share the end time, just as the header lines share the start time.
        for (const QString &m : {kSep, QStringLiteral("Recording Log Ended"), QStringLiteral("End Time: ") + end,
                                 QStringLiteral("Total Duration: 2m 5s"), kSep})
            expected += line(end, QStringLiteral("SESSION"), m).toUtf8();

        const auto stored = r.storage.log(kSid + QStringLiteral(".txt"));
        QVERIFY(stored);
        QCOMPARE(stored->body, expected);
        // Uploaded: the entry and the file are gone.
        QVERIFY(!QFile::exists(r.logPath()));
        QVERIFY(!r.pending().raw().containsKey(kSid));
    }

    void logDataJoinsPairsInTheGivenOrder_data()
    {
        // The edge cases are an empty list, which still leaves the " | " after the message, and an
        // empty value, which still prints its key and equals sign.
        QTest::addColumn<Pairs>("data");
        QTest::addColumn<QString>("message");
        QTest::newRow("no data") << Pairs{} << "Tick | ";
        QTest::newRow("one pair") << Pairs{{"bytes", "96000"}} << "Tick | bytes=96000";
        QTest::newRow("order kept, not sorted")
            << Pairs{{"z", "1"}, {"a", "2"}, {"m", ""}} << "Tick | z=1, a=2, m=";
    }
    void logDataJoinsPairsInTheGivenOrder()
    {
        QFETCH(Pairs, data);
        QFETCH(QString, message);
        LogRig r;
        {
            // Seven lines are written here: the header's six and this one. The first five go out
            // by count, so the last two reach the file through the destructor, which is why the
            // file is read after the inner scope.
            RecordingLogService log(r.rig.context);
            test::await(log.startSession(kSid));
            log.logData(QStringLiteral("CHUNK"), QStringLiteral("Tick"), data);
        } // going away writes out what is held, without a footer
        const QByteArray content = readAll(r.logPath());
        QVERIFY(content.startsWith(header(QString::fromLatin1(kStartLocal), false)));
        // Cutting off the header by its length is valid because the check above has shown that the
        // file begins with exactly those bytes.
        QCOMPARE(content.mid(header(QString::fromLatin1(kStartLocal), false).size()),
                 line(QString::fromLatin1(kStartLocal), QStringLiteral("CHUNK"), message).toUtf8());
    }

    // Every fifth line since the last flush reaches the file; the rest waits for flush().
    void linesReachTheFileEveryFifthWrite()
    {
        LogRig r;
        RecordingLogService log(r.rig.context);
        test::await(log.startSession(kSid));
        // Six header lines were written: the fifth triggered a write of all five, and the sixth
        // starts the next group.
        QCOMPARE(lineCount(r.logPath()), 5); // the header's sixth line is held
        // One held header line plus these three makes four, one short of a write, so the file
        // still has five lines.
        for (int i = 1; i <= 3; ++i)
            log.log(QStringLiteral("CHUNK"), QStringLiteral("line %1").arg(i));
        QCOMPARE(lineCount(r.logPath()), 5);
        log.log(QStringLiteral("CHUNK"), QStringLiteral("line 4")); // fifth since the flush
        QCOMPARE(lineCount(r.logPath()), 10);
        log.log(QStringLiteral("STOP"), QStringLiteral("paused"));
        QCOMPARE(lineCount(r.logPath()), 10);
        // The eleventh line is alone in its group, so no write by count is due; flush() writes it
        // regardless of the count.
        log.flush();
        QCOMPARE(lineCount(r.logPath()), 11);
        // The count starts again after flush(): four more stay held.
        for (int i = 0; i < 4; ++i)
            log.log(QStringLiteral("CHUNK"), QStringLiteral("more"));
        QCOMPARE(lineCount(r.logPath()), 11);
    }

    // A refused write (a full disk) loses no line: what was held is written, in order, once the
    // file takes writes again; the recording's caller never sees the failure.
    void refusedWritesKeepTheLinesForTheNextFlush()
    {
        LogRig r;
        bool full = false;
        // The gate is asked before a write: a text refuses it with that reason, nullopt lets it
        // through. Because it refuses the log file's site alone, the pending box is untouched. The
        // flag is captured by reference, so the test can fill and free the disk while the service
        // lives.
        r.rig.context.writeGate = [&full](WriteSite site, qint64) -> std::optional<QString> {
            if (full && site == WriteSite::logFile)
                return QStringLiteral("disk full");
            return std::nullopt;
        };
        RecordingLogService log(r.rig.context);
        test::await(log.startSession(kSid));
        // Writes out the header's held sixth line, so that "before" is the whole header and the
        // seven lines below are all that may follow it.
        log.flush();
        const QByteArray before = readAll(r.logPath());
        full = true;
        test::LogCapture console;
        // Seven lines pass the limit of five, so refusals happen both on a write by count and on
        // the explicit flush(). Neither may drop lines, and the later success must not write any
        // of them twice.
        for (int i = 1; i <= 7; ++i)
            log.log(QStringLiteral("CHUNK"), QStringLiteral("line %1").arg(i));
        log.flush();
        QCOMPARE(readAll(r.logPath()), before);
        QVERIFY(console.all().contains(QStringLiteral("[RecordingLog] Error writing log: disk full")));
        full = false;
        log.flush();
        QByteArray expected = before;
        for (int i = 1; i <= 7; ++i)
            expected += line(QString::fromLatin1(kStartLocal), QStringLiteral("CHUNK"), QStringLiteral("line %1").arg(i)).toUtf8();
        QCOMPARE(readAll(r.logPath()), expected);
    }

    void resumeContinuesTheSameFile()
    {
        LogRig r;
        {
            // The first service goes away without endSession(), as when the app is closed during a
            // recording: its lines are written, but there is no footer and the pending entry
            // stays.
            RecordingLogService first(r.rig.context);
            test::await(first.startSession(kSid));
            first.log(QStringLiteral("RECORD"), QStringLiteral("before the restart"));
        }
        r.rig.clock.advance(60s);
        RecordingLogService second(r.rig.context);
        test::await(second.resumeSession(kSid));
        second.flush();
        const QByteArray content = readAll(r.logPath());
        const QByteArray first = header(QString::fromLatin1(kStartLocal), false)
            + line(QString::fromLatin1(kStartLocal), QStringLiteral("RECORD"), QStringLiteral("before the restart")).toUtf8();
        // The second header is appended after the old lines instead of replacing them, and carries
        // the resume time, one minute after the start.
        QCOMPARE(content, first + header(QStringLiteral("2026-03-02T15:31:00.000"), true));
        // Resuming keeps the single entry for this session id rather than adding another.
        QCOMPARE(r.pending().raw().keys(), QStringList{kSid});
    }

    // Before a start, and after a refused one, lines reach the console only.
    void withoutASessionNothingReachesTheDisk_data()
    {
        QTest::addColumn<QString>("sid");
        // An empty id stands for not calling startSession() at all. The other two rows are refused
        // for their content and for their length of 65 characters.
        QTest::newRow("never started") << QString();
        QTest::newRow("id that would leave the folder") << QStringLiteral("../escape");
        QTest::newRow("id too long") << QString(65, QLatin1Char('a'));
    }
    void withoutASessionNothingReachesTheDisk()
    {
        QFETCH(QString, sid);
        LogRig r;
        test::LogCapture console;
        RecordingLogService log(r.rig.context);
        if (!sid.isEmpty())
            test::await(log.startSession(sid));
        // A refused start does not throw to the caller: the service just stays inactive, and the
        // reason goes to the console, as the last check shows.
        QVERIFY(!log.isActive());
        log.log(QStringLiteral("RECORD"), QStringLiteral("hello"));
        log.flush();
        QVERIFY(console.lines().contains(QStringLiteral("[RECORD] hello")));
        // The folder itself must be absent, so the id has to be checked before any directory is
        // made.
        QVERIFY(!QDir(r.rig.documentsDir()).exists(QStringLiteral("recording_logs")));
        QCOMPARE(r.pending().raw().count(), 0);
        if (!sid.isEmpty())
            QVERIFY(console.all().contains(QStringLiteral("[RecordingLog] Error starting session: ")));
    }

    // A failed attempt n waits 2n seconds on the clock; the third failure gives up at once.
    // Whatever happens, the console never shows the token or the signed address.
    void uploadRetriesWaitOnTheClock_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<int>("failures");
        for (const char *phase : {"GET", "PUT"})
            for (int failures = 1; failures <= 3; ++failures)
                QTest::addRow("%s fails %d time(s)", phase, failures) << QString::fromLatin1(phase) << failures;
    }
    void uploadRetriesWaitOnTheClock()
    {
        QFETCH(QString, phase);
        QFETCH(int, failures);
        LogRig r;
        r.rig.service.requireBearer(r.rig.accessToken());
        test::LogCapture console;
        const QByteArray content = header(QString::fromLatin1(kStartLocal), false);
        r.writeLog(kSid, content);
        const bool get = phase == QLatin1String("GET");
        fake::Answer failing = fake::Answer::failure(503);
        // The failure is given a limited number of times, after which the fake's normal routes
        // answer again. With one or two failures the upload can therefore still succeed.
        failing.times = failures;
        r.rig.service.on(phase.toLatin1(),
                         get ? QStringLiteral("/audio/signed-url") : QString(QStringLiteral("/storage/logs/") + kSid + ".txt"),
                         failing);
        // Attempts are counted at the phase that fails, so the same loop serves both the request
        // for the address and the upload itself.
        const auto attempts = [&] { return get ? r.signedUrlGets() : r.logPuts(); };

        // No timer may be running beforehand, because the loop below takes a count of one to mean
        // the retry pause.
        QCOMPARE(r.rig.clock.activeTimers(), 0);
        RecordingLogService log(r.rig.context);
        std::optional<bool> uploaded;
        launch(log.uploadLogFile(kSid), uploaded);
        // At most two pauses are expected, since the third failure ends the upload. For failures =
        // 3 the loop sees pauses of 2 s and 4 s and then leaves the third attempt to fail.
        for (int failed = 1; failed <= std::min(failures, 2); ++failed) {
            QTRY_COMPARE(attempts(), failed);
            QTRY_COMPARE(r.rig.clock.activeTimers(), 1); // the wait after the failure
            // Stops one millisecond short of the pause, at 1999 ms and then 3999 ms, so the length
            // is checked from both sides: no new attempt yet, and one after the last millisecond.
            r.rig.clock.advance(std::chrono::milliseconds(2000 * failed - 1));
            // Real time, not the rig's clock: it gives an attempt sent too early the chance to
            // arrive and be counted.
            QTest::qWait(30);
            QCOMPARE(attempts(), failed);
            r.rig.clock.advance(1ms);
            QTRY_COMPARE(attempts(), failed + 1);
        }
        QTRY_VERIFY(uploaded.has_value());
        QCOMPARE(r.rig.clock.activeTimers(), 0); // nothing waits after the last attempt
        if (failures == 3) {
            QVERIFY(!*uploaded);
            QCOMPARE(attempts(), 3);
            // When the address request fails nothing can be uploaded, so no PUT is seen at all;
            // when the PUT fails there are exactly three.
            QCOMPARE(r.logPuts(), get ? 0 : 3);
            QCOMPARE(readAll(r.logPath()), content); // kept for the next start
            QVERIFY(r.pending().raw().containsKey(kSid));
        } else {
            QVERIFY(*uploaded);
            QCOMPARE(r.storage.log(kSid + ".txt")->body, content);
            QVERIFY(!QFile::exists(r.logPath()));
            QVERIFY(!r.pending().raw().containsKey(kSid));
        }
        const QString printed = console.all();
        // Shows first that the service did print something; otherwise the three checks below would
        // pass on an empty console.
        QVERIFY(printed.contains(QStringLiteral("[RecordingLog] ")));
        QVERIFY(!printed.contains(r.rig.accessToken()));
        QVERIFY(!printed.contains(QStringLiteral("sig=")));
        QVERIFY(!printed.contains(QStringLiteral("/storage/logs")));
    }

    // The service gone while a retry waits (its window closed): the pause ends and nothing more
    // is asked; the log stays for the next start.
    void serviceGoneDuringARetryPause()
    {
        LogRig r;
        r.rig.service.requireBearer(r.rig.accessToken());
        r.writeLog(kSid, header(QString::fromLatin1(kStartLocal), false));
        r.rig.service.on("GET", QStringLiteral("/audio/signed-url"), fake::Answer::failure(503));
        auto log = std::make_unique<RecordingLogService>(r.rig.context);
        std::optional<bool> uploaded;
        launch(log->uploadLogFile(kSid), uploaded);
        QTRY_COMPARE(r.signedUrlGets(), 1);
        // The pause must have begun before the service is destroyed, or the test would meet a
        // request in flight instead of a waiting retry.
        QTRY_COMPARE(r.rig.clock.activeTimers(), 1);
        log.reset();
        // Well past the first pause of 2 s, so a retry that outlived the service would be due by
        // now.
        r.rig.clock.advance(std::chrono::seconds(10));
        // The task has to end with a result of false even though its service is gone; a caller
        // awaiting it must not be left hanging.
        QTRY_VERIFY(uploaded.has_value());
        QVERIFY(!*uploaded);
        QTest::qWait(50);
        QCOMPARE(r.signedUrlGets(), 1);
        QVERIFY(r.pending().raw().containsKey(kSid));
    }

    // The signed-address request carries the bearer; the upload carries only the text.
    void uploadRequestsCarryTheRightHeaders()
    {
        LogRig r;
        r.rig.service.requireBearer(r.rig.accessToken());
        r.writeLog(kSid, "hello\n");
        RecordingLogService log(r.rig.context);
        QVERIFY(test::await(log.uploadLogFile(kSid)));

        const auto gets = r.rig.service.requestsTo("GET", QStringLiteral("/audio/signed-url"));
        QCOMPARE(gets.size(), 1);
        QCOMPARE(gets[0].query.queryItemValue(QStringLiteral("id")), kSid);
        // The bearer belongs to this request alone. The address it returns carries its own
        // signature, so the PUT must not pass the user's token on to the storage.
        QCOMPARE(gets[0].header("Authorization"), "Bearer " + r.rig.accessToken().toUtf8());
        QCOMPARE(gets[0].header("accept"), QByteArray("application/json"));
        const auto puts = r.rig.service.requestsTo("PUT", QStringLiteral("/storage/logs/") + kSid + ".txt");
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts[0].header("Content-Type"), QByteArray("text/plain"));
        QVERIFY(puts[0].header("Authorization").isEmpty());
        QCOMPARE(puts[0].body, QByteArray("hello\n"));
        QVERIFY(!r.storage.log(kSid + ".txt")->authorization);
    }

    void expiredTokenIsRefreshedBeforeAsking()
    {
        LogRig r;
        // The expiry lies far before the rig's clock in 2026, so the token counts as expired from
        // the start.
        r.rig.setToken(QStringLiteral("stale-token"), QStringLiteral("2001-01-01T00:00:00"));
        r.rig.service.requireBearer(QStringLiteral("stale-token"));
        r.rig.service.enableRefresh(QStringLiteral("rec-refresh-token"), false);
        r.writeLog(kSid, "x\n");
        RecordingLogService log(r.rig.context);
        QVERIFY(test::await(log.uploadLogFile(kSid)));
        QCOMPARE(r.rig.service.refreshCount(), 1);
        // The very first address request already bears the new token, which shows that the refresh
        // comes from the expiry time and not from an answer that rejected the old token.
        QCOMPARE(r.rig.service.requestsTo("GET", QStringLiteral("/audio/signed-url"))[0].header("Authorization"),
                 QByteArray("Bearer access-1"));
    }

    // Addresses the log must not be sent to: each attempt is refused, nothing is uploaded, and
    // the address is not printed.
    void unsafeUploadAddressIsRefused_data()
    {
        // Each row breaks a different rule; the second uses the local host, so it must fail for
        // its scheme and not for its host. All three contain the same marker text, which lets one
        // check prove that no part of the address was printed.
        QTest::addColumn<QString>("address");
        QTest::newRow("plain http to another host") << "http://storage.example.net/logs/x.txt?sig=s3cr3tsig";
        QTest::newRow("another scheme") << "ftp://127.0.0.1/logs/x.txt?sig=s3cr3tsig";
        QTest::newRow("not an address") << "::s3cr3tsig";
    }
    void unsafeUploadAddressIsRefused()
    {
        QFETCH(QString, address);
        LogRig r;
        test::LogCapture console;
        r.rig.service.on("GET", QStringLiteral("/audio/signed-url"),
                         fake::Answer::json(QByteArray::fromStdString(nlohmann::json{{"upload_url", address.toStdString()}}.dump())));
        r.writeLog(kSid, "x\n");
        RecordingLogService log(r.rig.context);
        std::optional<bool> uploaded;
        launch(log.uploadLogFile(kSid), uploaded);
        // A refused address counts as a failed attempt and follows the same pauses, 2 s and then 4
        // s. The address is asked for anew each time, hence three GETs and no PUT.
        for (int failed = 1; failed <= 2; ++failed) {
            QTRY_COMPARE(r.rig.clock.activeTimers(), 1);
            r.rig.clock.advance(std::chrono::milliseconds(2000 * failed));
        }
        QTRY_VERIFY(uploaded.has_value());
        QVERIFY(!*uploaded);
        QCOMPARE(r.signedUrlGets(), 3);
        QCOMPARE(r.logPuts(), 0);
        QVERIFY(QFile::exists(r.logPath()));
        QVERIFY(console.all().contains(QStringLiteral("refused")));
        QVERIFY(!console.all().contains(QStringLiteral("s3cr3tsig")));
    }

    // Which pending logs the start-up pass sends: not while the session's chunks are queued or
    // its record waits for the service's confirmation; a missing file only loses its entry.
    void startupPassSendsTheLogsThatAreReady_data()
    {
        // The two conditions are independent: queued chunks hold the log back even if the record
        // is confirmed, and an unconfirmed record holds it back even without chunks. Having no
        // record at all does not hold it back.
        QTest::addColumn<bool>("queuedChunks");
        QTest::addColumn<QString>("record"); // "none", "unconfirmed", "confirmed"
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("uploaded");
        QTest::addColumn<bool>("entryKept");
        QTest::newRow("no record") << false << "none" << true << true << false;
        QTest::newRow("record confirmed") << false << "confirmed" << true << true << false;
        QTest::newRow("record not confirmed (stopped session)") << false << "unconfirmed" << true << false << true;
        QTest::newRow("chunks still queued") << true << "none" << true << false << true;
        QTest::newRow("chunks queued, record confirmed") << true << "confirmed" << true << false << true;
        QTest::newRow("file missing: entry removed, nothing sent") << false << "none" << false << false << false;
    }
    void startupPassSendsTheLogsThatAreReady()
    {
        QFETCH(bool, queuedChunks);
        QFETCH(QString, record);
        QFETCH(bool, fileExists);
        QFETCH(bool, uploaded);
        QFETCH(bool, entryKept);
        LogRig r;
        if (fileExists)
            r.writeLog(kSid, "log\n");
        else
            r.pending().put(kSid, QCborValue(r.logPath()));
        // Another session's log, ready, sent in any case: one session's rule does not stop the pass.
        const QString other = QStringLiteral("0000aaaa0000aaaa0000aaaa");
        r.writeLog(other, "other\n");
        if (queuedChunks)
            r.rig.stores.uploadQueue().box().put(
                kSid + "_1", ChunkMetadata(kSid + "_1", kSid, QStringLiteral("/tmp/c1"), 10, r.rig.clock.now()));
        if (record != QLatin1String("none"))
            r.rig.stores.sessionMetadata().saveSession(SessionMetadata(kSid, QStringLiteral("Standup"), r.rig.clock.now(),
                                                                       3, true, record == QLatin1String("confirmed")));

        // Called without a service object: the pass works from the context and the stored entries
        // alone, as there is no session at start-up.
        test::await(RecordingLogService::uploadPendingLogs(r.rig.context));

        QCOMPARE(r.storage.log(kSid + ".txt").has_value(), uploaded);
        QCOMPARE(r.pending().raw().containsKey(kSid), entryKept);
        // The file is left in one case, when it was there and was not sent. A sent file is
        // deleted, and a missing one must not be created.
        QCOMPARE(QFile::exists(r.logPath()), fileExists && !uploaded);
        QVERIFY(r.storage.log(other + ".txt"));
        // Only the other session's request, unless this one was sent.
        QCOMPARE(r.signedUrlGets(), uploaded ? 2 : 1);
    }

    // Two triggers at once (start-up, and the pending sessions just finished): one pass runs, the
    // second joins it, each log goes once, and a log that became ready during the pass goes too.
    void overlappingPassesSendEachLogOnce_data()
    {
        QTest::addColumn<bool>("readyMeanwhile"); // a log skipped by the pass becomes ready
        QTest::newRow("the same log at once") << false;
        QTest::newRow("a log ready meanwhile") << true;
    }
    void overlappingPassesSendEachLogOnce()
    {
        QFETCH(bool, readyMeanwhile);
        LogRig r;
        const QString early = QStringLiteral("0000bbbb0000bbbb0000bbbb"); // first in key order
        // Saves the same session again with another confirmation state, which is how a log turns
        // from held back to ready.
        const auto record = [&r, &early](bool confirmed) {
            r.rig.stores.sessionMetadata().saveSession(
                SessionMetadata(early, QStringLiteral("Standup"), r.rig.clock.now(), 3, true, confirmed));
        };
        if (readyMeanwhile) {
            r.writeLog(early, "early\n");
            record(false);
        }
        r.writeLog(kSid, "ready\n");
        // The task is not awaited yet: it runs up to its first suspension and returns here, so the
        // next lines act while the pass is under way.
        auto first = RecordingLogService::uploadPendingLogs(r.rig.context); // now sending kSid's
        // The running pass has already gone by this entry, the first in key order, and skipped it
        // as unconfirmed. It can be sent only if the box is looked at again.
        if (readyMeanwhile)
            record(true);
        auto second = RecordingLogService::uploadPendingLogs(r.rig.context);
        // The second call is awaited first to show that it finishes by itself and does not depend
        // on the caller awaiting the first.
        test::await(std::move(second));
        test::await(std::move(first));

        const int logs = readyMeanwhile ? 2 : 1;
        // One PUT per log: two passes side by side would have sent the log of kSid twice.
        QCOMPARE(r.logPuts(), logs);
        QCOMPARE(r.signedUrlGets(), logs);
        QVERIFY(r.storage.log(kSid + ".txt"));
        QCOMPARE(r.storage.log(early + ".txt").has_value(), readyMeanwhile);
        QCOMPARE(r.pending().raw().count(), 0);
        // The context must let go of the finished pass, or a later trigger would join a pass that
        // no longer runs.
        QVERIFY(!r.rig.context.logUploadPass);
    }

    void clearAllLogsEmptiesTheBoxAndTheFolder()
    {
        LogRig r;
        r.writeLog(kSid, "a\n");
        r.writeLog(QStringLiteral("0000aaaa0000aaaa0000aaaa"), "b\n");
        test::await(RecordingLogService::clearAllLogs(r.rig.context));
        QCOMPARE(r.pending().raw().count(), 0);
        QVERIFY(!QDir(r.rig.documentsDir()).exists(QStringLiteral("recording_logs")));

        // A box that cannot be emptied is reported to the caller; the folder goes all the same.
        r.writeLog(kSid, "a\n");
        r.rig.stores.close();
        QVERIFY_THROWS_EXCEPTION(std::exception, test::await(RecordingLogService::clearAllLogs(r.rig.context)));
        QVERIFY(!QDir(r.rig.documentsDir()).exists(QStringLiteral("recording_logs")));
    }

    void initializeStorageReportsAndNeverFails()
    {
        LogRig r;
        r.writeLog(kSid, "a\n");
        {
            // The scope ends this capture before the next one starts, so the error looked for
            // later comes from the calls after the close.
            test::LogCapture console;
            test::await(RecordingLogService::initializeStorage(r.rig.context));
            QVERIFY(console.lines().contains(QStringLiteral("[RecordingLog] Storage initialized (1 pending uploads)")));
        }
        r.rig.stores.close();
        test::LogCapture console;
        test::await(RecordingLogService::initializeStorage(r.rig.context));
        // With the stores closed this must also return normally, and it sends nothing, as the
        // count of requests shows.
        test::await(RecordingLogService::uploadPendingLogs(r.rig.context));
        QVERIFY(console.all().contains(QStringLiteral("[RecordingLog] Error initializing storage: ")));
        QCOMPARE(r.signedUrlGets(), 0);
    }

    // The fake's own routes, as tools outside the process use them.
    void fakeStorageRoutes()
    {
        LogRig r;
        const QUrl base = r.rig.service.baseUrl();
        int status = 0;
        const QByteArray answer = httpCall("GET", base.resolved(QUrl(QStringLiteral("/audio/signed-url?id=") + kSid)), {}, &status);
        QCOMPARE(status, 200);
        const QString address = QString::fromStdString(nlohmann::json::parse(answer.toStdString())["upload_url"].get<std::string>());
        QVERIFY(address.startsWith(base.toString() + QStringLiteral("/storage/logs/") + kSid + QStringLiteral(".txt?sig=")));

        QUrl forged(address);
        // Path and host stay the same and just the signature changes, so the 403 is due to the
        // signature alone.
        forged.setQuery(QStringLiteral("sig=forged"));
        httpCall("PUT", forged, "no", &status);
        QCOMPARE(status, 403);
        httpCall("PUT", QUrl(address), "text body", &status);
        QCOMPARE(status, 200);

        const auto stored = nlohmann::json::parse(
            httpCall("GET", base.resolved(QUrl(QStringLiteral("/_fake/storage/logs/") + kSid + ".txt"))).toStdString());
        QCOMPARE(stored["text"].get<std::string>(), std::string("text body"));
        // The refused PUT left no trace: the count is 1 and the text is that of the second call.
        QCOMPARE(stored["puts"].get<int>(), 1);
        // An unknown name is answered with 404 rather than an empty log, so a tool can tell "never
        // uploaded" from "uploaded empty".
        httpCall("GET", base.resolved(QUrl(QStringLiteral("/_fake/storage/logs/none.txt"))), {}, &status);
        QCOMPARE(status, 404);

        // Offline: the health route drops the connection, so the online check fails.
        httpCall("POST", base.resolved(QUrl(QStringLiteral("/_fake/online"))), R"({"online":false})", &status);
        QCOMPARE(status, 200);
        QVERIFY(!r.storage.isOnline());
        // The switch is checked on both sides: the fake's own state above, and here what the app's
        // connectivity check makes of the dropped connection.
        QVERIFY(!test::await(r.rig.context.connectivity->checkOnline()));
        httpCall("POST", base.resolved(QUrl(QStringLiteral("/_fake/online"))), R"({"online":true})", &status);
        QVERIFY(test::await(r.rig.context.connectivity->checkOnline()));
    }
};

// Provides a main() with a QCoreApplication, whose event loop the timers and network need, without
// requiring a display. The .moc include below is needed because a Q_OBJECT class is defined in
// this .cpp file.
QTEST_GUILESS_MAIN(TestRecordingLog)
#include "test_recording_log.moc"
