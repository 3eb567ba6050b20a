// The live pages over the fake service: the status line through a real socket, the transcript
// tab's history in front of live lines, pull to refresh, the agenda tab, both pages offscreen.
#include "data/datasource/remote/meeting_api.h"
#include "data/network/rest_common.h"
#include "engine/engine.h"
#include "ground/analytics/app_analytics.h"
#include "ground/config/app_configuration.h"
#include "presentation/navigation/app_router.h"
#include "data/events/app_events.h"
#include "data/services/meetings_manager.h"
#include "presentation/meetings/live/live_screens.h"
#include "presentation/meetings/live/past_meeting.h"
#include "presentation/meetings/stats/stats_screens.h"
#include "presentation/ui_kit/mobile_theme.h"
#include "recording/recording_rig.h"
#include "support/chat_button_probe.h"
#include "support/kit_harness.h"
#include "tools/fake_service/transcript_socket.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QQuickItemGrabResult>
#include <QSignalSpy>
#include <QtTest>

using namespace mirel;
using namespace std::chrono_literals;

namespace {

// Shared by the rig's current meeting and the history router. The two must agree: for another id
// the router declines the request and no history comes back.
constexpr const char *kMeeting = "live-7";

// History pages of the live transcript: `perPage` lines each ("old p.i"), `totalPages` pages,
// every answer held `delayMs`.
struct HistoryFixture {
    int totalPages = 1;
    int perPage = 2;
    int delayMs = 0;
    // Filled when the request arrives, before the delay is applied, so a test can see that a page
    // was asked for well ahead of its lines.
    QList<QPair<int, int>> asked;   // (count, page)

    // The router keeps this fixture's address, so the fixture must stay in place while the service
    // runs. It reads the fields at each request, which is why a test may still set `delayMs` or
    // `totalPages` after the rig is built.
    void install(fake::FakeService &service)
    {
        service.setRouter([this](const fake::RecordedRequest &r) -> std::optional<fake::Answer> {
            // Declining leaves the request to the answers set by path; the agenda test relies on
            // this for the meeting itself.
            if (r.path != QStringLiteral("/meetings/%1/live-transcript").arg(kMeeting))
                return std::nullopt;
            const int page = r.query.queryItemValue(QStringLiteral("page")).toInt();
            asked << qMakePair(r.query.queryItemValue(QStringLiteral("count")).toInt(), page);
            Json segments = Json::array();
            // Lines count from 0 within their page: with two a page, page 2 gives "old 2.0" and
            // "old 2.1", so a line's text tells which page it came from.
            for (int i = 0; i < perPage; ++i)
                segments.push_back({{"speaker", "Old"}, {"text", QStringLiteral("old %1.%2").arg(page).arg(i).toStdString()},
                                    {"timestamp", "2026-03-02T09:00:00"}});
            fake::Answer a = fake::Answer::json(QByteArray::fromStdString(
                Json{{"segments", segments}, {"total_pages", totalPages}}.dump()));
            a.delay = std::chrono::milliseconds(delayMs);
            return a;
        });
    }
};

struct Rig {
    test::RecordingRig rig;
    EventBus bus;
    MeetingsManager meetings;
    HistoryFixture history;
    QStringList snacks;
    int chatOpens = 0;
    // Declared last, so it is destroyed first, before the bus, the meetings manager and the other
    // members its dependencies point to.
    std::unique_ptr<LiveScreenModel> model;

    // The meeting, the router and the ports are all in place before the model is built, because
    // the model starts working in its constructor: the status test sees it connect, and the agenda
    // test sees it load, without another call.
    explicit Rig(LiveScreenModel::Kind kind = LiveScreenModel::Kind::meeting, bool withMeeting = true)
    {
        auto meeting = std::make_shared<CalendarMeetingDo>();
        meeting->id = QString::fromLatin1(kMeeting);
        meeting->summary = QStringLiteral("Weekly sync");
        if (withMeeting)
            meetings.currentMeeting = meeting;
        history.install(rig.service);
        LiveScreenModel::Deps deps;
        deps.bus = &bus;
        deps.api = ApiContext{rig.rest.get(), nullptr, &rig.clock, rig.context.uncaught};
        deps.meetings = &meetings;
        deps.showError = [this](const QString &t) { snacks << t; };
        deps.openChat = [this] { ++chatOpens; };
        model = std::make_unique<LiveScreenModel>(kind, std::move(deps));
    }
    // Reads the tab's lines as they stand at the moment of the call, in list order, so one
    // comparison checks both content and order.
    QStringList texts() const
    {
        QStringList out;
        for (const CalUtterance &u : model->transcriptTab().lines())
            out << u.text;
        return out;
    }
    // Puts a caption straight on the bus and so bypasses the socket, which lets a test decide when
    // it comes relative to the history. Tests that look at the lines right afterwards wait for
    // them rather than assume they are there.
    void segment(const QString &text)
    {
        CalendarTranscriptResponse r = CalendarTranscriptResponse::fromJson(
            Json{{"type", "transcript_segment"}, {"data", {{"speaker", "Ana"}, {"text", text.toStdString()}, {"timestamp", ""}}}});
        bus.fire(LiveCalendarTranscriptEvent(r));
    }
};

} // namespace

class TestLiveScreens : public QObject {
    Q_OBJECT
private slots:
    // "Connecting..", "Live", then "Offline" once the service finishes; the lines stay.
    void statusLine()
    {
        Rig r(LiveScreenModel::Kind::calendar);
        // What the page shows: the status as read at each change notice.
        QStringList shown;
        // The first status is read directly below, since it was set before this connection
        // existed; the list holds the later ones.
        connect(r.model.get(), &LiveScreenModel::changed, this, [&] { shown << r.model->statusText(); });
        QCOMPARE(r.model->statusText(), QStringLiteral("Connecting.."));
        QTRY_COMPARE(r.model->statusText(), QStringLiteral("Live"));
        // The getter alone would not prove that a page is told: this waits until "Live" was also
        // read during a change notice, which is when a bound page reads it.
        QTRY_VERIFY2(shown.contains(QStringLiteral("Live")), qPrintable(shown.join(',')));
        QVERIFY(r.model->connected());
        // Sent by the service, so this line takes the whole way through the socket to the tab,
        // unlike those of the rig's helper.
        r.rig.service.transcriptSocket().sendText(R"({"type":"transcript_segment","data":{"speaker":"Ana","text":"hi","timestamp":""}})");
        QTRY_COMPARE(r.texts(), QStringList{"hi"});
        r.rig.service.transcriptSocket().sendText(R"({"type":"transcript_finished"})");
        QTRY_COMPARE(r.model->statusText(), QStringLiteral("Offline"));
        QTRY_VERIFY(!r.model->connected());   // the socket flag follows the closing handshake
        // Going offline ends the stream but clears nothing: the caption received before is still
        // there, and no error was shown.
        QCOMPARE(r.texts(), QStringList{"hi"});
        QCOMPARE(r.snacks, QStringList{});
    }

