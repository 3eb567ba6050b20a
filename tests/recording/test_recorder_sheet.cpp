// The recorder sheet over a fake controller, the real coordinator, the real voice-note data store
// and the real recording slots: what opening does to the controller, the End flow (notes, title,
// the transcript page, the background stop), one End flow per sheet whoever asks, the pending end,
// closing, the recorder's reports, the dashboard glue handing an end request to the sheet, the
// router's replacement of the sheet's route, and the view offscreen.
#include "data/controllers/recording_slots.h"
#include "data/datasource/local/voice_note_data_storage.h"
#include "data/events/event_bus.h"
#include "ground/analytics/app_analytics.h"
#include "presentation/dashboard/dashboard_recording_glue.h"
#include "presentation/navigation/app_router.h"
#include "presentation/recording/recording_coordinator.h"
#include "presentation/recording/voice_note_recorder_sheet.h"
#include "recording/recording_rig.h"
#include "support/kit_harness.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <qcoro/qcorosignal.h>

#include <stdexcept>

using namespace mirel;
using Json = nlohmann::ordered_json;
using Sheet = VoiceNoteRecorderSheetModel;

namespace {

class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

QCoro::Task<> waitFor(Gate *gate) { co_await qCoro(gate, &Gate::opened); }

// A recorder whose state the test sets; every operation is noted in `calls`.
struct FakeController final : RecorderController {
    QStringList *calls;
    bool recording = false;
    bool paused = false;
    std::optional<QString> sid;
    std::optional<QString> title;
    qint64 elapsed = 0;
    bool stopFails = false;
    IVoiceNoteScreenListener *screen = nullptr;
    // Without a microphone the start reports the refusal to `listener`, as the recorder does once
    // its permission question is answered. With `askPermission` the start waits until the test
    // calls answerPermission(), which resumes it at once.
    bool microphone = true;
    IVoiceNoteCallback *listener = nullptr;
    bool askPermission = false;
    std::coroutine_handle<> permissionQuestion;

    struct PermissionAsked {
        FakeController *self;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) noexcept { self->permissionQuestion = h; }
        void await_resume() const noexcept {}
    };
    void answerPermission()
    {
        if (auto h = std::exchange(permissionQuestion, {}))
            h.resume();
    }

    explicit FakeController(QStringList *c) : calls(c) {}

    bool isRecording() const override { return recording; }
    bool isPaused() const override { return paused; }
    std::optional<QString> sessionId() const override { return sid; }
    std::optional<QDateTime> startTime() const override { return std::nullopt; }
    std::optional<QString> sessionTitle() const override { return title; }
    qint64 elapsedSeconds() const override { return elapsed; }
    ListenerId addListener(std::function<void()>) override { return 0; }
    void removeListener(ListenerId) override {}
    void setScreenListener(IVoiceNoteScreenListener *listener) override { screen = listener; }
    IVoiceNoteScreenListener *screenListener() const override { return screen; }

    QCoro::Task<> initializeRecorder() override
    {
        *calls << "init";
        if (std::exchange(askPermission, false))
            co_await PermissionAsked{this};
        if (!microphone) {
            if (listener)
                listener->onMicrophonePermissionDenied();
            co_return;
        }
        recording = true;
        if (!sid)
            sid = QStringLiteral("s-new");
        co_return;
    }
    QCoro::Task<> pauseRecording() override
    {
        *calls << "pause";
        paused = true;
        co_return;
    }
    QCoro::Task<> resumeRecording() override
    {
        *calls << "resume";
        paused = false;
        co_return;
    }
    QCoro::Task<> stopRecording(QString t, bool isAutoStop) override
    {
        *calls << QStringLiteral("stop %1%2").arg(t, isAutoStop ? " auto" : "");
        if (stopFails)
            throw std::runtime_error("socket gone");
        recording = paused = false;
        co_return;
    }
    QCoro::Task<> resumeFromHive(SessionMetadata) override { co_return; }
    void setSessionTitle(const QString &t) override { title = t; }
    void removeNotification() override {}
    void showTimerWarningNotification(const QString &, const QString &) override {}
};

struct Transcript {
    QString sid;
    QString title;
    std::optional<QString> notes;
};

