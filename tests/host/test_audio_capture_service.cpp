// The capture service on "mirel/audio_recording" over fake sources and a temporary data root:
// its answers in every state, argument reading and checks, the start order and its roll-back,
// stopping after the mixer has handed on everything, sleep and wake, and route events.
#include "capture_peer.h"
#include "host/audio_capture_error.h"
#include "host/audio_capture_service.h"
#include "host/chunk_writer.h"
#include "support/manual_clock.h"

#include <QJsonDocument>
#include <QtTest>

#include <cmath>
#include <functional>
#include <utility>

using namespace mirel;
using namespace mirel::host;

namespace {

// What the fake sources did, in order: "mic made 24000", "mic start", "tap stop", ...
struct Journal {
    QStringList lines;
    // Compared with each line the fake sources write through step(), and with "mic made" in the
    // rig. The matching step throws right after it is noted, so a failed step still shows in
    // `lines`. Empty text matches nothing.
    QString failAt;                 // "mic made", "mic start", "tap made", "tap start", "mic resume"
    // Both handlers are kept here when a start makes the sources, and the tests push audio through
    // them. A test may therefore deliver frames in any state, also after a pause.
    FrameHandler mic;
    FrameHandler tap;
    // Filled by the microphone's factory alone, one entry for each attempt to make one.
    std::vector<double> rates;
    bool holdDrains = false;                 // set: a drain is noted and waits until the test ends it
    std::vector<std::function<void()>> drains; // the held drains' reports
};

// Makes no sound of its own: it notes what the service asks of it, and fails or holds back where
// the journal says so. Audio comes from ServiceRig::feed instead.
class FakeSource final : public AudioSource {
public:
    // The name is the first word of each journal line and also picks the device named in the
    // error. The journal is held by reference and has to outlive the source.
    FakeSource(Journal &journal, QString name) : m_journal(journal), m_name(std::move(name)) {}
    void start() override { step(QStringLiteral("start")); }
    void stop() override { m_journal.lines << m_name + " stop"; }
    void pause() override { m_journal.lines << m_name + " pause"; }
    void drain(std::function<void()> done) override
    {
        // A drain that ends at once reports inside the call and leaves no line. That is why the
        // tests without held drains expect "mic stop" straight after the start lines, with no "mic
        // drain" between.
        if (!m_journal.holdDrains)
            return done();
        m_journal.lines << m_name + " drain";
        // Nothing is reported yet: the service's pause or stop stays open until the test calls
        // this function.
        m_journal.drains.push_back(std::move(done));
    }
    void resume() override { step(QStringLiteral("resume")); }

private:
    // Shared by start and resume, the two calls that can fail here; stop and pause have no failure
    // path.
    void step(const QString &what)
    {
        const QString line = m_name + " " + what;
        // Noted before the throw, so a start that fails at the microphone reads "mic start", "mic
        // stop", "tap stop": the attempt first, then the roll-back.
        m_journal.lines << line;
        if (m_journal.failAt == line)
            throw AudioCaptureError::deviceUnavailable(m_name == "mic" ? QStringLiteral("microphone") : QStringLiteral("system audio"));
    }
    Journal &m_journal;
    QString m_name;
};

QString json(const QVariant &value)
{
    // QJsonDocument takes only an array or an object at the top, so the value is wrapped in a list
    // and the brackets are cut off again: true becomes [true], then true. A text keeps its quotes,
    // and object keys come out in alphabetical order.
    return QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// A service with fake sources, a hand-driven clock and its own data root. The order of the members
// matters: they are destroyed from the last to the first, so the service goes before the journal,
// messenger and clock that it and its sources refer to.
struct ServiceRig {
    QTemporaryDir root;
    test::ManualClock clock;
    engine::Messenger messenger{QStringLiteral("main")};
    test::CapturePeer peer{&messenger};
    Journal journal;
    // Not owned: both this and `routes` point into objects handed to the service with the backend,
    // and are valid only while it lives.
    SleepSource *sleep = nullptr;
    AudioRouteWatcher *routes = nullptr;
    std::unique_ptr<AudioCaptureService> service;

    // A path given here replaces the temporary folder as data root. fileSize() still looks under
    // `root`, so it suits only rigs made without one.
    explicit ServiceRig(const QString &dataRoot = {})
    {
        AudioCaptureBackend backend;
        Journal *j = &journal;
        backend.makeMicrophone = [j](double rate, FrameHandler onFrames) -> std::unique_ptr<AudioSource> {
            j->lines << "mic made";
            j->rates.push_back(rate);
            // Fails before the handler is stored and before a source exists, so there is nothing
            // for the service to stop in this case.
            if (j->failAt == "mic made")
                throw AudioCaptureError::formatUnavailable(QStringLiteral("mic target"));
            j->mic = std::move(onFrames);
            return std::make_unique<FakeSource>(*j, QStringLiteral("mic"));
        };
        backend.makeSystemTap = [j](double rate, FrameHandler onFrames) -> std::unique_ptr<AudioSource> {
            j->lines << "tap made";
            j->tap = std::move(onFrames);
            return std::make_unique<FakeSource>(*j, QStringLiteral("tap"));
        };
        backend.sleep = std::make_unique<SleepSource>();
        backend.routes = std::make_unique<AudioRouteWatcher>();
        // The plain pointers have to be taken before the backend is moved into the service;
        // afterwards its unique_ptrs are empty.
        sleep = backend.sleep.get();
        routes = backend.routes.get();
        backend.dataRoot = dataRoot.isEmpty() ? root.path() : dataRoot;
        service = std::make_unique<AudioCaptureService>(&messenger, clock, std::move(backend));
    }

    // Waits for the answer with the event loop running, so it can't be used where a test holds the
    // answer back. An answer that is no success reads "<not success>", in quotes.
    QString call(const QString &method, const QVariantMap &args = {}) { return json(peer.ask(method, args)); }
    QString start(const QString &id = QStringLiteral("s1"))
    {
        return call(QStringLiteral("startRecording"), {{QStringLiteral("sessionId"), id}});
    }
    QString state() { return call(QStringLiteral("getServiceState")); }
    // Both sources deliver `count` samples.
    void feed(int count, float mic, float sys)
    {
        // Runs on the test's thread, the whole microphone buffer first and then the tap's. A start
        // has to come before it, as the handlers are empty until then.
        journal.mic(std::vector<float>(size_t(count), mic));
        journal.tap(std::vector<float>(size_t(count), sys));
    }
    QStringList files(const QString &session) const
    {
        return QDir(ChunkWriter::directoryFor(root.path(), session)).entryList(QDir::Files);
    }
    qint64 fileSize(const QString &session, const QString &chunkId) const
    {
        // In bytes, two for each sample. A file that doesn't exist has size 0, so a missing chunk
        // fails the comparison with its expected size.
        return QFileInfo(ChunkWriter::directoryFor(root.path(), session) + "/" + chunkId + ".raw").size();
    }
};

// The keys stand in the order json() gives, "message" before "success", because answers are
// compared as text. The message goes in unescaped, so it can't hold quotes or backslashes.
QString ok(const QString &message) { return QStringLiteral("{\"message\":\"%1\",\"success\":true}").arg(message); }
QString failed(const QString &message) { return QStringLiteral("{\"message\":\"%1\",\"success\":false}").arg(message); }
QString stateOf(bool running, bool paused, const QString &session)
{
    // The first placeholder takes `paused`, the second `running`, the reverse of the parameters,
    // since the keys are sorted. A null session becomes a bare null, while an empty but non-null
    // one would become a quoted empty text.
    return QStringLiteral("{\"isPaused\":%1,\"isRunning\":%2,\"sessionId\":%3}")
        .arg(paused ? "true" : "false", running ? "true" : "false", session.isNull() ? "null" : "\"" + session + "\"");
}

} // namespace

// Each test builds its own ServiceRig, so no session, journal or file carries over from one test
// or data row to the next.
class AudioCaptureServiceTest : public QObject {
    Q_OBJECT

private slots:
    // Each row: calls in order, "method" or "method <JSON args>", with the answer each gives.
    void answers_data()
    {
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("answers");
        const QString start1 = "startRecording {\"sessionId\":\"s1\"}";
        // Stop, pause and resume count as successes even when there is nothing to do; the message
        // alone tells the difference. An unknown method is the one call here that gets no success.
        QTest::newRow("idle") << QStringList{"getServiceState", "stopRecording", "pauseRecording", "resumeRecording", "noSuchMethod"}
                              << QStringList{stateOf(false, false, {}), ok("not recording"), ok("already paused or not recording"),
                                             ok("not paused"), "\"<not success>\""};
        // The second start asks for "s2" but is answered with success and changes nothing: the
        // state still names "s1".
        QTest::newRow("start, again, stop")
            << QStringList{start1, "startRecording {\"sessionId\":\"s2\"}", "getServiceState", "stopRecording", "getServiceState"}
            << QStringList{ok("started"), ok("already recording"), stateOf(true, false, "s1"), ok("stopped"), stateOf(false, false, {})};
        QTest::newRow("pause and resume twice")
            << QStringList{start1, "pauseRecording", "pauseRecording", "getServiceState", "resumeRecording", "resumeRecording", "getServiceState"}
            << QStringList{ok("started"), ok("paused"), ok("already paused or not recording"), stateOf(true, true, "s1"),
                           ok("resumed"), ok("not paused"), stateOf(true, false, "s1")};
        QTest::newRow("session id missing, empty, not text")
            << QStringList{"startRecording", "startRecording {\"sessionId\":\"\"}", "startRecording {\"sessionId\":7}",
                           "updateSessionId", "updateSessionId {\"sessionId\":\"\"}"}
            << QStringList{failed("sessionId required"), failed("sessionId required"), failed("sessionId required"),
                           failed("sessionId required"), failed("sessionId required")};
        // The longest id accepted: 128 letters start a run at the end of the row, and one more
        // letter is refused.
        const QString longest(128, 'a');
        QTest::newRow("session ids that are no folder name")
            << QStringList{"startRecording {\"sessionId\":\"../x\"}", "startRecording {\"sessionId\":\"a/b\"}",
                           "startRecording {\"sessionId\":\"" + longest + "a\"}", "startRecording {\"sessionId\":\"caf\\u00e9\"}",
                           "updateSessionId {\"sessionId\":\"..\"}", "getServiceState",
                           "startRecording {\"sessionId\":\"" + longest + "\"}"}
            << QStringList{failed("invalid sessionId"), failed("invalid sessionId"), failed("invalid sessionId"),
                           failed("invalid sessionId"), failed("invalid sessionId"), stateOf(false, false, {}), ok("started")};
        // The limit itself is allowed: 9.99 is refused and 10 starts. A refused rate leaves no
        // session id behind, as the state in between shows.
        QTest::newRow("rates under 10 Hz")
            << QStringList{"startRecording {\"sessionId\":\"s1\",\"sampleRate\":9.99}",
                           "startRecording {\"sessionId\":\"s1\",\"sampleRate\":-24000}", "getServiceState",
                           "startRecording {\"sessionId\":\"s1\",\"sampleRate\":10}"}
            << QStringList{failed("Failed to start: invalid sampleRate"), failed("Failed to start: invalid sampleRate"),
                           stateOf(false, false, {}), ok("started")};
        // An id set while idle is kept and shown without a run. The next start replaces it with
        // its own, and a stop clears it to null.
        QTest::newRow("update while idle, then while running")
            << QStringList{"updateSessionId {\"sessionId\":\"s9\"}", "getServiceState", start1,
                           "updateSessionId {\"sessionId\":\"s2\"}", "getServiceState", "stopRecording", "getServiceState"}
            << QStringList{ok("session updated"), stateOf(false, false, "s9"), ok("started"), ok("session updated"),
                           stateOf(true, false, "s2"), ok("stopped"), stateOf(false, false, {})};
    }
    void answers()
    {
        QFETCH(QStringList, calls);
        QFETCH(QStringList, answers);
        ServiceRig rig;
        for (int i = 0; i < calls.size(); ++i) {
            const QString method = calls[i].section(' ', 0, 0);
            // Takes everything after the first space, so JSON arguments that hold spaces
            // themselves stay whole.
            const QString args = calls[i].section(' ', 1);
            // A call without arguments parses as an empty document and gives an empty map, which
            // ask() sends as no arguments at all.
            const QVariantMap map = QJsonDocument::fromJson(args.toUtf8()).toVariant().toMap();
            QCOMPARE(rig.call(method, map), answers[i]);
        }
    }

