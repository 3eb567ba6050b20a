// The meetings list body's wiring against the fake service in virtual time: the event bus
// (refresh, state changes), the recorder search after a recording starts, its one listener and
// the online polling until the recording stops, paging near the end and the search text; and the
// card buttons reaching the card actions only when the card offers them, and the join settings
// keeping their meeting through the list's redraw.
#include "meetings_rig.h"
#include "presentation/navigation/global_members.h"
#include "data/events/app_events.h"
#include "data/services/recording/connectivity_monitor.h"
#include "engine/engine.h"
#include "data/controllers/recording_slots.h"
#include "ground/records/calendar_meeting_do.h"
#include "presentation/meetings/meeting_list_actions.h"
#include "presentation/meetings/meetings_bloc.h"
#include "presentation/meetings/meetings_list_body_controller.h"
#include "support/fake_recorder_controller.h"

#include <QSignalSpy>
#include <QtTest>
#include <functional>
#include <memory>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;
using fake::Answer;

namespace {

// Runs a MeetingsListBodyController with a MeetingsBloc against a fake service and checks the
// bloc's state, the rows, the requests and the recorder's listeners. A test fires an event on the
// engine's bus or calls the controller, which passes the change to the bloc, whose new state gives
// new rows. Bus delivery and service answers need the real event loop (deliver, waitFor), while
// the recorder search and the online polling run on the rig's clock. So a test fires, delivers,
// and then advances the clock, or the timer would not exist yet. Recorders are found through the
// engine's recording slot, which tests fill by hand.
struct Rig : MeetingsApiRig {
    engine::EntryTable entries;
    // Members are built in declaration order, so entries must stand before the engine that takes
    // it; bloc and body come after both and are destroyed before them.
    engine::Engine engine{QStringLiteral("listBody"), QStringLiteral("none"), entries};
    std::unique_ptr<MeetingsBloc> bloc;
    std::unique_ptr<MeetingsListBodyController> body;
    FakeRecorderController recorder;
    int probes = 0;
    bool online = false;

    Rig()
    {
        // The online answer is read when a probe runs, so a test can flip it between two polls;
        // probes counts how often the controller asked.
        engine.objects().put(std::make_unique<ConnectivityMonitor>([this]() -> QCoro::Task<bool> {
            ++probes;
            co_return online;
        }));
        bloc = std::make_unique<MeetingsBloc>(*repository, bus(), clock);
        body = std::make_unique<MeetingsListBodyController>(*bloc, engine, clock);
    }
    ~Rig()
    {
        // recorder is declared after body and would be destroyed first, while the body may still
        // listen to it. Resetting the body here removes that listener in time; the slot is then
        // cleared because it may point to the same member.
        body.reset();
        RecordingSlots::of(engine).currentRecorderController = nullptr;
    }

    EventBus &bus() { return GlobalMembers::of(engine).eventBus(); }
    const MeetingsState &state() const { return bloc->state(); }
    int count(const char *path) const { return service.requestsTo(QString::fromLatin1(path)).size(); }
    bool waitFor(const std::function<bool()> &done) { return QTest::qWaitFor(done, 5000); }
    // Lets the bus deliver and the bloc run what it was given.
    void deliver() { QTest::qWait(30); }

    // Ongoing o1, upcoming u1, recent m1 and r2 on page 1 of `totalPages`.
    void fullLoad(int totalPages = 1)
    {
        // The answers have to be set before the load is requested. They stay in place for a later
        // reload, which is why the reloading cases expect m1 and r2 again.
        service.on("GET", "/meetings/ongoing", Answer::json(R"({"meetings":[{"id":"o1","start_time":"2026-01-05T08:30:00Z"}]})"));
        service.on("GET", "/meetings/upcoming",
                   Answer::json(R"({"meetings":[{"id":"u1","start_time":"2026-01-06T10:00:00Z"}],"page":1,"total_pages":1})"));
        service.on("GET", "/meetings/recent",
                   Answer::json(QStringLiteral(R"({"meetings":[{"id":"m1","start_time":"2026-01-05T07:00:00Z"},)"
                                               R"({"id":"r2","start_time":"2026-01-04T07:00:00Z"}],"page":1,"total_pages":%1})")
                                    .arg(totalPages)
                                    .toUtf8()));
        bloc->add(MeetingsLoadRequested{false});
        waitFor([this] { return state().status == MeetingsStatus::loaded; });
    }
    QStringList recentIds() const
    {
        QStringList out;
        for (const auto &m : state().recentMeetings)
            out << m->id.value_or(QString());
        return out;
    }
};

} // namespace

