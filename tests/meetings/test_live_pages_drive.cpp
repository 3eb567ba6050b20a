// mirel-drive over the transcript, speaker, past-meeting, tracker and live-socket pages, against
// the demo service in this process: one JSON object a line, each page's final state as the demo
// data makes it, and the live socket's events in the order the page publishes them.
#include "tools/fake_service/demo_routes.h"
#include "tools/fake_service/fake_service.h"
#include "tools/fake_service/transcript_socket.h"

#include <QProcess>
#include <algorithm>
#include <QtTest>

using namespace mirel;
using OJson = nlohmann::ordered_json;

namespace {

const char *kToken = R"({"access_token":"demo-access-token","access_token_expires_at":"2099-01-01T00:00:00"})";

struct Run {
    int status = -1;
    QList<OJson> lines;
    QByteArray errors;

    QString text() const
    {
        QStringList out;
        for (const auto &line : lines)
            out << QString::fromStdString(line.dump());
        return out.join('\n') + '\n' + QString::fromUtf8(errors);
    }
    // The last line whose "state" is `state`.
    OJson last(const char *state) const
    {
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->value("state", "") == state)
                return *it;
        return {};
    }
};

Run drive(const fake::FakeService &service, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MIREL_API_ROOT", service.baseUrl().toString());
    env.insert("MIREL_SOCKET_ROOT", service.socketUrl().toString());
    env.insert("MIREL_TOKEN_JSON", kToken);
    env.insert("QT_LOGGING_RULES", "mirel.*.debug=true");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MIREL_DRIVE_TOOL), args);
    Run run;
    // The service answers from this process's event loop.
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 30000)) {
        p.kill();
        p.waitForFinished();
        return run;
    }
    run.status = p.exitCode();
    run.errors = p.readAllStandardError();
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            run.lines << OJson::parse(line.toStdString());
    return run;
}

} // namespace

class LivePagesDriveTest : public QObject {
    Q_OBJECT
private slots:
    void pages()
    {
        fake::FakeService service;
        QVERIFY(service.start());
        fake::installDemoRoutes(service, QDateTime::currentDateTimeUtc());
        const QString with = R"({"meetingId":"demo-meeting-1"})";

        // The transcript page loads page 1 and renames a speaker: "Speakers updated", a reload.
        // A recording: its speaker names can be edited.
        const QString recording = R"({"meetingId":"demo-meeting-1","currentMeeting":{"id":"demo-meeting-1","meeting_type":"audio_stream"}})";
        const Run transcript = drive(service, {"transcript", "--with", recording,
                                               R"([{"wait":1000},{"call":"startRename","speaker":"Dana"},)"
                                               R"({"call":"setRenameText","text":" Dana R "},{"call":"confirmRename"}])"});
        QVERIFY2(transcript.status == 0, qPrintable(transcript.text()));
        QCOMPARE(transcript.lines.first()["view"], "loading");
        const OJson shown = transcript.last("TranscriptScreen");
        QCOMPARE(shown["view"], "list");
        QCOMPARE(shown["lines"], 3);
        QCOMPARE(shown["namesEditable"], true);
        QVERIFY2(std::count(transcript.lines.begin(), transcript.lines.end(), OJson{{"toast", "Speakers updated"}}) == 1,
                 qPrintable(transcript.text()));
        const auto renamed = service.requestsTo("PUT", QStringLiteral("/audio/speakers/demo-meeting-1"));
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(OJson::parse(renamed.first().body.toStdString())["speaker_mapping"], (OJson{{"Dana", "Dana R"}}));

        // The speaker editor: the three demo speakers, one edited and saved, then the page pops.
        const Run speakers = drive(service, {"edit-speakers", "--with", with,
                                             R"([{"wait":1000},{"call":"edit","index":1,"text":"Leigh"},{"call":"save"}])"});
        QVERIFY2(speakers.status == 0, qPrintable(speakers.text()));
        const OJson loaded = speakers.last("EditSpeakersScreen");
        QCOMPARE(loaded["heading"], "3 SPEAKERS");
        QCOMPARE(loaded["speakers"], (OJson{"Dana", "Leigh", "Sam"}));
        QVERIFY2(speakers.lines.contains(OJson{{"pop", true}}), qPrintable(speakers.text()));

        // The past conversation: the demo's three lines; the end of the list asks page 2, which
        // is empty, so a second scroll to the end asks nothing.
        service.clearRequests();
        const Run past = drive(service, {"past-conversation", "--with", with,
                                         R"([{"wait":1000},{"call":"scrolled","position":100,"maxExtent":100},)"
                                         R"({"wait":1000},{"call":"scrolled","position":100,"maxExtent":100}])"});
        QVERIFY2(past.status == 0, qPrintable(past.text()));
        const OJson conversation = past.last("PastConversation");
        QVERIFY2(conversation["lines"] == 3 && conversation["hasError"] == false, qPrintable(past.text()));
        QStringList pages;
        for (const fake::RecordedRequest &r : service.requestsTo("GET", QStringLiteral("/meetings/demo-meeting-1/transcripts")))
            pages << r.query.queryItemValue(QStringLiteral("page"));
        QCOMPARE(pages, (QStringList{"1", "2"}));

        // The tracker: POST with a null body, one ring per item.
        const Run tracker = drive(service, {"agenda-tracker", "--with", with});
        QVERIFY2(tracker.status == 0, qPrintable(tracker.text()));
        const OJson rings = tracker.last("AgendaTrackerScreen");
        QCOMPARE(rings["loading"], false);
        QCOMPARE(rings["items"].size(), 2u);
        QCOMPARE(rings["progressText"], "78%");
        QCOMPARE(service.requestsTo("POST", QStringLiteral("/meetings/demo-meeting-1/update-tracker")).first().body,
                 QByteArray("null"));

        // The live socket: the count, the lines, "transcript_finished", then the disconnect
        // without a snack; the connection state goes CONNECTING, CONNECTED, DISCONNECTED.
        service.transcriptSocket().setScript(QStringLiteral("demo-meeting-live"),
                                             fake::FakeTranscriptSocket::demoScript(2, 3, std::chrono::milliseconds(30)));
        const Run live = drive(service, {"live-socket", "--with", R"({"meetingId":"demo-meeting-live"})"});
        QVERIFY2(live.status == 0, qPrintable(live.text()));
        QStringList order;
        QStringList states;
        for (const OJson &line : live.lines) {
            if (line.contains("event"))
                order << QString::fromStdString(line["type"].get<std::string>());
            else if (line.value("state", "") == "WssStates")
                states << QString::fromStdString(line["value"].get<std::string>());
            QVERIFY2(!line.contains("snack"), qPrintable(live.text()));
        }
        QCOMPARE(order, (QStringList{"segments_count", "transcript_segment", "transcript_segment", "transcript_segment",
                                     "transcript_finished", "websocket_disconnected"}));
        QCOMPARE(states, (QStringList{"CONNECTING", "CONNECTED", "DISCONNECTED"}));
        QCOMPARE(live.lines.first()["state"], "WssStates");
        QVERIFY2(!live.text().contains("demo-access-token"), qPrintable(live.text()));
    }
};

QTEST_MAIN(LivePagesDriveTest)
#include "test_live_pages_drive.moc"