struct SheetRig {
    test::RecordingRig rec{false};
    RecordingSlots recordingSlots;
    QStringList reports;
    RecordingCoordinator coordinator{[this](qint64 s, bool paused, bool recording) {
        reports << (recording ? QStringLiteral("%1 %2").arg(paused ? "paused" : "running").arg(s) : QStringLiteral("ended"));
    }};
    QStringList calls;
    std::shared_ptr<FakeController> controller;
    QStringList toasts;
    QStringList trayTitles;
    QList<Transcript> transcripts;
    int closes = 0;
    int notesReads = 0;
    bool holdNotes = false;
    Gate notesGate;
    QStringList uncaught;

    VoiceNoteDataStorage &notesStore() { return rec.stores.voiceNoteData(); }
    LocalAnalyticsSink &analytics() { return static_cast<LocalAnalyticsSink &>(rec.analytics.sink()); }
    int count(const QString &what, const QStringList &in) const { return int(in.count(what)); }

    // A controller in the slot: "idle", "recording", "paused", "stopped".
    FakeController &hold(const QString &state, std::optional<QString> sid = QStringLiteral("s-1"))
    {
        controller = std::make_shared<FakeController>(&calls);
        controller->recording = state == "recording" || state == "paused";
        controller->paused = state == "paused";
        controller->sid = sid;
        controller->elapsed = 12;
        recordingSlots.setCurrentRecorderController(controller.get());
        return *controller;
    }

    Sheet::Deps deps()
    {
        Sheet::Deps d;
        d.coordinator = &coordinator;
        d.currentController = [this] { return std::shared_ptr<RecorderController>(controller); };
        d.releaseController = [this](RecorderController *c) {
            if (c && recordingSlots.currentRecorderController == static_cast<RecorderControllerView *>(c))
                recordingSlots.clear();
        };
        const auto reader = Sheet::notesReader(notesStore());
        d.readNotes = [this, reader](QString sid) { return readNotes(this, reader, std::move(sid)); };
        d.saveNotes = Sheet::notesWriter(notesStore());
        d.setTrayTitle = [this](const QString &t) { trayTitles << t; };
        d.toast = [this](const QString &t) { toasts << t; };
        d.close = [this] { ++closes; };
        d.openTranscript = [this](const QString &sid, const QString &title, const std::optional<QString> &notes) {
            transcripts << Transcript{sid, title, notes};
        };
        d.analytics = &rec.analytics;
        d.sink = [this](std::exception_ptr e) { uncaught << describeError(e); };
        return d;
    }

    std::unique_ptr<Sheet> open(Sheet::Construction construction = {})
    {
        return std::make_unique<Sheet>(std::move(construction), deps());
    }

    // The first frame (and whatever it started) has run.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    static QCoro::Task<QString> readNotes(SheetRig *rig, std::function<QCoro::Task<QString>(QString)> reader, QString sid)
    {
        ++rig->notesReads;
        if (rig->holdNotes) {
            QCoro::Task<> waiting = waitFor(&rig->notesGate);
            co_await std::move(waiting);
        }
        QCoro::Task<QString> reading = reader(sid);
        co_return co_await std::move(reading);
    }

    QList<Json> endedEvents()
    {
        QList<Json> out;
        for (const AnalyticsRecord &r : analytics().events(QString::fromLatin1(Sheet::kEndedEvent)))
            out << r.parameters.value_or(Json());
        return out;
    }
};

} // namespace

Q_DECLARE_METATYPE(std::optional<QString>)

