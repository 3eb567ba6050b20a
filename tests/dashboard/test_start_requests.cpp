// The dashboard's recording glue over a fake controller, the real session store and a real
// coordinator: how each start request is answered (the analytics rows it logs, the controllers
// it makes, the screens it opens), interleaved requests, the recorder's reports (warnings,
// automatic stop, uploads, errors, a refused microphone) and the coordinator's requests.
#include "data/controllers/recording_slots.h"
#include "data/datasource/local/recording_stores.h"
#include "data/events/app_events.h"
#include "ground/analytics/app_analytics.h"
#include "presentation/dashboard/dashboard_recording_glue.h"
#include "recording/recording_rig.h"
#include "support/await_task.h"

#include <QtTest>
#include <qcoro/qcorosignal.h>

using namespace mirel;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// The flow rows as the service's dashboards expect them, word for word.
struct FlowRow {
    // The number the tests use in their expected lists. It never appears in the logged event, so
    // `rowOf` has to work it out from the texts.
    int row;
    const char *function;
    const char *message;       // null: not checked (rows 5 and 6 name the session)
    const char *description;   // null: not checked (row 6 words it freely)
};
// Entries are tried in this order and the first match wins. Row 6 has no entry because its wording
// can't be compared exactly; `rowOf` recognises it separately. The texts are compared character
// for character, including the closing quote in row 8.
const FlowRow kRows[] = {
    {1, "_startLiveRecording", "_startLiveRecording called", nullptr},
    {2, "_startLiveRecording", nullptr, "Recording session is already active. Just Reopen the bottom sheet"},
    {3, "_startLiveRecording", nullptr, "Recording stopped (upload in progress) - NOT reopening bottom sheet"},
    {4, "_startLiveRecording", nullptr, "Recording session is Paused. Just Reopen the bottom sheet to resume or end"},
    {5, "_startLiveRecording", nullptr, "User must resume or end this session before starting new recording"},
    {7, "_startLiveRecording", "Pausing Pending Uploads", "Pausing pending uploads before starting live recording..."},
    {8, "_startLiveRecording", "ending uploads paused", "Proceeding with live recording'"},
    {9, "initRecorder", "Init Recorder Called", "Creating VoiceNoteRecorderController"},
    {10, "_showRecordingBottomSheet", "Opening Bottom Sheet", "Bottom Sheet for new session"},
    {11, "_showRecordingBottomSheet", nullptr, "For mobile open new screen"},
};

// An absent key and a non-string value both give a null QString, which `isEmpty()` reports as
// empty and which equals none of the table's texts.
QString str(const Json &j, const char *key)
{
    // `contains` has to come first: `operator[]` on a const Json must not be used with a missing
    // key.
    return j.contains(key) && j[key].is_string() ? QString::fromStdString(j[key].get<std::string>()) : QString();
}

// The row a logged flow event stands for; 6 is the second of the stored-session pair; 0 unknown.
int rowOf(const Json &p, int previous)
{
    // An event with neither text can't be told apart from others of the same function, so it
    // counts as unknown.
    if (str(p, "description").isEmpty() && str(p, "message").isEmpty())
        return 0;
    // A null field in the table is skipped, not compared with an empty text. Row 2, for instance,
    // matches on function and description whatever its message says, while row 7 needs function,
    // message and description to agree.
    for (const FlowRow &r : kRows) {
        if (str(p, "function_name") != QLatin1String(r.function))
            continue;
        if (r.description && str(p, "description") != QLatin1String(r.description))
            continue;
        if (r.message && str(p, "message") != QLatin1String(r.message))
            continue;
        // An entry with both texts null would otherwise match every event of its function.
        if (!r.description && !r.message)
            continue;
        return r.row;
    }
    // Reached only when no table entry matched. The same message anywhere but directly after row 5
    // gives 0, so a misplaced row 6 shows up in the compared list.
    if (previous == 5 && str(p, "message").startsWith("Active session found"))
        return 6;
    return 0;
}