class MeetingsListBodyControllerTest : public QObject {
    Q_OBJECT
private slots:
    void busEvents_data();
    void busEvents();
    void recorderFoundOnTheThirdTry();
    void noRecorderWithinTwentyTries();
    void listMadeDuringARecordingShowsIt_data();
    void listMadeDuringARecordingShowsIt();
    void pollingEndsOnStopAndCancel_data();
    void pollingEndsOnStopAndCancel();
    void loadMoreWithin200OfTheEnd_data();
    void loadMoreWithin200OfTheEnd();
    void everySearchChangeIsSent();
    void rowsFollowTheBloc();
    void destructionEndsTheWiring();
    void cardButtonsRunOnlyOfferedActions();
    void joinSettingsOutlivesTheListsRedraw();
};

void MeetingsListBodyControllerTest::busEvents_data()
{
    QTest::addColumn<int>("kind"); // 0 refresh, 1 state change
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("meetingId");
    QTest::addColumn<bool>("reloads");
    QTest::addColumn<QStringList>("recentAfter");

    const int completed = int(NotificationType::TRANSCRIPT_COMPLETED);
    const QStringList both{"m1", "r2"};
    QTest::newRow("refresh request") << 0 << 0 << QString() << true << both;
    // The id is trimmed before use: " m1 " removes m1 from the loaded state without a request. A
    // blank or absent id names no meeting, so the list is fetched again instead, as it is for
    // MEETING_STARTED even with an id.
    QTest::newRow("transcript completed, padded id") << 1 << completed << " m1 " << false << QStringList{"r2"};
    QTest::newRow("transcript completed, blank id") << 1 << completed << "   " << true << both;
    QTest::newRow("transcript completed, no id") << 1 << completed << QString() << true << both;
    QTest::newRow("another type with an id") << 1 << int(NotificationType::MEETING_STARTED) << "m1" << true << both;
}

void MeetingsListBodyControllerTest::busEvents()
{
    QFETCH(int, kind);
    QFETCH(int, type);
    QFETCH(QString, meetingId);
    QFETCH(bool, reloads);
    QFETCH(QStringList, recentAfter);

    Rig rig;
    rig.fullLoad();
    const int before = rig.count("/meetings/ongoing");
    if (kind == 0)
        rig.bus().fire(RefreshMeetingsEvent{});
    else
        rig.bus().fire(MeetingStateChangeEvent(NotificationType(type),
                                               meetingId.isNull() ? std::nullopt : std::optional<QString>(meetingId)));
    // Waiting for before + 1 shows that the reload happened; the delivery afterwards gives an
    // unwanted second request time to appear, which the exact count would catch. Without a reload
    // that delivery is the whole wait.
    if (reloads)
        QVERIFY(rig.waitFor([&] { return rig.count("/meetings/ongoing") == before + 1; }));
    rig.deliver();
    QCOMPARE(rig.count("/meetings/ongoing"), before + (reloads ? 1 : 0));
    QCOMPARE(rig.state().status, MeetingsStatus::loaded); // a silent reload shows no loading
    QCOMPARE(rig.recentIds(), recentAfter);
}

void MeetingsListBodyControllerTest::recorderFoundOnTheThirdTry()
{
    Rig rig;
    rig.recorder.session = QStringLiteral("s1");
    rig.recorder.started = QDateTime(QDate(2026, 1, 5), QTime(8, 59), Qt::UTC);
    rig.bus().fire(LiveRecordingStartEvent{});
    rig.deliver();

    // The search tries every 100 ms: the tries at 100 and 200 find an empty slot, the slot is then
    // filled, and the try at 300 finds the recorder.
    rig.clock.advance(200ms); // two tries without a controller
    QVERIFY(!rig.state().activeRecordingSessionId);
    RecordingSlots::of(rig.engine).currentRecorderController = &rig.recorder;
    rig.clock.advance(100ms);
    QCOMPARE(rig.state().activeRecordingSessionId, std::optional<QString>("s1"));
    QCOMPARE(rig.state().recordingStartTime, rig.recorder.started);
    QCOMPARE(rig.recorder.listenerCount(), 1);
    QVERIFY(rig.body->isPollingConnectivity());

    // A second start finds the same controller: still one listener.
    rig.bus().fire(LiveRecordingStartEvent{});
    rig.deliver();
    rig.clock.advance(100ms);
    QCOMPARE(rig.recorder.listenerCount(), 1);

    // One change of the controller: one MeetingsMutated, one new state.
    QSignalSpy states(rig.bloc.get(), &StateHolderBase::stateChanged);
    const int version = rig.state().version;
    rig.recorder.changed();
    rig.deliver();
    QCOMPARE(states.size(), 1);
    QCOMPARE(rig.state().version, version + 1);
}

