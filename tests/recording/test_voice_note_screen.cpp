// The live recording screen: its rules (caption merge, bars, languages, timer), its view model
// against the fake token route, the fake speech stream (gRPC on loopback) and the fake
// translation route with the rig's stores and manual clock, and the page offscreen.
#include "recording_rig.h"

#include "data/datasource/local/app_model.h"
#include "data/datasource/local/voice_note_data_storage.h"
#include "data/datasource/remote/meeting_api.h"
#include "fake_service/fake_speech_server.h"
#include "fake_service/fake_translation.h"
#include "ground/analytics/app_analytics.h"
#include "presentation/recording/voice_note_screen_model.h"
#include "presentation/recording/voice_note_screen_rules.h"
#include "presentation/ui_kit/level_bars.h"
#include "support/await_task.h"
#include "support/kit_harness.h"

#include <QFont>
#include <QMap>
#include <QQuickView>
#include <QSignalSpy>
#include <QtTest>

using namespace mirel;
using namespace std::chrono_literals;
using fake::Answer;

// QTest keeps the cells of a data table in QVariants, so each type used in addColumn and QFETCH
// that Qt does not know itself must be declared as a metatype, at global scope and ahead of its
// first use below.
Q_DECLARE_METATYPE(mirel::fake::Answer)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// One value goes into the token route's answer, the speech server and the translation fake, so the
// token that the model fetches is the one both services were set up with. Changing it in one place
// alone would break that.
constexpr const char *kToken = "speech-token-1";
constexpr const char *kProject = "proj-7";
// The recorder state starts with this session, and it is also the key under which tests store
// captions before opening the screen and look them up afterwards.
const QString kSession = QStringLiteral("6650f0c1aa00bb11cc22dd33");
const QString kTokenPath = QStringLiteral("/audio/stt-token");

// "id|text|time|timestamp" ("-" for no timestamp) to a caption and back to its text.
OpenAiTextModel caption(const QString &spec)
{
    const QStringList p = spec.split(QLatin1Char('|'));
    // QStringList::value gives an empty string for a field that is not there, so a short spec does
    // not crash. "|Hi|00:05|5" becomes an empty id, text "Hi", time "00:05" and timestamp "5"; the
    // translation always starts empty here.
    OpenAiTextModel out{p.value(0), p.value(1), QString(), p.value(2), std::nullopt};
    // Only a literal "-" leaves the timestamp unset. A spec with just three fields gets an empty
    // timestamp instead, which is a different input for the merge.
    if (p.value(3) != QLatin1String("-"))
        out.timestamp = p.value(3);
    return out;
}
QList<OpenAiTextModel> captions(const QStringList &specs)
{
    QList<OpenAiTextModel> out;
    for (const QString &s : specs)
        out.append(caption(s));
    return out;
}
// The translation is appended after " | " only when there is one, so a single string comparison
// shows both the text and whether it was translated: "Hej." before the answer, "Hej. | [en] Hej."
// after it.
QStringList textsOf(const QList<OpenAiTextModel> &list)
{
    QStringList out;
    for (const auto &c : list)
        out << c.actualText + (c.translation.isEmpty() ? QString() : QStringLiteral(" | ") + c.translation);
    return out;
}

// What the test sets and reads of the recorder; outlives the fake the model owns.
struct RecorderState {
    bool recording = true;
    bool paused = false;
    std::chrono::milliseconds elapsed{0};
    QList<qreal> levels;
    // Can be empty, as with a recorder that has no session; feed then hands the tap an empty id.
    std::optional<QString> session = kSession;
    std::optional<QString> title;
    // Written through setSpeechToken and read back through speechToken. It lives here and not in
    // the model, so a token stored by one model is still there for the next one opened on the same
    // rig.
    std::optional<QString> token;
    std::optional<QString> startError;   // set: the recording could not start, for this reason
    LiveScreenRecorder::AudioTap tap;
    // Keyed by the id handed out at registration. Ids only count up and are not reused, so
    // removing one listener cannot hit a later one. Tests read the size to see whether the model
    // has registered or let go.
    QMap<int, std::function<void()>> listeners;
    int lastListener = 0;
    int cancels = 0;
    int pauses = 0;
    int resumes = 0;
    bool screenDetached = false;

    // Plays the recorder's change notification. The fields are plain data and notify nobody, so a
    // test sets them first and then calls this.
    void changed()
    {
        // Iterates over a copy because a listener may add or remove listeners while it runs, which
        // would invalidate an iteration over the member itself. The copy is cheap, as QMap shares
        // its data until one side changes.
        const auto copy = listeners;
        for (const auto &l : copy)
            l();
    }
    // Plays one packet of captured audio. Without a tap it does nothing, so a test may call it
    // whether or not a model is open.
    void feed(const QByteArray &packet)
    {
        if (tap)
            tap(packet, session.value_or(QString()));
    }
};

// Holds no state of its own: every call reads or writes the RecorderState it refers to. The model
// owns and destroys this object, while the test goes on inspecting the state, so the state must
// outlive the model.
class FakeLiveRecorder final : public LiveScreenRecorder {
public:
    explicit FakeLiveRecorder(RecorderState &s) : s(s) {}
    bool isRecording() const override { return s.recording; }
    bool isPaused() const override { return s.paused; }
    std::chrono::milliseconds elapsed() const override { return s.elapsed; }
    QList<qreal> levels() const override { return s.levels; }
    std::optional<QString> sessionId() const override { return s.session; }
    std::optional<QString> sessionTitle() const override { return s.title; }
    void setSessionTitle(const QString &title) override { s.title = title; }
    // Pausing, resuming and cancelling change the state and count the call but do not notify
    // listeners; a test that wants the model to react must call changed() itself.
    QCoro::Task<> pauseRecording() override { ++s.pauses; s.paused = true; co_return; }
    QCoro::Task<> resumeRecording() override { ++s.resumes; s.paused = false; co_return; }
    QCoro::Task<> cancelAndDispose() override { ++s.cancels; s.recording = false; co_return; }
    ListenerId addListener(std::function<void()> listener) override
    {
        // The counter is raised before use, so the first id is 1 and 0 is never given out.
        s.listeners.insert(++s.lastListener, std::move(listener));
        return s.lastListener;
    }
    void removeListener(ListenerId id) override { s.listeners.remove(id); }
    void setAudioTap(AudioTap tap) override { s.tap = std::move(tap); }
    void detachScreenListener() override { s.screenDetached = true; }
    std::optional<QString> speechToken() const override { return s.token; }
    std::optional<QString> startError() const override { return s.startError; }
    void setSpeechToken(const std::optional<QString> &token) override { s.token = token; }

private:
    RecorderState &s;
};