// Stands in for the pushed recording screen. The screen counts as open until `closed` is emitted,
// either by the pop closure in `Rig` or by a test playing the user who leaves it.
class ScreenRoute : public QObject {
    Q_OBJECT
signals:
    void closed();
};

// Declared ahead because `Rig` lists the fakes it made while each `Fake` writes into its rig's
// `calls`.
struct Fake;

// One complete dashboard without a user interface: the closures set up in the constructor turn
// what the glue asks for into entries in `calls`, `toasts` and the counters. Each test, or each
// block within one, builds its own, so no state carries over between cases.
struct Rig {
    test::RecordingRig rec{false};
    EventBus bus;
    RecordingSlots recordingSlots;
    QStringList reports;
    // Turns each state the coordinator reports into a short text such as "running 0" or "paused
    // 0". The paused flag is looked at only while recording is true; otherwise the word is "ended"
    // whatever that flag says.
    RecordingCoordinator coordinator{[this](qint64 s, bool paused, bool recording) {
        reports << QStringLiteral("%1 %2").arg(recording ? (paused ? "paused" : "running") : "ended").arg(s);
    }};
    std::shared_ptr<DashboardRecordingGlue> glue;
    // Non-owning, and never shortened, so its size counts the controllers made even after the glue
    // has let some go. An entry may therefore dangle; reach the live one through `current()`.
    QList<Fake *> made;
    QStringList calls;   // what the controllers and the screen were asked to do, in order
    QStringList toasts;
    int pushes = 0;
    int uploadPauses = 0;
    // When set, each upload pause lasts one second of the rig's clock, which keeps a start request
    // suspended until the test advances that clock.
    bool holdUploadPause = false;
    // How long a fake takes to resume a stored session, on the rig's clock. Zero means it doesn't
    // suspend at all.
    std::chrono::milliseconds resumeTakes{0};
    ScreenRoute route;

    Rig();
    // Detaching in the destructor body happens while all members still exist, including `calls`,
    // `toasts` and `route`, which are declared after `glue` and so are destroyed before it.
    ~Rig() { glue->detach(); }

    SessionMetadataStorage &sessions() { return rec.stores.sessionMetadata(); }
    LocalAnalyticsSink &sink() { return static_cast<LocalAnalyticsSink &>(rec.analytics.sink()); }
    // The session's time is counted back from the rig's clock, not the wall clock: 30 minutes ago
    // is `now` minus 1800 seconds.
    void storeSession(const QString &id, bool endSent, int minutesAgo = 5)
    {
        sessions().saveSession(SessionMetadata(id, QStringLiteral("Stored"), rec.clock.now().addSecs(-60 * minutesAgo), 3,
                                               endSent, false));
    }
    // Flow rows logged so far.
    QList<int> rows() const
    {
        QList<int> out;
        // Carries the row just found into the next call, because row 6 is only recognised straight
        // after row 5. An unknown event sets it to 0 and breaks that pair.
        int previous = 0;
        for (const AnalyticsRecord &r : static_cast<LocalAnalyticsSink &>(const_cast<Rig *>(this)->rec.analytics.sink())
                                            .events(QString::fromLatin1(DashboardRecordingGlue::kFlowEvent)))
            out << (previous = rowOf(*r.parameters, previous));
        return out;
    }
    // With no such event the result is a null Json, which dumps as "null" and contains no key, so
    // a comparison with an expected object fails instead of reading from an empty list.
    Json lastEvent(const QString &name)
    {
        const auto events = sink().events(name);
        return events.isEmpty() ? Json() : *events.last().parameters;
    }
    // Goes through the bus as a tray request does, so it only reaches a glue that is attached. The
    // flow may suspend on the way, which is why the tests wait for its results with `QTRY_`
    // checks.
    void request(const std::optional<QString> &title = std::nullopt) { bus.fire(TrayStartRecordingRequestEvent(title)); }
    Fake *current() const;
};