void MeetingsListBodyControllerTest::noRecorderWithinTwentyTries()
{
    Rig rig;
    rig.recorder.session = QStringLiteral("s1");
    FakeRecorderController noSession; // a controller before its session exists counts as none
    RecordingSlots::of(rig.engine).currentRecorderController = &noSession;
    rig.bus().fire(LiveRecordingStartEvent{});
    rig.deliver();
    // Twenty tries at 100 ms make 2000 ms, spent on a recorder without a session. The usable one
    // put in the slot afterwards must stay unseen for a further second.
    rig.clock.advance(2000ms);
    // Too late: the twenty tries are over.
    RecordingSlots::of(rig.engine).currentRecorderController = &rig.recorder;
    rig.clock.advance(1000ms);
    QVERIFY(!rig.state().activeRecordingSessionId);
    QCOMPARE(rig.recorder.listenerCount() + noSession.listenerCount(), 0);
    QVERIFY(!rig.body->isPollingConnectivity());
    // Neither a search timer nor a polling timer may be left running after the search gives up.
    QCOMPARE(rig.clock.activeTimers(), 0);
}

void MeetingsListBodyControllerTest::listMadeDuringARecordingShowsIt_data()
{
    QTest::addColumn<bool>("recording");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<QString>("session");
    QTest::addColumn<bool>("shown");
    QTest::newRow("recording") << true << false << "s1" << true;
    QTest::newRow("paused") << false << true << "s1" << true;
    // A recorder still in the slot after its recording ended is neither recording nor paused, so
    // having a session is not enough for a new list to show it.
    QTest::newRow("ended, still held") << false << false << "s1" << false;
    QTest::newRow("no session yet") << true << false << QString() << false;
}

// A list made while a recording runs (opened from the developer links, or the wide page pushed
// over the dashboard) has missed the start event; it shows the recording at once.
void MeetingsListBodyControllerTest::listMadeDuringARecordingShowsIt()
{
    QFETCH(bool, recording);
    QFETCH(bool, paused);
    QFETCH(QString, session);
    QFETCH(bool, shown);

    Rig rig;
    rig.recorder.recording = recording;
    rig.recorder.paused = paused;
    rig.recorder.session = session.isNull() ? std::nullopt : std::optional<QString>(session);
    rig.recorder.started = QDateTime(QDate(2026, 1, 5), QTime(8, 59), Qt::UTC);
    // The rig has already made a body while the slot was empty. It is replaced once the slot is
    // filled, because the look for a running recording happens when the controller is made.
    rig.body.reset();
    RecordingSlots::of(rig.engine).currentRecorderController = &rig.recorder;
    rig.body = std::make_unique<MeetingsListBodyController>(*rig.bloc, rig.engine, rig.clock);
    rig.deliver();

    QCOMPARE(rig.state().activeRecordingSessionId.has_value(), shown);
    QCOMPARE(rig.recorder.listenerCount(), shown ? 1 : 0);
    QCOMPARE(rig.body->isPollingConnectivity(), shown);
    if (shown)
        QCOMPARE(rig.state().recordingStartTime, rig.recorder.started);

    // The start event that may still come finds the same controller: still one listener.
    rig.bus().fire(LiveRecordingStartEvent{});
    rig.deliver();
    rig.clock.advance(100ms);
    // The search after a start event asks for a session, not for recording or paused. So the row
    // that ended but is still held goes from no listener to one here, while the row without a
    // session stays at none.
    QCOMPARE(rig.recorder.listenerCount(), session.isNull() ? 0 : 1);
}

void MeetingsListBodyControllerTest::pollingEndsOnStopAndCancel_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("stop") << false;
    QTest::newRow("cancel") << true;
}