    void aRateThatIsNotANumberIsRefused()
    {
        ServiceRig rig;
        // These values go in as doubles from C++ and not as rows of answers(), because JSON has no
        // way to write them.
        for (const double rate : {std::nan(""), std::numeric_limits<double>::infinity()})
            QCOMPARE(rig.call("startRecording", {{"sessionId", "s1"}, {"sampleRate", rate}}),
                     failed("Failed to start: invalid sampleRate"));
        // The rate is checked before any source is made.
        QVERIFY(rig.journal.lines.isEmpty());
    }

    void theRateReachesSourcesAndWriter_data()
    {
        QTest::addColumn<QVariant>("given");
        QTest::addColumn<double>("rate");
        // One block is 100 ms of 16-bit mono: 24000 / 10 * 2 = 4800 bytes.
        QTest::addColumn<int>("blockBytes");
        QTest::newRow("absent") << QVariant() << 24000.0 << 4800;
        QTest::newRow("integer") << QVariant(qint64(16000)) << 16000.0 << 3200;
        QTest::newRow("double") << QVariant(48000.0) << 48000.0 << 9600;
        // A text is treated like a missing rate and gives the default, whereas a number out of
        // range is refused.
        QTest::newRow("not a number") << QVariant(QStringLiteral("fast")) << 24000.0 << 4800;
    }
    void theRateReachesSourcesAndWriter()
    {
        QFETCH(QVariant, given);
        QFETCH(double, rate);
        QFETCH(int, blockBytes);
        ServiceRig rig;
        QVariantMap args{{"sessionId", "s1"}};
        if (given.isValid())
            args.insert("sampleRate", given);
        QCOMPARE(rig.call("startRecording", args), ok("started"));
        QCOMPARE(rig.journal.rates, std::vector<double>{rate});
        // Exactly one block from each source: 4800 / 2 = 2400 samples. Mixing sums or blends the
        // two but doesn't lengthen them, so the block is no larger than one source's share.
        rig.feed(blockBytes / 2, 0.1f, 0.1f);
        QVERIFY(rig.peer.waitForCalls(2));
        QCOMPARE(rig.peer.calls[0].args.value("audioData").toByteArray().size(), blockBytes);
    }

