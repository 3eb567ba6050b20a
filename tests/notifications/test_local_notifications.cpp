// The recording and pre-meeting notifications over freedesktop notifications on a private
// session bus, against the fake notification server: the texts and sounds, replacement under one
// identifier, taps and actions reaching the tray service's callbacks, the payload rules, one
// set-up for overlapping calls, and recordings that run with and without a server on the bus.
#include "data/controllers/voice_recorder_controller.h"
#include "data/datasource/remote/voice_note_websocket_controller.h"
#include "data/services/local_notification_handler.h"
#include "data/services/local_recording_archiver.h"
#include "engine/facilities/notification_facility.h"
#include "recording/recording_rig.h"
#include "recording/write_fixtures.h"
#include "support/await_task.h"
#include "support/fake_notification_server.h"
#include "support/log_capture.h"
#include "support/scripted_recorder.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QtTest>

using namespace mirel;
using namespace std::chrono_literals;
using Server = test::FakeNotificationServer;
using Handler = LocalNotificationHandler;

namespace {

// Checks the notification handler from both ends: what reaches the fake server on the session bus,
// and what comes back to the handler's callbacks. A typical test makes the server, then a Rig;
// posts travel from the handler through the facility to the server's `notices`, and invoked
// actions travel back through the facility's `responded` signal into `taps`. The server has to be
// on the bus before a post is made, and answers come over D-Bus, so the tests await a task or let
// the event loop run before they compare. Payload parsing and identifier hashing are checked as
// plain functions with no bus traffic. The last test puts the same handler behind a real recorder
// controller.
struct Rig {
    // Declared before `handler`, whose initialiser reads it; members are built in declaration
    // order. It is shared so that a test can also post through it directly or spy on its signal.
    std::shared_ptr<engine::NotificationFacility> facility = engine::makeDBusNotificationFacility();
    Handler handler{facility};
    QStringList taps;   // "recording" or "notes <id> <link or ->"

    Rig()
    {
        // Both callbacks capture `this`, so a Rig has to stay where it was built; a copy's handler
        // would go on writing into the first one's `taps`.
        handler.setRecordingNotificationTapCallback([this] { taps << QStringLiteral("recording"); });
        // A missing link is written as "-", which keeps it apart from an empty one. The
        // two-argument form of arg() fills both places in one pass, so a "%2" inside an id or link
        // stays as it is.
        handler.setPreMeetingTakeNotesCallback([this](const QString &id, const std::optional<QString> &link) {
            taps << QStringLiteral("notes %1 %2").arg(id, link.value_or(QStringLiteral("-")));
        });
    }
};

// Keeps just the two outcomes the recorder test judges, finished uploads and error texts; the
// other callbacks are ignored.
struct Calls final : IVoiceNoteCallback {
    void onRecorderResumeOrStarted() override {}
    void onRecorderPaused() override {}
    void onRecorderProgressUpdate() override {}
    void onRecordingFirstWarning(int) override {}
    void onRecordingFinalWarning(int) override {}
    void onRecordingAutoStop() override {}
    void onRecordingUploaded(const QString &sid) override { uploaded << sid; }
    void onMicrophonePermissionDenied() override {}
    void onRecorderOrWssError(const QString &m) override { errors << m; }
    QStringList uploaded;
    QStringList errors;
};

// Runs `task` while the manual clock moves on, as the recorder's waits are on it.
void drive(test::RecordingRig &rig, QCoro::Task<> task)
{
    bool done = false;
    // The coroutine lambda captures nothing, because its closure is a temporary that is gone after
    // this statement, while the coroutine may still be suspended. The task is moved into a
    // parameter, which lives in the coroutine's own frame.
    [](QCoro::Task<> t, bool &d) -> QCoro::Task<> {
        co_await std::move(t);
        d = true;
    }(std::move(task), done);
    // Each round gives the event loop 3 ms of real time, then moves the manual clock 250 ms. The
    // 1200 rounds therefore cover up to 300 s of recorder time in roughly 4 s of real waiting.
    for (int i = 0; i < 1200 && !done; ++i) {
        QTest::qWait(3);
        // Checked again because the task may have ended during the wait; the clock then stays
        // where the task left it for the next call.
        if (!done)
            rig.clock.advance(250ms);
    }
    // Covers a task that has passed its clock waits but still needs real time, such as for socket
    // traffic.
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
}

} // namespace

