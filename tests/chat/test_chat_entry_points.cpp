// The ways into the chat. Offscreen: the meeting pages' chat button (the chat image, 74 × 86,
// on nothing) and the folding chat button drawn from its state (a dark pill with its label that
// folds to the bare image and opens the chat about its subject). In the real main window over
// the fake service: the profile's WhatsApp row opens a global conversation whose first question,
// sent 800 ms after the page opens, is "/whatsapp", and the service's answer streams into it.
#include "presentation/navigation/app_router.h"
#include "engine/async.h"
#include "host/host_shell.h"
#include "main.h"
#include "presentation/chat/animated_chat_fab.h"
#include "presentation/chat/chat_composer.h"
#include "presentation/chat/chat_screen_controller.h"
#include "presentation/profile/integrations_model.h"
#include "presentation/profile/profile_screen.h"
#include "presentation/ui_kit/base_state.h"
#include "presentation/ui_kit/icons.h"
#include "support/chat_button_probe.h"
#include "support/kit_harness.h"
#include "support/manual_clock.h"
#include "tools/fake_service/demo_routes.h"
#include "tools/fake_service/fake_service.h"
#include "support/signed_in_env.h"

#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using Json = nlohmann::ordered_json;

namespace {

const QColor kPage("#FFFBF9F9");

QImage grab(KitEngine &kit) { return kit.view()->grabWindow(); }

// The page's background shows at `p` (nothing drawn over it there).
bool bare(const QImage &window, QPoint p) { return window.pixelColor(p).rgb() == kPage.rgb(); }

// The main window signed in over the fake service, as the app starts it.
struct Shell {
    engine::EntryTable entries;
    ManualClock clock;
    std::unique_ptr<host::HostShell> shell;
    engine::Engine *main = nullptr;
    QStringList errors;

    Shell()
    {
        registerAppEntries(entries);
        shell = std::make_unique<host::HostShell>(entries, clock);
        shell->start();
        main = shell->mainEngine();
        main->objects().put<AppLifecycleSource>(std::make_unique<ManualAppLifecycleSource>());
    }
    // Start-up's channel replies still in flight must land before the engines go.
    ~Shell() { QTest::qWait(500); }

    AppRouter &router() { return AppRouter::of(*main); }
    QString top() { return router().stack().last().screen; }
    void push(const char *screen)
    {
        spawn(router().pushPage(QString::fromLatin1(screen), {}),
              [this](std::exception_ptr) { errors << QStringLiteral("push failed"); });
    }
    // The view model of the page named `pageName` once it is drawn.
    template <class Model>
    Model *viewModelOf(const char *pageName)
    {
        auto *root = qobject_cast<QQuickItem *>(main->rootObject());
        QQuickItem *page = root ? findItem(root, QString::fromLatin1(pageName)) : nullptr;
        return page ? qobject_cast<Model *>(page->property("viewModel").value<QObject *>()) : nullptr;
    }
};

} // namespace

class ChatEntryPointsTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    fake::FakeService m_service;