    void startsInOrderAndRollsBackWhatItMade_data()
    {
        QTest::addColumn<QString>("failAt");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("journal");
        // Both sources are made before either is started, so a source that can't be made is found
        // out before anything records.
        QTest::newRow("all well") << QString() << ok("started")
                                  << QStringList{"mic made", "tap made", "mic start", "tap start"};
        QTest::newRow("the microphone cannot be made")
            << "mic made" << failed("Failed to start: Audio format unavailable: mic target") << QStringList{"mic made"};
        // Both are stopped, though the tap was never started: a source has to accept a stop
        // without a start before it.
        QTest::newRow("the microphone does not start")
            << "mic start" << failed("Failed to start: Audio device unavailable: microphone")
            << QStringList{"mic made", "tap made", "mic start", "mic stop", "tap stop"};
        QTest::newRow("the system tap does not start")
            << "tap start" << failed("Failed to start: Audio device unavailable: system audio")
            << QStringList{"mic made", "tap made", "mic start", "tap start", "mic stop", "tap stop"};
    }
    void startsInOrderAndRollsBackWhatItMade()
    {
        QFETCH(QString, failAt);
        QFETCH(QString, answer);
        QFETCH(QStringList, journal);
        ServiceRig rig;
        rig.journal.failAt = failAt;
        QCOMPARE(rig.start(), answer);
        QCOMPARE(rig.journal.lines, journal);
        if (!failAt.isEmpty()) {
            QCOMPARE(rig.state(), stateOf(false, false, {}));
            // Idle for real: a new start goes through.
            rig.journal.failAt.clear();
            // Had the failed start left a run or a source behind, the answer would be "already
            // recording".
            QCOMPARE(rig.start(), ok("started"));
        }
    }

