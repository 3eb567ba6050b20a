// The live captions client against the fake speech stream (gRPC on loopback) and the fake
// translation route, with the recording rig's stores and manual clock.
#include "recording_rig.h"

#include "data/datasource/remote/realtime_ws_client.h"
#include "fake_service/fake_speech_server.h"
#include "fake_service/fake_translation.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

using namespace mirel;
using namespace std::chrono_literals;

namespace {

constexpr const char *kToken = "speech-token-1";
constexpr const char *kProject = "proj-7";

QByteArray pcm(qsizetype size, char seed = 1)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char((i * 7 + seed) & 0xff);
    return out;
}

// Runs a task to its end on the event loop (QCoro::waitFor does not return for a task that
// finished before its first suspension); its exception is rethrown here.
void runTask(QCoro::Task<void> task)
{
    bool done = false;
    std::exception_ptr error;
    auto runner = [](QCoro::Task<void> t, bool &done, std::exception_ptr &error) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    }(std::move(task), done, error);
    QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
    if (error)
        std::rethrow_exception(error);
}

fake::SpeechResult interim(const char *t) { return {QString::fromUtf8(t), false, QString()}; }
fake::SpeechResult final_(const char *t, const char *lang) { return {QString::fromUtf8(t), true, QString::fromLatin1(lang)}; }

struct CaptionsFixture {
    test::RecordingRig rig;
    fake::FakeSpeechServer speech;
    fake::FakeTranslation translation{rig.service, QString::fromLatin1(kToken)};
    std::unique_ptr<OpenAIRealtimeClient> client;
    QList<QList<OpenAiTextModel>> lists;
    QList<bool> states;

    explicit CaptionsFixture(std::chrono::milliseconds renewal = 60s, const QString &streamLibrary = QString())
    {
        speech.setToken(QString::fromLatin1(kToken));
        if (!speech.start())
            qFatal("fake speech server did not start");
        OpenAIRealtimeClient::Options options;
        options.endpoints.speechEndpoint = speech.endpoint();
        options.endpoints.translationRoot = rig.service.baseUrl();
        options.clock = &rig.clock;
        options.durations = &rig.stores.sessionDurations();
        options.streamRenewal = renewal;
        options.streamLibrary = streamLibrary;
        client = std::make_unique<OpenAIRealtimeClient>(options);
        QObject::connect(client.get(), &OpenAIRealtimeClient::transcriptChanged,
                         [this](const QList<OpenAiTextModel> &l) { lists.append(l); });
        QObject::connect(client.get(), &OpenAIRealtimeClient::connectionStateChanged,
                         [this](bool c) { states.append(c); });
    }

    void connect(const QString &session = QString())
    {
        std::optional<QString> id;
        if (!session.isEmpty())
            id = session;
        runTask(client->connect(QString::fromLatin1(kToken), QString::fromLatin1(kProject), id));
    }
    void close() { runTask(client->close()); }

    qint64 receivedAudio() const
    {
        qint64 total = 0;
        for (const auto &call : speech.calls())
            total += call.audio.size();
        return total;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const auto &c : client->captions())
            out << c.actualText + (c.translation.isEmpty() ? QString() : QStringLiteral(" | ") + c.translation);
        return out;
    }
};

} // namespace