    // A count of 0 still asks for page 1; the history goes in front of the live lines that
    // arrived while it loaded; appends scroll to the end, except while earlier lines load.
    void historyInFrontOfLiveLines()
    {
        Rig r;
        // 200 ms holds the history back long enough for two captions to arrive first, which is the
        // order of events this test is about.
        r.history.delayMs = 200;
        r.history.totalPages = 3;
        QSignalSpy scrolls(&r.model->transcriptTab(), &LiveTranscriptTab::scrollToEndRequested);
        QSignalSpy prepended(&r.model->transcriptTab(), &LiveTranscriptTab::linesPrepended);
        r.bus.fire(LiveCalendarTranscriptEvent(CalendarTranscriptResponse(QStringLiteral("segments_count"), 0)));
        QTRY_COMPARE(r.history.asked.size(), 1);
        QCOMPARE(r.history.asked.first(), qMakePair(0, 1));
        r.segment(QStringLiteral("live 1"));
        r.segment(QStringLiteral("live 2"));
        QTRY_COMPARE(r.texts(), (QStringList{"live 1", "live 2"}));
        QTRY_COMPARE(r.texts(), (QStringList{"old 1.0", "old 1.1", "live 1", "live 2"}));
        // One scroll for each of the two captions and none for the history: text put in front must
        // not move the reader to the end.
        QCOMPARE(scrolls.size(), 2);
        QCOMPARE(prepended.size(), 1);
        // The signal carries the number of lines put in front, here the 2 of page 1, which a view
        // can use to keep its place.
        QCOMPARE(prepended.first().first().toInt(), 2);

        // Pull to refresh: page 2 with the kept count; a live line meanwhile does not scroll.
        r.model->transcriptTab().loadPrevious();
        // The flag goes up within the call, before anything is sent back, and that is what makes
        // the second call below do nothing.
        QVERIFY(r.model->transcriptTab().loadingPrevious());
        r.model->transcriptTab().loadPrevious();   // one at a time
        r.segment(QStringLiteral("live 3"));
        QTRY_VERIFY(!r.model->transcriptTab().loadingPrevious());
        // Two requests in all, so the doubled call added none. Page 2 was asked with the count 0
        // from the first event, not with the number of lines now held.
        QCOMPARE(r.history.asked, (QList<QPair<int, int>>{{0, 1}, {0, 2}}));
        // The older page goes before the page already loaded, and "live 3", which came during the
        // load, is still added at the end.
        QCOMPARE(r.texts(), (QStringList{"old 2.0", "old 2.1", "old 1.0", "old 1.1", "live 1", "live 2", "live 3"}));
        QCOMPARE(scrolls.size(), 2);
        r.segment(QStringLiteral("live 4"));
        // With the load over, captions scroll again: "live 4" makes the third request, while "live
        // 3" had made none.
        QTRY_COMPARE(scrolls.size(), 3);

        r.model->transcriptTab().loadPrevious();
        QTRY_VERIFY(!r.model->transcriptTab().loadingPrevious());
        r.model->transcriptTab().loadPrevious();   // page 3 of 3: nothing left
        // 50 ms is enough although answers take 200, because a page is noted when its request
        // arrives, not when it is answered.
        QTest::qWait(50);
        QCOMPARE(r.history.asked.size(), 3);
    }

    // A failed agenda request keeps the agenda held before; a good one replaces it.
    void agendaTab()
    {
        Rig r(LiveScreenModel::Kind::calendar);
        LiveAgendaTab *tab = r.model->agendaTab();
        QVERIFY(tab);
        // Lets the load begun by the constructor end first; its outcome could otherwise fall in
        // the middle of the steps below.
        QTRY_VERIFY(!tab->loading());
        // Set by hand as the agenda held before. The failing answer that follows must leave this
        // one entry as it is.
        r.meetings.currentMeetingAgenda = {Agenda{QStringLiteral("Kept")}};
        r.rig.service.on("GET", QStringLiteral("/meetings/%1").arg(kMeeting), fake::Answer::failure(500));
        tab->fetchAgenda();
        QVERIFY(tab->loading());
        QTRY_VERIFY(!tab->loading());
        QCOMPARE(r.meetings.currentMeetingAgenda.size(), 1);
        QCOMPARE(r.meetings.currentMeetingAgenda.first().title, QStringLiteral("Kept"));
        // The failure is taken away before the good answer is set, so the second fetch cannot be
        // served the 500 again.
        r.rig.service.clearAnswers("GET", QStringLiteral("/meetings/%1").arg(kMeeting));
        r.rig.service.on("GET", QStringLiteral("/meetings/%1").arg(kMeeting),
                         fake::Answer::json(R"({"agenda":[{"title":"Intro","time":5,"discussion_prompts":[]},{"title":"Plan","discussion_prompts":[]}]})"));
        tab->fetchAgenda();
        QTRY_VERIFY(!tab->loading());
        QCOMPARE(r.meetings.currentMeetingAgenda.size(), 2);
        // The time of 5 is put behind the title as "(5m)". The second item has no time, and it is
        // still counted among the two.
        QCOMPARE(tab->agendaRows().first().toMap().value("titleWithTime").toString(), QStringLiteral("Intro (5m)"));
    }

    // Opened with no meeting (the developer links do so), the agenda tab asks the service for
    // nothing and shows the empty agenda, with no error.
    void agendaTabWithoutMeeting()
    {
        Rig r(LiveScreenModel::Kind::calendar, false);
        LiveAgendaTab *tab = r.model->agendaTab();
        QVERIFY(tab);
        QTRY_VERIFY(!tab->loading());
        QVERIFY(tab->empty());
        // Loading is already over, so there is nothing to wait on; the pause gives a stray request
        // time to reach the service before its list is read.
        QTest::qWait(100);
        for (const fake::RecordedRequest &request : r.rig.service.requests())
            QVERIFY2(!request.path.startsWith(QLatin1String("/meetings/")), qPrintable(request.path));
        QVERIFY(r.rig.uncaught.isEmpty());
    }