    void aWriterWithoutItsFolderFailsTheStart()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The data root is a plain file, so no folder can be made beneath it.
        ServiceRig rig(file.fileName());
        QCOMPARE(rig.start(), failed("Failed to start: cannot create the folder " + file.fileName() + "/audio_raw/s1"));
        // The writer's folder is made before the sources, so this failure leaves no source to roll
        // back.
        QVERIFY(rig.journal.lines.isEmpty());
    }

    void stoppingHandsOnEverythingAndAnnouncesTheLastChunk()
    {
        ServiceRig rig;
        QCOMPARE(rig.start(), ok("started"));
        // 100 * 960 = 96000 samples, which is 40 blocks of 2400.
        for (int i = 0; i < 100; ++i) // 4 s in small buffers, still queued when the stop comes
            rig.feed(960, 0.25f, 0.25f);
        QCOMPARE(rig.call("stopRecording"), ok("stopped"));
        // The first four lines are those of the start: two made, two started.
        QCOMPARE(rig.journal.lines.mid(4), (QStringList{"mic stop", "tap stop"}));
        // 40 onAudioData and one onChunkReady are among these, the other 40 being further calls.
        // The wait is for at least 81, so settle() then lets through any surplus that the exact
        // counts below would catch.
        QVERIFY(rig.peer.waitForCalls(81));
        rig.peer.settle();
        const auto ready = rig.peer.only("onChunkReady");
        QCOMPARE(ready.size(), size_t(1));
        QCOMPARE(ready[0].args.value("sessionId").toString(), QStringLiteral("s1"));
        // All 96000 samples at two bytes each: nothing queued at the stop is lost.
        QCOMPARE(rig.fileSize("s1", ready[0].args.value("chunkId").toString()), 2 * 96000);
        QCOMPARE(rig.peer.only("onAudioData").size(), size_t(40));
    }