class CaptionsClientTest : public QObject {
    Q_OBJECT
private slots:
    void connectRefusesWithoutTokenOrProject_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("message");
        QTest::newRow("no token") << QString() << QStringLiteral("p") << QStringLiteral("STT token is required but was null or empty");
        QTest::newRow("no project") << QStringLiteral("t") << QString() << QStringLiteral("Project ID is required but was null or empty");
    }
    void connectRefusesWithoutTokenOrProject()
    {
        QFETCH(QString, token);
        QFETCH(QString, project);
        QFETCH(QString, message);
        CaptionsFixture f;
        QString thrown;
        try {
            runTask(f.client->connect(token, project));
        } catch (const std::exception &e) {
            thrown = QString::fromUtf8(e.what());
        }
        QCOMPARE(thrown, message);
        QVERIFY(!f.client->isConnected());
        f.client->sendAudio(pcm(100));
        QTest::qWait(100);
        QVERIFY(f.speech.calls().isEmpty());
    }

    // The gRPC side is a library loaded on the first connect: when it cannot be loaded, connect
    // fails, the client says it is not connected and audio goes nowhere.
    void connectFailsWithoutTheStreamLibrary()
    {
        CaptionsFixture f(60s, QDir(QDir::tempPath()).filePath(QStringLiteral("no-such-folder/libMirelSpeechStream.so")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Error connecting .*cannot load the speech library")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.connect());
        QVERIFY(!f.client->isConnected());
        QCOMPARE(f.states, QList<bool>{false});
        f.client->sendAudio(pcm(100));
        QTest::qWait(100);
        QVERIFY(f.speech.calls().isEmpty());
    }

    // The first request carries the recognizer and the configuration; every later one is audio
    // of at most the service's limit, in order and complete.
    void firstRequestThenBoundedAudio()
    {
        CaptionsFixture f;
        f.client->setLanguageCodes({QStringLiteral("sv-SE")});
        f.client->sendAudio(pcm(500)); // before connect: dropped
        f.connect();
        QCOMPARE(f.states, QList<bool>{true});
        const QByteArray a = pcm(40000, 3), b = pcm(15360, 5), c = pcm(10, 9);
        f.client->sendAudio(a);
        f.client->sendAudio(b);
        f.client->sendAudio(c);
        QTRY_COMPARE(f.receivedAudio(), qint64(a.size() + b.size() + c.size()));
        const auto call = f.speech.calls().value(0);
        QCOMPARE(f.speech.calls().size(), 1);
        QCOMPARE(call.authorization, QStringLiteral("Bearer speech-token-1"));
        QCOMPARE(call.recognizer, QStringLiteral("projects/proj-7/locations/global/recognizers/_"));
        QCOMPARE(call.encoding, 1);
        QCOMPARE(call.sampleRateHertz, 24000);
        QCOMPARE(call.audioChannelCount, 1);
        QCOMPARE(call.model, QStringLiteral("long"));
        QCOMPARE(call.languageCodes, QStringList{QStringLiteral("sv-SE")});
        QVERIFY(call.interimResults);
        QVERIFY(!call.laterConfig);
        QCOMPARE(call.audioSizes, (QList<qsizetype>{15360, 15360, 9280, 15360, 10}));
        QCOMPARE(call.audio, a + b + c);
        f.close();
        QVERIFY(f.speech.waitForFinishedCalls(1));
        QVERIFY(f.speech.calls().value(0).cancelled);
        f.client->sendAudio(pcm(100));
        QTest::qWait(100);
        QCOMPARE(f.receivedAudio(), qint64(a.size() + b.size() + c.size()));
    }

    void responsesBecomeCaptions_data()
    {
        QTest::addColumn<QList<fake::SpeechScriptStep>>("script");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("two interims joined without separator")
            << QList<fake::SpeechScriptStep>{{100, {interim("Hello"), interim(" wor")}}} << QStringList{"Hello wor"};
        QTest::newRow("final with interim: the final only")
            << QList<fake::SpeechScriptStep>{{100, {final_("Done.", "en-US"), interim("Next")}}} << QStringList{"Done."};
        QTest::newRow("empty transcripts skipped")
            << QList<fake::SpeechScriptStep>{{100, {interim(""), final_("", "en-US")}}, {200, {interim("Yes")}}}
            << QStringList{"Yes"};
        QTest::newRow("interims replace, final closes, next utterance is a new item")
            << QList<fake::SpeechScriptStep>{{100, {interim("Hel")}}, {200, {interim("Hello")}},
                                             {300, {final_("Hello there.", "en-US")}}, {400, {interim("And")}}}
            << QStringList{"Hello there.", "And"};
    }
    void responsesBecomeCaptions()
    {
        QFETCH(QList<fake::SpeechScriptStep>, script);
        QFETCH(QStringList, captions);
        CaptionsFixture f;
        f.speech.setScript(script);
        f.connect();
        for (const auto &step : script) {
            Q_UNUSED(step);
            f.client->sendAudio(pcm(100));
        }
        QTRY_COMPARE(f.texts(), captions);
    }

    // An interim updates its item in place: same length, the first time kept, the text replaced.
    void interimUpdatesInPlaceKeepingFirstTime()
    {
        CaptionsFixture f;
        std::chrono::milliseconds elapsed = 3723s;
        f.client->setRecorderTimeProvider([&elapsed]() -> std::optional<std::chrono::milliseconds> { return elapsed; });
        f.speech.setScript({{100, {interim("Hel")}}, {200, {interim("Hello")}}});
        f.connect();
        f.client->sendAudio(pcm(100));
        QTRY_COMPARE(f.lists.size(), 1);
        elapsed = 3730s;
        f.client->sendAudio(pcm(100));
        QTRY_COMPARE(f.lists.size(), 2);
        const OpenAiTextModel first = f.lists[0].value(0), second = f.lists[1].value(0);
        QCOMPARE(f.lists[1].size(), 1);
        QCOMPARE(second.itemId, first.itemId);
        QCOMPARE(second.actualText, QStringLiteral("Hello"));
        QCOMPARE(first.time, QStringLiteral("02:03"));
        QCOMPARE(second.time, QStringLiteral("02:03"));
        QCOMPARE(second.timestamp, std::optional<QString>(QStringLiteral("3730")));
    }

    // An item id is its client's clock in microseconds; ids minted within one millisecond count on
    // from the last one of that client. Another client (another engine's screen) keeps its own
    // count, so two clients on clocks that read alike start from the same id.
    void itemIdsAreEachClientsOwn()
    {
        QString firstIds[2];
        for (QString &firstId : firstIds) {
            CaptionsFixture f;
            f.speech.setScript({{100, {final_("One.", "en-US")}}, {200, {final_("Two.", "en-US")}}});
            f.connect();
            f.client->sendAudio(pcm(100));
            f.client->sendAudio(pcm(100));
            QTRY_COMPARE(f.client->captions().size(), 2);
            const qint64 micros = f.rig.clock.now().toMSecsSinceEpoch() * 1000;
            QCOMPARE(f.client->captions().at(0).itemId, QString::number(micros));
            QCOMPARE(f.client->captions().at(1).itemId, QString::number(micros + 1));
            firstId = f.client->captions().at(0).itemId;
        }
        QCOMPARE(firstIds[1], firstIds[0]);
    }

    void noRecorderTimeGivesNoTime()
    {
        CaptionsFixture f;
        f.speech.setScript({{100, {interim("Hi")}}});
        f.connect();
        f.client->sendAudio(pcm(100));
        QTRY_COMPARE(f.lists.size(), 1);
        QCOMPARE(f.lists[0].value(0).time, QString());
        QVERIFY(!f.lists[0].value(0).timestamp);
    }

    // Whether a final utterance is translated, what the caption shows and what is counted.
    void finalTranslation_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<qint64>("characters");
        QTest::newRow("same language: none") << "es-ES" << "es" << false << "Hola, ¿qué tal?" << qint64(0);
        QTest::newRow("other language") << "sv-SE" << "en" << false << "Hej då, vi ses. | [en] Hej då, vi ses." << qint64(15);
        QTest::newRow("translation fails: counted") << "sv-SE" << "en" << true << "Hej då, vi ses." << qint64(15);
        QTest::newRow("no target: none") << "sv-SE" << "" << false << "Hej då, vi ses." << qint64(0);
    }
    void finalTranslation()
    {
        QFETCH(QString, language);
        QFETCH(QString, target);
        QFETCH(bool, failing);
        QFETCH(QString, caption);
        QFETCH(qint64, characters);
        CaptionsFixture f;
        const QString text = language == QLatin1String("es-ES") ? QStringLiteral("Hola, ¿qué tal?") : QStringLiteral("Hej då, vi ses.");
        f.speech.setScript({{100, {fake::SpeechResult{text, true, language}}}});
        if (!target.isEmpty())
            f.client->setTranslationTargetLanguage(target);
        if (failing)
            f.rig.service.on("POST", fake::FakeTranslation::pathFor(QString::fromLatin1(kProject)), fake::Answer::failure(500));
        f.connect(QStringLiteral("session-a"));
        f.client->sendAudio(pcm(100));
        QTRY_VERIFY(!f.lists.isEmpty());
        const auto translateRequests = [&f] {
            return f.rig.service.requestsTo("POST", fake::FakeTranslation::pathFor(QString::fromLatin1(kProject)));
        };
        if (characters > 0)
            QTRY_COMPARE(f.rig.stores.sessionDurations().getSessionTranslationCharacters(QStringLiteral("session-a")), characters);
        QTRY_COMPARE(f.texts(), QStringList{caption});
        QTest::qWait(50);
        QCOMPARE(f.rig.stores.sessionDurations().getSessionTranslationCharacters(QStringLiteral("session-a")), characters);
        QCOMPARE(translateRequests().size(), characters > 0 ? 1 : 0);
        if (characters > 0) {
            const auto request = translateRequests().value(0);
            QCOMPARE(request.header("Authorization"), QByteArray("Bearer speech-token-1"));
            const auto body = nlohmann::ordered_json::parse(request.body.toStdString());
            QCOMPARE(QString::fromStdString(body.dump()),
                     QStringLiteral(R"({"contents":["%1"],"sourceLanguageCode":"%2","targetLanguageCode":"%3","mimeType":"text/plain"})")
                         .arg(text, language, target));
        }
    }

    // While a final's translation is on its way, the next utterance's interims get an item of
    // their own and the finished one keeps its text.
    void nextUtteranceDuringPendingTranslation()
    {
        CaptionsFixture f;
        f.client->setTranslationTargetLanguage(QStringLiteral("en"));
        // The translation is held until the next utterance's interim is on screen.
        fake::Answer slow = fake::Answer::json(R"({"translations":[{"translatedText":"One."}]})");
        slow.gate = std::make_shared<fake::AnswerGate>();
        f.rig.service.on("POST", fake::FakeTranslation::pathFor(QString::fromLatin1(kProject)), slow);
        f.speech.setScript({{100, {final_("Ett.", "sv-SE")}}, {200, {interim("Två")}}});
        f.connect();
        f.client->sendAudio(pcm(100));
        QTRY_COMPARE(f.lists.size(), 1);
        f.client->sendAudio(pcm(100));
        QTRY_COMPARE(f.texts(), (QStringList{"Ett.", "Två"}));
        slow.gate->open();
        QTRY_COMPARE(f.texts(), (QStringList{"Ett. | One.", "Två"}));
        for (const auto &list : f.lists)
            QCOMPARE(list.value(0).actualText, QStringLiteral("Ett."));
    }

    // Closing or reconnecting while a translation is on its way ends it at once, as a failure: the
    // caption keeps no translation, its characters are counted, nothing of it reaches the new
    // list, and the client translates again once connected.
    void pendingTranslationEndsWithTheConnection_data()
    {
        QTest::addColumn<bool>("reconnect");
        QTest::addColumn<QStringList>("captionsAfter");
        QTest::newRow("close") << false << QStringList{"Ett."};
        QTest::newRow("reconnect") << true << QStringList{};
    }
    void pendingTranslationEndsWithTheConnection()
    {
        QFETCH(bool, reconnect);
        QFETCH(QStringList, captionsAfter);
        CaptionsFixture f;
        const QString path = fake::FakeTranslation::pathFor(QString::fromLatin1(kProject));
        const QString session = QStringLiteral("session-t");
        f.client->setTranslationTargetLanguage(QStringLiteral("en"));
        fake::Answer held = fake::Answer::json(R"({"translations":[{"translatedText":"Late."}]})");
        held.gate = std::make_shared<fake::AnswerGate>();
        held.times = 1;
        f.rig.service.on("POST", path, held);
        f.speech.setScript({{100, {final_("Ett.", "sv-SE")}}});
        f.connect(session);
        f.client->sendAudio(pcm(100));
        QTRY_COMPARE(f.rig.service.requestsTo("POST", path).size(), 1);

        if (reconnect)
            f.connect(session);
        else
            f.close();
        // Well before the request's own 30 s timeout.
        QTRY_COMPARE_WITH_TIMEOUT(f.rig.stores.sessionDurations().getSessionTranslationCharacters(session),
                                  qint64(4), 2000);
        QCOMPARE(f.texts(), captionsAfter);

        // The held answer now goes to a client that left; then a new connection translates.
        held.gate->open();
        QTest::qWait(100);
        QCOMPARE(f.texts(), captionsAfter);
        f.rig.service.on("POST", path, fake::Answer::json(R"({"translations":[{"translatedText":"One."}]})"));
        if (!reconnect)
            f.connect(session);
        f.client->sendAudio(pcm(100));
        QTRY_COMPARE(f.texts(), QStringList{"Ett. | One."});
        QCOMPARE(f.rig.stores.sessionDurations().getSessionTranslationCharacters(session), qint64(8));
    }

    // The underlying call is renewed on the period; every call starts with the configuration and
    // the audio of all calls, joined, is exactly what was sent.
    void renewalCarriesAudioAcross()
    {
        CaptionsFixture f(1s);
        f.connect();
        QByteArray sent;
        for (int i = 0; i < 40; ++i) {
            const QByteArray packet = pcm(4800 + i * 997, char(i));
            sent += packet;
            f.client->sendAudio(packet);
            if (i % 8 == 7)
                f.rig.clock.advance(1s);
        }
        QTRY_COMPARE(f.receivedAudio(), qint64(sent.size()));
        // The last renewal opens a call after the last audio: the fake server records the call
        // when it opens and its configuration when it reads it, which on a loaded machine can
        // come after all the audio has arrived.
        const auto allConfigured = [&f] {
            const auto calls = f.speech.calls();
            return calls.size() == 6 && std::all_of(calls.begin(), calls.end(), [](const auto &c) { return c.hadConfig; });
        };
        QTRY_VERIFY(allConfigured());
        const auto calls = f.speech.calls();
        QCOMPARE(calls.size(), 6);
        QByteArray joined;
        for (const auto &call : calls) {
            QVERIFY(call.hadConfig);
            QCOMPARE(call.authorization, QStringLiteral("Bearer speech-token-1"));
            for (qsizetype size : call.audioSizes)
                QVERIFY(size <= OpenAIRealtimeClient::kMaxAudioRequestBytes);
            joined += call.audio;
        }
        QCOMPARE(joined, sent);
        // The renewed calls were ended by the client, normally; the stream stays connected.
        QVERIFY(f.speech.waitForFinishedCalls(5));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(calls.size() > i ? f.speech.calls()[i].status : -1, 0);
        QVERIFY(f.client->isConnected());
        QCOMPARE(f.states, QList<bool>{true});
    }

    // A failed or ended stream cleans up: state false, the connection's seconds stored once,
    // later audio dropped.
    void streamErrorOrEndCleansUp_data()
    {
        QTest::addColumn<bool>("rejected");
        QTest::newRow("token rejected") << true;
        QTest::newRow("stream ended by the service") << false;
    }
    void streamErrorOrEndCleansUp()
    {
        QFETCH(bool, rejected);
        CaptionsFixture f;
        if (rejected)
            f.speech.setToken(QStringLiteral("another-token"));
        else
            f.speech.endAfterAudioBytes(200);
        f.connect(QStringLiteral("session-e"));
        f.rig.clock.advance(12s);
        f.client->sendAudio(pcm(300));
        QTRY_COMPARE(f.states, (QList<bool>{true, false}));
        QVERIFY(!f.client->isConnected());
        QCOMPARE(f.speech.calls().value(0).status, rejected ? int(16) : 0);
        QCOMPARE(f.rig.stores.sessionDurations().getSessionDuration(QStringLiteral("session-e")), qint64(12));
        f.client->sendAudio(pcm(300));
        f.close();
        QTest::qWait(100);
        QCOMPARE(f.speech.calls().size(), 1);
        QCOMPARE(f.rig.stores.sessionDurations().getSessionDuration(QStringLiteral("session-e")), qint64(12));
    }

    // Each connection's open time counts once: 30 s and 45 s make 75 s, also across a reconnect
    // without a close in between.
    void connectionSecondsAddUp()
    {
        CaptionsFixture f;
        f.connect(QStringLiteral("session-d"));
        f.rig.clock.advance(30s);
        f.connect(QStringLiteral("session-d")); // closes the first connection
        f.rig.clock.advance(45s);
        f.close();
        f.close();
        QCOMPARE(f.rig.stores.sessionDurations().getSessionDuration(QStringLiteral("session-d")), qint64(75));
        QCOMPARE(f.states, (QList<bool>{true, false, true, false, false}));
    }

    void reconnectEmptiesTheList()
    {
        CaptionsFixture f;
        f.speech.setScript({{100, {interim("First")}}});
        f.connect();
        f.client->sendAudio(pcm(100));
        QTRY_COMPARE(f.texts(), QStringList{"First"});
        f.close();
        f.connect();
        QVERIFY(f.client->captions().isEmpty());
        f.client->sendAudio(pcm(100));
        QTRY_COMPARE(f.texts(), QStringList{"First"});
        QCOMPARE(f.speech.calls().size(), 2);
    }
};

QTEST_GUILESS_MAIN(CaptionsClientTest)
#include "test_captions_client.moc"
