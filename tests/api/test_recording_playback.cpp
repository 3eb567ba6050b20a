// The recording playback address: the signed address of the session first, then the transcript's
// recording address; "[audio playback] " lines that never show an address or a token.
#include "api_rig.h"
#include "data/datasource/remote/recording_playback.h"
#include "support/log_capture.h"

using namespace mirel;
using namespace mirel::test;
using fake::Answer;

namespace {
// Runs resolveRecordingUrl() against the fake service and checks the address, the requests made on
// the way and the log lines. Rows describe service answers as "status|body", which answerFrom()
// splits at the first bar and turns into an Answer; an empty text leaves the demo route in place.
// steps() covers the outcomes that end in an address or in none, while
// signedAddressFailuresReachTheCaller() covers those that end in an exception. Overrides must be
// registered before the call, and the log capture must be running by then.
std::optional<Answer> answerFrom(const QString &spec)
{
    if (spec.isEmpty())
        return std::nullopt; // the demo route answers
    const qsizetype bar = spec.indexOf('|');
    Answer a = Answer::json(spec.mid(bar + 1).toUtf8(), spec.left(bar).toInt());
    if (spec.mid(bar + 1).startsWith('<'))
        a.contentType = "text/html";
    return a;
}
} // namespace

class RecordingPlaybackTest : public QObject {
    Q_OBJECT
private slots:
    // Turns on the info messages of this category, because steps() needs the playback lines to be
    // captured.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("mirel.playback.info=true")); }

