// The meeting search: which edits send a request, answers that are no longer current (a slower
// answer for an earlier text, an answer after "Cancel"), the recent searches, the category
// filters and chips, results without a start or an id, and the page offscreen.
#include "meetings_rig.h"
#include "wiring/router/page_table.h"
#include "presentation/meetings/search_screen.h"
#include "support/kit_harness.h"

#include <QQuickItem>
#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using fake::Answer;
using namespace std::chrono_literals;

namespace {

// Builds a search answer whose ids carry the tag, so a test can tell which answer filled the list:
// resultsBody("ab", 3) gives "ab-0", "ab-1" and "ab-2", all titled "ab hit". The shared category
// "Summary" also matters, because resultsKeepThePlace relies on a "Summary" filter keeping all of
// them.
QByteArray resultsBody(const QString &tag, int count)
{
    Json results = Json::array();
    for (int i = 0; i < count; ++i)
        results.push_back(Json{{"id", QStringLiteral("%1-%2").arg(tag).arg(i).toStdString()},
                               {"title", (tag + " hit").toStdString()},
                               {"start_time", "2026-03-05T09:00:00Z"},
                               {"category", "Summary"}});
    return QByteArray::fromStdString(Json{{"results", results}}.dump());
}

// An answer that comes late and is used for a single request. Two of these registered in a row are
// handed out in that order, which lets a test give the first and second request different delays.
Answer delayed(const QByteArray &body, std::chrono::milliseconds delay)
{
    Answer a = Answer::json(body);
    a.delay = delay;
    a.times = 1;
    return a;
}

// A result without an id shows as "-", so it still takes its place in a comparison instead of
// vanishing from the list.
QStringList ids(const QList<Result> &results)
{
    QStringList out;
    for (const Result &r : results)
        out << r.id.value_or("-");
    return out;
}

// The terms of the search requests in the order they were recorded; requests to other paths are
// left out. Only "+" and "%26" are turned back, so "Q3+%26+plans" reads "Q3 & plans". Any other
// escape stays encoded, and a space sent as "%20" would therefore not match the expected text.
QStringList searchedTerms(const fake::FakeService &service)
{
    QStringList out;
    for (const fake::RecordedRequest &r : service.requests())
        if (r.path == QLatin1String("/meetings/search"))
            out << r.query.queryItemValue(QStringLiteral("searchTerm"), QUrl::FullyEncoded).replace('+', ' ')
                       .replace(QStringLiteral("%26"), QStringLiteral("&"));
    return out;
}

Result result(std::optional<QString> id, std::optional<QString> category, std::optional<QDateTime> start = {})
{
    Result r;
    r.id = std::move(id);
    r.category = std::move(category);
    r.startTime = std::move(start);
    return r;
}

// One search model on a fake service, with what it reports through its ports kept in `opened` and
// `events`. Member order matters: `model` is declared last, so it is destroyed first, while the
// api rig and the two lists its callbacks write to still exist. Those callbacks hold `this`, so a
// rig must stay where it was built.
struct SearchRig {
    MeetingsApiRig api;
    QStringList opened;
    QStringList events;
    std::unique_ptr<SearchScreenModel> model;

