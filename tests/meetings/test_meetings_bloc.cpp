// The meetings bloc against the fake service on loopback, in virtual time: full and day loads,
// the 30-second cache of the day filter, month days, load-more guards, the debounced search and
// its merged results, local removal, overlapping loads and a meeting whose start does not read.
#include "meetings_rig.h"
#include "data/events/app_events.h"
#include "data/events/event_bus.h"
#include "data/repositories/meetings_repository.h"
#include "data/network/dio_api_client.h"
#include "presentation/meetings/meetings_bloc.h"
#include "support/manual_clock.h"
#include "tools/fake_service/fake_service.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;
using fake::Answer;

namespace {

const QByteArray kEmptyPage = R"({"meetings":[],"page":1,"total_pages":1})";

// Members are destroyed in reverse order of declaration, so the bloc goes before the bus it was
// built on; keep `bus` above `bloc`. The base supplies the repository, service and clock, which
// outlive both for the same reason.
struct Rig : MeetingsApiRig {
    EventBus bus;
    std::unique_ptr<MeetingsBloc> bloc;
    // Status changes in order, with repeats collapsed: several states emitted in a row with status
    // loaded add one entry. The status before the first emission is not recorded.
    QList<MeetingsStatus> statuses;

    Rig()
    {
        // The bloc reads time from the rig's manual clock, so debounce and cache age move only
        // through `clock.advance`, while the answers' delays and the waits below run in real time.
        bloc = std::make_unique<MeetingsBloc>(*repository, bus, clock);
        QObject::connect(bloc.get(), &StateHolderBase::stateChanged, bloc.get(), [this] {
            if (statuses.isEmpty() || statuses.last() != bloc->state().status)
                statuses << bloc->state().status;
        });
    }

    const MeetingsState &state() const { return bloc->state(); }
    // Answers added for the same path are used in the order they were added, and tests rely on
    // this: one with `times` 1 serves a single request, then the next takes over. The default -1
    // makes a standing answer, so a test that wants a different one afterwards calls
    // `clearAnswers` first.
    void answer(const char *path, const QByteArray &body, int delayMs = 0, int times = -1)
    {
        Answer a = Answer::json(body);
        a.delay = std::chrono::milliseconds(delayMs);
        a.times = times;
        service.on("GET", QString::fromLatin1(path), a);
    }
    // The three lists of a full load: ongoing o1, upcoming u1, recent r1 and r2 on page 1 of `totalPages`.
    void answerFullLoad(int totalPages = 1)
    {
        answer("/meetings/ongoing", R"({"meetings":[{"id":"o1","start_time":"2026-01-05T08:30:00Z"}]})");
        answer("/meetings/upcoming", R"({"meetings":[{"id":"u1","event_id":"ev-u1","start_time":"2026-01-06T10:00:00Z"}],"page":1,"total_pages":1})");
        answer("/meetings/recent", QStringLiteral(R"({"meetings":[{"id":"r1","event_id":"ev-r1"},{"id":"r2"}],"page":1,"total_pages":%1})")
                                       .arg(totalPages).toUtf8());
    }
    // Counts on the exact path: "/meetings/" is the day and month query and does not include
    // "/meetings/recent" or the other lists.
    int count(const char *path) const { return service.requestsTo(QString::fromLatin1(path)).size(); }
    // Runs the event loop until the condition holds or 5 seconds of real time pass, and returns
    // false on a timeout. The condition is checked before any waiting, so one that already holds
    // returns at once; callers must name something that the awaited step changes.
    bool waitFor(const std::function<bool()> &done) { return QTest::qWaitFor(done, 5000); }
    // Waits until no request has come for a while (the handlers started so far are done).
    void settle()
    {
        // Starting at -1 means the first round can't count as quiet, so the shortest run is four
        // waits, about 240 ms. After that, three rounds in a row without a new request end it, so
        // an answer delayed by more than about 180 ms can outlast it.
        int seen = -1;
        for (int quiet = 0; quiet < 3;) {
            QTest::qWait(60);
            const int now = service.requests().size();
            quiet = now == seen ? quiet + 1 : 0;
            seen = now;
        }
    }
    bool loaded() const { return state().status == MeetingsStatus::loaded; }
    // Meant for a fresh rig: on one that is already loaded the wait would return before the new
    // load has run. The result of the wait is dropped, so a load that fails to finish shows up in
    // the caller's own checks.
    void fullLoad(int totalPages = 1)
    {
        answerFullLoad(totalPages);
        bloc->add(MeetingsLoadRequested{false});
        waitFor([this] { return loaded(); });
    }
};

// Joins the ids in list order, so comparisons check order as well as content. An empty list gives
// "", and a meeting without an id shows as "?". Entries must not be null.
QString ids(const MeetingList &meetings)
{
    QStringList out;
    for (const auto &m : meetings)
        out << m->id.value_or("?");
    return out.join(',');
}

} // namespace

