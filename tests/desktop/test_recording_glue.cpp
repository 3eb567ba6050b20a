// The dashboard's recording glue over a real recorder controller (scripted microphone, the fake
// service's upload socket, real stores): start requests, one controller, trimmed titles,
// progress relayed only while no sheet relays it, the coordinator's pause / resume / end carried
// out here, the pending end bound to the held session, and the slot cleared only on upload
// done or a refused microphone. The glue is attached as a shown dashboard without a recording
// screen unless a case gives it one.
#include "data/datasource/local/recording_stores.h"
#include "data/events/app_events.h"
#include "data/datasource/remote/voice_note_websocket_controller.h"
#include "data/services/local_recording_archiver.h"
#include "presentation/dashboard/dashboard_recording_glue.h"
#include "data/controllers/recording_slots.h"
#include "recording/recording_rig.h"
#include "support/await_task.h"
#include "support/scripted_recorder.h"
#include "tools/fake_service/upload_socket.h"

#include <QtTest>

using namespace mirel;
using namespace std::chrono_literals;

namespace {

struct NotingScreen : RecorderActionsCallback {
    QStringList *log;
    explicit NotingScreen(QStringList *l) : log(l) {}
    void onRecordingPausedByCoordinator() override { *log << "sheet:pause"; }
    void onRecordingResumedByCoordinator() override { *log << "sheet:resume"; }
    void onRecordingEndedByCoordinator() override { *log << "sheet:end"; }
};

struct Rig {
    test::RecordingRig rec;
    std::shared_ptr<test::ScriptedRecorderFacility> mic = std::make_shared<test::ScriptedRecorderFacility>();
    EventBus bus;
    std::unique_ptr<LocalRecordingArchiver> archiver;
    RecordingSlots recordingSlots;
    QStringList reports;
    RecordingCoordinator coordinator{[this](qint64 s, bool paused, bool recording) {
        reports << QStringLiteral("%1 %2").arg(recording ? (paused ? "paused" : "running") : "ended").arg(s);
    }};
    std::shared_ptr<DashboardRecordingGlue> glue;

    Rig()
    {
        rec.context.makeRecorder = [this] { return std::static_pointer_cast<engine::RecorderFacility>(mic); };
        rec.context.bus = &bus;
        archiver = std::make_unique<LocalRecordingArchiver>(rec.context);
        DashboardRecordingGlue::Deps deps;
        deps.recordingSlots = &recordingSlots;
        deps.coordinator = &coordinator;
        deps.bus = &bus;
        deps.clock = &rec.clock;
        deps.analytics = &rec.analytics;
        deps.activeSession = [this] { return rec.stores.sessionMetadata().getActiveSession(); };
        deps.storedSession = [this](const QString &id) { return rec.stores.sessionMetadata().getSession(id); };
        deps.makeController = [this](IVoiceNoteCallback &listener) {
            return std::shared_ptr<RecorderController>(
                std::make_shared<VoiceNoteRecorderController>(listener, rec.context, *archiver));
        };
        deps.sink = rec.context.uncaught;
        glue = DashboardRecordingGlue::create(deps);
        glue->attach({});
    }
    ~Rig() { glue->detach(); }

    // A recording screen that is closed again at once; `opened` counts the pushes.
    void giveRecordingScreen(int *opened)
    {
        glue->detach();
        DashboardRecordingGlue::Screen screen;
        screen.pushRecordingScreen = [opened] {
            ++*opened;
            return closedAtOnce();
        };
        glue->attach(screen);
    }
    static QCoro::Task<> closedAtOnce() { co_return; }

    VoiceNoteRecorderController *controller() const { return dynamic_cast<VoiceNoteRecorderController *>(glue->controller()); }
    QString sid() const { return controller() ? controller()->sessionId().value_or(QString()) : QString(); }

    // A start request as the tray sends it, then the socket confirmed.
    void startFromTray(const std::optional<QString> &title = std::nullopt)
    {
        bus.fire(TrayStartRecordingRequestEvent(title));
        QTRY_VERIFY(controller() && controller()->isRecording());
        QTRY_VERIFY(controller()->socket() && controller()->socket()->isWebsocketConnected());
    }
    // Moves virtual time on in small steps until `done` or `limit`.
    bool driveUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = 60s)
    {
        for (auto passed = 0ms; !done() && passed < limit; passed += 250ms) {
            QTest::qWait(3);
            rec.clock.advance(250ms);
        }
        return QTest::qWaitFor(done, 5000);
    }
};

} // namespace

