// Meeting detection on the main engine: panels per application on the wall clock, display names,
// silence while recording, take notes and the end report, pre-meeting alerts, start and stop.
#include "data/events/app_events.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "presentation/navigation/global_members.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "wiring/recording/meeting_detection_service.h"

#include <QtTest>

using namespace mirel;
using namespace std::chrono_literals;

namespace {

// Runs the service on a real engine with a faked host and a hand-moved clock, so each check
// compares recorded text or counters instead of real notifications. Host messages go in through
// fromHost(), recording changes through the event bus, and what the service does comes back as
// entries in hostCalls, as ended or as startRequests. The tests that feed host messages first
// await start(). Each test that needs this state builds its own Rig, so nothing carries over
// between tests or data rows.
struct Rig {
    // Declared before the engine, which is constructed from it; members are destroyed in reverse,
    // so it also outlives the engine.
    engine::EntryTable entries;
    engine::Engine main{"main", "main", entries};
    // The engine's object store owns the clock and this pointer only borrows it. As a member
    // initialiser it runs before the constructor body first asks for the service, so the manual
    // clock is already registered by then.
    test::ManualClock *clock = static_cast<test::ManualClock *>(
        main.objects().put<Clock>(std::make_unique<test::ManualClock>()));
    QStringList hostCalls; // "method arguments-as-text" for every call the logic makes
    bool recording = false;
    int ended = 0;
    int startRequests = 0;
    Subscription startSub;

    Rig()
    {
        // Both channels share one handler, so hostCalls keeps the order of calls across them.
        for (const char *channel : {"mirel/system_notifications", "mirel/meeting_detection"}) {
            main.messenger()->setHandler(engine::Side::Host, QString::fromLatin1(channel),
                                         [this](const engine::MethodCall &call, engine::MethodResultPtr result) {
                                             // Noted before the reply is sent, so anything the
                                             // service does on the reply is listed after the call
                                             // that caused it.
                                             hostCalls << call.method + describe(call.arguments);
                                             if (call.method == QLatin1String("requestPermission"))
                                                 result->success(QVariantMap{{"granted", true}});
                                             else
                                                 result->success();
                                         });
        }
        // The first callback reads the flag each time it is asked. The second only counts and
        // leaves the flag true, so a test can report a second release while still "recording".
        service().setRecordingActivity({[this] { return recording; }, [this] { ++ended; }});
        startSub = GlobalMembers::of(main).eventBus().on<TrayStartRecordingRequestEvent>(
            [this](const TrayStartRecordingRequestEvent &event) {
                // On failure QVERIFY returns from this lambda only, so the request is not counted
                // and the test body goes on.
                QVERIFY(!event.meetingTitle.has_value());
                ++startRequests;
            });
    }
    MeetingDetectionService &service() { return MeetingDetectionService::of(main); }

    // A QVariantMap iterates in key order, so the text is the same however the map was filled:
    // bundleId and appName come out as " appName=Zoom bundleId=us.zoom.xos". Arguments that are
    // not a map add nothing, which leaves the bare method name. A null value prints like an empty
    // string.
    static QString describe(const QVariant &arguments)
    {
        if (arguments.typeId() != QMetaType::QVariantMap)
            return {};
        QStringList parts;
        const QVariantMap map = arguments.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            parts << it.key() + "=" + it.value().toString();
        return " " + parts.join(' ');
    }

    // Plays the host's end of the channel without waiting for a reply.
    void fromHost(const char *channel, const QString &method, const QVariantMap &arguments)
    {
        engine::MethodChannel(main.messenger(), QString::fromLatin1(channel), engine::Side::Host)
            .invokeMethod(method, arguments);
        // Gives the message, and work queued in answer to it, several turns of the event loop
        // before the caller checks anything.
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
    }
    void recordingStarts()
    {
        // Set before the event fires, so a listener that asks for the recording state already gets
        // the new one.
        recording = true;
        GlobalMembers::of(main).eventBus().fire(LiveRecordingStartEvent{});
        QCoreApplication::processEvents();
    }
    void recordingStops()
    {
        recording = false;
        GlobalMembers::of(main).eventBus().fire(LiveRecordingStopEvent{});
        QCoreApplication::processEvents();
    }
    // Keeps order and repeats, so the result shows how many panels appeared as well as which.
    QStringList panels() const { return hostCalls.filter(QStringLiteral("showMeetingDetected")); }
};

} // namespace

