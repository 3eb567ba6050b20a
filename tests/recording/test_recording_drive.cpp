// mirel-drive's voice-note-transcript and audio-upload holders against the fake service in this
// process: every notification printed as a state line; the tool ends once the work is done.
#include "tools/fake_service/demo_routes.h"
#include "tools/fake_service/fake_service.h"
#include "tools/fake_service/upload_socket.h"

#include <nlohmann/json.hpp>

#include <QProcess>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>

using namespace mirel;
using fake::Answer;

namespace {

// Runs the tool as a separate process against the given service and returns its standard output,
// one parsed JSON value per line. The status stays -1 when the tool has not finished within 30
// seconds, so a caller comparing it with 0 fails.
QList<nlohmann::ordered_json> drive(const fake::FakeService &service, const QStringList &args, int *status)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tool prints local times, and transcript() expects 10:01:00Z to come out as "10:01 AM".
    // With the machine's own zone that check would depend on where it runs.
    env.insert("TZ", "UTC");
    env.insert("MIREL_API_ROOT", service.baseUrl().toString());
    env.insert("MIREL_TOKEN_JSON",
               "{\"access_token\":\"demo-access-token\",\"access_token_expires_at\":\"2099-01-01T00:00:00\"}");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MIREL_DRIVE_TOOL), args);
    QList<nlohmann::ordered_json> lines;
    *status = -1;
    // The wait has to keep this process's event loop turning, because the fake service answers the
    // tool from here. A blocking waitForFinished() in its place would leave the tool's requests
    // unanswered.
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 30000)) {
        p.kill();
        p.waitForFinished();
        return lines;
    }
    *status = p.exitCode();
    // Output ending in a newline splits into a last empty piece, which is skipped. Any other line
    // must be valid JSON, since parse() throws on anything else.
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            lines << nlohmann::ordered_json::parse(line.toStdString());
    return lines;
}

// Joins the lines back into text for the QVERIFY2 messages, so a failed check shows the whole run.
QString dump(const QList<nlohmann::ordered_json> &lines)
{
    QStringList out;
    for (const auto &l : lines)
        out << QString::fromStdString(l.dump());
    return out.join('\n');
}

} // namespace

// Each slot starts its own service, so answers and recorded requests never carry over from one
// test to the next.
class RecordingDriveTest : public QObject {
    Q_OBJECT
private slots:
    // The first end request is answered without a meeting id and the next one with m-9, so the
    // tool has to ask again before it can fetch a transcript. The transcript in turn is first
    // processing, then completed.
    void transcript()
    {
        fake::FakeService service;
        QVERIFY(service.start());
        Answer noId = Answer::json("{\"success\": true, \"meeting_id\": null}");
        noId.times = 1;
        service.on("POST", "/audio/end", noId);
        service.on("POST", "/audio/end", Answer::json("{\"success\": true, \"meeting_id\": \"m-9\"}"));
        Answer processing = Answer::json(
            "{\"segments\": [{\"text\": \"Hello\", \"timestamp\": \"2026-03-02T10:00:00Z\"}], \"insights_status\": \"processing\"}");
        processing.times = 1;
        service.on("GET", "/meetings/m-9/transcripts/temporary", processing);
        // In these braces a list made only of pairs that start with a string becomes an object,
        // and other lists become arrays. So "segments" is an array of two objects, while the
        // outermost list is an object.
        const nlohmann::ordered_json completed{
            {"segments", {{{"text", "Hello"}, {"timestamp", "2026-03-02T10:00:00Z"}},
                          {{"text", "Bye"}, {"timestamp", "2026-03-02T10:01:00Z"}}}},
            {"insights_status", "completed"}};
        service.on("GET", "/meetings/m-9/transcripts/temporary", Answer::json(QByteArray::fromStdString(completed.dump())));
        int status = 0;
        const auto lines = drive(service,
                                 {"voice-note-transcript", "--with",
                                  "{\"sessionId\": \"6650f0c1aa00bb11cc22dd33\", \"title\": \"Standup\", \"notes\": \"\"}"},
                                 &status);
        QCOMPARE(status, 0);
        QVERIFY2(lines.size() >= 3, qPrintable(dump(lines)));
        QCOMPARE(lines.first()["state"], "VoiceNoteTranscriptViewModel");
        QVERIFY(lines.first()["meetingId"].is_null());
        // The banner may show on any line, as the number of notifications before completion is not
        // fixed.
        bool sawBanner = false;
        for (const auto &l : lines)
            sawBanner = sawBanner || l["banner"] == "neutral";
        QVERIFY2(sawBanner, qPrintable(dump(lines)));
        QCOMPARE(lines.last()["meetingId"], "m-9");
        QCOMPARE(lines.last()["status"], "completed");
        QCOMPARE(lines.last()["segments"].size(), 2u);
        QCOMPARE(lines.last()["segments"][1]["time"], "10:01 AM");
        // Exactly two: the null id caused one more request, and m-9 ended the asking.
        QCOMPARE(service.requestsTo("POST", "/audio/end").size(), 2);
        // The notes passed in are empty, and the request body must then leave the key out
        // altogether.
        QVERIFY(!nlohmann::ordered_json::parse(service.requestsTo("POST", "/audio/end").first().body.toStdString())
                     .contains("note"));
    }

