// The real main window, offscreen, signed in against the fake service with its demo data: the
// dashboard's first build, its bar and analytics, the record item while a recording is paused,
// a deep link left at start-up, the start-up requests, the capture options sheet, "Capture live
// audio" on a sound server without a microphone, and the meetings tab current again when
// switched to.
#include "ground/analytics/app_analytics.h"
#include "presentation/navigation/global_members.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/navigation.h"
#include "data/datasource/local/recording_stores.h"
#include "engine/async.h"
#include "host/host_shell.h"
#include "main.h"
#include "presentation/dashboard/dashboard_controller.h"
#include "presentation/dashboard/dashboard_recording_glue.h"
#include "data/controllers/recording_slots.h"
#include "presentation/ui_kit/base_state.h"
#include "presentation/ui_kit/overlay_host.h"
#include "support/manual_clock.h"
#include "support/pulse_daemon.h"
#include "tools/fake_service/demo_routes.h"
#include "tools/fake_service/fake_service.h"
#include "support/signed_in_env.h"

#include <QQuickItem>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirel;
using namespace mirel::engine;
using Json = nlohmann::ordered_json;

namespace {

const char *const kMeetingId = "demo-meeting-1";

// One signed-in main window over the fake service.
struct Shell {
    EntryTable entries;
    test::ManualClock clock;
    std::unique_ptr<host::HostShell> shell;
    ManualAppLifecycleSource *lifecycle = nullptr;
    Engine *main = nullptr;

    explicit Shell(const std::optional<QString> &deepLinkMeetingId = std::nullopt)
    {
        registerAppEntries(entries);
        shell = std::make_unique<host::HostShell>(entries, clock);
        shell->start();
        main = shell->mainEngine();
        lifecycle = static_cast<ManualAppLifecycleSource *>(
            main->objects().put<AppLifecycleSource>(std::make_unique<ManualAppLifecycleSource>()));
        if (deepLinkMeetingId)
            GlobalMembers::of(*main).deepLinkMeetingId = deepLinkMeetingId;
    }

    AppRouter &router() { return AppRouter::of(*main); }
    QQuickItem *page() const
    {
        return main->rootObject() ? main->rootObject()->findChild<QQuickItem *>("dashboardPage") : nullptr;
    }
    // By object name, through the visual tree (Repeater and Loader items included).
    static QQuickItem *find(QQuickItem *from, const QString &name)
    {
        if (!from)
            return nullptr;
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems())
            if (QQuickItem *found = find(child, name))
                return found;
        return nullptr;
    }
    QQuickItem *item(const char *name) const { return find(page(), QString::fromLatin1(name)); }
    // How many visible items of the window show `text`.
    static int shownTexts(QQuickItem *from, const QString &text)
    {
        if (!from || !from->isVisible())
            return 0;
        int n = from->property("text").toString() == text ? 1 : 0;
        for (QQuickItem *child : from->childItems())
            n += shownTexts(child, text);
        return n;
    }
    int shownTexts(const QString &text) const { return shownTexts(page()->window()->contentItem(), text); }
    QQuickItem *recordItem(const char *name) const { return find(item("barItem_record"), QString::fromLatin1(name)); }
    DashboardController *dashboard() const
    {
        return page() ? qobject_cast<DashboardController *>(page()->property("viewModel").value<QObject *>()) : nullptr;
    }
    LocalAnalyticsSink &analytics() { return dynamic_cast<LocalAnalyticsSink &>(AppAnalytics::of(*main).sink()); }
    QStringList tabEvents()
    {
        QStringList out;
        for (const AnalyticsRecord &r : analytics().events("dashboard_tab_changed"))
            out << QString::fromStdString(r.parameters->value("tab", "")) + "/" + QString::fromStdString(r.parameters->value("platform", ""));
        return out;
    }
    void click(const char *name)
    {
        QQuickItem *target = item(name);
        QVERIFY2(target, name);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(target->window(), Qt::LeftButton, {}, centre.toPoint());
    }
    QString top() { return router().stack().last().screen; }
    // Until the page stack's transition has ended (clicks are not taken while it runs).
    bool settled() const
    {
        auto *stack = main->rootObject()->findChild<QQuickItem *>("pageStack");
        return stack && !stack->property("busy").toBool();
    }
};

} // namespace