// The content is a constant filler; what matters is the size, since the scripts and end limits
// below are set against packets of 100 bytes.
QByteArray pcm(qsizetype size) { return QByteArray(size, '\x05'); }
// An interim result carries no language, a final one names the language that was recognised.
fake::SpeechResult interim(const char *t) { return {QString::fromUtf8(t), false, QString()}; }
fake::SpeechResult final_(const char *t, const char *lang) { return {QString::fromUtf8(t), true, QString::fromLatin1(lang)}; }

// Everything one view-model or page test needs. Member order matters: the translation fake is
// built on rig.service, so rig comes first, and model comes last so that it is destroyed before
// the recorder state, stores, clock and servers it refers to.
struct ScreenRig {
    test::RecordingRig rig;
    fake::FakeSpeechServer speech;
    fake::FakeTranslation translation{rig.service, QString::fromLatin1(kToken)};
    InMemoryApiStore store;
    // Borrowed pointer to the sink that analytics owns; it is valid as long as analytics is.
    LocalAnalyticsSink *analyticsSink = nullptr;
    std::unique_ptr<AppAnalytics> analytics;
    RecorderState recorder;
    bool withRecorder = true;
    // What the confirmation dialog will answer. An empty optional stands for a dialog dismissed
    // without a choice.
    std::optional<bool> deleteAnswer = true;
    int closes = 0;
    int clears = 0;
    // Texts of errors that reached the model's last-resort handler. A test that expects none
    // checks that this is empty.
    QStringList uncaught;
    std::unique_ptr<VoiceNoteScreenModel> model;

    // Leaves the rig ready but the screen closed, so a test can still change the recorder, stores,
    // scripts and answers before open(). A speech server that cannot start aborts the whole run,
    // as the connection tests could tell nothing without it.
    ScreenRig()
    {
        speech.setToken(QString::fromLatin1(kToken));
        if (!speech.start())
            qFatal("fake speech server did not start");
        auto sink = std::make_unique<LocalAnalyticsSink>();
        // The raw pointer has to be taken before the move, since the unique_ptr is empty
        // afterwards.
        analyticsSink = sink.get();
        analytics = std::make_unique<AppAnalytics>(std::move(sink));
        answerToken();
    }

    void answerToken(int times = -1)
    {
        // Spliced from raw strings, giving {"access_token": "speech-token-1", "projectId":
        // "proj-7"}. The leading QByteArray makes the + signs join text; two plain char pointers
        // could not be added.
        Answer a = Answer::json(QByteArray(R"({"access_token": ")") + kToken + R"(", "projectId": ")" + kProject + "\"}");
        a.times = times;
        rig.service.on("GET", kTokenPath, a);
    }

    // Builds the model as the app would, with the endpoints pointing at the loopback fakes and
    // time coming from the rig's clock. It may be called again after the model is gone: recorder
    // state, stores and recorded requests carry over, which is how reopening the screen is tested.
    void open()
    {
        OpenAIRealtimeClient::Options client;
        client.endpoints.speechEndpoint = speech.endpoint();
        client.endpoints.translationRoot = rig.service.baseUrl();
        client.durations = &rig.stores.sessionDurations();
        const ApiContext api{rig.rest.get(), &store, &rig.clock, {}};
        // Filled in by position, so the entries must stay in the order in which Deps declares its
        // members.
        VoiceNoteScreenModel::Deps deps{
            rig.clock,
            [api]() { return getSttTokenFromServer(api); },
            rig.model.get(),
            &rig.stores.voiceNoteData(),
            analytics.get(),
            client,
            [this]() -> QCoro::Task<std::optional<bool>> { co_return deleteAnswer; },
            [this] { ++closes; model.reset(); },
            [this] { ++clears; },
            {},
            [this](std::exception_ptr e) { uncaught << describeError(e); },
        };
        // Stays null when withRecorder is false; the model then has to work without any recorder.
        std::unique_ptr<LiveScreenRecorder> fakeRecorder;
        if (withRecorder)
            fakeRecorder = std::make_unique<FakeLiveRecorder>(recorder);
        model = std::make_unique<VoiceNoteScreenModel>(std::move(fakeRecorder), deps);
    }

