// The transcript after a recording: the end request until a meeting id, the transcript poll and
// its status rules, disposal, the delete flow and the page offscreen. Against the fake service on
// loopback with the rig's manual clock.

#include "data/datasource/local/voice_note_data_storage.h"
#include "data/events/app_events.h"
#include "data/events/event_bus.h"
#include "data/services/meetings_manager.h"
#include "presentation/recording/voice_note_transcript_screen.h"
#include "recording_rig.h"
#include "support/await_task.h"
#include "support/chat_button_probe.h"
#include "support/kit_harness.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

using namespace mirel;
using namespace std::chrono_literals;
using fake::Answer;

namespace {

const QString kTranscriptPath = QStringLiteral("/meetings/m-77/transcripts/temporary");
const QString kSession = QStringLiteral("6650f0c1aa00bb11cc22dd33");

QByteArray endAnswer(const char *meetingId)
{
    if (!meetingId)
        return R"({"success": true, "meeting_id": null})";
    return QByteArray(R"({"success": true, "meeting_id": ")") + meetingId + "\"}";
}

QByteArray transcriptAnswer(const QByteArray &status, int segments)
{
    QByteArray list = "[";
    for (int i = 0; i < segments; ++i)
        list += QByteArray(i ? "," : "") + R"({"text": "Line )" + QByteArray::number(i) +
                R"(", "timestamp": "2026-03-02T10:0)" + QByteArray::number(i) + R"(:00Z"})";
    list += "]";
    return R"({"meeting_id": "m-77", "segments": )" + list + R"(, "insights_status": ")" + status + "\"}";
}

// The rig plus what the view model and the page need.
struct TranscriptRig {
    test::RecordingRig rig;
    InMemoryApiStore store;
    QStringList uncaught;

    VoiceNoteTranscriptViewModel::Deps deps()
    {
        return {ApiContext{rig.rest.get(), &store, &rig.clock, {}}, rig.clock, &rig.stores.voiceNoteData(),
                [this](std::exception_ptr e) { uncaught << describeError(e); }};
    }
    int ends() const { return rig.service.requestsTo("POST", "/audio/end").size(); }
    int polls() const { return rig.service.requestsTo("GET", kTranscriptPath).size(); }
    // Steps the clock one tick and waits for the request it causes.
    void tick() { rig.clock.advance(2s); }
    // The same once the view model waits on the clock: on a loaded machine it may still be reading
    // the last answer when the test comes here.
    void tickWhenWaiting()
    {
        QVERIFY(QTest::qWaitFor([this] { return rig.clock.activeTimers() > 0; }, 30000));
        tick();
    }
};

} // namespace