class DashboardPageTest : public QObject {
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

    // First build on the meetings page with "calendar" highlighted; the bar switches pages and
    // reports each switch; the start-up report carries the time zone and the version; with no
    // push token nothing is registered; no QML warning along the way.
    void firstBuildBarAndStartUp()
    {
        m_service.clearRequests();
        Shell s;
        QTRY_VERIFY(s.dashboard());
        DashboardController *d = s.dashboard();
        QCOMPARE(d->selectedPageIndex(), 1);
        QCOMPARE(d->highlightedItem(), QString("calendar"));
        QCOMPARE(d->barItems(), QStringList({"calendar", "record", "chats"}));
        QVERIFY(s.item("meetingsPage")->isVisible());
        QVERIFY(!s.item("homeAppBar")->isVisible());
        QVERIFY(!d->chatModel());
        // Pages not shown yet are not made.
        QCOMPARE(d->shownPages(), (QVariantList{QVariant(1)}));
        for (const char *name : {"todayPage", "chatPage", "spacesPage"})
            QVERIFY2(!s.item(name)->property("item").value<QObject *>(), name);
        QVERIFY(s.item("meetingsPage")->property("item").value<QObject *>());

        s.click("barItem_chats");
        QCOMPARE(d->selectedPageIndex(), 2);
        QVERIFY(d->chatModel());
        QTRY_VERIFY(s.item("chatPage")->isVisible());
        QObject *chat = d->chatModel();
        s.click("barItem_calendar");
        QCOMPARE(d->selectedPageIndex(), 1);
        s.click("barItem_chats");
        QCOMPARE(d->chatModel(), chat);   // made once, kept
        QCOMPARE(d->shownPages(), (QVariantList{QVariant(1), QVariant(2)}));
        QCOMPARE(s.tabEvents(), QStringList({"chat/unknown", "meetings/unknown", "chat/unknown"}));

        QTRY_VERIFY(!m_service.requestsTo("PUT", "/authentication/update").isEmpty());
        const Json body = Json::parse(m_service.requestsTo("PUT", "/authentication/update").first().body.toStdString());
        QVERIFY(body["timezone"].is_number());
        QVERIFY(body["version"].is_string() && !body["version"].get<std::string>().empty());
        QVERIFY(m_service.requestsTo("POST", "/notifications/activate").isEmpty());
        // Without the developer switch the logo opens nothing.
        d->logoTapped();
        QTest::qWait(50);
        QCOMPARE(s.router().stack().size(), 1);
        const auto views = s.analytics().records();
        QVERIFY(std::any_of(views.begin(), views.end(), [](const AnalyticsRecord &r) {
            return r.type == AnalyticsRecord::Type::screenView && r.name == "DashboardScreen";
        }));
        QVERIFY2(s.main->qmlWarnings().isEmpty(), qPrintable(s.main->qmlWarnings().value(0).toString()));
    }

    // A deep link left for the dashboard: the loader shows until the meeting answers, the
    // meeting route opens once, and a later resume does not open it again.
    void deepLinkAtStartOpenedOnce()
    {
        m_service.clearRequests();
        Shell s(QString::fromLatin1(kMeetingId));
        QTRY_VERIFY(s.dashboard());
        QTRY_COMPARE(s.router().stack().size(), 2);
        QCOMPARE(s.router().stack().last().location, QString("/meetings/") + kMeetingId);
        QVERIFY(!GlobalMembers::of(*s.main).deepLinkMeetingId);
        QVERIFY(!s.dashboard()->loaderVisible());
        // The check's fetch, then the meeting page's own.
        QTRY_COMPARE(m_service.requestsTo("GET", QString("/meetings/") + kMeetingId).size(), 2);

        s.lifecycle->set(AppLifecycleState::inactive);
        s.lifecycle->set(AppLifecycleState::resumed);
        QTest::qWait(200);
        QCOMPARE(s.router().stack().size(), 2);
        QCOMPARE(m_service.requestsTo("GET", QString("/meetings/") + kMeetingId).size(), 2);
    }