private slots:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        fake::installDemoRoutes(m_service);
        test::useSignedInEnvironment(m_home.path(), m_service);
        qunsetenv("MIREL_DEVELOPER");
        qunsetenv("MIREL_DEV_ROUTE");
    }

    // The meeting pages' button: the chat image at its own 74 × 86 in its own colours, no fill
    // around it and none while pressed, its right edge 20 from the page's for a margin of 20,
    // 16 above the bottom; a click opens the chat.
    // The route's local composer: its header, the field in Inter, and what is sent by a click on
    // the round control shown in a bubble while the field empties.
    void routeComposerPage()
    {
        ChatComposerModel composer(QStringLiteral("c1"), nullptr);
        KitEngine kit(QStringLiteral("composer"), QSize(480, 600));
        QQuickItem *page = kit.create("Loader { anchors.fill: parent; property var vmodel\n"
                                      "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/chat/ChatComposerPage.qml', "
                                      "{viewModel: vmodel}) }",
                                      {{"vmodel", QVariant::fromValue<QObject *>(&composer)}});
        QVERIFY2(page, qPrintable(kit.warnings()));
        QTRY_VERIFY(kit.find("chatComposerInput"));
        QCOMPARE(kit.find("chatComposerHeader")->property("text").toString(), QString("Chat c1"));
        QQuickItem *field = kit.find("chatComposerInput");
        QCOMPARE(field->property("font").value<QFont>().family(), QString("Inter"));
        QCOMPARE(field->property("placeholderText").toString(), QString("Chat with Project X..."));
        field->setProperty("text", QStringLiteral("  first note "));
        QQuickItem *send = kit.find("chatComposerSend");
        QVERIFY(send);
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(send));
        QCOMPARE(composer.entries(), QStringList{"first note"});
        QCOMPARE(field->property("text").toString(), QString());
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    void chatIconIsTheBareImage()
    {
        QCOMPARE(renderIcon(u"assets/images/chat_icon.svg", QSize()).size(), QSize(74, 86));

        KitEngine kit(QStringLiteral("chatIcon"), QSize(400, 500));
        QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/chat\"\n"
                                      "Rectangle { anchors.fill: parent; color: '#FBF9F9'; property int taps: 0\n"
                                      "  ChatIcon { id: chat; objectName: 'chat'; visualRightMargin: 20\n"
                                      "    anchors { right: parent.right; rightMargin: chat.location.right\n"
                                      "              bottom: parent.bottom; bottomMargin: chat.location.bottom }\n"
                                      "    onClicked: parent.taps++ } }");
        QVERIFY2(page, qPrintable(kit.warnings()));
        QQuickItem *chat = kit.find("chat");
        QVERIFY(chatImageIn(chat));
        const QRect at = windowRect(chat);
        QCOMPARE(at, QRect(400 - 20 - 74, 500 - 16 - 86, 74, 86));
        QTRY_COMPARE(chatImageIn(chat)->property("status").toInt(), 1); // Image.Ready

        const QImage idle = grab(kit);
        QVERIFY(showsChatViolet(idle, at));
        QVERIFY(bare(idle, at.topLeft() + QPoint(1, 1)));
        QVERIFY(bare(idle, at.topRight() + QPoint(-1, 1)));

        QTest::mousePress(kit.view(), Qt::LeftButton, {}, centreOf(chat));
        const QImage pressed = grab(kit);
        QVERIFY(bare(pressed, at.topLeft() + QPoint(1, 1)));
        QCOMPARE(pressed.copy(at), idle.copy(at));
        QTest::mouseRelease(kit.view(), Qt::LeftButton, {}, centreOf(chat));
        QCOMPARE(page->property("taps").toInt(), 1);
        QCOMPARE(kit.warnings(), QString());
    }

    // The folding button: extended a 56 high dark pill with the label and the chat image at its
    // right end; scrolled to 70 it folds to the bare image (no pill left around it), below 30 it
    // comes back; a tap, folded or not, opens the chat about its subject.
    void foldingButtonFoldsToTheImage()
    {
        QList<QVariantMap> opened;
        AnimatedChatFabState fab(QStringLiteral("space"), QStringLiteral("Chat with this space"),
                                 [&](const QVariantMap &arguments) { opened << arguments; });
        fab.setSubject(QStringLiteral("Roadmap"), QStringLiteral("s1"));
        KitEngine kit(QStringLiteral("chatFab"), QSize(400, 500));
        QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/chat\"\n"
                                      "Rectangle { anchors.fill: parent; color: '#FBF9F9'; property QtObject fabState\n"
                                      "  AnimatedChatFab { objectName: 'fab'; fab: parent.fabState\n"
                                      "    anchors { right: parent.right; rightMargin: fab.rightMargin\n"
                                      "              bottom: parent.bottom; bottomMargin: fab.bottomMargin }\n"
                                      "    width: implicitWidth; height: implicitHeight } }",
                                      {{"fabState", QVariant::fromValue<QObject *>(&fab)}});
        QVERIFY2(page, qPrintable(kit.warnings()));
        QQuickItem *button = kit.find("fab");
        QQuickItem *label = kit.find("chatFabLabel");
        QQuickItem *image = chatImageIn(button);
        QVERIFY(image);
        QCOMPARE(label->property("text").toString(), QStringLiteral("Chat with this space"));
        QCOMPARE(button->height(), 56.0);
        QVERIFY(button->width() > label->width() + 74);
        QCOMPARE(windowRect(button).right(), 399);
        QCOMPARE(windowRect(button).bottom(), 500 - 16 - 1);
        QCOMPARE(windowRect(image).right(), windowRect(button).right());
        QCOMPARE(image->width(), 74.0);
        QTRY_COMPARE(image->property("status").toInt(), 1);

        QImage shot = grab(kit);
        const QRect extended = windowRect(button);
        const qreal extendedWidth = button->width();
        QCOMPARE(shot.pixelColor(extended.left() + 8, extended.center().y()).rgb(), QColor("#15272D").rgb());
        QVERIFY(showsChatViolet(shot, windowRect(image)));

        fab.onUserScroll(69);
        QVERIFY(fab.expanded());
        fab.onUserScroll(70);
        QTRY_COMPARE(button->width(), 74.0);
        QTRY_COMPARE(label->opacity(), 0.0);
        QTRY_COMPARE(kit.find("chatFabPill")->property("color").value<QColor>().alpha(), 0);
        shot = grab(kit);
        const QRect folded = windowRect(button);
        QVERIFY(showsChatViolet(shot, folded));
        QVERIFY(bare(shot, folded.topLeft() + QPoint(1, 1)));
        QVERIFY(bare(shot, QPoint(extended.left() + 8, extended.center().y())));

        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(button));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0], (QVariantMap{{"chatType", "space"}, {"spaceId", "s1"}, {"title", "Roadmap"}}));

        fab.onUserScroll(31);
        QVERIFY(!fab.expanded());
        fab.onUserScroll(29);
        QTRY_COMPARE(button->width(), extendedWidth);
        QTRY_COMPARE(label->opacity(), 1.0);
        QCOMPARE(kit.warnings(), QString());
    }

    // The profile's WhatsApp row in the real app: a global conversation (no meeting, no space)
    // whose first question, 800 ms after the page opened, is "/whatsapp" on the global stream;
    // the demo answer then streams into it.
    void whatsAppRowOpensAGlobalChatThatSendsItsCommand()
    {
        m_service.clearRequests();
        Shell s;
        QTRY_VERIFY(s.main->rootObject());
        QTRY_COMPARE(s.router().stack().size(), 1);
        s.push("ProfileScreen");
        QTRY_VERIFY(s.viewModelOf<ProfileScreenModel>("profilePage"));
        auto *tools = qobject_cast<IntegrationsModel *>(s.viewModelOf<ProfileScreenModel>("profilePage")->integrationsObject());
        QVERIFY(tools);
        QTRY_VERIFY(!tools->rows().isEmpty());

        tools->activate(QStringLiteral("whatsapp"));
        QTRY_COMPARE(s.top(), QStringLiteral("MirelChatScreen"));
        QTRY_VERIFY(s.viewModelOf<ChatScreenController>("mirelChatPage"));
        ChatScreenController *chat = s.viewModelOf<ChatScreenController>("mirelChatPage");
        const MirelChatState &opened = chat->state();
        QCOMPARE(opened.chatType, ChatType::mirel);
        QVERIFY(!opened.meetingId && !opened.spaceId);
        QCOMPARE(chat->title(), QStringLiteral("Ask your CoS"));
        const QString thread = opened.currentThreadId;
        QVERIFY(!thread.isEmpty());

        s.clock.advance(std::chrono::milliseconds(799));
        QTest::qWait(50);
        QCOMPARE(m_service.requestsTo("POST", "/chat/message-global/stream").size(), 0);
        s.clock.advance(std::chrono::milliseconds(1));
        QTRY_COMPARE(m_service.requestsTo("POST", "/chat/message-global/stream").size(), 1);
        QCOMPARE(m_service.requestsTo("POST", "/chat/message-global/stream").value(0).body,
                 QByteArray::fromStdString(Json{{"thread_id", thread.toStdString()}, {"query", "/whatsapp"}}.dump()));
        QVERIFY(m_service.requestsTo("POST", "/chat/message/stream").isEmpty());
        QVERIFY(m_service.requestsTo("POST", "/chat/message-space/stream").isEmpty());

        QTRY_VERIFY_WITH_TIMEOUT(!chat->bloc().isListening() && chat->state().messages.size() == 2, 10000);
        const QList<ChatMessagePtr> messages = chat->state().messages;
        QVERIFY(messages[0]->isUser);
        QCOMPARE(messages[0]->text, QStringLiteral("/whatsapp"));
        QVERIFY(!messages[1]->isUser);
        QVERIFY(!messages[1]->text.isEmpty());
        QCOMPARE(s.errors, QStringList());
    }
};

QTEST_MAIN(ChatEntryPointsTest)
#include "test_chat_entry_points.moc"
