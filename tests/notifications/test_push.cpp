// Push over a fake client: the token table (stored and reported only when new, never written to
// the log), the set-up when push is unavailable, the message table (all nine types, the member
// name ignored, events, snack bars and their taps), listeners rebound by each set-up, a message
// with no live dashboard dropped, the launching message handled once, and a started meeting
// opening the past or live screen or nothing.
#include "data/datasource/local/app_model.h"
#include "data/datasource/local/key_value_store.h"
#include "data/datasource/local/secret_store.h"
#include "data/events/app_events.h"
#include "data/events/event_bus.h"
#include "ground/wire/enum_table.h"
#include "presentation/push/fcm_notification_service.h"
#include "support/await_task.h"
#include "support/fake_push_client.h"
#include "support/log_capture.h"

#include <QtTest>

using namespace mirel;

namespace {

// Drives the push service with a fake client and watches its three outputs: tokens handed to the
// callback, events on the bus, and calls on the effects object. The Rig wires these together and
// records events and effects as short texts in the order they happen. A test usually awaits
// initFCM with a dashboard context, which attaches the listeners, and then injects messages or
// token refreshes through the client. The context must be kept alive by the test, because messages
// are dropped once it is gone. Reactions to injected messages may come later through the event
// loop, so tests wait before checking that nothing happened.
struct FakeEffects final : PushEffects {
    // One list for all effects, so a comparison checks their order as well as their presence.
    QStringList calls;
    // Set by the latest snack bar and empty before that; calling it without a snack bar would
    // throw std::bad_function_call.
    std::function<void()> lastTap;
    QHash<QString, CalendarMeetingPtr> meetings;   // answered by requestMeetingInfo; missing: failure

    void showInfoSnackBar(const QString &m) override { calls << "info " + m; }
    void showNotificationSnackBar(const QString &t, const QString &b, std::function<void()> onTap) override
    {
        calls << QStringLiteral("snack %1 / %2").arg(t, b);
        lastTap = std::move(onTap);
    }
    // The bool is formatted as a number, so switching the loader on is recorded as "loader 1".
    void setSnackBarLoader(bool on) override { calls << QStringLiteral("loader %1").arg(on); }
    void closeSnackBar() override { calls << "close"; }
    void requestMeetingInfo(const QString &id, std::function<void(CalendarMeetingPtr)> done) override
    {
        calls << "request " + id;
        // Answers before returning, so the whole sequence after a tap has ended when the tap
        // returns. An id missing from `meetings` yields a null pointer, which stands for a failed
        // request.
        done(meetings.value(id));
    }
    // Reads through the pointer, so the service must not pass the null result of a failed request
    // this far.
    void setCurrentMeeting(CalendarMeetingPtr m) override { calls << "current " + m->id.value_or(""); }
    void openPastMeetingScreen() override { calls << "past"; }
    void openLiveTranscriptScreen() override { calls << "live"; }
};

struct Rig {
    std::shared_ptr<test::FakePushClient> client = std::make_shared<test::FakePushClient>();
    AppModel model{std::make_unique<MemoryKeyValueStore>(), std::make_unique<MemorySecretStore>()};
    EventBus bus;
    // Points into the object that `service` owns, so it is valid just as long as the service is.
    FakeEffects *effects = nullptr;
    std::unique_ptr<FCMNotificationService> service;
    QStringList events;
    // Declared last and so destroyed first, while `bus` and the `events` list its handlers write
    // to still exist.
    std::vector<Subscription> subs;

    Rig()
    {
        test::await(model.init());
        auto owned = std::make_unique<FakeEffects>();
        // Taken before the std::move below, which leaves `owned` empty.
        effects = owned.get();
        service = std::make_unique<FCMNotificationService>(client, &model, &bus, std::move(owned));
        // The three handlers share one list, so a message that raises two events also shows their
        // order, such as "state CALENDAR_UPDATE" before "refresh".
        subs.push_back(bus.on<MeetingStateChangeEvent>(
            [this](const MeetingStateChangeEvent &e) { events << "state " + wire::enumName(e.type); }));
        subs.push_back(bus.on<RefreshMeetingsEvent>([this](const auto &) { events << "refresh"; }));
        subs.push_back(bus.on<DashboardUpdatedEvent>([this](const auto &) { events << "dashboard"; }));
    }
};

PushMessage message(const QString &type, std::optional<QString> meetingId = std::nullopt, bool block = true)
{
    PushMessage m;
    // A null QString leaves the key out altogether, which is how the "no type" row is made; an
    // empty but non-null text would still be inserted.
    if (!type.isNull())
        m.data.insert("type", type);
    if (meetingId)
        m.data.insert("meeting_id", *meetingId);
    if (block)
        m.notification = PushNotificationBlock{"Weekly sync", "The bot joined"};
    return m;
}

// An empty optional leaves the flag unknown, which the service has to treat differently from true.
CalendarMeetingPtr meeting(const QString &id, std::optional<bool> available, std::optional<bool> finished)
{
    auto m = std::make_shared<CalendarMeetingDo>();
    m->id = id;
    m->transcriptAvailable = available;
    m->transcriptFinished = finished;
    return m;
}

} // namespace

