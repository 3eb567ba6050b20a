// The tray service on a main engine, through the real channel layer, in virtual time: what the
// host receives (icon, tooltip, title, tray and pill maps, show and hide), the snapshot's
// sources (start-up, refresh events, taken-over lists, never the minute tick), overlapping
// refreshes across a sign-out, every action key and what malformed actions do.
#include "desktop_rig.h"
#include "data/events/app_events.h"

#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;

namespace {

// Title and link are left out of the object when empty, so the parser sees an absent key and not
// an empty string. Values go in unescaped: they must not hold quotes or backslashes.
QByteArray meetingJson(const QString &id, const QDateTime &start, const QDateTime &end, const QString &title = {},
                       const QString &link = {})
{
    QString out = QStringLiteral(R"({"id":"%1","start_time":"%2","end_time":"%3")").arg(id, iso(start), iso(end));
    if (!title.isEmpty())
        out += QStringLiteral(R"(,"title":"%1")").arg(title);
    if (!link.isEmpty())
        out += QStringLiteral(R"(,"meeting_link":"%1")").arg(link);
    return (out + "}").toUtf8();
}

// An empty list gives "[]", the same text some tests pass directly.
QByteArray list(const QList<QByteArray> &items)
{
    QByteArray out = "[";
    for (int i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + items[i];
    return out + "]";
}

// A screen that takes the coordinator's requests and notes them.
struct NotingScreen : RecorderActionsCallback {
    // Borrowed from the test, so the list must outlive the screen. The name prefix tells which
    // screen was called.
    QStringList *log;
    QString name;
    NotingScreen(QStringList *l, QString n) : log(l), name(std::move(n)) {}
    void onRecordingPausedByCoordinator() override { *log << name + ":pause"; }
    void onRecordingResumedByCoordinator() override { *log << name + ":resume"; }
    void onRecordingEndedByCoordinator() override { *log << name + ":end"; }
};

QStringList meetingIds(const QVariant &list)
{
    QStringList out;
    for (const auto &m : list.toList())
        out << m.toMap().value("id").toString();
    return out;
}

// The host's end of one tray channel that answers until the shared budget runs out and then
// keeps every call unanswered, so a test can take the engine away while the logic waits.
struct HoldingHost {
    engine::MethodChannel channel;
    // Both hosts of a test point to the same counter and lists, so calls are counted in order of
    // arrival across the tray and the pill channel.
    int *budget;
    QStringList *seen;
    QList<engine::MethodResultPtr> *held;
    HoldingHost(engine::Engine &engine, const QString &name, int *b, QStringList *s, QList<engine::MethodResultPtr> *h)
        : channel(engine.messenger(), name, engine::Side::Host), budget(b), seen(s), held(h)
    {
        // The handler captures this, so the object must stay at its address while calls can
        // arrive.
        channel.setMethodCallHandler([this](const engine::MethodCall &call, engine::MethodResultPtr result) {
            *seen << call.method;
            // The call was noted before this check, so the one left unanswered also appears in
            // seen. That is why the test expects answered + 1 entries.
            if (*budget > 0) {
                --*budget;
                result->success();
            } else {
                *held << std::move(result);
            }
        });
    }
};

} // namespace

class TrayServiceTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before each test function and data row. The version set here is the one
    // expected as appVersion in the tray map.
    void init() { QCoreApplication::setApplicationVersion(QStringLiteral("2.0.1")); }