class TestTranscriptViewModel : public QObject {
    Q_OBJECT

private slots:
    // The end request repeats every 2 s until an answer names the meeting; the note goes out only
    // when it has text; the session's local data is dropped once the meeting is known.
    void resolvesMeetingThenPolls_data()
    {
        QTest::addColumn<std::optional<QString>>("notes");
        QTest::addColumn<bool>("noteSent");
        QTest::newRow("no notes") << std::optional<QString>() << false;
        QTest::newRow("empty notes") << std::optional<QString>(QString()) << false;
        QTest::newRow("notes") << std::optional<QString>(QStringLiteral("agenda: budget")) << true;
    }
    void resolvesMeetingThenPolls()
    {
        QFETCH(std::optional<QString>, notes);
        QFETCH(bool, noteSent);
        TranscriptRig t;
        t.rig.stores.voiceNoteData().saveNotes(kSession, QStringLiteral("kept until the meeting is known"));
        Answer noId = Answer::json(endAnswer(nullptr));
        noId.times = 2;
        t.rig.service.on("POST", "/audio/end", noId);
        t.rig.service.on("POST", "/audio/end", Answer::json(endAnswer(" m-77 ")));
        t.rig.service.on("GET", kTranscriptPath, Answer::json(transcriptAnswer("processing", 1)));

        VoiceNoteTranscriptViewModel vm(notes, QStringLiteral("  ") + kSession, t.deps());
        QTRY_COMPARE(t.ends(), 1);
        QTest::qWait(50);
        QCOMPARE(t.ends(), 1); // nothing more without the clock
        QVERIFY(!vm.meetingId());
        QVERIFY(vm.isLoading());
        t.tickWhenWaiting();
        QTRY_COMPARE(t.ends(), 2);
        QVERIFY(!vm.meetingId());
        QCOMPARE(t.rig.stores.voiceNoteData().getNotes(kSession), QString("kept until the meeting is known"));
        t.tickWhenWaiting();
        QTRY_COMPARE(vm.meetingId(), std::optional<QString>("m-77"));
        QTRY_COMPARE(t.polls(), 1);
        QTRY_VERIFY(vm.hasSegments());
        QCOMPARE(t.ends(), 3);
        QCOMPARE(t.rig.stores.voiceNoteData().getNotes(kSession), QString());

        for (const auto &request : t.rig.service.requestsTo("POST", "/audio/end")) {
            const Json body = Json::parse(request.body.toStdString());
            QCOMPARE(QString::fromStdString(body["session_id"].get<std::string>()), kSession);
            QCOMPARE(body.contains("note"), noteSent);
            if (noteSent)
                QCOMPARE(QString::fromStdString(body["note"].get<std::string>()), *notes);
        }
        QVERIFY(t.uncaught.isEmpty());
    }