    SearchRig()
    {
        SearchScreenPorts ports;
        ports.openMeeting = [this](const QString &id) { opened << id; };
        ports.logEvent = [this](const QString &e) { events << e; };
        model = std::make_unique<SearchScreenModel>(*api.repository, ports);
    }
    SearchCubit &cubit() { return *model->cubit(); }
    const SearchScreenState &state() { return model->cubit()->state(); }
    // Runs the event loop until no handler of the cubit is left, for at most 5 seconds. A timeout
    // comes back as false, so calls belong inside QVERIFY.
    bool idle() { return QTest::qWaitFor([this] { return model->cubit()->runningHandlers() == 0; }, 5000); }
};

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in `_data` fills the table for the
// test of the same name, which then runs once per row. Tests that need a model build their own
// SearchRig, so recent searches and recorded requests don't carry over from one to the next.
class SearchScreenTest : public QObject {
    Q_OBJECT
private slots:
    void editsAndRequests_data()
    {
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("query");
        // A search needs at least two characters; below that the state's query stays empty as
        // well.
        QTest::newRow("one character sends nothing") << QStringList{"a"} << QStringList{} << "";
        // The edits are made back to back with no wait between them, and still both "ab" and "abc"
        // must go out: quick typing is not merged into one request.
        QTest::newRow("each further character sends") << QStringList{"a", "ab", "abc"} << QStringList{"ab", "abc"} << "abc";
        // The request for "ab" has gone out by the time "a" clears the query, so its answer must
        // not fill the results afterwards.
        QTest::newRow("back to one character clears") << QStringList{"ab", "a"} << QStringList{"ab"} << "";
        // An unescaped "&" would end the query parameter early, so this row checks that the whole
        // text arrives as one term.
        QTest::newRow("text as typed") << QStringList{"Q3 & plans"} << QStringList{"Q3 & plans"} << "Q3 & plans";
    }
    void editsAndRequests()
    {
        QFETCH(QStringList, edits);
        QFETCH(QStringList, sent);
        QFETCH(QString, query);
        SearchRig r;
        r.api.service.on("GET", "/meetings/search", Answer::json(resultsBody("x", 1)));
        for (const QString &edit : edits)
            r.model->textEdited(edit);
        QVERIFY(r.idle());
        QCOMPARE(searchedTerms(r.api.service), sent);
        QCOMPARE(r.state().query, query);
        // Results are expected only if something was sent and the query was not cleared later. For
        // the edits "ab", "a" one request is sent but the query ends as "", so the list must be
        // empty.
        QCOMPARE(r.state().results.isEmpty(), sent.isEmpty() || query.isEmpty());
        // One event is logged per request sent; an edit that is too short logs nothing.
        QCOMPARE(r.events.size(), sent.size());
        QVERIFY(!r.state().loading);
    }

    // "ab" answers after "abc": its results are dropped and it does not end the loading state.
    void staleAnswerIsDropped()
    {
        SearchRig r;
        // Both answers serve one request each, so "ab" gets the 400 ms delay and "abc" the 800 ms
        // one.
        r.api.service.on("GET", "/meetings/search", delayed(resultsBody("ab", 3), 400ms));
        r.api.service.on("GET", "/meetings/search", delayed(resultsBody("abc", 1), 800ms));
        r.model->textEdited("ab");
        r.model->textEdited("abc");
        // Both requests have to be at the service before the wait starts. 550 ms then lies past
        // the 400 ms answer and ahead of the 800 ms one, so the checks after it see the time
        // between the two. Changing a delay means changing this wait too.
        QVERIFY(QTest::qWaitFor([&] { return r.api.service.requests().size() == 2; }, 3000));
        QTest::qWait(550); // the answer for "ab" has come
        QVERIFY(r.state().loading);
        QVERIFY(r.state().results.isEmpty());
        QVERIFY(r.idle());
        QCOMPARE(ids(r.state().results), QStringList({"abc-0"}));
        QCOMPARE(r.state().query, QStringLiteral("abc"));
        QVERIFY(!r.state().loading);
    }

    void cancelIsNotRefilledByALateAnswer()
    {
        SearchRig r;
        r.api.service.on("GET", "/meetings/search", Answer::json(resultsBody("ab", 2), 200));
        r.model->submit("ab");
        QVERIFY(r.idle());
        QCOMPARE(r.state().results.size(), 2);
        // Drops the immediate "ab" answer so that the request for "abc" gets the delayed one and
        // is still open when cancel() is called.
        r.api.service.clearAnswers();
        r.api.service.on("GET", "/meetings/search", delayed(resultsBody("abc", 4), 300ms));
        r.model->textEdited("abc");
        // Checked with no turn of the event loop after the edit: loading has to be set by the time
        // textEdited() returns, and cleared in the same way by cancel() below.
        QVERIFY(r.state().loading);
        r.model->cancel();
        QVERIFY(!r.state().loading);
        QVERIFY(r.state().results.isEmpty());
        QVERIFY(r.idle());
        QTest::qWait(50);
        QVERIFY(r.state().results.isEmpty());
        QVERIFY(!r.state().loading);
        QCOMPARE(r.state().query, QString());
        // "ab" was submitted and stays in the list through cancel(); "abc" was only typed and
        // never joined it. With the query empty and a recent search present, the body is "recent".
        QCOMPARE(r.state().recentSearches, QStringList({"ab"}));
        QCOMPARE(r.model->body(), QStringLiteral("recent"));
    }