    void steps_data()
    {
        QTest::addColumn<QString>("meetingId");
        QTest::addColumn<QString>("sessionId"); // "-": none
        QTest::addColumn<bool>("token");
        QTest::addColumn<QString>("signedAnswer");     // "status|body", "" for the demo data
        QTest::addColumn<QString>("transcriptAnswer"); // same
        QTest::addColumn<QString>("expected");         // "" for none
        // The requested paths in order, joined by commas; empty when nothing may be requested.
        QTest::addColumn<QString>("paths");
        QTest::addColumn<QString>("lastLine");
        const QString signedUrl = "{base}media/demo-session-1.wav?signature=demo"; // on the demo service itself
        const QString transcriptUrl = "https://recordings.demo.mirel.example/demo-meeting-1.wav";
        const QString stream = "/audio/stream-url/demo-session-1";
        const QString transcript = "/meetings/demo-meeting-1/transcripts";
        // The transcript is not requested once a signed address is found.
        QTest::newRow("signed address") << "demo-meeting-1" << "demo-session-1" << true << "" << "" << signedUrl << stream
                                        << "[audio playback] resolve via sessionId signed URL";
        // An empty address counts as none, and so do null, a 404 and an answer that is not an
        // object in the rows below; all four move on to the transcript.
        QTest::newRow("empty signed address") << "demo-meeting-1" << "demo-session-1" << true << R"(200|{"signed_url":""})"
                                              << "" << transcriptUrl << stream + "," + transcript
                                              << "[audio playback] resolve via transcript.recording_url";
        QTest::newRow("null signed address") << "demo-meeting-1" << "demo-session-1" << true
                                             << R"(200|{"signed_url":null})" << "" << transcriptUrl
                                             << stream + "," + transcript
                                             << "[audio playback] resolve via transcript.recording_url";
        QTest::newRow("signed address 404") << "demo-meeting-1" << "demo-session-1" << true << R"(404|{"detail":"x"})"
                                            << "" << transcriptUrl << stream + "," + transcript
                                            << "[audio playback] resolve via transcript.recording_url";
        QTest::newRow("answer not an object") << "demo-meeting-1" << "demo-session-1" << true << R"(200|["x"])" << ""
                                              << transcriptUrl << stream + "," + transcript
                                              << "[audio playback] resolve via transcript.recording_url";
        // No session and an empty session id behave the same: the signed address is not requested.
        QTest::newRow("no session id") << "demo-meeting-1" << "-" << true << "" << "" << transcriptUrl << transcript
                                       << "[audio playback] resolve via transcript.recording_url";
        QTest::newRow("empty session id") << "demo-meeting-1" << "" << true << "" << "" << transcriptUrl << transcript
                                          << "[audio playback] resolve via transcript.recording_url";
        // Without a token the signed address is skipped although a session id is there; the
        // transcript is still requested, but yields no address.
        QTest::newRow("no token") << "demo-meeting-1" << "demo-session-1" << false << "" << "" << "" << transcript
                                  << "[audio playback] skipping legacy fallback by configuration";
        QTest::newRow("transcript without address") << "demo-meeting-1" << "-" << true << ""
                                                    << R"(200|{"meeting_id":"demo-meeting-1","recording_url":""})" << ""
                                                    << transcript
                                                    << "[audio playback] skipping legacy fallback by configuration";
        // An answer that cannot be read as a transcript ends in no address, not in an exception.
        QTest::newRow("transcript unreadable") << "demo-meeting-1" << "-" << true << "" << R"(200|{"segments":"x"})" << ""
                                               << transcript << "[audio playback] skipping legacy fallback by configuration";
        QTest::newRow("transcript failed") << "demo-meeting-1" << "-" << true << "" << R"(500|{"detail":"x"})" << ""
                                           << transcript << "[audio playback] skipping legacy fallback by configuration";
        // The word "Unknown" is refused like an empty id, before any request, so even the valid
        // session id is not used.
        QTest::newRow("unknown meeting") << "Unknown" << "demo-session-1" << true << "" << "" << "" << ""
                                         << "[audio playback] resolve: invalid meetingId";
        QTest::newRow("empty meeting") << "" << "-" << true << "" << "" << "" << ""
                                       << "[audio playback] resolve: invalid meetingId";
        // The slashes, dots and space must be encoded by the client. Sent raw, ".." could be
        // resolved away and a different path would arrive; here the service sees the id whole
        // after decoding.
        QTest::newRow("session id is one segment") << "demo-meeting-1" << "a/../b c" << true << R"(404|{})" << ""
                                                   << transcriptUrl << "/audio/stream-url/a/../b c," + transcript
                                                   << "[audio playback] resolve via transcript.recording_url";
    }
    void steps()
    {
        QFETCH(QString, meetingId);
        QFETCH(QString, sessionId);
        QFETCH(bool, token);
        QFETCH(QString, signedAnswer);
        QFETCH(QString, transcriptAnswer);
        QFETCH(QString, expected);
        QFETCH(QString, paths);
        QFETCH(QString, lastLine);

        ApiRig rig;
        if (!token)
            rig.tokens.clear();
        // Keeps "no session" apart from an empty session id, which a plain string column could
        // not.
        const std::optional<QString> session = sessionId == "-" ? std::nullopt : std::optional<QString>(sessionId);
        if (auto a = answerFrom(signedAnswer))
            rig.service.on("GET", "/audio/stream-url/" + sessionId, *a); // the fake sees the path decoded
        if (auto a = answerFrom(transcriptAnswer))
            rig.service.on("GET", "/meetings/" + meetingId + "/transcripts", *a);

        LogCapture capture;
        const auto address = await(resolveRecordingUrl(rig.api(), meetingId, session));
        // The service's address is known only at run time, hence the placeholder. The resolved
        // base ends in a slash, so "{base}media/..." needs none of its own.
        expected.replace("{base}", rig.service.baseUrl().resolved(QUrl("/")).toString());
        // No address and an empty address compare equal here.
        QCOMPARE(address.value_or(QString()), expected);

        QStringList seen;
        for (const auto &r : rig.service.requests())
            seen << r.path;
        // Comparing the joined list checks order and number at once, so an extra or repeated
        // request fails too.
        QCOMPARE(seen.join(','), paths);
        for (const auto &r : rig.service.requests())
            if (r.path.startsWith("/audio/stream-url/")) {
                QCOMPARE(r.header("Authorization"), QByteArray("Bearer demo-access-token"));
                QCOMPARE(r.header("accept"), QByteArray("application/json"));
            }

        capture.stop();
        const QStringList playbackLines = capture.lines().filter(QRegularExpression("^\\[audio playback\\] "));
        // Without this check a capture that caught nothing would let the secrecy loop below pass
        // unnoticed.
        QVERIFY(!playbackLines.isEmpty());
        QCOMPARE(playbackLines.last(), lastLine);
        // Refused meeting ids are exempt, since their rows expect the "invalid meetingId" line
        // instead.
        if (!meetingId.isEmpty() && meetingId != "Unknown")
            QCOMPARE(playbackLines.first(), "[audio playback] resolve start: meetingId=" + meetingId + ", sessionId="
                                            + (session ? *session : QString("null")) + ", useLegacyFallback=false");
        for (const QString &line : playbackLines) {
            QVERIFY2(!line.contains("https://") && !line.contains("signature"), qPrintable(line));
            QVERIFY(!line.contains(fake::kDemoAccessToken));
        }
    }

    // A signed-address request that gets no answer, or a 2xx answer that is not JSON, fails the
    // call for the caller to handle; the transcript is not asked.
    void signedAddressFailuresReachTheCaller_data()
    {
        QTest::addColumn<bool>("drop");
        QTest::newRow("connection closed") << true;
        QTest::newRow("2xx not JSON") << false;
    }
    void signedAddressFailuresReachTheCaller()
    {
        QFETCH(bool, drop);
        ApiRig rig;
        // The second case has a good status but a body that does not parse, unlike the valid JSON
        // array in steps(), which merely falls through to the transcript.
        Answer a = drop ? Answer::dropped() : Answer::json("<html>", 200);
        rig.service.on("GET", "/audio/stream-url/demo-session-1", a);
        bool threw = false;
        try {
            await(resolveRecordingUrl(rig.api(), "demo-meeting-1", QString("demo-session-1")));
        } catch (const std::exception &) {
            // Any standard exception will do; which type is thrown is not part of the check.
            threw = true;
        }
        QVERIFY(threw);
        // Shows that the failure stopped the search, in contrast to a 404, after which the
        // transcript is asked.
        QVERIFY(rig.service.requestsTo("/meetings/demo-meeting-1/transcripts").isEmpty());
    }
};

QTEST_GUILESS_MAIN(RecordingPlaybackTest)
#include "test_recording_playback.moc"
