// Start-up of the main engine with injected steps: the order of the steps, what a failure stops
// and what it does not, and where errors go before and after crash reporting takes over.
#include "engine/async.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "ground/crash/crash_reporter.h"
#include "main.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "wiring/startup/bootstrap.h"

#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include <QQmlComponent>
#include <QtTest>

using namespace mirel;
using Json = nlohmann::ordered_json;

namespace {

// Steps that note their names; `failing` names the one that throws. One awaited step really
// waits, so a step that did not wait for it would show up out of order.
struct Recorder {
    // A step adds its name here before it may throw, so a failing step is in the list too and ends
    // it when start-up stops there.
    QStringList calls;
    // Stays empty for a run without failures: no step has an empty name, so the comparison in the
    // steps never matches.
    QString failing;

    // Builds a coroutine step. The captures live in the closure, not in the coroutine frame, so
    // whatever holds the step must keep it alive until a suspended run has finished, and this
    // Recorder must outlive both.
    StartupSteps::Awaited awaited(const QString &name, bool waits = false)
    {
        return [this, name, waits]() -> QCoro::Task<> {
            if (waits)
                co_await sleepFor(std::chrono::milliseconds(20));
            calls << name;
            if (name == failing)
                throw std::runtime_error(("step failed: " + name).toStdString());
        };
    }
    // The same bookkeeping without a coroutine: the exception leaves the call itself instead of
    // travelling through a task that has to be awaited.
    StartupSteps::Plain plain(const QString &name)
    {
        return [this, name] {
            calls << name;
            if (name == failing)
                throw std::runtime_error(("step failed: " + name).toStdString());
        };
    }

    // The names given here must match kAllSteps, which holds them in the order start-up is
    // expected to run them. The order of these assignments has no effect on that.
    StartupSteps steps()
    {
        StartupSteps s;
        // Waits 20 ms before noting its name. If start-up went on without awaiting it,
        // "dependencies" would be noted first and the comparison with kAllSteps would fail.
        s.initAppModel = awaited("appModel", true);
        s.initDependencies = awaited("dependencies");
        s.initializePlatform = awaited("platform");
        s.enableCrashCollection = awaited("crashCollection");
        s.setupCrashlytics = plain("crashHooks");
        // The second step that waits, now in the middle of start-up: "sessionMetadata" would
        // overtake it if it were not awaited.
        s.initUploadQueue = awaited("uploadQueue", true);
        s.initSessionMetadata = awaited("sessionMetadata");
        s.initVoiceNoteData = awaited("voiceNoteData");
        s.initSessionDurations = awaited("sessionDurations");
        s.initRecordingLogs = awaited("recordingLogs");
        s.uploadPendingLogs = awaited("uploadPendingLogs");
        s.finishPendingSessions = awaited("finishPendingSessions");
        s.initAudioInterruption = plain("audioInterruption");
        s.placeWindow = plain("window");
        s.initTray = awaited("tray");
        s.initUpdater = awaited("updater");
        s.attachRoot = plain("root");
        return s;
    }
};

// An engine whose crash reporter comes up with the "platform" step.
struct Rig {
    // Declared before the engine, which is constructed with it; members are destroyed in reverse
    // order, so the table also outlives the engine.
    engine::EntryTable entries;
    engine::Engine engine{"main", "main", entries};
    // Borrowed: the engine's object store receives the owning pointer in the constructor, so this
    // one is good only as long as the store keeps the reporter.
    LocalCrashReporter *reporter = nullptr;
    Recorder recorder;

    Rig()
    {
        auto owned = std::make_unique<LocalCrashReporter>();
        // Taken before the move below, which leaves `owned` null.
        reporter = owned.get();
        engine.objects().put<CrashReporter>(std::move(owned));
    }
    // Swaps three recorded steps for ones that drive the real reporter. These note their names but
    // don't look at `failing`, so "platform", "crashCollection" and "crashHooks" can't be made to
    // fail through it. Since "appModel" waits on a timer, start-up may still be under way when
    // this returns, and the tests poll for the outcome.
    void run()
    {
        auto steps = recorder.steps();
        steps.initializePlatform = [this]() -> QCoro::Task<> {
            recorder.calls << "platform";
            co_await reporter->initializePlatform();
        };
        steps.enableCrashCollection = [this]() -> QCoro::Task<> {
            recorder.calls << "crashCollection";
            reporter->setCollectionEnabled(true);
            co_return;
        };
        steps.setupCrashlytics = [this] {
            recorder.calls << "crashHooks";
            setupCrashlytics(engine);
        };
        runMainStartup(engine, std::move(steps));
    }
    // Joins where an error was caught and its text, as in "uncaught: step failed: tray", so that a
    // test can compare both at once.
    QStringList reportTexts() const
    {
        QStringList out;
        for (const auto &r : reporter->reports())
            out << r.context + ": " + r.error;
        return out;
    }
};

// The expected order of a whole start-up. The rows of failures_data cut their shorter lists from
// it, so moving a step here changes what they expect as well.
const QStringList kAllSteps{"appModel", "dependencies", "platform", "crashCollection", "crashHooks", "uploadQueue",
                            "sessionMetadata", "voiceNoteData", "sessionDurations", "recordingLogs",
                            "uploadPendingLogs", "finishPendingSessions", "audioInterruption", "window", "tray", "updater", "root"};

} // namespace