class TestPush : public QObject {
    Q_OBJECT

private slots:
    void tokens_data();
    void tokens();
    void unavailablePushDoesNothing();
    void deniedPermissionShowsTheInfoBar();
    void messages_data();
    void messages();
    void listenersFollowTheNewestDashboard();
    void launchingMessageIsHandledOncePerProcess();
    void startedMeetingOpens_data();
    void startedMeetingOpens();
};

void TestPush::tokens_data()
{
    // An invalid QVariant means none: nothing stored beforehand, or a client that has no token to
    // give.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("token");
    QTest::addColumn<QStringList>("reported");
    QTest::newRow("first token") << QVariant() << QVariant("tok-AAA.secret") << QStringList{"tok-AAA.secret"};
    QTest::newRow("changed token") << QVariant("tok-old") << QVariant("tok-AAA.secret") << QStringList{"tok-AAA.secret"};
    QTest::newRow("same token") << QVariant("tok-AAA.secret") << QVariant("tok-AAA.secret") << QStringList{};
    // Having no token must not wipe out the stored one: "tok-old" stays and nothing is reported.
    QTest::newRow("no token") << QVariant("tok-old") << QVariant() << QStringList{};
}

void TestPush::tokens()
{
    QFETCH(QVariant, stored);
    QFETCH(QVariant, token);
    QFETCH(QStringList, reported);
    Rig rig;
    if (stored.isValid())
        test::await(rig.model.saveFCMToken(stored.toString()));
    // This token and those in the table carry the word "secret", so one search of the log finds a
    // leak of any of them.
    rig.client->apns = "apns-BBB.secret";
    if (token.isValid())
        rig.client->pushToken = token.toString();
    test::LogCapture log;
    auto dashboard = std::make_shared<PushContext>();
    QStringList got;
    test::await(rig.service->initFCM(dashboard, [&](const QString &t) { got << t; }));
    QCOMPARE(got, reported);
    // After set-up the model holds the client's token if there was one, and otherwise what was
    // stored before.
    const QString expected = token.isValid() ? token.toString() : stored.toString();
    QCOMPARE(rig.model.getFCMToken().value_or(QString()), expected);

    // A refreshed token goes the same way: reported once, then not again.
    rig.client->refresh("tok-CCC.secret");
    rig.client->refresh("tok-CCC.secret");
    // For "first token" the list becomes tok-AAA.secret, tok-CCC.secret; for "same token" just
    // tok-CCC.secret.
    QTRY_COMPARE(got, reported + QStringList{"tok-CCC.secret"});
    // The list can match before the second refresh has been handled; the wait and the size check
    // catch a repeated report.
    QTest::qWait(20);
    QCOMPARE(got.size(), reported.size() + 1);

    log.stop();
    QVERIFY(!log.all().contains("secret"));
    QVERIFY(log.all().contains(">>FCM APNS ::  present"));
    QVERIFY(log.all().contains(token.isValid() ? ">>FCM token ::  present" : ">>FCM token ::  absent"));
    QVERIFY(log.all().contains(">>FCM onTokenRefresh ::  present"));
}

void TestPush::unavailablePushDoesNothing()
{
    Rig rig;
    rig.client->available = false;
    rig.client->pushToken = "tok";
    // A launching message is waiting too, so the empty effects list below also shows that it was
    // not acted on.
    rig.client->launch = message("meeting_started", "m-1");
    test::LogCapture log;
    QStringList got;
    auto dashboard = std::make_shared<PushContext>();
    test::await(rig.service->initFCM(dashboard, [&](const QString &t) { got << t; }));
    test::await(rig.service->initFCM(dashboard, [&](const QString &t) { got << t; }));
    rig.client->receive(message("bot_denied"));
    QTest::qWait(20);
    QCOMPARE(got, QStringList{});
    QCOMPARE(rig.client->permissionRequests, 0);
    QCOMPARE(rig.effects->calls, QStringList{});
    QVERIFY(!rig.service->listenersAttached());
    QVERIFY(!rig.model.getFCMToken());
    // Two set-ups and one incoming message leave a single line, so the notice about missing push
    // is not repeated.
    QCOMPARE(log.lines().size(), 1);
    QVERIFY(log.all().contains("not available"));

    // The application's own client is such a client.
    QVERIFY(!unavailablePushClient()->isAvailable());
}

