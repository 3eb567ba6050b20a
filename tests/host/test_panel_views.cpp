// The host's windows with the app's own panel views, on a screen as wide as a desktop's: the main
// window's first frame is already docked, and the meeting panel's first show in a run is whole
// (its view built and laid out for the state, the window as tall as the card) and beside the
// docked column.
#include "host/host_shell.h"
#include "host/main_flutter_window.h"
#include "host/meeting_detected_panel.h"
#include "host/status_item.h"
#include "host/tray_popover_controller.h"
#include "support/fake_status_item.h"
#include "support/manual_clock.h"
#include "wiring/desktop/panels/panel_models.h"

#include "engine/method_channel.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QQuickItem>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <optional>

using namespace mirel;
using namespace mirel::engine;
using namespace mirel::host;

class PanelViewsTest : public QObject {
    Q_OBJECT
    EntryTable m_entries;
    test::ManualClock m_clock;
    QTemporaryDir m_config;
    std::unique_ptr<HostShell> m_shell;

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1920, 1080));
        // The main engine's logic stays out (it would place the window itself); the meeting
        // panel runs the app's own entry.
        for (const char *name : {"main", "trayPopoverMain", "recordingPillMain"})
            m_entries.add(name, [](Engine &) {});
        m_entries.add("meetingDetectedPopupMain", runMeetingDetectedPopupApp);
    }
    void init()
    {
        m_shell = std::make_unique<HostShell>(m_entries, m_clock, [](Engine &, QWindow *) {});
        m_shell->setStatusItemFactory([] { return std::make_unique<test::FakeStatusItem>(); });
    }
    void cleanup() { m_shell.reset(); }

    void mainWindowFirstShowsDocked()
    {
        m_shell->start();
        auto *window = m_shell->mainWindow();
        QVERIFY(window->isVisible());
        QCOMPARE(window->geometry(), QRect(1920 - 480, 0, 480, 1080));
        QCOMPARE(window->dockedFrame(), window->geometry());
        QCOMPARE(window->minimumSize(), QSize(480, 1080));
        QCOMPARE(window->maximumSize(), QSize(480, 1080));
    }

    // The tray menu's "Open Mirel" brings the main window back (a click on the icon is what
    // opens the popover), and leaves the popover closed.
    void trayMenuOpensTheMainWindow()
    {
        m_shell->start();
        auto *window = m_shell->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->hide();
        QVERIFY(!window->isVisible());
        auto *tray = TrayPopoverController::shared();
        QVERIFY(tray);
        QAction *open = nullptr;
        for (QAction *action : tray->statusItem()->contextMenu()->actions())
            if (action->text() == QLatin1String("Open Mirel"))
                open = action;
        QVERIFY(open);
        open->trigger();
        QVERIFY(window->isVisible());
        QTest::qWait(50);
        QVERIFY(!tray->panel() || !tray->panel()->isVisible());
    }

    void meetingPanelFirstShowsWhole()
    {
        m_shell->start();
        Engine *popup = MeetingDetectedPanel::shared()->popupEngine();
        QWindow *panel = MeetingDetectedPanel::shared()->panel();
        QVERIFY(!popup->isRunning()); // its first show in the run
        struct Seen {
            QRect geometry;
            bool rooted = false;
            qreal cardHeight = 0;
            QString bigText;
        };
        std::optional<Seen> seen;
        connect(panel, &QWindow::visibleChanged, this, [&](bool visible) {
            if (!visible || seen)
                return;
            seen = Seen{panel->geometry()};
            auto *root = qobject_cast<QQuickItem *>(popup->rootObject());
            if (!root)
                return;
            seen->rooted = true;
            auto *card = root->findChild<QQuickItem *>("card");
            auto *big = root->findChild<QQuickItem *>("bigText");
            auto *buttons = root->findChild<QQuickItem *>("buttons");
            QVERIFY(card && big && buttons);
            seen->cardHeight = card->height();
            seen->bigText = big->isVisible() ? big->property("text").toString() : QString();
            QVERIFY(buttons->isVisible());
        });

        MethodChannel notifications(m_shell->mainEngine()->messenger(), "mirel/system_notifications", Side::Logic);
        notifications.invokeMethod("showMeetingDetected", QVariantMap{{"bundleId", "us.zoom.xos"}, {"appName", "Zoom"}});
        QTRY_VERIFY(seen.has_value());
        QVERIFY2(seen->rooted, "shown before its view was built");
        QCOMPARE(seen->bigText, QStringLiteral("Zoom"));
        // The card of a detected meeting: title row, the name, the two buttons.
        QVERIFY2(std::abs(seen->cardHeight - (14 + 28 + 14 + 23.75 + 24 + 36.8 + 16)) < 0.6,
                 qPrintable(QString::number(seen->cardHeight)));
        QCOMPARE(seen->geometry.height(), qRound(seen->cardHeight));
        // Beside the docked column, not over its controls.
        const QRect column = m_shell->mainWindow()->dockedFrame();
        QCOMPARE(seen->geometry.topLeft(), QPoint(column.x() - 16 - 380, 16));
        QVERIFY(!seen->geometry.intersects(column));
        // Drawn, the buttons end inside the window, and no later report changes its size.
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        QTest::qWait(100);
        QCOMPARE(panel->geometry(), seen->geometry);
        auto *buttons = popup->rootObject()->findChild<QQuickItem *>("buttons");
        const qreal buttonsBottom = buttons->mapToScene(QPointF(0, buttons->height())).y();
        QVERIFY2(buttonsBottom > 100 && buttonsBottom <= panel->height(), qPrintable(QString::number(buttonsBottom)));
        QVERIFY(popup->qmlWarnings().isEmpty());
    }
};

QTEST_MAIN(PanelViewsTest)
#include "test_panel_views.moc"