    // "Capture live audio" where the sound server has no capture source: the sheet closes, the
    // recorder is refused once, the recording page goes and one microphone dialog explains it.
    void captureLiveAudioWithoutMicrophone()
    {
        test::PrivatePulseDaemon::Options options;
        options.sourceName.clear();   // only the output's monitor, which is no microphone
        test::PrivatePulseDaemon pulse(options);
        MIREL_START_PULSE_OR_SKIP(pulse);
        pulse.applyToProcess();
        qunsetenv("MIREL_RECORDER_INPUT");
        Shell s;
        QTRY_VERIFY(s.dashboard());
        s.click("barItem_record");
        QTRY_VERIFY(s.item("captureOption_0")->isVisible());
        s.click("captureOption_0");
        QVERIFY(!s.dashboard()->captureSheetOpen());
        const QString title = QStringLiteral("Microphone access required");
        QTRY_COMPARE(s.shownTexts(title), 1);
        // The recording page has gone and nothing asks again after it.
        QTRY_COMPARE(s.router().stack().size(), 1);
        QTRY_VERIFY(s.settled());
        QTest::qWait(300);
        QCOMPARE(s.shownTexts(title), 1);
        QVERIFY(!DashboardRecordingGlue::of(*s.main).controller());
        QCOMPARE(s.analytics().events("voice_recording_init_success").size(), 0);
        QVERIFY2(s.main->qmlWarnings().isEmpty(), qPrintable(s.main->qmlWarnings().value(0).toString()));
    }

    // The record item: the capture sheet with no recording (its title and four tiles; a
    // dismissal starts nothing; "Audio upload" closes it and opens its page); with a paused
    // recording a pill, and a tap opens the recording screen instead of the sheet.
    void recordItemAndCaptureSheet()
    {
        Shell s;
        QTRY_VERIFY(s.dashboard());
        DashboardController *d = s.dashboard();
        QVERIFY(s.recordItem("recordPlus")->isVisible());
        QVERIFY(!s.item("captureSheetTitle")); // the sheet's contents are made when it first opens
        s.click("barItem_record");
        QVERIFY(d->captureSheetOpen());
        QTRY_VERIFY(s.item("captureSheet")->isVisible());
        QCOMPARE(s.item("captureSheetTitle")->property("text").toString(), QString("Capture anything and get instant insight"));
        QStringList titles;
        for (const QVariant &tile : d->captureOptions())
            titles << tile.toMap().value("title").toString();
        QCOMPARE(titles, QStringList({"Capture live audio", "Paste a meeting link", "Audio upload", "Sync your calendar"}));
        d->dismissCaptureSheet();
        QCOMPARE(s.router().stack().size(), 1);
        QVERIFY(!DashboardRecordingGlue::of(*s.main).controller());

        s.click("barItem_record");
        QTRY_VERIFY(s.item("captureOption_2")->isVisible());
        s.click("captureOption_2");
        QVERIFY(!d->captureSheetOpen());
        // The upload dialog opens as a sheet over the window, no page pushed.
        QTRY_VERIFY(s.find(s.page()->window()->contentItem(), QStringLiteral("audioUploadDialog")) != nullptr);
        QCOMPARE(s.router().stack().size(), 1);
        QTest::keyClick(s.page()->window(), Qt::Key_Escape);
        QTRY_VERIFY(s.find(s.page()->window()->contentItem(), QStringLiteral("audioUploadDialog")) == nullptr);

        // A stored unfinished session, resumed paused: the pill shows, and the record item opens
        // the recording screen.
        auto &glue = DashboardRecordingGlue::of(*s.main);
        SessionMetadata stored(QStringLiteral("0000abcd11112222aa333333"), QStringLiteral("Stored"),
                               s.clock.now().addSecs(-600), 0, false, false);
        RecordingStores::of(*s.main).sessionMetadata().saveSession(stored);
        bool done = false;
        spawn([](DashboardRecordingGlue *g, SessionMetadata m, bool *flag) -> QCoro::Task<> {
            co_await g->resumeFromStoredSession(m);
            *flag = true;
        }(&glue, stored, &done), {});
        QTRY_VERIFY(done);
        QVERIFY(glue.controller() && glue.controller()->isPaused());
        QTRY_COMPARE(s.top(), QString("VoiceNoteScreen"));
        QTRY_VERIFY(s.find(s.page()->window()->contentItem(), QStringLiteral("recorderEndButton")) != nullptr);
        QVERIFY(s.router().pop());
        QTRY_VERIFY(!RecordingSlots::of(*s.main).isRecorderSheetVisible);
        QTRY_VERIFY(!s.recordItem("recordPlus")->isVisible());
        QVERIFY(s.recordItem("recordPill")->isVisible());
        QTRY_VERIFY(s.settled());
        s.click("barItem_record");
        QVERIFY(!d->captureSheetOpen());
        QTRY_COMPARE(s.top(), QString("VoiceNoteScreen"));
        // The next window starts without a stored session.
        RecordingStores::of(*s.main).sessionMetadata().clearAll();
        QVERIFY2(s.main->qmlWarnings().isEmpty(), qPrintable(s.main->qmlWarnings().value(0).toString()));
    }