// A recorder that records nothing: each operation logs itself under the controller's number and
// sets the plain fields, which tests may also set directly. Listeners are dropped and never
// called, so a change made straight to a field notifies nobody.
struct Fake final : RecorderController {
    Rig *rig;
    int index;
    bool recording = false;
    bool paused = false;
    std::optional<QString> sid;
    std::optional<QString> title;
    qint64 elapsed = 0;
    Fake(Rig *r, int i) : rig(r), index(i) {}

    bool isRecording() const override { return recording; }
    bool isPaused() const override { return paused; }
    std::optional<QString> sessionId() const override { return sid; }
    std::optional<QDateTime> startTime() const override { return std::nullopt; }
    std::optional<QString> sessionTitle() const override { return title; }
    qint64 elapsedSeconds() const override { return elapsed; }
    ListenerId addListener(std::function<void()>) override { return 0; }
    void removeListener(ListenerId) override {}

    // Prefixes the controller's number, giving entries such as "c2:init", so a test can tell the
    // old recording from the new one.
    void note(const QString &what) { rig->calls << QStringLiteral("c%1:%2").arg(index).arg(what); }
    // Has no suspension point, so the id and the recording flag are set by the time the call
    // returns. The first controller gets "new-1", the second "new-2".
    QCoro::Task<> initializeRecorder() override
    {
        note("init");
        sid = QStringLiteral("new-%1").arg(index);
        recording = true;
        co_return;
    }
    // Leaves `recording` true: a paused recording is one with both flags set.
    QCoro::Task<> pauseRecording() override
    {
        note("pause");
        paused = true;
        co_return;
    }
    QCoro::Task<> resumeRecording() override
    {
        note("resume");
        paused = false;
        co_return;
    }
    // The title and the suffix form one entry, such as "c1:stop Standup auto". The session id is
    // kept, so the stopped recording can still be identified by it.
    QCoro::Task<> stopRecording(QString t, bool isAutoStop) override
    {
        note(QStringLiteral("stop %1%2").arg(t, isAutoStop ? " auto" : ""));
        recording = paused = false;
        co_return;
    }
    // The call is logged before the wait and the state is set after it, so a test can catch a
    // resume halfway, when the controller exists but has no session id yet. Taking the session by
    // value keeps it alive in the coroutine across the wait.
    QCoro::Task<> resumeFromHive(SessionMetadata session) override
    {
        note("resumeFromHive " + session.sessionId);
        if (rig->resumeTakes.count() > 0)
            co_await delay(rig->rec.clock, rig->resumeTakes);
        sid = session.sessionId;
        // A stored session comes back paused, not running; the user has to continue or end it.
        recording = paused = true;
    }
    void setSessionTitle(const QString &t) override { title = t; }
    void removeNotification() override { note("removeNotification"); }
    void showTimerWarningNotification(const QString &t, const QString &body) override { note("notify " + t + " | " + body); }
};

// Null when the glue holds no controller. The downcast is valid because `makeController` creates
// nothing but `Fake` objects. It is defined here because the cast needs the complete type.
Fake *Rig::current() const { return static_cast<Fake *>(glue->controller()); }

QCoro::Task<> pauseHeld(Rig *rig)
{
    // Counted before the wait, so a test can see that a request has arrived here while it is still
    // held.
    ++rig->uploadPauses;
    if (rig->holdUploadPause)
        co_await delay(rig->rec.clock, 1s);
}

// The task stays unfinished while the screen is open and completes on the next `closed`. That is
// how the glue learns that the screen has gone.
QCoro::Task<> routeOpen(ScreenRoute *route) { co_await qCoro(route, &ScreenRoute::closed); }

