// The live pages over the fake service: the status line through a real socket, the transcript
// tab's history in front of live lines, pull to refresh, the agenda tab, both pages offscreen.
#include "core/meetings_manager.h"
#include "data/events/app_events.h"
#include "presentation/meetings/live/live_screens.h"
#include "presentation/meetings/live/past_meeting.h"
#include "recording/recording_rig.h"
#include "support/kit_harness.h"
#include "tools/fake_service/transcript_socket.h"

#include <QtTest>

using namespace mirel;
using namespace std::chrono_literals;

namespace {

constexpr const char *kMeeting = "live-7";

// History pages of the live transcript: `perPage` lines each ("old p.i"), `totalPages` pages,
// every answer held `delayMs`.
struct HistoryFixture {
    int totalPages = 1;
    int perPage = 2;
    int delayMs = 0;
    QList<QPair<int, int>> asked;   // (count, page)

    void install(fake::FakeService &service)
    {
        service.setRouter([this](const fake::RecordedRequest &r) -> std::optional<fake::Answer> {
            if (r.path != QStringLiteral("/meetings/%1/live-transcript").arg(kMeeting))
                return std::nullopt;
            const int page = r.query.queryItemValue(QStringLiteral("page")).toInt();
            asked << qMakePair(r.query.queryItemValue(QStringLiteral("count")).toInt(), page);
            Json segments = Json::array();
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
    std::unique_ptr<LiveScreenModel> model;

    explicit Rig(LiveScreenModel::Kind kind = LiveScreenModel::Kind::meeting)
    {
        auto meeting = std::make_shared<CalendarMeetingDo>();
        meeting->id = QString::fromLatin1(kMeeting);
        meeting->summary = QStringLiteral("Weekly sync");
        meetings.currentMeeting = meeting;
        history.install(rig.service);
        LiveScreenModel::Deps deps;
        deps.bus = &bus;
        deps.api = ApiContext{rig.rest.get(), nullptr, &rig.clock, rig.context.uncaught};
        deps.meetings = &meetings;
        deps.showError = [this](const QString &t) { snacks << t; };
        model = std::make_unique<LiveScreenModel>(kind, std::move(deps));
    }
    QStringList texts() const
    {
        QStringList out;
        for (const CalUtterance &u : model->transcriptTab().lines())
            out << u.text;
        return out;
    }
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
        QCOMPARE(r.model->statusText(), QStringLiteral("Connecting.."));
        QTRY_COMPARE(r.model->statusText(), QStringLiteral("Live"));
        QVERIFY(r.model->connected());
        r.rig.service.transcriptSocket().sendText(R"({"type":"transcript_segment","data":{"speaker":"Ana","text":"hi","timestamp":""}})");
        QTRY_COMPARE(r.texts(), QStringList{"hi"});
        r.rig.service.transcriptSocket().sendText(R"({"type":"transcript_finished"})");
        QTRY_COMPARE(r.model->statusText(), QStringLiteral("Offline"));
        QVERIFY(!r.model->connected());
        QCOMPARE(r.texts(), QStringList{"hi"});
        QCOMPARE(r.snacks, QStringList{});
    }

    // A count of 0 still asks for page 1; the history goes in front of the live lines that
    // arrived while it loaded; appends scroll to the end, except while earlier lines load.
    void historyInFrontOfLiveLines()
    {
        Rig r;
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
        QCOMPARE(scrolls.size(), 2);
        QCOMPARE(prepended.size(), 1);
        QCOMPARE(prepended.first().first().toInt(), 2);

        // Pull to refresh: page 2 with the kept count; a live line meanwhile does not scroll.
        r.model->transcriptTab().loadPrevious();
        QVERIFY(r.model->transcriptTab().loadingPrevious());
        r.model->transcriptTab().loadPrevious();   // one at a time
        r.segment(QStringLiteral("live 3"));
        QTRY_VERIFY(!r.model->transcriptTab().loadingPrevious());
        QCOMPARE(r.history.asked, (QList<QPair<int, int>>{{0, 1}, {0, 2}}));
        QCOMPARE(r.texts(), (QStringList{"old 2.0", "old 2.1", "old 1.0", "old 1.1", "live 1", "live 2", "live 3"}));
        QCOMPARE(scrolls.size(), 2);
        r.segment(QStringLiteral("live 4"));
        QTRY_COMPARE(scrolls.size(), 3);

        r.model->transcriptTab().loadPrevious();
        QTRY_VERIFY(!r.model->transcriptTab().loadingPrevious());
        r.model->transcriptTab().loadPrevious();   // page 3 of 3: nothing left
        QTest::qWait(50);
        QCOMPARE(r.history.asked.size(), 3);
    }

    // A failed agenda request keeps the agenda held before; a good one replaces it.
    void agendaTab()
    {
        Rig r(LiveScreenModel::Kind::calendar);
        LiveAgendaTab *tab = r.model->agendaTab();
        QVERIFY(tab);
        QTRY_VERIFY(!tab->loading());
        r.meetings.currentMeetingAgenda = {Agenda{QStringLiteral("Kept")}};
        r.rig.service.on("GET", QStringLiteral("/meetings/%1").arg(kMeeting), fake::Answer::failure(500));
        tab->fetchAgenda();
        QVERIFY(tab->loading());
        QTRY_VERIFY(!tab->loading());
        QCOMPARE(r.meetings.currentMeetingAgenda.size(), 1);
        QCOMPARE(r.meetings.currentMeetingAgenda.first().title, QStringLiteral("Kept"));
        r.rig.service.clearAnswers("GET", QStringLiteral("/meetings/%1").arg(kMeeting));
        r.rig.service.on("GET", QStringLiteral("/meetings/%1").arg(kMeeting),
                         fake::Answer::json(R"({"agenda":[{"title":"Intro","time":5,"discussion_prompts":[]},{"title":"Plan","discussion_prompts":[]}]})"));
        tab->fetchAgenda();
        QTRY_VERIFY(!tab->loading());
        QCOMPARE(r.meetings.currentMeetingAgenda.size(), 2);
        QCOMPARE(tab->agendaRows().first().toMap().value("titleWithTime").toString(), QStringLiteral("Intro (5m)"));
    }

    // The past conversation pages by the page bound: 45 lines ask pages 1-4 and no page 5; an
    // empty first page asks no page 2; one page in flight; a failed first page, then Retry.
    void pastConversation_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QList<int>>("asked");
        QTest::addColumn<int>("shown");
        QTest::newRow("45 lines") << 45 << QList<int>{1, 2, 3, 4} << 45;
        QTest::newRow("empty first page") << 0 << QList<int>{1} << 0;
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
            for (int i = (page - 1) * 20; i < std::min(lines, page * 20); ++i)
                segments.push_back({{"speaker", "A"}, {"text", std::to_string(i)}});
            fake::Answer a = fake::Answer::json(QByteArray::fromStdString(Json{{"segments", segments}}.dump()));
            a.delay = std::chrono::milliseconds(30);
            return a;
        });
        PastConversation c(ApiContext{rig.rest.get(), nullptr, &rig.clock, rig.context.uncaught}, QStringLiteral("p1"), nullptr);
        c.scrolled(500, 500);   // during the first load: nothing
        QTRY_VERIFY(!c.loading());
        for (int i = 0; i < 6; ++i) {
            c.scrolled(499.5, 500);   // within a pixel of the end
            c.scrolled(500, 500);     // one page in flight
            QTRY_VERIFY(!c.loadingMore());
        }
        QCOMPARE(pages, asked);
        QCOMPARE(c.lines().size(), shown);
        QVERIFY(!c.hasError());
    }