void TestPush::deniedPermissionShowsTheInfoBar()
{
    Rig rig;
    rig.client->granted = false;
    auto dashboard = std::make_shared<PushContext>();
    // An empty callback is accepted: a caller need not want the tokens.
    test::await(rig.service->initFCM(dashboard, {}));
    QCOMPARE(rig.effects->calls, QStringList{"info " + FCMNotificationService::kPermissionDenied});
    // Auto-init is switched on even though permission was refused.
    QVERIFY(rig.client->autoInit);

    // A dashboard that is no longer mounted starts nothing.
    Rig other;
    auto gone = std::make_shared<PushContext>();
    // The context still exists here but is marked as not mounted, unlike a dashboard that has been
    // released; both cases must stop the service.
    gone->mounted = false;
    test::await(other.service->initFCM(gone, {}));
    QCOMPARE(other.client->permissionRequests, 0);
}

void TestPush::messages_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("snack");
    QTest::addColumn<QStringList>("afterTap");   // effects after a tap on the snack bar
    const QStringList closes{"close"};
    QTest::newRow("waiting_room") << "waiting_room" << QStringList{"state BOT_WAITING"} << true << closes;
    QTest::newRow("bot_failed") << "bot_failed" << QStringList{"state BOT_FAILED_TO_JOIN"} << true << closes;
    QTest::newRow("bot_denied") << "bot_denied" << QStringList{"state BOT_DENIED"} << true << closes;
    // The one type whose tap does more than close the bar. The Rig knows no meeting "m-1", so the
    // request fails and the sequence ends after "request m-1".
    QTest::newRow("meeting_started") << "meeting_started" << QStringList{"state MEETING_STARTED"} << true
                                     << QStringList{"loader 1", "request m-1"};
    QTest::newRow("meeting_ended") << "meeting_ended" << QStringList{"state MEETING_ENDED"} << true << closes;
    QTest::newRow("transcript_completed") << "transcript_completed" << QStringList{"state TRANSCRIPT_COMPLETED"} << true << closes;
    QTest::newRow("insights_completed") << "insights_completed" << QStringList{"state INSIGHTS_COMPLETED"} << true << closes;
    // The message carries a title and body like the others, yet no snack bar may appear; the type
    // decides, not the notification block.
    QTest::newRow("calendar_updated") << "calendar_updated" << QStringList{"state CALENDAR_UPDATE", "refresh"} << false << QStringList{};
    QTest::newRow("dashboard_updated") << "dashboard_updated" << QStringList{"state DASHBOARD_UPDATED", "dashboard"} << false
                                       << QStringList{};
    QTest::newRow("member name, not wire text") << "CALENDAR_UPDATE" << QStringList{} << false << QStringList{};
    QTest::newRow("unknown type") << "meeting_moved" << QStringList{} << false << QStringList{};
    QTest::newRow("no type") << QString() << QStringList{} << false << QStringList{};
}

void TestPush::messages()
{
    QFETCH(QString, type);
    QFETCH(QStringList, events);
    QFETCH(bool, snack);
    QFETCH(QStringList, afterTap);
    Rig rig;
    auto dashboard = std::make_shared<PushContext>();
    test::await(rig.service->initFCM(dashboard, {}));
    rig.client->receive(message(type, "m-1"));
    QTRY_COMPARE(rig.events, events);
    // For rows that expect no events the wait above succeeds at once, so the check after this
    // pause is the one that would catch an unwanted event.
    QTest::qWait(20);
    QCOMPARE(rig.events, events);
    QCOMPARE(rig.effects->calls, snack ? QStringList{"snack Weekly sync / The bot joined"} : QStringList{});
    if (snack) {
        // Cleared so that the comparison sees the effects of the tap alone, without the snack bar
        // itself.
        rig.effects->calls.clear();
        rig.effects->lastTap();
        QCOMPARE(rig.effects->calls, afterTap);
    }
}

