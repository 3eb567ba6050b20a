// The engine and channel layer: messages, replies, ordering, validation, isolation, async idiom.
#include "engine/async.h"
#include "engine/channel_value.h"
#include "engine/engine.h"

#include <QtTest>

using namespace mirel;
using namespace mirel::engine;

namespace {
// Drives the engine layer through its public calls and checks what comes back on the event loop.
// In the messaging tests two MethodChannel ends with the same name share one Messenger, and a call
// made on one Side reaches the handler set on the other, which answers through a MethodResult.
// Delivery is queued, so the tests keep the Reply in a local and wait for it with QTRY_ macros.
// The remaining tests cover plain-data checks, state kept per Engine, and coroutines started with
// spawn().
MethodCallHandler echo()
{
    return [](const MethodCall &c, MethodResultPtr r) {
        if (c.method == QLatin1String("echo"))
            r->success(c.arguments);
        else
            r->notImplemented();
    };
}

// A piece of per-engine state, as the application keeps its single instances.
struct Counter {
    // The handler increments before it replies, so the first reply of a fresh engine is 1, not 0.
    int value = 0;
};
} // namespace

class EngineChannelsTest : public QObject {
    Q_OBJECT
private slots:
    void roundTripsBothWays_data()
    {
        QTest::addColumn<bool>("fromHost");
        QTest::newRow("host to logic") << true;
        QTest::newRow("logic to host") << false;
    }
    void roundTripsBothWays()
    {
        QFETCH(bool, fromHost);
        Messenger m(QStringLiteral("e"));
        MethodChannel host(&m, QStringLiteral("c"), Side::Host);
        MethodChannel logic(&m, QStringLiteral("c"), Side::Logic);
        (fromHost ? logic : host).setMethodCallHandler(echo());
        // The byte array is given its length because its first byte is zero: without the 2 it
        // would be read as an empty C string. The null inside the list checks that an empty
        // element keeps its place.
        const QVariantMap args{{QStringLiteral("n"), qint64(3)},
                               {QStringLiteral("data"), QByteArray("\x00\x01", 2)},
                               {QStringLiteral("list"), QVariantList{1.5, QString("x"), QVariant()}}};
        std::optional<Reply> got;
        (fromHost ? host : logic).invokeMethod(QStringLiteral("echo"), args, [&](const Reply &r) { got = r; });
        QVERIFY(!got); // never answered synchronously
        QTRY_VERIFY(got.has_value());
        QCOMPARE(got->kind, Reply::Kind::Success);
        QCOMPARE(got->value, QVariant(args));
    }

    void answersForUnknownMethodAndMissingHandler()
    {
        Messenger m(QStringLiteral("e"));
        MethodChannel host(&m, QStringLiteral("known"), Side::Host);
        MethodChannel logic(&m, QStringLiteral("known"), Side::Logic);
        logic.setMethodCallHandler(echo());
        // A call from the Logic side looks for a handler on the Host side, and none is set for
        // this name. That must be told apart from a handler that exists but declines the method,
        // as echo() does for "nope".
        MethodChannel nobody(&m, QStringLiteral("mirel/audio_interruption"), Side::Logic);
        std::optional<Reply> unknown, missing;
        host.invokeMethod(QStringLiteral("nope"), {}, [&](const Reply &r) { unknown = r; });
        nobody.invokeMethod(QStringLiteral("x"), {}, [&](const Reply &r) { missing = r; });
        QTRY_VERIFY(unknown && missing);
        QCOMPARE(unknown->kind, Reply::Kind::NotImplemented);
        QCOMPARE(missing->kind, Reply::Kind::MissingHandler);
    }