    void aSwitchDuringARunSplitsTheStream()
    {
        ServiceRig rig;
        QCOMPARE(rig.start("old"), ok("started"));
        // 3000 samples are one block of 2400 and 600 over. The rest has to go into the old
        // session's file at the switch, not into the new one's.
        rig.feed(3000, 0.25f, 0.0f);
        QCOMPARE(rig.call("updateSessionId", {{"sessionId", "new"}}), ok("session updated"));
        rig.feed(1000, 0.5f, 0.0f);
        QCOMPARE(rig.call("stopRecording"), ok("stopped"));
        rig.peer.waitForCalls(4);
        rig.peer.settle();
        const auto ready = rig.peer.only("onChunkReady");
        QCOMPARE(ready.size(), size_t(2));
        QCOMPARE(ready[0].args.value("sessionId").toString(), QStringLiteral("old"));
        QCOMPARE(ready[1].args.value("sessionId").toString(), QStringLiteral("new"));
        // 3000 samples before the switch make 6000 bytes, and the 1000 after it 2000 bytes in the
        // new session's folder.
        QCOMPARE(rig.fileSize("old", ready[0].args.value("chunkId").toString()), 6000);
        QCOMPARE(rig.fileSize("new", ready[1].args.value("chunkId").toString()), 2000);
    }