    // The developer switch opens on Today with a leading "today" item; the logo's shortcut and
    // the back request that nothing takes.
    void developerSwitchAndBack()
    {
        qputenv("MIREL_DEVELOPER", "1");
        Shell s;
        QTRY_VERIFY(s.dashboard());
        DashboardController *d = s.dashboard();
        QCOMPARE(d->selectedPageIndex(), 0);
        QCOMPARE(d->barItems().first(), QString("today"));
        QTRY_VERIFY(s.item("homeAppBar")->isVisible());
        // The meetings page is made when first shown, and Today is kept meanwhile.
        QVERIFY(!s.item("meetingsPage")->property("item").value<QObject *>());
        s.click("barItem_calendar");
        QTRY_VERIFY(s.item("meetingsPage")->property("item").value<QObject *>());
        QVERIFY(s.item("meetingsPage")->isVisible());
        QObject *today = s.item("todayPage")->property("item").value<QObject *>();
        QVERIFY(today);
        s.click("barItem_today");
        QCOMPARE(s.item("todayPage")->property("item").value<QObject *>(), today);
        QTRY_VERIFY(s.item("homeAppBar")->isVisible());
        s.click("notificationsButton");
        QTRY_COMPARE(s.top(), QString("NotificationScreen"));
        QVERIFY(s.router().pop());
        QTRY_VERIFY(s.settled());
        s.click("dashboardLogo");
        QTRY_COMPARE(s.router().stack().size(), 2);
        d->backRequested();
        QCOMPARE(s.router().stack().size(), 1);
        d->backRequested();   // nothing to pop: the window hides, the dashboard stays
        QCOMPARE(s.router().stack().size(), 1);
        QTRY_VERIFY(!s.shell->mainWindow()->isVisible());
        d->openDeveloperLinks();
        QTRY_COMPARE(s.top(), QString("DeveloperLinksScreen"));
        QTest::qWait(100);
        qunsetenv("MIREL_DEVELOPER");
        QVERIFY2(s.main->qmlWarnings().isEmpty(), qPrintable(s.main->qmlWarnings().value(0).toString()));

    }

