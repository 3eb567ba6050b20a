// The host's side of every channel: results, relays between engines and the meeting panel.
#include "host/host_shell.h"
#include "host/main_flutter_window.h"
#include "support/fake_status_item.h"
#include "host/meeting_detected_panel.h"
#include "host/pill_position_store.h"
#include "host/recording_pill_controller.h"
#include "host/tray_popover_controller.h"
#include "support/manual_clock.h"

#include <QBuffer>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QtTest>

using namespace mirel;
using namespace mirel::engine;
using namespace mirel::host;

namespace {
// Plays the logic side of the host's method channels and checks what the host does in return: its
// replies, the messages it relays to other engines, and the state of its windows and tray item.
// Before each test row init() builds a new HostShell and attaches one LogicSpy to the relay
// channels. A test then sends methods with call(), which waits for the reply and runs the event
// loop so that relays have reached the spy before anything is compared. The tests step through the
// host's time limits by advancing a manual clock, which init() hands to the shell.
const QVariant kNotImplemented = QStringLiteral("<not implemented>");

// Records what the host sends to the logic on each channel of one engine.
struct LogicSpy {
    // One list for all channels, in order of arrival; on() filters it by channel and method.
    QList<QPair<QString, MethodCall>> calls;
    // The handler captures this, so the spy must stay at its address for as long as the engine can
    // deliver. Assigning an empty LogicSpy to it, as init() does, clears the list but keeps the
    // address.
    void listen(Engine *e, const QString &channel)
    {
        e->messenger()->setHandler(Side::Logic, channel, [this, channel](const MethodCall &c, MethodResultPtr r) {
            calls.append({channel, c});
            // Each call gets an empty success, so a sender that waits for an answer is not left
            // without one.
            r->success();
        });
    }
    // Returns copies in order of arrival, so index 0 is the earliest match and calls recorded
    // later do not change a list already taken.
    QList<MethodCall> on(const QString &channel, const QString &method) const
    {
        QList<MethodCall> out;
        for (const auto &[ch, c] : calls)
            if (ch == channel && c.method == method)
                out << c;
        return out;
    }
};
} // namespace

// The entry table and the clock are handed to each HostShell and are declared before m_shell, so
// they also outlive it on destruction. Qt Test runs init() and cleanup() around each test
// function, and around each data row of those with a _data function.
class ChannelTableTest : public QObject {
    Q_OBJECT
    EntryTable m_entries;
    // Never set back between tests, so tests may rely only on the steps they advance and not on an
    // absolute time.
    test::ManualClock m_clock;
    std::unique_ptr<HostShell> m_shell;
    // Not owned: the factory in init() keeps this pointer and gives the item itself away. It is
    // replaced whenever a new shell asks for its item.
    test::FakeStatusItem *m_statusItem = nullptr;
    LogicSpy m_spy;
    QTemporaryDir m_config; // the host's own settings file (the pill's place) lives here

    // The engines are looked up on each use and not stored, because init() replaces the shell
    // between tests. A key other than the three tested here leads to the meeting popup's engine.
    Engine *engineNamed(const QString &key) const
    {
        if (key == "main")
            return m_shell->mainEngine();
        if (key == "tray")
            return TrayPopoverController::shared()->popoverEngine();
        if (key == "pill")
            return RecordingPillController::shared()->pillEngine();
        return MeetingDetectedPanel::shared()->popupEngine();
    }

    // Sends a method as the logic of the given engine would and returns the host's reply. The
    // reply arrives through a callback, so an empty optional marks that none has come yet.
    Reply call(const QString &engineKey, const QString &channel, const QString &method, const QVariant &args = {})
    {
        std::optional<Reply> got;
        MethodChannel(engineNamed(engineKey)->messenger(), channel, Side::Logic)
            .invokeMethod(method, args, [&](const Reply &r) { got = r; });
        // The limit is 2000 ms of real time and does not depend on m_clock. The error reply makes
        // a test that compares the kind fail instead of hanging.
        if (!QTest::qWaitFor([&] { return got.has_value(); }, 2000))
            return Reply::error("timeout");
        QCoreApplication::processEvents(); // let relays that follow the answer arrive
        // The second pass takes up what handlers run by the first may have queued. Tests that
        // expect no relay count the spy's calls right after call() and depend on this.
        QCoreApplication::processEvents();
        return *got;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // Must be set before the first shell exists, so that a settings path looked up under the
        // XDG folder leads to the temporary directory and not to the user's own settings.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        // The entry functions do nothing, so no real logic runs in the engines and the test alone
        // plays that side.
        for (const char *name : {"main", "trayPopoverMain", "recordingPillMain", "meetingDetectedPopupMain"})
            m_entries.add(name, [](Engine &) {});
    }
    // The order matters: the factory is set before start() so that the shell gets the fake item,
    // and the spy is attached after it, when the engines can be reached.
    void init()
    {
        m_shell = std::make_unique<HostShell>(m_entries, m_clock, [](Engine &, QWindow *) {});
        m_shell->setStatusItemFactory([this] {
            auto item = std::make_unique<test::FakeStatusItem>();
            // The pointer has to be taken before the return, which moves the ownership out.
            m_statusItem = item.get();
            return item;
        });
        m_shell->start();
        // Cleared before the handlers are attached, so each test row counts its messages from
        // zero.
        m_spy = {};
        m_spy.listen(m_shell->mainEngine(), "mirel/tray_native");
        m_spy.listen(m_shell->mainEngine(), "mirel/recording_pill_native");
        m_spy.listen(m_shell->mainEngine(), "mirel/system_notifications");
        // The panel engines are not running yet at this point, but their messengers already accept
        // handlers.
        m_spy.listen(engineNamed("tray"), "mirel/tray_popover");
        m_spy.listen(engineNamed("pill"), "mirel/recording_pill");
        m_spy.listen(engineNamed("popup"), "mirel/meeting_popup");
    }
    // Also called by hand in pillPlaceSurvivesANewController, to end one run of the host in the
    // middle of a test.
    void cleanup() { m_shell.reset(); }