    void pausedAudioIsNotWritten()
    {
        ServiceRig rig;
        QCOMPARE(rig.start(), ok("started"));
        rig.feed(1000, 0.25f, 0.0f); // before the pause: kept
        QCOMPARE(rig.call("pauseRecording"), ok("paused"));
        QCOMPARE(rig.journal.lines.mid(4), (QStringList{"mic pause", "tap pause"}));
        rig.feed(5000, 0.5f, 0.0f);  // a source that still delivers while paused is not written
        QCOMPARE(rig.call("resumeRecording"), ok("resumed"));
        rig.feed(500, 0.25f, 0.0f);
        QCOMPARE(rig.call("stopRecording"), ok("stopped"));
        rig.peer.waitForCalls(1);
        rig.peer.settle();
        const auto ready = rig.peer.only("onChunkReady");
        QCOMPARE(ready.size(), size_t(1));
        // 1000 + 500 samples make 3000 bytes. With the 5000 delivered during the pause it would be
        // 13000. One chunk spans the pause, so pausing doesn't close the file.
        QCOMPARE(rig.fileSize("s1", ready[0].args.value("chunkId").toString()), 3000);
    }

    void aFailedResumeStaysPaused()
    {
        ServiceRig rig;
        QCOMPARE(rig.start(), ok("started"));
        QCOMPARE(rig.call("pauseRecording"), ok("paused"));
        rig.journal.failAt = "mic resume";
        // The microphone is resumed first, and its failure ends the attempt before the tap is
        // touched. The run stays paused, so the same call can be tried again.
        QCOMPARE(rig.call("resumeRecording"), failed("Failed to resume: Audio device unavailable: microphone"));
        QCOMPARE(rig.state(), stateOf(true, true, "s1"));
        QVERIFY(!rig.journal.lines.contains("tap resume"));
        rig.journal.failAt.clear();
        QCOMPARE(rig.call("resumeRecording"), ok("resumed"));
        QCOMPARE(rig.journal.lines.back(), QStringLiteral("tap resume"));
    }