    // The status rules with segments on screen: the block shown at once and after 10 s of
    // polling, and whether polling goes on.
    void statusRules_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<int>("segments");
        QTest::addColumn<QString>("bannerAtOnce");
        QTest::addColumn<QString>("bannerAfter10s");
        QTest::addColumn<bool>("keepsPolling");
        QTest::addColumn<bool>("loading");
        QTest::newRow("completed, case and spaces") << QByteArray(" Completed ") << 2 << "" << "" << false << false;
        QTest::newRow("completed without segments") << QByteArray("completed") << 0 << "" << "" << true << true;
        QTest::newRow("processing") << QByteArray("processing") << 1 << "neutral" << "neutral" << true << false;
        QTest::newRow("pending") << QByteArray("pending") << 1 << "placeholder" << "placeholder" << true << false;
        QTest::newRow("failed reads as completed") << QByteArray("failed") << 1 << "placeholder" << "info" << true << false;
        QTest::newRow("issue") << QByteArray("issue") << 1 << "placeholder" << "info" << true << false;
        QTest::newRow("error") << QByteArray("error") << 1 << "placeholder" << "warning" << true << false;
    }
    void statusRules()
    {
        QFETCH(QByteArray, status);
        QFETCH(int, segments);
        QFETCH(QString, bannerAtOnce);
        QFETCH(QString, bannerAfter10s);
        QFETCH(bool, keepsPolling);
        QFETCH(bool, loading);
        TranscriptRig t;
        t.rig.service.on("POST", "/audio/end", Answer::json(endAnswer("m-77")));
        t.rig.service.on("GET", kTranscriptPath, Answer::json(transcriptAnswer(status, segments)));
        VoiceNoteTranscriptViewModel vm(std::nullopt, kSession, t.deps());
        QTRY_COMPARE(t.polls(), 1);
        QTRY_VERIFY(vm.status().has_value()); // the first answer is in
        QCOMPARE(vm.segments().has_value(), segments > 0);
        QTRY_COMPARE(vm.isLoading(), loading);
        QCOMPARE(vm.banner(), bannerAtOnce);
        QCOMPARE(vm.status(), std::optional<QString>(QString::fromLatin1(status.trimmed().toLower())));

        QSignalSpy changed(&vm, &VoiceNoteTranscriptViewModel::changed);
        for (int i = 0; i < 5; ++i) {
            const int before = t.polls();
            const int answered = changed.count();
            t.tick();
            if (keepsPolling) {
                QTRY_COMPARE(t.polls(), before + 1);
                QTRY_VERIFY(changed.count() > answered); // the answer is in: the next tick may poll
            }
        }
        QTest::qWait(50);
        QCOMPARE(t.polls(), keepsPolling ? 6 : 1);
        QCOMPARE(vm.isPolling(), keepsPolling);
        QCOMPARE(vm.banner(), bannerAfter10s);
        if (!bannerAfter10s.isEmpty() && bannerAfter10s != "placeholder")
            QVERIFY(!vm.bannerText().isEmpty());

        // Pull to refresh polls once more, also after polling stopped.
        const int before = t.polls();
        test::await(vm.refresh());
        QCOMPARE(t.polls(), before + 1);
        QVERIFY(t.uncaught.isEmpty());
    }

    // A request that raises keeps the segments, marks the error and, after 10 s of polling,
    // shows the banner of the last status ("pending" reads as completed: the info banner).
    void raisedErrorKeepsSegments()
    {
        TranscriptRig t;
        t.rig.service.on("POST", "/audio/end", Answer::json(endAnswer("m-77")));
        Answer first = Answer::json(transcriptAnswer("pending", 2));
        first.times = 1;
        t.rig.service.on("GET", kTranscriptPath, first);
        t.rig.service.on("GET", kTranscriptPath, Answer::json(R"({"segments": "not a list"})"));
        VoiceNoteTranscriptViewModel vm(std::nullopt, kSession, t.deps());
        QTRY_VERIFY(vm.hasSegments());
        t.tick();
        QTRY_VERIFY(vm.hasError());
        QCOMPARE(vm.segments()->size(), 2);
        QVERIFY(!vm.isLoading());
        QCOMPARE(vm.banner(), QString("placeholder"));
        t.rig.clock.advance(8s);
        QCOMPARE(vm.banner(), QString("info"));
        QVERIFY(vm.isPolling());
    }

    // Disposal stops both loops; answers still in flight change nothing and announce nothing.
    void disposalStopsBothLoops_data()
    {
        QTest::addColumn<bool>("whilePolling");
        QTest::newRow("while resolving") << false;
        QTest::newRow("while polling") << true;
    }
    void disposalStopsBothLoops()
    {
        QFETCH(bool, whilePolling);
        TranscriptRig t;
        Answer end = Answer::json(endAnswer(whilePolling ? "m-77" : nullptr));
        end.delay = whilePolling ? 0ms : 300ms;
        t.rig.service.on("POST", "/audio/end", end);
        Answer poll = Answer::json(transcriptAnswer("processing", 1));
        poll.delay = 300ms;
        t.rig.service.on("GET", kTranscriptPath, poll);
        VoiceNoteTranscriptViewModel vm(std::nullopt, kSession, t.deps());
        if (whilePolling)
            QTRY_COMPARE(t.polls(), 1);
        else
            QTRY_COMPARE(t.ends(), 1);
        QSignalSpy changed(&vm, &VoiceNoteTranscriptViewModel::changed);
        vm.dispose();
        QTest::qWait(600);
        t.rig.clock.advance(10s);
        QTest::qWait(100);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(t.ends(), 1);
        QCOMPARE(t.polls(), whilePolling ? 1 : 0);
        QVERIFY(!vm.hasSegments());
        QCOMPARE(t.rig.clock.activeTimers(), 0);
    }

    // Delete: confirmed first; the meeting leaves the lists at once with its toast; a failed
    // answer brings it back, asks the lists to reload and says so.
    void deleteFlow_data()
    {
        QTest::addColumn<std::optional<bool>>("confirmed");
        QTest::addColumn<int>("deleteStatus");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<bool>("hiddenAfter");
        QTest::newRow("deleted") << std::optional<bool>(true) << 200 << QStringList{"Meeting deleted successfully"} << true;
        QTest::newRow("refused by the service")
            << std::optional<bool>(true) << 500 << QStringList{"Meeting deleted successfully", "instead: Something went wrong"} << false;
        QTest::newRow("cancelled") << std::optional<bool>(false) << 200 << QStringList{} << false;
        QTest::newRow("dismissed") << std::optional<bool>() << 200 << QStringList{} << false;
    }
    void deleteFlow()
    {
        QFETCH(std::optional<bool>, confirmed);
        QFETCH(int, deleteStatus);
        QFETCH(QStringList, toasts);
        QFETCH(bool, hiddenAfter);
        TranscriptRig t;
        t.rig.service.on("POST", "/audio/end", Answer::json(endAnswer("m-77")));
        t.rig.service.on("GET", kTranscriptPath, Answer::json(transcriptAnswer("processing", 1)));
        t.rig.service.on("DELETE", "/meetings/m-77", Answer::json(R"({"success": true})", deleteStatus));
        EventBus bus;
        MeetingsManager meetings;
        QStringList said;
        QStringList events;
        int closed = 0;
        int asked = 0;
        auto refreshes = bus.on<RefreshMeetingsEvent>([&](const RefreshMeetingsEvent &) { events << "refresh"; });
        auto changes = bus.on<MeetingStateChangeEvent>([&](const MeetingStateChangeEvent &e) {
            events << "change " + e.meetingId.value_or(QString());
        });
        auto *screen = new VoiceNoteTranscriptScreen(
            kSession, QStringLiteral("Standup"), std::nullopt,
            {t.deps(), nullptr, bus, meetings,
             [&]() -> QCoro::Task<std::optional<bool>> {
                 ++asked;
                 co_return confirmed;
             },
             [&](const QString &text) { said << text; }, [&] { ++closed; }, {},
             [&](const QString &text) { said << "instead: " + text; }});
        QTRY_COMPARE(screen->viewModel().meetingIdText(), QString("m-77"));
        QPointer<VoiceNoteTranscriptScreen> guard(screen);
        test::await(screen->confirmAndDelete());
        QCOMPARE(asked, 1);
        if (closed)
            delete screen; // the page goes away while the delete is on the wire
        QCOMPARE(closed, confirmed == true ? 1 : 0);
        if (confirmed == true) {
            QTRY_COMPARE(t.rig.service.requestsTo("DELETE", "/meetings/m-77").size(), 1);
            QTRY_COMPARE(said, toasts);
            QTest::qWait(50);
        }
        QCOMPARE(said, toasts);
        QCOMPARE(meetings.locallyDeletedMeetingIds.contains("m-77"), hiddenAfter);
        QStringList expected;
        if (confirmed == true)
            expected << "change m-77";
        if (deleteStatus != 200 && confirmed == true)
            expected << "refresh";
        QTRY_COMPARE(events, expected);
        if (guard)
            delete screen;
    }

    // Creation is logged; back asks the lists to reload, then closes.
    void backRefreshesLists()
    {
        TranscriptRig t;
        t.rig.service.on("POST", "/audio/end", Answer::json(endAnswer(nullptr)));
        EventBus bus;
        MeetingsManager meetings;
        QStringList order;
        auto refreshes = bus.on<RefreshMeetingsEvent>([&](const RefreshMeetingsEvent &) { order << "refresh"; });
        VoiceNoteTranscriptScreen screen(kSession, QStringLiteral("Standup"), std::nullopt,
                                         {t.deps(), &t.rig.analytics, bus, meetings, {}, {}, [&] { order << "close"; }, {}});
        const auto viewed = static_cast<LocalAnalyticsSink &>(t.rig.analytics.sink())
                                .events("voice_note_transcript_screen_viewed");
        QCOMPARE(viewed.size(), 1);
        QCOMPARE(viewed.first().parameters, std::optional<Json>(Json{{"platform", "unknown"}}));
        screen.back();
        QTRY_COMPARE(order, (QStringList{"close", "refresh"})); // the event is delivered later
    }

    // Scrolled down the segments, the next poll brings two more: the page stays where it was and
    // the segments on screen are the same items.
    void pollKeepsThePlace()
    {
        TranscriptRig t;
        t.rig.service.on("POST", "/audio/end", Answer::json(endAnswer("m-77")));
        t.rig.service.on("GET", kTranscriptPath, Answer::json(transcriptAnswer("processing", 30)));
        EventBus bus;
        MeetingsManager meetings;
        VoiceNoteTranscriptScreen screen(kSession, QStringLiteral("Standup"), std::nullopt,
                                         {t.deps(), nullptr, bus, meetings, {}, {}, {}, {}, {}});
        test::KitEngine kit(QStringLiteral("transcriptPlace"), QSize(480, 700));
        QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/recording\"\n"
                                      "VoiceNoteTranscriptPage { width: 480; height: 700 }",
                                      {{"viewModel", QVariant::fromValue<QObject *>(&screen)}});
        QVERIFY2(page, qPrintable(kit.warnings()));
        QTRY_VERIFY(screen.viewModel().hasSegments());
        auto *segments = test::findItem(page, "transcriptSegments");
        QTRY_COMPARE(segments->property("count").toInt(), 30);
        kit.view()->grabWindow(); // laid out
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(segments, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, 15));
        QVERIFY(item);
        QQuickItem *list = test::findItem(page, "transcriptList")->property("flickable").value<QQuickItem *>();
        list->setProperty("contentY", qRound(item->mapToItem(list->property("contentItem").value<QQuickItem *>(), QPointF()).y()));
        const qreal place = list->property("contentY").toReal();
        QVERIFY(place > 300);
        const QPointer<QQuickItem> segment(item);

        t.rig.service.clearAnswers("GET", kTranscriptPath);
        t.rig.service.on("GET", kTranscriptPath, Answer::json(transcriptAnswer("processing", 32)));
        const int before = t.polls();
        t.tickWhenWaiting();
        QTRY_COMPARE(t.polls(), before + 1);
        QTRY_COMPARE(segments->property("count").toInt(), 32);
        QCOMPARE(list->property("contentY").toReal(), place);
        QMetaObject::invokeMethod(segments, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, 15));
        QVERIFY(segment);
        QCOMPARE(item, segment.data());
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The page offscreen: skeletons, then the banner, the segments and the chat button; no QML
    // warnings.
    void pageOffscreen()
    {
        TranscriptRig t;
        Answer slowEnd = Answer::json(endAnswer("m-77"));
        t.rig.service.on("POST", "/audio/end", Answer::json(endAnswer(nullptr)));
        t.rig.service.on("GET", kTranscriptPath, Answer::json(transcriptAnswer("processing", 3)));
        EventBus bus;
        MeetingsManager meetings;
        QStringList chats;
        VoiceNoteTranscriptScreen screen(kSession, QStringLiteral("Standup <b>notes</b>"), std::nullopt,
                                         {t.deps(), nullptr, bus, meetings, {}, {}, {},
                                          [&](const QString &id, const QString &title) { chats << id + " " + title; }});
        test::KitEngine kit(QStringLiteral("transcriptPage"));
        QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/recording\"\n"
                                      "VoiceNoteTranscriptPage { width: 480; height: 900 }",
                                      {{"viewModel", QVariant::fromValue<QObject *>(&screen)}});
        QVERIFY2(page, qPrintable(kit.warnings()));
        kit.view()->grabWindow();
        QVERIFY(test::findItem(page, "transcriptLoading")->isVisible());
        // The skeletons' bars: #EEEDED at half opacity (the pulse only dims it), rounded 6.
        QQuickItem *bar = test::findItem(page, "transcriptSkeletonBar");
        QCOMPARE(bar->property("color").value<QColor>(), QColor(0xEE, 0xED, 0xED));
        QCOMPARE(bar->property("radius").toReal(), 6.0);
        QVERIFY(bar->opacity() > 0 && bar->opacity() <= 0.5);
        if (const QString dir = qEnvironmentVariable("MIREL_GRAB_DIR"); !dir.isEmpty())
            kit.view()->grabWindow().save(dir + QStringLiteral("/transcript-loading.png"));
        QVERIFY(!test::findItem(page, "transcriptDelete")->isVisible());
        QVERIFY(!test::findItem(page, "transcriptChat")->isVisible());
        QCOMPARE(test::findItem(page, "transcriptTitle")->property("textFormat").toInt(), int(Qt::PlainText));

        t.rig.service.clearAnswers("POST", "/audio/end");
        t.rig.service.on("POST", "/audio/end", slowEnd);
        QTRY_COMPARE(t.ends(), 1);
        t.tick();
        QTRY_VERIFY(screen.viewModel().hasSegments());
        kit.view()->grabWindow();
        QVERIFY(!test::findItem(page, "transcriptLoading")->isVisible());
        QVERIFY(test::findItem(page, "transcriptDelete")->isVisible());
        QVERIFY(test::findItem(page, "transcriptChat")->isVisible());
        QVERIFY(test::findItem(page, "transcriptBanner")->isVisible());
        QCOMPARE(test::findItem(page, "transcriptBannerText")->property("text").toString(),
                 QString("Generating insights. You can start chatting with your meeting now."));
        QVERIFY(test::findItem(page, "transcriptCard")->height() > 100);
        // The status block ends with a 12-pt gap before the transcript card.
        const auto sceneRect = [page](const char *name) {
            QQuickItem *item = test::findItem(page, name);
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        QCOMPARE(sceneRect("transcriptCard").top() - sceneRect("transcriptBanner").bottom(), 12.0);
        // The chat button: the chat image 16 from the right edge and 16 above the bottom.
        QQuickItem *chat = test::findItem(page, "transcriptChat");
        QVERIFY(test::chatImageIn(chat));
        QCOMPARE(test::windowRect(chat), QRect(480 - 16 - 74, 900 - 16 - 86, 74, 86));
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, test::centreOf(chat));
        QCOMPARE(chats, QStringList{"m-77 Standup <b>notes</b>"});
        const QString grabDir = qEnvironmentVariable("MIREL_GRAB_DIR");
        if (!grabDir.isEmpty())
            kit.view()->grabWindow().save(grabDir + QStringLiteral("/transcript-processing.png"));

        // Pulled (the wheel turned up at the top, as on a desktop without touch): one poll more,
        // the spinner in #535353 resting 40 below the list's top.
        QQuickItem *spinner = test::findItem(page, "refreshSpinner");
        QCOMPARE(spinner->y(), 40.0);
        QCOMPARE(spinner->property("palette").value<QObject *>()->property("dark").value<QColor>(), QColor("#535353"));
        // The poll is held: the spinner turns until its answer is in. A poll still on its way
        // first (the view model asks at most one at a time) is let through.
        QTest::qWait(300);
        fake::Answer held = Answer::json(transcriptAnswer("processing", 3));
        held.gate = std::make_shared<fake::AnswerGate>();
        t.rig.service.clearAnswers("GET", kTranscriptPath);
        t.rig.service.on("GET", kTranscriptPath, held);
        const int before = t.polls();
        const QPointF over(240, 300);
        for (int i = 0; i < 8; ++i) {
            QWheelEvent turn(over, kit.view()->mapToGlobal(over), QPoint(), QPoint(0, 120), Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(kit.view(), &turn);
        }
        QTRY_VERIFY(spinner->property("running").toBool());
        QTest::qWait(200);
        QVERIFY(spinner->property("running").toBool());
        held.gate->open();
        QTRY_COMPARE(t.polls(), before + 1);   // counted once answered
        QTRY_VERIFY(!spinner->property("running").toBool());
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }
};

QTEST_MAIN(TestTranscriptViewModel)
#include "test_transcript_view_model.moc"
