// The spaces list bloc and the space meetings bloc against the fake service: the states each
// emits, in order, for paging, failures, offline answers, the debounced search of the
// add-meetings screen, the ticks across a search and an add, and the cleared search.
#include "spaces_rig.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"
#include "data/services/meetings_manager.h"
#include "presentation/spaces/space_add_meetings_driver.h"
#include "presentation/spaces/space_meetings_bloc.h"
#include "presentation/spaces/spaces_bloc.h"

#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using fake::Answer;

namespace {

// Writes a list as its ids, such as [a,b], or [] when it is empty. The id argument is a callable,
// so plain items and shared pointers can use the same code.
template <class List, class Id>
QString idList(const List &list, Id id)
{
    QStringList out;
    for (const auto &item : list)
        out << id(item);
    return '[' + out.join(',') + ']';
}

// Turns a state into one short text, such as "Loaded [a,b] 2/3 more busy", so that a whole
// sequence can be compared as a string. A state not named here comes out as "Initial", so a new
// state type needs its own line.
QString describe(const SpacesState &s)
{
    if (const auto *l = s.as<SpacesLoaded>())
        return QStringLiteral("Loaded %1 %2/%3%4%5")
            .arg(idList(l->spaces, [](const SpacePtr &p) { return p->id.value_or("?"); }))
            .arg(l->currentPage)
            .arg(l->totalPages)
            .arg(l->hasMore ? " more" : "")
            .arg(l->isLoadingMore ? " busy" : "");
    if (const auto *e = s.as<SpacesError>())
        return "Error " + e->message;
    if (const auto *e = s.as<SpaceDeleteFailed>())
        return "DeleteFailed " + e->message;
    if (s.is<SpacesLoading>()) return "Loading";
    if (s.is<SpacesNoInternet>()) return "NoInternet";
    if (s.is<SpacesDeleteSuccess>()) return "DeleteSuccess";
    return "Initial";
}

// The ticks are printed in the order the state holds them, not in list order: ticking m2 and then
// m1 gives ticks[m2,m1].
QString describe(const SpaceMeetingsState &s)
{
    auto meetingIds = [](const QList<UpcomingMeetingItem> &l) { return idList(l, [](const UpcomingMeetingItem &m) { return m.id; }); };
    if (const auto *l = s.as<UpcomingMeetingLoaded>())
        return QStringLiteral("List %1 p%2%3%4 ticks[%5]")
            .arg(meetingIds(l->meetings))
            .arg(l->currentPage)
            .arg(l->hasMore ? " more" : "")
            .arg(l->isLoadingMore ? " busy" : "")
            .arg(l->selectedIds.join(','));
    // All three texts go in with a single arg() call, which does not look again at what it has
    // inserted, so the query may contain any characters.
    if (const auto *f = s.as<MeetingSearchLoaded>())
        return QStringLiteral("Search %1 '%2' ticks[%3]").arg(meetingIds(f->results), f->query, f->selectedIds.join(','));
    if (const auto *l = s.as<SpaceMeetingLoaded>())
        return QStringLiteral("SpaceMeetings %1").arg(l->response.meetings.size());
    if (const auto *e = s.as<SpaceMeetingError>())
        return "Error " + e->message;
    if (s.is<SpaceMeetingLoading>()) return "Loading";
    if (s.is<SelectedMeetingIdsCollected>()) return "Collected";
    if (s.is<SpaceMeetingDeleteSuccess>()) return "DeleteSuccess";
    if (s.is<SpaceMeetingDeleteFailed>()) return "DeleteFailed";
    if (s.is<SpacesMeetingNoInternet>()) return "NoInternet";
    return "Initial";
}

// The ids "a" and "b" with page 1 of 3 give
// {"spaces":[{"id":"a"},{"id":"b"}],"page":1,"total_pages":3}. Ids are pasted in without escaping,
// so they must not contain quotes or backslashes.
QByteArray spacesPage(const QStringList &ids, int page, int totalPages)
{
    QStringList rows;
    for (const QString &id : ids)
        rows << QStringLiteral("{\"id\":\"%1\"}").arg(id);
    return QStringLiteral("{\"spaces\":[%1],\"page\":%2,\"total_pages\":%3}").arg(rows.join(',')).arg(page).arg(totalPages).toUtf8();
}

// Like spacesPage, but with a start and an end time for each meeting; they are the same for all,
// so tests can tell meetings apart by id alone.
QByteArray recentPage(const QStringList &ids, int page, int totalPages)
{
    QStringList rows;
    for (const QString &id : ids)
        rows << QStringLiteral("{\"id\":\"%1\",\"start_time\":\"2026-01-05T08:00:00Z\",\"end_time\":\"2026-01-05T09:00:00Z\"}").arg(id);
    return QStringLiteral("{\"meetings\":[%1],\"page\":%2,\"total_pages\":%3}").arg(rows.join(',')).arg(page).arg(totalPages).toUtf8();
}

// An answer that is used up after one request. Several of them registered for the same route are
// served in turn, which lets a test script page 1, a failure and a later page.
Answer once(const QByteArray &body, int status = 200)
{
    Answer a = Answer::json(body, status);
    a.times = 1;
    return a;
}

// A bloc over the fake service that writes down every state it emits.
template <class B>
struct BlocRig : SpacesApiRig {
    NetworkObserver network{connectivity};
    // The analytics object takes ownership in the next line. This raw pointer is kept to read the
    // logged events and is valid as long as that object lives, so the two must stay in this order.
    LocalAnalyticsSink *sink = new LocalAnalyticsSink;
    AppAnalytics analytics{std::unique_ptr<AnalyticsSink>(sink)};
    MeetingsManager manager;
    std::unique_ptr<B> bloc;
    QStringList trace;