    void keepsOrderAndNeverReenters()
    {
        Messenger m(QStringLiteral("e"));
        MethodChannel host(&m, QStringLiteral("c"), Side::Host);
        MethodChannel logic(&m, QStringLiteral("c"), Side::Logic);
        QList<qint64> seen;
        int depth = 0, maxDepth = 0;
        logic.setMethodCallHandler([&](const MethodCall &c, MethodResultPtr r) {
            // Counts how many handler runs are active at once. If the nested invokeMethod below
            // delivered its call directly, the handler would be entered again before --depth and
            // the maximum would become 2.
            maxDepth = std::max(maxDepth, ++depth);
            seen << c.arguments.toLongLong();
            // A call sent from inside a handler is queued behind the ones already sent.
            if (c.arguments.toLongLong() == 0)
                host.invokeMethod(QStringLiteral("n"), qint64(1000));
            r->success();
            --depth;
        });
        // All 200 calls are queued before the event loop runs, so the call that handler 0 sends
        // comes after number 199. That makes 201 deliveries: 0 to 199, then 1000.
        for (qint64 i = 0; i < 200; ++i)
            host.invokeMethod(QStringLiteral("n"), i);
        QCOMPARE(seen.size(), 0);
        QTRY_COMPARE(seen.size(), 201);
        for (qint64 i = 0; i < 200; ++i)
            QCOMPARE(seen[i], i);
        QCOMPARE(seen.last(), qint64(1000));
        QCOMPARE(maxDepth, 1);
    }