    void fourEnginesEachOnce()
    {
        const auto engines = m_shell->engines();
        QCOMPARE(engines.size(), 4);
        QStringList names;
        for (auto *e : engines)
            names << e->name() + "/" + e->entryName();
        // The list is compared in order, so engines() has to give main, tray, pill and popup in
        // that sequence.
        QCOMPARE(names, (QStringList{"main/main", "mirel_tray_popover/trayPopoverMain",
                                     "mirel_recording_pill/recordingPillMain",
                                     "mirel_meeting_detected_popup/meetingDetectedPopupMain"}));
        m_shell->start(); // a second start makes nothing new
        QCOMPARE(m_shell->engines().size(), 4);
        QCOMPARE(TrayPopoverController::shared()->panel()->size(), QSize(320, 480));
        QCOMPARE(RecordingPillController::shared()->panel()->size(), QSize(440, 64));
        QCOMPARE(MeetingDetectedPanel::shared()->panel()->size(), QSize(380, 220));
        QVERIFY(RecordingPillController::shared()->panel()->flags() & Qt::WindowDoesNotAcceptFocus);
        QVERIFY(MeetingDetectedPanel::shared()->panel()->flags() & Qt::WindowStaysOnTopHint);
        // Each panel is cut to its rounded corners, also after a resize.
        auto *pill = RecordingPillController::shared()->panel();
        // In the 440 x 64 pill, (1, 1) lies in the cut corner and (220, 32) is the centre. (32, 1)
        // is on the top edge where a corner of radius 32, half the height, has just ended, so the
        // mask may not cut further in than that.
        QVERIFY(!pill->mask().contains(QPoint(1, 1)));
        QVERIFY(pill->mask().contains(QPoint(220, 32)));
        QVERIFY(pill->mask().contains(QPoint(32, 1)));
        auto *popup = MeetingDetectedPanel::shared()->panel();
        popup->resize(380, 157);
        // At 380 x 157 the last pixel is (379, 156), so (378, 155) lies in the new bottom corner.
        // A mask left over from the height of 220 would still contain it, which is how a missed
        // update shows. (190, 155) checks that the middle of the bottom edge is kept.
        QVERIFY(!popup->mask().contains(QPoint(378, 155)));
        QVERIFY(popup->mask().contains(QPoint(190, 155)));
    }