    // Start-up: icon and tooltip first, then the fetched snapshot as title and tray map.
    void startUpSendsIconTitleAndState()
    {
        DesktopRig rig;
        // Signing in and preparing the answers come before initialize, because start-up itself
        // sends the first request.
        rig.signIn();
        rig.answerLists(list({meetingJson("live", localAt(5, 8, 30), localAt(5, 9, 30), "Design review", "https://meet.example/x")}),
                        list({meetingJson("t1", localAt(5, 11), localAt(5, 12), "Budget"),
                              meetingJson("tm", localAt(6, 10), localAt(6, 11)),
                              meetingJson("l1", localAt(8, 10), localAt(8, 11), "Offsite")}));
        rig.initialize();
        QVERIFY(QTest::qWaitFor([&] { return rig.host.last("pushState").has_value(); }, 5000));
        // The wait above ends at the first push; settling lets the remaining calls arrive before
        // the order and the last values are checked.
        rig.settle();

        const QStringList methods = rig.host.methods();
        QCOMPARE(methods.mid(0, 2), QStringList({"setIcon", "setTooltip"}));
        // Checks the first bytes of the PNG signature, so the host must be given an encoded image
        // and not raw pixels.
        QVERIFY(rig.host.last("setIcon")->toMap()["bytes"].toByteArray().startsWith("\x89PNG"));
        QCOMPARE(rig.host.last("setTooltip")->toMap()["tooltip"], QVariant("Mirel"));
        QCOMPARE(rig.host.last("setTitle")->toMap()["title"], QVariant(QString::fromUtf8("Design review \u2022 Live")));
        QCOMPARE(rig.window->calls.first(), "init");

        const QVariantMap state = rig.host.last("pushState")->toMap();
        QCOMPARE(state["isAuthenticated"], QVariant(true));
        QCOMPARE(meetingIds(state["today"]), QStringList({"live", "t1"}));
        QCOMPARE(meetingIds(state["tomorrow"]), QStringList({"tm"}));
        QCOMPARE(meetingIds(state["later"]), QStringList({"l1"}));
        // The ongoing meeting beats "t1" at 11:00 as the next one, and so gives the "Live" title
        // above.
        QCOMPARE(state["next"].toMap()["id"], QVariant("live"));
        QCOMPARE(state["next"].toMap()["isOngoing"], QVariant(true));
        QCOMPARE(state["appVersion"], QVariant("2.0.1"));
        QCOMPARE(rig.fetches(), 1);

        // A second initialise does nothing.
        await(rig.trayService().initialize(rig.router()));
        // Gives a wrongly started second fetch time to show up before the count is checked.
        rig.settle();
        QCOMPARE(rig.fetches(), 1);
    }

