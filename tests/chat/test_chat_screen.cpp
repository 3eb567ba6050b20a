// The chat page offscreen against the fake service: a question typed out with its follow-ups, a
// second answer stopped mid-typing, and the history drawer opening and deleting a conversation
// (by clicks, with the confirmation sheet above the drawer).
#include "chat_rig.h"

#include "presentation/chat/chat_screen_controller.h"
#include "presentation/meetings/all_upcoming_meetings_screen.h"
#include "presentation/ui_kit/markdown/markdown_model.h"
#include "support/kit_harness.h"

#include <QColor>

using namespace mirel;
using namespace mirel::test;

namespace {

// Puts the real chat page and its controller on top of the backend inherited from ChatBackend. A
// test sets the flags and scripts the answers first, then calls open(), which builds the
// controller and the page from them; afterwards it drives the page through its items or through vm
// and reads the outcome from items, model, state and recorded requests.
struct ScreenRig : ChatBackend {
    KitEngine kit{QStringLiteral("chat"), QSize(480, 800)};
    // Filled by the port lambdas that open() hands to the controller. Those capture this, so the
    // rig has to stay where it was built while the controller lives.
    QStringList snackbars;
    QStringList copied;
    // The answer given to a deletion while askForReal is false. The lambda reads it when it is
    // run, so it can still be changed after open(); askForReal and inPageHost are read inside
    // open() and have to be set before it.
    bool confirm = true;
    bool askForReal = false; // the deletion asks on the engine's confirmation sheet
    // The page sits in a focus scope that takes the Escape the page leaves, as the page host
    // does (its count in "escapes").
    bool inPageHost = false;
    // Declared after kit, so it is destroyed before the engine, and both go before the ChatBackend
    // base that owns the objects the controller is built from. The page is still there when the
    // controller goes, which is why the tests compare kit.warnings() while the rig is alive.
    std::unique_ptr<ChatScreenController> vm;
    // The outermost item made by open(): the focus scope with its "escapes" count when inPageHost
    // is set, otherwise the bare Loader. The chat page itself is what pageRoot() finds.
    QQuickItem *page = nullptr;

