// The voice setup against the fake service with a recorder that writes a fixture: the walk
// through three sentences, a miss and its retry, failed checks and recordings, where the sample
// lives and that it is gone after every answer, the intro with no sentences, and both pages
// offscreen without QML warnings.
#include "voice_rig.h"
#include "support/kit_harness.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;

namespace {

const QStringList kThreeSentences{QStringLiteral("The quick brown fox jumps over the lazy dog."),
                                  QStringLiteral("Mirel keeps my meetings in one place."),
                                  QStringLiteral("Seven silver swans swam silently.")};

QString partText(const QList<fake::MultipartPart> &parts, const char *name)
{
    for (const auto &p : parts)
        if (p.name == name)
            return p.fileName ? QString::fromUtf8(*p.fileName) : QString::fromUtf8(p.body);
    return QString();
}

} // namespace

class TestVoiceSetup : public QObject {
    Q_OBJECT

private slots:
    // Three matched sentences: each page records on its own, sends its sentence with a sample
    // named after the time, shows the match and opens the next; the last shows "Done", which
    // sends the onboarding answers again and goes home. No sample is left behind.
    void threeMatchedSentencesEndOnDone()
    {
        VoiceRig rig;
        rig.data.onboardingVoicePrompts = kThreeSentences;
        for (int i = 0; i < 3; ++i) {
            auto page = rig.sentencePage(i);
            QVERIFY(!page->recording());
            QCOMPARE(page->status(), QStringLiteral("idle"));
            QVERIFY(!page->showButtons());
            const QString expectedName = QStringLiteral("audio_%1.m4a").arg(rig.clock.now().toMSecsSinceEpoch());
            rig.clock.advance(1ms);
            QVERIFY(page->recording());
            QCOMPARE(page->status(), QStringLiteral("recording"));
            QCOMPARE(page->header(), QStringLiteral("Say"));
            QCOMPARE(page->bottom(), QStringLiteral("to your phone"));
            QCOMPARE(page->sentence(), QStringLiteral("\u201C%1\u201D").arg(kThreeSentences[i]));
            const QString sample = page->currentSample();
            QCOMPARE(QFileInfo(sample).fileName(), expectedName);
            QCOMPARE(QFileInfo(sample).absolutePath(), QFileInfo(page->sampleDirectory()).absoluteFilePath());

            rig.clock.advance(kVoiceSampleLength - 2ms);
            QVERIFY(page->recording()); // not before the full 10 seconds
            rig.clock.advance(1ms);
            QVERIFY(!page->recording());
            QTRY_COMPARE(page->result(), int(SetUpVoiceModel::kMatched));
            QCOMPARE(rig.loadingLevel, 0);
            QCOMPARE(page->status(), QStringLiteral("matched"));
            QVERIFY(!page->showSetUpLater());
            QVERIFY(filesIn(page->sampleDirectory()).isEmpty());

            const auto parts = rig.lastCheck();
            QCOMPARE(partText(parts, "expected_text"), kThreeSentences[i]);
            QCOMPARE(partText(parts, "audio_file"), expectedName);
            QCOMPARE(parts.value(1).contentType, QByteArray("audio/m4a"));
            QCOMPARE(parts.value(1).body, kFixtureSample);
            QCOMPARE(rig.requestsTo("/auth/verify-voice").last().header("authorization"),
                     QByteArray("Bearer ") + fake::kDemoAccessToken);

            if (i < 2) {
                QCOMPARE(page->nextLabel(), QStringLiteral("Continue"));
                page->next();
                QTRY_COMPARE(rig.pushArguments.size(), i + 1);
                QCOMPARE(rig.pushed.last(), QStringLiteral("SetUpVoiceScreen"));
                QCOMPARE(rig.pushArguments.last().value("promptIndex").toInt(), i + 1);
            } else {
                QCOMPARE(page->nextLabel(), QStringLiteral("Done"));
                page->next();
                QTRY_COMPARE(rig.routes, QStringList{"/"});
            }
        }
        QCOMPARE(rig.recorder.started.size(), 3);
        QVERIFY(rig.recorder.existedWhileRecording);
        QCOMPARE(rig.loadingLevel, 0);
        QCOMPARE(rig.events.count("onboarding_voice_setup_started"), 3);
        const Json body = Json::parse(rig.requestsTo("/authentication/update").last().body.toStdString());
        QCOMPARE(QString::fromStdString(body["profile"].dump()),
                 QStringLiteral(R"([{"question":"What best describes your role?","answer":["Executive"]}])"));
        QVERIFY2(rig.uncaught.isEmpty(), qPrintable(rig.uncaught.join('\n')));
    }

