// The chat's pure parts: the typewriter's pace on a manual clock, the link launcher, the history's
// grouping and search, the floating button's thresholds and placement.
#include "ground/config/app_configuration.h"
#include "presentation/chat/animated_chat_fab.h"
#include "presentation/chat/answer_typewriter.h"
#include "ground/analytics/app_analytics.h"
#include "data/services/meetings_manager.h"
#include "presentation/chat/chat_composer.h"
#include "presentation/chat/chat_history.h"
#include "presentation/chat/chat_screen_controller.h"
#include "presentation/chat/chat_session.h"
#include "presentation/ui_kit/markdown/chat_link_launcher.h"
#include "support/fake_url_facility.h"
#include "support/kit_harness.h"
#include "support/manual_clock.h"

#include <QPointer>
#include <QQuickItem>
#include <QtTest>
#include <qcoro/qcorosignal.h>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;

namespace {

// Builds the message a typewriter follows. Each call gives a fresh object with the same id, "a1",
// and `complete` stands for an answer whose rendering was already reported.
ChatMessagePtr answer(const QString &text, bool complete = false)
{
    auto m = std::make_shared<ChatMessage>();
    m->id = QStringLiteral("a1");
    m->text = text;
    m->isRenderComplete = complete;
    return m;
}

// A typewriter with the visible prefixes it was redrawn with and its completion reports.
struct Typing {
    // The order of these members matters: the writer is constructed from the message and the
    // clock, so both are declared before it, and on destruction it goes before they do.
    ManualClock clock;
    ChatMessagePtr message;
    AnswerTypewriter writer;
    QStringList drawn;
    int completed = 0;

    // Both signals are connected before start(), so a redraw or report made from the first moment
    // is recorded. A test that expects zero reports relies on this.
    explicit Typing(const QString &text, bool complete = false)
        : message(answer(text, complete)), writer(message, clock)
    {
        QObject::connect(&writer, &AnswerTypewriter::visibleChanged, [this] { drawn << writer.visibleText(); });
        QObject::connect(&writer, &AnswerTypewriter::renderCompleted, [this] { ++completed; });
        writer.start();
    }
    // Moves the clock by n typing steps in one call. Each step on the way still runs, which is why
    // tick(12) shows 12 code points of a short text.
    void tick(int n = 1) { clock.advance(AnswerTypewriter::kTick * n); }
};

// Builds one conversation for the history tests. The trailing Z in `updatedAt` makes it a UTC
// time, and only a conversation with source "space" gets a source title.
Chat chat(const QString &id, const QString &updatedAt, const QString &source = QStringLiteral("mirel"))
{
    Chat c;
    c.threadId = id;
    c.title = "Title " + id;
    c.updatedAt = QDateTime::fromString(updatedAt, Qt::ISODate);
    c.source = source;
    c.sourceTitle = source == u"space" ? QStringLiteral("Roadmap") : QString();
    return c;
}

// A service whose searches answer when the test says so.
struct PendingService : QObject {
    Q_OBJECT
public:
    // Fill `answers` before calling answer(): the signal carries just the keyword, and the waiting
    // search looks its result up here when it wakes.
    QMap<QString, ChatsListResponse> answers;
    QStringList asked;
    void answer(const QString &keyword) { emit answered(keyword); }
signals:
    void answered(const QString &keyword);
};

// One search in flight. It notes its keyword and then sleeps until that same keyword is answered,
// so several searches can wait together and finish in whatever order the test picks. A signal
// emitted before the search is waiting is lost. The keyword is taken by value because the
// coroutine outlives the call that started it.
QCoro::Task<std::optional<ChatsListResponse>> waitFor(PendingService *service, QString keyword)
{
    service->asked << keyword;
    for (;;) {
        // An answer for another keyword wakes this search too, so it goes back to waiting unless
        // the keyword is its own. A keyword with no entry in `answers` yields an empty response,
        // not nullopt, which would stand for a failed request.
        const QString which = co_await qCoro(service, &PendingService::answered);
        if (which == keyword)
            co_return service->answers.value(keyword);
    }
}

} // namespace