// Qt Test runs the private slots in order, and a slot ending in _data supplies the rows for the
// slot of the same name. Tests that post make their own server and Rig, so notices and taps do not
// carry over from one row to the next.
class TestLocalNotifications : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void texts_data();
    void texts();
    void onePostReplacesTheLast();
    void responses_data();
    void responses();
    void preMeetingActionsAndWithdrawal();
    void payloads_data();
    void payloads();
    void meetingIdentifiersAreFixed();
    void overlappingSetUpRunsOnce();
    void noServerSwallowsEveryFailure();
    void recordingWithAndWithoutServer_data();
    void recordingWithAndWithoutServer();
};

void TestLocalNotifications::initTestCase()
{
    // When initTestCase fails, Qt Test skips the remaining tests, so a missing bus gives one clear
    // message instead of a series of timeouts.
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
}

void TestLocalNotifications::texts_data()
{
    // `call` is a key that texts() turns into a handler call; the other columns are what the
    // server must receive.
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("sound");
    QTest::newRow("running") << "running" << "Recording in progress" << "Tap here to check" << false;
    QTest::newRow("paused by the user") << "paused" << "Recording paused" << "Tap here to check" << false;
    QTest::newRow("paused by a call") << "pausedByCall" << "Recording paused" << "Open app to resume recording" << false;
    // The second argument outweighs the first: with (false, true) the notice still reads as
    // paused, with the same text as (true, true).
    QTest::newRow("call running (not paused flag)") << "runningByCall" << "Recording paused" << "Open app to resume recording" << false;
    QTest::newRow("interruption began") << "interruption" << "Recording paused" << "Recording paused due to interruption" << false;
    QTest::newRow("interruption ended") << "interruptionEnded" << "Recording paused" << "Press resume to continue recording" << false;
    // Title and body are passed in by the caller here, so this row checks that they arrive
    // unchanged. It is also the one row that expects a sound.
    QTest::newRow("time limit") << "timer" << "Final warning" << "2 minutes left" << true;
}

void TestLocalNotifications::texts()
{
    QFETCH(QString, call);
    QFETCH(QString, title);
    QFETCH(QString, body);
    QFETCH(bool, sound);
    Server server;
    QVERIFY(server.isRegistered());
    Rig rig;
    // The final else takes "timer" and any key not listed above it, so a new row needs its own
    // branch here.
    if (call == u"running")
        test::await(rig.handler.showRecordingNotification(false));
    else if (call == u"paused")
        test::await(rig.handler.showRecordingNotification(true));
    else if (call == u"pausedByCall")
        test::await(rig.handler.showRecordingNotification(true, true));
    else if (call == u"runningByCall")
        test::await(rig.handler.showRecordingNotification(false, true));
    else if (call == u"interruption")
        test::await(rig.handler.showInterruptionNotification(false));
    else if (call == u"interruptionEnded")
        test::await(rig.handler.showInterruptionNotification(true));
    else
        test::await(rig.handler.showTimerWarningNotification(title, body));

    QCOMPARE(server.notices.size(), 1);
    const auto &notice = server.notices[0];
    QCOMPARE(notice.appName, "Mirel");
    QCOMPARE(notice.summary, title);
    QCOMPARE(notice.body, body);
    // In the freedesktop protocol a replaces value of 0 asks for a new notification.
    QCOMPARE(notice.replaces, 0u);
    // A missing hint reads as false, so a notice with sound may leave it out, while a silent one
    // has to carry it as true.
    QCOMPARE(notice.hints.value("suppress-sound").toBool(), !sound);
    QCOMPARE(notice.hints.contains("sound-name"), sound);
    // Only the click on the body; these notices carry no buttons.
    QCOMPARE(Server::actionKeys(notice), QStringList{"default"});
}