class RecorderSheetTest : public QObject {
    Q_OBJECT

private slots:
    // Opening attaches to whatever the slot holds; only an idle controller is started, once.
    void opening_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("idle") << "idle" << QStringList{"init"};
        QTest::newRow("recording") << "recording" << QStringList{};
        QTest::newRow("paused") << "paused" << QStringList{};
        QTest::newRow("none") << "none" << QStringList{};
    }
    void opening()
    {
        QFETCH(QString, state);
        QFETCH(QStringList, calls);
        SheetRig rig;
        if (state != "none")
            rig.hold(state, state == "idle" ? std::nullopt : std::optional<QString>("s-1"));
        auto sheet = rig.open();
        QCOMPARE(rig.calls, QStringList{}); // nothing before the first frame
        if (rig.controller)
            QCOMPARE(rig.controller->screen, static_cast<IVoiceNoteScreenListener *>(sheet.get()));
        QVERIFY(rig.coordinator.hasSheet());
        rig.settle();
        rig.settle();
        QCOMPARE(rig.calls, calls);
        QVERIFY(rig.uncaught.isEmpty());
        sheet.reset();
        if (rig.controller)
            QVERIFY(!rig.controller->screen);
        QVERIFY(!rig.coordinator.hasSheet());
    }

    // The End flow: the notes that reach the transcript page, the title it and the stop get, the
    // end reported, the slot let go of, then the background stop and its analytics row.
    void endFlow_data()
    {
        QTest::addColumn<QString>("storedLater"); // written by another editor after the sheet's own
        QTest::addColumn<QString>("own");
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<bool>("stopFails");
        QTest::addColumn<std::optional<QString>>("notes");
        QTest::addColumn<QString>("shownTitle");
        const std::optional<QString> none;
        QTest::newRow("stored non-blank wins") << "  Agenda \n" << "mine" << std::optional<QString>("Standup") << false
                                               << std::optional<QString>("Agenda") << "Standup";
        QTest::newRow("stored blank: own trimmed") << "   " << "  mine  " << std::optional<QString>("Standup") << false
                                                   << std::optional<QString>("mine") << "Standup";
        QTest::newRow("both blank: no notes") << "" << " \n " << std::optional<QString>("Standup") << false << none
                                              << "Standup";
        QTest::newRow("untitled") << "" << "" << none << false << none << "New voice note";
        QTest::newRow("blank title") << "" << "" << std::optional<QString>("   ") << false << none << "New voice note";
        QTest::newRow("stop fails") << "" << "" << std::optional<QString>("Standup") << true << none << "Standup";
    }
    void endFlow()
    {
        QFETCH(QString, storedLater);
        QFETCH(QString, own);
        QFETCH(std::optional<QString>, title);
        QFETCH(bool, stopFails);
        QFETCH(std::optional<QString>, notes);
        QFETCH(QString, shownTitle);
        SheetRig rig;
        FakeController &c = rig.hold("recording");
        c.title = title;
        c.stopFails = stopFails;
        auto sheet = rig.open();
        rig.settle();
        sheet->setNotes(own);
        QCOMPARE(rig.notesStore().getNotes("s-1"), own); // the sheet's notes are saved as they change
        if (!storedLater.isEmpty())
            rig.notesStore().saveNotes("s-1", storedLater);
        rig.reports.clear();

        sheet->end();
        rig.settle();
        QCOMPARE(rig.transcripts.size(), 1);
        QCOMPARE(rig.transcripts[0].sid, QString("s-1"));
        QCOMPARE(rig.transcripts[0].title, shownTitle);
        QCOMPARE(rig.transcripts[0].notes, notes);
        QCOMPARE(rig.calls, QStringList{"stop " + shownTitle});
        QCOMPARE(rig.reports, QStringList{"ended"});
        QVERIFY(!rig.recordingSlots.currentRecorderController);
        QVERIFY(!c.screen);
        QVERIFY(sheet->isEnding());
        QCOMPARE(rig.closes, 0);
        const auto events = rig.endedEvents();
        if (stopFails) {
            QVERIFY(events.isEmpty());
        } else {
            QCOMPARE(events.size(), 1);
            QCOMPARE(events[0], (Json{{"platform", "unknown"}, {"session_id", "s-1"}, {"source", "live"}, {"reason", "user_ended"}}));
        }
        QVERIFY2(rig.uncaught.isEmpty(), qPrintable(rig.uncaught.join("; ")));
        sheet.reset();
        QCOMPARE(rig.reports, QStringList{"ended"}); // closing after the end reports nothing more
    }

    // Without a controller or a session the sheet only closes: no page, no stop.
    void endWithoutSession_data()
    {
        QTest::addColumn<bool>("withController");
        QTest::newRow("no controller") << false;
        QTest::newRow("controller without a session") << true;
    }
    void endWithoutSession()
    {
        QFETCH(bool, withController);
        SheetRig rig;
        if (withController)
            rig.hold("stopped", std::nullopt);
        auto sheet = rig.open();
        sheet->end();
        rig.settle();
        QCOMPARE(rig.closes, 1);
        QVERIFY(rig.transcripts.isEmpty());
        QCOMPARE(rig.calls, QStringList{}); // neither stopped nor started after the flow began
        QVERIFY(!sheet->isEnding());
        QCOMPARE(rig.reports, QStringList{"ended"});
        QVERIFY(rig.endedEvents().isEmpty());
        // Further requests find the flow already run: the sheet is not closed twice.
        rig.coordinator.endRecordingFromActivity();
        sheet->end();
        rig.settle();
        QCOMPARE(rig.closes, 1);
    }

    // Escape closes a sheet with nothing behind it; with a recorder, of whatever state, only End
    // leaves and nothing is stopped.
    void escape_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("closes");
        QTest::newRow("no controller") << "none" << 1;
        QTest::newRow("recording") << "recording" << 0;
        QTest::newRow("paused") << "paused" << 0;
    }
    void escape()
    {
        QFETCH(QString, state);
        QFETCH(int, closes);
        SheetRig rig;
        if (state != "none")
            rig.hold(state, QStringLiteral("s-1"));
        auto sheet = rig.open();
        rig.settle();
        sheet->back();
        rig.settle();
        QCOMPARE(rig.closes, closes);
        QCOMPARE(rig.calls, QStringList{});
        QVERIFY(rig.reports.isEmpty());
    }

    // Whoever asks to end, and whenever, the flow runs once per sheet: one stop, one ended report,
    // one replaced route.
    void endOnce_data()
    {
        QTest::addColumn<QString>("second");
        QTest::newRow("coordinator while the notes are read") << "coordinator-during";
        QTest::newRow("button while the notes are read") << "button-during";
        QTest::newRow("coordinator after the route was replaced") << "coordinator-after";
        QTest::newRow("pause and resume after the end") << "pause-resume-after";
    }
    void endOnce()
    {
        QFETCH(QString, second);
        SheetRig rig;
        rig.hold("recording");
        auto sheet = rig.open();
        rig.settle();
        rig.reports.clear();
        rig.holdNotes = second.endsWith("during");
        rig.coordinator.endRecordingFromActivity();
        rig.settle();
        if (second == "coordinator-during") {
            rig.coordinator.endRecordingFromActivity();
        } else if (second == "button-during") {
            sheet->end();
        }
        rig.settle();
        if (rig.holdNotes) {
            QCOMPARE(rig.transcripts.size(), 0);
            emit rig.notesGate.opened();
            rig.settle();
        }
        if (second == "coordinator-after") {
            rig.coordinator.endRecordingFromActivity();
        } else if (second == "pause-resume-after") {
            rig.coordinator.pauseRecordingFromActivity();
            rig.coordinator.resumeRecordingFromActivity();
        }
        rig.settle();
        QCOMPARE(rig.notesReads, 2); // the opening's load and one End flow
        QCOMPARE(rig.calls, QStringList{"stop New voice note"});
        QCOMPARE(rig.reports, QStringList{"ended"});
        QCOMPARE(rig.transcripts.size(), 1);
        QCOMPARE(rig.endedEvents().size(), 1);
        QVERIFY(rig.uncaught.isEmpty());
    }

    // A sheet destroyed while its End flow reads the notes still reports the end and lets go of
    // the controller, then stops: no page, no stop.
    void sheetGoneDuringEnd()
    {
        SheetRig rig;
        rig.hold("recording");
        auto sheet = rig.open();
        rig.settle();
        rig.reports.clear();
        rig.holdNotes = true;
        sheet->end();
        rig.settle();
        sheet.reset();
        emit rig.notesGate.opened();
        rig.settle();
        QCOMPARE(rig.reports, QStringList{"ended"});
        QVERIFY(!rig.recordingSlots.currentRecorderController);
        QVERIFY(rig.transcripts.isEmpty());
        QCOMPARE(rig.calls, QStringList{});
    }

    // The pending end is taken only by a sheet of its own session; it runs after the first frame.
    void pendingEnd_data()
    {
        QTest::addColumn<std::optional<QString>>("pending");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<std::optional<QString>>("left");
        const std::optional<QString> none;
        QTest::newRow("own session") << std::optional<QString>("s-1") << true << none;
        QTest::newRow("another session") << std::optional<QString>("s-0") << false << std::optional<QString>("s-0");
        QTest::newRow("none") << none << false << none;
    }
    void pendingEnd()
    {
        QFETCH(std::optional<QString>, pending);
        QFETCH(bool, ends);
        QFETCH(std::optional<QString>, left);
        SheetRig rig;
        rig.hold("paused");
        if (pending)
            rig.coordinator.setPendingEnd(*pending);
        auto sheet = rig.open();
        QCOMPARE(rig.coordinator.pendingEndSession(), left);
        QVERIFY(rig.transcripts.isEmpty()); // not before the first frame
        rig.settle();
        QCOMPARE(rig.transcripts.size(), ends ? 1 : 0);
        QCOMPARE(rig.calls, ends ? QStringList{"stop New voice note"} : QStringList{});
        QCOMPARE(rig.coordinator.pendingEndSession(), left);
    }

    // Closing reports the recording ended only when it is over; the sheet lets go of the
    // coordinator and saves its notes.
    void closing_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("reports");
        QTest::newRow("paused") << "paused" << QStringList{};
        QTest::newRow("recording") << "recording" << QStringList{};
        QTest::newRow("stopped") << "stopped" << QStringList{"ended"};
        QTest::newRow("no controller") << "none" << QStringList{"ended"};
    }
    void closing()
    {
        QFETCH(QString, state);
        QFETCH(QStringList, reports);
        SheetRig rig;
        if (state != "none")
            rig.hold(state == "stopped" ? QStringLiteral("recording") : state);
        auto sheet = rig.open();
        rig.settle();
        if (state == "stopped") // stopped elsewhere while the sheet was open
            rig.controller->recording = false;
        rig.reports.clear();
        sheet->setNotes("kept");
        sheet.reset();
        QCOMPARE(rig.reports, reports);
        QVERIFY(!rig.coordinator.hasSheet());
        if (state != "none")
            QCOMPARE(rig.notesStore().getNotes("s-1"), QString("kept"));
        // A newer sheet that took over the coordinator is left registered by the older one.
        if (state == "paused") {
            auto first = rig.open();
            auto second = rig.open();
            first.reset();
            QVERIFY(rig.coordinator.hasSheet());
            QCOMPARE(rig.controller->screen, static_cast<IVoiceNoteScreenListener *>(second.get()));
        }
    }

    // Stored notes fill the sheet at opening; a failing save is only logged.
    void notesLoaded()
    {
        SheetRig rig;
        rig.notesStore().saveNotes("s-1", "From before");
        rig.hold("paused");
        auto sheet = rig.open();
        rig.settle();
        QCOMPARE(sheet->notes(), QString("From before"));
        QCOMPARE(rig.notesStore().getNotes("s-1"), QString("From before"));
        auto deps = rig.deps();
        deps.saveNotes = [](const QString &, const QString &) { throw std::runtime_error("disk full"); };
        Sheet failing({}, deps);
        rig.settle();
        failing.setNotes("x");
        QCOMPARE(failing.notes(), QString("x"));
    }

    // The recorder's reports go to the coordinator and the tray title; warnings and the automatic
    // stop are toasts; the coordinator's pause and resume reach the controller.
    void recorderReportsAndRequests()
    {
        SheetRig rig;
        FakeController &c = rig.hold("recording");
        c.title = "Standup";
        auto sheet = rig.open();
        rig.settle();
        QSignalSpy redraws(sheet.get(), &Sheet::changed);
        c.screen->onRecorderResumeOrStarted();
        c.elapsed = 13;
        c.screen->onRecorderProgressUpdate();
        c.screen->onRecorderPaused();
        c.screen->redraw();
        QCOMPARE(rig.reports, (QStringList{"running 12", "running 13", "paused 13"}));
        QCOMPARE(rig.trayTitles, (QStringList{"Standup", "Standup", "Standup"}));
        QCOMPARE(redraws.count(), 4);

        c.screen->onRecordingFirstWarning(10);
        c.screen->onRecordingFinalWarning(5);
        QCOMPARE(rig.toasts, (QStringList{"Live Recording will auto stop in 10 mins", "Live Recording will auto stop in 5 mins"}));

        rig.reports.clear();
        rig.coordinator.pauseRecordingFromActivity();
        rig.coordinator.resumeRecordingFromActivity();
        rig.settle();
        QCOMPARE(rig.calls, (QStringList{"pause", "resume"}));
        QCOMPARE(rig.reports, QStringList{"running 13"});

        c.title.reset();
        c.screen->onRecorderProgressUpdate();
        QCOMPARE(rig.trayTitles.last(), QString("New voice note"));

        c.screen->onRecordingAutoStop();
        QCOMPARE(rig.toasts.last(), QString("Live Recording has been auto stopped"));
        QCOMPARE(rig.closes, 1);
        QVERIFY(rig.transcripts.isEmpty());
    }

    // The switch shows the host's values; flipping it only tells the host.
    void liveTranscribeSwitch_data()
    {
        QTest::addColumn<bool>("transcribeOn");
        QTest::addColumn<bool>("liveEnabled");
        QTest::addColumn<bool>("shown");
        QTest::newRow("transcript view on") << true << false << true;
        QTest::newRow("enabled") << false << true << true;
        QTest::newRow("off") << false << false << false;
    }
    void liveTranscribeSwitch()
    {
        QFETCH(bool, transcribeOn);
        QFETCH(bool, liveEnabled);
        QFETCH(bool, shown);
        SheetRig rig;
        QList<bool> flips;
        auto sheet = rig.open({transcribeOn, liveEnabled, true, [&](bool v) { flips << v; }});
        QCOMPARE(sheet->switchValue(), shown);
        sheet->flipLiveTranscribe(!shown);
        QCOMPARE(flips, QList<bool>{!shown});
        QCOMPARE(sheet->switchValue(), shown);
        const Sheet::Construction helper = Sheet::constructionFrom({false, false, true});
        QVERIFY(!helper.isTranscribeOn && !helper.isLiveTranscribeEnabled && helper.showLiveTranscribeRow);
    }

    // The dashboard's glue holds a recording while no sheet is open; an end request from the tray
    // sets the pending end and opens the sheet, which ends the recording.
    void glueHandsEndToSheet()
    {
        SheetRig rig;
        EventBus bus;
        DashboardRecordingGlue::Deps gd;
        gd.recordingSlots = &rig.recordingSlots;
        gd.coordinator = &rig.coordinator;
        gd.bus = &bus;
        gd.clock = &rig.rec.clock;
        gd.makeController = [&rig](IVoiceNoteCallback &) {
            rig.controller = std::make_shared<FakeController>(&rig.calls);
            rig.controller->title = "Weekly";
            return std::shared_ptr<RecorderController>(rig.controller);
        };
        gd.sink = [&rig](std::exception_ptr e) { rig.uncaught << describeError(e); };
        auto glue = DashboardRecordingGlue::create(gd);
        std::unique_ptr<Sheet> sheet;
        Gate routeClosed;
        DashboardRecordingGlue::Screen screen;
        screen.pushRecordingScreen = [&]() -> QCoro::Task<> {
            auto deps = rig.deps();
            deps.currentController = [g = glue.get()] { return g->currentController(); };
            deps.openTranscript = [&](const QString &sid, const QString &title, const std::optional<QString> &notes) {
                rig.transcripts << Transcript{sid, title, notes};
                emit routeClosed.opened();
            };
            deps.close = [&] { emit routeClosed.opened(); };
            sheet = std::make_unique<Sheet>(Sheet::Construction{false, false, true, {}}, deps);
            return waitFor(&routeClosed);
        };
        screen.tapCentre = [&] { glue->openRecordingScreenFromCentre(); };
        glue->attach(screen);

        glue->initRecorder(std::nullopt);
        rig.settle();
        QCOMPARE(rig.calls, QStringList{"init"});
        QVERIFY(rig.controller->isRecording());

        rig.coordinator.endRecordingFromActivity(); // to the glue: no sheet yet
        QVERIFY(sheet);
        QVERIFY(rig.recordingSlots.isRecorderSheetVisible);
        QVERIFY(!rig.coordinator.pendingEndSession()); // taken by the sheet of that session
        rig.settle();
        QCOMPARE(rig.calls, (QStringList{"init", "stop Weekly"}));
        QCOMPARE(rig.transcripts.size(), 1);
        QCOMPARE(rig.transcripts[0].sid, QString("s-new"));
        QTRY_VERIFY(!rig.recordingSlots.isRecorderSheetVisible);
        QTRY_VERIFY(!glue->controller());
        sheet.reset();
        glue->detach();
        QVERIFY2(rig.uncaught.isEmpty(), qPrintable(rig.uncaught.join("; ")));
    }

    // No microphone: the refusal comes while the recording page is being made; the glue lets go
    // of the controller and closes the page, whose sheet (still there while its page leaves) then
    // starts nothing, so the user sees one microphone dialog.
    void refusedMicrophoneIsNotAskedAgain()
    {
        SheetRig rig;
        DashboardRecordingGlue::Deps gd;
        gd.recordingSlots = &rig.recordingSlots;
        gd.coordinator = &rig.coordinator;
        gd.clock = &rig.rec.clock;
        gd.makeController = [&](IVoiceNoteCallback &listener) {
            rig.controller = std::make_shared<FakeController>(&rig.calls);
            rig.controller->microphone = false;
            rig.controller->listener = &listener;
            rig.controller->askPermission = true;
            return std::shared_ptr<RecorderController>(rig.controller);
        };
        gd.sink = [&rig](std::exception_ptr e) { rig.uncaught << describeError(e); };
        auto glue = DashboardRecordingGlue::create(gd);
        std::unique_ptr<Sheet> sheet;
        Gate routeClosed;
        int dialogs = 0;
        DashboardRecordingGlue::Screen screen;
        screen.pushRecordingScreen = [&]() -> QCoro::Task<> {
            auto deps = rig.deps();
            deps.currentController = [g = glue.get()] { return g->currentController(); };
            sheet = std::make_unique<Sheet>(Sheet::Construction{false, false, true, {}}, deps);
            return waitFor(&routeClosed);
        };
        screen.popRecordingScreen = [&] { emit routeClosed.opened(); };
        screen.showMicrophoneDialog = [&] { ++dialogs; };
        glue->attach(screen);

        spawn(glue->startLiveRecording(std::nullopt), gd.sink);
        QVERIFY(sheet);
        QCOMPARE(rig.calls, QStringList{"init"});
        rig.controller->answerPermission();   // refused, before the page's first frame
        QVERIFY(!glue->controller());
        QVERIFY(!rig.recordingSlots.isRecorderSheetVisible);
        rig.settle();
        rig.settle();
        QCOMPARE(rig.calls, QStringList{"init"});
        QCOMPARE(dialogs, 1);
        sheet.reset();
        glue->detach();
        QVERIFY2(rig.uncaught.isEmpty(), qPrintable(rig.uncaught.join("; ")));
    }

    // Replacing the sheet's route: the sheet closes with null and the page goes on top; without a
    // sheet the page takes the top page's place.
    void routerReplacesCurrent()
    {
        NavigatorKey key;
        AppRouter router(key, [] { return std::optional<QString>("a@b.example"); });
        router.go("/");
        router.pushPlainPage("VoiceNoteScreen");
        const int below = int(router.stack().size());
        std::optional<QVariant> sheetResult;
        spawn([](QCoro::Task<QVariant> t, std::optional<QVariant> *out) -> QCoro::Task<> { *out = co_await std::move(t); }(
                  router.showModalBottomSheet(Sheet::kScreen, {}, {}), &sheetResult),
              {});
        router.replaceCurrentWithPage("VoiceNoteTranscriptScreen", {{"sessionId", "s-1"}});
        QTRY_VERIFY(sheetResult.has_value());
        QVERIFY(sheetResult->isNull());
        QVERIFY(!router.openSheet());
        QCOMPARE(int(router.stack().size()), below + 1);
        QCOMPARE(router.stack().last().screen, QString("VoiceNoteTranscriptScreen"));
        QCOMPARE(router.stack().last().arguments.value("sessionId").toString(), QString("s-1"));

        router.replaceCurrentWithPage("VoiceNoteTranscriptScreen", {{"sessionId", "s-2"}});
        QCOMPARE(int(router.stack().size()), below + 1);
        QCOMPARE(router.stack().last().arguments.value("sessionId").toString(), QString("s-2"));
        QCOMPARE(router.stack().at(below - 1).screen, QString("VoiceNoteScreen"));

        // The recording's page already closed (ended from the tray, which shows the dashboard
        // first): the transcript goes above the dashboard, which stays.
        router.go("/");
        router.replaceCurrentWithPage("VoiceNoteTranscriptScreen", {{"sessionId", "s-3"}});
        QCOMPARE(router.locations().size(), 2);
        QCOMPARE(router.stack().first().screen, QString("DashboardScreen"));
        QCOMPARE(router.stack().last().screen, QString("VoiceNoteTranscriptScreen"));
        QVERIFY(router.pop());
        QCOMPARE(router.stack().last().screen, QString("DashboardScreen"));
    }

    // The view offscreen: the row follows the construction values, the switch box, the End
    // button's look, a tap ends, the loader replaces the label; no QML warnings.
    void viewOffscreen()
    {
        SheetRig rig;
        rig.hold("recording");
        auto sheet = rig.open({false, false, true, {}});
        rig.settle();
        test::KitEngine kit(QStringLiteral("recorderSheet"));
        QQuickItem *view = kit.create("import \"qrc:/Mirel/qml/pages/recording\"\n"
                                      "VoiceNoteRecorderSheet { width: 390; height: 400 }",
                                      {{"viewModel", QVariant::fromValue<QObject *>(sheet.get())}});
        QVERIFY2(view, qPrintable(kit.warnings()));
        kit.view()->grabWindow();
        QQuickItem *row = test::findItem(view, "liveTranscribeRow");
        QQuickItem *toggle = test::findItem(view, "liveTranscribeSwitch");
        QQuickItem *button = test::findItem(view, "recorderEndButton");
        QVERIFY(row->isVisible());
        QVERIFY(!toggle->property("checked").toBool());
        QCOMPARE(toggle->parentItem()->width(), 52.0);
        QCOMPARE(toggle->parentItem()->height(), 30.0);
        QCOMPARE(button->property("color").value<QColor>(), QColor("#FF1F1F"));
        QCOMPARE(button->property("radius").toReal(), 48.0);
        QCOMPARE(button->width(), 390.0 - 48);
        // Heights: the row 12 + the 30-pt switch + 12; the End button a 16-pt line (line height
        // 1.0) with 14 above and below; the controls 24 + 16 around it on both sides.
        QCOMPARE(row->height(), 54.0);
        QCOMPARE(button->height(), 44.0);
        QCOMPARE(test::findItem(view, "recorderControls")->height(), 44.0 + 2 * (24 + 16));
        QCOMPARE(test::findItem(view, "recorderControls")->property("color").value<QColor>(), QColor("#FBF9F9"));
        QCOMPARE(test::findItem(view, "recorderEndLabel")->property("text").toString(), QString("End"));
        QVERIFY(!test::findItem(view, "recorderEndLoader")->isVisible());
        // The card sits at the bottom of the sheet's area and sizes to its content.
        QQuickItem *card = test::findItem(view, "recorderSheetCard");
        QCOMPARE(card->y() + card->height(), 400.0);
        QVERIFY(card->height() < 200);

        sheet->setLiveTranscribeEnabled(true);
        QVERIFY(toggle->property("checked").toBool());
        sheet->setShowLiveTranscribeRow(false);
        QVERIFY(!row->isVisible());

        rig.holdNotes = true; // the loader shows while the flow waits
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, test::centreOf(button));
        rig.settle();
        QVERIFY(sheet->isEnding());
        kit.view()->grabWindow();
        QVERIFY(test::findItem(view, "recorderEndLoader")->isVisible());
        QVERIFY(!test::findItem(view, "recorderEndLabel")->isVisible());
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, test::centreOf(button));
        emit rig.notesGate.opened();
        rig.settle();
        QCOMPARE(rig.transcripts.size(), 1);
        QCOMPARE(rig.notesReads, 2);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }
};

QTEST_MAIN(RecorderSheetTest)
#include "test_recorder_sheet.moc"