    // Builds the controller first and the page second, since the page receives the controller as
    // its viewModel. It returns once the page can be found by name, so a test may look up the
    // page's items right after it.
    void open(const QVariantMap &arguments)
    {
        ChatScreenPorts ports;
        ports.snackbar = [this](const QString &t) { snackbars << t; };
        ports.copy = [this](const QString &t) { copied << t; };
        vm = std::make_unique<ChatScreenController>(
            ChatScreenArgs::fromVariant(arguments), *repository, ChatHistoryService::of(*repository, api()), analytics,
            network, clock, &meetings, ports,
            askForReal ? chatDeleteConfirmation(kit.engine()) : [this]() -> QCoro::Task<bool> { co_return confirm; });
        vm->setMarkdown(&markdown::MarkdownModel::of(kit.engine()));
        // setSource passes viewModel as an initial property, so the page has it from its creation
        // instead of starting with an unset one. Here the Loader sits inside the focus scope and
        // reads the scope's vmodel through parent; in the other form below vmodel is the Loader's
        // own property. Focus is handed down scope, Loader, page, so keys reach the page first and
        // an Escape it doesn't accept goes up to the scope.
        const QByteArray loader = "Loader { anchors.fill: parent; focus: true; onLoaded: item.focus = true\n"
                                  "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/chat/MirelChatPage.qml', "
                                  "{viewModel: parent.vmodel}) }";
        page = kit.create(inPageHost ? "FocusScope { anchors.fill: parent; focus: true; property var vmodel\n"
                                       "  property int escapes: 0\n"
                                       "  Keys.onEscapePressed: escapes += 1\n" + loader + " }"
                                     : "Loader { anchors.fill: parent; property var vmodel\n"
                                       "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/chat/MirelChatPage.qml', "
                                       "{viewModel: vmodel}) }",
                          {{"vmodel", QVariant::fromValue<QObject *>(vm.get())}});
        QVERIFY(page);
        QTRY_VERIFY(kit.find("mirelChatPage"));
    }
    QQuickItem *pageRoot() { return kit.find("mirelChatPage"); }
    // Sets the text and calls the page's sendNow by name, with no key or mouse events, so it works
    // without an active window. Tests that are about focus or about the Return key have to type
    // through QTest instead.
    void typeAndSend(const QString &text)
    {
        kit.find("chatInput")->setProperty("text", text);
        QMetaObject::invokeMethod(pageRoot(), "sendNow");
    }
    // Collects the items of that name by walking the visual tree depth first from the window's
    // content item. isVisible() is the effective visibility, so an item inside a hidden parent is
    // left out: the rows of a closed drawer don't count. The result is a snapshot of pointers;
    // call it again after the list has changed.
    QList<QQuickItem *> all(const QString &name)
    {
        QList<QQuickItem *> out;
        // A std::function and not auto, because the lambda calls itself by name.
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->objectName() == name && item->isVisible())
                out << item;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(kit.view()->contentItem());
        return out;
    }
    // What row `row` of the list shows.
    QString shown(int row)
    {
        // Read from the model and not from a delegate, so it also gives the typed part of a
        // message while the list shows no item for it.
        auto *model = vm->messageModel();
        return model->data(model->index(row), ChatMessageModel::VisibleTextRole).toString();
    }
    // The texts of the answers on screen, in the order of the visual tree. In contrast to shown(),
    // this depends on the delegates that exist at the moment of the call.
    QStringList answers()
    {
        QStringList out;
        for (QQuickItem *a : all("chatAnswerText"))
            out << a->property("text").toString();
        return out;
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. Each test builds its own ScreenRig, so nothing carries over from one to the next, and
// ends by requiring that the engine gave no warnings.
class ChatScreenTest : public QObject {
    Q_OBJECT
private slots:
    void sendTypeFollowUpsThenStopASecondAnswer()
    {
        ScreenRig rig;
        // The follow-ups arrive between the two halves of the answer, so showing them on arrival
        // would put them beside an unfinished text. line() writes its value as a quoted string;
        // the replace turns "x" into the JSON array that the follow-ups need.
        rig.script("/chat/message/stream",
                   pieces({line("progress", "Reading the meeting"), line("answer", "The **launch** "),
                           line("actionable", "x").replace("\"x\"", "[\"Draft the e-mail\",\"Who owns it?\"]"),
                           line("answer", "is on Friday.")}));
        rig.open({{"chatType", "meeting"}, {"meetingId", "m1"}, {"title", "Weekly"}});
        QCOMPARE(rig.kit.find("chatTitle")->property("text").toString(), QString("Chat with Weekly"));
        QVERIFY(rig.kit.find("chatBackButton")->isVisible());
        QVERIFY(rig.kit.find("chatEndDrawerButton")->isVisible());
        QCOMPARE(rig.kit.find("chatInput")->property("placeholderText").toString(), QString("Chat with this meeting…"));
        QCOMPARE(rig.vm->bottomPadding(), 40);

        // The icon goes by the raw text: three spaces give it full opacity, and just the empty
        // field set further down dims it to 0.4.
        rig.kit.find("chatInput")->setProperty("text", "   ");
        QCOMPARE(rig.kit.find("chatSendIcon")->opacity(), 1.0);
        // Past five lines the field scrolls inside the pill instead of spilling out of it.
        QQuickItem *input = rig.kit.find("chatInput");
        QCOMPARE(input->property("font").value<QFont>().family(), QString("Inter"));
        input->setProperty("text", QStringList(8, "line").join('\n'));
        QQuickItem *scroller = rig.kit.find("chatInputScroller");
        QQuickItem *box = rig.kit.find("chatInputBox");
        const qreal lineHeight = input->property("lineHeight").toReal();
        // Eight lines are put in and about five show, so the text is some three line heights
        // taller than its scroller; asking for more than two leaves room for padding. The upper
        // bound below does the same from the other side: less than six lines plus 16.
        QVERIFY(input->height() > scroller->height() + 2 * lineHeight);
        QVERIFY(scroller->clip());
        QVERIFY(scroller->height() < 6 * lineHeight + 16);
        // The scroller's rectangle is in its own coordinates and has to be mapped into the box's
        // before the two can be compared. contains() accepts touching edges, so a scroller that
        // exactly fills the box passes.
        const QRectF inBox = scroller->mapRectToItem(box, QRectF(0, 0, scroller->width(), scroller->height()));
        QVERIFY(QRectF(0, 0, box->width(), box->height()).contains(inBox));
        input->setProperty("text", "");
        QCOMPARE(rig.kit.find("chatSendIcon")->opacity(), 0.4);
        rig.typeAndSend("When is the launch?");
        // Checked without waiting: the field is emptied and the stop icon put up within the send
        // itself. What depends on the stream's progress is polled with QTRY below.
        QCOMPARE(rig.kit.find("chatInput")->property("text").toString(), QString());
        QVERIFY(rig.kit.find("chatStopIcon")->isVisible());
        QCOMPARE(rig.kit.find("chatInput")->property("placeholderText").toString(), QString("@space or @meeting"));
        // find() gives null until the item exists, hence the test for null before isVisible() in a
        // condition that is evaluated again and again.
        QTRY_VERIFY(rig.kit.find("chatThinking") && rig.kit.find("chatThinking")->isVisible());
        QVERIFY(rig.kit.find("chatThinkingSpinner")->isVisible());
        QCOMPARE(rig.kit.find("chatThinkingSpinner")->width(), 16.0);
        QTRY_VERIFY(rig.kit.find("chatUserText"));
        QCOMPARE(rig.kit.find("chatUserText")->property("font").value<QFont>().family(), QString("Inter"));

        // Two messages are the question and its answer. Waiting for the stream to end as well
        // means that the whole answer is in before the typing is moved on, so how much shows
        // depends on type() alone and not on when the pieces arrived.
        QTRY_COMPARE(rig.vm->state().messages.size(), 2);
        QTRY_VERIFY(!rig.vm->bloc().isListening());
        // A short step leaves the 28-character answer unfinished, with the follow-ups still held
        // back; the 2000 below takes it to the end. value(0) yields an empty string if no answer
        // item is on screen yet.
        rig.type(40);
        QVERIFY(rig.answers().value(0).size() < QString("The **launch** is on Friday.").size());
        QVERIFY(rig.all("chatFollowUp").isEmpty()); // held until typed
        rig.type(2000);
        QCOMPARE(rig.answers(), QStringList{"The **launch** is on Friday."});
        QTRY_COMPARE(rig.all("chatFollowUp").size(), 2);
        QCOMPARE(rig.all("chatAnswerDivider").size(), 1);
        QVERIFY(rig.kit.find("chatSendIcon")->isVisible());

        // A long second answer, stopped while it types: everything received shows at once.
        const QString longAnswer = QString(420, u'w');
        // The second piece is set to come 5000 ms later, so the stream is still open when stop()
        // is called. " never" is therefore not received and must not show up, while the 420
        // characters that did arrive must appear in full.
        auto steps = pieces({line("answer", longAnswer), line("answer", " never")});
        steps[1].after = 5000ms;
        rig.script("/chat/message/stream", steps);
        rig.vm->tapActionable("Draft the e-mail");
        // A tapped follow-up is sent as a question of its own, so the two earlier messages become
        // four and the new answer is row 3.
        QTRY_COMPARE(rig.vm->state().messages.size(), 4);
        rig.type(100);
        QVERIFY(rig.shown(3).size() < 420);
        rig.vm->stop();
        QTRY_COMPARE(rig.shown(3), longAnswer);
        // contains() and not equality, since the first answer may still be on screen beside the
        // second.
        QTRY_VERIFY(rig.answers().contains(longAnswer));
        QVERIFY(!rig.kit.find("chatStopIcon")->isVisible());
        QCOMPARE(rig.vm->state().status, ChatStatus::idle);
        QCOMPARE(rig.kit.warnings(), QString());
    }

    // The meeting card's prep action: the global assistant with a back control and no drawer,
    // the display text in the bubble and the command sent 800 ms after opening.
    void prepOpensWithItsQuestion()
    {
        ScreenRig rig;
        rig.script("/chat/message-global/stream", pieces({line("answer", "Here is your prep.")}));
        CalendarMeetingDo meeting;
        // The markup is there on purpose: the bubble has to show it as plain text instead of
        // rendering it, and the command sent to the service has to carry it unchanged.
        meeting.summary = QStringLiteral("<b>Board</b> review");
        rig.open(AllUpcomingMeetingsScreenModel::prepChatArguments(meeting, "thread-9"));
        QVERIFY(rig.kit.find("chatBackButton")->isVisible());
        QVERIFY(!rig.kit.find("chatMenuButton")->isVisible());
        QVERIFY(!rig.vm->hasStartDrawer() && !rig.vm->hasEndDrawer());
        QVERIFY(!rig.vm->showPrompts());
        rig.type(800);
        QTRY_VERIFY(!rig.all("chatUserText").isEmpty());
        QCOMPARE(rig.all("chatUserText").value(0)->property("text").toString(),
                 rig.vm->state().messages.value(0)->text);
        QCOMPARE(rig.all("chatUserText").value(0)->property("textFormat").toInt(), int(Qt::PlainText));
        QTRY_COMPARE(rig.service.requestsTo("POST", "/chat/message-global/stream").size(), 1);
        const QByteArray body = rig.service.requestsTo("POST", "/chat/message-global/stream").value(0).body;
        // The expected text includes the closing brace, so a further field such as a meeting id
        // would fail the check. The order of the keys counts too. On failure the body itself is
        // printed.
        QVERIFY2(body.startsWith("{\"thread_id\":\"thread-9\",\"query\":\"/prepare_meeting <b>Board</b> review\"}"), body);
        QCOMPARE(rig.kit.warnings(), QString());
    }

    // Typing belongs to the message: delegates made again go on where it is, and an answer
    // finishes while no delegate shows it.
    void typingOutlivesItsDelegate()
    {
        ScreenRig rig;
        rig.script("/chat/message-global/stream", pieces({line("answer", QString(200, u'k'))}));
        rig.open({{"chatType", "mirel"}});
        rig.typeAndSend("long one");
        QTRY_VERIFY(!rig.vm->bloc().isListening() && rig.vm->state().messages.size() == 2);
        rig.type(400);
        // Row 1 is the answer, row 0 the question. The length has to lie strictly between 0 and
        // 200 here: with nothing typed or all of it typed, the comparison with "before" further
        // down could not show that the typing went on.
        const int before = rig.shown(1).size();
        QVERIFY(before > 0 && before < 200);
        QQuickItem *list = rig.kit.find("chatList");
        const QVariant model = list->property("model");
        // An empty model makes the list drop its delegates while the controller and its messages
        // stay. The typing is moved on in this state, and the delegates made afterwards must show
        // more than "before", neither starting over nor waiting where the old ones stopped.
        list->setProperty("model", QVariant());
        QVERIFY(rig.all("chatAnswerText").isEmpty());
        rig.type(100);
        list->setProperty("model", model);
        QTRY_VERIFY(!rig.all("chatAnswerText").isEmpty());
        QVERIFY(rig.all("chatAnswerText").value(0)->property("text").toString().size() > before);
        list->setProperty("model", QVariant());
        // This time the answer reaches its end with no delegate at all. The status has to turn
        // idle regardless, so finishing can't hang on a signal from the item that shows the text.
        rig.type(3000);
        QCOMPARE(rig.vm->state().status, ChatStatus::idle);
        list->setProperty("model", model);
        QTRY_COMPARE(rig.answers(), QStringList{QString(200, u'k')});
        QCOMPARE(rig.kit.warnings(), QString());
    }

    // Tries both ways of sending while offline, the field and a suggested prompt, and expects one
    // snack bar for each. Neither may add a message, and the typed "hello" has to stay in the
    // field so that it can be sent later. The connection is dropped after open(), so the page
    // itself starts online.
    void offlineSendShowsTheSnackBar()
    {
        ScreenRig rig;
        rig.open({{"chatType", "mirel"}});
        QCOMPARE(rig.kit.find("chatTitle")->property("text").toString(), QString("Ask your CoS"));
        QVERIFY(rig.kit.find("chatMenuButton")->isVisible());
        rig.connectivity.setOffline();
        rig.typeAndSend("hello");
        rig.vm->choosePrompt("A prompt");
        QCOMPARE(rig.snackbars, QStringList(2, ChatScreenController::kOfflineText));
        QVERIFY(rig.vm->state().messages.isEmpty());
        QCOMPARE(rig.kit.find("chatInput")->property("text").toString(), QString("hello"));
        QCOMPARE(rig.kit.warnings(), QString());
    }

    // The history drawer used by clicks: the menu opens it; a row's delete control asks on the
    // confirmation sheet, which shows above the drawer: "Cancel" keeps the conversation (and the
    // drawer its keys), "Yes" deletes it and the list shows what is left, the drawer still open. A click beside the
    // drawer closes it, and so does Escape.
    void drawerDeletesByClicks()
    {
        ScreenRig rig;
        rig.askForReal = true;
        Answer both = Answer::json(
            "{\"chats\":[{\"thread_id\":\"t1\",\"title\":\"Pricing\",\"updated_at\":\"2026-01-05T08:00:00Z\","
            "\"created_at\":\"2026-01-05T08:00:00Z\",\"source\":\"mirel\",\"source_title\":\"\"},"
            "{\"thread_id\":\"t2\",\"title\":\"Hiring\",\"updated_at\":\"2026-01-05T07:00:00Z\","
            "\"created_at\":\"2026-01-05T07:00:00Z\",\"source\":\"mirel\",\"source_title\":\"\"}]}");
        // This answer serves one request, after which the answer registered next for the same path
        // takes over with "Pricing" alone. The order of the two on() calls therefore matters. It
        // also shows that "Cancel" doesn't reload the list, as a reload would leave one row
        // instead of two.
        both.times = 1;
        both.delay = std::chrono::milliseconds(400); // the list's progress shows meanwhile
        rig.service.on("GET", "/chat/", both);
        rig.service.on("GET", "/chat/",
                       Answer::json("{\"chats\":[{\"thread_id\":\"t1\",\"title\":\"Pricing\",\"updated_at\":"
                                    "\"2026-01-05T08:00:00Z\",\"created_at\":\"2026-01-05T08:00:00Z\",\"source\":"
                                    "\"mirel\",\"source_title\":\"\"}]}"));
        Answer deleted = Answer::json("{\"message\":\"deleted\"}");
        deleted.delay = std::chrono::milliseconds(600); // the blocking loader shows meanwhile
        rig.service.on("DELETE", "/chat/t2", deleted);
        rig.open({{"chatType", "mirel"}});
        // Key events go to the focused item of an active window, so the Escape presses below need
        // the window activated first.
        rig.kit.view()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(rig.kit.view()));
        // Grabbing the window renders a frame, which completes pending layout before the item's
        // centre is worked out; without it the click could land where the item used to be. A null
        // or hidden item fails the check before its centre is asked for.
        const auto click = [&](QQuickItem *item) {
            rig.kit.view()->grabWindow();
            QVERIFY(item && item->isVisible());
            QTest::mouseClick(rig.kit.view(), Qt::LeftButton, {}, centreOf(item));
        };
        // Finds the row by its title and not by its position, so the order of the list doesn't
        // matter. A missing title gives nullptr, which click() reports as a failure. The return
        // type is spelled out because nullptr and the item pointer would otherwise be deduced as
        // different types.
        const auto deleteControlOf = [&](const QString &title) -> QQuickItem * {
            for (QQuickItem *row : rig.all("chatHistoryRow"))
                if (findItem(row, "chatHistoryTitle")->property("text").toString() == title)
                    return findItem(row, "chatHistoryDelete");
            return nullptr;
        };
        // The drawer exists from the start and is merely hidden, so this one pointer serves for
        // the whole test.
        QQuickItem *drawer = rig.kit.find("chatHistoryDrawer");
        QVERIFY(drawer && !drawer->isVisible());

        click(rig.kit.find("chatMenuButton"));
        // Loading: the progress in the app's progress colour.
        QQuickItem *progress = rig.kit.find("chatHistoryProgress");
        QTRY_VERIFY(progress && progress->isVisible());
        QCOMPARE(progress->property("palette").value<QObject *>()->property("dark").value<QColor>(), QColor(0xFF15272D));
        // Saves a picture only when the variable names a directory. The 200 ms wait fits inside
        // the 400 ms by which the list's answer is delayed, so the progress is still up when the
        // picture is taken.
        if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty()) {
            QTest::qWait(200);
            rig.kit.view()->grabWindow().save(grab + "/chat_history_loading.png");
        }
        QTRY_COMPARE(rig.all("chatHistoryRow").size(), 2);
        click(deleteControlOf("Hiring"));
        // click() aims at where the button is at that moment, so the sheet has to have come to
        // rest before one of its buttons is clicked.
        QVERIFY(settledFrame(rig.kit, QStringLiteral("bottomSheetFrame")));
        QCOMPARE(rig.kit.find("confirmationTitle")->property("text").toString(), QString("Delete Item"));
        click(rig.kit.find("confirmationSecondary"));
        QTRY_VERIFY(!rig.kit.find("bottomSheetFrame"));
        QCOMPARE(rig.all("chatHistoryRow").size(), 2);

        click(deleteControlOf("Hiring"));
        QVERIFY(settledFrame(rig.kit, QStringLiteral("bottomSheetFrame")));
        click(rig.kit.find("confirmationConfirm"));
        // While the delete runs, the blocking loader covers the panel: its 60-pt circle of stroke 2.
        QQuickItem *busy = rig.kit.find("chatHistoryBusy");
        QTRY_VERIFY(busy && busy->isVisible());
        QQuickItem *circle = findItem(busy, "loadingIndicator");
        QCOMPARE(circle->width(), 60.0);
        QCOMPARE(circle->property("strokeWidth").toReal(), 2.0);
        // fromRgba keeps the alpha, which the plain QRgb constructor used for the progress colour
        // above drops: 0x73 is 115 of 255, so black at about 45 percent.
        QCOMPARE(circle->property("color").value<QColor>(), QColor::fromRgba(0x73000000));
        // As above, the 300 ms wait stays within the 600 ms delay of the DELETE answer, so the
        // loader is still covering the panel.
        if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty()) {
            QTest::qWait(300);
            rig.kit.view()->grabWindow().save(grab + "/chat_history_deleting.png");
        }
        // One request in all: the round that ended in "Cancel" sent none. The same count at the
        // end of the test shows that opening and closing the drawer again sent no other.
        QTRY_COMPARE(rig.service.requestsTo("DELETE", "/chat/t2").size(), 1);
        QTRY_VERIFY(!busy->isVisible());
        QTRY_COMPARE(rig.all("chatHistoryRow").size(), 1);
        QVERIFY(drawer->isVisible());
        // The drawer has the keys again once the sheet left: Escape closes it.
        QTest::keyClick(rig.kit.view(), Qt::Key_Escape);
        QTRY_VERIFY(!drawer->isVisible());
        click(rig.kit.find("chatMenuButton"));
        QTRY_COMPARE(rig.all("chatHistoryRow").size(), 1);