// Status, pause and interruption share 1001 and replace each other, even when posted without
// waiting; the time-limit notice stands apart; a withdrawn or dismissed one is posted anew.
void TestLocalNotifications::onePostReplacesTheLast()
{
    Server server;
    Rig rig;
    test::await(rig.handler.showRecordingNotification(false));
    test::await(rig.handler.showTimerWarningNotification("Time limit", "Stopped"));
    const uint status = server.notices[0].id;
    const uint timer = server.notices[1].id;
    QVERIFY(status != timer);

    // Three posts in a row, none awaited before the next starts.
    bool done = false;
    // A QCoro task starts running when it is called, so all three posts are under way before the
    // first co_await. The awaits afterwards just collect them.
    [](Handler &h, bool &d) -> QCoro::Task<> {
        auto a = h.showRecordingNotification(true);
        auto b = h.showInterruptionNotification(false);
        auto c = h.showInterruptionNotification(true);
        co_await std::move(a);
        co_await std::move(b);
        co_await std::move(c);
        d = true;
    }(rig.handler, done);
    QTRY_VERIFY(done);
    QCOMPARE(server.notices.size(), 5);
    // Entries 0 and 1 are the two first posts; 2 to 4 are the overlapping ones. Each must name the
    // status id, even though the posts before it had not been awaited.
    for (int i = 2; i < 5; ++i) {
        QCOMPARE(server.notices[i].replaces, status);
        QCOMPARE(server.notices[i].id, status);
    }
    // `notices` keeps each post received, while shown() holds what is still on screen: five posts,
    // but just the status and the time limit remain.
    QCOMPARE(server.shown().size(), 2);
    QCOMPARE(server.shown().value(status).body, "Press resume to continue recording");

    test::await(rig.handler.cancelRecordingNotification());
    QCOMPARE(server.closeRequests, QList<uint>{status});
    QCOMPARE(server.shown().keys(), QList<uint>{timer});
    // Withdrawing again asks nothing of the server.
    test::await(rig.handler.cancelRecordingNotification());
    QCOMPARE(server.closeRequests.size(), 1);

    test::await(rig.handler.showRecordingNotification(false));
    QCOMPARE(server.notices.last().replaces, 0u);
    const uint second = server.notices.last().id;

    // The user dismisses it; the next post does not name the gone notification.
    server.dismiss(second);
    // Gives the server's closed signal time to cross the bus; a post sent before it arrives could
    // still name the dismissed id.
    QTest::qWait(50);
    test::await(rig.handler.showRecordingNotification(true));
    QCOMPARE(server.notices.last().replaces, 0u);
    QCOMPARE(server.shown().size(), 2);
}

void TestLocalNotifications::responses_data()
{
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("taps");
    QTest::newRow("click on the status") << "status" << "default" << QStringList{"recording"};
    QTest::newRow("click on the time limit") << "timer" << "default" << QStringList{};
    QTest::newRow("unknown action on the status") << "status" << "snooze" << QStringList{};
    // The status notice has no payload, so there is no meeting to hand over and the take-notes
    // callback must stay silent.
    QTest::newRow("take notes without a payload") << "status" << "TAKE_NOTES" << QStringList{};
    QTest::newRow("another program's notice") << "foreign" << "default" << QStringList{};
}

void TestLocalNotifications::responses()
{
    QFETCH(QString, notice);
    QFETCH(QString, action);
    QFETCH(QStringList, taps);
    Server server;
    Rig rig;
    test::await(rig.handler.showRecordingNotification(false));
    test::await(rig.handler.showTimerWarningNotification("Time limit", "Stopped"));
    // 4242 plays a notification that this Rig did not post.
    const uint id = notice == u"status" ? server.notices[0].id : notice == u"timer" ? server.notices[1].id : 4242u;
    // Watching the facility's own signal shows that the response arrived, so an empty `taps` means
    // the handler ignored it, not that it was still on its way.
    QSignalSpy responded(rig.facility.get(), &engine::NotificationFacility::responded);
    server.invokeAction(id, action);
    if (notice != u"foreign")
        QTRY_COMPARE(responded.size(), 1);
    else
        QTest::qWait(100);
    QCOMPARE(rig.taps, taps);

    // Once the tray service is gone, a click does nothing.
    rig.handler.setRecordingNotificationTapCallback({});
    // The list must be the same as before: for the "status" row it still holds the single
    // "recording" from the first click.
    server.invokeAction(server.notices[0].id, "default");
    QTest::qWait(100);
    QCOMPARE(rig.taps, taps);
}