void MeetingsListBodyControllerTest::pollingEndsOnStopAndCancel()
{
    QFETCH(bool, cancel);
    Rig rig;
    rig.recorder.session = QStringLiteral("s1");
    RecordingSlots::of(rig.engine).currentRecorderController = &rig.recorder;
    rig.bus().fire(LiveRecordingStartEvent{});
    rig.deliver();
    rig.clock.advance(100ms);
    QVERIFY(rig.state().isOnline);

    // The first probe comes a full 5000 ms after polling starts, not at once. Its answer arrives
    // through a coroutine, hence the delivery after the clock.
    rig.clock.advance(5000ms);
    rig.deliver();
    QCOMPARE(rig.probes, 1);
    QVERIFY(!rig.state().isOnline);
    rig.online = true;
    rig.clock.advance(5000ms);
    rig.deliver();
    QCOMPARE(rig.probes, 2);
    QVERIFY(rig.state().isOnline);

    if (cancel)
        rig.bus().fire(LiveRecordingCancelEvent{});
    else
        rig.bus().fire(LiveRecordingStopEvent{});
    rig.deliver();
    QVERIFY(!rig.state().activeRecordingSessionId);
    QCOMPARE(rig.recorder.listenerCount(), 0);
    QVERIFY(!rig.body->isPollingConnectivity());
    // Four poll intervals pass without a new probe, so the polling itself has ended and not just
    // its flag.
    rig.clock.advance(20000ms);
    rig.deliver();
    QCOMPARE(rig.probes, 2);
}

void MeetingsListBodyControllerTest::loadMoreWithin200OfTheEnd_data()
{
    QTest::addColumn<double>("pixels");
    QTest::addColumn<double>("maxExtent");
    QTest::addColumn<bool>("asks");
    QTest::newRow("199 from the end") << 801.0 << 1000.0 << true;
    // The limit is included: 1000 - 800 is 200 and asks, 1000 - 799 is 201 and does not. A list
    // too short to scroll has extent 0 and distance 0, so it asks as well.
    QTest::newRow("exactly 200 from the end") << 800.0 << 1000.0 << true;
    QTest::newRow("201 from the end") << 799.0 << 1000.0 << false;
    QTest::newRow("at the top of a short list") << 0.0 << 0.0 << true;
}

void MeetingsListBodyControllerTest::loadMoreWithin200OfTheEnd()
{
    QFETCH(double, pixels);
    QFETCH(double, maxExtent);
    QFETCH(bool, asks);
    Rig rig;
    // Three pages, so that page 2 exists to be asked for. The load itself already makes one
    // request to the recent path, hence the counts 2 and 1 below.
    rig.fullLoad(3);
    rig.body->onScroll(pixels, maxExtent);
    rig.body->onScroll(pixels, maxExtent); // repeated while the page loads: the bloc's guard
    if (asks)
        QVERIFY(rig.waitFor([&] { return rig.count("/meetings/recent") == 2; }));
    rig.deliver();
    QCOMPARE(rig.count("/meetings/recent"), asks ? 2 : 1);
    if (asks)
        QCOMPARE(rig.service.requestsTo("/meetings/recent").last().query.queryItemValue("page"), "2");
}

void MeetingsListBodyControllerTest::everySearchChangeIsSent()
{
    Rig rig;
    rig.fullLoad();
    // The state is compared right after the call, without delivery or clock, so a delay that
    // merges quick typing would fail here. Going back to an earlier text, the second "ro", is
    // passed on too.
    for (const QString text : {"r", "ro", "roa", "ro", ""}) {
        rig.body->onSearchChanged(text);
        QCOMPARE(rig.state().searchQuery, text);
    }
}

void MeetingsListBodyControllerTest::rowsFollowTheBloc()
{
    Rig rig;
    QCOMPARE(meetingsListRowKindName(rig.body->rowsModel().rows().last().kind), "empty");
    rig.fullLoad();
    QStringList cards;
    for (int i = 0; i < rig.body->rowsModel().count(); ++i)
        if (const auto [meeting, variant] = rig.body->cardAt(i); meeting)
            cards << meeting->id.value_or(QString());
    QCOMPARE(cards, (QStringList{"o1", "u1", "m1", "r2"}));
    // No delivery follows: removing a meeting changes the bloc's state and the controller's rows
    // before add returns.
    rig.bloc->add(MeetingRemovedLocally{QStringLiteral("u1")});
    cards.clear();
    for (int i = 0; i < rig.body->rowsModel().count(); ++i)
        if (const auto [meeting, variant] = rig.body->cardAt(i); meeting)
            cards << meeting->id.value_or(QString());
    QCOMPARE(cards, (QStringList{"o1", "m1", "r2"}));
}