class MeetingDetectionTest : public QObject {
    Q_OBJECT

private slots:
    void canonicalAndNames_data()
    {
        QTest::addColumn<QString>("bundle");
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QString>("canonical");
        QTest::addColumn<QString>("shown");
        QTest::newRow("known") << "us.zoom.xos" << "zoom.us" << "us.zoom.xos" << "Zoom";
        // The id is cut at ".helper", and the known name for the result wins over the name the
        // host reported.
        QTest::newRow("browser helper") << "com.google.Chrome.helper.Renderer" << "Google Chrome Helper"
                                        << "com.google.Chrome" << "Chrome";
        QTest::newRow("helper in any case") << "com.brave.Browser.HELPER" << "" << "com.brave.Browser" << "Brave";
        // Cutting here would leave an empty id, so the id stays whole and the name comes from its
        // last part.
        QTest::newRow("helper at the start is kept") << ".helper.x" << "" << ".helper.x" << "x";
        // WebKit's helper processes do not carry the browser's id, so they need a mapping of their
        // own rather than the ".helper" cut.
        QTest::newRow("webkit") << "com.apple.WebKit.GPU" << "" << "com.apple.Safari" << "Safari";
        QTest::newRow("safari view service") << "com.apple.SafariViewService" << "" << "com.apple.Safari" << "Safari";
        QTest::newRow("unknown with a name") << "org.example.Meet" << "Example Meet" << "org.example.Meet"
                                             << "Example Meet";
        QTest::newRow("unknown without a name") << "org.other.Call" << "" << "org.other.Call" << "Call";
        // A reported name equal to the id counts as no name, so the last part, "Talk", is shown.
        QTest::newRow("unknown named by its id") << "org.third.Talk" << "org.third.Talk" << "org.third.Talk" << "Talk";
        // Unlike the ".helper" cut, the lookup of known ids respects case: this one is not found
        // and falls back to "Xos".
        QTest::newRow("case-sensitive") << "Us.Zoom.Xos" << "" << "Us.Zoom.Xos" << "Xos";
    }
    void canonicalAndNames()
    {
        QFETCH(QString, bundle);
        QFETCH(QString, appName);
        QFETCH(QString, canonical);
        QFETCH(QString, shown);
        QCOMPARE(MeetingDetectionService::canonicalBundle(bundle), canonical);
        QCOMPARE(MeetingDetectionService::displayName(canonical, bundle, appName), shown);
    }

