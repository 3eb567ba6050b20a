// The library's entries: the main window's size and place, and all four engines started by the
// real host shell, showing their QML without a warning.
#include "wiring/desktop/panels/panel_models.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/navigation.h"
#include "engine/async.h"
#include "wiring/startup/window_placement.h"
#include "host/host_shell.h"
#include "host/main_flutter_window.h"
#include "host/meeting_detected_panel.h"
#include "host/tray_popover_controller.h"
#include "main.h"
#include "support/kit_harness.h"
#include "support/manual_clock.h"
#include "support/small_disk.h"
#include "data/datasource/local/box/box_store.h"

#include <QFile>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirel;
using namespace mirel::engine;

namespace {
// Records the window calls in order.
struct FakeWindow final : WindowFacility {
    QStringList calls;
    void ensureInitialized() override { calls << "init"; }
    void setMinimumSize(QSizeF s) override { calls << QStringLiteral("min %1x%2").arg(s.width()).arg(s.height()); }
    void setMaximumSize(QSizeF s) override { calls << QStringLiteral("max %1x%2").arg(s.width()).arg(s.height()); }
    void setSize(QSizeF s) override { calls << QStringLiteral("size %1x%2").arg(s.width()).arg(s.height()); }
    void setPosition(QPointF p) override { calls << QStringLiteral("pos %1,%2").arg(p.x()).arg(p.y()); }
    void setResizable(bool r) override { calls << QStringLiteral("resizable %1").arg(r); }
    void show() override {}
    void hide() override {}
    void focus() override {}
    bool isVisible() const override { return true; }
    // A decorated window: the margins the window manager reports once it framed the window.
    QMarginsF margins;
    std::vector<std::function<void()>> frameWatchers;
    QMarginsF frameMargins() const override { return margins; }
    void watchFrame(std::function<void()> changed) override { frameWatchers.push_back(std::move(changed)); }
    void frame(QMarginsF now)
    {
        margins = now;
        for (const auto &w : frameWatchers)
            w();
    }
};
struct FakeScreen final : ScreenFacility {
    std::optional<DisplayInfo> display;
    std::vector<std::function<void()>> watchers;
    std::optional<DisplayInfo> primaryDisplay() const override { return display; }
    void watchVisibleArea(std::function<void()> changed) override { watchers.push_back(std::move(changed)); }
    void change(const DisplayInfo &now)
    {
        display = now;
        for (const auto &w : watchers)
            w();
    }
};
} // namespace

Q_DECLARE_METATYPE(std::optional<QSizeF>)
Q_DECLARE_METATYPE(std::optional<QPointF>)

class StartupTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    // The real start-up writes preferences, boxes and logs: keep them in a private home, signed in
    // for the run, with no session bus (so no keyring is touched).
    void initTestCase()
    {
        for (const char *var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(var, (m_home.path() + "/" + var).toUtf8());
        qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + m_home.path() + "/no-bus").toUtf8());
        qputenv("MIREL_API_ROOT", "http://127.0.0.1:9/");
        qputenv("MIREL_TOKEN_JSON", R"({"access_token":"t","access_token_expires_at":"2099-01-01T00:00:00"})");
        qputenv("MIREL_USER_JSON", R"({"email":"dana@demo.mirel.example"})");
    }

    void mainWindowPlacement_data()
    {
        QTest::addColumn<QSizeF>("full");
        QTest::addColumn<std::optional<QSizeF>>("visible");
        QTest::addColumn<std::optional<QPointF>>("origin");
        QTest::addColumn<QMarginsF>("frame");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("visible area at the origin")
            << QSizeF(1920, 1080) << std::optional(QSizeF(1920, 1050)) << std::optional(QPointF(0, 0)) << QMarginsF()
            << QStringList{"init", "min 480x1050", "max 480x1050", "size 480x1050", "pos 1440,0", "resizable 0"};
        QTest::newRow("visible area offset by a top bar and a second screen")
            << QSizeF(2560, 1440) << std::optional(QSizeF(2560, 1412)) << std::optional(QPointF(1920, 28)) << QMarginsF()
            << QStringList{"init", "min 480x1412", "max 480x1412", "size 480x1412", "pos 4000,28", "resizable 0"};
        QTest::newRow("no visible area reported: the full display")
            << QSizeF(1280, 800) << std::optional<QSizeF>() << std::optional<QPointF>() << QMarginsF()
            << QStringList{"init", "min 480x800", "max 480x800", "size 480x800", "pos 800,0", "resizable 0"};
        // The frame fills the area: the content keeps its width, loses the title bar's height,
        // and the frame's corner moves left by the borders.
        QTest::newRow("a title bar and borders under a top panel")
            << QSizeF(1920, 1080) << std::optional(QSizeF(1920, 1048)) << std::optional(QPointF(0, 32))
            << QMarginsF(1, 22, 1, 1)
            << QStringList{"init", "min 480x1025", "max 480x1025", "size 480x1025", "pos 1438,32", "resizable 0"};
    }
    void mainWindowPlacement()
    {
        QFETCH(QSizeF, full);
        QFETCH(std::optional<QSizeF>, visible);
        QFETCH(std::optional<QPointF>, origin);
        QFETCH(QMarginsF, frame);
        QFETCH(QStringList, calls);
        FakeWindow window;
        window.margins = frame;
        FakeScreen screen;
        screen.display = DisplayInfo{full, visible, origin};
        placeMainWindow(window, screen);
        QCOMPARE(window.calls, calls);
    }

    void noPrimaryDisplayChangesNothing()
    {
        FakeWindow window;
        FakeScreen screen;
        placeMainWindow(window, screen);
        QCOMPARE(window.calls, QStringList{"init"});
    }

    // A panel that docks after start-up (the work area set late) moves the column under it, and
    // the window manager's frame, known only once it framed the window, is fitted in the area;
    // once the window facility is gone the watch does nothing.
    void mainWindowFollowsTheVisibleArea()
    {
        auto window = std::make_shared<FakeWindow>();
        FakeScreen screen;
        screen.display = DisplayInfo{QSizeF(1920, 1080), QSizeF(1920, 1080), QPointF(0, 0)};
        placeMainWindow(*window, screen);
        keepMainWindowOnVisibleArea(window, screen);
        window->calls.clear();
        screen.change(DisplayInfo{QSizeF(1920, 1080), QSizeF(1920, 1048), QPointF(0, 32)});
        QCOMPARE(window->calls, (QStringList{"init", "min 480x1048", "max 480x1048", "size 480x1048", "pos 1440,32",
                                             "resizable 0"}));
        window->calls.clear();
        window->frame(QMarginsF(0, 20, 0, 0));
        QCOMPARE(window->calls, (QStringList{"init", "min 480x1028", "max 480x1028", "size 480x1028", "pos 1440,32",
                                             "resizable 0"}));
        window.reset();
        screen.change(DisplayInfo{QSizeF(1920, 1080), QSizeF(1920, 1080), QPointF(0, 0)});
    }

    void viewFollowsTheRouter();
    void startsWhateverTheStoreHolds_data();
    void startsWhateverTheStoreHolds();
    void accountPagesFromRoutes();
    void meetingPanelShowsStateAndRelays();

    void fourEnginesStartWithoutQmlWarnings()
    {
        EntryTable entries;
        registerAppEntries(entries);
        test::ManualClock clock;
        host::HostShell shell(entries, clock);
        shell.start();
        const auto engines = shell.engines();
        QCOMPARE(engines.size(), 4);
        // The main view is built at start; a panel's view, and the QML engine it needs, when the
        // panel is first shown (its logic runs from the main window's first frame). The root
        // fills the panel and follows its size.
        QTRY_VERIFY(engines[0]->rootObject());
        for (auto *e : engines.mid(1)) {
            QTRY_VERIFY(e->isRunning());
            QVERIFY2(!e->rootObject(), qPrintable(e->name()));
            QVERIFY2(!e->hasQmlEngine(), qPrintable(e->name()));
            e->view()->show();
            QTRY_VERIFY2(e->rootObject(), qPrintable(e->name()));
            auto *root = qobject_cast<QQuickItem *>(e->rootObject());
            QVERIFY(root);
            QCOMPARE(root->size(), QSizeF(e->view()->size()));
            e->view()->resize(e->view()->size() + QSize(10, 20));
            QTRY_COMPARE(root->size(), QSizeF(e->view()->size()));
            e->view()->hide();
        }
        for (auto *e : engines)
            QVERIFY2(e->qmlWarnings().isEmpty(), qPrintable(e->qmlWarnings().value(0).toString()));

        // The main window is a fixed column, its content 480 wide, its frame (this platform draws
        // one) filling the available area's height at its right edge.
        auto *window = shell.mainWindow();
        const QRect area = window->screen()->availableGeometry();
        QTRY_COMPARE(window->width(), 480);
        QTRY_COMPARE(window->frameGeometry().height(), area.height());
        QCOMPARE(window->frameGeometry().top(), area.top());
        QCOMPARE(window->frameGeometry().right(), area.right());
        QCOMPARE(window->minimumSize(), window->maximumSize());

        // The popover's logic reported ready and so receives the state pushed before it listened.
        MethodChannel native(shell.mainEngine()->messenger(), "mirel/tray_native", Side::Logic);
        // The dashboard's meetings page loads at start and the tray pushes its own state after
        // that load: the test's state goes last.
        QTest::qWait(1000);
        native.invokeMethod("pushState", QVariantMap{{"isAuthenticated", true}, {"appVersion", "9.9"}});
        auto *popover = host::TrayPopoverController::shared()->popoverEngine();
        auto *app = popover->objects().find<TrayPopoverModel>();
        QVERIFY(app);
        QTRY_COMPARE(app->versionText(), QString("v9.9"));
    }
};

