// The real main window, offscreen, signed in against the fake service with its demo data: the
// dashboard's first build, its bar and analytics, the record item while a recording is paused,
// a deep link left at start-up, the start-up requests, the capture options sheet, "Capture live
// audio" on a sound server without a microphone and with one that refuses the format, a session
// left by a killed run resumed at start (its timer, the tray while it is paused), a stop
// request from the tray while nothing records, and the meetings tab current again when switched
// to.
#include "ground/analytics/app_analytics.h"
#include "presentation/navigation/global_members.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/navigation.h"
#include "data/datasource/local/recording_stores.h"
#include "data/services/local_recording_archiver.h"
#include "data/utils/audio_file_controller.h"
#include "engine/async.h"
#include "host/tray_popover_controller.h"
#include "presentation/recording/recording_coordinator.h"
#include "wiring/desktop/panels/panel_models.h"
#include "host/host_shell.h"
#include "main.h"
#include "presentation/dashboard/dashboard_controller.h"
#include "presentation/dashboard/dashboard_recording_glue.h"
#include "data/controllers/recording_slots.h"
#include "presentation/ui_kit/base_state.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"
#include "presentation/ui_kit/overlay_host.h"
#include "support/fake_status_item.h"
#include "support/manual_clock.h"
#include "support/pulse_daemon.h"
#include "tools/fake_service/demo_routes.h"
#include "tools/fake_service/fake_service.h"
#include "support/signed_in_env.h"

#include <QDir>
#include <QQuickItem>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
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

    // `withTray`: a status item is there (offscreen there is no tray), so the popover shows.
    explicit Shell(const std::optional<QString> &deepLinkMeetingId = std::nullopt, bool withTray = false)
    {
        registerAppEntries(entries);
        shell = std::make_unique<host::HostShell>(entries, clock);
        if (withTray)
            shell->setStatusItemFactory([] {
                auto item = std::make_unique<test::FakeStatusItem>();
                item->place = QRect(1200, 0, 24, 24);
                return item;
            });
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
    // An item anywhere in the main window (pages above the dashboard included).
    QQuickItem *inWindow(const char *name) const
    {
        return page() ? find(page()->window()->contentItem(), QString::fromLatin1(name)) : nullptr;
    }
    void clickInWindow(const char *name)
    {
        QQuickItem *target = inWindow(name);
        QVERIFY2(target, name);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(target->window(), Qt::LeftButton, {}, centre.toPoint());
    }
    // The tray popover's view (its engine starts when it is first shown).
    static QQuickItem *popover()
    {
        auto *controller = host::TrayPopoverController::shared();
        controller->showPopover();
        engine::Engine *engine = controller->popoverEngine();
        return engine ? qobject_cast<QQuickItem *>(engine->rootObject()) : nullptr;
    }
    // Until the page stack's transition has ended (clicks are not taken while it runs).
    bool settled() const
    {
        auto *stack = main->rootObject()->findChild<QQuickItem *>("pageStack");
        return stack && !stack->property("busy").toBool();
    }
};