class BootstrapTest : public QObject {
    Q_OBJECT
private slots:
    void stepsRunInOrder()
    {
        Rig rig;
        rig.run();
        QTRY_COMPARE(rig.recorder.calls, kAllSteps);
        QVERIFY(rig.reporter->reports().isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("ran");
        QTest::addColumn<QStringList>("reports");
        // The steps up to and including `last`. For "sessionMetadata", at index 6, it takes the
        // first 7 names, "appModel" to "sessionMetadata". A misspelt name gives index -1 and so an
        // empty list.
        const auto upTo = [](const QString &last) { return kAllSteps.mid(0, kAllSteps.indexOf(last) + 1); };
        // Before the platform is up the report cannot be made and is dropped.
        QTest::newRow("preferences store") << "appModel" << upTo("appModel") << QStringList{};
        QTest::newRow("a recording store ends start-up before the window")
            << "sessionMetadata" << upTo("sessionMetadata") << QStringList{"uncaught: step failed: sessionMetadata"};
        QTest::newRow("the last store too") << "recordingLogs" << upTo("recordingLogs")
                                            << QStringList{"uncaught: step failed: recordingLogs"};
        // From here on the failing steps are ones start-up survives: the full list is expected
        // along with one report, where the store failures above cut the list short.
        QTest::newRow("a failing log upload still shows the root")
            << "uploadPendingLogs" << kAllSteps << QStringList{"uncaught: step failed: uploadPendingLogs"};
        QTest::newRow("a failing pass over stopped recordings too")
            << "finishPendingSessions" << kAllSteps << QStringList{"uncaught: step failed: finishPendingSessions"};
        QTest::newRow("a failing tray still shows the root") << "tray" << kAllSteps
                                                             << QStringList{"uncaught: step failed: tray"};
        QTest::newRow("a failing updater too") << "updater" << kAllSteps << QStringList{"uncaught: step failed: updater"};
    }
    void failures()
    {
        QFETCH(QString, failing);
        QFETCH(QStringList, ran);
        QFETCH(QStringList, reports);
        test::LogCapture log;
        Rig rig;
        rig.recorder.failing = failing;
        rig.run();
        // This passes the moment the lists are equal, which for a shortened list could be a
        // passing state while start-up goes on. Hence the pause and the second comparison; 50 ms
        // is longer than the 20 ms a waiting step takes.
        QTRY_COMPARE(rig.recorder.calls, ran);
        QTest::qWait(50); // nothing else runs
        QCOMPARE(rig.recorder.calls, ran);
        QTRY_COMPARE(rig.reportTexts(), reports);
        // The zone prints every uncaught error, reported or not.
        QVERIFY(log.all().contains("[Mirel] uncaught error: step failed: " + failing));
    }

    void errorHooksBeforeAndAfterCrashReporting()
    {
        Rig rig;
        // Two ends of one channel on the same messenger: a call from the host end reaches the
        // throwing handler on the logic end, and its error code comes back to the host.
        engine::MethodChannel logic(rig.engine.messenger(), "test/throws", engine::Side::Logic);
        logic.setMethodCallHandler([](const engine::MethodCall &, engine::MethodResultPtr) {
            throw std::runtime_error("handler broke, access_token=abc123");
        });
        engine::MethodChannel host(rig.engine.messenger(), "test/throws", engine::Side::Host);
        QStringList replies;
        // The reply callback writes to the local `replies`, so each call is followed by a polling
        // check that waits for its answer.
        const auto call = [&] {
            host.invokeMethod("go", {}, [&](const engine::Reply &r) { replies << r.errorCode; });
        };

        // Provisional: dropped as handled, the caller gets an error answer.
        test::LogCapture log;
        runMirelZoned(rig.engine, []() -> QCoro::Task<> { co_return; });
        call();
        QTRY_COMPARE(replies, QStringList{"handler-failed"});
        QVERIFY(!log.all().contains("handler broke"));

        // After: recorded as a non-fatal report, secrets taken out.
        bool up = false;
        // The reporter and the flag are parameters, not captures: the closure is a temporary that
        // is gone after this statement, while parameters are kept in the coroutine frame.
        [](LocalCrashReporter *r, bool &done) -> QCoro::Task<> {
            co_await r->initializePlatform();
            done = true;
        }(rig.reporter, up);
        QTRY_VERIFY(up);
        // Follows the order of the start-up steps: platform, then collection, then hooks.
        rig.reporter->setCollectionEnabled(true);
        setupCrashlytics(rig.engine);
        call();
        QTRY_COMPARE(replies.size(), 2);
        QTRY_COMPARE(rig.reportTexts(), QStringList{"platform: handler broke, access_token=<redacted>"});

        // A view error after crash reporting took over: recorded, and still printed.
        QQmlComponent broken(rig.engine.qmlEngine());
        // The error arises when the completed handler runs, not when the component is compiled, so
        // create() still returns an item.
        broken.setData("import QtQuick\nItem { Component.onCompleted: undefined.menuAction() }", QUrl("qrc:/Broken.qml"));
        std::unique_ptr<QObject> item(broken.create());
        QVERIFY(item);
        // One report from the channel handler above plus this one; the "framework" prefix tells it
        // from the "platform" one.
        QTRY_COMPARE(rig.reportTexts().size(), 2);
        QVERIFY(rig.reportTexts().last().startsWith("framework: "));
        QVERIFY(rig.reportTexts().last().contains("TypeError"));
        QVERIFY2(log.all().contains("QML error in engine main") && log.all().contains("TypeError"), qPrintable(log.all()));
    }

    void secretsLeaveReportText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reported");
        QTest::newRow("plain error") << "connection refused" << "connection refused";
        // The value ends at the ampersand, so the harmless `x=1` after it must survive.
        QTest::newRow("key=value") << "refresh failed: refresh_token=abc&x=1" << "refresh failed: refresh_token=<redacted>&x=1";
        // The quotes stay around the replaced value, and `status_code` keeps its 401 although a
        // plain `code` is redacted in the last row.
        QTest::newRow("quoted key") << R"(bad answer "access_token": "abc", "status_code": 401)"
                                    << R"(bad answer "access_token": "<redacted>", "status_code": 401)";
        QTest::newRow("bearer") << "sent Authorization: Bearer abc.def" << "sent Authorization: Bearer <redacted>";
        // The second secret sits inside a nested object, so both levels are covered, and the text
        // must stay valid JSON around them.
        QTest::newRow("json text") << R"({"password":"p","user":{"id_token":"t"},"n":1})"
                                   << R"({"password":"<redacted>","user":{"id_token":"<redacted>"},"n":1})";
        QTest::newRow("one-time code") << "callback code=XYZ failed" << "callback code=<redacted> failed";
    }
    void secretsLeaveReportText()
    {
        QFETCH(QString, text);
        QFETCH(QString, reported);
        QTemporaryDir dir;
        // The "data" folder doesn't exist in the fresh temporary directory, so reading the file
        // back also shows that the reporter created it.
        const QString file = dir.filePath("data/crash_reports.jsonl");
        LocalCrashReporter reporter(file);
        // Before the platform is up a report fails.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(reporter.recordError({text, "uncaught", false})));
        test::await(reporter.initializePlatform());
        reporter.setCollectionEnabled(true);
        test::await(reporter.recordError({text, "uncaught", false}));
        // The kept report and the line written to disk are checked separately, since both must
        // hold the redacted text.
        QCOMPARE(reporter.reports().last().error, reported);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Parsing the whole file as one value works only if it holds exactly one report, so the
        // attempt refused before initializePlatform() must have left no line behind.
        const auto line = Json::parse(f.readAll().toStdString());
        QCOMPARE(QString::fromStdString(line.at("error").get<std::string>()), reported);
        QCOMPARE(line.at("fatal").get<bool>(), false);
        // Masks out the read bits of group and others; zero means neither is set.
        QCOMPARE(int(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther)), 0);
    }
};

QTEST_MAIN(BootstrapTest)
#include "test_bootstrap.moc"
