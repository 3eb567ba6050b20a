// The Today view-model against the fake service: what a first-time user asks for, the first
// name, the offline rule, the item actions and silence after dispose.
#include "../api/api_rig.h"
#include "presentation/today/today_view_model.h"

#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using fake::Answer;

namespace {

// Drives the Today screen's view-model through whole loads and checks both the requests it sends
// and the state it ends in. Small helpers write the JSON bodies, and Rig ties the fake service to
// the three probes the view-model asks: token, offline and stored user. Answers and probes have to
// be set before start(), since building the view-model begins the load; settled() then waits for
// its end. The profile is fetched first and decides which fetches follow. Some tests then swap the
// answers and reload, or act on single items.
QByteArray item(const char *uuid, const char *type = "action")
{
    return QByteArray::fromStdString(Json{{"type", type}, {"title", std::string("Item ") + uuid}, {"item_uuid", uuid}}.dump());
}

// Both arguments are the inside of a JSON array: items joined by commas, or empty text for an
// empty list. With momentum false the momentum_bar key is left out altogether, not set to null.
QByteArray dashboard(const QByteArray &yourNext, const QByteArray &watch, bool momentum = true)
{
    QByteArray body = "{\"your_next\":[" + yourNext + "],\"dependencies\":[],\"watch\":[" + watch + "],\"cos_noticed\":[]";
    if (momentum)
        body += ",\"momentum_bar\":{\"percentage\":12,\"status\":\"rising\"}";
    return body + "}";
}

// A null id gives a valid answer with no meetings, which is a different case from a failed
// request.
QByteArray meetings(const char *id)
{
    return id ? "{\"meetings\":[{\"id\":\"" + QByteArray(id) + "\",\"summary\":\"Sync\"}],\"page\":1,\"total_pages\":1}"
              : QByteArray("{\"meetings\":[],\"page\":1,\"total_pages\":0}");
}

// vm is declared last so that it is destroyed first, while the service and the values its probes
// read still exist. The probes capture this, so a Rig must not be moved once start() has run.
struct Rig {
    ApiRig api;
    bool token = true;
    bool offline = false;
    std::optional<UserDo> stored;
    std::unique_ptr<TodayScreenViewModel> vm;

    Rig() { api.service.clearAnswers(); }
    void me(const QByteArray &body, int status = 200) { api.service.on("GET", "/authentication/me", Answer::json(body, status)); }
    void start()
    {
        // The lambdas read the members at the time of the call, so a later change to token,
        // offline or stored is seen by the next probe.
        TodayViewModelDeps deps{api.api(), [this] { return token; }, [this] { return offline; }, [this] { return stored; }};
        vm = std::make_unique<TodayScreenViewModel>(deps);
    }
    // Returns false if the load has not ended after 5 seconds, so callers wrap it in QVERIFY.
    bool settled() { return QTest::qWaitFor([this] { return !vm->isLoading(); }, 5000); }
    QStringList paths() const
    {
        QStringList out;
        for (const fake::RecordedRequest &r : api.service.requests())
            out << QString::fromLatin1(r.method) + " " + r.path + (r.query.isEmpty() ? QString() : "?" + r.query.toString());
        return out;
    }
};

} // namespace

class TodayViewModelTest : public QObject {
    Q_OBJECT
private slots:
    void aFirstTimeUserAsksOnlyForTheNextMeeting()
    {
        Rig r;
        r.me(R"({"name":"Ada Lovelace","isFirstTimeUser":true})");
        r.api.service.on("GET", "/meetings/upcoming", Answer::json(meetings("m1")));
        r.start();
        QVERIFY(r.settled());
        // The order is compared as recorded: the profile has to be answered before the view-model
        // knows that this user needs no dashboard and no ongoing meetings.
        QCOMPARE(r.paths(), QStringList({"GET /authentication/me", "GET /meetings/upcoming?page=1&limit=1"}));
        QVERIFY(r.vm->isFirstTimeUser());
        QCOMPARE(r.vm->upcomingMeetings().size(), 1);
        QVERIFY(!r.vm->momentumCard());
        QVERIFY(!r.vm->isOfflineNoData());
    }

    void anyOtherUserGetsTheThreeFetches()
    {
        Rig r;
        // A profile without isFirstTimeUser counts as an ordinary user, so the ongoing, upcoming
        // and dashboard requests follow.
        r.me(R"({"name":"Ada"})");
        r.api.service.on("GET", "/meetings/ongoing", Answer::json(R"({"meetings":[{"id":"live-1","summary":"Live"}]})"));
        r.api.service.on("GET", "/meetings/upcoming", Answer::json(meetings("m1")));
        r.api.service.on("GET", "/insights/today-dashboard", Answer::json(dashboard(item("a") + "," + item("b"), item("c"))));
        r.start();
        QVERIFY(r.settled());
        QStringList asked = r.paths();
        // Sorted because the test does not rely on the order in which the three fetches reach the
        // service.
        asked.sort();
        QCOMPARE(asked, QStringList({"GET /authentication/me", "GET /insights/today-dashboard", "GET /meetings/ongoing",
                                     "GET /meetings/upcoming?page=1&limit=1"}));
        QCOMPARE(r.vm->yourNextItems().size(), 2);
        QCOMPARE(r.vm->watchItems().size(), 1);
        QCOMPARE(r.vm->ongoingMeetings().size(), 1);
        QVERIFY(r.vm->momentumCard());
        QCOMPARE(r.vm->momentumCard()->label, QStringLiteral("Rising"));
        QVERIFY(r.vm->hasItems());
    }