    // Power events and what they send, from the given state.
    void sleepAndWake_data()
    {
        QTest::addColumn<QStringList>("steps"); // "call <method>", "sleep", "wake"
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("finalState");
        QTest::newRow("running") << QStringList{"call startRecording", "sleep", "wake"}
                                 << QStringList{"onRecordingPausedDueToCall", "onRecordingResumedAfterCall"}
                                 << stateOf(true, false, "s1");
        QTest::newRow("asleep: paused") << QStringList{"call startRecording", "sleep"}
                                        << QStringList{"onRecordingPausedDueToCall"} << stateOf(true, true, "s1");
        // A pause made by the user outranks the sleep: neither event is sent, and waking doesn't
        // resume.
        QTest::newRow("paused by the user before") << QStringList{"call startRecording", "call pauseRecording", "sleep", "wake"}
                                                   << QStringList{} << stateOf(true, true, "s1");
        // The pause call arrives when the sleep has already paused the run. It makes the pause the
        // user's own, so waking leaves it in place.
        QTest::newRow("paused by the user while asleep")
            << QStringList{"call startRecording", "sleep", "call pauseRecording", "wake"}
            << QStringList{"onRecordingPausedDueToCall"} << stateOf(true, true, "s1");
        // Once the user has resumed, waking finds nothing to resume and sends no event.
        QTest::newRow("resumed by the user before waking")
            << QStringList{"call startRecording", "sleep", "call resumeRecording", "wake"}
            << QStringList{"onRecordingPausedDueToCall"} << stateOf(true, false, "s1");
        QTest::newRow("idle") << QStringList{"sleep", "wake"} << QStringList{} << stateOf(false, false, {});
        QTest::newRow("stopped while asleep") << QStringList{"call startRecording", "sleep", "call stopRecording", "wake"}
                                              << QStringList{"onRecordingPausedDueToCall"} << stateOf(false, false, {});
    }
    void sleepAndWake()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, events);
        QFETCH(QString, finalState);
        ServiceRig rig;
        for (const QString &step : steps) {
            // deliver(true) means going to sleep, deliver(false) waking up.
            if (step == "sleep")
                rig.sleep->deliver(true);
            else if (step == "wake")
                rig.sleep->deliver(false);
            else if (step == "call startRecording")
                QCOMPARE(rig.start(), ok("started"));
            else
                rig.call(step.mid(5));
        }
        QCOMPARE(rig.state(), finalState);
        // Gives a surplus event time to arrive, since the list is compared exactly. No audio is
        // fed in this test, so power events are all that can show up.
        rig.peer.settle();
        QCOMPARE(rig.peer.methods(), events);
        for (const auto &call : rig.peer.calls)
            QVERIFY(call.args.isEmpty());
    }

    // While the sources hand on their last audio at a pause, the main thread answers nothing else:
    // what comes meanwhile (calls, a sleep) is handled after the pause, in order.
    void whatComesDuringADrainWaitsForIt()
    {
        ServiceRig rig;
        QCOMPARE(rig.start(), QStringLiteral(R"({"message":"started","success":true})"));
        // Set after the start and with the journal emptied, so the lines compared below begin at
        // the pause's drain.
        rig.journal.holdDrains = true;
        rig.journal.lines.clear();
        QStringList answers;
        // Sent without waiting in between: rig.call() would sit in the first one until its time
        // ran out, as the pause can't be answered while its drains are held.
        for (const char *method : {"pauseRecording", "resumeRecording", "getServiceState", "stopRecording"})
            rig.peer.channel.invokeMethod(QString::fromLatin1(method), QVariant(),
                                          [&answers, method](const engine::Reply &reply) {
                                              answers << QString::fromLatin1(method) + " " + json(reply.value);
                                          });
        rig.peer.settle();
        rig.sleep->deliver(true);
        // Both drains are asked for at once, the tap's not waiting for the microphone's. Neither
        // source is paused yet, and the sleep has left no trace.
        QCOMPARE(rig.journal.lines, QStringList({"mic drain", "tap drain"}));
        QCOMPARE(answers, QStringList{});
        QCOMPARE(rig.journal.drains.size(), size_t(2));

        // The pause's drain ends: the pause, the resume and the state are answered; the stop drains.
        for (auto &done : std::exchange(rig.journal.drains, {}))
            done();
        rig.peer.settle();
        QCOMPARE(answers.size(), 3);
        QVERIFY2(answers[0].startsWith("pauseRecording {\"message\":\"paused\""), qPrintable(answers[0]));
        QVERIFY2(answers[1].startsWith("resumeRecording {\"message\":\"resumed\""), qPrintable(answers[1]));
        QVERIFY2(answers[2].contains("\"isPaused\":false"), qPrintable(answers[2]));
        // These two belong to the stop, which is why its answer is still missing here.
        QCOMPARE(rig.journal.drains.size(), size_t(2));
        // The list is swapped for an empty one before the reports run, so a drain set off by a
        // report would land in the new list and not in the one being walked.
        for (auto &done : std::exchange(rig.journal.drains, {}))
            done();
        rig.peer.settle();
        // value(3) gives an empty text if the answer is missing, so the test fails with a message
        // instead of reading past the end.
        QVERIFY2(answers.value(3).startsWith("stopRecording {\"message\":\"stopped\""), qPrintable(answers.value(3)));
        // The sleep came after the stop: nothing runs any more.
        QCOMPARE(rig.journal.lines,
                 QStringList({"mic drain", "tap drain", "mic pause", "tap pause", "mic resume", "tap resume",
                              "mic drain", "tap drain", "mic stop", "tap stop"}));
        QCOMPARE(rig.peer.only("onRecordingPausedDueToCall").size(), size_t(0));
    }

    void routeChangesAreReportedWithOrWithoutACapture()
    {
        ServiceRig rig;
        rig.routes->notifyChanged();
        QVERIFY(rig.peer.waitForCalls(1));
        QCOMPARE(rig.peer.calls[0].method, QStringLiteral("onAudioRouteChanged"));
        // Reported without a run, so the watcher is listened to from the service's construction
        // on.
        QCOMPARE(json(rig.peer.calls[0].args), QStringLiteral("{\"deviceName\":\"default\",\"paused\":false}"));
        QCOMPARE(rig.start(), ok("started"));
        rig.routes->notifyChanged();
        QVERIFY(rig.peer.waitForCalls(2));
        // A route change is only reported: the run goes on, neither stopped nor paused.
        QCOMPARE(rig.state(), stateOf(true, false, "s1"));
    }
};

QTEST_GUILESS_MAIN(AudioCaptureServiceTest)
#include "test_audio_capture_service.moc"