// Qt Test runs the private slots as tests and feeds each from the slot of the same name ending in
// `_data`, where there is one. Tests that use the bloc build their own Rig, so answers, requests
// and state don't carry over; the process-wide time zone does, which is why it is reset below.
class MeetingsBlocTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Expected day bounds and dates are written for UTC, so the machine's own zone must not
        // count. `tzset` makes the C library read the changed variable again.
        qputenv("TZ", "UTC");
        tzset();
    }

    // Runs after each test function and each data row, also when a failed check has returned
    // early, so a zone set by one row can't shift the dates of the next test.
    void cleanup()
    {
        qputenv("TZ", "UTC");
        tzset();
    }

    void dayBoundsAndMeetingDaysFollowTheLocalZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QDate>("meetingDay"); // local day of a start at 2026-01-01T23:30:00Z
        // In UTC the bounds are the plain day, and a start at 23:30 still belongs to 1 January
        // although 2 January is the selected day.
        QTest::newRow("UTC") << QByteArray("UTC") << "2026-01-02T00:00:00.000" << "2026-01-02T23:59:59.999"
                             << QDate(2026, 1, 1);
        // One hour ahead, local midnight of 2 January is 23:00 UTC on the 1st. The start at 23:30
        // UTC is 00:30 local time, so it falls on the 2nd.
        QTest::newRow("Berlin, +01:00") << QByteArray("Europe/Berlin") << "2026-01-01T23:00:00.000"
                                        << "2026-01-02T22:59:59.999" << QDate(2026, 1, 2);
        // Five hours behind, the local day runs from 05:00 UTC to 04:59:59.999 UTC on the 3rd. The
        // start at 23:30 UTC is 18:30 local time on the 1st.
        QTest::newRow("New York, -05:00") << QByteArray("America/New_York") << "2026-01-02T05:00:00.000"
                                          << "2026-01-03T04:59:59.999" << QDate(2026, 1, 1);
    }
    void dayBoundsAndMeetingDaysFollowTheLocalZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QDate, meetingDay);
        // The zone is set before the rig exists, so no date is worked out under the previous one.
        qputenv("TZ", zone);
        tzset();
        Rig rig;
        rig.answer("/meetings/", R"({"meetings":[{"id":"late","start_time":"2026-01-01T23:30:00Z"}]})");
        rig.bloc->add(MeetingsDayChanged{QDate(2026, 1, 2)});
        QVERIFY(rig.waitFor([&] { return rig.loaded(); }));
        const auto sent = rig.service.requestsTo("/meetings/").first();
        QCOMPARE(sent.query.queryItemValue("start_date", QUrl::FullyDecoded), start);
        QCOMPARE(sent.query.queryItemValue("end_date", QUrl::FullyDecoded), end);
        // Marked days come from the local start of the meetings received, not from the day asked
        // for. Comparing the whole set also shows that the selected day isn't added by itself.
        QCOMPARE(rig.state().meetingDates, QSet<QDate>{meetingDay});
    }

    void fullLoadShowsListsAndPublishes()
    {
        Rig rig;
        QList<QString> published;
        auto sub = rig.bus.on<MeetingsLoadedEvent>([&](const MeetingsLoadedEvent &e) {
            published << ids(e.ongoingMeetings) + '|' + ids(e.upcomingMeetings);
        });
        QVERIFY(rig.state().hasNoData());
        // Three pages in total with page 1 loaded is what makes `hasMoreRecent` true below.
        rig.fullLoad(3);
        // `fullLoad` waits for the status alone, so the event on the bus gets a wait of its own.
        QVERIFY(rig.waitFor([&] { return !published.isEmpty(); }));

        QCOMPARE(rig.statuses, (QList<MeetingsStatus>{MeetingsStatus::loading, MeetingsStatus::loaded}));
        QCOMPARE(ids(rig.state().ongoingMeetings), "o1");
        QCOMPARE(ids(rig.state().upcomingMeetings), "u1");
        QCOMPARE(ids(rig.state().recentMeetings), "r1,r2");
        QVERIFY(rig.state().hasMoreRecent);
        QCOMPARE(rig.state().recentPage, 1);
        // The lists of a full load are also kept as cached copies, which are what clearing a day
        // falls back on.
        QCOMPARE(ids(rig.state().cachedRecent.value_or(MeetingList{})), "r1,r2");
        // Exact equality works because the manual clock has not moved since the load. This time is
        // the start of the cache's 30 seconds.
        QCOMPARE(rig.state().lastFetchTime, rig.clock.now());
        QVERIFY(rig.state().meetingDates.contains(QDate(2026, 1, 6)));
        // One entry means one event for the whole load, sent with the ongoing and upcoming lists
        // together.
        QCOMPARE(published, QList<QString>{"o1|u1"});
        const auto upcoming = rig.service.requestsTo("/meetings/upcoming");
        QCOMPARE(upcoming.first().query.queryItemValue("limit", QUrl::FullyDecoded), "20");
    }

    void failedLoadKeepsListsAndSetsError()
    {
        Rig rig;
        rig.fullLoad();
        // Without this the standing answers of the first load would be served again and the reload
        // would succeed.
        rig.service.clearAnswers();
        rig.service.on("GET", "/meetings/ongoing", Answer::failure(500, R"({"detail":"boom"})"));
        rig.bloc->add(MeetingsLoadRequested{false});
        // The status is already loaded from the first load, so the error has to be part of the
        // condition; otherwise the wait could end before the second load starts.
        QVERIFY(rig.waitFor([&] { return rig.loaded() && rig.state().meetingsError; }));
        QCOMPARE(ids(rig.state().recentMeetings), "r1,r2");
        QVERIFY(!rig.state().meetingsError->isEmpty());
    }

    void clearingTheDayUsesTheCacheFor30Seconds_data()
    {
        QTest::addColumn<int>("afterSeconds");
        QTest::addColumn<int>("requests");
        // Within 30 seconds of the full load nothing is requested. At 31 seconds the three lists
        // are fetched again, one request each.
        QTest::newRow("10 s: from the cache") << 10 << 0;
        QTest::newRow("31 s: reloaded") << 31 << 3;
    }
    void clearingTheDayUsesTheCacheFor30Seconds()
    {
        QFETCH(int, afterSeconds);
        QFETCH(int, requests);
        Rig rig;
        rig.fullLoad();
        rig.answer("/meetings/", R"({"meetings":[{"id":"d1","start_time":"2026-01-02T10:00:00Z"}]})");
        rig.bloc->add(MeetingsDayChanged{QDate(2026, 1, 2)});
        // Waiting for d1 matters because the rig is loaded before the day is chosen.
        QVERIFY(rig.waitFor([&] { return rig.loaded() && ids(rig.state().recentMeetings) == "d1"; }));
        const auto dayRequest = rig.service.requestsTo("/meetings/").first();
        QCOMPARE(dayRequest.query.queryItemValue("start_date", QUrl::FullyDecoded), "2026-01-02T00:00:00.000");
        QCOMPARE(dayRequest.query.queryItemValue("end_date", QUrl::FullyDecoded), "2026-01-02T23:59:59.999");

        // The clock stood still during the day load, so this is the exact age of the full load's
        // cache.
        rig.clock.advance(std::chrono::seconds(afterSeconds));
        // From here on only requests caused by clearing the day are counted.
        rig.service.clearRequests();
        rig.bloc->add(MeetingsDayChanged{std::nullopt});
        // Cache and reload end with the same lists, since the service still gives the same
        // answers. The number of requests is what tells the two paths apart.
        QVERIFY(rig.waitFor([&] {
            return rig.loaded() && !rig.state().selectedDay && ids(rig.state().recentMeetings) == "r1,r2";
        }));
        QCOMPARE(rig.service.requests().size(), requests);
        QCOMPARE(ids(rig.state().ongoingMeetings), "o1");
    }

    void monthFocusLoadsEachPastMonthOnce_data()
    {
        QTest::addColumn<QList<int>>("pageSizes"); // rows answered per page, in order; -1 fails
        QTest::addColumn<QList<QDate>>("focus");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("daysFilled");
        const QDate dec(2025, 12, 10);
        // A page of 100 rows is full and leads to another request; the 50 rows of the third page
        // end the loop.
        QTest::newRow("250 meetings: three pages") << QList<int>{100, 100, 50} << QList<QDate>{dec} << 3 << true;
        // A full page can't show that it is the last one, so an exact multiple of 100 costs one
        // more request, answered with no rows.
        QTest::newRow("exactly 100: a second, empty page") << QList<int>{100, 0} << QList<QDate>{dec} << 2 << true;
        QTest::newRow("a future month: nothing") << QList<int>{10} << QList<QDate>{QDate(2026, 2, 1)} << 0 << false;
        // 10 and 31 December share a month, so the second focus finds it already loaded.
        QTest::newRow("the same month twice: once") << QList<int>{10} << QList<QDate>{dec, QDate(2025, 12, 31)} << 1
                                                    << true;
        // A failure must not mark the month as loaded: the first focus gets the 500, the second
        // gets the ten rows.
        QTest::newRow("a failed month is tried again") << QList<int>{-1, 10} << QList<QDate>{dec, dec} << 2 << true;
        QTest::newRow("the current month") << QList<int>{10} << QList<QDate>{QDate(2026, 1, 20)} << 1 << true;
    }
    void monthFocusLoadsEachPastMonthOnce()
    {
        QFETCH(QList<int>, pageSizes);
        QFETCH(QList<QDate>, focus);
        QFETCH(int, requests);
        QFETCH(bool, daysFilled);
        Rig rig;
        for (int size : pageSizes) {
            if (size < 0) {
                // Limited to one use, so the next request gets the next entry of `pageSizes`.
                Answer failed = Answer::failure(500);
                failed.times = 1;
                rig.service.on("GET", "/meetings/", failed);
                continue;
            }
            // Every row starts on the 3rd of the first focused month: "2025-12-10" is cut to
            // "2025-12-" and "03" is added. The third is therefore the day to look for afterwards.
            QStringList rows;
            for (int i = 0; i < size; ++i)
                rows << QStringLiteral(R"({"id":"m%1","start_time":"%2T10:00:00Z"})")
                            .arg(i)
                            .arg(focus.first().toString(Qt::ISODate).left(8) + "03");
            rig.answer("/meetings/", ("{\"meetings\":[" + rows.join(',') + "]}").toUtf8(), 0, 1);
        }
        // Settling after each focus lets its load finish first, so a repeated month is tested
        // against a completed or failed load, not one still running.
        for (const QDate &month : focus) {
            rig.bloc->add(MeetingsMonthFocused{month});
            rig.settle();
        }
        QCOMPARE(rig.count("/meetings/"), requests);
        const QDate third(focus.first().year(), focus.first().month(), 3);
        QCOMPARE(rig.state().meetingDates.contains(third), daysFilled);
        if (requests > 0) {
            const auto first = rig.service.requestsTo("/meetings/").first();
            // The exact bounds are checked for December; the January row checks just the page
            // size.
            if (focus.first().month() == 12) {
                QCOMPARE(first.query.queryItemValue("start_date", QUrl::FullyDecoded), "2025-12-01T00:00:00.000");
                QCOMPARE(first.query.queryItemValue("end_date", QUrl::FullyDecoded), "2025-12-31T23:59:59.999");
            }
            QCOMPARE(first.query.queryItemValue("limit", QUrl::FullyDecoded), "100");
        }
    }

    void loadMoreGuards_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("recent");
        // Unless a row says otherwise there are two pages, so page 2 with r3 can still be fetched.
        QTest::newRow("next page appended") << "" << 1 << "r1,r2,r3";
        QTest::newRow("one request while one is in flight") << "twice" << 1 << "r1,r2,r3";
        QTest::newRow("no more pages") << "last page" << 0 << "r1,r2";
        // The day's answer is empty, hence no recent meetings, and a day view must not be extended
        // with pages of the full list.
        QTest::newRow("a day is selected") << "day" << 0 << "";
        QTest::newRow("a query is typed") << "query" << 0 << "r1,r2";
    }
    void loadMoreGuards()
    {
        QFETCH(QString, setup);
        QFETCH(int, requests);
        QFETCH(QString, recent);
        Rig rig;
        rig.fullLoad(setup == "last page" ? 1 : 2);
        // Removes the standing page 1 answer for the recent list, so that a load-more request gets
        // r3 instead of r1 and r2 again.
        rig.service.clearAnswers();
        rig.answer("/meetings/", R"({"meetings":[]})");
        if (setup == "day") {
            rig.bloc->add(MeetingsDayChanged{QDate(2026, 1, 2)});
            QVERIFY(rig.waitFor([&] { return rig.loaded() && rig.state().selectedDay; }));
        }
        // The clock is not advanced, so no search is sent: the typed text by itself is enough to
        // block paging.
        if (setup == "query")
            rig.bloc->add(MeetingsSearchQueryChanged{"a"});
        rig.service.clearRequests();
        // The 100 ms delay keeps the first request open while the second load-more event of the
        // "twice" row arrives.
        rig.answer("/meetings/recent", R"({"meetings":[{"id":"r3"}],"page":2,"total_pages":2})", 100);
        rig.bloc->add(MeetingsLoadMoreRecent{});
        if (setup == "twice")
            rig.bloc->add(MeetingsLoadMoreRecent{});
        // This can pass before the load-more handler has set the flag, so `settle` does the real
        // waiting and the flag is checked again after it.
        QVERIFY(rig.waitFor([&] { return !rig.state().isLoadingMoreRecent; }));
        rig.settle();
        QCOMPARE(rig.count("/meetings/recent"), requests);
        QCOMPARE(ids(rig.state().recentMeetings), recent);
        QVERIFY(!rig.state().isLoadingMoreRecent);
        if (requests) {
            QCOMPARE(rig.service.requestsTo("/meetings/recent").first().query.queryItemValue("page", QUrl::FullyDecoded), "2");
            QCOMPARE(rig.state().recentPage, 2);
            QVERIFY(!rig.state().hasMoreRecent);
            // The appended page stays out of the cached copy, which still holds page 1 as the full
            // load left it.
            QCOMPARE(ids(rig.state().cachedRecent.value_or(MeetingList{})), "r1,r2");
        }
    }

    void aPageInFlightIsDroppedWhenADayIsChosen()
    {
        Rig rig;
        rig.fullLoad(2);
        rig.service.clearAnswers();
        rig.answer("/meetings/recent", R"({"meetings":[{"id":"r3"}],"page":2,"total_pages":2})", 300);
        rig.answer("/meetings/", R"({"meetings":[{"id":"d1","start_time":"2026-01-02T10:00:00Z"}]})");
        rig.bloc->add(MeetingsLoadMoreRecent{});
        // The full load made the first request to this path, so a count of two means that page 2
        // is now in flight.
        QVERIFY(rig.waitFor([&] { return rig.count("/meetings/recent") == 2; }));
        rig.bloc->add(MeetingsDayChanged{QDate(2026, 1, 2)});
        QVERIFY(rig.waitFor([&] { return rig.loaded() && rig.state().selectedDay; }));
        // Longer than the page's 300 ms delay, so its answer has arrived by the time of the
        // checks. Were it not dropped, r3 would be listed after d1.
        QTest::qWait(400); // the page answers meanwhile
        QCOMPARE(ids(rig.state().recentMeetings), "d1");
        QVERIFY(!rig.state().isLoadingMoreRecent);
        // The full list had a second page, but paging doesn't apply to a day, so the flag has to
        // be cleared by the day load.
        QVERIFY(!rig.state().hasMoreRecent);
    }

    void searchWaitsForAPauseAndSendsTheTermAsTyped()
    {
        Rig rig;
        rig.answer("/meetings/search", R"({"results":[{"id":"s1","title":"Plan"}]})");
        rig.bloc->add(MeetingsSearchQueryChanged{"a"});
        QTest::qWait(20);
        // The text reaches the state at once, while the search status stays idle until the pause
        // is over.
        QCOMPARE(rig.state().searchQuery, "a");
        QCOMPARE(rig.state().searchStatus, SearchStatus::idle);
        rig.bloc->add(MeetingsSearchQueryChanged{" Ab"});
        QTest::qWait(20);
        // Brings the second text to 30 ms. The next text must restart the pause instead of letting
        // this one run out.
        rig.clock.advance(30ms);
        rig.bloc->add(MeetingsSearchQueryChanged{"  ABc "});
        QTest::qWait(20);
        rig.clock.advance(30ms); // 60 ms after " Ab", 30 ms after "  ABc "
        // Real time for a request that was started too early to reach the service and be counted.
        QTest::qWait(100);
        QCOMPARE(rig.count("/meetings/search"), 0);
        // Completes 50 ms since the last text, which is the length of the pause, and one request
        // goes out for three typed texts.
        rig.clock.advance(20ms);
        QVERIFY(rig.waitFor([&] { return rig.state().searchStatus == SearchStatus::done; }));
        QCOMPARE(rig.count("/meetings/search"), 1);
        // The request gets the trimmed text with its case kept, "ABc", while the state holds the
        // trimmed, lower-cased "abc".
        QCOMPARE(rig.service.requestsTo("/meetings/search").first().query.queryItemValue("searchTerm", QUrl::FullyDecoded), "ABc");
        QCOMPARE(rig.state().searchQuery, "abc");
        QCOMPARE(rig.state().completedSearchQuery, "abc");
        QCOMPARE(ids(rig.state().searchResults), "s1");

        // Text of spaces alone counts as no query. It resets the search without the clock being
        // advanced, so clearing doesn't wait for the pause.
        rig.bloc->add(MeetingsSearchQueryChanged{"   "});
        QVERIFY(rig.waitFor([&] { return rig.state().searchStatus == SearchStatus::idle; }));
        QVERIFY(rig.state().searchResults.isEmpty());
        QVERIFY(!rig.state().isSearchActive());
    }

    void aLateSearchAnswerIsDropped()
    {
        Rig rig;
        Answer slow = Answer::json(R"({"results":[{"id":"old","title":"ab"}]})");
        slow.delay = 400ms;
        // One use only: the first search gets the slow answer, the second the immediate one added
        // below.
        slow.times = 1;
        rig.service.on("GET", "/meetings/search", slow);
        rig.answer("/meetings/search", R"({"results":[{"id":"new","title":"abc"}]})");
        rig.bloc->add(MeetingsSearchQueryChanged{"ab"});
        // Gives the event loop a moment to handle the text. This real time doesn't count towards
        // the pause; the 50 ms of the next line does.
        QTest::qWait(10);
        rig.clock.advance(50ms);
        // The first search must have reached the service before the text changes; otherwise the
        // debounce would drop it and no late answer would exist.
        QVERIFY(rig.waitFor([&] { return rig.count("/meetings/search") == 1; }));
        rig.bloc->add(MeetingsSearchQueryChanged{"abc"});
        QTest::qWait(10);
        rig.clock.advance(50ms);
        QVERIFY(rig.waitFor([&] { return rig.state().searchStatus == SearchStatus::done; }));
        QTest::qWait(500); // the slow answer arrives meanwhile
        QCOMPARE(ids(rig.state().searchResults), "new");
        QCOMPARE(rig.state().completedSearchQuery, "abc");
    }

    void closingDropsADebouncingSearch()
    {
        Rig rig;
        rig.answer("/meetings/search", R"({"results":[]})");
        rig.bloc->add(MeetingsSearchQueryChanged{"abc"});
        QTest::qWait(10);
        rig.bloc->close();
        // Twice the length of the pause, so a timer that had survived `close` would fire here and
        // send the search.
        rig.clock.advance(100ms);
        QTest::qWait(100);
        QCOMPARE(rig.count("/meetings/search"), 0);
    }

    void searchResultsAreMergedWithLoadedMeetings_data()
    {
        QTest::addColumn<QByteArray>("results");
        QTest::addColumn<QStringList>("expected"); // id|event id|title|start|transcript available|bot session
        // Event ids are compared after trimming, so " e1 " equals "e1" and the first hit wins.
        QTest::newRow("one result per event id")
            << QByteArray(R"([{"id":"a","event_id":"e1","title":"One"},{"id":"b","event_id":" e1 ","title":"Two"}])")
            << QStringList{"a|e1|One|-|false|-"};
        // "Plan" and " plan " both give the key "plan", so one remains. The blank title and the
        // empty object give no key at all and are left out.
        QTest::newRow("without ids keyed by lower-cased title; no key dropped")
            << QByteArray(R"([{"title":"Plan"},{"title":" plan "},{"title":"  "},{}])")
            << QStringList{"-|-|Plan|-|false|-"};
        QTest::newRow("the event id stands in for a missing id")
            << QByteArray(R"([{"id":"  ","event_id":"e9","title":"T"}])") << QStringList{"e9|e9|T|-|false|-"};
        // " k1 " is trimmed before the lookup. Start, transcript flag and bot session come from
        // the known meeting, but its title "Known" is not taken over: a hit without a title is
        // shown as "Meeting".
        QTest::newRow("a known meeting completes the record, the title stays the hit's")
            << QByteArray(R"([{"id":" k1 "}])") << QStringList{"k1|-|Meeting|2026-01-04T10:00:00Z|true|bs1"};
        // The hit's own start wins and is written back with milliseconds, whereas a start taken
        // from a known meeting, as in the row above, keeps its text.
        QTest::newRow("known by event id takes the known id")
            << QByteArray(R"([{"event_id":"ek2","title":"X","start_time":"2026-01-03T09:00:00Z"}])")
            << QStringList{"k2|ek2|X|2026-01-03T09:00:00.000Z|false|-"};
        QTest::newRow("the id is read from id, not meeting_id")
            << QByteArray(R"([{"meeting_id":"k1","title":"Y"}])") << QStringList{"-|-|Y|-|false|-"};
    }
    // Calls `buildSearchResults` directly, with no rig, network or waiting. The two empty
    // arguments leave `recent` as the one list with known meetings.
    void searchResultsAreMergedWithLoadedMeetings()
    {
        QFETCH(QByteArray, results);
        QFETCH(QStringList, expected);
        auto known = [](const char *json) { return CalendarMeetingDo::fromJson(Json::parse(json)); };
        const MeetingList recent{
            known(R"({"id":"k1","summary":"Known","start_time":"2026-01-04T10:00:00Z","transcript_available":true,
                      "transcript_finished":true,"bot_session_id":"bs1"})"),
            known(R"({"id":"k2","event_id":"ek2","summary":"Other"})")};
        const auto response = SearchMeetingResponse::fromJson(Json::parse("{\"results\":" + results.toStdString() + "}"));
        const MeetingList built = buildSearchResults(response, {}, {}, recent, QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC));
        QStringList got;
        for (const auto &m : built) {
            // A missing field prints as "-", so it can be told from an empty one. For the
            // transcript flag, missing and false look the same.
            got << QStringList{m->id.value_or("-"), m->eventId.value_or("-"), m->summary.value_or("-"),
                               m->startTime.value_or("-"), m->transcriptAvailable.value_or(false) ? "true" : "false",
                               m->botSessionId.value_or("-")}
                       .join('|');
        }
        QCOMPARE(got, expected);
    }

    void removedMeetingStaysGoneWhenTheDayIsCleared()
    {
        Rig rig;
        rig.fullLoad();
        rig.answer("/meetings/search", R"({"results":[{"id":"r1","title":"R"},{"id":"zz","title":"Z"}]})");
        rig.bloc->add(MeetingsSearchQueryChanged{"re"});
        rig.clock.advance(50ms);
        QVERIFY(rig.waitFor([&] { return ids(rig.state().searchResults) == "r1,zz"; }));
        // The padded id is trimmed before it is matched, and the meeting has to leave the shown
        // list, the cached copy and the search results alike.
        rig.bloc->add(MeetingRemovedLocally{" r1 "});
        QVERIFY(rig.waitFor([&] { return ids(rig.state().recentMeetings) == "r2"; }));
        QCOMPARE(ids(rig.state().cachedRecent.value_or(MeetingList{})), "r2");
        QCOMPARE(ids(rig.state().searchResults), "zz");
        // Removal also matches on the event id: ev-u1 belongs to the upcoming meeting u1.
        rig.bloc->add(MeetingRemovedLocally{" ev-u1 "});
        QVERIFY(rig.waitFor([&] { return rig.state().upcomingMeetings.isEmpty(); }));
        // The fallback is a list with one entry, so a missing cache fails this check instead of
        // passing as empty.
        QVERIFY(rig.state().cachedUpcoming.value_or(MeetingList{1, nullptr}).isEmpty());
        rig.answer("/meetings/", R"({"meetings":[]})");
        rig.bloc->add(MeetingsDayChanged{QDate(2026, 1, 2)});
        QVERIFY(rig.waitFor([&] { return rig.loaded() && rig.state().selectedDay; }));
        // Still within the 30 seconds, so the lists come back from the cache. The service would
        // still answer with r1 and u1, so their absence shows that the cached copies were changed
        // too.
        rig.bloc->add(MeetingsDayChanged{std::nullopt});
        QVERIFY(rig.waitFor([&] { return rig.loaded() && !rig.state().selectedDay; }));
        QCOMPARE(ids(rig.state().recentMeetings), "r2");
        QVERIFY(rig.state().upcomingMeetings.isEmpty());
    }

    void onlyTheLatestLoadWrites()
    {
        Rig rig;
        int published = 0;
        auto sub = rig.bus.on<MeetingsLoadedEvent>([&](const MeetingsLoadedEvent &) { ++published; });
        Answer slowA = Answer::json(R"({"meetings":[{"id":"dayA","start_time":"2026-01-01T10:00:00Z"}]})");
        slowA.delay = 400ms;
        slowA.times = 1;
        rig.service.on("GET", "/meetings/", slowA);
        rig.answer("/meetings/", R"({"meetings":[{"id":"dayB","start_time":"2026-01-02T10:00:00Z"}]})");
        rig.bloc->add(MeetingsDayChanged{QDate(2026, 1, 1)});
        // Day A must be in flight before day B is chosen, so that B gets the second answer and A's
        // comes in late.
        QVERIFY(rig.waitFor([&] { return rig.count("/meetings/") == 1; }));
        rig.bloc->add(MeetingsDayChanged{QDate(2026, 1, 2)});
        QVERIFY(rig.waitFor([&] { return rig.loaded(); }));
        QTest::qWait(600); // day A answers meanwhile
        QCOMPARE(ids(rig.state().recentMeetings), "dayB");
        QCOMPARE(rig.state().selectedDay, QDate(2026, 1, 2));
        QVERIFY(rig.loaded());

        // A silent refresh that supersedes a visible load still ends its loading phase.
        rig.service.clearAnswers();
        // Served once, to the load that is about to be replaced; the refresh then gets o1 from the
        // standing answers.
        Answer slowOngoing = Answer::json(R"({"meetings":[{"id":"stale"}]})");
        slowOngoing.delay = 300ms;
        slowOngoing.times = 1;
        rig.service.on("GET", "/meetings/ongoing", slowOngoing);
        rig.answerFullLoad();
        rig.bloc->add(MeetingsDayChanged{std::nullopt}); // no full load yet: loads visibly
        QVERIFY(rig.waitFor([&] { return rig.count("/meetings/ongoing") == 1; }));
        rig.bloc->add(MeetingsExternalRefreshRequested{});
        // The replaced load can't end its own loading phase, because its results are discarded.
        // The refresh has to set loaded, or the view would stay in loading.
        QVERIFY(rig.waitFor([&] { return rig.loaded(); }));
        QTest::qWait(400);
        QVERIFY(rig.loaded());
        QCOMPARE(ids(rig.state().ongoingMeetings), "o1");
        // Neither the two day loads nor the replaced full load publishes; the one event comes from
        // the refresh.
        QCOMPARE(published, 1);
    }

    void anUnreadableStartDoesNotEndTheDayLoad()
    {
        Rig rig;
        rig.answer("/meetings/", R"({"meetings":[
            {"id":"later","start_time":"2026-01-05T12:00:00Z","transcript_available":false,"transcript_finished":false},
            {"id":"bad","start_time":"not a date","transcript_available":false,"transcript_finished":false},
            {"id":"live","start_time":"2026-01-05T08:00:00Z","transcript_available":true,"transcript_finished":false},
            {"id":"done","start_time":"2026-01-05T07:00:00Z","transcript_available":true,"transcript_finished":true}]})");
        rig.bloc->add(MeetingsDayChanged{QDate(2026, 1, 5)});
        QVERIFY(rig.waitFor([&] { return rig.loaded(); }));
        QVERIFY(!rig.state().meetingsError);
        // The day's single answer is split into three lists. An available but unfinished
        // transcript makes "live" ongoing, the start still ahead makes "later" upcoming, and
        // "done" has a finished transcript. "bad" goes to recent and adds no marked day.
        QCOMPARE(ids(rig.state().ongoingMeetings), "live");
        QCOMPARE(ids(rig.state().upcomingMeetings), "later");
        QCOMPARE(ids(rig.state().recentMeetings), "bad,done");
        QCOMPARE(rig.state().meetingDates, QSet<QDate>{QDate(2026, 1, 5)});
        QVERIFY(!rig.state().hasMoreRecent);
    }

    void smallHandlers()
    {
        Rig rig;
        const int v0 = rig.state().version;
        rig.bloc->add(MeetingsConnectivityChanged{true});
        rig.bloc->add(MeetingsToggleSelection{"m1"});
        rig.bloc->add(MeetingsToggleSelection{"m2"});
        rig.bloc->add(MeetingsToggleSelection{"m1"});
        rig.bloc->add(MeetingsRecordingDataUpdated{"s1", rig.clock.now()});
        rig.bloc->add(MeetingsSortToggled{});
        // The sort event is the last one added, so its effect marks the end of the batch.
        QVERIFY(rig.waitFor([&] { return rig.state().sort == MeetingsSort::alphabetical; }));
        // Six events, five new states: three toggles, the recording and the sort.
        QCOMPARE(rig.state().version, v0 + 5); // the unchanged connectivity emits nothing
        // m1 was toggled twice and is out again; m2 was toggled once and stays.
        QCOMPARE(rig.state().selectedMeetingIds, QSet<QString>{"m2"});
        QCOMPARE(rig.state().activeRecordingSessionId, "s1");
        rig.bloc->add(MeetingsRecordingCancelled{});
        rig.bloc->add(MeetingsSelectionModeChanged{});
        QVERIFY(rig.waitFor([&] { return !rig.state().activeRecordingSessionId; }));
        QVERIFY(rig.waitFor([&] { return rig.state().selectedMeetingIds.isEmpty(); }));
        // Cancelling clears the start time along with the session id.
        QVERIFY(!rig.state().recordingStartTime);
    }
};

QTEST_GUILESS_MAIN(MeetingsBlocTest)
#include "test_meetings_bloc.moc"