// The tests share no fixture: each builds its own clock, service or model. The typewriter tests
// move only when the manual clock is advanced, while the history tests need the real event loop to
// let their coroutines finish.
class ChatPartsTest : public QObject {
    Q_OBJECT
private slots:
    // The rows sit on both sides of each change of pace: up to 100 code points left go one per
    // tick, 101 to 300 go two, and from 301 on it is 15.
    void paceTable_data()
    {
        QTest::addColumn<int>("remaining");
        QTest::addColumn<int>("step");
        for (auto [r, s] : {std::pair{1, 1}, {80, 1}, {100, 1}, {101, 2}, {250, 2}, {300, 2}, {301, 15}, {1000, 15}})
            QTest::newRow(qPrintable(QString::number(r))) << r << s;
    }
    void paceTable()
    {
        QFETCH(int, remaining);
        QFETCH(int, step);
        QCOMPARE(AnswerTypewriter::stepFor(remaining), step);
        // The same pace seen on the clock: after the first tick `step` code points are shown.
        Typing t(QString(remaining, u'x'));
        t.tick();
        // Lengths above the typing limit are never typed, so for 1000 the whole text is already
        // visible and the step of 15 does not show. For 301 the first tick shows 15.
        QCOMPARE(t.writer.shownRunes(), remaining > AnswerTypewriter::kTypeLimit ? remaining : step);
    }

    // The last character and the completion report are a tick apart: after 12 ticks the text is
    // complete but unreported, and the 13th sets the flag on the message and emits the signal
    // once.
    void typesToTheEndAndReportsOnceAfterAFrame()
    {
        Typing t(QStringLiteral("Hello, world")); // 12 code points, one per tick
        QVERIFY(t.writer.isTyping());
        t.tick(12);
        QCOMPARE(t.writer.shownRunes(), 12);
        QCOMPARE(t.completed, 0);
        QVERIFY(!t.message->isRenderComplete);
        t.tick(); // caught up: reported on the next turn of the clock
        QVERIFY(t.message->isRenderComplete);
        QCOMPARE(t.completed, 1);
        QVERIFY(!t.writer.isTyping());
        // Redraws: the first step, every second tick, multiples of ten, the end.
        QCOMPARE(t.drawn.first(), QString("H"));
        // "Hello, wor" is the tenth code point's prefix. Seeing it while fewer than 12 redraws
        // happened shows that redraws are thinned out, not made for each character.
        QVERIFY(t.drawn.contains("Hello, wor"));
        QCOMPARE(t.drawn.last(), QString("Hello, world"));
        QVERIFY(t.drawn.size() < 12);

        // Growth after completion types on but never reports again.
        t.message->text += QStringLiteral("!!");
        // The same message object has grown in place, so update() has to notice the longer text by
        // itself. Two ticks would type the "!!"; the spare ones give a wrong second report time to
        // appear.
        t.writer.update(t.message);
        QVERIFY(t.writer.isTyping());
        t.tick(5);
        // Advancing by zero runs whatever is queued for the present instant, so the count checked
        // below cannot miss a report that was merely waiting.
        t.clock.advance(0ms);
        QCOMPARE(t.writer.visibleText(), QString("Hello, world!!"));
        QCOMPARE(t.completed, 1);
    }

    // Each emoji here takes two UTF-16 units, so the text has 10 units but 7 code points. Counting
    // units instead would at some tick show half of a pair. Ten ticks cover the seven steps with
    // three to spare, during which the text must stay whole.
    void emojiIsNeverCut()
    {
        const QString text = QString::fromUtf8("a\xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xF0\x9F\x8E\x89 ok");
        QCOMPARE(AnswerTypewriter::codePointCount(text), 7);
        Typing t(text);
        QStringList seen;
        for (int i = 0; i < 10; ++i) {
            t.tick();
            seen << t.writer.visibleText();
        }
        // A prefix that ends in a high surrogate has lost the second half of its character.
        for (const QString &s : seen)
            QVERIFY2(s.isEmpty() || !s.back().isHighSurrogate(), qPrintable(s));
        QCOMPARE(seen.last(), text);
        QCOMPARE(t.writer.visibleText(), text);
    }