    // Returns once the switch's task has finished, whether connecting succeeded or failed, so
    // flags() can be compared directly afterwards.
    void switchOn() { test::await(model->switchLiveTranscribe(true)); }
    // Counts every token request since the rig was built, failed ones included. Tests compare it
    // to prove that a reconnect used the stored token.
    int tokenRequests() const { return int(rig.service.requestsTo("GET", kTokenPath).size()); }
    int translateRequests() const
    {
        return int(rig.service.requestsTo("POST", fake::FakeTranslation::pathFor(QString::fromLatin1(kProject))).size());
    }
    QStringList texts() const { return textsOf(model->captions()); }
    // Flags as "live,connecting,connected,error".
    QString flags() const
    {
        const auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
        return b(model->liveTranscribe()) + b(model->connecting()) + b(model->connected()) + b(model->connectionError());
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after. Tests that need a model build their own ScreenRig, so no request,
// caption or stored token passes from one to the next.
class VoiceNoteScreenTest : public QObject {
    Q_OBJECT
private slots:
    // ---- rules ----

    void mergeTranscripts_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("incoming");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("same id replaced in place")
            << QStringList{"a|Hel|00:01|1", "b|Next|00:04|4"} << QStringList{"a|Hello|00:01|1"}
            << QStringList{"Hello", "Next"};
        // Text, time and timestamp must all agree for two captions without id to be the same. The
        // first incoming "Hi" replaces the stored one; the last has timestamp 5 too but time
        // 00:06, so it is added, and ordering 5, 5, 7 gives Hi, Hi, There.
        QTest::newRow("empty id matched by timestamp, text and time")
            << QStringList{"|Hi|00:05|5"} << QStringList{"|Hi|00:05|5", "|There|00:07|7", "|Hi|00:06|5"}
            << QStringList{"Hi", "Hi", "There"};
        QTest::newRow("earlier connection kept, ordered by timestamp")
            << QStringList{"a|Old|00:08|8"} << QStringList{"x|New|00:03|3"} << QStringList{"New", "Old"};
        // A caption without timestamp sorts with the value of the one before it: B takes 10 from A
        // and D takes 4 from C. With E at 6 the order is 4, 4, 6, 10, 10, and equal values keep
        // their sequence, hence C, D, E, A, B.
        QTest::newRow("missing timestamps stay behind their predecessor")
            << QStringList{"a|A|00:10|10", "b|B||-", "c|C|00:04|4", "d|D||-"} << QStringList{"e|E|00:06|6"}
            << QStringList{"C", "D", "E", "A", "B"};
        // A has no predecessor and counts 0, and C's "x" counts 0 as well rather than taking B's
        // 2. The tie at 0 keeps the existing caption ahead of the incoming one, and B follows with
        // 2.
        QTest::newRow("missing timestamp first counts as 0; not a number counts 0")
            << QStringList{"a|A||-", "b|B|00:02|2"} << QStringList{"c|C||x"} << QStringList{"A", "C", "B"};
        // With nothing to merge into, the list comes back in the order given: B at 9 stays ahead
        // of A at 1, so no sorting takes place.
        QTest::newRow("one side empty") << QStringList{} << QStringList{"b|B|00:09|9", "a|A|00:01|1"}
                                        << QStringList{"B", "A"};
    }
    void mergeTranscripts()
    {
        QFETCH(QStringList, existing);
        QFETCH(QStringList, incoming);
        QFETCH(QStringList, expected);
        QCOMPARE(textsOf(voice_note::mergeTranscripts(captions(existing), captions(incoming))), expected);
    }

    void waveformBars_data()
    {
        QTest::addColumn<int>("levels");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("bars");
        // One extra bar is put between each two neighbouring levels, so n levels give 2n - 1 bars:
        // 100 levels make 199 and one level makes 1.
        QTest::newRow("100 levels") << 100 << true << 199;
        QTest::newRow("one level") << 1 << true << 1;
        QTest::newRow("no levels: placeholder") << 0 << true << 80;
        QTest::newRow("paused: placeholder") << 100 << false << 80;
    }
    void waveformBars()
    {
        QFETCH(int, levels);
        QFETCH(bool, active);
        QFETCH(int, bars);
        QList<qreal> in;
        // Rises evenly from 0.1 to 0.991 for 100 levels, so no two levels are equal and a bar
        // taken from the wrong place shows up in the comparison.
        for (int i = 0; i < levels; ++i)
            in << 0.1 + 0.009 * i;
        const QList<qreal> out = voice_note::waveformBars(in, active);
        QCOMPARE(out.size(), bars);
        // Recognises the placeholder by its size, which is unambiguous because 2n - 1 is odd and
        // can never be 80. The checks sample both heights of the fixed pattern.
        if (bars == 80) {
            QCOMPARE(out[0], 0.19);
            QCOMPARE(out[1], 0.06);
            QCOMPARE(out[9], 0.19);
            QCOMPARE(out[26], 0.19);
            QCOMPARE(out[14], 0.06);
        } else if (levels > 1) {
            // The newest level has to arrive unchanged as the last bar, while the second bar is
            // the mean of the first two levels, (0.1 + 0.109) / 2 = 0.1045. That one is compared
            // with tolerance because of floating-point rounding.
            QCOMPARE(out.last(), in.last());
            QVERIFY(qFuzzyCompare(out[1], (in[0] + in[1]) / 2));
        }
    }

    void newestBarAtTheRightEdge()
    {
        // Bars are 4 apart, so the last of 199 starts at 198 * 4 = 792 and the strip of width 400
        // must shift by 392. The 80 placeholder bars reach only 79 * 4 = 316, fit as they are, and
        // must not give a negative shift.
        QCOMPARE(voice_note::waveformShift(199, 400), 198 * 4 - 400.0);
        QCOMPARE(voice_note::waveformShift(80, 400), 0.0);
    }

    void languageConfiguration_data()
    {
        QTest::addColumn<QString>("voice");
        QTest::addColumn<QString>("transcription");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("target");
        // With "auto" all three recognition languages are offered and the target is kept, since
        // the spoken language is not known in advance. With a fixed voice the target is dropped
        // when it is the same language, compared by the part before the region and ignoring case.
        QTest::newRow("auto") << "auto" << "sv" << QStringList{"en-US", "sv-SE", "es-ES"} << "sv";
        QTest::newRow("same language: no target") << "sv-SE" << "sv" << QStringList{"sv-SE"} << "";
        QTest::newRow("case-insensitive") << "es-ES" << "ES" << QStringList{"es-ES"} << "";
        QTest::newRow("other language") << "sv-SE" << "en" << QStringList{"sv-SE"} << "en";
    }
    void languageConfiguration()
    {
        QFETCH(QString, voice);
        QFETCH(QString, transcription);
        QFETCH(QStringList, codes);
        QFETCH(QString, target);
        const auto config = voice_note::languageConfiguration(voice, transcription);
        QCOMPARE(config.recognitionLanguages, codes);
        QCOMPARE(config.translationTarget.value_or(QString()), target);
    }

    void timerAndTitleTexts()
    {
        // 3723 s is 1 h, 2 min and 3 s. The screen's timer shows all three parts, while the time
        // put on a caption has only minutes and seconds, "02:03".
        QCOMPARE(voice_note::timerText(3723s).whole(), QStringLiteral("01 : 02 : 03"));
        QCOMPARE(voice_note::timerText(0ms).whole(), QStringLiteral("00 : 00 : 00"));
        QCOMPARE(OpenAIRealtimeClient::recorderTimeText(3723s).first, QStringLiteral("02:03"));
        // A title of blanks only counts as missing, and a real title is trimmed before it is
        // shown.
        QCOMPARE(voice_note::headerTitle(QStringLiteral("   ")), QStringLiteral("New live audio"));
        QCOMPARE(voice_note::headerTitle(std::nullopt), QStringLiteral("New live audio"));
        QCOMPARE(voice_note::headerTitle(QStringLiteral(" Standup ")), QStringLiteral("Standup"));
    }

    // ---- the view model ----

    // Opening: an untitled recording is named, saved captions and the stored translation
    // language come back; without a recorder everything is inert.
    void startSequence()
    {
        ScreenRig s;
        // Blanks only, not an empty optional, to show that opening treats such a title as untitled
        // and writes the new name back to the recorder.
        s.recorder.title = QStringLiteral("   ");
        s.rig.stores.voiceNoteData().saveTranscripts(kSession, captions({"a|Saved|00:01|1"}));
        test::await(s.rig.model->saveTranscriptionLanguageCode(QStringLiteral("de")));
        s.open();
        QCOMPARE(s.recorder.title, std::optional<QString>(QStringLiteral("New voice note")));
        QCOMPARE(s.model->headerTitle(), QStringLiteral("New voice note"));
        QCOMPARE(s.texts(), QStringList{"Saved"});
        QCOMPARE(s.model->transcriptionLanguage(), QStringLiteral("de"));
        QCOMPARE(s.model->transcriptionLabel(), QStringLiteral("German"));
        QCOMPARE(s.model->voiceLabel(), QStringLiteral("Auto"));
        // Opening already sets the tap and exactly one listener, before any connection exists;
        // dropping audio while disconnected is therefore up to the model, not to the recorder.
        QVERIFY(s.recorder.tap);
        QCOMPARE(s.recorder.listeners.size(), 1);

        ScreenRig none;
        none.withRecorder = false;
        none.open();
        QCOMPARE(none.model->headerTitle(), QStringLiteral("New live audio"));
        QCOMPARE(none.model->timerHours() + none.model->timerRest(), QStringLiteral("00 : 00 : 00"));
        QCOMPARE(none.model->bars().size(), 80);
        // Must be harmless without a recorder; the test passes if the call returns and the model
        // still has no captions.
        none.model->pauseOrResume();
        QVERIFY(none.model->captions().isEmpty());
    }

    // Token service unreachable: Failed with the notice; Retry fetches a new token and connects.
    void tokenFailureThenRetry_data()
    {
        QTest::addColumn<Answer>("failure");
        QTest::newRow("unreachable") << Answer::dropped();
        QTest::newRow("server error") << Answer::failure(500);
        // A valid answer with a token but no project id has to count as a failure too, since the
        // recognizer's path is built from the project.
        QTest::newRow("no project") << Answer::json(R"({"access_token": "t"})");
    }
    void tokenFailureThenRetry()
    {
        QFETCH(Answer, failure);
        ScreenRig s;
        // Removes the good answer set by the rig's constructor, which would otherwise still be on
        // offer beside the failure.
        s.rig.service.clearAnswers("GET", kTokenPath);
        failure.times = 1;
        s.rig.service.on("GET", kTokenPath, failure);
        s.open();
        s.switchOn();
        QCOMPARE(s.flags(), QStringLiteral("1001"));
        QVERIFY(s.model->showErrorNotice());
        QVERIFY(!s.model->showPleaseSpeak());
        // The failure comes before any call is opened, so the speech server must have seen
        // nothing.
        QVERIFY(s.speech.calls().isEmpty());

        // (A dropped connection is sent again once by the network layer itself.)
        const int failedRequests = s.tokenRequests();
        // Read the request count before this point and compare the difference: the dropped row may
        // already have used two requests where the others used one, but a retry must add exactly
        // one.
        s.answerToken();
        test::await(s.model->retryConnection());
        QCOMPARE(s.tokenRequests(), failedRequests + 1);
        QCOMPARE(s.flags(), QStringLiteral("1010"));
        QVERIFY(s.model->showPleaseSpeak());
        QCOMPARE(s.recorder.token, std::optional<QString>(QString::fromLatin1(kToken)));
        // A call is listed as it opens; its configuration once the first request was read.
        QTRY_COMPARE(s.speech.calls().value(0).languageCodes, (QStringList{"en-US", "sv-SE", "es-ES"}));
        QCOMPARE(s.speech.calls().size(), 1);
        // The project in this path can only have come from the token route's answer, so this shows
        // that the id is carried through to the speech request.
        QCOMPARE(s.speech.calls()[0].recognizer, QStringLiteral("projects/proj-7/locations/global/recognizers/_"));
    }

    // Audio from the recorder's tap reaches the stream only while connected; captions merge,
    // are saved, ask for a scroll; off and on again keeps the earlier captions.
    void captionsFlowAndReconnectKeepsEarlierOnes()
    {
        ScreenRig s;
        s.recorder.elapsed = 3723s;
        s.speech.setScript({{100, {final_("Hej.", "sv-SE")}}});
        s.open();
        QSignalSpy scrolls(s.model.get(), &VoiceNoteScreenModel::scrollToEndRequested);
        s.recorder.feed(pcm(100)); // not connected: dropped
        s.switchOn();
        s.recorder.feed(pcm(100));
        QTRY_COMPARE(s.texts(), QStringList{"Hej. | [en] Hej."});
        QCOMPARE(s.model->captions().value(0).time, QStringLiteral("02:03"));
        // 100 and not 200 bytes: the packet fed before connecting was dropped, not held back and
        // sent later.
        QCOMPARE(s.speech.calls().value(0).audio.size(), 100);
        QVERIFY(!s.model->showPleaseSpeak());
        // One scroll in total, although the caption changed again when its translation arrived;
        // the translation alone must not ask for another.
        QCOMPARE(scrolls.size(), 1);
        QCOMPARE(scrolls[0][0].toInt(), 300);
        // The stored copy includes the translation, so the captions are saved again after it
        // arrives and not only when the text does.
        QCOMPARE(textsOf(s.rig.stores.voiceNoteData().getTranscripts(kSession)), QStringList{"Hej. | [en] Hej."});

        test::await(s.model->switchLiveTranscribe(false));
        QCOMPARE(s.flags(), QStringLiteral("0000"));
        QVERIFY(!s.model->projectId());
        // Closing reaches the server asynchronously, so the call has to be finished there before
        // its cancelled flag means anything.
        QVERIFY(s.speech.waitForFinishedCalls(1));
        QVERIFY(s.speech.calls()[0].cancelled);

        s.recorder.elapsed = 3730s;
        s.speech.setScript({{100, {interim("Och sen")}}});
        s.switchOn();
        s.recorder.feed(pcm(100));
        // An interim result is shown at once and without a translation, behind the caption from
        // the earlier call.
        QTRY_COMPARE(s.texts(), (QStringList{"Hej. | [en] Hej.", "Och sen"}));
        QCOMPARE(s.speech.calls().size(), 2);
    }

    // "Transcription" changes keep the call; "Voice" to Swedish reconnects with sv-SE alone and,
    // with "Transcription" Swedish, translates nothing.
    void languageChanges()
    {
        ScreenRig s;
        s.open();
        s.switchOn();
        QTRY_COMPARE(s.speech.calls().size(), 1);
        s.model->chooseTranscription(QStringLiteral("sv"));
        QCOMPARE(s.model->transcriptionLabel(), QStringLiteral("Swedish"));
        QCOMPARE(s.rig.model->getTranscriptionLanguageCode(), QStringLiteral("sv"));
        QCOMPARE(s.model->client().translationTargetLanguage(), std::optional<QString>(QStringLiteral("sv")));
        // Gives an unwanted reconnect time to reach the server. A retrying check would pass at
        // once, because the count is already 1 when it starts.
        QTest::qWait(50);
        QCOMPARE(s.speech.calls().size(), 1);
        QVERIFY(s.model->connected());

        s.speech.setScript({{100, {final_("Hej då.", "sv-SE")}}});
        test::await(s.model->selectVoice(QStringLiteral("sv-SE")));
        QCOMPARE(s.flags(), QStringLiteral("1010"));
        QCOMPARE(s.model->voiceLabel(), QStringLiteral("Swedish"));
        QCOMPARE(s.tokenRequests(), 1); // the stored token
        QTRY_COMPARE(s.speech.calls().value(1).languageCodes, QStringList{"sv-SE"});
        // The answer was scripted before the voice change, so it belongs to the second call, and
        // the transcription language is still Swedish from above: source and target agree and the
        // caption must stay without translation.
        s.recorder.feed(pcm(100));
        QTRY_COMPARE(s.texts(), QStringList{"Hej då."});
        // Waits long enough for a wrongly sent translation to arrive. The count covers the whole
        // test, so it must still be zero here.
        QTest::qWait(100);
        QCOMPARE(s.translateRequests(), 0);

        // Not connected: taken at the next connection, no call now.
        test::await(s.model->switchLiveTranscribe(false));
        test::await(s.model->selectVoice(QStringLiteral("es-ES")));
        QTest::qWait(50);
        QCOMPARE(s.speech.calls().size(), 2);
    }

    // A dropped connection shows the error; a resume reconnects 500 ms later with the stored
    // token; with the connection intact it only checks.
    void resumeReconnectsAfterHalfASecond()
    {
        ScreenRig s;
        // Makes the server end the call once the first packet has arrived, which the model sees as
        // a lost connection rather than as being switched off.
        s.speech.endAfterAudioBytes(100);
        s.open();
        s.switchOn();
        s.recorder.feed(pcm(100));
        QTRY_COMPARE(s.flags(), QStringLiteral("1001"));
        QVERIFY(s.model->showErrorNotice());
        s.speech.endAfterAudioBytes(-1);

        // Both notifications are needed: the model learns of the pause from the first and
        // recognises the resume as a change from it in the second.
        s.recorder.paused = true;
        s.recorder.changed();
        s.recorder.paused = false;
        s.recorder.changed();
        // One millisecond short of the delay. The manual clock decides when the timer is due, and
        // the short real wait only lets the event loop run, so that a reconnect made too early
        // would be noticed.
        s.rig.clock.advance(499ms);
        QTest::qWait(50);
        QCOMPARE(s.speech.calls().size(), 1);
        s.rig.clock.advance(1ms);
        QTRY_COMPARE(s.flags(), QStringLiteral("1010"));
        QTRY_COMPARE(s.speech.calls().size(), 2);
        QCOMPARE(s.tokenRequests(), 1);

        // The same pause and resume with a healthy connection. The full 500 ms pass this time, and
        // the number of calls must stay at 2.
        s.recorder.paused = true;
        s.recorder.changed();
        s.recorder.paused = false;
        s.recorder.changed();
        s.rig.clock.advance(500ms);
        QTest::qWait(50);
        QCOMPARE(s.speech.calls().size(), 2);
        QVERIFY(s.uncaught.isEmpty());
    }

    void deleteRecording_data()
    {
        QTest::addColumn<std::optional<bool>>("answer");
        QTest::newRow("yes") << std::optional<bool>(true);
        QTest::newRow("cancel") << std::optional<bool>(false);
        // Dismissing the dialog has to behave like cancel: only an explicit true may delete
        // anything.
        QTest::newRow("dismissed") << std::optional<bool>();
    }
    void deleteRecording()
    {
        QFETCH(std::optional<bool>, answer);
        ScreenRig s;
        s.deleteAnswer = answer;
        s.rig.stores.voiceNoteData().saveTranscripts(kSession, captions({"a|Saved|00:01|1"}));
        s.open();
        // For "yes" the close callback destroys the model during this call, so the checks below
        // read only the rig's state, counters and stores.
        test::await(s.model->confirmAndDelete());
        const bool yes = answer == std::optional<bool>(true);
        QCOMPARE(s.recorder.cancels, yes ? 1 : 0);
        QCOMPARE(s.closes, yes ? 1 : 0);
        QCOMPARE(s.clears, yes ? 1 : 0);
        QCOMPARE(s.recorder.screenDetached, yes);
        QCOMPARE(s.rig.stores.voiceNoteData().getTranscripts(kSession).isEmpty(), yes);
        const auto events = s.analyticsSink->events(QStringLiteral("voice_recording_deleted"));
        QCOMPARE(events.size(), yes ? 1 : 0);
        if (yes) {
            // The event's parameters are optional; an empty Json takes their place when they are
            // missing.
            const Json params = events[0].parameters.value_or(Json());
            QCOMPARE(QString::fromStdString(params.value("source", "")), QStringLiteral("live"));
            QCOMPARE(QString::fromStdString(params.value("session_id", "")), kSession);
            QCOMPARE(QString::fromStdString(params.value("reason", "")), QStringLiteral("user_deleted_recording"));
            QVERIFY(!s.model); // closed
        }
    }

    // Leaving the screen closes the call and lets go of the recorder; reopening shows the saved
    // captions and reconnects.
    void disposalClosesTheCall()
    {
        ScreenRig s;
        // An interim caption, to show that even text that never became final is saved and comes
        // back after reopening.
        s.speech.setScript({{100, {interim("Kept")}}});
        s.open();
        s.switchOn();
        s.recorder.feed(pcm(100));
        QTRY_COMPARE(s.texts(), QStringList{"Kept"});
        s.model.reset();
        QVERIFY(s.speech.waitForFinishedCalls(1));
        QVERIFY(s.speech.calls()[0].cancelled);
        // A tap or listener left behind would let the recorder call into a destroyed model.
        QVERIFY(!s.recorder.tap);
        QVERIFY(s.recorder.listeners.isEmpty());

        s.open();
        QCOMPARE(s.texts(), QStringList{"Kept"});
        s.switchOn();
        QTRY_COMPARE(s.speech.calls().size(), 2);
        QVERIFY(s.model->connected());
    }

    // Both layouts load offscreen without QML warnings and show the model's state.
    void pageOffscreen()
    {
        ScreenRig s;
        s.recorder.levels = QList<qreal>(100, 0.5);
        s.recorder.elapsed = 3723s;
        s.speech.setScript({{100, {final_("Hello there.", "en-US")}}});
        s.open();
        // Declared after the rig, so the engine and its page are destroyed first and no binding
        // outlives the view model it reads.
        test::KitEngine kit(QStringLiteral("voiceNotePage"));
        QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/recording\"\n"
                                      "VoiceNoteScreenPage { width: 480; height: 900 }",
                                      {{"viewModel", QVariant::fromValue<QObject *>(s.model.get())}});
        QVERIFY2(page, qPrintable(kit.warnings()));
        // Grabbing renders the page, which also settles the layout, so visibility can be checked
        // although the window is never shown.
        kit.view()->grabWindow();
        QVERIFY(test::findItem(page, "captionsOffLayout")->isVisible());
        QVERIFY(!test::findItem(page, "captionsOnLayout")->isVisible());
        QVERIFY(test::findItem(page, "recorderSheetSlot"));
        QCOMPARE(test::findItem(page, "voiceNoteTitle")->property("text").toString(), QStringLiteral("New voice note"));

        s.switchOn();
        s.recorder.feed(pcm(100));
        QTRY_COMPARE(s.texts(), QStringList{"Hello there."});
        kit.view()->grabWindow();
        QVERIFY(test::findItem(page, "captionsOnLayout")->isVisible());
        QVERIFY(test::findItem(page, "captionList")->property("count").toInt() == 1);
        QVERIFY(!test::findItem(page, "pleaseSpeakText")->isVisible());
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // A bar reaches its level times 50 pt each side of the middle line, whatever the strip's
    // height, at least 2 pt and at most the strip.
    void barHeights_data()
    {
        QTest::addColumn<qreal>("level");
        QTest::addColumn<qreal>("strip");
        QTest::addColumn<qreal>("height");
        QTest::newRow("half, large strip") << 0.5 << 78.0 << 50.0;
        // Level 0.5 asks for 0.5 * 50 on each side, 50 in all, which the strip cuts to 46. In the
        // same way 1.0 asks for 100 and gets 78, while 0.2 needs only 20 and is drawn in full.
        QTest::newRow("half, compact strip: the strip") << 0.5 << 46.0 << 46.0;
        QTest::newRow("quiet, compact strip") << 0.2 << 46.0 << 20.0;
        QTest::newRow("loud, large strip: the strip") << 1.0 << 78.0 << 78.0;
        QTest::newRow("silence: 2 pt") << 0.0 << 78.0 << 2.0;
    }
    void barHeights()
    {
        QFETCH(qreal, level);
        QFETCH(qreal, strip);
        QFETCH(qreal, height);
        QCOMPARE(LevelBars::barHeight(level, strip), height);
    }

    // Sizes and colours of both layouts, measured on the page as drawn: the 108-pt elapsed header
    // (34 + a 40-pt timer line + 34), bars of level 0.5 50 px tall in the 78-pt strip, the large
    // timer's grey hours and the compact one's single colour, 24 + 16 between the compact strip
    // and the "Live transcribe" row, the 52 x 30 switch, and the caption area and its connection
    // notice above the End area.
    void pageMeasures()
    {
        ScreenRig s;
        s.recorder.levels = QList<qreal>(100, 0.5);
        s.recorder.elapsed = 3723s;
        s.open();
        test::KitEngine kit(QStringLiteral("voiceNoteMeasures"), QSize(480, 900));
        QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/recording\"\n"
                                      "VoiceNoteScreenPage { width: 480; height: 900 }",
                                      {{"viewModel", QVariant::fromValue<QObject *>(s.model.get())}});
        QVERIFY2(page, qPrintable(kit.warnings()));
        // Set this variable to a directory to keep the grabbed pictures for viewing; without it
        // nothing is written, and the checks are the same either way.
        const QString grabDir = qEnvironmentVariable("MIREL_GRAB_DIR");
        // Gives the item's rectangle in page coordinates, so items nested in different parents can
        // be compared with each other. An item that is not found gives an empty rectangle.
        const auto at = [page](const char *name) {
            QQuickItem *item = test::findItem(page, name);
            return item ? item->mapRectToItem(page, QRectF(0, 0, item->width(), item->height())) : QRectF();
        };
        // Looks for the part inside the named timer, because both timers use the same names for
        // their parts.
        const auto colourOf = [page](const char *timer, const char *part) {
            return test::findItem(test::findItem(page, timer), part)->property("color").value<QColor>();
        };

        QImage off = kit.view()->grabWindow();
        if (!grabDir.isEmpty())
            off.save(grabDir + QStringLiteral("/voice-note-captions-off.png"));
        QCOMPARE(at("elapsedHeader").height(), 108.0);
        QCOMPARE(colourOf("largeTimer", "timerHours"), QColor("#7E818B"));
        QCOMPARE(colourOf("largeTimer", "timerRest"), QColor("#15272D"));
        const QRect strip = at("waveStrip").toRect();
        QCOMPARE(strip.height(), 78);
        // Counts the red pixels in each column and keeps the largest count. Columns between bars
        // count little or nothing, so the result is the height of a full bar. Page coordinates are
        // used directly as image pixels, which assumes a device pixel ratio of 1.
        int tallest = 0;
        for (int x = strip.left(); x <= strip.right(); ++x) {
            int run = 0;
            for (int y = strip.top(); y <= strip.bottom(); ++y) {
                const QColor c = off.pixelColor(x, y);
                run += c.red() > 200 && c.green() < 120 ? 1 : 0;   // the strip's red
            }
            tallest = std::max(tallest, run);
        }
        // Level 0.5 gives a bar of 50; one pixel either way is allowed for smoothed edges.
        QVERIFY2(std::abs(tallest - 50) <= 1, qPrintable(QString::number(tallest)));

        s.switchOn();
        QTRY_VERIFY(s.model->connected());
        QImage on = kit.view()->grabWindow();
        if (!grabDir.isEmpty())
            on.save(grabDir + QStringLiteral("/voice-note-captions-on.png"));
        QCOMPARE(colourOf("compactTimer", "timerHours"), colourOf("compactTimer", "timerRest"));
        QCOMPARE(colourOf("compactTimer", "timerHours"), QColor("#15272D"));
        // The compact status text is the large one's style at 14: weight 400, spacing -0.32.
        const QFont compactStatus = test::findItem(page, "compactStatusText")->property("font").value<QFont>();
        QCOMPARE(compactStatus.pixelSize(), 14);
        // -0.32 * 64 is -20.48, so the stored value is a neighbouring step such as -20/64 =
        // -0.3125, and an exact comparison would fail.
        QVERIFY(std::abs(compactStatus.letterSpacing() + 0.32) < 0.02); // kept in 1/64 pt
        QCOMPARE(test::findItem(page, "compactStatusText")->property("color").value<QColor>(), QColor("#15272D"));
        // Grey follows the recorder's pause, not the dot's "actively recording": a recorder that
        // has not started yet keeps the timers dark.
        struct Case { bool recording, paused; const char *colour; };
        // The order matters for what follows: the last case puts the recorder back to recording
        // and not paused, the state the remaining measurements start from. The colours are read
        // right after changed(), without waiting.
        for (const Case &c : {Case{true, true, "#AEB0B7"}, Case{false, false, "#15272D"}, Case{true, false, "#15272D"}}) {
            s.recorder.recording = c.recording;
            s.recorder.paused = c.paused;
            s.recorder.changed();
            for (const char *part : {"timerHours", "timerRest"})
                QCOMPARE(colourOf("compactTimer", part), QColor(c.colour));
            QCOMPARE(colourOf("largeTimer", "timerRest"), QColor(c.colour));
        }
        const QRectF toggle = at("liveTranscribeSwitch");
        QCOMPARE(toggle.size(), QSizeF(52, 30));
        QCOMPARE(toggle.top() - at("compactWaveStrip").bottom(), 40.0);
        const qreal sheetTop = at("recorderSheetSlot").top();
        QVERIFY2(at("captionsOnLayout").bottom() <= sheetTop,
                 qPrintable(QStringLiteral("%1 > %2").arg(at("captionsOnLayout").bottom()).arg(sheetTop)));

        // The connection notice after a failed retry sits above the End area too.
        s.rig.service.clearAnswers("GET", kTokenPath);
        s.rig.service.on("GET", kTokenPath, Answer::failure(500));
        test::await(s.model->retryConnection());
        QVERIFY(s.model->showErrorNotice());
        // Drawn again before measuring, so the notice has its final place when its lower edge is
        // compared with the End area.
        const QImage failed = kit.view()->grabWindow();
        if (!grabDir.isEmpty())
            failed.save(grabDir + QStringLiteral("/voice-note-problem-connecting.png"));
        QVERIFY(test::findItem(page, "connectionErrorNotice")->isVisible());
        QVERIFY(at("connectionErrorNotice").bottom() <= sheetTop);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The page draws only when what it shows changes: a frame for each new level (the meter's
    // 100 ms, which also moves the timer) and none while nothing changes, in either layout; the
    // strip shows the model's bars.
    void pageDrawsOnlyWhatChanges()
    {
        ScreenRig s;
        s.recorder.levels = QList<qreal>(100, 0.5);
        s.recorder.elapsed = 10s;
        s.open();
        test::KitEngine kit(QStringLiteral("voiceNoteFrames"));
        QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/recording\"\n"
                                      "VoiceNoteScreenPage { width: 480; height: 900 }",
                                      {{"viewModel", QVariant::fromValue<QObject *>(s.model.get())}});
        QVERIFY2(page, qPrintable(kit.warnings()));
        // frameSwapped is only useful on a window that is really exposed; a grab, as in the other
        // page tests, would not show when the page draws of its own accord.
        kit.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(kit.view()));
        QQuickItem *strip = test::findItem(page, "waveStrip");
        QVERIFY(strip);
        for (bool captions : {false, true}) {
            if (captions) {
                s.switchOn();
                QTRY_VERIFY(s.model->connected());
            }
            // Lets the frames from opening or switching the layout run out, so they are not
            // counted as idle drawing.
            QTest::qWait(300);
            QSignalSpy frames(kit.view(), &QQuickWindow::frameSwapped);
            QTest::qWait(1000);
            // One late frame is tolerated; a running animation or a repeating update would give
            // many within the second.
            QVERIFY2(frames.size() <= 1, qPrintable(QString::number(frames.size())));
            frames.clear();
            for (int i = 0; i < 10; ++i) {
                // Drops the oldest level for each new one, so the number stays at 100 as in a
                // running meter. The new levels run from 0.1 to 0.82, each different, so every
                // step really changes the picture.
                s.recorder.levels.removeFirst();
                s.recorder.levels.append(0.1 + 0.08 * i);
                s.recorder.elapsed += 100ms;
                s.recorder.changed();
                QTest::qWait(100);
            }
            // Ten updates may cause at most one frame each plus a stray one. The lower bound of 5
            // leaves room for a slow machine that merges neighbouring updates into one frame.
            QVERIFY2(frames.size() >= 5 && frames.size() <= 11, qPrintable(QString::number(frames.size())));
        }
        test::await(s.model->switchLiveTranscribe(false));
        // Switching off brings back the large layout. The strip was hidden during the second
        // round, so this also shows that it caught up with the levels that arrived meanwhile.
        QTRY_VERIFY(strip->isVisible());
        QCOMPARE(strip->property("levels").toList(), s.model->waveform());
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // Following the end of a long caption list: a new caption, its text growing and then its
    // translation change rows in place, so the list keeps following the end instead of jumping
    // back to the top, and the earlier captions stay the same items.
    void captionListKeepsFollowing()
    {
        ScreenRig s;
        QStringList earlier;
        // The first arg call fills both %1 places, the second pads to two digits: 7 gives
        // "c7|Earlier caption 7, ...|00:07|-". Without timestamps these captions count as 0 in the
        // merge, so they keep their order and the live caption lands behind them, at index 30.
        for (int i = 0; i < 30; ++i)
            earlier << QStringLiteral("c%1|Earlier caption %1, long enough to wrap onto a second line of the list|00:%2|-")
                           .arg(i).arg(i, 2, 10, QLatin1Char('0'));
        s.rig.stores.voiceNoteData().saveTranscripts(kSession, captions(earlier));
        s.speech.setScript({{100, {interim("Hej"), final_("Hej.", "sv-SE")}}});
        // The first packet of 100 stays below this limit and leaves the call open; the second
        // brings the total to 200 and ends it, so the test chooses when the connection drops.
        s.speech.endAfterAudioBytes(150);
        s.open();
        test::KitEngine kit(QStringLiteral("voiceNoteFollow"), QSize(480, 900));
        QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/recording\"\n"
                                      "VoiceNoteScreenPage { width: 480; height: 900 }",
                                      {{"viewModel", QVariant::fromValue<QObject *>(s.model.get())}});
        QVERIFY2(page, qPrintable(kit.warnings()));
        s.switchOn();
        QQuickItem *list = test::findItem(page, "captionList");
        QTRY_COMPARE(list->property("count").toInt(), 30);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        const qreal end = list->property("contentY").toReal();
        // Makes sure that the list is much longer than its view; otherwise a jump back to the top
        // could not be told from following the end.
        QVERIFY(end > 500);
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, 28));
        // A QPointer turns null when its item is destroyed. Row 28 is near the end and stays in
        // view, so the item must survive to the end of the test; if the model were reset, the list
        // would build new items and this would show it.
        const QPointer<QQuickItem> shown(item);
        QVERIFY(shown);

        s.recorder.feed(pcm(100));
        // Waits for the separator as well, so the interim text, the final text and the translation
        // have all been applied to the row by now.
        QTRY_VERIFY(s.texts().value(30).startsWith(QStringLiteral("Hej. | ")));
        QTest::qWait(500); // the scroll to the new end
        QVERIFY(list->property("contentY").toReal() > end);
        // The newest caption grew by its translation after the scroll began; the list followed,
        // so its translation and time are in view above the list's bottom.
        QQuickItem *newest = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, newest), Q_ARG(int, 30));
        QVERIFY(newest);
        // Tall enough to include the translation; without this the check below could pass on a row
        // that had not grown yet.
        QVERIFY(newest->height() > 60);
        const qreal viewBottom = list->property("contentY").toReal() + list->height();
        QVERIFY2(newest->y() + newest->height() <= viewBottom + 0.5,
                 qPrintable(QStringLiteral("%1 > %2").arg(newest->y() + newest->height()).arg(viewBottom)));

        // The connection drops (the stream ends after 150 bytes): "Problem connecting" follows the
        // captions and comes into view.
        s.recorder.feed(pcm(100));
        QTRY_VERIFY(s.model->showErrorAfterCaptions());
        QQuickItem *notice = nullptr;
        // The assignment sits inside the retried condition because the footer may not exist yet,
        // or may still be low, when the loop begins; each attempt fetches it again.
        QTRY_VERIFY((notice = list->property("footerItem").value<QQuickItem *>()) && notice->height() > 40);
        QTest::qWait(500);
        const qreal shownBottom = list->property("contentY").toReal() + list->height();
        QVERIFY2(notice->y() + notice->height() <= shownBottom + 0.5,
                 qPrintable(QStringLiteral("%1 > %2").arg(notice->y() + notice->height()).arg(shownBottom)));
        if (const QString dir = qEnvironmentVariable("MIREL_GRAB_DIR"); !dir.isEmpty())
            kit.view()->grabWindow().save(dir + QStringLiteral("/voice-note-notice-after-captions.png"));
        QQuickItem *still = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, still), Q_ARG(int, 28));
        QVERIFY(shown);
        // The same object at the same index means that rows were added and changed in place
        // through the new caption, its translation and the notice.
        QCOMPARE(still, shown.data());
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }
};

// Provides main() with the application object the page tests need. The moc file has to be included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(VoiceNoteScreenTest)
#include "test_voice_note_screen.moc"