    // The hidden panels' engines wait for the main window's first frame, at most the limit; a
    // panel shown before then starts its own engine at once.
    void panelEnginesStartAfterTheMainWindowsFirstFrame_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("first frame") << "frame";
        QTest::newRow("limit without a frame") << "limit";
        QTest::newRow("a panel shown first") << "show";
    }
    // Relies on init() not running the event loop: each row begins with only the main engine
    // running and then applies its one trigger.
    void panelEnginesStartAfterTheMainWindowsFirstFrame()
    {
        QFETCH(QString, trigger);
        const QStringList panels{"tray", "pill", "popup"};
        const auto running = [&](const QString &key) { return engineNamed(key)->isRunning(); };
        // Nothing has been processed since start(): only the main engine runs.
        QVERIFY(running("main"));
        for (const QString &key : panels)
            QVERIFY2(!running(key), qPrintable(key));

        if (trigger == "show") {
            RecordingPillController::shared()->panel()->show();
            // Checked without running the event loop, so show() itself has to start the engine.
            QVERIFY(running("pill"));
            QVERIFY(!running("tray"));
            QVERIFY(!running("popup"));
            QTRY_VERIFY(running("tray") && running("popup")); // the others still follow the frame
            return;
        }
        if (trigger == "limit") {
            // Stops 1 ms short of the limit and then reaches it exactly, which pins the limit from
            // both sides. The engines must already run when advance() returns, as nothing waits
            // here.
            m_clock.advance(HostShell::kPanelStartLimit - std::chrono::milliseconds(1));
            QVERIFY(!running("tray"));
            m_clock.advance(std::chrono::milliseconds(1));
            for (const QString &key : panels)
                QVERIFY2(running(key), qPrintable(key));
            return;
        }
        // Created before the event loop runs, so the first frame cannot pass unnoticed. The panels
        // are then polled, because they may start in a later turn of the loop than the signal.
        QSignalSpy frames(m_shell->mainWindow(), &QQuickWindow::frameSwapped);
        QVERIFY(frames.wait(5000));
        for (const QString &key : panels)
            QTRY_VERIFY2(running(key), qPrintable(key));
    }

    // An invalid QVariant under expected means a success that carries no value, while
    // kNotImplemented asks for a reply of another kind.
    void results_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("args");
        QTest::addColumn<QVariant>("expected");
        const QVariantMap ok{{"success", true}};
        // These are channels the host serves, so an unknown method must be answered as not
        // implemented and not as a missing handler; audioInterruptionIsNeverServed shows the other
        // case.
        for (auto [e, ch] : {std::pair{"main", "mirel/tray_native"}, {"tray", "mirel/tray_popover"},
                             {"main", "mirel/recording_pill_native"}, {"pill", "mirel/recording_pill"},
                             {"popup", "mirel/meeting_popup"}, {"main", "mirel/system_notifications"},
                             {"main", "mirel/meeting_detection"}, {"main", "mirel/audio_recording"}})
            QTest::addRow("unknown method on %s", ch) << e << ch << "bogus" << QVariant() << kNotImplemented;
        // Arguments of the wrong type still get a success; that the list is then ignored is
        // checked in trayStateIsKeptAndRelayed.
        QTest::newRow("pushState with a list") << "main" << "mirel/tray_native" << "pushState"
                                               << QVariant(QVariantList{qint64(1)}) << QVariant();
        QTest::newRow("requestPermission") << "main" << "mirel/system_notifications" << "requestPermission"
                                           << QVariant() << QVariant(QVariantMap{{"granted", true}});
        QTest::newRow("showMeetingDetected, no arguments") << "main" << "mirel/system_notifications"
                                                           << "showMeetingDetected" << QVariant() << QVariant(ok);
        QTest::newRow("showPreMeetingAlert, not a map") << "main" << "mirel/system_notifications"
                                                        << "showPreMeetingAlert" << QVariant(QString("x")) << QVariant(ok);
        QTest::newRow("dismissAll") << "main" << "mirel/system_notifications" << "dismissAll" << QVariant() << QVariant();
        QTest::newRow("startMonitoring") << "main" << "mirel/meeting_detection" << "startMonitoring" << QVariant() << QVariant(ok);
        QTest::newRow("stopMonitoring") << "main" << "mirel/meeting_detection" << "stopMonitoring" << QVariant() << QVariant(ok);
        // The refusal is part of the value: the reply itself is a success, and its map holds
        // success false and the message.
        QTest::newRow("startRecording without session") << "main" << "mirel/audio_recording" << "startRecording"
                                                        << QVariant(QVariantMap{{"sessionId", ""}})
                                                        << QVariant(QVariantMap{{"success", false}, {"message", "sessionId required"}});
        // Stopping while nothing is recorded counts as a success, so the logic may send it without
        // asking for the state first.
        QTest::newRow("stopRecording idle") << "main" << "mirel/audio_recording" << "stopRecording" << QVariant()
                                            << QVariant(QVariantMap{{"success", true}, {"message", "not recording"}});
        // The sessionId key has to be present with a null value; a map without the key would not
        // compare equal.
        QTest::newRow("getServiceState") << "main" << "mirel/audio_recording" << "getServiceState" << QVariant()
                                         << QVariant(QVariantMap{{"isRunning", false}, {"isPaused", false}, {"sessionId", QVariant()}});
        // The height is the string "180" and not a number; the call is still answered with a plain
        // success.
        QTest::newRow("reportHeight, not a number") << "popup" << "mirel/meeting_popup" << "reportHeight"
                                                    << QVariant(QVariantMap{{"height", "180"}}) << QVariant();
    }
    void results()
    {
        QFETCH(QString, engine);
        QFETCH(QString, channel);
        QFETCH(QString, method);
        QFETCH(QVariant, args);
        QFETCH(QVariant, expected);
        const Reply r = call(engine, channel, method, args);
        // The marker only selects the branch. Such a reply has no value worth comparing, so its
        // kind alone is checked.
        if (expected == kNotImplemented) {
            QCOMPARE(r.kind, Reply::Kind::NotImplemented);
        } else {
            QCOMPARE(r.kind, Reply::Kind::Success);
            QCOMPARE(r.value, expected);
        }
    }

    void trayStateIsKeptAndRelayed()
    {
        auto *tray = TrayPopoverController::shared();
        // A list is not a valid state: it must neither be stored nor reach the popover.
        call("main", "mirel/tray_native", "pushState", QVariantList{qint64(1)});
        QVERIFY(!tray->lastState());
        QCOMPARE(m_spy.on("mirel/tray_popover", "setState").size(), 0);
        const QVariantMap state{{"isRecording", true}, {"meetings", QVariantList{QVariantMap{{"id", "m1"}}}}};
        call("main", "mirel/tray_native", "pushState", state);
        QTRY_COMPARE(m_spy.on("mirel/tray_popover", "setState").size(), 1);
        QCOMPARE(m_spy.on("mirel/tray_popover", "setState")[0].arguments, QVariant(state));
        // On ready the host sends the state it kept once more, so a popover view that starts after
        // the push still gets it. That makes two messages from a single push.
        call("tray", "mirel/tray_popover", "ready");
        QTRY_COMPARE(m_spy.on("mirel/tray_popover", "setState").size(), 2);
    }

    // Only a boolean false inside a map keeps the popover open. The string "false" counts like a
    // missing key and closes it, while arguments that are not a map leave it as it is.
    void popoverActionRelaysThenClosesUnlessFalse_data()
    {
        QTest::addColumn<QVariant>("args");
        QTest::addColumn<bool>("hides");
        QTest::newRow("false keeps it open") << QVariant(QVariantMap{{"id", "x"}, {"closePopover", false}}) << false;
        QTest::newRow("true closes") << QVariant(QVariantMap{{"closePopover", true}}) << true;
        QTest::newRow("missing closes") << QVariant(QVariantMap{{"id", "x"}}) << true;
        QTest::newRow("not a boolean closes") << QVariant(QVariantMap{{"closePopover", "false"}}) << true;
        QTest::newRow("not a map: no hiding") << QVariant(QVariantList{}) << false;
    }
    void popoverActionRelaysThenClosesUnlessFalse()
    {
        QFETCH(QVariant, args);
        QFETCH(bool, hides);
        auto *tray = TrayPopoverController::shared();
        // The popover has to be open first, or the rows that expect it to close would pass without
        // any hiding.
        tray->showPopover();
        QVERIFY(tray->panel()->isVisible());
        call("tray", "mirel/tray_popover", "action", args);
        QTRY_COMPARE(m_spy.on("mirel/tray_native", "action").size(), 1);
        // The arguments are relayed whole, closePopover included, also when they are not a map.
        QCOMPARE(m_spy.on("mirel/tray_native", "action")[0].arguments, args);
        QCOMPARE(tray->panel()->isVisible(), !hides);
        // The explicit close must work in both situations: on a popover the action left open and
        // on one already hidden.
        call("main", "mirel/tray_native", "closePopover");
        QVERIFY(!tray->panel()->isVisible());
    }

    // An image becomes an 18 x 18 template icon; missing data or no image changes nothing.
    void statusItemIcon()
    {
        auto *tray = TrayPopoverController::shared();
        // The source is larger than 18 x 18 on purpose, so the size check below proves that the
        // host scales it.
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
        call("main", "mirel/tray_native", "setIcon", QVariantMap{{"bytes", png}});
        const QIcon set = tray->statusItem()->icon();
        // isMask() is Qt's mark for a template icon, which a platform may recolour to suit its
        // bar.
        QVERIFY(set.isMask());
        QCOMPARE(set.availableSizes().value(0), QSize(18, 18));
        call("main", "mirel/tray_native", "setIcon", QVariantMap{{"bytes", QByteArray("not an image")}});
        call("main", "mirel/tray_native", "setIcon", QVariantMap{});
        // Equal cache keys mean that the icon is still the same one, so neither the undecodable
        // bytes nor the empty map replaced it.
        QCOMPARE(tray->statusItem()->icon().cacheKey(), set.cacheKey());
    }

    // The tray shows no title beside the icon: the title is the tooltip's first line; a value that
    // is not a string clears only its own part.
    void titleAndTooltip_data()
    {
        // A flat list of method and value in turn. The order counts, since later rows set a part
        // and then clear it again.
        QTest::addColumn<QVariantList>("calls");   // pairs: method, value
        QTest::addColumn<QString>("shown");
        QTest::newRow("title only") << QVariantList{"setTitle", "00:12"} << "00:12";
        QTest::newRow("tooltip only") << QVariantList{"setTooltip", "Mirel"} << "Mirel";
        QTest::newRow("both") << QVariantList{"setTooltip", "Mirel", "setTitle", "00:12"} << "00:12\nMirel";
        QTest::newRow("title cleared by a number")
            << QVariantList{"setTooltip", "Mirel", "setTitle", "00:12", "setTitle", qint64(3)} << "Mirel";
        QTest::newRow("tooltip removed by null")
            << QVariantList{"setTooltip", "Mirel", "setTitle", "00:12", "setTooltip", QVariant()} << "00:12";
    }
    void titleAndTooltip()
    {
        QFETCH(QVariantList, calls);
        QFETCH(QString, shown);
        auto *tray = TrayPopoverController::shared();
        // Both parts are cleared first, so a title or tooltip set at start cannot mix into the
        // expected text.
        call("main", "mirel/tray_native", "setTitle", QVariantMap{{"title", QVariant()}});
        call("main", "mirel/tray_native", "setTooltip", QVariantMap{{"tooltip", QVariant()}});
        // Steps two at a time: for setTooltip, Mirel, setTitle, 00:12 it sends pair 0 and 1, then
        // pair 2 and 3, and the tooltip reads 00:12 above Mirel. The bound i + 1 keeps an unpaired
        // last entry from being read past the end.
        for (qsizetype i = 0; i + 1 < calls.size(); i += 2) {
            const QString method = calls[i].toString();
            const QString key = method == "setTitle" ? "title" : "tooltip";
            call("main", "mirel/tray_native", method, QVariantMap{{key, calls[i + 1]}});
        }
        QTRY_COMPARE(tray->statusItem()->toolTip(), shown);
    }

    // A click toggles the popover, placed under the item; without a tray the item keeps what it
    // is given but the popover cannot open.
    void statusItemClicksAndNoTray()
    {
        auto *tray = TrayPopoverController::shared();
        QVERIFY(m_statusItem->shown);
        // With this place the popover's top is 0 + 24 + 4 = 28 and its right edge meets the item's
        // at 500 + 24 = 524. At a width of 320 its left edge is therefore 204.
        m_statusItem->place = QRect(500, 0, 24, 24);
        m_statusItem->click();
        QVERIFY(tray->panel()->isVisible());
        QCOMPARE(tray->panel()->position().y(), 28);
        QCOMPARE(tray->panel()->position().x() + tray->panel()->width(), 524);
        m_statusItem->click();
        QVERIFY(!tray->panel()->isVisible());

        // Without a tray both ways of opening must fail, the click as well as the direct call.
        m_statusItem->available = false;
        m_statusItem->click();
        tray->showPopover();
        QVERIFY(!tray->panel()->isVisible());
        call("main", "mirel/tray_native", "setTooltip", QVariantMap{{"tooltip", "kept"}});
        QTRY_COMPARE(m_statusItem->toolTip(), QString("kept"));
    }

    // Losing the focus hides the popover; the click on the icon that took the focus (within the
    // debounce) does not reopen it, a later one does; a click while open hides it.
    void popoverHidesOnFocusLoss()
    {
        auto *tray = TrayPopoverController::shared();
        tray->showPopover();
        QVERIFY(tray->panel()->isVisible());
        // Called directly, so the test does not depend on the platform really moving the focus.
        tray->popoverFocusLost();
        QVERIFY(!tray->panel()->isVisible());
        // 100 ms after the loss the toggle is still swallowed. The next step makes it 350 ms, by
        // which time it must open again.
        m_clock.advance(std::chrono::milliseconds(100));
        tray->togglePopover();
        QVERIFY(!tray->panel()->isVisible());
        m_clock.advance(std::chrono::milliseconds(250));
        tray->togglePopover();
        QVERIFY(tray->panel()->isVisible());
        tray->togglePopover();
        QVERIFY(!tray->panel()->isVisible());
        tray->togglePopover();   // closed by a click, not by focus: no debounce
        QVERIFY(tray->panel()->isVisible());
        tray->hidePopover();
    }

    // The relayed map is built anew from the string key, so extra entries are dropped. An invalid
    // QVariant under relayed means that nothing may be sent at all.
    void pillActionKeepsOnlyStringKey_data()
    {
        QTest::addColumn<QVariant>("args");
        QTest::addColumn<QVariant>("relayed");
        QTest::newRow("string key") << QVariant(QVariantMap{{"key", "stop"}, {"extra", qint64(1)}})
                                    << QVariant(QVariantMap{{"key", "stop"}});
        QTest::newRow("numeric key") << QVariant(QVariantMap{{"key", qint64(3)}}) << QVariant();
        QTest::newRow("no key") << QVariant() << QVariant();
    }
    void pillActionKeepsOnlyStringKey()
    {
        QFETCH(QVariant, args);
        QFETCH(QVariant, relayed);
        call("pill", "mirel/recording_pill", "action", args);
        const auto actions = m_spy.on("mirel/recording_pill_native", "action");
        // Counted without polling, because call() has already run the event loop; this way the
        // rows that expect zero messages are checked too.
        QCOMPARE(actions.size(), relayed.isValid() ? 1 : 0);
        if (relayed.isValid())
            QCOMPARE(actions[0].arguments, relayed);
    }

    void pillFollowsWantedState()
    {
        auto *pill = RecordingPillController::shared();
        // A shown main window could occlude the pill, so it is hidden to leave only the wanted
        // state in play.
        m_shell->mainWindow()->hide();
        // Pushed before the pill is shown, so the host has a state to send again on show.
        call("main", "mirel/recording_pill_native", "pushState", QVariantMap{{"elapsed", qint64(5)}});
        call("main", "mirel/recording_pill_native", "show");
        QVERIFY(pill->isWanted());
        QVERIFY(pill->panel()->isVisible());
        QTRY_VERIFY(m_spy.on("mirel/recording_pill", "setState").size() >= 2); // on push and on show
        call("main", "mirel/recording_pill_native", "hide");
        QVERIFY(!pill->panel()->isVisible());
    }

    // Occluded exactly while the application is active and the main window shown and not
    // minimised; re-evaluated on each of those changes.
    void pillOcclusion()
    {
        auto *pill = RecordingPillController::shared();
        bool active = true;
        // Replaces the question of whether the application is active with a local variable, as the
        // real answer depends on the desktop the test runs on.
        pill->setApplicationActiveCheck([&active] { return active; });
        auto *window = m_shell->mainWindow();
        window->show();
        call("main", "mirel/recording_pill_native", "show");
        // Wanted and visible are separate: show is remembered although the pill stays hidden,
        // which lets it appear later without another call.
        QVERIFY(pill->isWanted());
        QVERIFY(!pill->panel()->isVisible());
        window->showMinimized();
        // Polled, because the change of the window's state may arrive through later events.
        QTRY_VERIFY(pill->panel()->isVisible());
        window->showNormal();
        QTRY_VERIFY(!pill->panel()->isVisible());
        active = false;
        // Changing the variable sends no signal, so the re-evaluation has to be asked for by hand.
        pill->updateVisibility();
        QVERIFY(pill->panel()->isVisible());
        active = true;
        pill->updateVisibility();
        QVERIFY(!pill->panel()->isVisible());
        window->hide();
        QTRY_VERIFY(pill->panel()->isVisible());
        call("main", "mirel/recording_pill_native", "hide");
        QVERIFY(!pill->panel()->isVisible());
        // The check refers to the local variable active, so it must be removed before this
        // function ends.
        pill->setApplicationActiveCheck({});
    }

    // A second `show` while the pill is up changes nothing and sends no state.
    void pillShowWhileVisibleSendsNoState()
    {
        auto *pill = RecordingPillController::shared();
        m_shell->mainWindow()->hide();
        call("main", "mirel/recording_pill_native", "pushState", QVariantMap{{"elapsed", qint64(5)}});
        call("main", "mirel/recording_pill_native", "show");
        QVERIFY(pill->panel()->isVisible());
        // One state comes from the push and one from the first show; this count is the baseline
        // for the second show.
        QTRY_COMPARE(m_spy.on("mirel/recording_pill", "setState").size(), 2);
        call("main", "mirel/recording_pill_native", "show");
        // Gives an unwanted state time to arrive. Without the pause the count could still be 2
        // merely because it was read too early.
        QTest::qWait(50);
        QCOMPARE(m_spy.on("mirel/recording_pill", "setState").size(), 2);
    }

    // The pill opens at its fallback place, a move is written to the host's settings file, and a
    // controller made afterwards (a new run) opens the pill where it was left.
    void pillPlaceSurvivesANewController()
    {
        // An earlier test may have left a place behind, and the fallback is only used when none is
        // stored.
        QFile::remove(PillPositionStore().filePath());
        m_shell->mainWindow()->hide();
        call("main", "mirel/recording_pill_native", "show");
        QWindow *panel = RecordingPillController::shared()->panel();
        QVERIFY(panel->isVisible());
        // Beside the docked column: 24 left of it, 120 above the bottom.
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect column = m_shell->mainWindow()->dockedFrame();
        QCOMPARE(column.right(), avail.right());
        // The gaps count from the panel's far edges, so its own size is subtracted as well: in an
        // available area 1080 high that starts at 0, the 64 high pill gets y = 1080 - 120 - 64 =
        // 896. y() + height() is used because QRect::bottom() is one less.
        QCOMPARE(panel->position(), QPoint(column.x() - 24 - panel->width(),
                                           avail.y() + avail.height() - 120 - panel->height()));
        panel->setPosition(40, 60);
        // Polled, since the write may follow the move with some delay.
        QTRY_COMPARE(PillPositionStore().read(), std::optional<QPointF>(QPointF(40, 60)));
        // Reads the file through a separate QSettings, which pins the INI format and the key as
        // well as the store's own reading.
        const QSettings file(PillPositionStore().filePath(), QSettings::IniFormat);
        QCOMPARE(file.value(PillPositionStore::kOriginX).toDouble(), 40.0);

        // Ends the first run and starts a second with a new shell, so the place can only come from
        // the settings file. The panel pointer belongs to the first run and is fetched again below
        // before it is used.
        cleanup();
        init();
        m_shell->mainWindow()->hide();
        call("main", "mirel/recording_pill_native", "show");
        panel = RecordingPillController::shared()->panel();
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->position(), QPoint(40, 60));
        // Removed so that the pill opens at its fallback place in later tests.
        QFile::remove(PillPositionStore().filePath());
    }

    void meetingDetectedState()
    {
        auto *panel = MeetingDetectedPanel::shared();
        call("main", "mirel/system_notifications", "showMeetingDetected",
             QVariantMap{{"bundleId", "us.zoom"}, {"appName", "Zoom"}});
        QTRY_COMPARE(m_spy.on("mirel/meeting_popup", "setState").size(), 1);
        // take() removes the icon from the map, so the rest can be compared as a whole while the
        // image is judged only by its size.
        QVariantMap state = m_spy.on("mirel/meeting_popup", "setState")[0].arguments.toMap();
        const QImage icon = QImage::fromData(state.take("iconPng").toByteArray(), "PNG");
        QCOMPARE(icon.size(), QSize(64, 64));
        // Only bundleId and appName were sent. The host adds the title, the button's label and its
        // visibility, and uses the app name as the big text.
        QCOMPARE(state, (QVariantMap{{"bundleId", "us.zoom"}, {"appName", "Zoom"}, {"title", "Meeting Detected"},
                                     {"subtitle", ""}, {"bigText", "Zoom"}, {"buttonLabel", "Record Audio"},
                                     {"showButton", true}}));
        // Shown once the view reports its height, 16 left of the docked column and 16 down.
        QVERIFY(!panel->panel()->isVisible());
        QCOMPARE(panel->panel()->height(), 220);
        call("popup", "mirel/meeting_popup", "reportHeight", QVariantMap{{"height", 157.0}});
        QVERIFY(panel->panel()->isVisible());
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect column = m_shell->mainWindow()->dockedFrame();
        // The panel is 380 wide, so its left edge is the column's left edge less 16 and 380; its
        // height is now the reported 157 and no longer 220.
        QCOMPARE(panel->panel()->geometry(), QRect(column.x() - 16 - 380, avail.y() + 16, 380, 157));
        // A detected meeting is sent again on ready, unlike the pre-meeting alert tested in
        // preMeetingState.
        call("popup", "mirel/meeting_popup", "ready");
        QTRY_COMPARE(m_spy.on("mirel/meeting_popup", "setState").size(), 2);

        call("popup", "mirel/meeting_popup", "action", QVariantMap{{"actionId", "TAKE_NOTES"}});
        QTRY_COMPARE(m_spy.on("mirel/system_notifications", "onNotificationAction").size(), 1);
        // The view sends only the action's id; the host adds the meeting it is showing. No
        // meetingLink key is present for a detected meeting.
        QCOMPARE(m_spy.on("mirel/system_notifications", "onNotificationAction")[0].arguments,
                 QVariant(QVariantMap{{"actionId", "TAKE_NOTES"}, {"bundleId", "us.zoom"}, {"appName", "Zoom"},
                                      {"meetingId", ""}}));
        QVERIFY(!panel->panel()->isVisible());
    }

    // The panel's and the notifications channel's lines go to the meeting-detection category.
    void detectionLogLines()
    {
        // Static because a message handler is a plain function pointer, so the lambda cannot
        // capture a local. It is cleared because a static list would keep lines from an earlier
        // run.
        static QStringList lines;
        lines.clear();
        // While this handler is installed, messages of other categories are dropped.
        const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &text) {
            if (QLatin1String(context.category) == QLatin1String("mirel.MeetingDetection"))
                lines << text;
        });
        call("main", "mirel/system_notifications", "showMeetingDetected",
             QVariantMap{{"bundleId", "us.zoom"}, {"appName", "Zoom"}});
        call("popup", "mirel/meeting_popup", "action", QVariantMap{{"actionId", "RECORD"}});
        call("main", "mirel/system_notifications", "showPreMeetingAlert", QVariantMap{{"meetingId", "m1"}});
        // Put back before the comparison, so that a failure reported there goes through the usual
        // handler.
        qInstallMessageHandler(previous);
        // The sequence counts as well as the text. The detected meeting has no id, so its dispatch
        // line ends after "meeting=".
        QCOMPARE(lines, (QStringList{"[Mirel] showMeetingDetected bundle=us.zoom name=Zoom",
                                     "[Mirel] dispatchAction id=RECORD bundle=us.zoom meeting=",
                                     "[Mirel] showPreMeetingAlert meeting=m1"}));
    }

    void preMeetingState()
    {
        auto *panel = MeetingDetectedPanel::shared();
        call("main", "mirel/system_notifications", "showPreMeetingAlert",
             QVariantMap{{"meetingId", "m1"}, {"meetingLink", "https://meet.example/x"}, {"title", "Standup"},
                         {"showButton", false}});
        // The alert starts from a default height of 150, where a detected meeting starts from 220.
        QCOMPARE(panel->panel()->height(), 150);
        QTRY_COMPARE(m_spy.on("mirel/meeting_popup", "setState").size(), 1);
        QVariantMap state = m_spy.on("mirel/meeting_popup", "setState")[0].arguments.toMap();
        const QImage icon = QImage::fromData(state.take("iconPng").toByteArray(), "PNG");
        QCOMPARE(icon.size(), QSize(64, 64));
        // The meeting's id and link are not part of what the view gets. The host keeps them and
        // adds them to the action below.
        QCOMPARE(state, (QVariantMap{{"bundleId", ""}, {"appName", ""}, {"title", "Standup"}, {"subtitle", ""},
                                     {"bigText", ""}, {"buttonLabel", ""}, {"showButton", false}}));
        call("popup", "mirel/meeting_popup", "ready"); // a pre-meeting state is not sent again
        QCOMPARE(m_spy.on("mirel/meeting_popup", "setState").size(), 1);

        // Heights may be fractions and end as whole pixels: 120.3 gives 120. The next report,
        // 120.2, gives 120 again and must not move the panel.
        call("popup", "mirel/meeting_popup", "reportHeight", QVariantMap{{"height", 120.3}});
        QCOMPARE(panel->panel()->height(), 120);
        const int top = panel->panel()->y();
        call("popup", "mirel/meeting_popup", "reportHeight", QVariantMap{{"height", 120.2}});
        QCOMPARE(panel->panel()->height(), 120);
        QCOMPARE(panel->panel()->y(), top);

        call("popup", "mirel/meeting_popup", "action", QVariantMap{{"actionId", "TAKE_NOTES"}});
        QTRY_COMPARE(m_spy.on("mirel/system_notifications", "onNotificationAction").size(), 1);
        // In an alert TAKE_NOTES is relayed as PRE_MEETING_TAKE_NOTES, so the logic can tell it
        // from the same button on a detected meeting, where the id passes unchanged.
        QCOMPARE(m_spy.on("mirel/system_notifications", "onNotificationAction")[0].arguments,
                 QVariant(QVariantMap{{"actionId", "PRE_MEETING_TAKE_NOTES"}, {"bundleId", ""}, {"appName", ""},
                                      {"meetingId", "m1"}, {"meetingLink", "https://meet.example/x"}}));
        // An action without arguments is still relayed, with UNKNOWN as its id.
        call("popup", "mirel/meeting_popup", "action");
        QTRY_COMPARE(m_spy.on("mirel/system_notifications", "onNotificationAction").size(), 2);
        QCOMPARE(m_spy.on("mirel/system_notifications", "onNotificationAction")[1].arguments.toMap()["actionId"],
                 QVariant("UNKNOWN"));
    }

    // The reported height keeps the panel at its corner beside the column, even when the window
    // reads back at (0, 0) as a window not yet placed by the window manager does.
    void reportedHeightKeepsTheCorner()
    {
        auto *panel = MeetingDetectedPanel::shared()->panel();
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        // Computed from the docked column and the screen, never read from the panel, whose own
        // position is falsified below.
        const QRect corner(m_shell->mainWindow()->dockedFrame().x() - 16 - 380, avail.y() + 16, 380, 157);
        // The alert comes first so that the panel has to grow from 150 to 220 when the detected
        // meeting replaces it.
        call("main", "mirel/system_notifications", "showPreMeetingAlert", QVariantMap{{"meetingId", "m1"}});
        call("main", "mirel/system_notifications", "showMeetingDetected", QVariantMap{{"appName", "A"}});
        QCOMPARE(panel->height(), 220);
        // Stands in for a window not yet placed. A host that worked from the position read back
        // would leave the panel at the screen's corner.
        panel->setPosition(0, 0);
        call("popup", "mirel/meeting_popup", "reportHeight", QVariantMap{{"height", 157.0}});
        QCOMPARE(panel->geometry(), corner);
        // The next state puts the default size back; the same height reported again applies.
        call("main", "mirel/system_notifications", "showMeetingDetected", QVariantMap{{"appName", "B"}});
        QCOMPARE(panel->height(), 220);
        // The value equals the last report, but the new state has set the height back to 220.
        // Skipping it as unchanged would leave the panel too tall.
        call("popup", "mirel/meeting_popup", "reportHeight", QVariantMap{{"height", 157.0}});
        QCOMPARE(panel->geometry(), corner);
    }

    // A hidden panel waits for its view's height, however long that takes: the 15 seconds count
    // from the show; one dismissed meanwhile stays hidden when the height comes.
    void hiddenPanelShowsWhenItsViewReports_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << "";
        QTest::newRow("dismissAll") << "dismissAll";
        QTest::newRow("the popup's dismiss") << "dismiss";
    }
    void hiddenPanelShowsWhenItsViewReports()
    {
        QFETCH(QString, meanwhile);
        auto *panel = MeetingDetectedPanel::shared()->panel();
        call("main", "mirel/system_notifications", "showMeetingDetected", QVariantMap{{"appName", "A"}});
        // 20 seconds is past the 15 second limit, so a countdown that began with the call and not
        // with the show would already have run out.
        m_clock.advance(std::chrono::seconds(20));
        QVERIFY(!panel->isVisible());
        if (meanwhile == "dismissAll")
            call("main", "mirel/system_notifications", "dismissAll");
        else if (meanwhile == "dismiss")
            call("popup", "mirel/meeting_popup", "dismiss");
        call("popup", "mirel/meeting_popup", "reportHeight", QVariantMap{{"height", 157.0}});
        // Only the row with no dismissal may show the panel; in the others a late height must not
        // bring back what was dismissed.
        QCOMPARE(panel->isVisible(), meanwhile.isEmpty());
        if (meanwhile.isEmpty()) {
            // 14 seconds after the show the panel is still up, and one more second reaches the
            // limit of 15.
            m_clock.advance(std::chrono::seconds(14));
            QVERIFY(panel->isVisible());
            m_clock.advance(std::chrono::seconds(1));
            QVERIFY(!panel->isVisible());
        }
    }

    void panelHidesFifteenSecondsAfterTheLastShow()
    {
        auto *panel = MeetingDetectedPanel::shared()->panel();
        call("main", "mirel/system_notifications", "showMeetingDetected", QVariantMap{{"appName", "A"}});
        call("popup", "mirel/meeting_popup", "reportHeight", QVariantMap{{"height", 157.0}});
        m_clock.advance(std::chrono::seconds(10));
        // Restarts the countdown at 10 seconds. The panel is already up, so it stays visible for
        // the new meeting without another height report.
        call("main", "mirel/system_notifications", "showMeetingDetected", QVariantMap{{"appName", "B"}});
        // Now 24 seconds after the first show but 14 after the second, so the panel is gone here
        // if the first countdown was not cancelled.
        m_clock.advance(std::chrono::seconds(14));
        QVERIFY(panel->isVisible());
        m_clock.advance(std::chrono::seconds(1));
        QVERIFY(!panel->isVisible());
    }

    // Closing hides the window; without a tray to bring it back it also asks to quit.
    void closingTheMainWindow_data()
    {
        QTest::addColumn<bool>("hasTray");
        QTest::newRow("with a tray: only hidden") << true;
        QTest::newRow("no tray: quit asked") << false;
    }
    void closingTheMainWindow()
    {
        QFETCH(bool, hasTray);
        auto *window = m_shell->mainWindow();
        // Makes the answer about the tray depend on the row and not on the desktop the test runs
        // on.
        window->setTrayCheck([hasTray] { return hasTray; });
        QSignalSpy quits(m_shell.get(), &HostShell::quitRequested);
        window->show();
        QVERIFY(window->isVisible());
        // close() may report either result, as long as the window is not visible afterwards.
        QVERIFY(!window->close() || !window->isVisible()); // the close is turned into a hide
        QVERIFY(!window->isVisible());
        QCOMPARE(quits.size(), hasTray ? 0 : 1);
        QVERIFY(m_shell->mainWindow());
        // Closing must leave the window object and the engines alive, since reopen() shows the
        // same window again.
        QCOMPARE(m_shell->engines().size(), 4);
        m_shell->reopen();
        QVERIFY(window->isVisible());
    }

    void audioInterruptionIsNeverServed()
    {
        int received = 0;
        // Listens on the logic side, where a call sent from the logic must not arrive; a message
        // that came back to its own side would be counted.
        m_shell->mainEngine()->messenger()->setHandler(Side::Logic, "mirel/audio_interruption",
                                                       [&](const MethodCall &, MethodResultPtr) { ++received; });
        const Reply r = call("main", "mirel/audio_interruption", "anything");
        // A missing handler means that nobody serves the channel at all, in contrast to the not
        // implemented reply of a served channel that does not know the method.
        QCOMPARE(r.kind, Reply::Kind::MissingHandler);
        QCOMPARE(received, 0);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included after it.
QTEST_MAIN(ChannelTableTest)
#include "test_channel_table.moc"