    // Takes whatever further arguments the bloc's constructor needs after the three common ones:
    // the spaces bloc gets the manager, the meetings bloc nothing.
    template <class... Extra>
    explicit BlocRig(Extra &...extra) : bloc(std::make_unique<B>(spaces, network, analytics, extra...))
    {
        // The connection has no receiver object, so the lambda runs directly during the signal and
        // sees each state before the next replaces it. It is made after the bloc is built, so the
        // starting state is not part of the trace.
        QObject::connect(bloc.get(), &StateHolderBase::stateChanged, [this] { trace << describe(bloc->state()); });
    }
    // Runs the event loop until no handler is busy, and gives false after five seconds. Callers
    // wrap it in QVERIFY so that a stuck handler ends the test instead of leading to a confusing
    // trace.
    bool settle() { return QTest::qWaitFor([this] { return bloc->runningHandlers() == 0; }, 5000); }
    // Empties the trace as well, so each comparison covers just the states emitted since the last
    // call. Tests also call it without using the result, to drop the states of their setup.
    QString take()
    {
        const QString out = trace.join(" | ");
        trace.clear();
        return out;
    }
    int count(const QString &path) const { return service.requestsTo(path).size(); }
};

struct SpacesRig : BlocRig<SpacesBloc> {
    // The base class must keep the manager declared before the bloc: the reference is passed on
    // here, and the bloc receives it once the manager has been constructed.
    SpacesRig() : BlocRig<SpacesBloc>(manager) {}
};
using MeetingsRig = BlocRig<SpaceMeetingsBloc>;

} // namespace

class SpacesBlocsTest : public QObject {
    Q_OBJECT
private slots:
    // ---- the spaces list ----