// The pre-meeting categories give their notices the take-notes button; its action hands the
// payload's meeting and link to the callback; withdrawal by meeting closes kind 0, then kind 1.
void TestLocalNotifications::preMeetingActionsAndWithdrawal()
{
    Server server;
    Rig rig;
    QCOMPARE(test::await(rig.handler.initNotifications()), true);
    const int kind0 = Handler::notificationIdFor("meet-7", 0);
    const int kind1 = Handler::notificationIdFor("meet-7", 1);
    // Posted through the facility, so the test can choose category and payload itself. This link
    // contains a second bar, which must survive the split.
    test::await(rig.facility->show({kind0, "Weekly sync", "in 10 min", false, Handler::kJoinTakeNotesCategory, {},
                                    "meet-7|https://meet.example/abc?x=1|2"}));
    // The javascript link must not reach the callback, but the meeting id still does; this tap is
    // expected as "notes meet-7 -".
    test::await(rig.facility->show({kind1, "Weekly sync", "starting", false, Handler::kTakeNotesCategory, {},
                                    "meet-7|javascript:alert(1)"}));
    QCOMPARE(Server::actionLabel(server.notices[0], "TAKE_NOTES"), "Join and take notes");
    QCOMPARE(Server::actionLabel(server.notices[1], "TAKE_NOTES"), "Take notes");

    server.invokeAction(server.notices[0].id, "TAKE_NOTES");
    server.invokeAction(server.notices[1].id, "TAKE_NOTES");
    // A click on the body of a pre-meeting notice is no take-notes request.
    server.invokeAction(server.notices[1].id, "default");
    QTRY_COMPARE(rig.taps.size(), 2);
    // Two taps are already there; the extra wait gives the click on the body a chance to add a
    // wrong third one.
    QTest::qWait(50);
    QCOMPARE(rig.taps, (QStringList{"notes meet-7 https://meet.example/abc?x=1|2", "notes meet-7 -"}));

    test::await(rig.handler.cancelPreMeetingNotifications("meet-7"));
    QCOMPARE(server.closeRequests, (QList<uint>{server.notices[0].id, server.notices[1].id}));
    QVERIFY(server.shown().isEmpty());
    // A meeting with nothing shown: no call, no failure.
    test::await(rig.handler.cancelPreMeetingNotifications("meet-8"));
    QCOMPARE(server.closeRequests.size(), 2);
}

void TestLocalNotifications::payloads_data()
{
    QTest::addColumn<QVariant>("payload");
    QTest::addColumn<QString>("parsed");   // "id link" with "-" for no link; empty for nothing
    QTest::newRow("id and link") << QVariant("m1|https://x.example/j") << "m1 https://x.example/j";
    QTest::newRow("id and empty link") << QVariant("m1|") << "m1 -";
    QTest::newRow("id only") << QVariant("m1") << "m1 -";
    QTest::newRow("split at the first bar") << QVariant("m1|https://x.example/a|b") << "m1 https://x.example/a|b";
    QTest::newRow("empty id") << QVariant("|https://x.example/j") << "";
    QTest::newRow("bar only") << QVariant("|") << "";
    QTest::newRow("empty") << QVariant("") << "";
    QTest::newRow("absent") << QVariant() << "";
}

void TestLocalNotifications::payloads()
{
    QFETCH(QVariant, payload);
    QFETCH(QString, parsed);
    const auto result = Handler::parsePreMeetingPayload(payload.isValid() ? std::optional(payload.toString()) : std::nullopt);
    // Joins the result into one text for comparison. Nothing parsed gives an empty text; a present
    // but empty link would give "m1 " and fail against "m1 -", so an empty link has to come back
    // as no link.
    const QString text = result ? result->first + u' ' + result->second.value_or("-") : QString();
    QCOMPARE(text, parsed);
}

void TestLocalNotifications::meetingIdentifiersAreFixed()
{
    // FNV-1a 32 of the UTF-8 text: "abc" is 0x1a47e90b, the empty text 0x811c9dc5.
    QCOMPARE(Handler::notificationIdFor("abc", 0), 0x47e90b);
    // The identifier keeps the low 24 bits of the hash and adds kind times 0x1000000: 0x1a47e90b
    // becomes 0x47e90b for kind 0 and 0x147e90b for kind 1.
    QCOMPARE(Handler::notificationIdFor("abc", 1), 0x147e90b);
    QCOMPARE(Handler::notificationIdFor("", 0), 0x1c9dc5);
    for (const QString id : {QStringLiteral("evt_1"), QStringLiteral("Ünïcode-mëeting"), QString(300, u'x')}) {
        const int k0 = Handler::notificationIdFor(id, 0);
        const int k1 = Handler::notificationIdFor(id, 1);
        // Kind 0 stays below 2^24 and kind 1 lies exactly 2^24 higher, so the two kinds cannot
        // share a number, whichever meetings they belong to.
        QVERIFY(k0 >= 0 && k0 < 16777216);
        QCOMPARE(k1, k0 + 16777216);
        QVERIFY(k0 != Handler::kRecordingNotificationId || k1 != Handler::kTimerWarningNotificationId);
    }
}