    // Back on the meetings tab after time on Today, the tab shows the meetings as they are now:
    // the live meeting that ended meanwhile is no longer LIVE, without a pull.
    void switchingToTheMeetingsTabShowsCurrentData()
    {
        qputenv("MIREL_DEVELOPER", "1");
        Shell s;
        QTRY_VERIFY(s.dashboard());
        QCOMPARE(s.dashboard()->selectedPageIndex(), 0);
        const auto meetingsLabels = [&] {
            QStringList out;
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                if (!item->isVisible())
                    return;
                if (item->objectName() == u"meetingsSectionLabel")
                    out << item->property("text").toString();
                for (QQuickItem *child : item->childItems())
                    walk(child);
            };
            walk(s.item("meetingsPage"));
            return out;
        };
        s.click("barItem_calendar");
        QTRY_VERIFY(meetingsLabels().contains("LIVE"));
        s.click("barItem_today");
        QTRY_VERIFY(s.item("todayPage")->isVisible());
        // The live meeting ends while Today is in front.
        m_service.on("GET", "/meetings/ongoing", fake::Answer::json(R"({"meetings":[]})"));
        const auto restore = qScopeGuard([this] {
            m_service.clearAnswers("GET", "/meetings/ongoing");
            qunsetenv("MIREL_DEVELOPER");
        });
        s.click("barItem_calendar");
        QTRY_VERIFY2(!meetingsLabels().contains("LIVE") && meetingsLabels().contains("UP NEXT"),
                     qPrintable(meetingsLabels().join(", ")));
        QVERIFY2(s.main->qmlWarnings().isEmpty(), qPrintable(s.main->qmlWarnings().value(0).toString()));
    }

    // Escape, typed at the window, leaves the newest layer: the capture sheet, a pushed page (by
    // the page's own back or a pop), the developer links page, a sheet with nothing recording;
    // on the bare dashboard it hides the window. The page in front holds the keyboard focus
    // after each change.
    void escapeLeavesTheNewestLayer()
    {
        qputenv("MIREL_DEVELOPER", "1");
        Shell s;
        QTRY_VERIFY(s.dashboard());
        DashboardController *d = s.dashboard();
        QQuickWindow *window = s.page()->window();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        const auto escape = [&] {
            QTRY_VERIFY(s.settled());
            QTest::keyClick(window, Qt::Key_Escape);
        };

        s.click("barItem_record");
        QVERIFY(d->captureSheetOpen());
        escape();
        QTRY_VERIFY(!d->captureSheetOpen());

        // A toast showing leaves Escape to the page.
        s.click("notificationsButton");
        QTRY_COMPARE(s.top(), QString("NotificationScreen"));
        OverlayOptions toast;
        toast.modal = false;
        OverlayHost::of(*s.main).insert(QStringLiteral("toast"), OverlayHost::frameUrl(QStringLiteral("ToastFrame.qml")),
                                        {{QStringLiteral("text"), QStringLiteral("Saved")}}, toast);
        escape();
        QTRY_COMPARE(s.router().stack().size(), 1);

        d->openDeveloperLinks();
        QTRY_COMPARE(s.top(), QString("DeveloperLinksScreen"));
        s.router().pushLocation(QStringLiteral("/spaces"));
        QTRY_COMPARE(s.top(), QString("SpacesScreen"));
        escape();
        QTRY_COMPARE(s.top(), QString("DeveloperLinksScreen"));
        escape();
        QTRY_COMPARE(s.router().stack().size(), 1);

        // A sheet with no recording behind it; the page under it does not move meanwhile.
        spawn(navigateToNewSessionScreen(s.router()), {});
        QTRY_VERIFY(s.router().openSheet().has_value());
        escape();
        QTRY_VERIFY(!s.router().openSheet().has_value());
        QCOMPARE(s.router().stack().size(), 1);

        escape();
        QTRY_VERIFY(!s.shell->mainWindow()->isVisible());
        qunsetenv("MIREL_DEVELOPER");
        QVERIFY2(s.main->qmlWarnings().isEmpty(), qPrintable(s.main->qmlWarnings().value(0).toString()));
    }
};

QTEST_MAIN(DashboardPageTest)
#include "test_dashboard_page.moc"