// The page stack in the view follows the router: pushes, pops, a go, the sheet above it.
void StartupTest::viewFollowsTheRouter()
{
    EntryTable entries;
    registerAppEntries(entries);
    test::ManualClock clock;
    host::HostShell shell(entries, clock);
    shell.start();
    Engine *main = shell.mainEngine();
    QTRY_VERIFY(main->rootObject());
    auto *stack = main->rootObject()->findChild<QQuickItem *>("pageStack");
    auto *sheet = main->rootObject()->findChild<QQuickItem *>("sheetLayer");
    QVERIFY(stack && sheet);
    auto &router = AppRouter::of(*main);
    QTRY_COMPARE(stack->property("depth").toInt(), 1);
    QCOMPARE(router.stack().first().screen, QString("DashboardScreen"));

    router.pushLocation("/search");
    router.pushLocation("/meetings/m%2F1");
    QTRY_COMPARE(stack->property("depth").toInt(), 3);
    QVERIFY(router.pop());
    QTRY_COMPARE(stack->property("depth").toInt(), 2);
    router.go("/today");
    QTRY_COMPARE(stack->property("depth").toInt(), 1);
    router.go("/");
    QTRY_COMPARE(stack->property("depth").toInt(), 1);

    QVERIFY(!sheet->isVisible());
    spawn(navigateToNewSessionScreen(router), [](std::exception_ptr) {});
    QTRY_VERIFY(sheet->isVisible());
    QVERIFY(router.pop());
    QTRY_VERIFY(!sheet->isVisible());
    QVERIFY2(main->qmlWarnings().isEmpty(), qPrintable(main->qmlWarnings().value(0).toString()));
}

void StartupTest::startsWhateverTheStoreHolds_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("title");
    QTest::newRow("damaged store") << QStringLiteral("damaged") << QStringLiteral("Mirel started its recording data afresh");
    QTest::newRow("full data folder") << QStringLiteral("full") << QStringLiteral("Your disk is full");
}

