// The services around the recorder: interruption events from the host reach the recorder's
// callbacks, the microphone-permission question, and the logout clean-up that keeps going past a
// failing step.
#include "data/datasource/local/app_model.h"
#include "data/datasource/local/key_value_store.h"
#include "data/datasource/local/recording_log_service.h"
#include "data/datasource/local/recording_stores.h"
#include "data/datasource/local/secret_store.h"
#include "data/services/audio_interruption_service.h"
#include "data/services/local_recording_archiver.h"
#include "data/services/meetings_manager.h"
#include "data/services/native_audio_recording_service.h"
#include "data/services/recording/recording_context.h"
#include "engine/async.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "ground/analytics/app_analytics.h"
#include "ground/cache/app_cache_manager.h"
#include "presentation/profile/local_data_cleaner.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <stdexcept>

using namespace mirel;

namespace {

// One session id ties the seeded notes, duration, metadata, chunk folder and log file together, so
// a single clean-up has to find them all under it.
const QString kSid = QStringLiteral("sess-0001-abcdef");

// Returns false when the file can't be opened or takes fewer bytes than given. The file is closed
// when f goes out of scope, so a caller that gets true can look for the file at once.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    // QFile creates a missing file but not its missing parent folders, so without this the open
    // would fail for the nested session paths.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// What the recorder's three callbacks received, one entry a call.
struct InterruptionRecorder {
    // Kept in arrival order, so one list comparison covers which callbacks ran, how often, and
    // with what argument.
    QStringList calls;

    // Assigning replaces whatever callback the service held, so attaching a second recorder to the
    // same service cuts off the first. The callbacks hold this recorder's address: it must stay
    // where it is, uncopied and alive, for as long as the host can send events.
    void attach(AudioInterruptionService &service)
    {
        service.onInterruptionBegan = [this] { calls << QStringLiteral("began"); };
        service.onInterruptionEnded = [this](bool resume) {
            calls << (resume ? QStringLiteral("ended resume") : QStringLiteral("ended stay"));
        };
        // Only the input name is kept; a route map without one would be recorded as "route " with
        // nothing after it.
        service.onAudioRouteChanged = [this](QVariantMap route) {
            calls << QStringLiteral("route ") + route.value(QStringLiteral("inputName")).toString();
        };
    }
};

// Sends one call from the host side and waits for its reply.
engine::Reply callFromHost(engine::Engine &engine, const QString &method, const QVariant &arguments)
{
    // A host-side channel on the engine's own messenger, under the service's channel name, so the
    // call takes the path a real host call would take into the service's handler.
    engine::MethodChannel host(engine.messenger(), QString::fromLatin1(AudioInterruptionService::kChannel),
                               engine::Side::Host);
    // Optional, so that no reply yet can be told from a reply whose value is null, which is what
    // the interruption methods are expected to give.
    std::optional<engine::Reply> reply;
    host.invokeMethod(method, arguments, [&reply](const engine::Reply &r) { reply = r; });
    // Waiting this way keeps the event loop turning, so a reply delivered later can still arrive.
    // A missing reply throws because QVERIFY returns without a value and can't be used in a
    // function that returns one.
    if (!QTest::qWaitFor([&] { return reply.has_value(); }, 5000))
        throw std::runtime_error("no reply");
    return *reply;
}

// A host answer for the permission question, as the host's handler gives it.
enum class HostAnswer { success, error, notImplemented, noHandler };

} // namespace

// Lets the enum travel through a QTest data column, which stores its values as QVariant. The macro
// specialises a Qt template, so it has to stand at global scope, outside the namespace above.
Q_DECLARE_METATYPE(HostAnswer)