    void failedSearchKeepsTheResults()
    {
        SearchRig r;
        // This answer serves one request only, so "ok" gets two results and "oka" falls through to
        // the failure registered next.
        r.api.service.on("GET", "/meetings/search", Answer{200, resultsBody("ok", 2), "application/json", {}, false, 1});
        r.api.service.on("GET", "/meetings/search", Answer::failure(500, R"({"detail":"down"})"));
        r.model->textEdited("ok");
        QVERIFY(r.idle());
        r.model->textEdited("oka");
        QVERIFY(r.idle());
        // The failure ends the loading state but leaves the results of the earlier "ok" on screen.
        QCOMPARE(ids(r.state().results), QStringList({"ok-0", "ok-1"}));
        QVERIFY(!r.state().loading);
    }

    void recentSearches_data()
    {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("recent");
        QTest::newRow("newest first") << QStringList{"alpha", "beta"} << QStringList{"beta", "alpha"};
        // The list is [beta, alpha] after two additions; the second "alpha" is found there and
        // changes nothing, so it does not move to the front.
        QTest::newRow("a repeat keeps its place") << QStringList{"alpha", "beta", "alpha"} << QStringList{"beta", "alpha"};
        // The list holds at most five entries: adding "s6" at the front pushes out "s1", the
        // oldest.
        QTest::newRow("five newest of six") << QStringList{"s1", "s2", "s3", "s4", "s5", "s6"}
                                            << QStringList{"s6", "s5", "s4", "s3", "s2"};
        QTest::newRow("empty text") << QStringList{"alpha", ""} << QStringList{"alpha"};
        QTest::newRow("case counts") << QStringList{"Alpha", "alpha"} << QStringList{"alpha", "Alpha"};
    }
    void recentSearches()
    {
        QFETCH(QStringList, added);
        QFETCH(QStringList, recent);
        QStringList list;
        // addToRecentSearch() returns the new list instead of changing its argument, so each
        // result is fed into the next call.
        for (const QString &text : added)
            list = addToRecentSearch(list, text);
        QCOMPARE(list, recent);
    }

    // Only submitted searches join the list; a recent entry searched again stays where it is.
    void recentSearchesFromTheScreen()
    {
        SearchRig r;
        r.api.service.on("GET", "/meetings/search", Answer::json(resultsBody("x", 1)));
        // The list grows to [ab], then [cd, ab]; the second "ab" leaves it as it is, and the typed
        // text sends a request without joining. Waiting for idle in each round keeps one search
        // from overlapping the next.
        for (const QString &text : {"ab", "cd", "ab", "typed only"}) {
            if (QString(text) == QLatin1String("typed only"))
                r.model->textEdited(text);
            else
                r.model->submit(text);
            QVERIFY(r.idle());
        }
        r.model->submit("z"); // too short
        // Picking a recent entry sends a fifth request but does not move "ab" ahead of "cd". The
        // "z" before it leaves no trace in either list.
        r.model->pickRecent("ab");
        QVERIFY(r.idle());
        QCOMPARE(r.state().recentSearches, QStringList({"cd", "ab"}));
        QCOMPARE(searchedTerms(r.api.service), QStringList({"ab", "cd", "ab", "typed only", "ab"}));
    }