    // What start() does by length and flag. The limit of 500 is inclusive: 500 code points are
    // typed from nothing, 501 are shown whole and reported. An empty answer has nothing to type
    // but still reports, and a message already marked complete is shown without a report.
    void startRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("types");
        QTest::addColumn<int>("reports");
        QTest::newRow("empty answer reports at once") << QString() << false << false << 1;
        QTest::newRow("500 code points type") << QString(500, u'x') << false << true << 0;
        QTest::newRow("501 appear at once") << QString(501, u'x') << false << false << 1;
        QTest::newRow("complete never reports") << QStringLiteral("done") << true << false << 0;
    }
    void startRule()
    {
        QFETCH(QString, text);
        QFETCH(bool, complete);
        QFETCH(bool, types);
        QFETCH(int, reports);
        Typing t(text, complete);
        QCOMPARE(t.writer.isTyping(), types);
        // Comparing code points with text.size() works because the rows hold ASCII only, where
        // both counts agree.
        QCOMPARE(t.writer.shownRunes(), types ? 0 : int(text.size()));
        // The immediate report is delivered by the clock, not inside start(), so the clock needs a
        // turn before the count is read.
        t.clock.advance(0ms);
        QCOMPARE(t.completed, reports);
    }

    // An answer stopped halfway: with 400 characters the pace is 15 per tick, so three ticks show
    // 45. An update marked complete then reveals the rest at once, and no report follows, since
    // the flag is already set.
    void stopRevealsEverything()
    {
        Typing t(QString(400, u'y'));
        t.tick(3);
        QVERIFY(t.writer.shownRunes() < 400);
        // The update comes as a new object with the same id and text, so the writer has to take
        // the flag from the message it is handed, not from the one it was built with.
        auto stopped = std::make_shared<ChatMessage>(*t.message);
        stopped->isRenderComplete = true;
        t.writer.update(stopped);
        QVERIFY(!t.writer.isTyping());
        QCOMPARE(t.writer.visibleText(), QString(400, u'y'));
        t.tick(50);
        t.clock.advance(0ms);
        QCOMPARE(t.completed, 0);
    }

    // Scroll requests must be rarer than redraws yet keep coming. At two characters per tick, 50
    // ticks show 100 of the 300, so typing lasts through the whole second and the end of the text
    // plays no part.
    void scrollIsThrottled()
    {
        Typing t(QString(300, u'z'));
        int scrolls = 0;
        QObject::connect(&t.writer, &AnswerTypewriter::scrollRequested, [&] { ++scrolls; });
        t.tick(50); // 1 s of typing, a redraw every 40 ms
        QVERIFY2(scrolls > 10 && scrolls < t.drawn.size(), qPrintable(QString::number(scrolls)));
    }

    // The state parameter holds a name and a return address, joined by an encoded bar (%7C). Only
    // the scheme of the return address changes, from https to mirelapp; the rest of the link,
    // including its escapes and later parameters, must come through as it was.
    void links_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened"); // empty: nothing opens
        const QString install = "https://slack.integrations.mirel.example/oauth/install?team=T1&state=";
        QTest::newRow("installer return rewritten")
            << install + "a%40b.example%7Chttps%3A%2F%2Fapp.mirel.example%2Fprofile%3Ftab%3D1&x=y%20z"
            << "https://slack.integrations.mirel.example/oauth/install?team=T1&state=a%40b.example%7Cmirelapp%3A%2F%2Fapp.mirel.example%2Fprofile%3Ftab%3D1&x=y%20z";
        QTest::newRow("jira and staging host")
            << "https://jira.integrations.mirel.example/v1/oauth/install?state=me%7Chttps%3A%2F%2Fstaging.app.mirel.example%2Fp"
            << "https://jira.integrations.mirel.example/v1/oauth/install?state=me%7Cmirelapp%3A%2F%2Fstaging.app.mirel.example%2Fp";
        // From here to the last https row the links still open, but untouched: the rewrite needs
        // an https return address on one of the app's hosts, a bar in the state, an installer path
        // and an integrations host, and each row breaks one of these.
        QTest::newRow("http return unchanged") << install + "me%7Chttp%3A%2F%2Fapp.mirel.example%2Fp"
                                               << install + "me%7Chttp%3A%2F%2Fapp.mirel.example%2Fp";
        QTest::newRow("other return host unchanged") << install + "me%7Chttps%3A%2F%2Fevil.example%2Fp"
                                                     << install + "me%7Chttps%3A%2F%2Fevil.example%2Fp";
        QTest::newRow("no bar unchanged") << install + "me" << install + "me";
        QTest::newRow("not an installer path")
            << "https://slack.integrations.mirel.example/help?state=me%7Chttps%3A%2F%2Fapp.mirel.example%2Fp"
            << "https://slack.integrations.mirel.example/help?state=me%7Chttps%3A%2F%2Fapp.mirel.example%2Fp";
        QTest::newRow("other host unchanged")
            << "https://other.example/oauth/install?state=me%7Chttps%3A%2F%2Fapp.mirel.example%2Fp"
            << "https://other.example/oauth/install?state=me%7Chttps%3A%2F%2Fapp.mirel.example%2Fp";
        QTest::newRow("mailto opens") << "mailto:team@mirel.example" << "mailto:team@mirel.example";
        // Only some schemes are opened at all. The app's own mirelapp scheme is written into
        // return addresses above, yet a link that starts with it is ignored.
        QTest::newRow("file ignored") << "file:///etc/passwd" << "";
        QTest::newRow("javascript ignored") << "javascript:alert(1)" << "";
        QTest::newRow("custom scheme ignored") << "mirelapp://app.mirel.example/profile" << "";
        QTest::newRow("not a link") << "http://exa mple.com/%%" << "";
    }
    void links()
    {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        FakeUrlFacility urls;
        // The hosts come from a configuration with no values set, so the addresses in the rows
        // have to match its defaults.
        const auto hosts = markdown::ChatLinkHosts::from(AppConfiguration::fromValues({}));
        QCOMPARE(markdown::launchChatLink(link, &urls, hosts), !opened.isEmpty());
        // The return value and the facility must agree: false means nothing was handed over. The
        // opened address is compared fully encoded, because the default form would turn escapes
        // such as %20 back into characters and hide a change in them.
        if (opened.isEmpty())
            QVERIFY(urls.opened.isEmpty());
        else
            QCOMPARE(urls.opened.value(0).toString(QUrl::FullyEncoded), opened);
    }

    // Today is passed in as 10 March 2026, so the headers do not depend on the day the test runs.
    // The input mixes the days on purpose: b and e are apart in it but end up in one group, and
    // the older date is spelled out with its year.
    void grouping()
    {
        const QDate today(2026, 3, 10);
        const QList<Chat> chats{chat("a", "2026-03-09T23:59:00Z"), chat("b", "2026-03-10T08:00:00Z"),
                                chat("c", "2025-03-05T10:00:00Z", "space"), chat("d", "2026-03-09T01:00:00Z"),
                                chat("e", "2026-03-10T07:00:00Z")};
        const auto groups = groupChatsByDate(chats, today);
        QStringList seen;
        for (const ChatGroup &g : groups) {
            QStringList ids;
            for (const Chat &c : g.chats)
                ids << c.threadId;
            seen << g.header + ": " + ids.join(',');
        }
        QCOMPARE(seen, (QStringList{"Today: b,e", "Yesterday: a,d", "Mar 5, 2025: c"}));
        const QVariantList rows = chatListRows(groups);
        // Three headers and five conversations make eight rows: Today, b, e, Yesterday, a, d, the
        // 2025 date, c. So row 7 is the space conversation c, and row 2 is e, the last of its
        // group.
        QCOMPARE(rows.size(), 8);
        QCOMPARE(rows[7].toMap().value("isSpace").toBool(), true);
        QCOMPARE(rows[7].toMap().value("sourceTitle").toString(), QString("Roadmap"));
        QCOMPARE(rows[2].toMap().value("last").toBool(), true);
    }

    // Two searches overlap and the older one answers last; its result must not replace the newer
    // one.
    void staleSearchIsDropped()
    {
        PendingService pending;
        pending.answers["pr"] = ChatsListResponse{{chat("old", "2026-03-10T08:00:00Z")}};
        pending.answers["pricing"] = ChatsListResponse{{chat("new", "2026-03-10T08:00:00Z")}};
        ChatHistoryService service;
        service.chats = [](std::optional<ChatType>, std::optional<QString>) -> QCoro::Task<std::optional<ChatsListResponse>> {
            co_return ChatsListResponse{{chat("recent", "2026-03-10T08:00:00Z")}};
        };
        service.search = [&pending](QString k) { return waitFor(&pending, k); };
        ChatSearchModel model(service, nullptr, [] { return QDate(2026, 3, 10); }, {});
        model.open(ChatType::mirel, std::nullopt);
        // The context's conversations have to be in before the search starts, as the end of the
        // test expects to find them again.
        QVERIFY(QTest::qWaitFor([&] { return !model.isLoading(); }));
        model.setSearchText("pr");
        model.setSearchText("pricing");
        // The answer is emitted straight after the text is set, so the search must already be
        // waiting by then; a delay before asking would lose it.
        pending.answer("pricing");
        QTRY_VERIFY(!model.isSearching());
        pending.answer("pr"); // the slow, older answer
        // Gives the late answer time to reach the model, so that the check below would see it if
        // it were taken.
        QTest::qWait(50);
        QCOMPARE(model.found().value(0).threadId, QString("new"));
        // One character clears the search and shows the context's conversations again.
        model.setSearchText("p");
        // Two characters were enough to search, one is not. Row 0 is the date header, so the first
        // conversation is row 1. The cancel control stays while the search is open and goes only
        // with cancel().
        QVERIFY(model.found().isEmpty());
        QCOMPARE(model.rows().value(1).toMap().value("threadId").toString(), QString("recent"));
        QVERIFY(model.showCancel());
        model.cancel();
        QVERIFY(!model.showCancel());
    }

    // Each opening loads afresh: when that load fails the panel shows its empty view, not the
    // conversations of an earlier opening.
    void failedLoadOnReopeningShowsTheEmptyView()
    {
        int loads = 0;
        ChatHistoryService service;
        service.chats = [&loads](std::optional<ChatType>, std::optional<QString>) -> QCoro::Task<std::optional<ChatsListResponse>> {
            // The first load succeeds and the later ones return nullopt, the service's sign of
            // failure, which differs from a successful but empty list.
            if (++loads == 1)
                co_return ChatsListResponse{{chat("recent", "2026-03-10T08:00:00Z")}};
            co_return std::nullopt;
        };
        ChatSearchModel model(service, nullptr, [] { return QDate(2026, 3, 10); }, {});
        model.open(ChatType::mirel, std::nullopt);
        QVERIFY(QTest::qWaitFor([&] { return !model.isLoading(); }));
        QCOMPARE(model.recent().size(), 1);
        QVERIFY(!model.showEmpty());

        model.open(ChatType::mirel, std::nullopt);
        QVERIFY(QTest::qWaitFor([&] { return !model.isLoading(); }));
        // The count proves that the second opening asked the service again and did not just keep
        // or clear what it had.
        QCOMPARE(loads, 2);
        QVERIFY(model.recent().isEmpty());
        QVERIFY(model.rows().isEmpty());
        QVERIFY(model.showEmpty());
    }

    // Scrolled down the history, one conversation deleted: the list stays where it was and the
    // rows above the deleted one are the same items.
    void deletionKeepsThePlace()
    {
        // All 30 conversations carry the same time, so they fall under a single date header and
        // the list has 31 rows.
        QList<Chat> chats;
        for (int i = 0; i < 30; ++i)
            chats << chat(QStringLiteral("c%1").arg(i), "2026-03-10T08:00:00Z");
        QStringList removed;
        ChatHistoryService service;
        service.chats = [&chats](std::optional<ChatType>, std::optional<QString>) -> QCoro::Task<std::optional<ChatsListResponse>> {
            co_return ChatsListResponse{chats};
        };
        // The conversation leaves the same list that service.chats returns, so loading the history
        // again after the deletion gives 29 conversations as well.
        service.remove = [&chats, &removed](QString threadId) -> QCoro::Task<bool> {
            removed << threadId;
            chats.removeIf([&](const Chat &c) { return c.threadId == threadId; });
            co_return true;
        };
        ChatSearchModel model(service, nullptr, [] { return QDate(2026, 3, 10); }, {});
        model.open(ChatType::mirel, std::nullopt);
        QVERIFY(QTest::qWaitFor([&] { return !model.isLoading(); }));

        KitEngine kit(QStringLiteral("chatHistory"), QSize(420, 700));
        // The model is passed along with setSource, so the panel has its history from the moment
        // it is created and its bindings cause no warnings, which the test checks at the end.
        QQuickItem *loader = kit.create(
            "Loader { anchors.fill: parent; property QtObject vm\n"
            "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/chat/ChatHistoryPanel.qml', {history: vm}) }",
            {{"vm", QVariant::fromValue<QObject *>(&model)}});
        QVERIFY(loader);
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = kit.find("chatHistoryList")) && list->property("count").toInt() == 31); // a header, 30 chats
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 20), Q_ARG(int, 1)); // at the top
        const qreal place = list->property("contentY").toReal();
        // The list must really be scrolled: at the top the position would be kept whatever the
        // deletion did.
        QVERIFY(place > 300);
        QQuickItem *item = nullptr;
        // With the header at index 0, conversation cN sits at index N + 1: index 21 is c20, and
        // c22, deleted below, is index 23.
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, 21));
        QVERIFY(item);
        // The guarded pointer turns null if the row's item is destroyed. A plain pointer could not
        // tell a surviving row from a new one created at the same address after the list was
        // rebuilt.
        const QPointer<QQuickItem> row(item);

        model.remove(QStringLiteral("c22")); // the row below it
        QTRY_VERIFY(!model.busy());
        QCOMPARE(removed, QStringList{QStringLiteral("c22")});
        QTRY_COMPARE(list->property("count").toInt(), 30);
        QCOMPARE(list->property("contentY").toReal(), place);
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, 21));
        QVERIFY(row);
        QCOMPARE(item, row.data());
        QCOMPARE(kit.warnings(), QString());
    }

    // How the opening arguments are chosen: a missing id is filled from the current selection, a
    // given id wins over it, and only the id that fits the chat type is passed on. Both a meeting
    // and a space are selected here, so a stray id would show.
    void chatSessions()
    {
        MeetingsManager meetings;
        meetings.currentMeeting = std::make_shared<CalendarMeetingDo>();
        meetings.currentMeeting->id = QStringLiteral("sel-m");
        meetings.currentSpace = std::make_shared<Space>();
        meetings.currentSpace->id = QStringLiteral("sel-s");
        const QVariantMap space = chatSessionArguments(ChatType::space, std::nullopt, QStringLiteral("Roadmap"),
                                                       std::nullopt, &meetings);
        QCOMPARE(space.value("spaceId").toString(), QString("sel-s"));
        QVERIFY(!space.contains("meetingId"));
        const QVariantMap given = chatSessionArguments(ChatType::meeting, QStringLiteral("m1"), {}, {}, &meetings);
        QCOMPARE(given.value("meetingId").toString(), QString("m1"));
        // A global chat drops even the ids it is given, and ignores the selection.
        const QVariantMap global = chatSessionArguments(ChatType::mirel, QStringLiteral("m1"), {}, QStringLiteral("s1"), &meetings);
        QVERIFY(!global.contains("meetingId") && !global.contains("spaceId"));
        // The same meeting opened twice: two conversations.
        const QVariantMap again = chatSessionArguments(ChatType::meeting, QStringLiteral("m1"), {}, {}, &meetings);
        QVERIFY(again.value("threadId") != given.value("threadId"));
        // The arguments go through the same map a page receives, which checks that the keys
        // written by one side are those read by the other.
        const ChatScreenArgs args = ChatScreenArgs::fromVariant(globalChatArguments(QStringLiteral("/whatsapp")));
        QCOMPARE(args.chatType, ChatType::mirel);
        QCOMPARE(args.initialQuery, std::optional<QString>("/whatsapp"));
        QVERIFY(!args.threadId.isEmpty());
    }

    void routeComposerKeepsWhatIsEntered()
    {
        // The analytics object owns the sink; this pointer is kept only to read the events and is
        // valid as long as `analytics` lives.
        auto *sink = new LocalAnalyticsSink;
        AppAnalytics analytics{std::unique_ptr<AnalyticsSink>(sink)};
        ChatComposerModel composer(QStringLiteral("c 1"), &analytics);
        // Creating the composer is what records the view, so one event exists before anything is
        // typed.
        QCOMPARE(sink->events("chat_screen_viewed").size(), 1);
        QCOMPARE(composer.header(), QString("Chat c 1"));
        // A blank counts as text in the field but not as something to send: send() trims first,
        // returns false when nothing is left, and otherwise keeps the trimmed entry and clears the
        // field.
        composer.setText(" ");
        QVERIFY(composer.hasText());
        QVERIFY(!composer.send("   "));
        QVERIFY(composer.send("  first  "));
        QVERIFY(!composer.hasText());
        QCOMPARE(composer.entries(), QStringList{"first"});
    }

    // One button goes through all the steps, so their order matters. It folds at 70 and unfolds
    // only below 30; in between it keeps its state. That is why 69 is extended at both ends of the
    // list, while 31 and 30 are still folded after 70.
    void fabThresholds()
    {
        AnimatedChatFabState fab(QStringLiteral("meeting"), QStringLiteral("Chat"), {});
        QList<QPair<qreal, bool>> steps{{69, true}, {70, false}, {31, false}, {30, false}, {29, true}, {69, true}};
        for (const auto &[offset, extended] : steps) {
            fab.onUserScroll(offset);
            QVERIFY2(fab.expanded() == extended, qPrintable(QString::number(offset)));
        }
    }

    // The margin is measured to the chat image, 74 wide and centred in the button, so half of the
    // extra width is taken off. For margin 20 and width 94 that is 20 - (94 - 74) / 2 = 10. For
    // margin 4 and width 96 it would be -7, so it stops at 0 before the inset of 12 is added. The
    // bottom is 16 plus its inset.
    void fabPlacement_data()
    {
        QTest::addColumn<qreal>("margin");
        QTest::addColumn<qreal>("buttonWidth");
        QTest::addColumn<qreal>("rightInset");
        QTest::addColumn<qreal>("right");
        QTest::addColumn<qreal>("bottomInset");
        QTest::addColumn<qreal>("bottom");
        QTest::newRow("image as wide as the button") << 16.0 << 74.0 << 0.0 << 16.0 << 0.0 << 16.0;
        QTest::newRow("padding inside the margin") << 20.0 << 94.0 << 0.0 << 10.0 << 0.0 << 16.0;
        QTest::newRow("padding over the margin: flush") << 0.0 << 96.0 << 0.0 << 0.0 << 0.0 << 16.0;
        QTest::newRow("flush, then the safe area") << 4.0 << 96.0 << 12.0 << 12.0 << 8.0 << 24.0;
    }
    void fabPlacement()
    {
        QFETCH(qreal, margin);
        QFETCH(qreal, buttonWidth);
        QFETCH(qreal, rightInset);
        QFETCH(qreal, right);
        QFETCH(qreal, bottomInset);
        QFETCH(qreal, bottom);
        const ChatFabLocation at = chatFabLocation(margin, buttonWidth, rightInset, bottomInset);
        QCOMPARE(at.right, right);
        QCOMPARE(at.bottom, bottom);
    }
};

QTEST_MAIN(ChatPartsTest)
#include "test_chat_parts.moc"