class TestSupportServices : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test, so whatever is looked up through QStandardPaths afterwards
    // lands in Qt's test locations and not in the user's own folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Each method of the interruption channel: what reaches the recorder, and the empty reply.
    void interruptionMethods_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QStringList>("calls");
        // Empty means the row makes no claim about the log beyond the start-up line.
        QTest::addColumn<QString>("logLine");

        const QVariantMap route{{QStringLiteral("reason"), QStringLiteral("newDeviceAvailable")},
                                {QStringLiteral("inputName"), QStringLiteral("USB Mic")},
                                {QStringLiteral("inputType"), QStringLiteral("usb")},
                                {QStringLiteral("isBluetoothInput"), false}};
        QTest::newRow("began") << "onInterruptionBegan" << QVariant() << QStringList{"began"} << QString();
        QTest::newRow("ended without arguments resumes")
            << "onInterruptionEnded" << QVariant() << QStringList{"ended resume"} << QString();
        QTest::newRow("ended, told not to resume")
            << "onInterruptionEnded" << QVariant(QVariantMap{{QStringLiteral("shouldResume"), false}})
            << QStringList{"ended stay"} << QString();
        QTest::newRow("ended, told to resume")
            << "onInterruptionEnded" << QVariant(QVariantMap{{QStringLiteral("shouldResume"), true}})
            << QStringList{"ended resume"} << QString();
        QTest::newRow("ended, a resume flag that is no bool counts as absent")
            << "onInterruptionEnded" << QVariant(QVariantMap{{QStringLiteral("shouldResume"), QStringLiteral("no")}})
            << QStringList{"ended resume"} << QString();
        QTest::newRow("route changed") << "onAudioRouteChanged" << QVariant(route) << QStringList{"route USB Mic"}
                                       << QString();
        QTest::newRow("route changed without a map calls nothing")
            << "onAudioRouteChanged" << QVariant() << QStringList{} << QString();
        // The host gets the same successful, null reply as for a known method; only the log line
        // shows that the name was not recognised.
        QTest::newRow("unknown method") << "onRecordingPausedDueToCall" << QVariant() << QStringList{}
                                        << QStringLiteral("⚠️ Unknown method: onRecordingPausedDueToCall");
    }
    void interruptionMethods()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        QFETCH(QStringList, calls);
        QFETCH(QString, logLine);

        engine::EntryTable entries;
        engine::Engine engine{"main", "main", entries};
        // Has to exist before initialize, whose own log line is checked next.
        test::LogCapture log;
        AudioInterruptionService::initialize(engine);
        QVERIFY(log.lines().contains(QStringLiteral("🎤 AudioInterruptionService initialized")));
        InterruptionRecorder recorder;
        recorder.attach(AudioInterruptionService::of(engine));

        const engine::Reply reply = callFromHost(engine, method, arguments);
        QVERIFY(reply.isSuccess());
        QVERIFY(reply.value.isNull());
        // The whole list is compared, so an extra or repeated callback fails the row just as a
        // missing one does.
        QCOMPARE(recorder.calls, calls);
        if (!logLine.isEmpty())
            QVERIFY2(log.lines().contains(logLine), qPrintable(log.all()));
    }

    // Only the most recent recorder hears the events; with no recorder at all the host is still
    // answered, and a callback that throws does not cost the host its reply.
    void interruptionCallbacksBelongToTheLastRecorder()
    {
        engine::EntryTable entries;
        engine::Engine engine{"main", "main", entries};
        AudioInterruptionService::initialize(engine);
        auto &service = AudioInterruptionService::of(engine);

        // No callback has been assigned at this point, so the service must cope with an empty one
        // and still answer.
        QVERIFY(callFromHost(engine, QStringLiteral("onInterruptionBegan"), {}).isSuccess());

        InterruptionRecorder first, second;
        first.attach(service);
        second.attach(service);
        // Null arguments count as resume, hence "ended resume" in the second recorder's list and
        // nothing in the first's.
        callFromHost(engine, QStringLiteral("onInterruptionEnded"), {});
        QVERIFY(first.calls.isEmpty());
        QCOMPARE(second.calls, QStringList{QStringLiteral("ended resume")});

        // Replaces only the second recorder's began callback; its other two stay attached.
        service.onInterruptionBegan = [] { throw std::runtime_error("recorder gone"); };
        // Set before the call that throws. The hook takes the exception and drops it, so the test
        // can look at the reply alone.
        engine.messenger()->setHandlerErrorHook([](std::exception_ptr) {});
        QVERIFY(callFromHost(engine, QStringLiteral("onInterruptionBegan"), {}).isSuccess());
    }

    // Granted only for a map whose "granted" is the boolean true; a failed call is printed.
    void microphonePermission_data()
    {
        QTest::addColumn<HostAnswer>("answer");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("granted");
        // Three cases in one column: empty means no failure line may appear, the bare prefix means
        // some failure line must appear, and anything longer is the exact line expected.
        QTest::addColumn<QString>("failure");

        const auto map = [](QVariant granted) { return QVariant(QVariantMap{{QStringLiteral("granted"), granted}}); };
        QTest::newRow("granted") << HostAnswer::success << map(true) << true << QString();
        QTest::newRow("refused") << HostAnswer::success << map(false) << false << QString();
        // QVariant's own conversion would turn the text "true", and the number 1 in the next row,
        // into true. These two rows therefore tell a check of the stored type from a mere
        // toBool().
        QTest::newRow("granted as text") << HostAnswer::success << map(QStringLiteral("true")) << false << QString();
        QTest::newRow("granted as a number") << HostAnswer::success << map(qint64(1)) << false << QString();
        QTest::newRow("no granted key") << HostAnswer::success << QVariant(QVariantMap{}) << false << QString();
        QTest::newRow("a bare true") << HostAnswer::success << QVariant(true) << false << QString();
        QTest::newRow("null") << HostAnswer::success << QVariant() << false << QString();
        // The text after the prefix is the error code and the message that the handler below
        // passes to error(), joined by a colon.
        QTest::newRow("host error") << HostAnswer::error << QVariant() << false
                                    << QStringLiteral("❌ requestMicrophonePermission failed: denied: no microphone");
        QTest::newRow("not implemented") << HostAnswer::notImplemented << QVariant() << false
                                         << QStringLiteral("❌ requestMicrophonePermission failed: ");
        QTest::newRow("no host handler") << HostAnswer::noHandler << QVariant() << false
                                         << QStringLiteral("❌ requestMicrophonePermission failed: ");
    }
    void microphonePermission()
    {
        QFETCH(HostAnswer, answer);
        QFETCH(QVariant, value);
        QFETCH(bool, granted);
        QFETCH(QString, failure);

        engine::EntryTable entries;
        engine::Engine engine{"main", "main", entries};
        // Stands in for the platform side. For noHandler the channel exists but gets no handler,
        // so the request goes out with nobody to answer it.
        engine::MethodChannel host(engine.messenger(), QString::fromLatin1(NativeAudioRecordingService::kChannel),
                                   engine::Side::Host);
        QStringList seen;
        if (answer != HostAnswer::noHandler) {
            host.setMethodCallHandler([&](const engine::MethodCall &call, engine::MethodResultPtr result) {
                // The suffix makes the later comparison with the bare method name also prove that
                // the request carries no arguments, and that it was sent once.
                seen << call.method + (call.arguments.isNull() ? QString() : QStringLiteral(" with arguments"));
                if (answer == HostAnswer::success)
                    result->success(value);
                else if (answer == HostAnswer::error)
                    result->error(QStringLiteral("denied"), QStringLiteral("no microphone"));
                else
                    result->notImplemented();
            });
        }

        test::LogCapture log;
        // Failures must come back as a plain false here; an exception out of the awaited task
        // would not satisfy the comparison.
        QCOMPARE(test::await(NativeAudioRecordingService::requestMicrophonePermission(engine)), granted);
        if (answer != HostAnswer::noHandler)
            QCOMPARE(seen, QStringList{QStringLiteral("requestMicrophonePermission")});
        // Matches on the prefix alone, so a refusal or an odd answer, which is a successful call,
        // is also shown to print no failure.
        const bool printed = std::any_of(log.lines().begin(), log.lines().end(), [](const QString &line) {
            return line.startsWith(QStringLiteral("❌ requestMicrophonePermission failed: "));
        });
        QCOMPARE(printed, !failure.isEmpty());
        // The "host error" row is longer than the prefix and is compared in full. The "not
        // implemented" and "no host handler" rows equal the prefix, so their error wording is left
        // open.
        if (failure.size() > QStringLiteral("❌ requestMicrophonePermission failed: ").size())
            QVERIFY2(log.lines().contains(failure), qPrintable(log.all()));
    }

    // A step fails however it fails (when called, inside its task, with no standard exception):
    // its line names the error, and every later step still runs, in order.
    void cleanerContinuesPastAFailingStep_data()
    {
        // Selects how the failing action is built below: 0 throws from the call itself, 1 throws
        // from inside the returned task, and 2 throws a value that is no std::exception.
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("error");
        QTest::newRow("throws when called") << 0 << QStringLiteral("box closed");
        QTest::newRow("throws inside its task") << 1 << QStringLiteral("box closed");
        QTest::newRow("throws something unknown") << 2 << QStringLiteral("an error of unknown kind");
    }
    void cleanerContinuesPastAFailingStep()
    {
        QFETCH(int, how);
        QFETCH(QString, error);

        QStringList ran;
        // Builds a step that notes its name when its action is called and then returns a task that
        // finishes at once. The inner coroutine lambda captures nothing, so it does not matter
        // that the lambda object is gone after the call.
        const auto ok = [&ran](const char *name) {
            return LocalDataCleaner::Step{QString::fromLatin1(name), [&ran, name] {
                                              ran << QString::fromLatin1(name);
                                              return []() -> QCoro::Task<> { co_return; }();
                                          }};
        };
        LocalDataCleaner::Action failing;
        // With no co_await or co_return in its body this lambda is an ordinary function despite
        // its return type, so it throws before any task exists. The int thrown in the last branch
        // leaves the same way, but has no what() text to print.
        if (how == 0)
            failing = []() -> QCoro::Task<> { throw std::runtime_error("box closed"); };
        else if (how == 1)
            failing = [] {
                // The short sleep suspends the task before it throws, so the error surfaces only
                // when the cleaner awaits the task, not while the action is being called.
                return []() -> QCoro::Task<> {
                    co_await sleepFor(std::chrono::milliseconds(1));
                    throw std::runtime_error("box closed");
                }();
            };
        else
            failing = []() -> QCoro::Task<> { throw 42; };
        // The failing step sits second, with one step before it and two after, and does not add
        // itself to ran. That is why three names are expected from four steps.
        std::vector<LocalDataCleaner::Step> steps{ok("first"), {QStringLiteral("voice note data"), failing},
                                                  ok("third"), ok("fourth")};

        test::LogCapture log;
        test::await(LocalDataCleaner::clearAllLocalData(std::move(steps)));
        QCOMPARE(ran, (QStringList{"first", "third", "fourth"}));
        // The entire log is compared, so the closing line is required even though a step failed.
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(log.lines(), (QStringList{QStringLiteral("🧹 Clearing all local user data..."),
                                           QStringLiteral("✅ Cleared first"),
                                           QStringLiteral("❌ Failed to clear voice note data: ") + error,
                                           QStringLiteral("✅ Cleared third"), QStringLiteral("✅ Cleared fourth"),
                                           QStringLiteral("✅ Local user data cleared")}));
    }

    // The engine's clean-up on an engine with one broken piece: that step fails, the later ones
    // still empty their stores, and the recordings folder with its WAV stays.
    void cleanerOverTheEngine_data()
    {
        // Does double duty: it decides which piece the set-up leaves out, and it is the label
        // looked up in the expected outcomes. It must match one of the labels below letter for
        // letter.
        QTest::addColumn<QString>("broken");
        QTest::newRow("session records never opened: the pending-upload wipe fails") << "pending upload data";
        QTest::newRow("no API cache in the engine") << "app cache manager";
    }
    void cleanerOverTheEngine()
    {
        QFETCH(QString, broken);
        // Declared before the engine, so it is destroyed after it and the folder outlasts the
        // objects that were given paths inside it.
        QTemporaryDir dir;
        engine::EntryTable entries;
        engine::Engine engine{"main", "main", entries};
        auto &objects = engine.objects();
        // The registry takes ownership and hands back a plain pointer. Naming Clock explicitly
        // registers the manual clock under its base type, and the same instance serves the cache
        // manager and the recording context.
        auto *clock = objects.put<Clock>(std::make_unique<test::ManualClock>());
        // Both stores live in memory, so the push token saved below never touches real settings or
        // a real key store.
        auto *model = objects.put(std::make_unique<AppModel>(std::make_unique<MemoryKeyValueStore>(),
                                                             std::make_unique<MemorySecretStore>()));
        test::await(model->init());
        test::await(model->saveFCMToken(QStringLiteral("push-token")));
        objects.put(std::make_unique<AppAnalytics>(std::make_unique<LocalAnalyticsSink>()));
        if (broken != u"app cache manager")
            objects.put(std::make_unique<AppCacheManager>(dir.filePath(QStringLiteral("cache")), *clock));
        auto &stores = RecordingStores::of(engine);
        stores.uploadQueue().initialize(dir.filePath(QStringLiteral("data")));
        if (broken != u"pending upload data")
            stores.sessionMetadata().initialize();
        stores.voiceNoteData().initialize();
        stores.sessionDurations().initialize();
        RecordingContext &context = RecordingContext::of(engine);
        // Must be set before the documentsPath calls below, so that the chunk and the log are
        // placed under the temporary folder.
        context.documentsRoot = dir.filePath(QStringLiteral("documents"));
        context.clock = clock;

        // In the row where the records were never opened there is nothing to save into, so the
        // seeding is skipped.
        if (stores.sessionMetadata().isInitialized())
            stores.sessionMetadata().saveSession(
                SessionMetadata(kSid, QStringLiteral("Team sync"), clock->now(), 0, false, false));
        stores.voiceNoteData().saveNotes(kSid, QStringLiteral("notes"));
        stores.sessionDurations().saveDuration(kSid, 42);
        const QString chunk = context.documentsPath(QStringLiteral("audio_raw/") + kSid + QStringLiteral("/chunk_0.m4a"));
        const QString log = context.documentsPath(QString::fromLatin1(RecordingLogService::kFolderName) +
                                                  QStringLiteral("/") + kSid + QStringLiteral(".log"));
        const QString wav = LocalRecordingArchiver::of(engine).recordingsFolder() + QStringLiteral("/Team sync.wav");
        // Each write is verified so that the later checks for a missing file can't pass merely
        // because the file was never there.
        QVERIFY(writeFile(chunk, "audio"));
        QVERIFY(writeFile(log, "line\n"));
        QVERIFY(writeFile(wav, "RIFF"));
        MeetingsManager::of(engine).markMeetingDeletedLocally(QStringLiteral("m-1"));

        // Started after the set-up, so the first captured line can be required to be the
        // clean-up's opening line.
        test::LogCapture capture;
        test::await(LocalDataCleaner::clearAllLocalData(engine));

        // Every label in order, the broken one failed, the others cleared.
        const QStringList labels{"pending upload data", "voice note data",     "session durations",
                                 "recording logs",      "app cache manager",   "default cache manager",
                                 "shared preferences",  "in-memory caches",    "onboarding answers"};
        QStringList outcomes;
        for (const QString &line : capture.lines()) {
            // Reduces each line to its label. For a failure the text is cut at the first colon, so
            // "app cache manager: some reason" becomes "failed app cache manager" and the reason
            // itself is not compared. Other lines are ignored.
            if (line.startsWith(QStringLiteral("✅ Cleared ")))
                outcomes << line.mid(QStringLiteral("✅ Cleared ").size());
            else if (line.startsWith(QStringLiteral("❌ Failed to clear ")))
                outcomes << QStringLiteral("failed ") + line.mid(QStringLiteral("❌ Failed to clear ").size()).section(u':', 0, 0);
        }
        QStringList expected = labels;
        // For "app cache manager" this replaces the fifth entry. A text absent from the labels
        // would give index -1, which is no valid position in the list.
        expected[labels.indexOf(broken)] = QStringLiteral("failed ") + broken;
        QCOMPARE(outcomes, expected);
        QCOMPARE(capture.lines().first(), QStringLiteral("🧹 Clearing all local user data..."));
        QCOMPARE(capture.lines().last(), QStringLiteral("✅ Local user data cleared"));

        QCOMPARE(stores.voiceNoteData().getNotes(kSid), QString());
        // QCOMPARE wants both sides of the same type, hence the explicit qint64. Zero stands for
        // no stored duration, where 42 was saved above.
        QCOMPARE(stores.sessionDurations().getSessionDuration(kSid), qint64(0));
        QVERIFY(!QFileInfo::exists(log));
        QVERIFY(!model->getFCMToken().has_value());
        QVERIFY(MeetingsManager::of(engine).locallyDeletedMeetingIds.isEmpty());
        QVERIFY(QFileInfo::exists(wav));
        // When the pending-upload step is the broken one, its chunk and session record are left
        // out of the checks; in the other row that step succeeds and both must be gone.
        if (broken != u"pending upload data") {
            QVERIFY(!QFileInfo::exists(chunk));
            QVERIFY(!stores.sessionMetadata().getSession(kSid).has_value());
        }
    }
};

// Creates a core application without a GUI: the waits and tasks above need an event loop, but no
// window system.
QTEST_GUILESS_MAIN(TestSupportServices)
#include "test_support_services.moc"