    void filters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("All") << "All" << QStringList{"t", "a", "none", "risk", "d"};
        QTest::newRow("all in any case") << "ALL" << QStringList{"t", "a", "none", "risk", "d"};
        // Matching ignores case, so "Action Items" finds the category "ACTION ITEMS". A result
        // with no category passes only under "All".
        QTest::newRow("Action Items keeps capitals, drops none") << "Action Items" << QStringList{"a"};
        // The filter text needs only to be part of the category: "Decisions" finds "Key
        // decisions".
        QTest::newRow("contains") << "Decisions" << QStringList{"d"};
        QTest::newRow("Takeaways") << "Takeaways" << QStringList{"t"};
        QTest::newRow("Summary") << "Summary" << QStringList{};
    }
    void filters()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, kept);
        const QList<Result> results{result("t", "Takeaways"), result("a", "ACTION ITEMS"), result("none", std::nullopt),
                                    result("risk", "Risks"), result("d", "Key decisions")};
        QCOMPARE(ids(filterSearchResults(results, filter)), kept);
    }

    void chipColours_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("colour");
        QTest::newRow("Takeaways") << "Takeaways" << "#e9edc9";
        QTest::newRow("ACTION ITEMS") << "ACTION ITEMS" << "#dcdbfe";
        QTest::newRow("decisions") << "decisions" << "#bbdefb";
        QTest::newRow("Summary") << "Summary" << "#c9edd6";
        // "Risks" has no colour of its own and shares the fallback with a result that has no
        // category.
        QTest::newRow("Risks") << "Risks" << "#eeeded";
        QTest::newRow("none") << QString() << "#eeeded";
    }
    void chipColours()
    {
        QFETCH(QString, category);
        QFETCH(QString, colour);
        // A null QString in the table stands for a missing category and is passed as nullopt.
        QCOMPARE(searchCategoryChipColor(category.isNull() ? std::nullopt : std::optional(category)).name(), colour);
    }

    // Rows: no chip under a filter, no date without a start; a result without an id opens nothing.
    void rowsAndOpening()
    {
        SearchRig r;
        // Three cases in one answer: a complete result whose id contains a slash, one with neither
        // id nor start, and one with an id but no start.
        Json results = Json::array({Json{{"id", "a/b"}, {"title", "Launch"}, {"start_time", "2026-03-05T09:00:00Z"},
                                         {"category", "Summary"}},
                                    Json{{"title", "No id"}, {"category", "Summary"}},
                                    Json{{"id", "c"}, {"title", "Risky"}, {"category", "Risks"}}});
        r.api.service.on("GET", "/meetings/search",
                         Answer::json(QByteArray::fromStdString(Json{{"results", results}}.dump())));
        r.model->textEdited("la");
        QVERIFY(r.idle());
        QVariantList rows = r.model->rows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].toMap().value("dateText").toString(), QStringLiteral("5 Mar"));
        QCOMPARE(rows[1].toMap().value("dateText").toString(), QString());
        QVERIFY(rows[2].toMap().value("showChip").toBool());
        // Row 1 has no id, so this call must add nothing; only the call for row 0 shows up in
        // `opened`.
        r.model->openResult(1);
        r.model->openResult(0);
        QCOMPARE(r.opened, QStringList({"a/b"}));

        // "Summary" keeps the first two results and drops "Risks", so the rows are numbered 0 and
        // 1 and row 1 is again the one without an id.
        r.model->chooseFilter("Summary");
        rows = r.model->rows();
        QCOMPARE(rows.size(), 2);
        QVERIFY(!rows[0].toMap().value("showChip").toBool());
        r.model->openResult(1);
        QCOMPARE(r.opened, QStringList({"a/b"}));
    }

    // The main engine's page table draws the built screens, and a result opens its meeting's
    // route with the id as one encoded segment.
    void pagesAndRoutes_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("page");
        QTest::newRow("search") << "SearchScreen" << "meetings/SearchPage.qml";
        QTest::newRow("up next") << "AllUpcomingMeetingsScreen" << "meetings/AllUpcomingMeetingsPage.qml";
        QTest::newRow("chat") << "MirelChatScreen" << "chat/MirelChatPage.qml";
        QTest::newRow("route composer") << "ChatScreen" << "chat/ChatComposerPage.qml";
    }
    void pagesAndRoutes()
    {
        QFETCH(QString, screen);
        QFETCH(QString, page);
        KitEngine kit(QStringLiteral("routes"));
        NavigatorKey key;
        AppRouter router(key, [] { return std::optional<QString>(QStringLiteral("dana@demo.mirel.example")); });
        PageTable table(router, &kit.engine());
        QCOMPARE(table.componentFor(screen), QUrl("qrc:/Mirel/qml/pages/" + page));

        router.go("/search");
        // The id is encoded as a single path segment: "/" becomes %2F, the space %20 and "?" %3F.
        // Left as it is, the slash would split the id in two and the "?" would start a query. The
        // meeting is placed on top of "/search", which stays below it.
        SearchScreenPorts::of(kit.engine(), router).openMeeting("a/b ?");
        QTRY_COMPARE(router.locations(), (QStringList{"/search", "/meetings/a%2Fb%20%3F"}));
        QCOMPARE(router.stack().last().screen, QStringLiteral("MobileMeetingInsightsScreen"));
    }

    void pageLoadsOffscreen()
    {
        SearchRig r;
        Json results = Json::array();
        const char *categories[] = {"Takeaways", "Action Items", "Decisions", "Summary", "Risks"};
        // Gives ids m0 to m4 with starts from 2 to 5 March for the first four; the fifth has a
        // null start, which is why searchDate4 must be empty further down.
        for (int i = 0; i < 5; ++i)
            results.push_back(Json{{"id", "m" + std::to_string(i)},
                                   {"title", std::string("Launch review ") + std::to_string(i + 1)},
                                   {"start_time", i == 4 ? Json() : Json("2026-03-0" + std::to_string(i + 2) + "T09:00:00Z")},
                                   {"category", categories[i]},
                                   {"description", "What the team agreed about the launch."}});
        r.api.service.on("GET", "/meetings/search",
                         Answer::json(QByteArray::fromStdString(Json{{"results", results}}.dump())));
        // Declared after the rig, so the engine and its page are destroyed before the model that
        // the page is bound to.
        KitEngine kit(QStringLiteral("search"), QSize(420, 800));
        // setSource() hands over viewModel as an initial property, so the page's bindings have the
        // model from their first evaluation. A plain `source` would create the page without it and
        // could leave warnings, which the last check does not allow.
        QQuickItem *loader = kit.create(
            "Loader { anchors.fill: parent; property QtObject vm\n"
            "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/meetings/SearchPage.qml', {viewModel: vm}) }",
            {{"vm", QVariant::fromValue<QObject *>(r.model.get())}});
        QVERIFY(loader);
        QTRY_VERIFY(kit.find("searchEmptyText") && kit.find("searchEmptyText")->isVisible());
        QCOMPARE(kit.find("searchEmptyText")->property("text").toString(), SearchScreenModel::kEmptyText);
        QVERIFY(!kit.find("searchCancel")->isVisible());

        r.model->submit("launch");
        QVERIFY(r.idle());
        QTRY_VERIFY(kit.find("searchResult0") != nullptr);
        QCOMPARE(kit.find("searchDate4")->property("text").toString(), QString());
        QVERIFY(kit.find("searchChip0")->isVisible());
        // Pictures are written only when MIREL_GRAB_DIR is set; the extra waits give the page time
        // to draw and are skipped otherwise.
        const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR");
        if (!grab.isEmpty()) {
            QTest::qWait(200);
            kit.view()->grabWindow().save(grab + "/search_results.png");
        }
        // submit() has put "launch" into the recent searches, so cancelling shows that list and
        // not the empty text seen at the start.
        r.model->cancel();
        QTRY_VERIFY(kit.find("recentSearch0") && kit.find("recentSearch0")->isVisible());
        if (!grab.isEmpty()) {
            QTest::qWait(200);
            kit.view()->grabWindow().save(grab + "/search_recent.png");
        }
        QCOMPARE(kit.warnings(), QString());
    }

    // Scrolled down the results, the same search sent again (or a filter that keeps every
    // result): the list stays where it was and the cards on screen are the same items.
    void resultsKeepThePlace()
    {
        SearchRig r;
        r.api.service.on("GET", "/meetings/search", Answer::json(resultsBody(QStringLiteral("m"), 30)));
        KitEngine kit(QStringLiteral("searchPlace"), QSize(420, 800));
        QQuickItem *loader = kit.create(
            "Loader { anchors.fill: parent; property QtObject vm\n"
            "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/meetings/SearchPage.qml', {viewModel: vm}) }",
            {{"vm", QVariant::fromValue<QObject *>(r.model.get())}});
        QVERIFY(loader);
        r.model->submit("launch");
        QVERIFY(r.idle());
        QQuickItem *list = nullptr;
        // The lookup is repeated on each try, since the list may not exist or be filled yet when
        // the model becomes idle.
        QTRY_VERIFY((list = kit.find("searchResults")) && list->property("count").toInt() == 30);
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 20), Q_ARG(int, 1)); // at the top
        const qreal place = list->property("contentY").toReal();
        // Makes sure the list really has scrolled; at the very top, an unchanged position later on
        // would prove nothing.
        QVERIFY(place > 300);
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, 21));
        QVERIFY(item);
        // A QPointer turns null when its item is destroyed, so the check further down notices a
        // card that was thrown away and built anew.
        const QPointer<QQuickItem> card(item);

        // The same 30 ids come back, and the "Summary" filter then keeps all of them, so neither
        // step gives the list a reason to rebuild its cards.
        r.model->submit("launch");
        QVERIFY(r.idle());
        r.model->chooseFilter("Summary");
        QTest::qWait(50);
        QCOMPARE(list->property("count").toInt(), 30);
        QCOMPARE(list->property("contentY").toReal(), place);
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, 21));
        QVERIFY(card);
        QCOMPARE(item, card.data());
        // The hidden chip shows that the filter did reach this card, so it was updated in place
        // and not merely left untouched.
        QVERIFY(!kit.find("searchChip21")->isVisible());
        QCOMPARE(kit.warnings(), QString());
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included after it for
// the test to link.
QTEST_MAIN(SearchScreenTest)
#include "test_search_screen.moc"