// The store's file replaced by random bytes, or the data folder on a full disk: the window is
// placed, the root attached and the user told in a dialog, instead of a blank window forever.
void StartupTest::startsWhateverTheStoreHolds()
{
    QFETCH(QString, fault);
    QFETCH(QString, title);
    const QString data = box::BoxStore::defaultDirectory();
    QVERIFY(QDir().mkpath(data));
    std::unique_ptr<test::SmallDisk> disk;
    if (fault == QLatin1String("damaged")) {
        QFile store(QDir(data).filePath(QStringLiteral("boxes.sqlite")));
        QVERIFY(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray noise(16384, Qt::Uninitialized);
        QRandomGenerator generator(1);
        for (char &c : noise)
            c = char(generator.bounded(256));
        QCOMPARE(store.write(noise), noise.size());
    } else {
        disk = std::make_unique<test::SmallDisk>(256 * 1024, data);
        if (!disk->mounted)
            QSKIP("a tmpfs cannot be mounted here");
        QVERIFY(disk->fillUpTo(0));
    }

    EntryTable entries;
    registerAppEntries(entries);
    test::ManualClock clock;
    host::HostShell shell(entries, clock);
    shell.start();
    Engine *main = shell.mainEngine();
    QTRY_VERIFY(main->rootObject());
    auto *window = shell.mainWindow();
    QTRY_COMPARE(window->width(), 480);
    QQuickItem *dialogTitle = nullptr;
    QTRY_VERIFY((dialogTitle = test::findItem(window->contentItem(), QStringLiteral("alertDialogTitle"))));
    QCOMPARE(dialogTitle->property("text").toString(), title);
    if (fault == QLatin1String("damaged"))
        QCOMPARE(QDir(data).entryList({QStringLiteral("boxes-damaged-*.sqlite")}, QDir::Files).size(), 1);
    if (const QString shots = qEnvironmentVariable("MIREL_SHOT_DIR"); !shots.isEmpty()) {
        QTest::qWait(500);
        QVERIFY(window->grabWindow().save(shots + QStringLiteral("/start-%1-store.png").arg(fault)));
    }
    QVERIFY2(main->qmlWarnings().isEmpty(), qPrintable(main->qmlWarnings().value(0).toString()));
}

// The registration and code pages open from their routes, with view models built from the
// route's query.
void StartupTest::accountPagesFromRoutes()
{
    EntryTable entries;
    registerAppEntries(entries);
    test::ManualClock clock;
    host::HostShell shell(entries, clock);
    shell.start();
    Engine *main = shell.mainEngine();
    QTRY_VERIFY(main->rootObject());
    auto *root = qobject_cast<QQuickItem *>(main->rootObject());
    QVERIFY(root);
    auto &router = AppRouter::of(*main);

    router.pushLocation("/register");
    QTRY_VERIFY(test::findItem(root, "registrationPage"));
    QVERIFY(test::findItem(root, "registrationPage")->property("viewModel").value<QObject *>());

    router.pushLocation("/verify-otp?email=a%2Bb%40c.d&purpose=forgotPassword");
    QTRY_VERIFY(test::findItem(root, "otpVerificationPage"));
    auto *model = test::findItem(root, "otpVerificationPage")->property("viewModel").value<QObject *>();
    QVERIFY(model);
    QCOMPARE(model->property("email").toString(), QString("a+b@c.d"));
    QVERIFY(model->property("forgotPassword").toBool());
    QVERIFY2(main->qmlWarnings().isEmpty(), qPrintable(main->qmlWarnings().value(0).toString()));
}

// The meeting panel shows the relayed state (outside text as plain text) and its dismissal goes
// through the real relays.
void StartupTest::meetingPanelShowsStateAndRelays()
{
    EntryTable entries;
    registerAppEntries(entries);
    test::ManualClock clock;
    host::HostShell shell(entries, clock);
    shell.start();
    auto *popup = host::MeetingDetectedPanel::shared();
    // The panel's logic runs once the main window is up; its view waits until it is shown.
    QTRY_VERIFY(popup->popupEngine()->objects().find<MeetingDetectedModel>());
    QVERIFY(!popup->popupEngine()->rootObject());
    MethodChannel notifications(shell.mainEngine()->messenger(), "mirel/system_notifications", Side::Logic);
    notifications.invokeMethod("showMeetingDetected", QVariantMap{{"bundleId", "us.zoom.xos"}, {"appName", "Zoom <b>"}});
    QTRY_VERIFY(popup->panel()->isVisible());
    QVERIFY(popup->popupEngine()->rootObject());
    auto *card = popup->popupEngine()->objects().find<MeetingDetectedModel>();
    QVERIFY(card);
    QTRY_COMPARE(card->bigText(), QString("Zoom <b>"));
    QCOMPARE(card->titleText(), QString("Meeting Detected"));
    auto *text = popup->popupEngine()->rootObject()->findChild<QObject *>("bigText");
    QVERIFY(text);
    QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
    QTRY_COMPARE(text->property("text").toString(), QString("Zoom <b>"));
    QVERIFY2(popup->popupEngine()->qmlWarnings().isEmpty(),
             qPrintable(popup->popupEngine()->qmlWarnings().value(0).toString()));

    // A developer can look at the panel: MIREL_SHOT_DIR=<dir> saves it there.
    if (const QString shots = qEnvironmentVariable("MIREL_SHOT_DIR"); !shots.isEmpty()) {
        QTest::qWait(200);
        QVERIFY(popup->panel()->grabWindow().save(shots + "/meeting-popup.png"));
    }
    card->dismiss();
    QTRY_VERIFY(!popup->panel()->isVisible());
}

QTEST_MAIN(StartupTest)
#include "test_startup.moc"
