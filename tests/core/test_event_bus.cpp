// The event bus: asynchronous ordered delivery, type filtering, snapshot at firing time,
// cancellation of undelivered events, dead contexts and failing handlers.
#include "data/events/app_events.h"
#include "data/events/event_bus.h"
#include "engine/engine.h"
#include "presentation/navigation/global_members.h"

#include <QtTest>

using namespace mirel;

namespace {
// Exercises an event bus whose fire only queues work, so handlers run once the Qt event loop
// turns. Each test subscribes lambdas that append to local lists, fires events, calls settle to
// let deliveries run, and then compares what was recorded and in which order. The subscriptions
// are held in local variables because destroying one ends its listening. The last test moves from
// a standalone bus to the one each engine owns.
struct Numbered {
    int n;
};

// Lets every queued delivery run.
void settle()
{
    // More than one round, because a handler may fire again and that delivery is queued only while
    // the first one runs.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}
} // namespace

class EventBusTest : public QObject {
    Q_OBJECT
private slots:
    void deliversLaterInFiringOrderFilteredByType()
    {
        EventBus bus;
        QStringList seen;
        auto a = bus.on<Numbered>([&](const Numbered &e) { seen << QString("n%1").arg(e.n); });
        auto b = bus.on<RefreshMeetingsEvent>([&](const RefreshMeetingsEvent &) { seen << "refresh"; });
        // No event of this type is fired below, so "dash" appearing in the result would mean that
        // the type filter let something through.
        auto c = bus.on<DashboardUpdatedEvent>([&](const DashboardUpdatedEvent &) { seen << "dash"; });
        auto d = bus.on<TrayStartRecordingRequestEvent>([&](const TrayStartRecordingRequestEvent &e) {
            seen << "tray:" + e.meetingTitle.value_or("-");
        });

        bus.fire(Numbered{1});
        bus.fire(RefreshMeetingsEvent{});
        bus.fire(TrayStartRecordingRequestEvent(QString("Standup")));
        bus.fire(Numbered{2});
        bus.fire(TrayStartRecordingRequestEvent());
        QVERIFY(seen.isEmpty()); // nothing during the firing step
        settle();
        // The order is that of firing across different types, not grouped by type or by
        // subscription.
        QCOMPARE(seen, (QStringList{"n1", "refresh", "tray:Standup", "n2", "tray:-"}));
    }

    void eventFiredFromHandlerComesAfterTheCurrentBatch()
    {
        EventBus bus;
        QList<int> seen;
        bool inHandler = false;
        auto s = bus.on<Numbered>([&](const Numbered &e) {
            // Guards against synchronous delivery: if fire called handlers directly, the nested
            // fire below would enter this lambda again with the flag still set.
            QVERIFY(!inHandler); // never re-entered
            inHandler = true;
            seen << e.n;
            // Event 2 is already queued when the handler for 1 fires 10, so the expected order is
            // 1, 2, 10.
            if (e.n == 1)
                bus.fire(Numbered{10});
            inHandler = false;
        });
        bus.fire(Numbered{1});
        bus.fire(Numbered{2});
        settle();
        QCOMPARE(seen, (QList<int>{1, 2, 10}));
    }

    void onlyListenersPresentAtFiringTimeReceive()
    {
        EventBus bus;
        QList<int> early, late;
        bus.fire(Numbered{0}); // nobody listens: dropped, not kept for later listeners
        auto e = bus.on<Numbered>([&](const Numbered &ev) { early << ev.n; });
        bus.fire(Numbered{1});
        // Registered after event 1 was fired but before it is delivered. The receivers are fixed
        // at firing, so this listener sees only 2.
        auto l = bus.on<Numbered>([&](const Numbered &ev) { late << ev.n; }); // before delivery
        bus.fire(Numbered{2});
        settle();
        QCOMPARE(early, (QList<int>{1, 2}));
        QCOMPARE(late, (QList<int>{2}));
    }