    // Steps: "+<seconds>", "detect <bundle> [name]", "end <bundle>", "record", "stop recording".
    void panelsPerApplication_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("panels");
        // The appName comes first because describe() prints keys in sorted order.
        const QString zoom = "showMeetingDetected appName=Zoom bundleId=us.zoom.xos";
        // Together with the next row this fixes the edge of the window: 29 s after a panel is
        // still inside, exactly 30 s is outside.
        QTest::newRow("29 s later: nothing") << QStringList{"detect us.zoom.xos", "+29", "detect us.zoom.xos"}
                                             << QStringList{zoom};
        QTest::newRow("30 s later: again") << QStringList{"detect us.zoom.xos", "+30", "detect us.zoom.xos"}
                                           << QStringList{zoom, zoom};
        // The second detection comes only 6 s after the first, so the panel can appear again only
        // because the end report closed the window.
        QTest::newRow("an end report in between")
            << QStringList{"detect us.zoom.xos", "+5", "end us.zoom.xos", "+1", "detect us.zoom.xos"}
            << QStringList{zoom, zoom};
        // The window belongs to the canonical id, and the panel carries that id too, not the
        // helper's.
        QTest::newRow("a browser and its helper share one window")
            << QStringList{"detect com.google.Chrome.helper.Renderer", "+10", "detect com.google.Chrome"}
            << QStringList{"showMeetingDetected appName=Chrome bundleId=com.google.Chrome"};
        QTest::newRow("webkit and the view service share safari's")
            << QStringList{"detect com.apple.WebKit.GPU", "+1", "detect com.apple.SafariViewService", "+1",
                           "detect com.apple.Safari"}
            << QStringList{"showMeetingDetected appName=Safari bundleId=com.apple.Safari"};
        // All three later steps happen at 31 s, when the first window is over. Had the silent
        // detection opened a new window, the last one would be 0 s into it and show nothing.
        QTest::newRow("silent while recording, window not renewed")
            << QStringList{"detect us.zoom.xos", "+31", "record", "detect us.zoom.xos", "stop recording",
                           "detect us.zoom.xos"}
            << QStringList{zoom, zoom};
        // Both are detected at the same instant, so one application's window must not silence
        // another's.
        QTest::newRow("two applications") << QStringList{"detect us.zoom.xos", "detect com.hnc.Discord"}
                                          << QStringList{zoom, "showMeetingDetected appName=Discord bundleId=com.hnc.Discord"};
    }
    void panelsPerApplication()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, panels);
        Rig rig;
        test::await(rig.service().start());
        for (const QString &step : steps) {
            // Words are split at single spaces, so an application name in a step cannot contain
            // one. The name is optional: value(2) gives an empty string when it is left out, while
            // the bundle must be there.
            const QStringList words = step.split(' ');
            if (step.startsWith('+'))
                rig.clock->advance(std::chrono::seconds(step.mid(1).toInt()));
            else if (words[0] == "detect")
                rig.fromHost("mirel/meeting_detection", "onMeetingAppDetected",
                             {{"bundleId", words[1]}, {"appName", words.value(2)}});
            else if (words[0] == "end")
                rig.fromHost("mirel/meeting_detection", "onMeetingAppEnded", {{"bundleId", words[1]}});
            else if (step == "record")
                rig.recordingStarts();
            else if (step == "stop recording")
                rig.recordingStops();
        }
        // Compared once at the end, so a panel too many at any step fails the row as well.
        QCOMPARE(rig.panels(), panels);
    }

    // Take notes starts a recording; the application's release ends that recording once, and only
    // that one.
    void takeNotesAndTheEndReport()
    {
        Rig rig;
        test::await(rig.service().start());
        rig.fromHost("mirel/system_notifications", "onNotificationAction",
                     {{"actionId", "TAKE_NOTES"}, {"bundleId", "us.zoom.xos"}, {"appName", "Zoom"}, {"meetingId", ""}});
        // The request may arrive after fromHost() has returned, hence the retrying check.
        QTRY_COMPARE(rig.startRequests, 1);
        QCOMPARE(rig.service().takeNotesBundle(), std::optional<QString>("us.zoom.xos"));

        // A release before the recording runs does nothing and keeps the application.
        rig.fromHost("mirel/meeting_detection", "onMeetingAppEnded", {{"bundleId", "us.zoom.xos"}});
        QCOMPARE(rig.ended, 0);
        QCOMPARE(rig.service().takeNotesBundle(), std::optional<QString>("us.zoom.xos"));

        rig.recordingStarts();
        test::LogCapture log;
        // The release comes from a helper id; it is reduced to us.zoom.xos before it is compared
        // with the remembered application.
        rig.fromHost("mirel/meeting_detection", "onMeetingAppEnded", {{"bundleId", "us.zoom.xos.helper.x"}});
        QCOMPARE(rig.ended, 1);
        QVERIFY(log.all().contains("🛑 Meeting app released mic — auto-stopping recording"));
        QCOMPARE(rig.service().takeNotesBundle(), std::nullopt);
        // The flag is still true here, so the count stays at 1 only because the application was
        // forgotten, not because recording had stopped.
        rig.fromHost("mirel/meeting_detection", "onMeetingAppEnded", {{"bundleId", "us.zoom.xos"}});
        QCOMPARE(rig.ended, 1);
    }

    // Once the take-notes recording has ended, a recording started by other means is not ended
    // by that application's release.
    void takeNotesIsForgottenWhenItsRecordingEnds()
    {
        Rig rig;
        test::await(rig.service().start());
        rig.fromHost("mirel/system_notifications", "onNotificationAction",
                     {{"actionId", "TAKE_NOTES"}, {"bundleId", "us.zoom.xos"}});
        rig.recordingStarts();
        rig.recordingStops();
        // The stop event is what clears the application; the retry allows for that happening on a
        // later turn.
        QTRY_COMPARE(rig.service().takeNotesBundle(), std::nullopt);
        rig.recordingStarts(); // the user records by other means
        rig.fromHost("mirel/meeting_detection", "onMeetingAppEnded", {{"bundleId", "us.zoom.xos"}});
        QCOMPARE(rig.ended, 0);
    }

    // An empty bundle still starts a recording but is stored as no bundle.
    void takeNotesWithoutABundleCannotBeEnded()
    {
        Rig rig;
        test::await(rig.service().start());
        rig.fromHost("mirel/system_notifications", "onNotificationAction", {{"actionId", "TAKE_NOTES"}, {"bundleId", ""}});
        QTRY_COMPARE(rig.startRequests, 1);
        QCOMPARE(rig.service().takeNotesBundle(), std::nullopt);
        rig.recordingStarts();
        // An empty id in the release must not match the missing bundle, although a recording is
        // running.
        rig.fromHost("mirel/meeting_detection", "onMeetingAppEnded", {{"bundleId", ""}});
        QCOMPARE(rig.ended, 0);
        // Other actions do nothing.
        rig.fromHost("mirel/system_notifications", "onNotificationAction", {{"actionId", "SOMETHING"}});
        // The action id is valid here, so it is the method name alone that makes the service
        // ignore the call.
        rig.fromHost("mirel/system_notifications", "otherMethod", {{"actionId", "TAKE_NOTES"}});
        QCoreApplication::processEvents();
        QCOMPARE(rig.startRequests, 1);
    }

    void preMeetingTakeNotes_data()
    {
        QTest::addColumn<QVariantMap>("action");
        QTest::addColumn<bool>("callbackSet");
        QTest::addColumn<QString>("expected");
        const QVariantMap withLink{{"actionId", "PRE_MEETING_TAKE_NOTES"}, {"meetingId", "m1"},
                                   {"meetingLink", "https://meet.example/x"}};
        QTest::newRow("with a link") << withLink << true << "m1 https://meet.example/x";
        QTest::newRow("empty link is absent")
            << QVariantMap{{"actionId", "PRE_MEETING_TAKE_NOTES"}, {"meetingId", "m1"}, {"meetingLink", ""}} << true
            << "m1 <none>";
        QTest::newRow("no meeting id") << QVariantMap{{"actionId", "PRE_MEETING_TAKE_NOTES"}} << true << " <none>";
        // Nothing may be called, so the text keeps its initial empty value.
        QTest::newRow("no callback") << withLink << false << "";
    }
    void preMeetingTakeNotes()
    {
        QFETCH(QVariantMap, action);
        QFETCH(bool, callbackSet);
        QFETCH(QString, expected);
        Rig rig;
        test::await(rig.service().start());
        QString got;
        if (callbackSet)
            rig.service().preMeetingTakeNotes = [&got](const QString &id, const std::optional<QString> &link) {
                got = id + " " + link.value_or("<none>");
            };
        rig.fromHost("mirel/system_notifications", "onNotificationAction", action);
        QCOMPARE(got, expected);
        // This action goes to the callback alone; it must not also raise the start request that
        // TAKE_NOTES raises.
        QCOMPARE(rig.startRequests, 0);
    }

    void startStopAndAlerts()
    {
        Rig rig;
        test::LogCapture log;
        test::await(rig.service().start());
        test::await(rig.service().start()); // once
        // An exact list: permission is asked before monitoring begins, and the second start adds
        // no call.
        QCOMPARE(rig.hostCalls, (QStringList{"requestPermission", "startMonitoring"}));
        QVERIFY(log.all().contains("🪧 MeetingDetectionService started"));
        test::await(rig.service().showPreMeetingAlert("m1", std::nullopt, "Standup", "9:00 AM",
                                                      "Meeting starting in 10 min", "", false));
        // The keys are in sorted order, and the absent link prints as an empty value.
        QCOMPARE(rig.hostCalls.last(),
                 "showPreMeetingAlert bigText=Meeting starting in 10 min buttonLabel= meetingId=m1 meetingLink= "
                 "showButton=false subtitle=9:00 AM title=Standup");
        test::await(rig.service().stop());
        test::await(rig.service().stop());
        // count() matches whole entries, so this also shows that the call carries no argument map.
        // The second stop() sends nothing.
        QCOMPARE(rig.hostCalls.count("stopMonitoring"), 1);
        test::await(rig.service().start()); // again after a stop
        QCOMPARE(rig.hostCalls.count("startMonitoring"), 2);
    }

    // A host that refuses is logged; nothing reaches the caller.
    void hostFailuresAreLogged()
    {
        // A bare engine instead of the Rig: no handler is set on either channel, so each call to
        // the host fails.
        engine::EntryTable entries;
        engine::Engine main{"main", "main", entries};
        test::LogCapture log;
        auto &service = MeetingDetectionService::of(main);
        // Both failures below come from this one start(), so a refused permission request does not
        // keep it from trying to start monitoring.
        test::await(service.start());
        test::await(service.showPreMeetingAlert("m", {}, "", "", "", ""));
        QVERIFY(log.all().contains("MeetingDetection: requestPermission failed: "));
        QVERIFY(log.all().contains("MeetingDetection: startMonitoring failed: "));
        QVERIFY(log.all().contains("MeetingDetection: showPreMeetingAlert failed: "));
    }
};

// The moc output is included after this because the Q_OBJECT class is declared in a .cpp file, and
// its generated code needs the class definition.
QTEST_MAIN(MeetingDetectionTest)
#include "test_meeting_detection.moc"