// Order matters: the dependencies are filled in before `create`, and `glue` is assigned before
// `attach`, since the centre closure calls back through it.
Rig::Rig()
{
    DashboardRecordingGlue::Deps deps;
    deps.recordingSlots = &recordingSlots;
    deps.coordinator = &coordinator;
    deps.bus = &bus;
    deps.clock = &rec.clock;
    deps.analytics = &rec.analytics;
    deps.activeSession = [this] { return sessions().getActiveSession(); };
    deps.storedSession = [this](const QString &id) { return sessions().getSession(id); };
    // The upload pause is the point where interleaved start requests can be held, through
    // `holdUploadPause`.
    deps.pauseUploads = [this] { return pauseHeld(this); };
    // Numbers start at 1, taken from the size of `made` before the new fake is added. Only the
    // returned shared pointer owns the fake. The callback goes unused because the tests call the
    // glue's `onRecording...` methods themselves.
    deps.makeController = [this](IVoiceNoteCallback &) {
        auto fake = std::make_shared<Fake>(this, int(made.size()) + 1);
        made << fake.get();
        return std::shared_ptr<RecorderController>(fake);
    };
    // An exception that reaches this sink is printed as a warning; it doesn't fail the test by
    // itself.
    deps.sink = [](std::exception_ptr e) { qWarning() << "uncaught:" << describeError(e); };
    glue = DashboardRecordingGlue::create(deps);
    DashboardRecordingGlue::Screen screen;
    screen.pushRecordingScreen = [this] {
        ++pushes;
        calls << "push";
        return routeOpen(&route);
    };
    // Emitting `closed` completes the task from `routeOpen`, so a pop asked for by the glue ends
    // the screen just as a user closing it would.
    screen.popRecordingScreen = [this] {
        calls << "pop";
        emit route.closed();
    };
    screen.toast = [this](const QString &t) { toasts << t; };
    screen.showMicrophoneDialog = [this] { calls << "microphone dialog"; };
    // Leads back into the glue, as a tap on the centre item would. With a recording held the log
    // reads "centre", "push"; without one it is "centre" alone.
    screen.tapCentre = [this] {
        calls << "centre";
        glue->openRecordingScreenFromCentre();
    };
    glue->attach(screen);
}

} // namespace

class StartRequestsTest : public QObject {
    Q_OBJECT

private slots:
    // `rows`, `calls` and `privacyToast` cover only what the request itself causes, whereas
    // `controllers` also counts the one made while preparing the case. "recording: screen again"
    // thus expects 1 controller but no "c1:init".
    void startRequest_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("controllers");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<std::optional<QString>>("storedTitle");
        QTest::addColumn<bool>("privacyToast");