    // Whatever goes wrong with a sample shows the red state with "Set up later" and "Continue"
    // (never "Done", even on the last sentence), and leaves no file. "Continue" records the same
    // sentence again under a new name; here the second check matches and "Done" appears.
    void aFailedSampleOffersRetryAndLater_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("checks"); // checks sent for the failed sample
        QTest::newRow("the service hears something else") << "miss" << 1;
        QTest::newRow("the check is refused") << "refused" << 1;
        QTest::newRow("the check answers no JSON") << "not json" << 1;
        QTest::newRow("the recording cannot start") << "no input" << 0;
        QTest::newRow("the recording writes nothing") << "no file" << 0;
    }
    void aFailedSampleOffersRetryAndLater()
    {
        QFETCH(QString, fault);
        QFETCH(int, checks);
        VoiceRig rig;
        rig.data.onboardingVoicePrompts = kThreeSentences;
        const QString lastSentence = kThreeSentences.last();
        auto page = rig.sentencePage(2);
        if (fault == "miss") {
            // The demo service's switch: its next check answers a miss.
            QNetworkAccessManager nam;
            QNetworkRequest r(rig.service.baseUrl().resolved(QUrl("/demo/faults/voice-miss")));
            r.setRawHeader("Authorization", QByteArray("Bearer ") + fake::kDemoAccessToken);
            QNetworkReply *reply = nam.put(r, QByteArray());
            QTRY_VERIFY(reply->isFinished());
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            reply->deleteLater();
        } else if (fault == "refused") {
            rig.service.on("POST", "/auth/verify-voice", fake::Answer::failure(500, R"({"detail":"boom"})"));
        } else if (fault == "not json") {
            rig.service.on("POST", "/auth/verify-voice", fake::Answer::json("<html>busy</html>"));
        } else if (fault == "no input") {
            rig.recorder.failStart = true;
        } else if (fault == "no file") {
            rig.recorder.writeNothing = true;
        }
        rig.recordOneSample();
        QTRY_COMPARE(page->result(), int(SetUpVoiceModel::kMissed));
        QVERIFY(!page->recording());
        QCOMPARE(rig.loadingLevel, 0);
        QCOMPARE(int(rig.requestsTo("/auth/verify-voice").size()), checks);
        QCOMPARE(page->status(), QStringLiteral("missed"));
        // A recorder that cannot start means no usable microphone, and the page says so.
        if (fault == "no input") {
            QCOMPARE(page->header(), QStringLiteral("No microphone is available to record"));
            QCOMPARE(page->bottom(), QStringLiteral("Connect a microphone, then try again"));
        } else {
            QCOMPARE(page->header(), QStringLiteral("Didn\u2019t quite get that, say"));
            QCOMPARE(page->bottom(), QStringLiteral("to your phone, again"));
        }
        QVERIFY(page->showButtons());
        QVERIFY(page->showSetUpLater());
        QCOMPARE(page->nextLabel(), QStringLiteral("Continue"));
        QVERIFY(filesIn(page->sampleDirectory()).isEmpty());
        QVERIFY(page->currentSample().isEmpty());

        // Retry: the same sentence, a new sample name, recording at once.
        const QString firstName = QFileInfo(rig.recorder.started.first()).fileName();
        rig.recorder.failStart = false;
        rig.recorder.writeNothing = false;
        rig.service.clearAnswers("POST", "/auth/verify-voice");
        rig.service.on("POST", "/auth/verify-voice", fake::Answer::json(R"({"match_success":true})"));
        page->next();
        QCOMPARE(page->result(), int(SetUpVoiceModel::kUnknown));
        QVERIFY(page->recording());
        QVERIFY(!page->showButtons());
        QCOMPARE(rig.recorder.started.size(), 2);
        QVERIFY(QFileInfo(rig.recorder.started.last()).fileName() != firstName);
        rig.clock.advance(kVoiceSampleLength);
        QTRY_COMPARE(page->result(), int(SetUpVoiceModel::kMatched));
        QCOMPARE(partText(rig.lastCheck(), "expected_text"), lastSentence);
        QCOMPARE(page->nextLabel(), QStringLiteral("Done"));
        QVERIFY(!page->showSetUpLater());
        QVERIFY(filesIn(page->sampleDirectory()).isEmpty());
        QVERIFY(rig.routes.isEmpty());
    }

    // "Set up later" after a miss sends the answers and goes home even when the update fails;
    // the overlay is down again and a second press sends nothing more.
    void setUpLaterLeavesWhateverTheUpdateAnswers()
    {
        VoiceRig rig;
        rig.data.onboardingVoicePrompts = kThreeSentences;
        rig.service.on("POST", "/auth/verify-voice", fake::Answer::json(R"({"match_success":false})"));
        rig.service.on("PUT", "/authentication/update", fake::Answer::failure(500));
        auto page = rig.sentencePage(0);
        page->setUpLater(); // no buttons yet: nothing
        rig.recordOneSample();
        QTRY_COMPARE(page->result(), int(SetUpVoiceModel::kMissed));
        page->setUpLater();
        page->setUpLater();
        QTRY_COMPARE(rig.routes, QStringList{"/"});
        QCOMPARE(rig.requestsTo("/authentication/update").size(), 1);
        QCOMPARE(rig.loadingLevel, 0);
    }

    // The samples live in a directory of the page's own, readable by the owner alone, never in
    // the shared temporary folder itself; closing the page in the middle of a recording or of a
    // check leaves nothing, and the overlay of a check in flight goes down.
    void samplesStayPrivateAndGoWithThePage()
    {
        VoiceRig rig;
        rig.data.onboardingVoicePrompts = kThreeSentences;
        QString dir;
        {
            auto page = rig.sentencePage(0);
            dir = page->sampleDirectory();
            QVERIFY(!dir.isEmpty());
            QVERIFY(QFileInfo(dir).absoluteFilePath() != QFileInfo(QDir::tempPath()).absoluteFilePath());
            QCOMPARE(QFileInfo(dir).permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                     | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                     QFileDevice::Permissions());
            rig.clock.advance(1ms);
            QCOMPARE(filesIn(dir).size(), 1); // being recorded
        }
        QVERIFY(!QFileInfo::exists(dir));
        rig.clock.advance(kVoiceSampleLength); // the closed page's wait ends: nothing happens
        QCOMPARE(rig.recorder.stopped, 0);
        QCOMPARE(rig.requestsTo("/auth/verify-voice").size(), 0);

        // Closed while its check is in flight.
        {
            auto page = rig.sentencePage(0);
            dir = page->sampleDirectory();
            rig.recordOneSample();
            QCOMPARE(rig.loadingLevel, 1);
        }
        QVERIFY(!QFileInfo::exists(dir));
        QTRY_COMPARE(rig.requestsTo("/auth/verify-voice").size(), 1);
        QTRY_COMPARE(rig.loadingLevel, 0);

        // Two pages at once never share a directory.
        auto a = rig.sentencePage(0);
        auto b = rig.sentencePage(1);
        QVERIFY(a->sampleDirectory() != b->sampleDirectory());
        QVERIFY2(rig.uncaught.isEmpty(), qPrintable(rig.uncaught.join('\n')));
    }

    // The intro: "Continue" fetches the sentences and opens the first; with none (an empty
    // list, an answer that is not a list, a failed request) it stays, says why, and "Set up
    // later" still sends the answers and goes home.
    void introOpensTheFirstSentenceOrStays_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("prompts");
        QTest::newRow("two sentences") << 200 << QByteArray(R"(["One two three.","Four five six."])")
                                       << QStringList{"One two three.", "Four five six."};
        QTest::newRow("texts kept, others dropped") << 200 << QByteArray(R"(["One two three.",7,null])")
                                                    << QStringList{"One two three."};
        QTest::newRow("an empty list") << 200 << QByteArray("[]") << QStringList{};
        QTest::newRow("not a list") << 200 << QByteArray(R"({"prompts":["One two three."]})") << QStringList{};
        QTest::newRow("refused") << 500 << QByteArray(R"({"detail":"down"})") << QStringList{};
    }
    void introOpensTheFirstSentenceOrStays()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, prompts);
        VoiceRig rig;
        rig.service.on("GET", "/auth/voice-sample-prompts", status == 200 ? fake::Answer::json(answer) : fake::Answer::failure(status, answer));
        rig.data.onboardingVoicePrompts = QStringList{"left over"};
        SetUpVoiceIntroModel intro(rig.data, rig.services(), rig.voicePorts());
        QCOMPARE(rig.events, QStringList{"onboarding_voice_intro_viewed"});
        intro.continueSetup();
        QTRY_COMPARE(rig.requestsTo("/auth/voice-sample-prompts").size(), 1);
        QTRY_COMPARE(rig.loadingLevel, 0);
        QTRY_COMPARE(rig.data.onboardingVoicePrompts, prompts);
        if (!prompts.isEmpty()) {
            QTRY_COMPARE(rig.pushed, QStringList{"SetUpVoiceScreen"});
            QCOMPARE(rig.pushArguments.last().value("promptIndex").toInt(), 0);
            QVERIFY(intro.message().isEmpty());
            return;
        }
        QTRY_COMPARE(intro.message(), SetUpVoiceIntroModel::kNoPromptsMessage);
        QTest::qWait(20);
        QVERIFY(rig.pushed.isEmpty());
        // A page opened on the empty list anyway records nothing and offers only "Set up later".
        auto page = rig.sentencePage(0);
        rig.clock.advance(1ms);
        QVERIFY(!page->recording());
        QVERIFY(rig.recorder.started.isEmpty());
        QVERIFY(page->showButtons() && page->showSetUpLater() && !page->hasSentence());
        page->next();
        QVERIFY(rig.recorder.started.isEmpty());

        intro.setUpLater();
        QTRY_COMPARE(rig.routes, QStringList{"/"});
        QCOMPARE(rig.loadingLevel, 0);
        const Json body = Json::parse(rig.requestsTo("/authentication/update").last().body.toStdString());
        QCOMPARE(body["profile"].size(), std::size_t(1));
    }

    // Both pages offscreen through their states, without QML warnings; the buttons follow the
    // model.
    void pagesLoadWithoutWarnings()
    {
        VoiceRig rig;
        KitEngine kit(QStringLiteral("voice_pages"), QSize(480, 900));
        rig.service.on("GET", "/auth/voice-sample-prompts", fake::Answer::json("[]"));
        SetUpVoiceIntroModel intro(rig.data, rig.services(), rig.voicePorts());
        QVERIFY2(loadProfilePage(kit, "VoiceIntroPage.qml", &intro), qPrintable(kit.warnings()));
        QCOMPARE(kit.find("voiceIntroTitle")->property("text").toString(), QStringLiteral("Set up your voice sample"));
        QVERIFY(!kit.find("voiceIntroMessage")->isVisible());
        intro.continueSetup();
        QTRY_VERIFY(kit.find("voiceIntroMessage")->isVisible());

        rig.data.onboardingVoicePrompts = QStringList{"<b>One</b> two three."};
        rig.service.on("POST", "/auth/verify-voice", fake::Answer::json(R"({"match_success":false})"));
        auto page = rig.sentencePage(0);
        QQuickItem *item = loadProfilePage(kit, "VoiceSetupPage.qml", page.get());
        QVERIFY2(item, qPrintable(kit.warnings()));
        auto inPage = [item](const char *name) { return findItem(item, QString::fromLatin1(name)); };
        QCOMPARE(inPage("voiceSentence")->property("text").toString(), QStringLiteral("\u201C<b>One</b> two three.\u201D"));
        QCOMPARE(inPage("voiceSentence")->property("textFormat").toInt(), int(Qt::PlainText));
        rig.clock.advance(1ms);
        QCOMPARE(inPage("voiceStatusImage")->property("status").toString(), QStringLiteral("recording"));
        QVERIFY(inPage("voicePulse")->isVisible());
        QVERIFY(!inPage("voiceButtons")->isVisible());
        rig.clock.advance(kVoiceSampleLength);
        QTRY_COMPARE(inPage("voiceStatusImage")->property("status").toString(), QStringLiteral("missed"));
        QVERIFY(inPage("voiceButtons")->isVisible());
        QVERIFY(inPage("voiceLater")->isVisible());
        QCOMPARE(inPage("voiceHeader")->property("text").toString(), QStringLiteral("Didn\u2019t quite get that, say"));
        rig.service.clearAnswers("POST", "/auth/verify-voice");
        rig.service.on("POST", "/auth/verify-voice", fake::Answer::json(R"({"match_success":true})"));
        page->next();
        rig.clock.advance(kVoiceSampleLength);
        QTRY_COMPARE(inPage("voiceStatusImage")->property("status").toString(), QStringLiteral("matched"));
        QVERIFY(!inPage("voiceLater")->isVisible());
        QCOMPARE(inPage("voiceNext")->property("label").toString(), QStringLiteral("Done"));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }
};

QTEST_MAIN(TestVoiceSetup)
#include "test_voice_setup.moc"