// A 16-bit mono WAV of one second at `rate`: the microphone of MIREL_RECORDER_INPUT.
void writeWav(const QString &path, int rate)
{
    const QByteArray data(rate * 2, '\0');
    QByteArray wav("RIFF");
    const auto le32 = [&wav](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
    const auto le16 = [&wav](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
    le32(36 + quint32(data.size()));
    wav += "WAVEfmt ";
    le32(16);
    le16(1);
    le16(1);
    le32(quint32(rate));
    le32(quint32(rate * 2));
    le16(2);
    le16(16);
    wav += "data";
    le32(quint32(data.size()));
    wav += data;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(wav), wav.size());
}

// What a killed run leaves of a recording: its record (with the elapsed seconds stored at its
// last chunk), the partial archive of its chunks and the capture tail after them. Removed again
// when the case ends.
struct KilledSession {
    QString sid;
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);

    KilledSession(const QString &id, qint64 archivedBytes, qint64 tailBytes, qint64 storedSeconds) : sid(id)
    {
        RecordingContext context;
        context.documentsRoot = documents;
        LocalRecordingArchiver archiver(context);
        QDir().mkpath(QFileInfo(archiver.partialPath(sid)).path());
        QString error;
        if (!LocalRecordingArchiver::appendTo(archiver.partialPath(sid), QByteArray(archivedBytes, '\x03'), {}, &error))
            qFatal("partial not written: %s", qPrintable(error));
        AudioFileController files(documents, {});
        QDir().mkpath(files.getLocalPath(sid));
        files.resetTail(sid, 1'700'000'000'000, QByteArray(tailBytes, '\x04'));
        storedSession = SessionMetadata(sid, QStringLiteral("Killed"), QDateTime::currentDateTimeUtc().addSecs(-600), 4,
                                        false, false, 4, storedSeconds);
    }
    ~KilledSession()
    {
        RecordingContext context;
        context.documentsRoot = documents;
        QFile::remove(LocalRecordingArchiver(context).partialPath(sid));
        QDir(AudioFileController(documents, {}).getLocalPath(sid)).removeRecursively();
    }
    SessionMetadata storedSession;

    // Stored through a window of its own (the stores are opened by an engine), so that the next
    // window finds it at start.
    void store() const
    {
        Shell first;
        QTRY_VERIFY(first.dashboard());
        RecordingStores::of(*first.main).sessionMetadata().saveSession(storedSession);
    }
};