void MeetingsListBodyControllerTest::destructionEndsTheWiring()
{
    Rig rig;
    rig.recorder.session = QStringLiteral("s1");
    RecordingSlots::of(rig.engine).currentRecorderController = &rig.recorder;
    rig.bus().fire(LiveRecordingStartEvent{});
    rig.deliver();
    rig.clock.advance(100ms);
    QCOMPARE(rig.recorder.listenerCount(), 1);

    rig.body.reset();
    QCOMPARE(rig.recorder.listenerCount(), 0);
    QCOMPARE(rig.bus().listenerCount<RefreshMeetingsEvent>(), 0);
    QCOMPARE(rig.bus().listenerCount<MeetingStateChangeEvent>(), 0);
    QCOMPARE(rig.bus().listenerCount<LiveRecordingStartEvent>(), 0);
    // Taken after the body is gone. The refresh fired next has no listener left and 20000 ms would
    // cover four polls, so an unchanged request count and zero probes show that neither path
    // survives.
    const int requests = rig.service.requests().size();
    rig.bus().fire(RefreshMeetingsEvent{});
    rig.clock.advance(20000ms);
    rig.deliver();
    QCOMPARE(rig.service.requests().size(), requests);
    QCOMPARE(rig.probes, 0);
}

void MeetingsListBodyControllerTest::cardButtonsRunOnlyOfferedActions()
{
    Rig rig;
    rig.fullLoad();
    MeetingListActions actions(rig.engine, *rig.repository, {}, MeetingListFlavour::listBody);
    QStringList framed, joined;
    MeetingListDialogs dialogs;
    dialogs.frame = [&](CalendarMeetingPtr m) -> QCoro::Task<bool> {
        framed << m->id.value_or(QString());
        co_return false;
    };
    dialogs.readBotSettings = [](std::function<void(bool)> done) { done(true); };
    dialogs.join = [&](CalendarMeetingPtr m) -> QCoro::Task<bool> {
        joined << m->id.value_or(QString());
        co_return false;
    };
    actions.setDialogs(dialogs);
    rig.body->setActions(&actions);

    // The rows hold gaps and headers too, so the card rows are found by variant instead of by
    // fixed indexes.
    int live = -1, upNext = -1;
    for (int i = 0; i < rig.body->rowsModel().count(); ++i) {
        const auto [meeting, variant] = rig.body->cardAt(i);
        if (meeting && variant == MeetingsPageCardVariant::live)
            live = i;
        if (meeting && variant == MeetingsPageCardVariant::upNext)
            upNext = i;
    }
    QVERIFY(live >= 0 && upNext >= 0);
    // Of five presses two get through: live does not offer attend, "nonsense" names no action and
    // row 0 is the top gap. u1 appearing once in each list shows that the refused presses did
    // nothing.
    rig.body->cardButton(upNext, "frame");
    rig.body->cardButton(live, "attend"); // live cards do not offer join settings
    rig.body->cardButton(upNext, "attend");
    rig.body->cardButton(upNext, "nonsense");
    rig.body->cardButton(0, "frame"); // not a card row
    rig.deliver();
    QCOMPARE(framed, QStringList{"u1"});
    QCOMPARE(joined, QStringList{"u1"});
}

// The loading flag's redraw rebuilds the list at once (the bloc's new state gives new rows), so
// the record the tap handed over may be gone from the caller by the time the settings arrive.
void MeetingsListBodyControllerTest::joinSettingsOutlivesTheListsRedraw()
{
    Rig rig;
    rig.fullLoad();
    auto held = std::make_shared<CalendarMeetingDo>();
    held->id = QStringLiteral("u1");
    // A second owner keeps the record alive for the checks below after redraw has dropped held.
    const CalendarMeetingPtr record = held;
    MeetingListPorts ports;
    int redraws = 0;
    ports.redraw = [&] {
        ++redraws;
        held.reset(); // the list let go of its record
    };
    MeetingListActions actions(rig.engine, *rig.repository, ports, MeetingListFlavour::listBody);
    std::function<void(bool)> settingsRead;
    QStringList joined;
    MeetingListDialogs dialogs;
    // The callback is kept instead of called, which leaves a moment between the tap and the
    // settings in which the loading flag can be checked.
    dialogs.readBotSettings = [&](std::function<void(bool)> done) { settingsRead = std::move(done); };
    dialogs.join = [&](CalendarMeetingPtr m) -> QCoro::Task<bool> {
        joined << (m ? m->id.value_or(QString()) : QStringLiteral("<none>"));
        co_return false;
    };
    actions.setDialogs(dialogs);

    actions.joinSettings(held);
    QVERIFY(record->isLoading);
    QVERIFY(settingsRead);
    settingsRead(true);
    rig.deliver();
    QVERIFY(!record->isLoading);
    // One redraw when the loading flag is set and one when it is cleared.
    QCOMPARE(redraws, 2);
    QCOMPARE(joined, QStringList{"u1"});
}

QTEST_GUILESS_MAIN(MeetingsListBodyControllerTest)
#include "test_meetings_list_body_controller.moc"