void TestLocalNotifications::overlappingSetUpRunsOnce()
{
    Server server;
    // Holding back the capabilities reply keeps the first set-up unfinished while the second call
    // comes in.
    server.holdCapabilities();
    Rig rig;
    // Empty means not answered yet, which is different from an answer of false.
    std::optional<bool> first, second;
    auto run = [](Handler &h, std::optional<bool> &out) -> QCoro::Task<> { out = co_await h.initNotifications(); };
    run(rig.handler, first);
    run(rig.handler, second);
    QTRY_COMPARE(server.capabilityRequests, 1);
    QCOMPARE(second, std::optional<bool>(false));   // answered at once, initialising nothing
    QVERIFY(!first);
    server.releaseCapabilities();
    QTRY_COMPARE(first, std::optional<bool>(true));
    test::await(rig.handler.initNotifications());
    // A call after the finished set-up must not ask the server again either, so the count is still
    // 1.
    QCOMPARE(server.capabilityRequests, 1);
}

void TestLocalNotifications::noServerSwallowsEveryFailure()
{
    // The fake exists but takes no name on the bus, so it can be registered later in the test.
    Server absent(false);
    Rig rig;
    test::LogCapture log;
    QCOMPARE(test::await(rig.handler.initNotifications()), false);
    test::await(rig.handler.showRecordingNotification(false));
    test::await(rig.handler.showTimerWarningNotification("t", "b"));
    test::await(rig.handler.cancelRecordingNotification());   // nothing posted: nothing to withdraw
    test::await(rig.handler.cancelPreMeetingNotifications("m"));
    // One failure from the set-up and one from each of the two posts; the two withdrawals had
    // nothing posted and add none.
    QCOMPARE(log.all().count("failed: notification server"), 3);
    QVERIFY(log.all().contains("org.freedesktop.DBus.Error.ServiceUnknown"));

    // A server that comes later is used by the next post.
    QVERIFY(absent.registerOnBus());
    test::await(rig.handler.showRecordingNotification(true));
    // Just the new post arrives; the two that failed earlier are not sent again.
    QCOMPARE(absent.notices.size(), 1);
    QCOMPARE(absent.notices[0].summary, "Recording paused");
}

void TestLocalNotifications::recordingWithAndWithoutServer_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("server") << true;
    QTest::newRow("no server") << false;
}

// The recorder posts through the handler without waiting; with no server on the bus the
// recording still starts, pauses, resumes and stops, and only the log shows the failures.
void TestLocalNotifications::recordingWithAndWithoutServer()
{
    QFETCH(bool, server);
    Server notifications(server);
    test::RecordingRig rig;
    auto mic = std::make_shared<test::ScriptedRecorderFacility>();
    // The factory hands out the same scripted recorder that the test holds, so the test can feed
    // audio into the running recording.
    rig.context.makeRecorder = [mic] { return std::static_pointer_cast<engine::RecorderFacility>(mic); };
    Rig notes;
    // A plain pointer into `notes`, which therefore has to outlive the recorder. The recorder is
    // declared last and so is destroyed first.
    rig.context.notifications = &notes.handler;
    LocalRecordingArchiver archiver(rig.context);
    Calls calls;
    test::LogCapture log;
    auto recorder = std::make_unique<VoiceNoteRecorderController>(calls, rig.context, archiver);

    test::await(recorder->initializeRecorder());
    QVERIFY(recorder->isRecording());
    QTRY_VERIFY(recorder->socket() && recorder->socket()->isWebsocketConnected());
    mic->current()->deliver(test::pcm(48000));
    drive(rig, recorder->pauseRecording());
    drive(rig, recorder->resumeRecording());
    drive(rig, recorder->stopRecording(QStringLiteral("Standup")));
    QTRY_COMPARE(calls.uploaded.size(), 1);
    QCOMPARE(calls.errors, QStringList{});
    // The recorder does not wait for its notifications, so the final withdrawal or the last log
    // lines may still be on their way when the upload is reported.
    QTest::qWait(100);

    if (server) {
        QStringList seen;
        for (const auto &n : std::as_const(notifications.notices))
            seen << n.summary;
        QCOMPARE(seen, (QStringList{"Recording in progress", "Recording paused", "Recording in progress"}));
        // Stopping posts nothing new and closes one id. The first post's id is enough, since pause
        // and resume replaced that same notification.
        QCOMPARE(notifications.closeRequests, QList<uint>{notifications.notices[0].id});
        QVERIFY(notifications.shown().isEmpty());
        QVERIFY(!log.all().contains("Notification post failed"));
    } else {
        QVERIFY(log.all().contains("Notification post failed"));
        // Nobody awaits these posts, so their failures must end in the log and not turn up as
        // uncaught errors.
        QVERIFY(rig.uncaught.isEmpty());
    }
}

QTEST_MAIN(TestLocalNotifications)
#include "test_local_notifications.moc"