// The large timer of the recording screen as it reads ("HH : MM : SS").
QString timerShown(QQuickItem *timer)
{
    QString out;
    for (QQuickItem *part : timer->childItems())
        out += part->property("text").toString();
    return out;
}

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
        // Each item shows its label, the record logo's "record" too, on one line under the icons.
        QTRY_VERIFY(s.item("barLabel_record") && s.item("barLabel_record")->isVisible());
        const qreal labelTop = s.item("barLabel_record")->mapToScene(QPointF(0, 0)).y();
        for (const char *name : {"calendar", "record", "chats"}) {
            QQuickItem *label = s.item(QByteArray("barLabel_").append(name).constData());
            QVERIFY2(label && label->isVisible(), name);
            QCOMPARE(label->property("text").toString(), QString::fromLatin1(name));
            QCOMPARE(label->mapToScene(QPointF(0, 0)).y(), labelTop);
        }
        QQuickItem *logo = s.recordItem("recordLogo");
        QCOMPARE(logo->mapToScene(QPointF(0, logo->height())).y(), labelTop - 4);
        QVERIFY(logo->mapToScene(QPointF(0, 0)).y() >= s.item("bottomBar")->mapToScene(QPointF(0, 1)).y());
        // A snack bar stands on the bottom bar, leaving its items clear.
        showSnackBarInfo(*s.main, QStringLiteral("No internet, mirels are on standby. Try again."));
        QQuickItem *window = s.page()->window()->contentItem();
        QTRY_VERIFY(s.find(window, QStringLiteral("messengerSnackBar")));
        QQuickItem *snack = s.find(window, QStringLiteral("messengerSnackBar"));
        QTRY_COMPARE(snack->mapToScene(QPointF(0, snack->height())).y(), s.item("bottomBar")->mapToScene(QPointF(0, 0)).y());
        if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty())
            s.page()->window()->grabWindow().save(grab + "/dashboard_snack_bar.png");
        SnackBarMessenger::of(*s.main).clear();
        QTRY_VERIFY(!s.find(window, QStringLiteral("messengerSnackBar")));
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
        // Over the chat it stands on the input pill, leaving the send button clear.
        QTRY_VERIFY(s.find(window, QStringLiteral("chatInputBox")));
        showSnackBarInfo(*s.main, QStringLiteral("No internet, mirels are on standby. Try again."));
        QQuickItem *pill = s.find(window, QStringLiteral("chatInputBox"));
        const auto snackFoot = [&] { // the bar goes after 2 s: read it afresh each time
            QQuickItem *bar = s.find(window, QStringLiteral("messengerSnackBar"));
            return bar ? bar->mapToScene(QPointF(0, bar->height())).y() : -1.0;
        };
        QTRY_COMPARE(snackFoot(), pill->mapToScene(QPointF(0, 0)).y());
        if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty())
            s.page()->window()->grabWindow().save(grab + "/dashboard_chat_snack_bar.png");
        SnackBarMessenger::of(*s.main).clear();
        QTRY_VERIFY(!s.find(window, QStringLiteral("messengerSnackBar")));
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

    // A microphone that refuses the format: the recording screen says the recording could not
    // start and why (the recorder's words), at 00 : 00 : 00, and its button tries again, which
    // records once the microphone takes the format.
    void failedStartSaysWhyAndTriesAgain()
    {
        QTemporaryDir dir;
        const QString wav = dir.filePath(QStringLiteral("mic.wav"));
        writeWav(wav, 16000);
        // Read when the engine's recording parts are first made.
        qputenv("MIREL_RECORDER_INPUT", ("wav:" + wav).toUtf8());
        auto unset = qScopeGuard([] { qunsetenv("MIREL_RECORDER_INPUT"); });
        Shell s;
        QTRY_VERIFY(s.dashboard());
        s.click("barItem_record");
        QTRY_VERIFY(s.item("captureOption_0")->isVisible());
        s.click("captureOption_0");
        QTRY_COMPARE(s.top(), QString("VoiceNoteScreen"));
        QTRY_VERIFY(s.inWindow("statusText"));
        QTRY_COMPARE(s.inWindow("statusText")->property("text").toString(), QString("Recording could not start"));
        QQuickItem *reason = s.inWindow("startErrorText");
        QVERIFY(reason->isVisible());
        QVERIFY2(reason->property("text").toString().contains("must hold 16-bit PCM at 24000 Hz"),
                 qPrintable(reason->property("text").toString()));
        const auto label = [&] {
            for (QQuickItem *child : s.inWindow("pauseResume")->childItems())
                if (child->property("text").isValid())
                    return child->property("text").toString();
            return QString();
        };
        QCOMPARE(label(), QString("Try again"));
        QCOMPARE(timerShown(s.inWindow("largeTimer")), QString("00 : 00 : 00"));
        auto &glue = DashboardRecordingGlue::of(*s.main);
        QVERIFY(glue.controller() && !glue.controller()->isRecording());

        writeWav(wav, 24000);
        QTRY_VERIFY(s.settled());
        s.clickInWindow("pauseResume");
        QTRY_COMPARE(s.inWindow("statusText")->property("text").toString(), QString("Audio recording..."));
        QVERIFY(!s.inWindow("startErrorText")->isVisible());
        QCOMPARE(label(), QString("Pause"));
        QVERIFY(glue.controller()->isRecording() && !glue.controller()->isPaused());
        // The next window starts without this session.
        const QString sid = glue.controller()->sessionId().value_or(QString());
        RecordingStores::of(*s.main).sessionMetadata().clearAll();
        QDir(AudioFileController(RecordingContext::of(*s.main).documentsRoot, {}).getLocalPath(sid)).removeRecursively();
        QVERIFY2(s.main->qmlWarnings().isEmpty(), qPrintable(s.main->qmlWarnings().value(0).toString()));
    }

    // A session a killed run left: resumed paused at start, its timer shows the audio kept
    // (four chunks and 3.55 s of tail: 77 s), not the seconds stored at its last chunk (65).
    void killedSessionTimerCountsTheAudioKept()
    {
        KilledSession killed(QStringLiteral("0000abcd11112222aa555555"), 4 * 882000, 170400, 65);
        killed.store();
        Shell s;
        QTRY_VERIFY(s.dashboard());
        QTRY_COMPARE(s.top(), QString("VoiceNoteScreen"));
        QTRY_VERIFY(s.inWindow("largeTimer"));
        QTRY_COMPARE(timerShown(s.inWindow("largeTimer")), QString("00 : 01 : 17"));
        RecordingStores::of(*s.main).sessionMetadata().clearAll();
        QVERIFY2(s.main->qmlWarnings().isEmpty(), qPrintable(s.main->qmlWarnings().value(0).toString()));
    }

    // A session resumed paused at start records nothing yet: the tray popover offers "Start
    // recording", the coordinator does not count it as recording (meeting detection listens on)
    // and stays so; once the recording screen resumes it, the popover shows it recording.
    void resumedSessionLeavesTheTrayIdleUntilItRecords()
    {
        QTemporaryDir dir;
        const QString wav = dir.filePath(QStringLiteral("mic.wav"));
        writeWav(wav, 24000);
        KilledSession killed(QStringLiteral("0000abcd11112222aa666666"), 882000, 4800, 18);
        killed.store();
        qputenv("MIREL_RECORDER_INPUT", ("wav:" + wav).toUtf8());
        auto unset = qScopeGuard([] { qunsetenv("MIREL_RECORDER_INPUT"); });
        Shell s(std::nullopt, true);
        QTRY_VERIFY(s.dashboard());
        QTRY_COMPARE(s.top(), QString("VoiceNoteScreen"));
        auto &glue = DashboardRecordingGlue::of(*s.main);
        QTRY_VERIFY(glue.controller() && glue.controller()->isPaused());
        QQuickItem *popover = nullptr;
        QTRY_VERIFY((popover = Shell::popover()) != nullptr);
        QTRY_VERIFY(Shell::find(popover, "startRecording") && Shell::find(popover, "startRecording")->isVisible());
        QTest::qWait(500); // whatever the restore reported has reached the popover by now
        QVERIFY(Shell::find(popover, "startRecording")->isVisible());
        QVERIFY(!Shell::find(popover, "recordingBox")->isVisible());
        QVERIFY(!RecordingCoordinator::instance(*s.main).isRecordingActive());
        host::TrayPopoverController::shared()->hidePopover();

        QTRY_VERIFY(s.settled());
        s.clickInWindow("pauseResume");
        QTRY_VERIFY(glue.controller()->isRecording() && !glue.controller()->isPaused());
        QVERIFY(RecordingCoordinator::instance(*s.main).isRecordingActive());
        QTRY_VERIFY(Shell::find(popover, "recordingBox")->isVisible());
        QCOMPARE(Shell::find(popover, "recordingState")->property("text").toString(), QString("Recording"));
        QVERIFY(!Shell::find(popover, "startRecording")->isVisible());
        RecordingStores::of(*s.main).sessionMetadata().clearAll();
        QVERIFY2(s.main->qmlWarnings().isEmpty(), qPrintable(s.main->qmlWarnings().value(0).toString()));
    }

    // "stop_recording" from the tray popover while nothing records (a popover left showing a
    // recording that ended) opens the capture options, as the record item does, and leaves no
    // pending end behind for the recording started there.
    void stopRequestWithNothingRecordingOpensCaptureOptions()
    {
        Shell s(std::nullopt, true);
        QTRY_VERIFY(s.dashboard());
        QTRY_VERIFY(s.settled());
        QVERIFY(!s.dashboard()->captureSheetOpen());
        // The tray service is up once it has pushed its first state.
        QTRY_VERIFY(host::TrayPopoverController::shared()->lastState().has_value());
        QTRY_VERIFY(Shell::popover() != nullptr);
        auto *popover = host::TrayPopoverController::shared()->popoverEngine()->objects().find<TrayPopoverModel>();
        QVERIFY(popover);
        popover->sendAction(QStringLiteral("stop_recording"));
        QTRY_VERIFY(s.dashboard()->captureSheetOpen());
        QTRY_VERIFY(s.item("captureSheet") && s.item("captureSheet")->isVisible());
        QVERIFY(!RecordingCoordinator::instance(*s.main).pendingEndSession());
        QCOMPARE(s.router().stack().size(), 1);
        QVERIFY(!DashboardRecordingGlue::of(*s.main).controller());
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