    // The demo service plays a processing recording: the meeting at once, segments arriving
    // under the neutral banner, then completed.
    void transcriptAgainstDemo()
    {
        fake::FakeService service;
        QVERIFY(service.start());
        fake::installDemoRoutes(service, QDateTime::currentDateTimeUtc());
        // The recording's end has reached the upload socket, as the recorder sends it.
        QWebSocket socket;
        socket.open(QUrl(service.socketUrl().toString() + QLatin1String(fake::FakeUploadSocket::kPath)
                         + QStringLiteral("?session_id=6650f0c1aa00bb11cc22dd44&type=create&token=") + service.accessToken()));
        QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
        socket.sendTextMessage(QStringLiteral(R"({"type":"end","id":"6650f0c1aa00bb11cc22dd44","title":"Demo","device_type":"android"})"));
        // Sending returns before the service has read the message, so the tool must not start
        // until the end is recorded. has_value() comes first because the session may not exist
        // yet.
        QTRY_VERIFY(service.uploadSocket().session(QStringLiteral("6650f0c1aa00bb11cc22dd44")).has_value()
                    && !service.uploadSocket().session(QStringLiteral("6650f0c1aa00bb11cc22dd44"))->ends.isEmpty());
        int status = 0;
        const auto lines = drive(service,
                                 {"voice-note-transcript", "--with",
                                  "{\"sessionId\": \"6650f0c1aa00bb11cc22dd44\", \"title\": \"Demo\", \"notes\": \"n\"}"},
                                 &status);
        QCOMPARE(status, 0);
        QStringList banners;
        for (const auto &l : lines)
            banners << QString::fromStdString(l["banner"].get<std::string>());
        // Every line must carry a string here, as get() throws on null.
        banners.removeDuplicates();
        QVERIFY2(banners.contains("neutral"), qPrintable(dump(lines)));
        QCOMPARE(lines.last()["status"], "completed");
        QVERIFY(lines.last()["segments"].size() > 1);
    }

    // Drops a file, removes it, picks it again and uploads it. The signed URL points back at the
    // fake service, so the PUT can be inspected here.
    void upload()
    {
        fake::FakeService service;
        QVERIFY(service.start());
        service.on("POST", "/audio/upload-signed-url",
                   Answer::json(QByteArray("{\"upload_url\": \"") + service.baseUrl().toString().toUtf8() +
                                "/storage/u1\", \"gcs_path\": \"uploads/u1\"}"));
        service.on("PUT", "/storage/u1", Answer::json(""));
        service.on("POST", "/audio/confirm-upload", Answer::json("{\"success\": true}"));
        QTemporaryDir dir;
        QFile wav(dir.filePath("memo.wav"));
        QVERIFY(wav.open(QIODevice::WriteOnly));
        // The length is given because the literal contains zero bytes; without it QByteArray would
        // stop at the first one.
        QByteArray header("RIFF\x24\x10\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\xe8\x03\0\0\xe8\x03\0\0\x01\0\x08\0data\0\x10\0\0", 44);
        wav.write(header + QByteArray(4096, 7));
        // Closing flushes the buffered bytes, so the other process finds the whole file.
        wav.close();
        int status = 0;
        const std::string path = wav.fileName().toStdString();
        const nlohmann::ordered_json stepList{{{"call", "acceptDroppedFile"}, {"path", path}},
                                              {{"call", "removeFile"}},
                                              {{"call", "pickFile"}, {"path", path}},
                                              {{"wait", 100}},
                                              {{"call", "upload"}}};
        const QString steps = QString::fromStdString(stepList.dump());
        const auto lines = drive(service, {"audio-upload", steps}, &status);
        QCOMPARE(status, 0);
        QStringList statuses;
        for (const auto &l : lines)
            statuses << QString::fromStdString(l["status"].get<std::string>());
        // Keeps the first of each value, not just one per run: initial, fileSelected, initial,
        // fileSelected, uploading, success would come down to the four below. A return to an
        // earlier status therefore does not show in this comparison.
        statuses.removeDuplicates();
        QCOMPARE(statuses, (QStringList{"initial", "fileSelected", "uploading", "success"}));
        QCOMPARE(lines.last()["fileName"], "memo.wav");
        // The body is the file alone, 4140 bytes, with no form wrapping around it.
        QCOMPARE(service.requestsTo("PUT", "/storage/u1").first().body.size(), 44 + 4096);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it for the
// meta-object code to be built.
QTEST_MAIN(RecordingDriveTest)
#include "test_recording_drive.moc"