    void firstPage_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("loggedEvents");
        QTest::newRow("page 1 of 3") << spacesPage({"a", "b"}, 1, 3) << 200 << false << "Loading | Loaded [a,b] 1/3 more" << 1;
        // Without page figures the list counts as page 1 of 1, so no further page is offered.
        QTest::newRow("no page figures") << QByteArray(R"({"spaces":[{"id":"a"}]})") << 200 << false
                                         << "Loading | Loaded [a] 1/1" << 1;
        // Being offline does not stop the fake service from answering. An empty answer is then
        // shown as "NoInternet" and not as an empty list, yet the loaded event is still logged.
        QTest::newRow("offline, empty page") << spacesPage({}, 1, 1) << 200 << true << "Loading | NoInternet" << 1;
        // Spaces that did arrive win over the offline flag.
        QTest::newRow("offline, spaces shown") << spacesPage({"a"}, 1, 1) << 200 << true << "Loading | Loaded [a] 1/1" << 1;
        // The "Exception: " in front of the service's detail is removed before the message reaches
        // the state, and a failure logs no loaded event.
        QTest::newRow("service failure") << QByteArray(R"({"detail":"Exception: spaces are down"})") << 400 << false
                                         << "Loading | Error spaces are down" << 0;
    }
    void firstPage()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, offline);
        SpacesRig rig;
        if (offline)
            rig.connectivity.setOffline();
        rig.service.on("GET", "/spaces/", Answer::json(body, status));
        rig.bloc->add(SpacesFetchRequested{});
        QVERIFY(rig.settle());
        QFETCH(QString, expected);
        QFETCH(int, loggedEvents);
        QCOMPARE(rig.take(), expected);
        QCOMPARE(rig.sink->events("space_list_loaded").size(), loggedEvents);
    }

    // Page 2 of 3, then 3 of 3; a request while a page loads, after the last page, or after a
    // delete is ignored without a request; a failed page keeps the list and is asked again.
    void loadMore()
    {
        SpacesRig rig;
        // The four answers are used up in the order of the requests: page 1, page 2, a failure for
        // page 3, and page 3 when it is asked for again.
        rig.service.on("GET", "/spaces/", once(spacesPage({"a"}, 1, 3)));
        rig.service.on("GET", "/spaces/", once(spacesPage({"b"}, 2, 3)));
        rig.service.on("GET", "/spaces/", once("{}", 500));
        rig.service.on("GET", "/spaces/", once(spacesPage({"c"}, 3, 3)));
        rig.bloc->add(SpacesFetchRequested{});
        QVERIFY(rig.settle());
        rig.take();

        rig.bloc->add(SpacesLoadMoreRequested{});
        // Both events are added before the event loop runs, so the second meets a load in progress
        // and is dropped. The count of two below is the first page and page 2.
        rig.bloc->add(SpacesLoadMoreRequested{}); // while the page loads
        QVERIFY(rig.settle());
        QCOMPARE(rig.take(), "Loaded [a] 1/3 more busy | Loaded [a,b] 2/3 more");
        QCOMPARE(rig.count("/spaces/"), 2);
        // The bloc also hands the gathered list to the manager: both pages, not just the newest
        // one.
        QCOMPARE(rig.manager.loadedSpaces.size(), 2);

        rig.bloc->add(SpacesLoadMoreRequested{}); // fails
        QVERIFY(rig.settle());
        // A failed page gives no error state. The list returns without "busy", still at page 2 of
        // 3 and with "more", so the same page can be tried again.
        QCOMPARE(rig.take(), "Loaded [a,b] 2/3 more busy | Loaded [a,b] 2/3 more");
        rig.bloc->add(SpacesLoadMoreRequested{});
        QVERIFY(rig.settle());
        QCOMPARE(rig.take(), "Loaded [a,b] 2/3 more busy | Loaded [a,b,c] 3/3");
        const auto pages = rig.service.requestsTo("/spaces/");
        QCOMPARE(pages.size(), 4);
        // Requests 2 and 3 are the failed one and its repeat. Both ask for page 3, so a failure
        // does not move the page number on.
        QCOMPARE(pages.at(2).query.queryItemValue("page"), "3");
        QCOMPARE(pages.at(3).query.queryItemValue("page"), "3");
        // Three further pages were asked for and two arrived; the failed one logs no event.
        QCOMPARE(rig.sink->events("space_load_more").size(), 2);

        rig.bloc->add(SpacesLoadMoreRequested{}); // no page left
        QVERIFY(rig.settle());
        QCOMPARE(rig.take(), "");
        QCOMPARE(rig.count("/spaces/"), 4);
    }

    void loadMoreAfterDelete()
    {
        SpacesRig rig;
        // Page 1 of 3 leaves pages to load, so it is the delete, and not the end of the list, that
        // makes the later request be ignored.
        rig.service.on("GET", "/spaces/", Answer::json(spacesPage({"a"}, 1, 3)));
        rig.service.on("DELETE", "/spaces/a", Answer::json(R"({"success":true,"space_id":"a"})"));
        rig.bloc->add(SpacesFetchRequested{});
        QVERIFY(rig.settle());
        rig.bloc->add(SpacesDeleteRequested{"a"});
        QVERIFY(rig.settle());
        rig.take();
        rig.bloc->add(SpacesLoadMoreRequested{});
        QVERIFY(rig.settle());
        QCOMPARE(rig.take(), "");
        // The delete went to "/spaces/a", which is another path, so the one request counted here
        // is the first page.
        QCOMPARE(rig.count("/spaces/"), 1);
    }

    void deleteSpace_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("expected");
        QTest::newRow("deleted") << 200 << QByteArray(R"({"success":true})") << false << "DeleteSuccess";
        // The text comes from "message" here and from "detail" in the list's failure, so both
        // forms of error body are covered.
        QTest::newRow("refused") << 404 << QByteArray(R"({"message":"Space not found"})") << false << "DeleteFailed Space not found";
    }
    void deleteSpace()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, offline);
        QFETCH(QString, expected);
        SpacesRig rig;
        if (offline)
            rig.connectivity.setOffline();
        rig.service.on("DELETE", "/spaces/s1", Answer::json(body, status));
        // No list has been loaded before, and a delete emits its outcome alone, without "Loading"
        // in front.
        rig.bloc->add(SpacesDeleteRequested{"s1"});
        QVERIFY(rig.settle());
        QCOMPARE(rig.take(), expected);
    }

    // ---- the space's meetings and the add-meetings screen ----

    void spaceMeetings_data()
    {
        QTest::addColumn<QString>("spaceId");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("event");
        // An empty id is refused before anything is sent, so there is no "Loading". The empty
        // event name tells the test to check that the service received no request.
        QTest::newRow("no space") << "" << 200 << QByteArray("{}") << "Error Space ID is required" << "";
        QTest::newRow("loaded") << "s1" << 200 << QByteArray(R"({"meetings":[{"id":"m1"},{"id":"m2"}]})")
                                << "Loading | SpaceMeetings 2" << "space_meetings_loaded";
        // A success status is not enough: without a body there is nothing to show, and the general
        // message is used because the service gave none.
        QTest::newRow("empty body") << "s1" << 200 << QByteArray() << "Loading | Error Failed to load space overview"
                                    << "space_meetings_error";
        QTest::newRow("failure") << "s1" << 400 << QByteArray(R"({"detail":"Exception: no such space"})")
                                 << "Loading | Error no such space" << "space_meetings_error";
    }
    void spaceMeetings()
    {
        QFETCH(QString, spaceId);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QFETCH(QString, event);
        MeetingsRig rig;
        // Registered for the row without a space id as well, so the absence of requests there is
        // the bloc's doing.
        rig.service.on("GET", "/spaces/s1/meetings", Answer::json(body, status));
        rig.bloc->add(SpaceMeetingFetchRequested{spaceId});
        QVERIFY(rig.settle());
        QCOMPARE(rig.take(), expected);
        if (!event.isEmpty())
            QCOMPARE(rig.sink->events(event).size(), 1);
        else
            QCOMPARE(rig.service.requests().size(), 0);
    }

    // The screen's whole path: the recent list, a tick, a search 400 ms after the last key with
    // the tick kept, another tick, and the cleared search bringing the list back with both ticks.
    void searchAndClear()
    {
        MeetingsRig rig;
        rig.service.on("GET", "/meetings/recent", Answer::json(recentPage({"m1", "m2"}, 1, 2)));
        rig.service.on("GET", "/meetings/search",
                       Answer::json(R"({"results":[{"id":"m7","title":"Sync","start_time":"2026-01-05T08:00:00Z","end_time":"2026-01-05T09:00:00Z"}],"search_term":"sync"})"));
        // Creating the driver starts the first fetch for the space, which is why the trace has a
        // list although the test has added no fetch event.
        SpaceAddMeetingsDriver driver(*rig.bloc, rig.clock, "s1");
        QVERIFY(rig.settle());
        rig.bloc->add(MeetingSelectionToggled{"m1"});
        QVERIFY(rig.settle());
        QCOMPARE(rig.take(), "Loading | List [m1,m2] p1 more ticks[] | List [m1,m2] p1 more ticks[m1]");

        driver.setSearchText("sy");
        // The second text comes 300 ms after the first and starts the wait again. After another
        // 399 ms, 699 in all, nothing may have been sent; without the restart "sy" would have gone
        // out at 400.
        rig.clock.advance(std::chrono::milliseconds(300));
        driver.setSearchText(" sync ");
        rig.clock.advance(std::chrono::milliseconds(399));
        // Real time for the event loop, so that a request sent too early would have reached the
        // service before the count is checked.
        QTest::qWait(50);
        QCOMPARE(rig.count("/meetings/search"), 0);
        rig.clock.advance(std::chrono::milliseconds(1));
        QVERIFY(rig.settle());
        QCOMPARE(rig.count("/meetings/search"), 1);
        // The spaces around the text are cut off before it is sent, and the state holds the
        // trimmed query too.
        QCOMPARE(rig.service.requestsTo("/meetings/search").first().query.queryItemValue("searchTerm"), "sync");
        // This meeting is found by the search but is not in the recent list, so its tick has to
        // survive without a row to belong to.
        rig.bloc->add(MeetingSelectionToggled{"m7"});
        QVERIFY(rig.settle());
        QCOMPARE(rig.take(), "Loading | Search [m7] 'sync' ticks[m1] | Search [m7] 'sync' ticks[m1,m7]");

        // An empty text waits the same 400 ms. It then fetches the recent list again instead of
        // searching, which accounts for the second recent request below.
        driver.setSearchText("");
        rig.clock.advance(std::chrono::milliseconds(400));
        QVERIFY(rig.settle());
        // m7 is still ticked although the list shows just m1 and m2: ticks are kept by id and not
        // by what is on screen.
        QCOMPARE(rig.take(), "Loading | List [m1,m2] p1 more ticks[m1,m7]");
        const auto recent = rig.service.requestsTo("/meetings/recent");
        QCOMPARE(recent.size(), 2);
        QCOMPARE(recent.last().query.queryItemValue("page"), "1");
        QCOMPARE(recent.last().query.queryItemValue("space_id"), "s1");
    }

    // Scrolling near the end asks for the next page of the same space once; a failed page keeps
    // the list and the page number.
    void scrollPaging()
    {
        MeetingsRig rig;
        rig.service.on("GET", "/meetings/recent", once(recentPage({"m1"}, 1, 3)));
        rig.service.on("GET", "/meetings/recent", once("{}", 500));
        rig.service.on("GET", "/meetings/recent", once(recentPage({"m2"}, 2, 3)));
        SpaceAddMeetingsDriver driver(*rig.bloc, rig.clock, "s1");
        QVERIFY(rig.settle());
        rig.take();

        // 300 from the end is still too far and asks for nothing, while 200 from the end, below,
        // loads the next page.
        driver.listScrolled(700, 1000); // 300 from the end
        QVERIFY(rig.settle());
        QCOMPARE(rig.count("/meetings/recent"), 1);

        driver.listScrolled(800, 1000); // fails
        // Even closer to the end, but the load begun by the previous call is still running, so no
        // third request is made.
        driver.listScrolled(900, 1000); // while the page loads
        QVERIFY(rig.settle());
        QCOMPARE(rig.take(), "List [m1] p1 more busy ticks[] | List [m1] p1 more ticks[]");
        QCOMPARE(rig.count("/meetings/recent"), 2);

        driver.listScrolled(1000, 1000);
        QVERIFY(rig.settle());
        // The repeat succeeds, page 2 is appended to the list and the page number moves on.
        QCOMPARE(rig.take(), "List [m1] p1 more busy ticks[] | List [m1,m2] p2 more ticks[]");
        const auto pages = rig.service.requestsTo("/meetings/recent");
        QCOMPARE(pages.last().query.queryItemValue("page"), "2");
        QCOMPARE(pages.last().query.queryItemValue("space_id"), "s1");
    }

    void addSelected_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("event");
        // After a successful add the list returns with no ticks, so the same meetings are not sent
        // a second time.
        QTest::newRow("added") << 200 << "Loading | Collected | List [m1,m2] p1 ticks[]" << "space_add_meetings_success";
        // After a refusal the ticks are kept, so the user can try again without choosing anew. The
        // body has no message, so a general one is shown.
        QTest::newRow("refused") << 500 << "Loading | Error Failed to add meetings to space | List [m1,m2] p1 ticks[m2,m1]"
                                 << "space_add_meetings_error";
    }
    void addSelected()
    {
        QFETCH(int, status);
        QFETCH(QString, expected);
        QFETCH(QString, event);
        MeetingsRig rig;
        rig.service.on("GET", "/meetings/recent", Answer::json(recentPage({"m1", "m2"}, 1, 1)));
        rig.service.on("POST", "/spaces/s1/meetings", Answer::json("{}", status));
        rig.bloc->add(RecentMeetingFetchRequested{"s1"});
        QVERIFY(rig.settle());
        // Ticked against the order of the list, so the trace and the request body show whether the
        // order of the taps is kept.
        rig.bloc->add(MeetingSelectionToggled{"m2"});
        rig.bloc->add(MeetingSelectionToggled{"m1"});
        QVERIFY(rig.settle());
        rig.take();
        rig.bloc->add(AddSelectedMeetingsRequested{"s1"});
        QVERIFY(rig.settle());
        QCOMPARE(rig.take(), expected);
        // Both sides are parsed first, so spacing does not matter, but the order within the array
        // does: m2 was ticked before m1.
        QCOMPARE(Json::parse(rig.service.requestsTo("/spaces/s1/meetings").first().body.toStdString()),
                 Json::parse(R"({"meeting_ids":["m2","m1"]})"));
        QCOMPARE(rig.sink->events(event).size(), 1);
    }

    void removeMeeting_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        QTest::newRow("removed") << 200 << "DeleteSuccess";
        QTest::newRow("refused") << 404 << "DeleteFailed";
    }
    void removeMeeting()
    {
        QFETCH(int, status);
        QFETCH(QString, expected);
        MeetingsRig rig;
        // Both rows get the same body, so the status alone decides between success and failure.
        rig.service.on("DELETE", "/spaces/s1/meetings/m1", Answer::json(R"({"id":"s1"})", status));
        rig.bloc->add(SpaceMeetingDeleteRequested{"s1", "m1"});
        QVERIFY(rig.settle());
        QCOMPARE(rig.take(), expected);
    }
};

// The blocs draw nothing, so a core application without a GUI is enough; it is still needed for
// the event loop that settle() runs.
QTEST_GUILESS_MAIN(SpacesBlocsTest)
#include "test_spaces_blocs.moc"