    void stoppingBeforeDeliveryDropsFiredEvents_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("subscription destroyed") << "destroy";
        QTest::newRow("subscription overwritten") << "overwrite";
        QTest::newRow("context destroyed") << "context";
    }
    void stoppingBeforeDeliveryDropsFiredEvents()
    {
        QFETCH(QString, how);
        EventBus bus;
        // Held by pointer so that the context row can destroy it while the subscription object
        // still exists.
        auto context = std::make_unique<QObject>();
        QList<int> stopped, other;
        auto sub = std::make_unique<Subscription>(
            bus.on<Numbered>(context.get(), [&](const Numbered &e) { stopped << e.n; }));
        auto keep = bus.on<Numbered>([&](const Numbered &e) { other << e.n; });
        bus.fire(Numbered{1});
        bus.fire(Numbered{2});
        // Events 1 and 2 are pending at this point; each way of stopping has to discard them as
        // well as block later ones.
        if (how == "cancel")
            sub->cancel();
        else if (how == "destroy")
            sub.reset();
        else if (how == "overwrite")
            *sub = Subscription();
        else
            context.reset();
        // In the destroy row the pointer is already null, so there is no subscription left to ask.
        if (sub)
            QVERIFY(!sub->isActive());
        bus.fire(Numbered{3});
        settle();
        QCOMPARE(stopped, QList<int>());
        QCOMPARE(other, (QList<int>{1, 2, 3}));
        // The stopped listener must also leave the bus's list; the one counted is keep.
        QCOMPARE(bus.listenerCount<Numbered>(), 1);
    }

    void cancellingFromAnEarlierHandlerStopsTheSameEvent()
    {
        EventBus bus;
        QList<int> second;
        // Declared ahead of the first handler, which captures it by reference, and assigned after
        // that handler is registered, so the canceller runs first. Both listeners were present at
        // firing, so the cancellation has to be checked again right before each handler is called.
        Subscription later;
        auto first = bus.on<Numbered>([&](const Numbered &) { later.cancel(); });
        later = bus.on<Numbered>([&](const Numbered &e) { second << e.n; });
        bus.fire(Numbered{1});
        settle();
        QVERIFY(second.isEmpty());
    }

    void throwingHandlerIsReportedAndOthersStillReceive()
    {
        QStringList errors;
        // The bus hands over an exception_ptr, which has to be rethrown to read its message.
        EventBus bus([&](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception &ex) {
                errors << ex.what();
            }
        });
        QList<int> after;
        // Registered before the good listener, so the exception on event 1 occurs ahead of that
        // listener's turn. One error is expected, while the good listener still gets both 1 and 2.
        auto bad = bus.on<Numbered>([](const Numbered &e) {
            if (e.n == 1)
                throw std::runtime_error("handler broke");
        });
        auto good = bus.on<Numbered>([&](const Numbered &e) { after << e.n; });
        bus.fire(Numbered{1});
        bus.fire(Numbered{2});
        settle();
        QCOMPARE(errors, QStringList{"handler broke"});
        QCOMPARE(after, (QList<int>{1, 2}));
    }

    void subscriptionOutlivingTheBusIsHarmless()
    {
        // Lives outside the inner block so that it outlasts the bus.
        Subscription sub;
        {
            EventBus bus;
            sub = bus.on<Numbered>([](const Numbered &) {});
            bus.fire(Numbered{1}); // pending delivery dies with the bus
            QVERIFY(sub.isActive());
        }
        QVERIFY(!sub.isActive());
        // Cancelling must be possible with the bus gone; the settle after it would run any
        // delivery left in the queue.
        sub.cancel();
        settle();
    }

    void eachEngineHasItsOwnBusReportingToItsErrorHandler()
    {
        engine::EntryTable entries;
        // The engines share the entry table, yet each must get its own GlobalMembers, and repeated
        // calls to of for one engine must return the same object.
        engine::Engine a("a", "x", entries), b("b", "x", entries);
        int reportedA = 0;
        a.setUncaughtErrorHandler([&](std::exception_ptr) { ++reportedA; });
        auto &ga = GlobalMembers::of(a);
        QCOMPARE(&GlobalMembers::of(a), &ga);
        QVERIFY(&GlobalMembers::of(b) != &ga);
        ga.pendingShareId = "share-1";
        QVERIFY(!GlobalMembers::of(b).pendingShareId);

        int heardB = 0;
        auto sa = ga.eventBus().on<LiveRecordingStartEvent>(
            [](const LiveRecordingStartEvent &) { throw std::runtime_error("x"); });
        auto sb = GlobalMembers::of(b).eventBus().on<LiveRecordingStartEvent>(
            [&](const LiveRecordingStartEvent &) { ++heardB; });
        // Fired on the bus of a alone: its listener throws, which raises reportedA to 1 through
        // the engine's handler, while the listener on b stays at 0.
        ga.eventBus().fire(LiveRecordingStartEvent{});
        settle();
        QCOMPARE(reportedA, 1);
        QCOMPARE(heardB, 0);
    }
};

QTEST_MAIN(EventBusTest)
#include "test_event_bus.moc"