// Signing out and in makes a new dashboard: messages and tokens follow it, and while none is
// live a message is only logged.
void TestPush::listenersFollowTheNewestDashboard()
{
    Rig rig;
    rig.client->pushToken = "tok-1";
    QStringList first, second;
    auto one = std::make_shared<PushContext>();
    test::await(rig.service->initFCM(one, [&](const QString &t) { first << t; }));
    // Drops the test's only reference. The message below is dropped only if the service does not
    // keep the context alive itself.
    one.reset();   // signed out: that dashboard is gone

    test::LogCapture log;
    rig.client->receive(message("bot_denied"));
    QTest::qWait(20);
    QCOMPARE(rig.events, QStringList{});
    QCOMPARE(rig.effects->calls, QStringList{});
    QVERIFY(log.all().contains("dropped: no dashboard"));

    auto two = std::make_shared<PushContext>();
    test::await(rig.service->initFCM(two, [&](const QString &t) { second << t; }));
    rig.client->receive(message("bot_denied"));
    QTRY_COMPARE(rig.events, QStringList{"state BOT_DENIED"});
    rig.client->refresh("tok-2");
    // The second callback gets "tok-2" alone: "tok-1" was stored by the first set-up, so the
    // second does not report it again.
    QTRY_COMPARE(second, QStringList{"tok-2"});
    // The refresh must not reach the old dashboard's callback as well.
    QCOMPARE(first, QStringList{"tok-1"});

    // Opened from the notification centre: logged only.
    rig.effects->calls.clear();
    rig.client->open(message("meeting_started", "m-1"));
    QTest::qWait(20);
    QCOMPARE(rig.effects->calls, QStringList{});
}

void TestPush::launchingMessageIsHandledOncePerProcess()
{
    Rig rig;
    rig.client->launch = message("meeting_started", "m-1");
    // Available but not finished, so the live transcript screen is the one to open.
    rig.effects->meetings.insert("m-1", meeting("m-1", true, false));
    auto one = std::make_shared<PushContext>();
    test::await(rig.service->initFCM(one, {}));
    auto two = std::make_shared<PushContext>();
    test::await(rig.service->initFCM(two, {}));
    // The whole list comes from the first set-up; the second adds nothing. There is no "loader 1"
    // as after a tap, because no snack bar was shown.
    QCOMPARE(rig.effects->calls, (QStringList{"request m-1", "close", "current m-1", "live"}));
    // Earlier tests have already run set-ups in this process, so the once-only mark has to belong
    // to the service object; a process-wide one would leave this count at 0.
    QCOMPARE(rig.client->initialMessageRequests, 1);
}

void TestPush::startedMeetingOpens_data()
{
    QTest::addColumn<QVariant>("available");
    QTest::addColumn<QVariant>("finished");
    QTest::addColumn<bool>("withId");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("finished transcript") << QVariant(true) << QVariant(true) << true
                                         << QStringList{"request m-1", "close", "current m-1", "past"};
    QTest::newRow("running transcript") << QVariant(true) << QVariant(false) << true
                                        << QStringList{"request m-1", "close", "current m-1", "live"};
    // An unavailable transcript opens no screen even when it is marked finished; the meeting still
    // becomes the current one.
    QTest::newRow("no transcript") << QVariant(false) << QVariant(true) << true
                                   << QStringList{"request m-1", "close", "current m-1"};
    QTest::newRow("transcript unknown") << QVariant() << QVariant() << true << QStringList{"request m-1", "close", "current m-1"};
    // A text in place of a bool tells the test to leave the meeting out, so the request yields
    // null and nothing follows it, not even closing the bar.
    QTest::newRow("request failed") << QVariant("fail") << QVariant() << true << QStringList{"request m-1"};
    // Both flags are true, so the meeting could be opened; just the missing id stops it, before
    // any request is made.
    QTest::newRow("no meeting_id") << QVariant(true) << QVariant(true) << false << QStringList{};
}

void TestPush::startedMeetingOpens()
{
    QFETCH(QVariant, available);
    QFETCH(QVariant, finished);
    QFETCH(bool, withId);
    QFETCH(QStringList, calls);
    Rig rig;
    // Turns an invalid QVariant into an empty optional, so "transcript unknown" differs from
    // false.
    const auto flag = [](const QVariant &v) { return v.isValid() ? std::optional(v.toBool()) : std::nullopt; };
    if (available.typeId() != QMetaType::QString)
        rig.effects->meetings.insert("m-1", meeting("m-1", flag(available), flag(finished)));
    auto dashboard = std::make_shared<PushContext>();
    // Called directly, without initFCM or a snack bar. The fake answers the request at once, so
    // the effects can be compared without waiting.
    rig.service->handleNotificationOnClick(dashboard, message("meeting_started", withId ? std::optional<QString>("m-1") : std::nullopt));
    QCOMPARE(rig.effects->calls, calls);
}

QTEST_MAIN(TestPush)
#include "test_push.moc"