    void refusesValuesThatAreNotPlainData_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("why"); // where the first value that is not plain data is
        QTest::newRow("null") << QVariant() << true << QString();
        QTest::newRow("nested map") << QVariant(QVariantMap{{"a", QVariantList{true, qint64(1)}}}) << true << QString();
        QTest::newRow("object") << QVariant::fromValue<QObject *>(this) << false << "$: QObject*";
        QTest::newRow("date") << QVariant(QDateTime::currentDateTime()) << false << "$: QDateTime";
        QTest::newRow("date inside map") << QVariant(QVariantMap{{"when", QDate(2026, 1, 1)}}) << false
                                         << "$.when: QDate";
        QTest::newRow("deep in lists and maps")
            << QVariant(QVariantMap{{"a", true},
                                    {"state", QVariantList{qint64(1), QVariantMap{{"ok", QString("x")}},
                                                           QVariantMap{{"b", qint64(2)}, {"when", QTime(9, 30)}}}}})
            << false << "$.state[2].when: QTime";
        QTest::newRow("hash") << QVariant(QVariantHash{{"a", 1}}) << false << "$: QVariantHash";
    }
    void refusesValuesThatAreNotPlainData()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, accepted);
        QFETCH(QString, why);
        // Stays empty for an accepted value, which is what the accepted rows expect in "why".
        QString said;
        QCOMPARE(isChannelValue(value, &said), accepted);
        QCOMPARE(said, why);
        Messenger m(QStringLiteral("e"));
        MethodChannel host(&m, QStringLiteral("c"), Side::Host);
        MethodChannel logic(&m, QStringLiteral("c"), Side::Logic);
        int delivered = 0;
        logic.setMethodCallHandler([&](const MethodCall &, MethodResultPtr r) { ++delivered; r->success(); });
        std::optional<Reply> got;
        // Announced for the refused rows alone, since Qt Test fails a test when an announced
        // message never appears.
        if (!accepted)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused a call"));
        host.invokeMethod(QStringLiteral("m"), value, [&](const Reply &r) { got = r; });
        QTRY_VERIFY(got.has_value());
        // A refused value never reaches the handler, yet the caller still gets a reply, an Error,
        // so nobody is left waiting.
        QCOMPARE(delivered, accepted ? 1 : 0);
        QCOMPARE(got->kind, accepted ? Reply::Kind::Success : Reply::Kind::Error);
    }

    void argumentReaderRules()
    {
        // A reader over something other than a map behaves as if the key were absent: the lookup
        // gives the default.
        const ArgReader notMap(QVariant(QString("x")));
        QVERIFY(!notMap.isMap());
        QCOMPARE(notMap.string("appName", "an app"), QString("an app"));
        const ArgReader r(QVariantMap{{"s", QString("v")}, {"b", QString("false")}, {"n", qint64(7)}});
        QCOMPARE(r.string("s"), QString("v"));
        QCOMPARE(r.string("n", "dflt"), QString("dflt")); // wrong type takes the default
        // The text "false" is not converted to a boolean. It counts as a wrong type, so the
        // default true comes back.
        QCOMPARE(r.boolean("b", true), true);
        QCOMPARE(r.number("n"), std::optional<double>(7));
        QCOMPARE(toChannelValue(QVariant(int(5))).typeId(), int(QMetaType::LongLong));
    }

    void twoEnginesOnOneEntryAreIsolated()
    {
        EntryTable entries;
        entries.add("counter", [](Engine &e) {
            e.objects().getOrCreate<Counter>([] { return std::make_unique<Counter>(); });
            auto channel = std::make_shared<MethodChannel>(e.messenger(), "counter", Side::Logic);
            Engine *self = &e;
            // The handler holds a shared pointer to its own channel, which keeps the channel alive
            // after the entry function has returned.
            channel->setMethodCallHandler([self, channel](const MethodCall &, MethodResultPtr r) {
                r->success(qint64(++self->objects().get<Counter>().value));
            });
        });
        Engine a("a", "counter", entries), b("b", "counter", entries);
        QVERIFY(a.run() && b.run());
        QVERIFY(!a.objects().find<Counter>()); // the entry runs on the event loop, not in run()
        MethodChannel ha(a.messenger(), "counter", Side::Host), hb(b.messenger(), "counter", Side::Host);
        // Replies are collected per engine. With one Counter shared by both, the four calls would
        // count up to 4 and b could not answer 1 after a's 1, 2, 3.
        QList<qint64> fromA, fromB;
        for (int i = 0; i < 3; ++i)
            ha.invokeMethod("inc", {}, [&](const Reply &r) { fromA << r.value.toLongLong(); });
        hb.invokeMethod("inc", {}, [&](const Reply &r) { fromB << r.value.toLongLong(); });
        QTRY_COMPARE(fromA.size() + fromB.size(), 4);
        QCOMPARE(fromA, (QList<qint64>{1, 2, 3}));
        QCOMPARE(fromB, (QList<qint64>{1}));
        QVERIFY(a.objects().find<Counter>() != b.objects().find<Counter>());
        QVERIFY(a.qmlEngine() != b.qmlEngine());
        Engine unknown("u", "nope", entries);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("has no entry"));
        QVERIFY(!unknown.run());
    }

    void spawnRoutesErrorsAndGuardStopsAfterDeath()
    {
        std::exception_ptr caught;
        // The sleep makes the coroutine suspend first, so the exception is thrown after spawn()
        // has returned. No caller is left on the stack to catch it, and it has to arrive through
        // the error handler.
        spawn([]() -> QCoro::Task<> {
            co_await sleepFor(std::chrono::milliseconds(1));
            throw std::runtime_error("boom");
        }(), [&](std::exception_ptr e) { caught = e; });
        QTRY_VERIFY(caught != nullptr);

        auto *owner = new QObject;
        bool touchedAfterDeath = false, finished = false;
        // The pointers are passed as parameters, not captured. Parameters are copied into the
        // coroutine frame, while captures live in the lambda object, which is gone before the
        // coroutine resumes.
        spawn([](QObject *o, bool *touched, bool *done) -> QCoro::Task<> {
            // The guard has to be taken before the first co_await, while the object is still known
            // to exist.
            auto alive = lifeGuard(o);
            co_await sleepFor(std::chrono::milliseconds(20));
            *done = true;
            if (!alive)
                co_return;
            *touched = true;
        }(owner, &touchedAfterDeath, &finished), {});
        // Runs during the 20 ms sleep. The coroutine still resumes and sets finished, which proves
        // that it got as far as the guard and returned there.
        delete owner;
        QTRY_VERIFY(finished);
        QVERIFY(!touchedAfterDeath);
    }

    void resultAnswersOnce()
    {
        int calls = 0;
        {
            // The scope ends before the count is checked, so the destructor is covered too: after
            // success() neither the second answer nor the destruction may send another reply.
            MethodResult r([&](const Reply &) { ++calls; });
            r.success(qint64(1));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("answered twice"));
            r.error("x");
        }
        QCOMPARE(calls, 1);
        // A result destroyed without an answer replies by itself, with success and a null value,
        // so a handler that forgets to answer does not leave its caller waiting.
        std::optional<Reply> dropped;
        { MethodResult r([&](const Reply &x) { dropped = x; }); }
        QVERIFY(dropped && dropped->isSuccess() && dropped->value.isNull());
    }
};

QTEST_MAIN(EngineChannelsTest)
#include "test_engine_channels.moc"