    // The past conversation pages by the page bound: 45 lines ask pages 1-4 and no page 5; an
    // empty first page asks no page 2; one page in flight; a failed first page, then Retry.
    void pastConversation_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QList<int>>("asked");
        QTest::addColumn<int>("shown");
        // With 20 lines a page, 45 lines come as 20, 20, 5 and then none. The short page of 5 does
        // not end the paging; the empty page 4 does.
        QTest::newRow("45 lines") << 45 << QList<int>{1, 2, 3, 4} << 45;
        QTest::newRow("empty first page") << 0 << QList<int>{1} << 0;
        // A page that is exactly full cannot tell whether more follows, so page 2 is asked for and
        // comes back empty.
        QTest::newRow("exactly 20") << 20 << QList<int>{1, 2} << 20;
    }
    void pastConversation()
    {
        QFETCH(int, lines);
        QFETCH(QList<int>, asked);
        QFETCH(int, shown);
        test::RecordingRig rig;
        QList<int> pages;
        rig.service.setRouter([&](const fake::RecordedRequest &r) -> std::optional<fake::Answer> {
            if (r.path != QStringLiteral("/meetings/p1/transcripts"))
                return std::nullopt;
            const int page = r.query.queryItemValue(QStringLiteral("page")).toInt();
            pages << page;
            Json segments = Json::array();
            // For 45 lines, page 3 runs from 40 to 44. Page 4 would start at 60, which is past the
            // end, so the loop does not run and the page is an empty array.
            for (int i = (page - 1) * 20; i < std::min(lines, page * 20); ++i)
                segments.push_back({{"speaker", "A"}, {"text", std::to_string(i)}});
            fake::Answer a = fake::Answer::json(QByteArray::fromStdString(Json{{"segments", segments}}.dump()));
            // The delay keeps a request in flight long enough for the repeated scroll calls to
            // meet it.
            a.delay = std::chrono::milliseconds(30);
            return a;
        });
        PastConversation c(ApiContext{rig.rest.get(), nullptr, &rig.clock, rig.context.uncaught}, QStringLiteral("p1"), nullptr);
        c.scrolled(500, 500);   // during the first load: nothing
        QTRY_VERIFY(!c.loading());
        // More rounds than there are pages: with 45 lines the first three ask for pages 2 to 4,
        // and the remaining three must ask for nothing.
        for (int i = 0; i < 6; ++i) {
            // Half a pixel short of the end counts as the end. This call starts the load, so the
            // exact one after it finds a page in flight; a second request would put the same page
            // twice in the list.
            c.scrolled(499.5, 500);   // within a pixel of the end
            c.scrolled(500, 500);     // one page in flight
            QTRY_VERIFY(!c.loadingMore());
        }
        QCOMPARE(pages, asked);
        QCOMPARE(c.lines().size(), shown);
        QVERIFY(!c.hasError());
    }

    // Scrolled down the past conversation, the next page arrives: the list stays where it was and
    // the lines on screen are the same items.
    void pastConversationKeepsThePlace()
    {
        test::RecordingRig rig;
        rig.service.setRouter([&](const fake::RecordedRequest &r) -> std::optional<fake::Answer> {
            if (r.path != QStringLiteral("/meetings/p1/transcripts"))
                return std::nullopt;
            const int page = r.query.queryItemValue(QStringLiteral("page")).toInt();
            Json segments = Json::array();
            for (int i = (page - 1) * 20; i < std::min(45, page * 20); ++i)
                segments.push_back({{"speaker", "A"}, {"text", std::to_string(i)}});
            return fake::Answer::json(QByteArray::fromStdString(Json{{"segments", segments}}.dump()));
        });
        auto *conversation = new PastConversation(ApiContext{rig.rest.get(), nullptr, &rig.clock, rig.context.uncaught},
                                                  QStringLiteral("p1"), nullptr);
        PastMeetingScreenModel screen(QStringLiteral("Review"), conversation, {});
        // The first page is complete before the QML page exists, so the list starts with its 20
        // rows and later growth comes from page 2.
        QTRY_VERIFY(!conversation->loading());
        test::KitEngine kit(QStringLiteral("pastPlace"), QSize(480, 600));
        QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                      "PastMeetingPage { width: 480; height: 600; tabIndex: 1 }",
                                      {{"viewModel", QVariant::fromValue<QObject *>(&screen)}});
        QVERIFY2(page, qPrintable(kit.warnings()));
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = kit.find("pastConversationList")) && list->property("count").toInt() == 20);
        // Grabbing forces a layout and a render; before that the list may have no delegates to
        // position or to look up.
        kit.view()->grabWindow(); // laid out
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 14), Q_ARG(int, 1)); // at the top
        const qreal place = list->property("contentY").toReal();
        // A list resting at 0 would keep its place whatever happened, so the comparison further
        // down means something only from a scrolled position.
        QVERIFY(place > 200); // well away from the top
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, 15));
        QVERIFY(item);
        // A guarded pointer turns null if the delegate is destroyed. Later it shows that the item
        // survived, and the comparison with row 15 shows that the row still uses it.
        const QPointer<QQuickItem> line(item);

        conversation->loadMore();
        // While the page loads, the list ends in two loading blocks, 20 above its bottom margin.
        QQuickItem *more = kit.find("pastConversationLoadingMore");
        QVERIFY(more && more->isVisible());
        // Two blocks of 40 with 8 between them and 20 below make 108.
        QCOMPARE(more->height(), 2 * 40.0 + 8 + 20);
        // Pictures are written only when the variable names a folder. The grab finishes later and
        // signals it, and it is taken here because the blocks are gone once the page has arrived.
        if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty()) {
            const QSharedPointer<QQuickItemGrabResult> shot = more->grabToImage();
            QSignalSpy ready(shot.data(), &QQuickItemGrabResult::ready);
            QVERIFY(ready.wait());
            shot->saveToFile(grab + "/past_conversation_loading_more.png");
        }
        // At least 40 rather than exactly: page 2 makes 40, and the list in view may itself ask
        // for the last 5.
        QTRY_VERIFY(conversation->lines().size() >= 40 && !conversation->loadingMore());
        // The height drops to 0 as well, since a hidden item that kept its height would leave an
        // empty gap at the end of the list.
        QVERIFY(!more->isVisible() && more->height() == 0);
        QTRY_VERIFY(list->property("count").toInt() >= 40);
        // Compared exactly: rows added below the view give no reason for the scroll position to
        // change at all.
        QCOMPARE(list->property("contentY").toReal(), place);
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, 15));
        QVERIFY(line);
        QCOMPARE(item, line.data());
        QCOMPARE(kit.warnings(), QString());
    }

    void pastConversationRetry()
    {
        test::RecordingRig rig;
        rig.service.on("GET", QStringLiteral("/meetings/p1/transcripts"), fake::Answer::failure(503));
        PastConversation c(ApiContext{rig.rest.get(), nullptr, &rig.clock, rig.context.uncaught}, QStringLiteral("p1"), nullptr);
        QTRY_VERIFY(c.hasError());
        QCOMPARE(c.errorMessage(), QStringLiteral("Failed to load transcript: 503"));
        // Clears the failure first, so that the retry meets the good answer alone.
        rig.service.clearAnswers("GET", QStringLiteral("/meetings/p1/transcripts"));
        rig.service.on("GET", QStringLiteral("/meetings/p1/transcripts"),
                       fake::Answer::json(R"({"segments":[{"speaker":"A","text":"back"}]})"));
        c.retry();
        QTRY_COMPARE(c.lines().size(), 1);
        QVERIFY(!c.hasError());

        // The loader just keeps the callback, so the test decides when the insights arrive and can
        // look at the loading text before that.
        std::function<void(QList<Json>)> answerInsights;
        PastMeetingScreenModel screen(QStringLiteral("Review"), new PastConversation(
            ApiContext{rig.rest.get(), nullptr, &rig.clock, rig.context.uncaught}, QStringLiteral("p1"), nullptr),
            new PastInsights(QStringLiteral("p1"), [&](const QString &, std::function<void(QList<Json>)> a) {
                answerInsights = std::move(a);
            }, nullptr), {});
        test::KitEngine kit(QStringLiteral("pastPage"));
        QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                      "PastMeetingPage { width: 480; height: 900 }",
                                      {{"viewModel", QVariant::fromValue<QObject *>(&screen)}});
        QVERIFY2(page, qPrintable(kit.warnings()));
        kit.view()->show();
        // The click further down goes through the window, so the window has to be on screen and
        // laid out before positions are taken.
        QVERIFY(QTest::qWaitForWindowExposed(kit.view()));
        QTest::qWait(300);
        QCOMPARE(page->property("tabIndex").toInt(), 0); // the page opens on "Insights"
        QVERIFY(kit.find("pastMeetingMore")->isVisible());
        QQuickItem *status = kit.find("pastInsightsStatus");
        QCOMPARE(status->property("text").toString(), QStringLiteral("Loading insights..."));
        QVERIFY(answerInsights);
        // An empty list is an answer too: the tab leaves the loading text and says that there are
        // no insights, rather than staying blank.
        answerInsights({});
        QTRY_COMPARE(status->property("text").toString(), QStringLiteral("No insights available for this meeting."));
        QVERIFY(status->isVisible());

        // The kit's bar: full width less 20 a side, 10 under the app bar; its pill is the brand
        // colour and a tap on the wave slides pages and pill to the conversation.
        QQuickItem *bar = kit.find("pastMeetingTabBar");
        const QRectF barRect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        // Starts at 20 and is 480 - 2 * 20 = 440 wide; its top is the app bar's 56 plus 10, so 66.
        QCOMPARE(barRect, QRectF(20, 56 + 10, 440, 40));
        QCOMPARE(kit.find("segmentPill")->property("color").value<QColor>(), QColor(ui_kit::palette::brand));
        // The centre of the bar lies in the middle one of the three segments, so this tap selects
        // tab 1.
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, barRect.center().toPoint());
        QTRY_COMPARE(page->property("tabIndex").toInt(), 1);
        QQuickItem *pages = kit.find("pastMeetingPages");
        // One page width to the right. The origin is subtracted because a list may shift its own
        // start, and contentX alone would then not tell the distance moved.
        QTRY_COMPARE(pages->property("contentX").toReal() - pages->property("originX").toReal(), 480.0);
        QQuickItem *pill = kit.find("segmentPill");
        QTRY_COMPARE(pill->x() + pill->width() / 2, 440.0 / 2);   // over the middle segment
        const QImage shot = kit.view()->grabWindow();
        if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty())
            shot.save(grab + QStringLiteral("/past-meeting-conversation.png"));
        QCOMPARE(kit.warnings(), QString());
    }

    // The insights tab asks once for the meeting's insights: loading, then the entries (the
    // first open, a tap toggles one) or the empty text; without a meeting it asks nothing.
    // Opening the past-meeting page the way its route does logs the page's view once, first,
    // with "platform"; the two tabs then log theirs. The same with no current meeting.
    void pastMeetingPageLogsItsView_data()
    {
        QTest::addColumn<bool>("withMeeting");
        QTest::newRow("current meeting") << true;
        QTest::newRow("no current meeting") << false;
    }
    void pastMeetingPageLogsItsView()
    {
        QFETCH(bool, withMeeting);
        test::RecordingRig rig;
        engine::EntryTable entries;
        engine::Engine engine("main", "main", entries);
        auto &objects = engine.objects();
        // The analytics go into the engine before the screen is created, since the views are
        // logged during creation. The engine owns the object; the returned pointer is kept to read
        // the records.
        auto *analytics = objects.put(std::make_unique<AppAnalytics>(std::make_unique<LocalAnalyticsSink>()));
        const QString api = rig.service.baseUrl().toString();
        // The objects that creating the screen takes from the engine are put in by hand, with the
        // rig's service behind the client.
        objects.put(std::make_unique<RestCommon>(AppConfiguration::fromValues(api), *rig.tokens, *rig.cache,
                                                 rig.connectivity, rig.clock));
        objects.put<ApiStore>(std::make_unique<InMemoryApiStore>());
        if (withMeeting) {
            auto meeting = std::make_shared<CalendarMeetingDo>();
            meeting->id = QStringLiteral("p1");
            meeting->summary = QStringLiteral("Review");
            MeetingsManager::of(engine).currentMeeting = meeting;
        }
        NavigatorKey key;
        AppRouter router(key, [] { return std::optional<QString>(QStringLiteral("rita@rec.example")); });
        std::unique_ptr<PastMeetingScreenModel> screen(PastMeetingScreenModel::create(engine, router));
        QVERIFY(screen);

        // The cast is valid because the sink put in above is this local one, which keeps its
        // records in memory in the order they were logged.
        const auto &records = static_cast<LocalAnalyticsSink &>(analytics->sink()).records();
        QVERIFY(!records.isEmpty());
        QCOMPARE(records.first().name, QStringLiteral("past_meeting_screen_viewed"));
        const std::optional<Json> platform(Json{{"platform", "unknown"}});
        for (const char *name : {"past_meeting_screen_viewed", "past_conversation_screen_viewed", "past_insight_screen_viewed"}) {
            const auto logged = static_cast<LocalAnalyticsSink &>(analytics->sink()).events(QString::fromLatin1(name));
            // Exactly one of each: the page's own view and those of its two tabs, none doubled and
            // all with the same single parameter.
            QVERIFY2(logged.size() == 1, name);
            QCOMPARE(logged.first().parameters, platform);
        }
        // Closing the screen must not log the view a second time, so the count is read again after
        // it is gone.
        screen.reset();
        QCOMPARE(static_cast<LocalAnalyticsSink &>(analytics->sink()).events("past_meeting_screen_viewed").size(), 1);
    }

    void pastInsights_data()
    {
        QTest::addColumn<QString>("meetingId");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("none") << "p1" << QByteArray("[]") << "No insights available for this meeting." << QStringList{};
        // The second entry has no title and is named after its place, counted from 1: "Insight 2".
        // Its items show both accepted forms, a plain text and an object with "text".
        QTest::newRow("two") << "p1"
            << QByteArray(R"([{"title":"Decisions","description":"Ship it"},{"items":["a",{"text":"b"}]}])")
            << "" << QStringList{"Decisions", "Insight 2"};
        QTest::newRow("no meeting") << "" << QByteArray() << "No meeting selected." << QStringList{};
    }
    void pastInsights()
    {
        QFETCH(QString, meetingId);
        QFETCH(QByteArray, answer);
        QFETCH(QString, status);
        QFETCH(QStringList, titles);
        QStringList asked;
        std::function<void(QList<Json>)> reply;
        PastInsights insights(meetingId.isEmpty() ? std::nullopt : std::optional<QString>(meetingId),
                              [&](const QString &id, std::function<void(QList<Json>)> a) { asked << id; reply = std::move(a); },
                              nullptr);
        // Without a meeting the loader is not called, so there is no callback to answer; the
        // status and the empty list are checked straight away.
        if (meetingId.isEmpty()) {
            QVERIFY(asked.isEmpty());
        } else {
            QCOMPARE(asked, QStringList{meetingId});
            QVERIFY(insights.loading());
            QCOMPARE(insights.statusText(), QStringLiteral("Loading insights..."));
            const Json list = Json::parse(answer.toStdString());
            reply(QList<Json>(list.begin(), list.end()));
        }
        QVERIFY(!insights.loading());
        QCOMPARE(insights.statusText(), status);
        QStringList got;
        QList<bool> open;
        for (const QVariant &row : insights.entries()) {
            got << row.toMap().value("title").toString();
            open << row.toMap().value("expanded").toBool();
        }
        QCOMPARE(got, titles);
        if (titles.size() == 2) {
            // The first entry starts open and the others closed.
            QCOMPARE(open, (QList<bool>{true, false}));
            QCOMPARE(insights.entries()[0].toMap().value("body").toString(), QStringLiteral("Ship it"));
            // A list of items becomes one text with a bullet before each and a line break between
            // them.
            QCOMPARE(insights.entries()[1].toMap().value("body").toString(), QStringLiteral("\u2022 a\n\u2022 b"));
            // Opening and closing an entry changes that row of the view's model, never the whole list.
            auto *model = qobject_cast<QAbstractItemModel *>(insights.entryModel());
            QVERIFY(model);
            QCOMPARE(model->rowCount(), 2);
            // The spies start after the entries are in, so they count just what the toggles do.
            QSignalSpy resets(model, &QAbstractItemModel::modelReset);
            QSignalSpy removals(model, &QAbstractItemModel::rowsRemoved);
            QSignalSpy rowChanges(model, &QAbstractItemModel::dataChanged);
            // Opening the second entry leaves the first as it was: had it been closed here, the
            // next toggle would have opened it again, and it is expected closed at the end.
            insights.toggle(1);
            insights.toggle(0);
            insights.toggle(7);   // out of range: nothing
            QCOMPARE(insights.entries()[0].toMap().value("expanded").toBool(), false);
            QCOMPARE(insights.entries()[1].toMap().value("expanded").toBool(), true);
            QCOMPARE(resets.size() + removals.size(), 0);
            // Two valid toggles give two row changes; the one for row 7 adds none.
            QCOMPARE(rowChanges.size(), 2);
        }
    }

    // An answer after the page closed is dropped.
    void pastInsightsClosedEarly()
    {
        std::function<void(QList<Json>)> reply;
        auto *insights = new PastInsights(QStringLiteral("p1"),
                                          [&](const QString &, std::function<void(QList<Json>)> a) { reply = std::move(a); },
                                          nullptr);
        delete insights;
        // The callback outlives the tab because the test holds its own copy. Calling it now is the
        // late answer, and it has to notice by itself that its tab is gone.
        reply({Json{{"title", "late"}}});   // must not touch the closed tab
    }

    // The insights tab of a meeting the service has analysed lists its parts, each with its
    // lines; blank parts and lines are left out.
    void pastInsightsFromTheServicesAnalysis()
    {
        const ComprehensiveInsights analysis = ComprehensiveInsights::fromJson(Json::parse(R"({"insights":{
            "overall_reason":" Clear owners ",
            "summaries":{"flash":[{"title":"Launch is on track"},{"title":" ","description":" "}]},
            "action_items":[{"title":"Finish the press kit","description":"By Friday","owner":"Sam"}],
            "decisions":[],
            "takeaways":[{"description":"Pricing holds"}],
            "keywords":["launch"," ","pricing"]}})"));
        const QList<Json> list = pastInsightEntries(analysis);
        // This loader answers before it returns, while the tab is still being constructed, so the
        // entries must be there as soon as the constructor is done.
        PastInsights insights(QStringLiteral("p1"), [&](const QString &, std::function<void(QList<Json>)> a) { a(list); }, nullptr);
        QStringList shown;
        for (const QVariant &row : insights.entries())
            shown << row.toMap().value("title").toString() + " | " + row.toMap().value("body").toString();
        // Traced from the JSON: the overall reason is trimmed, and the blank second summary is
        // dropped. The action item joins title and description with a colon and leaves out the
        // owner. The empty decisions give no entry, the takeaway without a title shows its
        // description alone, and the blank keyword is skipped.
        QCOMPARE(shown, (QStringList{"Overview | Clear owners", "Summary | \u2022 Launch is on track",
                                     "Action items | \u2022 Finish the press kit: By Friday", "Takeaways | \u2022 Pricing holds",
                                     "Keywords | launch, pricing"}));
        QCOMPARE(insights.statusText(), QString());
        // An analysis with nothing in it gives no entries at all, not a list of empty headings.
        QVERIFY(pastInsightEntries(ComprehensiveInsights{}).isEmpty());
    }

    // The stats tab: only the two tiles with a chevron react, each opening its own page; the
    // tracker tile has no description line, the talk-time tile has one.
    void statsTiles_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("hasDescription");
        QTest::addColumn<int>("opens");   // StatsTile::Opens, -1 for none
        QTest::newRow("cost") << 0 << "$120" << true << -1;
        QTest::newRow("stickiness") << 1 << "60%" << true << -1;
        QTest::newRow("decision") << 2 << "3:4" << true << -1;
        QTest::newRow("hit rate") << 3 << "74%" << true << -1;
        QTest::newRow("tracker") << 4 << "" << false << int(StatsTile::Opens::agendaTracker);
        QTest::newRow("talk time") << 5 << "" << true << int(StatsTile::Opens::talkTimeBalance);
        // Index 6 is past the last tile, so the tap must open nothing; the row's value and
        // description are placeholders that the bounds check in the test skips.
        QTest::newRow("out of range") << 6 << "" << false << -1;
    }
    void statsTiles()
    {
        QFETCH(int, index);
        QFETCH(QString, value);
        QFETCH(bool, hasDescription);
        QFETCH(int, opens);
        // The tiles do not depend on a conversation, so none is given.
        PastMeetingScreenModel screen(QStringLiteral("Review"), nullptr, {});
        QList<int> opened;
        screen.setTileOpener([&](StatsTile::Opens o) { opened << int(o); });
        screen.tapTile(index);
        // Compares the whole list: a tile with no page leaves it empty, and one with a page adds a
        // single entry, not two.
        QCOMPARE(opened, opens < 0 ? QList<int>{} : QList<int>{opens});
        const QVariantList rows = screen.statsTiles();
        if (index < rows.size()) {
            const QVariantMap row = rows[index].toMap();
            QCOMPARE(row.value("value").toString(), value);
            QCOMPARE(!row.value("description").toString().isEmpty(), hasDescription);
            QCOMPARE(row.value("hasChevron").toBool(), opens >= 0);
        }
    }

    // The tracker posts a null body for the meeting and rings each item by its status; a failure
    // or a malformed answer leaves no items; an answer after the page closed is dropped.
    void agendaTracker_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QList<int>>("rings");
        // "In Progress" and "Completed Discussing" both ring at 50, and "Not Started" rings at 20.
        QTest::newRow("three statuses") << 200
            << QByteArray(R"({"tracker":[{"title":"A","description":"a","status":"In Progress"},)"
                          R"({"title":"B","description":"b","status":"Completed Discussing"},)"
                          R"({"title":"C","description":"c","status":"Not Started"}]})")
            << QList<int>{50, 50, 20};
        QTest::newRow("refused") << 500 << QByteArray(R"({"detail":"no"})") << QList<int>{};
        // A successful answer without the "tracker" key gives no items and still ends the loading,
        // just as a refusal does.
        QTest::newRow("not a tracker") << 200 << QByteArray(R"({"items":[]})") << QList<int>{};
    }
    void agendaTracker()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QList<int>, rings);
        test::RecordingRig rig;
        // The space in the id is deliberate: it has to survive the way into the URL and back, or
        // the service would not recognise the path.
        rig.service.on("POST", QStringLiteral("/meetings/m 1/update-tracker"),
                       status == 200 ? fake::Answer::json(answer) : fake::Answer::failure(status));
        AgendaTrackerScreenModel screen(ApiContext{rig.rest.get(), nullptr, &rig.clock, rig.context.uncaught},
                                        QStringLiteral("m 1"), nullptr, {});
        // The request starts in the constructor, so the page is already loading before the event
        // loop has run.
        QVERIFY(screen.loading());
        QTRY_VERIFY(!screen.loading());
        QList<int> got;
        for (const QVariant &row : screen.itemRows())
            got << row.toMap().value("progress").toInt();
        QCOMPARE(got, rings);
        // The same text is expected in all three cases, with three items as with none, so it is
        // not worked out from the items.
        QCOMPARE(screen.progressText(), QStringLiteral("78%"));
        const auto sent = rig.service.requestsTo("POST", QStringLiteral("/meetings/m 1/update-tracker"));
        QCOMPARE(sent.size(), 1);
        // Four bytes, the JSON null, and not an empty body.
        QCOMPARE(sent.first().body, QByteArray("null"));
    }
    void agendaTrackerClosedEarly()
    {
        test::RecordingRig rig;
        fake::Answer a = fake::Answer::json(R"({"tracker":[{"title":"A","description":"","status":"x"}]})");
        // Holds the answer back so that it is sent after the page has been deleted below.
        a.delay = std::chrono::milliseconds(100);
        rig.service.on("POST", QStringLiteral("/meetings/m1/update-tracker"), a);
        auto *screen = new AgendaTrackerScreenModel(ApiContext{rig.rest.get(), nullptr, &rig.clock, rig.context.uncaught},
                                                    QStringLiteral("m1"), nullptr, {});
        delete screen;
        // The page is already gone, yet its request still reaches the service; waiting for it
        // makes sure that there is a late answer to test.
        QTRY_COMPARE(rig.service.requestsTo("POST", QStringLiteral("/meetings/m1/update-tracker")).size(), 1);
        // 200 ms is twice the answer's delay, so the answer arrives while this wait runs the event
        // loop.
        QTest::qWait(200);   // the late answer must not touch the closed page
    }

    void talkTimeRows()
    {
        TalkTimeBalanceScreenModel screen(nullptr, {});
        QList<int> shares;
        int total = 0;
        for (const QVariant &row : screen.rows()) {
            const QVariantMap m = row.toMap();
            // The initial is derived from the name, so the two must agree in every row.
            QCOMPARE(m.value("initial").toString(), m.value("name").toString().left(1));
            shares << m.value("share").toInt();
            total += shares.last();
        }
        QCOMPARE(shares, (QList<int>{28, 23, 18, 17, 14}));
        // 28 + 23 + 18 + 17 + 14 = 100, so the shares divide the whole talk time with nothing left
        // over.
        QCOMPARE(total, 100);
    }

    // The stats tab and both statistics pages offscreen, without QML warnings.
    void statsPagesOffscreen()
    {
        test::RecordingRig rig;
        rig.service.on("POST", QStringLiteral("/meetings/m1/update-tracker"),
                       fake::Answer::json(R"({"tracker":[{"title":"A","description":"**a**","status":"In Progress"}]})"));
        {
            // Each block closes its page before the next one opens. Within a block the view model
            // is declared before the kit, so the QML that binds to it is torn down first.
            PastMeetingScreenModel screen(QStringLiteral("Review"), new PastConversation(
                ApiContext{rig.rest.get(), nullptr, &rig.clock, rig.context.uncaught}, QStringLiteral("p1"), nullptr), {});
            test::KitEngine kit(QStringLiteral("statsTab"));
            QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                          "PastMeetingPage { width: 480; height: 900; tabIndex: 2 }",
                                          {{"viewModel", QVariant::fromValue<QObject *>(&screen)}});
            QVERIFY2(page, qPrintable(kit.warnings()));
            kit.view()->show();
            QVERIFY(QTest::qWaitForWindowExposed(kit.view()));
            // Tiles count from 0, so finding number 5 means that all six have been created.
            QTRY_VERIFY(kit.find("statsTile5"));
            QVERIFY(kit.find("statsTileChevron4")->isVisible());
            QVERIFY(!kit.find("statsTileChevron0")->isVisible());
            // Draws a frame before the warnings are read, so that problems which appear only in
            // layout or painting are caught as well.
            kit.view()->grabWindow();
            QCOMPARE(kit.warnings(), QString());
        }
        {
            AgendaTrackerScreenModel screen(ApiContext{rig.rest.get(), nullptr, &rig.clock, rig.context.uncaught},
                                            QStringLiteral("m1"), nullptr, {});
            test::KitEngine kit(QStringLiteral("tracker"));
            QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                          "AgendaTrackerPage { width: 480; height: 900 }",
                                          {{"viewModel", QVariant::fromValue<QObject *>(&screen)}});
            QVERIFY2(page, qPrintable(kit.warnings()));
            kit.view()->show();
            QVERIFY(QTest::qWaitForWindowExposed(kit.view()));
            QTRY_VERIFY(!screen.loading());
            QTRY_VERIFY(kit.find("agendaTrackerRing0"));
            // The status "In Progress" is 50 in the model, and the ring takes it as a fraction,
            // 0.5.
            QCOMPARE(kit.find("agendaTrackerRing0")->property("value").toDouble(), 0.5);
            QCOMPARE(kit.find("agendaProgressText")->property("text").toString(), QStringLiteral("78%"));
            QVERIFY(!kit.find("agendaTrackerEmpty")->isVisible());
            kit.view()->grabWindow();
            QCOMPARE(kit.warnings(), QString());
        }
        {
            TalkTimeBalanceScreenModel screen(nullptr, {});
            test::KitEngine kit(QStringLiteral("talkTime"));
            QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                          "TalkTimeBalancePage { width: 480; height: 900 }",
                                          {{"viewModel", QVariant::fromValue<QObject *>(&screen)}});
            QVERIFY2(page, qPrintable(kit.warnings()));
            kit.view()->show();
            QVERIFY(QTest::qWaitForWindowExposed(kit.view()));
            QTRY_VERIFY(kit.find("talkTimeShare4"));
            // The first share is 28 in the model, and the page adds the percent sign.
            QCOMPARE(kit.find("talkTimeShare0")->property("text").toString(), QStringLiteral("28%"));
            kit.view()->grabWindow();
            QCOMPARE(kit.warnings(), QString());
        }
    }

    // Both pages offscreen without QML warnings; the live meeting page's chat button is the chat
    // image 20 from the right edge and 16 above the bottom, and opens the meeting's chat.
    void pagesOffscreen_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("chatButton");
        QTest::newRow("live meeting") << int(LiveScreenModel::Kind::meeting) << "LiveMeetingPage" << true;
        QTest::newRow("live calendar") << int(LiveScreenModel::Kind::calendar) << "LiveCalendarPage" << false;
    }
    // The transcript list changes row by row: a new caption is one row more (the delegates of the
    // lines stay the same objects), and an earlier page pulled in at the top goes in front with the
    // line that was first still first in view.
    void transcriptListKeepsThePlace()
    {
        // A caption is added and an older page is put in front of a list that is already drawn. In
        // both cases the delegates must stay the same objects, so the view has to insert rows
        // instead of rebuilding.
        Rig r;
        r.history.totalPages = 3;
        r.bus.fire(LiveCalendarTranscriptEvent(CalendarTranscriptResponse(QStringLiteral("segments_count"), 0)));
        QTRY_COMPARE(r.texts().size(), 2); // the first history page: old 1.0, old 1.1
        // Forty captions make the list much taller than its 600 pixels, so it can scroll and
        // keeping the place is a real demand.
        for (int i = 1; i <= 40; ++i)
            r.segment(QStringLiteral("live %1").arg(i));
        test::KitEngine kit(QStringLiteral("liveList"));
        QQuickItem *list = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                      "LiveTranscriptList { width: 480; height: 600 }",
                                      {{"tab", QVariant::fromValue<QObject *>(&r.model->transcriptTab())}});
        QVERIFY2(list, qPrintable(kit.warnings()));
        kit.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(kit.view()));
        // Searches the item tree depth first for a visible text, then climbs to the child directly
        // under the list's content, which is the delegate of the whole line. It gives null when no
        // delegate shows that text, as for a line scrolled far out of view.
        const auto lineItem = [&](const QString &text) -> QQuickItem * {
            std::function<QQuickItem *(QQuickItem *)> find = [&](QQuickItem *item) -> QQuickItem * {
                if (item->property("text").toString() == text) {
                    // The line's delegate: the item right under the list's content.
                    while (item->parentItem() && item->parentItem() != list->property("contentItem").value<QQuickItem *>())
                        item = item->parentItem();
                    return item;
                }
                for (QQuickItem *child : item->childItems())
                    if (QQuickItem *found = find(child))
                        return found;
                return nullptr;
            };
            return find(list);
        };
        // Measured against the list itself, not its content, so 0 is the top edge of what the
        // reader sees at the current scroll position.
        const auto topOf = [&](QQuickItem *item) { return item->mapToItem(list, QPointF(0, 0)).y(); };

        // At the top, as when pulling for earlier lines.
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        kit.view()->grabWindow();
        // Guarded pointers again: if the list rebuilt its rows, these would turn null or differ
        // from the items found later.
        QPointer<QQuickItem> first = lineItem(QStringLiteral("old 1.0"));
        QPointer<QQuickItem> second = lineItem(QStringLiteral("live 1"));
        QVERIFY(first && second);
        QVERIFY(qAbs(topOf(first)) < 1);

        r.segment(QStringLiteral("live 41"));
        QCoreApplication::processEvents();
        QCOMPARE(lineItem(QStringLiteral("live 1")), second.data());
        QTest::qWait(400); // the caption's scroll to the end

        // The new caption has scrolled the list to its end, so it goes back to the top, where a
        // reader pulls for earlier lines.
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        kit.view()->grabWindow();
        r.model->transcriptTab().loadPrevious();
        QTRY_VERIFY(!r.model->transcriptTab().loadingPrevious());
        kit.view()->grabWindow();
        QCOMPARE(r.texts().first(), QStringLiteral("old 2.0"));
        QVERIFY(first);
        QCOMPARE(lineItem(QStringLiteral("old 1.0")), first.data());
        // The older page now stands above, yet "old 1.0" is still within a pixel of the top edge:
        // the scroll position has moved by the height of what was put in front.
        QVERIFY(qAbs(topOf(first)) < 1);
        QCOMPARE(kit.warnings(), QString());
    }

    // On the live page, lines already drawn when the history arrives stay below it: the list
    // reads, top to bottom, the history and then the live lines.
    void historyDrawnAboveTheLiveLines()
    {
        Rig r;
        // 300 ms gives the page time to draw the two captions before the history comes, so the
        // history has to be inserted above items that already exist.
        r.history.delayMs = 300;
        test::KitEngine kit(QStringLiteral("liveOrder"));
        QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                      "LiveMeetingPage { width: 480; height: 900 }",
                                      {{"viewModel", QVariant::fromValue<QObject *>(r.model.get())}});
        QVERIFY2(page, qPrintable(kit.warnings()));
        kit.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(kit.view()));
        r.bus.fire(LiveCalendarTranscriptEvent(CalendarTranscriptResponse(QStringLiteral("segments_count"), 2)));
        r.segment(QStringLiteral("live 1"));
        r.segment(QStringLiteral("live 2"));
        // Reads the page as it is drawn: collects the visible caption items and sorts them by
        // their height in the scene. The model's order could be right while the delegates stand in
        // the wrong places, and this would show it.
        const auto drawn = [&] {
            QList<QQuickItem *> texts;
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                if (item->objectName() == u"liveTranscriptText" && item->isVisible())
                    texts << item;
                for (QQuickItem *child : item->childItems())
                    walk(child);
            };
            walk(page);
            std::sort(texts.begin(), texts.end(), [](QQuickItem *a, QQuickItem *b) {
                return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
            });
            QStringList out;
            for (QQuickItem *t : texts)
                out << t->property("text").toString();
            return out;
        };
        QTRY_COMPARE(drawn(), (QStringList{"live 1", "live 2"}));
        // The model has its four lines before the page has moved its items; the pause after this
        // lets the view settle.
        QTRY_COMPARE(r.texts().size(), 4);
        QTest::qWait(400);
        kit.view()->grabWindow();
        QCOMPARE(drawn(), (QStringList{"old 1.0", "old 1.1", "live 1", "live 2"}));
        QCOMPARE(kit.warnings(), QString());
    }

    void pagesOffscreen()
    {
        QFETCH(int, kind);
        QFETCH(QString, document);
        QFETCH(bool, chatButton);
        Rig r{static_cast<LiveScreenModel::Kind>(kind)};
        // Reached through the real socket, so the page is created for a model that is already
        // connected.
        QTRY_COMPARE(r.model->statusText(), QStringLiteral("Live"));
        r.segment(QStringLiteral("hello there"));
        test::KitEngine kit(QStringLiteral("livePage"));
        QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n" + document.toUtf8()
                                          + " { width: 480; height: 900 }",
                                      {{"viewModel", QVariant::fromValue<QObject *>(r.model.get())}});
        QVERIFY2(page, qPrintable(kit.warnings()));
        kit.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(kit.view()));
        QTRY_COMPARE(r.texts(), QStringList{"hello there"});
        QTest::qWait(400);
        kit.view()->grabWindow();
        // Only a page that has the status text is checked for it; the other simply goes on.
        if (QQuickItem *status = kit.find("liveCalendarStatusText"))
            QCOMPARE(status->property("text").toString(), QStringLiteral("Live"));
        QQuickItem *chat = kit.find("liveMeetingChat");
        // Checks both directions: the button must be on the live meeting page and must not be on
        // the calendar page.
        QCOMPARE(chat != nullptr, chatButton);
        if (chat) {
            QVERIFY(test::chatImageIn(chat));
            // The image is 74 by 86, so its corner lies at 480 - 20 - 74 = 386 and 900 - 16 - 86 =
            // 798.
            QCOMPARE(test::windowRect(chat), QRect(480 - 20 - 74, 900 - 16 - 86, 74, 86));
            // A real click at the centre, so the test also fails if something lies over the button
            // or it takes no input.
            QTest::mouseClick(kit.view(), Qt::LeftButton, {}, test::centreOf(chat));
            QCOMPARE(r.chatOpens, 1);
        }
        QCOMPARE(kit.warnings(), QString());
    }
};

QTEST_MAIN(TestLiveScreens)
#include "test_live_screens.moc"