class RecordingGlueTest : public QObject {
    Q_OBJECT

private slots:
    // One controller for two requests; the title is trimmed; progress reaches the coordinator
    // only while no sheet is registered.
    void startRequestAndProgress()
    {
        Rig rig;
        rig.startFromTray(QStringLiteral("  Weekly sync  "));
        VoiceNoteRecorderController *first = rig.controller();
        QCOMPARE(rig.recordingSlots.currentRecorderController, first);
        QCOMPARE(first->getSessionTitle(), QStringLiteral("Weekly sync"));
        rig.bus.fire(TrayStartRecordingRequestEvent(QStringLiteral("Other")));
        QTest::qWait(50);
        QCOMPARE(rig.controller(), first);
        // The start itself is the sheet's to report; from here only the seconds go on.
        QVERIFY(rig.reports.isEmpty());

        QVERIFY(rig.driveUntil([&] { return rig.reports.contains("running 2"); }, 5s));
        QCOMPARE(rig.reports.first(), "running 1");
        QStringList sheetLog;
        auto sheet = std::make_shared<NotingScreen>(&sheetLog);
        rig.coordinator.registerSheet(sheet);
        const int before = rig.reports.size();
        rig.driveUntil([] { return false; }, 3s);
        QCOMPARE(rig.reports.size(), before);

        // Requests go to the sheet while it is there.
        rig.coordinator.pauseRecordingFromActivity();
        QCOMPARE(sheetLog, QStringList({"sheet:pause"}));
        QVERIFY(rig.controller()->isRecording() && !rig.controller()->isPaused());
        test::await(rig.controller()->cancelAndDispose());
    }

    void blankTitleIsNotStored()
    {
        Rig rig;
        rig.startFromTray(QStringLiteral("   "));
        QVERIFY(!rig.controller()->getSessionTitle() || rig.controller()->getSessionTitle()->isEmpty());
        test::await(rig.controller()->cancelAndDispose());
    }

    // Pause and resume from the pill reach the controller through the coordinator and are
    // reported back; an end request with no recording screen stops the recording here as
    // "Voice Note", the service receives the end, the tray goes idle and the slot clears once
    // the upload is done.
    void pauseResumeAndEndFromOutside()
    {
        Rig rig;
        rig.startFromTray();
        rig.coordinator.pauseRecordingFromActivity();
        QTRY_VERIFY(rig.controller()->isPaused());
        QTRY_VERIFY(rig.reports.last().startsWith("paused"));
        rig.coordinator.resumeRecordingFromActivity();
        QTRY_VERIFY(!rig.controller()->isPaused());
        QTRY_VERIFY(rig.reports.last().startsWith("running"));

        const QString sid = rig.sid();
        rig.coordinator.endRecordingFromActivity();
        QVERIFY(rig.driveUntil([&] { return rig.recordingSlots.currentRecorderController == nullptr; }));
        QCOMPARE(rig.reports.last(), "ended 0");
        QVERIFY(!rig.coordinator.isRecordingActive());
        const auto session = rig.rec.service.uploadSocket().session(sid);
        QVERIFY(session);
        QCOMPARE(session->ends.size(), 1);
        QVERIFY(session->ends[0].contains("Voice Note"));
        QTRY_VERIFY(!rig.controller());
    }

    // With a recording screen to open, the end request is left to it: the pending end is bound
    // to the session held, and a screen for another session does not consume it.
    void endRequestWithScreenSetsBoundPendingEnd()
    {
        Rig rig;
        int opened = 0;
        rig.giveRecordingScreen(&opened);
        rig.startFromTray();
        QCOMPARE(opened, 1);
        rig.coordinator.endRecordingFromActivity();
        QCOMPARE(opened, 2);
        QCOMPARE(rig.coordinator.pendingEndSession(), std::optional<QString>(rig.sid()));
        QVERIFY(rig.controller()->isRecording());
        QVERIFY(!rig.coordinator.consumePendingEnd(QStringLiteral("another-session")));
        QVERIFY(rig.coordinator.consumePendingEnd(rig.sid()));
        test::await(rig.controller()->cancelAndDispose());
    }

    // Nothing to end: no flag is set and no recording screen opens (a dashboard with a centre
    // item opens the capture options instead: test_start_requests, test_dashboard_page).
    void endRequestWithoutRecordingDoesNothing()
    {
        Rig rig;
        int opened = 0;
        rig.giveRecordingScreen(&opened);
        rig.coordinator.endRecordingFromActivity();
        QVERIFY(!rig.coordinator.pendingEndSession());
        QCOMPARE(opened, 0);
    }

    // Uploads of another session leave the controller; a refused microphone clears it.
    void slotClearing()
    {
        Rig rig;
        rig.startFromTray();
        rig.glue->onRecordingUploaded(QStringLiteral("someone-else"));
        QVERIFY(rig.recordingSlots.currentRecorderController);
        test::await(rig.controller()->cancelAndDispose());

        Rig refused;
        refused.mic->permission = false;
        refused.bus.fire(TrayStartRecordingRequestEvent());
        QTRY_VERIFY(refused.recordingSlots.currentRecorderController == nullptr && refused.reports.contains("ended 0"));
        QTRY_VERIFY(!refused.controller());
    }
};

QTEST_MAIN(RecordingGlueTest)
#include "test_recording_glue.moc"