    void pastConversationRetry()
    {
        test::RecordingRig rig;
        rig.service.on("GET", QStringLiteral("/meetings/p1/transcripts"), fake::Answer::failure(503));
        PastConversation c(ApiContext{rig.rest.get(), nullptr, &rig.clock, rig.context.uncaught}, QStringLiteral("p1"), nullptr);
        QTRY_VERIFY(c.hasError());
        QCOMPARE(c.errorMessage(), QStringLiteral("Failed to load transcript: 503"));
        rig.service.clearAnswers("GET", QStringLiteral("/meetings/p1/transcripts"));
        rig.service.on("GET", QStringLiteral("/meetings/p1/transcripts"),
                       fake::Answer::json(R"({"segments":[{"speaker":"A","text":"back"}]})"));
        c.retry();
        QTRY_COMPARE(c.lines().size(), 1);
        QVERIFY(!c.hasError());

        PastMeetingScreenModel screen(QStringLiteral("Review"), new PastConversation(
            ApiContext{rig.rest.get(), nullptr, &rig.clock, rig.context.uncaught}, QStringLiteral("p1"), nullptr), {});
        test::KitEngine kit(QStringLiteral("pastPage"));
        QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                      "PastMeetingPage { width: 480; height: 900 }",
                                      {{"viewModel", QVariant::fromValue<QObject *>(&screen)}});
        QVERIFY2(page, qPrintable(kit.warnings()));
        kit.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(kit.view()));
        QTest::qWait(300);
        page->setProperty("tabIndex", 0);
        QTRY_VERIFY(kit.find("pastInsightsEmpty")->isVisible());
        QCOMPARE(kit.find("pastInsightsEmpty")->property("text").toString(), QStringLiteral("No insights available for this meeting."));
        kit.view()->grabWindow();
        QCOMPARE(kit.warnings(), QString());
    }

    // Both pages offscreen without QML warnings.
    void pagesOffscreen_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("document");
        QTest::newRow("live meeting") << int(LiveScreenModel::Kind::meeting) << "LiveMeetingPage";
        QTest::newRow("live calendar") << int(LiveScreenModel::Kind::calendar) << "LiveCalendarPage";
    }
    void pagesOffscreen()
    {
        QFETCH(int, kind);
        QFETCH(QString, document);
        Rig r{static_cast<LiveScreenModel::Kind>(kind)};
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
        if (QQuickItem *status = kit.find("liveCalendarStatusText"))
            QCOMPARE(status->property("text").toString(), QStringLiteral("Live"));
        QCOMPARE(kit.warnings(), QString());
    }
};

QTEST_MAIN(TestLiveScreens)
#include "test_live_screens.moc"