        // Beside the drawer: its closing.
        rig.kit.view()->grabWindow();
        // The assistant's drawer comes from the left, so a strip at the right edge stays free: in
        // a window 480 wide the click falls at x = 474.
        QTest::mouseClick(rig.kit.view(), Qt::LeftButton, {}, QPoint(rig.kit.view()->width() - 6, 400));
        QTRY_VERIFY(!drawer->isVisible());
        click(rig.kit.find("chatMenuButton"));
        QTRY_COMPARE(rig.all("chatHistoryRow").size(), 1);
        QTest::keyClick(rig.kit.view(), Qt::Key_Escape);
        QTRY_VERIFY(!drawer->isVisible());
        QCOMPARE(rig.service.requestsTo("DELETE", "/chat/t2").size(), 1);
        QCOMPARE(rig.kit.warnings(), QString());
    }

    // In a meeting's or a space's chat, the history's search typed into and given up with
    // "Cancel": the drawer keeps the keys, so Escape closes the drawer and not the page; the next
    // Escape, with the drawer closed, is the page's.
    void escapeAfterSearchCancelClosesTheDrawer_data()
    {
        QTest::addColumn<QVariantMap>("opened");
        QTest::newRow("meeting") << QVariantMap{{"chatType", "meeting"}, {"meetingId", "m1"}, {"title", "Weekly"}};
        QTest::newRow("space") << QVariantMap{{"chatType", "space"}, {"spaceId", "s1"}, {"title", "Launch"}};
    }
    void escapeAfterSearchCancelClosesTheDrawer()
    {
        QFETCH(QVariantMap, opened);
        ScreenRig rig;
        rig.inPageHost = true;
        rig.service.on("GET", "/chat/",
                       Answer::json(R"({"chats":[{"thread_id":"t1","title":"Pricing","updated_at":"2026-01-05T08:00:00Z",)"
                                    R"("created_at":"2026-01-05T08:00:00Z","source":"meeting","source_title":"Weekly"}]})"));
        rig.open(opened);
        rig.kit.view()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(rig.kit.view()));
        const auto click = [&](QQuickItem *item) {
            rig.kit.view()->grabWindow();
            QVERIFY(item && item->isVisible());
            QTest::mouseClick(rig.kit.view(), Qt::LeftButton, {}, centreOf(item));
        };
        QQuickItem *drawer = rig.kit.find("chatHistoryDrawer");
        click(rig.kit.find("chatEndDrawerButton"));
        QTRY_COMPARE(rig.all("chatHistoryRow").size(), 1);
        click(rig.kit.find("chatSearchField"));
        // Real key presses, so that the search field truly holds the keys before "Cancel" hides
        // the button that was clicked. Setting the text as a property would skip the handover of
        // focus that this test is about.
        for (const char c : QByteArray("pri"))
            QTest::keyClick(rig.kit.view(), c);
        QTRY_VERIFY(rig.kit.find("chatSearchCancel") && rig.kit.find("chatSearchCancel")->isVisible());
        click(rig.kit.find("chatSearchCancel"));
        QTRY_VERIFY(!rig.kit.find("chatSearchCancel")->isVisible());
        QCOMPARE(rig.kit.find("chatSearchField")->property("text").toString(), QString());

        QTest::keyClick(rig.kit.view(), Qt::Key_Escape);
        QTRY_VERIFY(!drawer->isVisible());
        // The count on the outer scope tells who took the key: it stays 0 while the drawer uses
        // the first Escape and becomes 1 when the page lets the second one through.
        QCOMPARE(rig.page->property("escapes").toInt(), 0);
        QTest::keyClick(rig.kit.view(), Qt::Key_Escape);
        QCOMPARE(rig.page->property("escapes").toInt(), 1);
        QCOMPARE(rig.kit.warnings(), QString());
    }

    // The history opened again starts with an empty search field (in Inter) and the context's
    // conversations, whatever was typed when it was closed.
    // Each history row ends in a thin line that is drawn wherever the row falls, the list moved by
    // fifths of a pixel. A line thinner than a pixel at a fractional place is dropped by the OpenGL
    // renderer (QT_QPA_PLATFORM=xcb under a display shows it; the suite's software renderer draws
    // it anyway).
    void historyRowsShowTheirRules()
    {
        ScreenRig rig;
        QStringList chats;
        // Six conversations over three days, with the source alternating: i = 4 gives "t4" on
        // 2026-01-02 from a meeting. The chained arg() calls fill the lowest remaining number each
        // time, so the first one replaces both places of %1.
        for (int i = 0; i < 6; ++i)
            chats << QStringLiteral(R"({"thread_id":"t%1","title":"Chat %1","updated_at":"2026-01-0%2T08:00:00Z",)"
                                    R"("created_at":"2026-01-05T08:00:00Z","source":"%3","source_title":"Launch"})")
                         .arg(i)
                         .arg(1 + i % 3)
                         .arg(i % 2 ? "space" : "meeting");
        rig.service.on("GET", "/chat/", Answer::json("{\"chats\":[" + chats.join(',').toUtf8() + "]}"));
        rig.open(QVariantMap{{"chatType", "mirel"}});
        // Exposure is enough here, as the test uses a mouse click and grabs but no keys.
        QVERIFY(QTest::qWaitForWindowExposed(rig.kit.view()));
        QTest::mouseClick(rig.kit.view(), Qt::LeftButton, {}, centreOf(rig.kit.find("chatMenuButton")));
        QTRY_COMPARE(rig.all("chatHistoryRule").size(), 6);
        QTRY_COMPARE(rig.kit.find("chatHistoryDrawer")->property("position").toReal(), 1.0); // slid in
        QQuickItem *list = rig.kit.find("chatHistoryList");
        const qreal top = list->property("contentY").toReal();
        // The list is moved by whole steps of 0.2 from its resting place, and the window is drawn
        // anew for each, so the lines are seen at five different fractions of a pixel.
        for (const qreal shift : {0.0, 0.2, 0.4, 0.6, 0.8}) {
            list->setProperty("contentY", top - shift);
            const QImage shot = rig.kit.view()->grabWindow();
            for (QQuickItem *rule : rig.all("chatHistoryRule")) {
                const QPointF at = rule->mapToScene(QPointF(rule->width() / 2, 0));
                bool drawn = false;
                // The truncated position may be a pixel off from where the line was drawn, so the
                // rows above and below are looked at too: at y = 100.6 these are 99, 100 and 101.
                // Anything not pure white counts as the line, which relies on a white ground
                // around it. Scene coordinates are used as image pixels, so this assumes a device
                // pixel ratio of 1.
                for (int dy = -1; dy <= 1 && !drawn; ++dy)
                    drawn = shot.pixelColor(int(at.x()), int(at.y()) + dy) != QColor(Qt::white);
                QVERIFY2(drawn, qPrintable(QStringLiteral("no line at y %1").arg(at.y())));
            }
        }
        QCOMPARE(rig.kit.warnings(), QString());
    }

    // Closes the drawer with a fruitless search still in the field, then opens it again. The
    // search is answered with an empty list, so the one row seen after the reopening can't come
    // from a search result; it has to be the list from "/chat/".
    void reopenedHistoryStartsWithAnEmptySearch()
    {
        ScreenRig rig;
        rig.inPageHost = true;
        rig.service.on("GET", "/chat/",
                       Answer::json(R"({"chats":[{"thread_id":"t1","title":"Pricing","updated_at":"2026-01-05T08:00:00Z",)"
                                    R"("created_at":"2026-01-05T08:00:00Z","source":"meeting","source_title":"Weekly"}]})"));
        rig.service.on("GET", "/chat/search", Answer::json(R"({"chats":[]})"));
        rig.open(QVariantMap{{"chatType", "meeting"}, {"meetingId", "m1"}, {"title", "Weekly"}});
        rig.kit.view()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(rig.kit.view()));
        const auto click = [&](QQuickItem *item) {
            rig.kit.view()->grabWindow();
            QVERIFY(item && item->isVisible());
            QTest::mouseClick(rig.kit.view(), Qt::LeftButton, {}, centreOf(item));
        };
        QQuickItem *drawer = rig.kit.find("chatHistoryDrawer");
        QQuickItem *field = rig.kit.find("chatSearchField");
        QCOMPARE(field->property("font").value<QFont>().family(), QString("Inter"));
        click(rig.kit.find("chatEndDrawerButton"));
        QTRY_COMPARE(rig.all("chatHistoryRow").size(), 1);
        click(field);
        for (const char c : QByteArray("zzz"))
            QTest::keyClick(rig.kit.view(), c);
        QTRY_VERIFY(rig.kit.find("chatSearchCancel")->isVisible());
        QTRY_VERIFY(rig.kit.find("chatHistoryEmpty") && rig.kit.find("chatHistoryEmpty")->isVisible());
        QTest::keyClick(rig.kit.view(), Qt::Key_Escape);
        QTRY_VERIFY(!drawer->isVisible());

        click(rig.kit.find("chatEndDrawerButton"));
        QTRY_COMPARE(rig.all("chatHistoryRow").size(), 1);
        // The same field item as before the closing, so its text has to have been cleared and not
        // merely replaced by a new field.
        QCOMPARE(field->property("text").toString(), QString());
        QVERIFY(!rig.kit.find("chatSearchCancel")->isVisible());
        // Typing after the reopening searches from the new text alone.
        click(field);
        for (const char c : QByteArray("pr"))
            QTest::keyClick(rig.kit.view(), c);
        // The count runs over both openings, so it includes the searches for "zzz". The last
        // request must carry "pr" by itself; text left over from before would make it "zzzpr".
        QTRY_COMPARE(rig.service.requestsTo("GET", "/chat/search").size(), 3);
        QCOMPARE(rig.service.requestsTo("GET", "/chat/search").last().query.queryItemValue("query"), QString("pr"));
        QCOMPARE(rig.kit.warnings(), QString());
    }

    // A stored conversation opened from the history by clicks, a question asked in it, the
    // history opened and closed again (a click beside it, Escape, "new chat"), then a question in
    // the new conversation. The assistant shows a meeting's or a space's conversation under its
    // source's title and asks its questions in that kind's chat, in that conversation, with no id
    // (the meeting is not known, and the selected one is another); its new chat is the
    // assistant's again. A
    // meeting's chat keeps its meeting in its own conversations.
    void storedConversationsKeepTheirContext_data()
    {
        QTest::addColumn<QVariantMap>("opened");
        QTest::addColumn<QString>("chosen");       // the row clicked in the history
        QTest::addColumn<QString>("title");        // the title over it
        QTest::addColumn<QString>("path");         // where its question goes
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("newTitle");     // after "new chat"
        QTest::addColumn<QString>("newPath");
        QTest::addColumn<QString>("newMeetingId"); // "" for none
        QTest::newRow("assistant, a meeting's conversation")
            << QVariantMap{{"chatType", "mirel"}} << "Pricing" << "Chat with Voice note: pricing ideas"
            << "/chat/message/stream" << QByteArray("{\"thread_id\":\"t-m\",\"query\":\"Next?\"}")
            << "Ask your CoS" << "/chat/message-global/stream" << "";
        QTest::newRow("assistant, a space's conversation")
            << QVariantMap{{"chatType", "mirel"}} << "Roadmap" << "Chat with Launch space"
            << "/chat/message-space/stream" << QByteArray("{\"thread_id\":\"t-s\",\"query\":\"Next?\"}")
            << "Ask your CoS" << "/chat/message-global/stream" << "";
        // The one row in which the question before and the question after "new chat" go to the
        // same path, and the one that expects a meeting_id, both in the stored conversation and in
        // the new one.
        QTest::newRow("a meeting's chat, its own conversation")
            << QVariantMap{{"chatType", "meeting"}, {"meetingId", "m1"}, {"title", "Weekly"}} << "Pricing"
            << "Chat with Weekly" << "/chat/message/stream"
            << QByteArray("{\"thread_id\":\"t-m\",\"query\":\"Next?\",\"meeting_id\":\"m1\"}") << "Chat with Weekly"
            << "/chat/message/stream" << "m1";
    }
    void storedConversationsKeepTheirContext()
    {
        QFETCH(QVariantMap, opened);
        QFETCH(QString, chosen);
        QFETCH(QString, title);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, newTitle);
        QFETCH(QString, newPath);
        QFETCH(QString, newMeetingId);
        ScreenRig rig;
        // A selected meeting that none of the expected requests mentions. If its id were filled in
        // for a conversation whose meeting isn't known, the comparison of the whole body would
        // fail.
        rig.meetings.currentMeeting = std::make_shared<CalendarMeetingDo>();
        rig.meetings.currentMeeting->id = QStringLiteral("sel-m");
        // arg() with several arguments fills the places in one pass, so a title containing a
        // percent sign and a digit would not be taken for another place.
        const auto chat = [](const char *id, const char *title, const char *source, const char *sourceTitle) {
            return QStringLiteral(R"({"thread_id":"%1","title":"%2","updated_at":"2026-01-05T08:00:00Z",)"
                                  R"("created_at":"2026-01-05T08:00:00Z","source":"%3","source_title":"%4"})")
                .arg(id, title, source, sourceTitle);
        };
        const QString chats = QStringList{chat("t-m", "Pricing", "meeting", "Voice note: pricing ideas"),
                                          chat("t-s", "Roadmap", "space", "Launch space"), chat("t-g", "Hiring", "mirel", "")}
                                  .join(',');
        rig.service.on("GET", "/chat/", Answer::json("{\"chats\":[" + chats.toUtf8() + "]}"));
        for (const char *id : {"t-m", "t-s", "t-g"})
            rig.service.on("GET", QStringLiteral("/chat/threads/") + id,
                           Answer::json(R"({"messages":[{"role":"user","message":"Price?"},{"role":"assistant","message":"Ten."}]})"));
        // All three streams can answer, so a question sent to the wrong kind of chat shows as a
        // missing request on the expected path.
        for (const char *stream : {"/chat/message/stream", "/chat/message-space/stream", "/chat/message-global/stream"})
            rig.script(stream, pieces({line("answer", "Noted.")}));
        rig.open(opened);
        rig.kit.view()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(rig.kit.view()));
        // The assistant's history is the start drawer, opened by the menu button; a meeting's is
        // the end drawer with its own button. The same flag decides further down which edge of the
        // window lies beside the open drawer.
        const bool fromStart = opened.value("chatType") == "mirel";
        QQuickItem *drawer = rig.kit.find("chatHistoryDrawer");
        const auto click = [&](QQuickItem *item) {
            rig.kit.view()->grabWindow();
            QVERIFY(item && item->isVisible());
            QTest::mouseClick(rig.kit.view(), Qt::LeftButton, {}, centreOf(item));
        };
        const auto openHistory = [&] {
            click(rig.kit.find(fromStart ? "chatMenuButton" : "chatEndDrawerButton"));
            QTRY_COMPARE(rig.all("chatHistoryRow").size(), 3);
        };
        // Types key by key and sends with Return, so the question takes the same way as a user's.
        // toLatin1() limits the questions to Latin-1 characters.
        const auto ask = [&](const QString &question) {
            click(rig.kit.find("chatInput"));
            for (const QChar c : question)
                QTest::keyClick(rig.kit.view(), c.toLatin1());
            QTest::keyClick(rig.kit.view(), Qt::Key_Return);
        };
        // Waits for the stream to be over while the status is still streaming, that is, for an
        // answer received in full but not yet typed out. The status is part of the condition
        // because not listening also holds before a stream begins. Typing it to the end brings the
        // chat back to idle, ready for the next question.
        const auto answered = [&] {
            QTRY_VERIFY(!rig.vm->bloc().isListening() && rig.vm->state().status == ChatStatus::streaming);
            rig.type(3000);
            QTRY_COMPARE(rig.vm->state().status, ChatStatus::idle);
        };

        openHistory();
        for (QQuickItem *row : rig.all("chatHistoryRow"))
            if (findItem(row, "chatHistoryTitle")->property("text").toString() == chosen)
                click(findItem(row, "chatHistoryTitle"));
        QTRY_VERIFY(!drawer->isVisible());
        QTRY_COMPARE(rig.vm->state().messages.size(), 2);
        QCOMPARE(rig.kit.find("chatTitle")->property("text").toString(), title);
        ask("Next?");
        QTRY_COMPARE(rig.service.requestsTo("POST", path).size(), 1);
        // The whole body is compared, so an extra id, or a thread other than the chosen one, fails
        // here.
        QCOMPARE(rig.service.requestsTo("POST", path).value(0).body, body);
        answered();

        // The history closes by a click beside it, by Escape and by "new chat".
        openHistory();
        rig.kit.view()->grabWindow();
        // Six pixels in from the edge opposite the drawer: the right one for a start drawer, the
        // left one for an end drawer.
        QTest::mouseClick(rig.kit.view(), Qt::LeftButton, {},
                          QPoint(fromStart ? rig.kit.view()->width() - 6 : 6, 400));
        QTRY_VERIFY(!drawer->isVisible());
        openHistory();
        QTest::keyClick(rig.kit.view(), Qt::Key_Escape);
        QTRY_VERIFY(!drawer->isVisible());
        openHistory();
        click(rig.kit.find("chatNewChat"));
        QTRY_VERIFY(!drawer->isVisible());

        QCOMPARE(rig.kit.find("chatTitle")->property("text").toString(), newTitle);
        ask("Again?");
        // In the meeting's own chat "Next?" and "Again?" share a path, making two requests there;
        // in the assistant's rows the path changes with "new chat", so the new one has had a
        // single request.
        QTRY_COMPARE(rig.service.requestsTo("POST", newPath).size(), newPath == path ? 2 : 1);
        // Parsed and checked field by field, because the new conversation's thread id isn't known
        // in advance. value() gives the default for an absent key, so a request without meeting_id
        // matches the empty newMeetingId.
        const Json sent = Json::parse(rig.service.requestsTo("POST", newPath).last().body.toStdString());
        QCOMPARE(QString::fromStdString(sent.value("query", "")), QString("Again?"));
        QVERIFY(sent.value("thread_id", "") != "t-m" && sent.value("thread_id", "") != "t-s");
        QCOMPARE(QString::fromStdString(sent.value("meeting_id", "")), newMeetingId);
        QVERIFY(!sent.contains("space_id"));
        answered();
        QCOMPARE(rig.kit.warnings(), QString());
    }

    // Works on the controller and its history model directly, without clicks. With askForReal left
    // false and confirm true, the deletion is agreed to at once and no sheet opens.
    void drawerLoadsOpensAndDeletesAThread()
    {
        ScreenRig rig;
        const QByteArray both = "{\"chats\":[{\"thread_id\":\"t1\",\"title\":\"Pricing\",\"updated_at\":\"2026-01-05T08:00:00Z\","
                                "\"created_at\":\"2026-01-05T08:00:00Z\",\"source\":\"space\",\"source_title\":\"Roadmap\"},"
                                "{\"thread_id\":\"t2\",\"title\":\"Hiring\",\"updated_at\":\"2026-01-01T08:00:00Z\","
                                "\"created_at\":\"2026-01-01T08:00:00Z\",\"source\":\"mirel\",\"source_title\":\"\"}]}";
        const QByteArray one = "{\"chats\":[{\"thread_id\":\"t1\",\"title\":\"Pricing\",\"updated_at\":\"2026-01-05T08:00:00Z\","
                               "\"created_at\":\"2026-01-05T08:00:00Z\",\"source\":\"space\",\"source_title\":\"Roadmap\"}]}";
        Answer first = Answer::json(both);
        first.times = 1;
        rig.service.on("GET", "/chat/", first);
        rig.service.on("GET", "/chat/", Answer::json(one));
        rig.service.on("DELETE", "/chat/t2", Answer::json("{\"message\":\"deleted\"}"));
        rig.service.on("GET", "/chat/threads/t1",
                       Answer::json("{\"messages\":[{\"role\":\"user\",\"message\":\"Price?\"},{\"role\":\"assistant\",\"message\":\"Ten.\"}]}"));
        rig.open({{"chatType", "mirel"}});
        rig.vm->openHistory();
        // Four rows in the model for two conversations: the two fall on different days, and each
        // day brings a header row. On screen headers and conversations are different items, hence
        // two of each below.
        QTRY_COMPARE(rig.vm->historyModel()->rows().size(), 4);
        QTRY_COMPARE(rig.all("chatHistoryRow").size(), 2);
        QStringList headers;
        for (QQuickItem *h : rig.all("chatHistoryHeader"))
            headers << h->findChild<QQuickItem *>()->property("text").toString();
        // "Today" for a conversation of 5 January 2026 requires the page's present to be that day.
        // The order is that of the visual tree, newest day first.
        QCOMPARE(headers, (QStringList{"Today", "Jan 1, 2026"}));

        rig.vm->historyModel()->remove("t2");
        QTRY_COMPARE(rig.all("chatHistoryRow").size(), 1);
        QCOMPARE(rig.service.requestsTo("DELETE", "/chat/t2").size(), 1);
        // One request for the opening and one after the deletion, which receives the shorter list.
        QCOMPARE(rig.service.requestsTo("GET", "/chat/").size(), 2);

        rig.vm->historyModel()->choose("t1");
        QTRY_COMPARE(rig.vm->state().messages.size(), 2);
        // The conversation was stored with a space as its source, so choosing it from the
        // assistant turns the chat into that kind, and the title checked below comes from its
        // source_title.
        QCOMPARE(rig.vm->state().chatType, ChatType::space);
        QCOMPARE(rig.vm->state().currentThreadId, QString("t1"));
        rig.type(1000);
        QTRY_COMPARE(rig.answers(), QStringList{"Ten."});
        QCOMPARE(rig.kit.find("chatTitle")->property("text").toString(), QString("Chat with Roadmap"));
        QCOMPARE(rig.kit.warnings(), QString());
    }
};

// The test class with its Q_OBJECT is defined in a .cpp, so the moc output has to be included
// after it; otherwise the meta-object code that Qt Test uses to find the slots would not be linked
// in.
QTEST_MAIN(ChatScreenTest)
#include "test_chat_screen.moc"