        using T = std::optional<QString>;
        // A typed empty optional, because the value streamed into a test row must have exactly the
        // column's type, which `std::nullopt` does not.
        const T none;
        QTest::newRow("fresh start") << "none" << none << QList<int>{1, 7, 8, 9, 10, 11} << 1
                                     << QStringList{"c1:init", "push"} << none << true;
        QTest::newRow("title trimmed") << "none" << T("  Weekly sync  ") << QList<int>{1, 7, 8, 9, 10, 11} << 1
                                       << QStringList{"c1:init", "push"} << T("Weekly sync") << true;
        QTest::newRow("blank title not stored") << "none" << T("   ") << QList<int>{1, 7, 8, 9, 10, 11} << 1
                                                << QStringList{"c1:init", "push"} << none << true;
        QTest::newRow("screen already showing") << "visible" << none << QList<int>{1} << 0 << QStringList{} << none << false;
        QTest::newRow("recording: screen again") << "recording" << none << QList<int>{1, 2, 10, 11} << 1
                                                 << QStringList{"push"} << none << false;
        QTest::newRow("paused: screen again") << "paused" << none << QList<int>{1, 4, 10, 11} << 1
                                              << QStringList{"push"} << none << false;
        // The stopped recording uploads on in the finishing slot; a new one starts.
        QTest::newRow("paused, end sent: new recording") << "paused-end-sent" << none
                                                         << QList<int>{1, 3, 7, 8, 9, 10, 11} << 2
                                                         << QStringList{"c2:init", "push"} << none << true;
        // The requested title is dropped here: a resumed session doesn't take the title of the
        // request that brought it back.
        QTest::newRow("stored session resumed") << "stored" << T("Ignored") << QList<int>{1, 5, 6, 10, 11} << 1
                                                << QStringList{"c1:resumeFromHive stored-1", "push"} << none << false;
        // Paused with its end sent, and another unfinished session stored: that one is resumed.
        QTest::newRow("end sent, stored session") << "paused-end-sent+stored" << none << QList<int>{1, 3, 5, 6, 10, 11} << 2
                                                  << QStringList{"c2:resumeFromHive stored-1", "push"} << none << false;
    }

    void startRequest()
    {
        QFETCH(QString, setup);
        QFETCH(std::optional<QString>, title);
        QFETCH(QList<int>, rows);
        QFETCH(int, controllers);
        QFETCH(QStringList, calls);
        QFETCH(std::optional<QString>, storedTitle);
        QFETCH(bool, privacyToast);

        Rig rig;
        if (setup == "visible")
            rig.recordingSlots.setRecorderSheetVisible(true);
        // The remaining cases begin with a live recording, which is also stored one minute old, as
        // a real one would be.
        if (setup != "none" && setup != "visible" && setup != "stored") {
            rig.glue->initRecorder(std::nullopt);
            // Set directly instead of through `pauseRecording`, so the coordinator isn't involved
            // and no pause has to be waited for.
            rig.current()->paused = setup != "recording";
            // The prefix covers both the plain case and the one with "+stored", which then gets
            // its second session below.
            if (setup.startsWith("paused-end-sent")) {
                rig.storeSession(rig.current()->sid.value(), true, 1);
                rig.sessions().markEndEventSent(rig.current()->sid.value());
            } else {
                rig.storeSession(rig.current()->sid.value(), false, 1);
            }
        }
        if (setup == "stored" || setup.endsWith("+stored"))
            rig.storeSession("stored-1", false, 30);
        // Drops the traces of the preparation, so the comparisons below see the request alone.
        rig.sink().clear();
        rig.calls.clear();
        rig.toasts.clear();
        // Null in the cases that begin without a controller; used only in the "paused-end-sent"
        // cases, which have one.
        Fake *before = rig.current();

        rig.request(title);
        QTRY_COMPARE(rig.rows(), rows);
        // The check above passes as soon as the rows match once. Waiting briefly and comparing
        // again catches a surplus row that arrives late.
        QTest::qWait(5);
        QCOMPARE(rig.rows(), rows);
        QCOMPARE(int(rig.made.size()), controllers);
        QCOMPARE(rig.calls, calls);
        QCOMPARE(rig.toasts.contains(DashboardRecordingGlue::kPrivacyToast), privacyToast);
        // With the screen already showing, no controller is made, so there is no title to check.
        if (rig.current())
            QCOMPARE(rig.current()->title, storedTitle);
        // The shared slot and the glue must agree on the controller, including both being null
        // when none was made.
        QCOMPARE(rig.recordingSlots.currentRecorderController, static_cast<RecorderControllerView *>(rig.current()));
        QCOMPARE(rig.recordingSlots.isRecorderSheetVisible, calls.contains("push") || setup == "visible");
        if (setup.startsWith("paused-end-sent")) {
            // The old recording finishes beside the new one; its upload lets it go, only it.
            QCOMPARE(rig.glue->finishingController(), before);
            QVERIFY(rig.current() != before);
            rig.glue->onRecordingUploaded(before->sid.value());
            QVERIFY(!rig.glue->finishingController());
            QVERIFY(rig.current());
            // The notification removed is that of the first controller, although the second is now
            // the current one.
            QCOMPARE(rig.calls.last(), "c1:removeNotification");
        }
    }

    // Requests that arrive while the first one waits: one controller, one screen, one toast;
    // and a stored session under resume is resumed once, whoever else asks meanwhile.
    void interleavedRequests()
    {
        {
            Rig rig;
            rig.holdUploadPause = true;
            rig.request(QStringLiteral("First"));
            rig.request(QStringLiteral("Second"));
            // Both requests have passed the early checks and are waiting, so neither has yet made
            // a controller the other could notice.
            QTRY_COMPARE(rig.uploadPauses, 2);
            // Releases both at the same time; whichever continues second has to find that a start
            // has already happened.
            rig.rec.clock.advance(1s);
            QTRY_COMPARE(rig.pushes, 1);
            QTest::qWait(5);
            QCOMPARE(int(rig.made.size()), 1);
            QCOMPARE(rig.pushes, 1);
            QCOMPARE(rig.toasts, QStringList{DashboardRecordingGlue::kPrivacyToast});
            // The first request's title survives; the second doesn't overwrite it on the
            // controller they share.
            QCOMPARE(rig.current()->title, std::optional<QString>("First"));
            // A third while the screen shows is ignored after row 1.
            rig.sink().clear();
            rig.request();
            QTRY_COMPARE(rig.rows(), QList<int>{1});
        }
        {
            Rig rig;
            rig.resumeTakes = 2s;
            rig.storeSession("stored-1", false);
            rig.request();
            QTRY_COMPARE(rig.calls, QStringList{"c1:resumeFromHive stored-1"});
            // The resume is suspended on the rig's clock, so the start stays under way until the
            // clock is advanced by two seconds.
            QVERIFY(rig.glue->isStarting());
            rig.sink().clear();
            rig.request();
            // Completes although the clock stands still, which shows that the check returns at
            // once during a start instead of queueing behind it.
            test::await(rig.glue->checkForPendingRecording());
            // The second request gets no further than its first row, and the pending check adds
            // none.
            QTRY_COMPARE(rig.rows(), QList<int>{1});
            rig.rec.clock.advance(2s);
            QTRY_COMPARE(rig.pushes, 1);
            QCOMPARE(rig.calls, QStringList({"c1:resumeFromHive stored-1", "push"}));
            QVERIFY(!rig.glue->isStarting());
            QCOMPARE(int(rig.made.size()), 1);
            QVERIFY(rig.current()->isPaused());
            // Resumed paused, it records nothing: the tray and the pill hear nothing of it.
            QVERIFY(rig.reports.isEmpty());
            QVERIFY(!rig.coordinator.isRecordingActive());
        }
    }

    // The first-frame check resumes once per process: not again at a later resume, not while the
    // screen shows; closing the screen clears the flag.
    void pendingCheckOncePerProcess()
    {
        Rig rig;
        rig.storeSession("stored-1", false);
        test::await(rig.glue->checkForPendingRecording());
        // The await has returned while the screen is still open, so the check doesn't wait for the
        // screen to close.
        QCOMPARE(rig.calls, QStringList({"c1:resumeFromHive stored-1", "push"}));
        QVERIFY(rig.recordingSlots.hasCheckedPendingSession);
        emit rig.route.closed();
        QTRY_VERIFY(!rig.recordingSlots.isRecorderSheetVisible);
        // Someone else let the controller go (the recording screen's clear()).
        rig.recordingSlots.clear();
        // Clearing the shared slot is enough for the glue to lose its controller too.
        QVERIFY(!rig.glue->controller());
        // The session is still stored and no controller is held, so only the flag in the slots
        // keeps this check from making a second one.
        test::await(rig.glue->checkForPendingRecording());
        QCOMPARE(int(rig.made.size()), 1);

        Rig showing;
        showing.storeSession("stored-1", false);
        showing.recordingSlots.setRecorderSheetVisible(true);
        test::await(showing.glue->checkForPendingRecording());
        // A check turned away by the visible screen doesn't use up the one check allowed, so the
        // flag stays false.
        QVERIFY(!showing.recordingSlots.hasCheckedPendingSession);
        QVERIFY(showing.made.isEmpty());
    }

    void warnings_data()
    {
        QTest::addColumn<bool>("final");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QStringList>("calls");
        // Both warnings show a toast; only the final one also raises a notification, so the first
        // expects no controller calls.
        QTest::newRow("first, 10") << false << 10 << QStringList{};
        QTest::newRow("final, 5") << true << 5
                                  << QStringList{"c1:notify Recording Warning | Live Recording will auto stop in 5 mins"};
    }

    void warnings()
    {
        QFETCH(bool, final);
        QFETCH(int, minutes);
        QFETCH(QStringList, calls);
        Rig rig;
        // Makes the controller directly, without a start request, so its id "new-1" is in place
        // before the warning is reported.
        rig.glue->initRecorder(std::nullopt);
        rig.calls.clear();
        rig.toasts.clear();
        if (final)
            rig.glue->onRecordingFinalWarning(minutes);
        else
            rig.glue->onRecordingFirstWarning(minutes);
        QCOMPARE(rig.toasts, QStringList{QStringLiteral("Live Recording will auto stop in %1 mins").arg(minutes)});
        QCOMPARE(rig.calls, calls);
        const Json event = rig.lastEvent(final ? "voice_recording_final_warning" : "voice_recording_first_warning");
        // The ordered Json keeps its keys as inserted, so comparing the dumps checks their order
        // as well as their values.
        QCOMPARE(event.dump(), Json({{"session_id", "new-1"}, {"mins_remaining", minutes}, {"platform", "unknown"}}).dump());
    }

    // The automatic stop: toast, notification, the stop under the title (or "Voice Note"), and
    // the slot cleared 100 ms after the stop, not before.
    void autoStop_data()
    {
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<QString>("stoppedAs");
        QTest::newRow("untitled") << std::optional<QString>() << "Voice Note";
        QTest::newRow("titled") << std::optional<QString>("Standup") << "Standup";
    }

    void autoStop()
    {
        QFETCH(std::optional<QString>, title);
        QFETCH(QString, stoppedAs);
        Rig rig;
        rig.glue->initRecorder(title);
        // Two hours, set by hand so that the analytics row has a length to carry.
        rig.current()->elapsed = 7200;
        rig.calls.clear();
        rig.toasts.clear();
        rig.glue->onRecordingAutoStop();
        QCOMPARE(rig.toasts, QStringList{"Live Recording has been auto stopped"});
        // Both entries must be there as soon as the call returns, the notification before the
        // stop.
        QCOMPARE(rig.calls, QStringList({"c1:notify Recording Stopped | Live Recording has been auto stopped due to time limit",
                                         "c1:stop " + stoppedAs + " auto"}));
        QCOMPARE(rig.lastEvent("voice_recording_auto_stop").dump(),
                 Json({{"session_id", "new-1"}, {"elapsed_seconds", 7200}, {"platform", "unknown"}}).dump());
        // 99 ms leaves the controller in its slot, and the next millisecond completes the 100 ms
        // and clears it. The rig's clock makes this boundary exact.
        rig.rec.clock.advance(99ms);
        QVERIFY(rig.recordingSlots.currentRecorderController);
        rig.rec.clock.advance(1ms);
        QVERIFY(!rig.recordingSlots.currentRecorderController);
        QVERIFY(!rig.glue->controller());
        // The final report carries 0 seconds, not the 7200 the controller had counted.
        QCOMPARE(rig.reports.last(), "ended 0");
    }

    // Uploads clear only their own session; errors are cut for analytics, shown whole, and
    // leave the controller; a refused microphone clears it and closes the screen.
    void recorderReports()
    {
        Rig rig;
        rig.request();
        QTRY_COMPARE(rig.pushes, 1);
        rig.calls.clear();
        // An upload for an unknown session must touch neither the controller nor its notification.
        rig.glue->onRecordingUploaded(QStringLiteral("someone-else"));
        QVERIFY(rig.current());
        QVERIFY(rig.calls.isEmpty());

        // Longer than the analytics limit: of the 150 characters the event keeps 100 plus "...",
        // 103 in all, while the toast shows all 150.
        const QString error = QString(150, QLatin1Char('e'));
        rig.glue->onRecorderOrWssError(error);
        QCOMPARE(rig.lastEvent("voice_recording_error").dump(),
                 Json({{"reason", "recorder_or_wss"}, {"error_message", QString(100, 'e').toStdString() + "..."},
                       {"session_id", "new-1"}, {"platform", "unknown"}}).dump());
        QCOMPARE(rig.toasts.last(), error);
        QVERIFY(rig.current());
        rig.glue->onRecorderOrWssError(QString());
        // An empty error leaves the key out altogether instead of logging an empty text.
        QVERIFY(!rig.lastEvent("voice_recording_error").contains("error_message"));

        rig.calls.clear();
        rig.glue->onRecordingUploaded(QStringLiteral("new-1"));
        QCOMPARE(rig.calls, QStringList{"c1:removeNotification"});
        QVERIFY(!rig.recordingSlots.currentRecorderController);

        Rig refused;
        refused.request();
        QTRY_COMPARE(refused.pushes, 1);
        refused.glue->onMicrophonePermissionDenied();
        // The slot and the visible flag are reset by the time the call returns; the dialog may
        // come later, so it is waited for below.
        QVERIFY(!refused.recordingSlots.currentRecorderController);
        QVERIFY(!refused.recordingSlots.isRecorderSheetVisible);
        QTRY_COMPARE(refused.calls.last(), "microphone dialog");
        // The dialog is the last entry, so the pop came before it: the screen is closed first.
        QVERIFY(refused.calls.contains("pop"));
        QCOMPARE(refused.sink().events("voice_recording_mic_permission_denied").size(), 1);
    }

    // The coordinator's requests: end binds the pending end to the held session and opens the
    // screen; pause and resume reach the controller and are reported; without one, end taps the
    // centre item (the capture options) and sets no pending end, pause and resume do nothing.
    void coordinatorRequests()
    {
        Rig rig;
        // Nothing is being recorded yet, so there is no session that a pending end could be bound
        // to.
        rig.coordinator.endRecordingFromActivity();
        QVERIFY(!rig.coordinator.pendingEndSession());
        QCOMPARE(rig.calls, QStringList{"centre"});
        rig.calls.clear();
        rig.coordinator.pauseRecordingFromActivity();
        rig.coordinator.resumeRecordingFromActivity();
        // Nothing observable is expected, so the test can only give pending work time to run and
        // then check that the logs stayed empty.
        QTest::qWait(20);
        QVERIFY(rig.calls.isEmpty());
        QVERIFY(rig.reports.isEmpty());

        rig.glue->initRecorder(std::nullopt);
        rig.calls.clear();
        rig.coordinator.pauseRecordingFromActivity();
        QTRY_COMPARE(rig.reports.last(), "paused 0");
        rig.coordinator.resumeRecordingFromActivity();
        // Resuming also opens the recording screen, by way of the centre item; pausing doesn't.
        QTRY_COMPARE(rig.calls, QStringList({"c1:pause", "c1:resume", "centre", "push"}));
        // The screen has to be closed before the end request, which is expected to push it again.
        emit rig.route.closed();
        QTRY_VERIFY(!rig.recordingSlots.isRecorderSheetVisible);
        rig.calls.clear();
        rig.coordinator.endRecordingFromActivity();
        QCOMPARE(rig.coordinator.pendingEndSession(), std::optional<QString>("new-1"));
        QCOMPARE(rig.calls, QStringList({"centre", "push"}));

        // Detached: no more start requests; the coordinator forgets it.
        rig.glue->detach();
        // The rig's destructor detaches once more at the end of the test, so `detach` has to
        // tolerate a second call.
        QVERIFY(!rig.coordinator.hasDashboard());
        rig.sink().clear();
        rig.request();
        QTest::qWait(20);
        QVERIFY(rig.rows().isEmpty());
    }
};

// Supplies the main function and the application object whose event loop the waits rely on. The
// moc output is included after it because the classes with `Q_OBJECT` are defined in this source
// file and must be complete by then.
QTEST_MAIN(StartRequestsTest)
#include "test_start_requests.moc"