    // The first word of the profile's name is used, then the first word of the stored user's name,
    // then "there". A failed profile request takes the same path as a profile without a name: with
    // "Grace Hopper" stored, both give "Grace".
    void firstName_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("firstName");
        QTest::newRow("two words") << QByteArray(R"({"name":"Ada Lovelace"})") << 200 << "" << "Ada";
        QTest::newRow("one word") << QByteArray(R"({"name":"Ada"})") << 200 << "" << "Ada";
        QTest::newRow("empty") << QByteArray(R"({"name":""})") << 200 << "" << "there";
        QTest::newRow("missing") << QByteArray("{}") << 200 << "" << "there";
        QTest::newRow("missing, stored user") << QByteArray("{}") << 200 << "Grace Hopper" << "Grace";
        QTest::newRow("profile fails, stored user") << QByteArray("{}") << 500 << "Grace Hopper" << "Grace";
        QTest::newRow("profile fails, nothing stored") << QByteArray("{}") << 500 << "" << "there";
    }
    void firstName()
    {
        QFETCH(QByteArray, profile);
        QFETCH(int, status);
        QFETCH(QString, storedName);
        Rig r;
        r.me(profile, status);
        // An empty column leaves stored as nullopt, meaning no stored user at all rather than one
        // with an empty name.
        if (!storedName.isEmpty()) {
            UserDo u;
            u.name = storedName;
            r.stored = u;
        }
        r.start();
        QVERIFY(r.settled());
        QTEST(r.vm->firstName().value_or(QString()), "firstName");
        // Holds for the rows with status 500 too: a profile that could not be fetched does not
        // make the user a first-time one.
        QVERIFY(!r.vm->isFirstTimeUser());
    }

    void noTokenDoesNothing()
    {
        Rig r;
        r.token = false;
        r.start();
        // A fixed wait, because settled() would time out here: without a token the view-model
        // stays in its loading state and sends no request.
        QTest::qWait(100);
        QVERIFY(r.vm->isLoading());
        QVERIFY(r.api.service.requests().isEmpty());
    }

    // The offline state needs four things together: the probe says offline, there are no items,
    // there is no meeting, and the user is not a first-time one. Each of the later rows changes
    // one of these from the first row, and that is enough to turn the state off.
    void offlineRule_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QByteArray>("dashboardBody");
        QTest::addColumn<QByteArray>("upcoming");
        QTest::addColumn<bool>("firstTime");
        QTest::addColumn<bool>("offlineNoData");
        const QByteArray none = "{}";
        QTest::newRow("offline, nothing") << true << none << meetings(nullptr) << false << true;
        QTest::newRow("offline, cached items") << true << dashboard(item("a"), "") << meetings(nullptr) << false << false;
        QTest::newRow("offline, only a next meeting") << true << none << meetings("m1") << false << false;
        QTest::newRow("offline, first-time user") << true << none << meetings(nullptr) << true << false;
        QTest::newRow("online, nothing") << false << none << meetings(nullptr) << false << false;
    }
    void offlineRule()
    {
        QFETCH(bool, offline);
        QFETCH(QByteArray, dashboardBody);
        QFETCH(QByteArray, upcoming);
        QFETCH(bool, firstTime);
        Rig r;
        r.offline = offline; // the probe only: answers may still come (from the cache)
        r.me(firstTime ? R"({"isFirstTimeUser":true})" : "{}");
        r.api.service.on("GET", "/meetings/ongoing", Answer::json(R"({"meetings":[]})"));
        r.api.service.on("GET", "/meetings/upcoming", Answer::json(upcoming));
        r.api.service.on("GET", "/insights/today-dashboard", Answer::json(dashboardBody));
        r.start();
        QVERIFY(r.settled());
        QTEST(r.vm->isOfflineNoData(), "offlineNoData");
        // The offline state is not an error, so no row may set a message.
        QVERIFY(!r.vm->errorMessage());
    }

    // A profile of the wrong shape throws: offline gives the offline state, online the error.
    void anExceptionEndsTheLoad_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("online") << false;
        QTest::newRow("offline") << true;
    }
    void anExceptionEndsTheLoad()
    {
        QFETCH(bool, offline);
        Rig r;
        r.offline = offline;
        // The name is a number where text is expected, so the request succeeds but reading the
        // profile throws.
        r.me(R"({"name":42})");
        r.start();
        QVERIFY(r.settled());
        QCOMPARE(r.vm->isOfflineNoData(), offline);
        // The two outcomes exclude each other: offline sets the offline state without a message,
        // online sets a message without the offline state.
        QCOMPARE(r.vm->errorMessage().has_value(), !offline);
        // A reload clears the flags first.
        r.api.service.clearAnswers();
        r.me(R"({"name":"Ada"})");
        r.api.service.on("GET", "/insights/today-dashboard", Answer::json(dashboard(item("a"), "")));
        auto reload = r.vm->reload();
        // Checked before the event loop runs again, so the flags must be cleared inside the
        // reload() call itself and not when the answers arrive.
        QVERIFY(!r.vm->errorMessage() && !r.vm->isOfflineNoData() && r.vm->isLoading());
        QVERIFY(r.settled());
        // No meeting answers were registered after clearAnswers(), yet the dashboard's item is
        // there: the lists do not depend on the meeting fetches.
        QCOMPARE(r.vm->yourNextItems().size(), 1);
    }

    void itemActionsRemoveEverywhereAtOnce()
    {
        Rig r;
        r.me("{}");
        // "x" is in two lists; the status request fails, the item stays gone.
        r.api.service.on("GET", "/insights/today-dashboard", Answer::json(dashboard(item("x") + "," + item("a"), item("x"))));
        r.api.service.on("POST", "/insights/today-dashboard/update-status", Answer::failure(500));
        r.start();
        QVERIFY(r.settled());
        QSignalSpy changed(r.vm.get(), &TodayScreenViewModel::changed);
        r.vm->markAsDone("x");
        // One notice for the whole action, although "x" leaves two lists, and it comes before the
        // service has replied.
        QCOMPARE(changed.count(), 1);
        // "a" is what remains: the list held "x" and "a", and the watch list held just "x".
        QCOMPARE(r.vm->yourNextItems().size(), 1);
        QVERIFY(r.vm->watchItems().isEmpty());
        QVERIFY(!r.vm->holdsItem("x"));
        r.vm->dismissItem("a");
        QVERIFY(!r.vm->hasItems());
        QVERIFY(QTest::qWaitFor([&] {
            int n = 0;
            for (const auto &q : r.api.service.requests())
                n += q.path == QLatin1String("/insights/today-dashboard/update-status");
            // At least two and not exactly two, since a failing request may be sent more than
            // once; the loop below drops repeated bodies for the same reason.
            return n >= 2;
        }, 5000));
        QStringList bodies;
        for (const auto &q : r.api.service.requests())
            if (q.path == QLatin1String("/insights/today-dashboard/update-status") && !bodies.contains(q.body))
                bodies << q.body;
        // Marking as done and dismissing use the same route and differ in the status they send:
        // "done" for the first, "removed" for the second.
        QCOMPARE(bodies, QStringList({R"({"item_uuid":"x","status":"done"})", R"({"item_uuid":"a","status":"removed"})"}));
        QVERIFY(!r.vm->hasItems());
    }

    void noMomentumBarNoCard()
    {
        Rig r;
        r.me("{}");
        r.api.service.on("GET", "/insights/today-dashboard", Answer::json(dashboard(item("a"), "", false)));
        r.start();
        QVERIFY(r.settled());
        QVERIFY(!r.vm->momentumCard());
        QCOMPARE(r.vm->yourNextItems().size(), 1);
        // A failed dashboard empties the lists and the card.
        r.api.service.clearAnswers();
        r.api.service.on("GET", "/insights/today-dashboard", Answer::failure(500));
        auto reload = r.vm->reload();
        QVERIFY(r.settled());
        QVERIFY(!r.vm->hasItems());
        // The dashboard itself is unset after the failure, so the item from the first load cannot
        // reappear.
        QVERIFY(!r.vm->dashboard());
    }

    void nothingAfterDispose()
    {
        Rig r;
        r.me("{}");
        // The delay of 200 ms keeps the load open long enough for dispose() to fall in the middle
        // of it.
        r.api.service.on("GET", "/insights/today-dashboard", Answer{200, dashboard(item("a"), ""), "application/json", std::chrono::milliseconds(200)});
        r.start();
        QSignalSpy changed(r.vm.get(), &TodayScreenViewModel::changed);
        r.vm->dispose();
        QVERIFY(QTest::qWaitFor([&] { return !r.vm->isLoading(); }, 5000)); // the load still ends
        // The answer is still stored after dispose(); what stops is the changed signal, for the
        // load as well as for markAsDone() below.
        QCOMPARE(r.vm->yourNextItems().size(), 1);
        r.vm->markAsDone("a");
        QCOMPARE(changed.count(), 0);
        // Destroyed mid-load: nothing touches it afterwards.
        auto reload = r.vm->reload();
        r.vm.reset();
        // Longer than the 200 ms delay, so an answer that comes after the view-model is gone still
        // lands within the test.
        QTest::qWait(400);
    }
};

QTEST_MAIN(TodayViewModelTest)
#include "test_today_view_model.moc"