    // The minute tick re-renders the countdown and re-sends the map, without a request; a
    // refresh event and a sign-in change fetch; a list the app loaded is taken over as is.
    void snapshotSources()
    {
        DesktopRig rig;
        rig.signIn();
        rig.answerLists("[]", list({meetingJson("a", localAt(5, 9, 10), localAt(5, 10), "Alpha")}), 0, -1);
        rig.initialize();
        QVERIFY(QTest::qWaitFor([&] { return rig.host.last("pushState").has_value(); }, 5000));
        // The rig's clock stands at 09:00 on the 5th and Alpha starts at 09:10. One virtual minute
        // later the same snapshot has to read 9 minutes.
        QCOMPARE(rig.host.last("setTitle")->toMap()["title"], QVariant(QString::fromUtf8("Alpha \u2022 in 10m")));

        rig.host.clear();
        rig.clock.advance(60s);
        rig.settle();
        // The whole list is compared, so the tick may not send the icon or the tooltip again.
        QCOMPARE(rig.host.methods(), QStringList({"setTitle", "pushState"}));
        QCOMPARE(rig.host.last("setTitle")->toMap()["title"], QVariant(QString::fromUtf8("Alpha \u2022 in 9m")));
        QCOMPARE(rig.fetches(), 1);

        rig.globals().eventBus().fire(RefreshMeetingsEvent{});
        QVERIFY(QTest::qWaitFor([&] { return rig.fetches() == 2; }, 5000));

        auto other = std::make_shared<CalendarMeetingDo>();
        other->id = QStringLiteral("b");
        other->summary = QStringLiteral("Beta");
        // Five minutes earlier than Alpha, but Alpha plays no part any more: the event's lists
        // replace the snapshot and are not merged with it.
        other->startTime = iso(localAt(5, 9, 5));
        other->endTime = iso(localAt(5, 9, 30));
        // Lets the pushes of the refresh above arrive before the log is cleared. A late one could
        // otherwise end the wait below with the old list.
        rig.settle(100);
        rig.host.clear();
        rig.globals().eventBus().fire(MeetingsLoadedEvent({}, {other}));
        QVERIFY(QTest::qWaitFor([&] { return rig.host.last("pushState").has_value(); }, 5000));
        QCOMPARE(rig.host.last("pushState")->toMap()["next"].toMap()["id"], QVariant("b"));
        // Still two requests: the event's list was used directly, with no fetch to confirm it.
        QCOMPARE(rig.fetches(), 2);

        // Signing out empties everything; the taken-over list is ignored while signed out.
        // (A push of the list above may still be on its way: wait for the signed-out one, then
        // let everything settle, so a late push of the old state would show as the last.)
        rig.host.clear();
        rig.signOut();
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto push = rig.host.last("pushState");
                return push && !push->toMap()["isAuthenticated"].toBool();
            },
            5000));
        rig.settle();
        QCOMPARE(rig.host.last("setTitle")->toMap()["title"], QVariant(QString()));
        QCOMPARE(rig.host.last("pushState")->toMap()["isAuthenticated"], QVariant(false));
        QCOMPARE(rig.host.last("pushState")->toMap()["today"].toList(), QVariantList());
        rig.host.clear();
        rig.globals().eventBus().fire(MeetingsLoadedEvent({}, {other}));
        rig.settle();
        // Not even an unchanged map is pushed for a list that is ignored.
        QVERIFY(!rig.host.last("pushState"));
        QVERIFY(rig.uncaught.isEmpty());
    }

    // A failed fetch keeps the previous snapshot and still re-renders.
    void failedFetchKeepsSnapshot()
    {
        DesktopRig rig;
        rig.signIn();
        rig.answerLists("[]", list({meetingJson("a", localAt(5, 10), localAt(5, 11), "Alpha")}));
        // Answers are used in the order they were set up: start-up gets Alpha, and the refresh
        // event below gets the 500.
        rig.service.on("GET", "/meetings/upcoming", fake::Answer::failure(500));
        rig.initialize();
        QVERIFY(QTest::qWaitFor([&] { return rig.host.last("pushState").has_value(); }, 5000));
        // With the log empty, the wait below needs a new push, which is what shows that a failed
        // fetch still re-renders.
        rig.host.clear();
        rig.globals().eventBus().fire(RefreshMeetingsEvent{});
        QVERIFY(QTest::qWaitFor([&] { return rig.host.last("pushState").has_value(); }, 5000));
        QCOMPARE(meetingIds(rig.host.last("pushState")->toMap()["today"]), QStringList({"a"}));
        // Proves that a second request was made, so the kept meeting is not just the result of a
        // refresh that never ran.
        QCOMPARE(rig.fetches(), 2);
    }

    // A refresh begun before a sign-out completes after it: its meetings are dropped. Of two
    // overlapping refreshes the newer one wins even when the older one completes last.
    void staleRefreshIsDropped()
    {
        DesktopRig rig;
        rig.signIn();
        rig.answerLists("[]", "[]");
        rig.initialize();
        QVERIFY(QTest::qWaitFor([&] { return rig.fetches() == 1 && rig.host.last("pushState"); }, 5000));
        rig.settle(100);

        // The 400 delays this answer, which leaves room to sign out while the request is under
        // way.
        rig.answerLists("[]", list({meetingJson("old-user", localAt(5, 10), localAt(5, 11))}), 400);
        rig.globals().eventBus().fire(RefreshMeetingsEvent{});
        // The sign-out must fall between request and answer; signing out earlier would not
        // exercise the stale result.
        QVERIFY(QTest::qWaitFor([&] { return rig.fetches() == 2; }, 5000));
        rig.signOut();
        // Outlasts the delayed answer, so "old-user" has arrived and been dropped by the time of
        // the checks.
        QTest::qWait(700);
        QCOMPARE(rig.trayService().snapshot().today.size(), 0);
        QVERIFY(!rig.trayService().isAuthenticated());
        QCOMPARE(rig.host.last("pushState")->toMap()["today"].toList(), QVariantList());

        // Signed in again: a slow refresh, then a quick one; the quick one's list stays.
        rig.answerLists("[]", list({meetingJson("slow", localAt(5, 10), localAt(5, 11))}), 500);
        // Both answers are queued before the sign-in, because the sign-in itself starts the
        // refresh that takes the slow one. The event then takes the quick one.
        rig.answerLists("[]", list({meetingJson("quick", localAt(5, 12), localAt(5, 13))}), 0);
        rig.signIn();
        // Waiting for the third request ties the slow answer to the older refresh. Without it the
        // two requests could swap answers.
        QVERIFY(QTest::qWaitFor([&] { return rig.fetches() == 3; }, 5000));
        rig.globals().eventBus().fire(RefreshMeetingsEvent{});
        QVERIFY(QTest::qWaitFor([&] { return rig.fetches() == 4; }, 5000));
        // Longer than the slow answer's 500, so the older refresh has completed last before the
        // list is checked.
        QTest::qWait(800);
        QCOMPARE(meetingIds(rig.host.last("pushState")->toMap()["today"]), QStringList({"quick"}));
    }

    // Recording: the pill is shown on the way in and hidden on the way out; progress re-sends
    // only the pill map and the title; a pause keeps the start and reports the paused seconds.
    void recordingStateAndPill()
    {
        DesktopRig rig;
        rig.initialize();
        rig.host.clear();
        // Read from the virtual clock, which stands still between advances, so the start time can
        // be compared exactly.
        const qint64 t0 = rig.clock.now().toMSecsSinceEpoch();

        // The arguments are the elapsed seconds, whether it is paused and whether it is recording.
        await(rig.trayService().setRecordingState(0, false, true));
        rig.settle();
        // The pill gets its map before it is shown, so it has the state when it appears.
        QCOMPARE(rig.pill->methods(), QStringList({"pushState", "show"}));
        QCOMPARE(rig.host.methods(), QStringList({"setIcon", "setTooltip", "pushState", "setTitle"}));
        QCOMPARE(rig.host.last("setTooltip")->toMap()["tooltip"], QVariant(QString::fromUtf8("Mirel \u00B7 recording")));
        QCOMPARE(rig.host.last("pushState")->toMap()["recordingStartedAtMs"], QVariant(t0));

        await(rig.trayService().setRecordingTitle(QStringLiteral("  Standup  ")));
        rig.pill->clear();
        rig.host.clear();
        // The clock moves by the same 10 seconds that are reported as elapsed, so now minus
        // elapsed still equals t0.
        rig.clock.advance(10s);
        await(rig.trayService().setRecordingState(10, false, true));
        rig.settle();
        QCOMPARE(rig.pill->methods(), QStringList({"pushState"}));
        // The tray map is not sent again for progress: it holds the start time, which has not
        // changed.
        QCOMPARE(rig.host.methods(), QStringList({"setTitle"}));
        // The spaces around the title given above were trimmed.
        QCOMPARE(rig.pill->last("pushState")->toMap()["meetingTitle"], QVariant("Standup"));
        QCOMPARE(rig.pill->last("pushState")->toMap()["recordingStartedAtMs"], QVariant(t0));

        rig.pill->clear();
        rig.clock.advance(115s);
        // 10 + 115 virtual seconds make the 125 reported here, so t0 stays the right start. In the
        // title 125 becomes 02:05.
        await(rig.trayService().setRecordingState(125, true, true));
        rig.settle();
        // Pausing changes the state, not just the seconds, so the pill gets show again, unlike on
        // the progress step before.
        QCOMPARE(rig.pill->methods(), QStringList({"pushState", "show"}));
        const QVariantMap paused = rig.pill->last("pushState")->toMap();
        QCOMPARE(paused["isPaused"], QVariant(true));
        QCOMPARE(paused["recordingPausedElapsedSeconds"], QVariant(qint64(125)));
        QCOMPARE(paused["recordingStartedAtMs"], QVariant(t0));
        QCOMPARE(rig.host.last("setTitle")->toMap()["title"], QVariant(QString::fromUtf8("\u2759\u2759 02:05")));
        QCOMPARE(rig.host.last("pushState")->toMap()["recordingPausedElapsedSeconds"], QVariant(qint64(125)));

        rig.pill->clear();
        await(rig.trayService().setRecordingState(0, false, false));
        rig.settle();
        // Ending sends the pill no last map, just the order to hide.
        QCOMPARE(rig.pill->methods(), QStringList({"hide"}));
        const QVariantMap idle = rig.host.last("pushState")->toMap();
        QVERIFY(!idle["recordingStartedAtMs"].isValid());
        QVERIFY(!idle["recordingPausedElapsedSeconds"].isValid());
        QCOMPARE(idle["isPaused"], QVariant(false));
        // The title belongs to one recording: ending clears it, so the next one doesn't start with
        // "Standup".
        QCOMPARE(rig.trayService().meetingTitle(), QString());
        QCOMPARE(rig.host.last("setTooltip")->toMap()["tooltip"], QVariant("Mirel"));
    }

    // No host side for the pill: show and hide fail quietly, the tray goes on.
    void missingPillHostIsSilent()
    {
        // With false the rig has no host end for the pill, so calls on that channel find nobody to
        // answer.
        DesktopRig rig(false);
        rig.initialize();
        await(rig.trayService().setRecordingState(3, false, true));
        await(rig.trayService().setRecordingState(0, false, false));
        rig.settle();
        QVERIFY(rig.uncaught.isEmpty());
        // The title is sent after the pill calls. An empty one at the end shows that the failed
        // show and hide did not stop the sequence.
        QCOMPARE(rig.host.last("setTitle")->toMap()["title"], QVariant(QString()));
    }

    void actionKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("navigator");
        // The exact window calls expected; an empty list means the action must leave the window
        // alone.
        QTest::addColumn<QStringList>("window");
        QTest::addColumn<QString>("location");   // the page shown afterwards, above the dashboard
        // The path left in the globals when no navigator is attached to open it; empty when
        // nothing should be waiting.
        QTest::addColumn<QString>("pending");
        QTest::addColumn<QStringList>("effects"); // events, requests, opened links
        const QStringList focus{"show", "focus"};
        QTest::newRow("open_main") << "open_main" << true << focus << "/" << "" << QStringList();
        QTest::newRow("start_recording") << "start_recording" << true << focus << "/" << ""
                                         << QStringList({"start-request:none"});
        // Pause and resume act from the tray without raising the window, while stopping brings it
        // to the front.
        QTest::newRow("pause_recording") << "pause_recording" << true << QStringList() << "/" << ""
                                         << QStringList({"dashboard:pause"});
        QTest::newRow("resume_recording") << "resume_recording" << true << QStringList() << "/" << ""
                                          << QStringList({"dashboard:resume"});
        QTest::newRow("stop_recording") << "stop_recording" << true << focus << "/" << ""
                                        << QStringList({"dashboard:end"});
        // The end request still reaches the dashboard screen at once; what waits for a navigator
        // is the path "/".
        QTest::newRow("stop_recording, no navigator") << "stop_recording" << false << focus << "" << "/"
                                                      << QStringList({"dashboard:end"});
        QTest::newRow("open_all_meetings") << "open_all_meetings" << true << focus << "/all-upcoming-meetings" << ""
                                           << QStringList();
        QTest::newRow("open_all_meetings, no navigator") << "open_all_meetings" << false << focus << ""
                                                         << "/all-upcoming-meetings" << QStringList();
        QTest::newRow("open_settings") << "open_settings" << true << focus << "/profile" << "" << QStringList();
        QTest::newRow("refresh_meetings") << "refresh_meetings" << true << QStringList() << "/" << ""
                                          << QStringList({"refresh"});
        QTest::newRow("join_next") << "join_next" << true << QStringList() << "/" << ""
                                   << QStringList({"open:https://meet.example/next"});
        QTest::newRow("meeting: ongoing with link") << "meeting:next" << true << QStringList() << "/" << ""
                                                    << QStringList({"open:https://meet.example/next"});
        // The meeting is found and ongoing, but its link has a scheme that is not opened. The
        // window stays as it is too.
        QTest::newRow("meeting: ongoing, other scheme") << "meeting:odd" << true << QStringList() << "/" << ""
                                                        << QStringList();
        // The angle brackets mark a page that is listed by its type and not by a path.
        QTest::newRow("meeting: upcoming") << "meeting:later" << true << focus << "<MeetingDetailsScreen>" << ""
                                           << QStringList();
        // An id that is not in the snapshot still raises the window but opens no page, whereas an
        // unknown key does nothing at all.
        QTest::newRow("meeting: unknown id") << "meeting:nope" << true << focus << "/" << "" << QStringList();
        QTest::newRow("unknown key") << "launch_rockets" << true << QStringList() << "/" << "" << QStringList();
    }
    void actionKeys()
    {
        QFETCH(QString, key);
        QFETCH(bool, navigator);
        QFETCH(QStringList, window);
        QFETCH(QString, location);
        QFETCH(QString, pending);
        QFETCH(QStringList, effects);

        DesktopRig rig;
        rig.signIn();
        // "next" and "odd" run at the same time from 08:00. "next" comes first in the list, so it
        // becomes the snapshot's next meeting and the target of join_next.
        rig.answerLists(list({meetingJson("next", localAt(5, 8), localAt(5, 10), "Now", "https://meet.example/next"),
                              meetingJson("odd", localAt(5, 8), localAt(5, 10), "Odd", "javascript:alert(1)")}),
                        list({meetingJson("later", localAt(9, 8), localAt(9, 10), "Later")}));
        rig.initialize();
        // The meeting keys are looked up in the snapshot, so the action must not be sent before
        // the lists have arrived.
        QVERIFY(QTest::qWaitFor([&] { return rig.trayService().snapshot().next.has_value(); }, 5000));
        if (navigator)
            rig.router().attachView();

        QStringList seen;
        auto screen = std::make_shared<NotingScreen>(&seen, "dashboard");
        rig.coordinator().registerDashboard(screen);
        auto s1 = rig.globals().eventBus().on<TrayStartRecordingRequestEvent>([&](const TrayStartRecordingRequestEvent &e) {
            seen << "start-request:" + e.meetingTitle.value_or("none");
        });
        // Subscribed after start-up, so a "refresh" entry comes from the action under test.
        auto s2 = rig.globals().eventBus().on<RefreshMeetingsEvent>([&](const RefreshMeetingsEvent &) { seen << "refresh"; });
        // Drops the calls made during start-up, such as "init", so that the exact comparison below
        // holds.
        rig.window->calls.clear();

        // The popover's form: the key and closePopover, through the host.
        rig.host.action(QVariantMap{{"key", key}, {"closePopover", true}});
        rig.settle(100);

        // Opened links are added after the events, so in the effects column they belong at the
        // end.
        for (const QUrl &url : rig.urls->opened)
            seen << "open:" + url.toString();
        QCOMPARE(rig.window->calls, window);
        QCOMPARE(seen, effects);
        if (navigator) {
            // A page opened from the tray sits above the dashboard, so its back leads there.
            const QStringList stack = location == "/" ? QStringList{"/"} : QStringList{"/", location};
            // Compares the whole stack from the bottom, so a page that replaced the dashboard
            // instead of covering it would fail.
            QCOMPARE(rig.router().locations(), stack);
        }
        // A null and an empty QString compare equal, so an unset path matches the empty column.
        QCOMPARE(rig.globals().pendingDeepLinkPath.value_or(QString()), pending);
        QVERIFY(rig.uncaught.isEmpty());
    }

    // The pill's keys: "open_mirel" is "open_main"; malformed actions on either channel do nothing.
    void pillKeysAndMalformedActions()
    {
        DesktopRig rig;
        rig.initialize();
        QStringList seen;
        auto screen = std::make_shared<NotingScreen>(&seen, "dashboard");
        rig.coordinator().registerDashboard(screen);
        rig.window->calls.clear();

        rig.pill->action(QVariantMap{{"key", "open_mirel"}});
        rig.pill->action(QVariantMap{{"key", "pause_recording"}});
        rig.settle();
        // One show and one focus for two actions: the pause key added no window call.
        QCOMPARE(rig.window->calls, QStringList({"show", "focus"}));
        QCOMPARE(seen, QStringList({"dashboard:pause"}));

        rig.window->calls.clear();
        seen.clear();
        // Both channels get the same bad input: no key, a key that is a number, a list in place of
        // a map, and a null.
        for (HostEnd *end : {&rig.host, rig.pill.get()}) {
            end->action(QVariantMap{});
            end->action(QVariantMap{{"key", 7}});
            end->action(QVariantList{"stop_recording"});
            end->action(QVariant());
            // The arguments are well formed this time but the method is not the action one, so a
            // handler that looked at the key alone would stop the recording.
            end->channel.invokeMethod("pushState", QVariantMap{{"key", "stop_recording"}});
        }
        rig.settle();
        QVERIFY(rig.window->calls.isEmpty());
        QVERIFY(seen.isEmpty());
    }

    // Quitting disposes first: nothing is pushed by the tick afterwards, then the quit runs.
    // Today's meetings bring the pre-meeting panels through the meeting-detection service, and
    // the panel's take-notes answer asks for a recording titled after the meeting.
    void remindersAndTheirTakeNotesAnswer()
    {
        DesktopRig rig;
        QStringList panels;
        // Plays the host of the notification channel directly on the messenger and notes the
        // panels asked for.
        rig.main.messenger()->setHandler(engine::Side::Host, QStringLiteral("mirel/system_notifications"),
                                         [&panels](const engine::MethodCall &call, engine::MethodResultPtr result) {
                                             if (call.method == QLatin1String("showPreMeetingAlert")) {
                                                 const QVariantMap a = call.arguments.toMap();
                                                 panels << QStringList{a["title"].toString(), a["meetingId"].toString(),
                                                                       a["bigText"].toString(), a["meetingLink"].toString()}
                                                               .join('|');
                                             }
                                             // Other methods on this channel are answered with
                                             // success as well, so no caller is left waiting.
                                             result->success(QVariantMap{{"success", true}});
                                         });
        QStringList requested;
        auto sub = rig.globals().eventBus().on<TrayStartRecordingRequestEvent>(
            [&requested](const TrayStartRecordingRequestEvent &e) { requested << e.meetingTitle.value_or("<none>"); });
        rig.signIn();
        rig.answerLists("[]", list({meetingJson("t1", localAt(5, 9, 5), localAt(5, 10), "Budget", "https://meet.example/b")}));
        rig.initialize();
        // At 09:00 the 09:05 meeting is already inside the ten-minute window, so this panel comes
        // without moving the clock. Its text names the reminder, not the five minutes that are
        // left.
        QVERIFY(QTest::qWaitFor([&] { return panels.size() == 1; }, 5000));
        QCOMPARE(panels, QStringList{"Meeting starting in 10 min|t1|Budget|https://meet.example/b"});
        // Moves to 09:04:30, half a minute before the start, where the second and last reminder is
        // due.
        rig.clock.advance(4min + 30s);
        QVERIFY(QTest::qWaitFor([&] { return panels.size() == 2; }, 5000));
        QCOMPARE(panels.last(), "Meeting starting soon|t1|Budget|https://meet.example/b");

        // The answer carries an id and a link but no title, so "Budget" below has to come from the
        // service's own knowledge of the meeting.
        engine::MethodChannel(rig.main.messenger(), QStringLiteral("mirel/system_notifications"), engine::Side::Host)
            .invokeMethod("onNotificationAction", QVariantMap{{"actionId", "PRE_MEETING_TAKE_NOTES"}, {"meetingId", "t1"},
                                                              {"meetingLink", "https://meet.example/b"}});
        QVERIFY(QTest::qWaitFor([&] { return requested.size() == 1; }, 5000));
        QCOMPARE(requested, QStringList{"Budget"});
        // Taking notes also opens the meeting's link, and does so once.
        QCOMPARE(rig.urls->opened.size(), 1);
    }

    // The engine goes away while one of the service's host calls is unanswered; the waits then
    // end with no answer. Nothing of the service may be touched after that, nothing reported.
    void engineGoneMidRequest_data()
    {
        QTest::addColumn<bool>("recordingBefore");
        QTest::addColumn<QString>("call");    // "start", "tick", "end", "refresh"
        QTest::addColumn<int>("answered");    // host calls answered before the one left waiting
        QTest::addColumn<QString>("waiting"); // the call left waiting
        // Starting makes six host calls in this order: icon, tooltip, tray map, pill map, show,
        // title. The count of answered calls picks which one is left waiting; with 3 answered it
        // is the pill's map.
        QTest::newRow("start: icon") << false << "start" << 0 << "setIcon";
        QTest::newRow("start: tooltip") << false << "start" << 1 << "setTooltip";
        QTest::newRow("start: tray state") << false << "start" << 2 << "pushState";
        QTest::newRow("start: pill state") << false << "start" << 3 << "pushState";
        QTest::newRow("start: pill shown") << false << "start" << 4 << "show";
        QTest::newRow("start: title") << false << "start" << 5 << "setTitle";
        QTest::newRow("tick: pill state") << true << "tick" << 0 << "pushState";
        // Ending sends icon, tooltip and tray map first, so hide is the fourth call.
        QTest::newRow("end: pill hidden") << true << "end" << 3 << "hide";
        // Signed out there is nothing to fetch, so the refresh goes straight to rendering, with
        // the title before the map.
        QTest::newRow("refresh signed out: title") << false << "refresh" << 0 << "setTitle";
        QTest::newRow("refresh signed out: state") << false << "refresh" << 1 << "pushState";
    }
    void engineGoneMidRequest()
    {
        QFETCH(bool, recordingBefore);
        QFETCH(QString, call);
        QFETCH(int, answered);
        QFETCH(QString, waiting);

        ManualClock clock;
        engine::EntryTable entries;
        // Held by pointer so that the test can destroy the engine at a chosen moment.
        auto main = std::make_unique<engine::Engine>("main", "main", entries);
        // The clock goes in before the service is created below, so the service finds it from the
        // start.
        main->objects().put<Clock>(std::make_unique<DesktopRig::ForwardClock>(clock));
        QStringList errors;
        const ErrorSink sink = [&errors](std::exception_ptr e) { errors << describeError(e); };
        // Large enough that the calls of the preparing step are answered; the real limit is set
        // further down.
        int budget = 1000;
        QStringList seen;
        QList<engine::MethodResultPtr> held;
        HoldingHost tray(*main, QStringLiteral("mirel/tray_native"), &budget, &seen, &held);
        HoldingHost pill(*main, QStringLiteral("mirel/recording_pill_native"), &budget, &seen, &held);
        // The engine owns the service. QPointer turns null when the object is destroyed, which
        // lets the test check that without touching it.
        QPointer<DesktopTrayService> service(&DesktopTrayService::instance(*main));

        if (recordingBefore)
            await(service->setRecordingState(0, false, true));
        // Forgets the preparing step, so both seen and the budget count from the call under test.
        seen.clear();
        budget = answered;
        // Started without waiting, since the call cannot finish while its host request is held.
        if (call == QLatin1String("refresh"))
            spawn(service->refreshSnapshot(), sink);
        else
            spawn(service->setRecordingState(call == QLatin1String("tick") ? 10 : 0, false, call != QLatin1String("end")),
                  sink);
        QVERIFY(QTest::qWaitFor([&] { return !held.isEmpty(); }, 2000));
        QCOMPARE(seen.size(), answered + 1);
        QCOMPARE(seen.last(), waiting);

        // Takes the service down with the engine while its own coroutine is still suspended in a
        // host call.
        main.reset();
        QVERIFY(service.isNull());
        // Dropping the held results ends the waits, so the suspended code resumes after its
        // service is gone. This is the moment the test is about.
        held.clear(); // the waits end without an answer
        QTest::qWait(50);
        // One more entry would mean that the resumed code went on to its next host call instead of
        // stopping.
        QCOMPARE(seen.size(), answered + 1);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    }

    void quitDisposesThenQuits()
    {
        DesktopRig rig;
        int quits = 0;
        // Set before initialize and in place of the real quit, so the test process lives on and
        // can count the calls.
        rig.trayService().setQuitAction([&] { ++quits; });
        rig.initialize();
        rig.host.action(QVariantMap{{"key", "quit"}});
        QVERIFY(QTest::qWaitFor([&] { return quits == 1; }, 2000));
        QVERIFY(!rig.trayService().isInitialized());
        rig.host.clear();
        // Covers two minute ticks, so a timer that survived dispose would show up as host calls.
        rig.clock.advance(120s);
        rig.settle();
        QVERIFY(rig.host.calls.isEmpty());
        // Initialised again after dispose.
        await(rig.trayService().initialize(rig.router()));
        // Dispose has to clear the initialised state fully, because initialising a live service a
        // second time does nothing.
        QVERIFY(rig.trayService().isInitialized());
    }
};

QTEST_MAIN(TrayServiceTest)
#include "test_tray_service.moc"
