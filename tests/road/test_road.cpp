// The road test: the real app in this process (the host shell, its main engine, router, page
// table and views, offscreen), signed in against the fake service with the demo data and the
// developer switch, as ./scripts/demo.sh runs it. Starting at the dashboard it clicks, with real
// mouse events, every control the view tree shows there (tabs, bar, app bar, cards and their
// actions), and what those reveal (sheets, menus, dialogs, another tab: their buttons and
// items), every link of the developer links page and every action of the tray popover. Each
// click must change something (a page, a sheet, an overlay, a popup, a tab, the window, a request
// to the service, an address opened, a notification, the clipboard, or at least the drawn view);
// then the walk leaves by the control's own back, close or cancel control, else Escape, and the
// dashboard must be back (only "/" on the stack, nothing over it) and a tab switch must answer.
// A QML warning in any engine fails the step it came in.
//
// Controls are found by walking the item tree (road_walker.h), not from a list: a new control
// joins the walk by being clickable. Rows of a list stand for their list (the first row is
// walked). The walk is printed at the end: entry point -> what changed -> how it was left.
// MIREL_ROAD_TRACE=1 also prints each step as it happens.
#include "engine/engine.h"
#include "engine/facilities/link_facility.h"
#include "engine/facilities/window_facility.h"
#include "host/host_shell.h"
#include "host/memory_trim.h"
#include "host/panels.h"
#include "host/tray_popover_controller.h"
#include "main.h"
#include "presentation/dashboard/dashboard_controller.h"
#include "presentation/navigation/app_router.h"
#include "presentation/ui_kit/base_state.h"
#include "presentation/ui_kit/overlay_host.h"
#include "road/object_census.h"
#include "road/road_walker.h"
#include "support/fake_feedback.h"
#include "support/fake_status_item.h"
#include "support/fake_url_facility.h"
#include "support/heap_in_use.h"
#include "support/recording_notification_facility.h"
#include "support/signed_in_env.h"
#include "tools/fake_service/audio_upload_routes.h"
#include "tools/fake_service/demo_routes.h"
#include "tools/fake_service/fake_service.h"
#include "tools/fake_service/log_storage_routes.h"
#include "tools/fake_service/upload_socket.h"

#include <algorithm>
#include <array>

#include <QAbstractAnimation>
#include <QClipboard>
#include <QDir>
#include <QMap>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

using namespace mirel;
using road::Control;
using road::Gesture;

namespace {

// Controls the walk does not click, each with its reason.
struct Skip {
    const char *control; // a part of the control's label
    const char *reason;
};
const Skip kSkipped[] = {
    {"Quit Mirel Listener", "quits the app"},
    // Drawn tappable with nothing typed, when sending does nothing (dimmed to 40 %).
    {"chatSendButton", "with nothing typed the send button is dimmed and sending does nothing"},
};

// Faults the walk finds that are known and wait for their fix: the step is printed as "known"
// and does not fail the test. Each names the control (a part of the last label of its entry
// point) and the fault. An entry whose fault is gone should leave this list.
struct Known {
    const char *control;
    const char *fault;
};
// None is known now; add `{"control", "fault"}` rows (and grow the size) while a fault waits.
constexpr std::array<Known, 0> kKnown{};

// What an earlier step may leave on a tab that hides a later step's control, and the clicks that
// put the tab back as the app starts it (each an item's name, clicked at its centre). Used only
// when a control the walk looks for does not show.
struct PutBack {
    std::array<const char *, 2> clicks; // the second may be null
    const char *what;
};
const PutBack kPutBack[] = {
    // A day picked in the calendar filters the meetings until its chip clears it.
    {{"resetChip"}, "the day filter cleared"},
    // The chat tab keeps the conversation last opened; a new chat shows the prompts again.
    {{"chatMenuButton", "chatNewChat"}, "a new chat started"},
};

// How deep the walk goes into what clicks reveal without leaving the dashboard: an entry point
// is reached through at most kMaxDepth - 1 clicks (a tab, then a card's menu: the menu's items
// are walked, what they open is left at once).
constexpr int kMaxDepth = 3;

// The app as ./scripts/demo.sh starts it, with test stand-ins for what leaves the machine
// (addresses opened in the browser, desktop notifications, the sound settings, the tray icon).
struct App {
    engine::EntryTable entries;
    SystemClock clock;
    std::shared_ptr<test::FakeUrlFacility> urls = std::make_shared<test::FakeUrlFacility>();
    std::shared_ptr<test::RecordingNotificationFacility> notifications =
        std::make_shared<test::RecordingNotificationFacility>();
    test::FakeStatusItem *statusItem = nullptr;
    test::FakeMicrophoneSettings *microphoneSettings = nullptr;
    // Every overlay the main engine put up (its kind and what it showed), in order.
    QList<QPair<QString, QVariantMap>> overlaysShown;
    std::unique_ptr<host::HostShell> shell;
    engine::Engine *main = nullptr;

    App()
    {
        registerAppEntries(entries);
        auto facilities = [urls = urls, notes = notifications](engine::Engine &engine, QWindow *window) {
            engine.objects().put(std::make_unique<engine::PlatformFacilities>(engine::PlatformFacilities{
                engine::makeQtWindowFacility(window), engine::makeQtScreenFacility(),
                std::make_shared<engine::LinkFacility>(), urls, notes}));
        };
        shell = std::make_unique<host::HostShell>(entries, clock, facilities);
        shell->setStatusItemFactory([this] {
            auto item = std::make_unique<test::FakeStatusItem>();
            statusItem = item.get();
            return item;
        });
        shell->start();
        main = shell->mainEngine();
        main->objects().put<AppLifecycleSource>(std::make_unique<ManualAppLifecycleSource>());
        main->objects().put<NotificationSound>(std::make_unique<test::CountingNotificationSound>());
        microphoneSettings = static_cast<test::FakeMicrophoneSettings *>(
            main->objects().put<MicrophoneSettingsOpener>(std::make_unique<test::FakeMicrophoneSettings>()));
        QObject::connect(&OverlayHost::of(*main), &OverlayHost::entryInserted, &OverlayHost::of(*main),
                         [this](OverlayEntry *entry) { overlaysShown << qMakePair(entry->kind(), entry->properties()); });
    }
    // Replies still in flight land before the engines go.
    ~App() { QTest::qWait(300); }

    QQuickWindow *window() const { return shell->mainWindow(); }
    AppRouter &router() const { return AppRouter::of(*main); }
    QQuickItem *dashboardPage() const { return road::findNamed(window()->contentItem(), QStringLiteral("dashboardPage")); }
    DashboardController *dashboard() const
    {
        QQuickItem *page = dashboardPage();
        return page ? qobject_cast<DashboardController *>(page->property("viewModel").value<QObject *>()) : nullptr;
    }
    QQuickItem *pageStack() const { return road::findNamed(window()->contentItem(), QStringLiteral("pageStack")); }
    QQuickWindow *popover() const
    {
        auto *tray = host::TrayPopoverController::shared();
        return tray ? tray->panel() : nullptr;
    }
    // Every QML warning of the four engines so far.
    QStringList warnings() const
    {
        QStringList out;
        for (engine::Engine *engine : shell->engines())
            for (const QQmlError &warning : engine->qmlWarnings())
                out << engine->name() + QStringLiteral(": ") + warning.toString();
        return out;
    }
};

// The demo service on a thread of its own, as a remote service would be: the media backend
// opens a recording's address synchronously on the GUI thread. Its request log is read on its
// thread.
class DemoService {
public:
    DemoService()
    {
        m_anchor = new QObject; // deleted on its thread when the thread ends
        m_anchor->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_anchor, &QObject::deleteLater);
        m_thread.start();
        onThread([this] {
            m_service = std::make_unique<fake::FakeService>();
            if (!m_service->start())
                return;
            fake::LogStorageRoutes::install(*m_service);
            fake::AudioUploadRoutes::install(*m_service);
            fake::installDemoRoutes(*m_service);
            m_base = m_service->baseUrl();
        });
    }
    ~DemoService()
    {
        onThread([this] { m_service.reset(); });
        m_thread.quit();
        m_thread.wait();
    }

    bool started() const { return m_base.isValid(); }
    fake::FakeService &service() const { return *m_service; } // its addresses only: it lives on its thread
    qsizetype requestCount() const
    {
        qsizetype count = 0;
        onThread([&] { count = m_service->requests().size(); });
        return count;
    }
    fake::RecordedRequest request(qsizetype index) const
    {
        fake::RecordedRequest r;
        onThread([&] { r = m_service->requests().value(index); });
        return r;
    }

    // What the service kept of the walk (its request log, the upload socket's frames and
    // sessions, the uploaded logs and audio files) lives in this process too: forgotten before
    // the app's memory is read.
    void forgetRecords() const
    {
        onThread([this] {
            m_service->clearRequests();
            m_service->uploadSocket().clear();
            fake::LogStorageRoutes::install(*m_service).clear();
            fake::AudioUploadRoutes::install(*m_service).clear();
        });
    }

private:
    template <typename F>
    void onThread(F call) const
    {
        QMetaObject::invokeMethod(m_anchor, call, Qt::BlockingQueuedConnection);
    }
    QThread m_thread;
    QObject *m_anchor = nullptr;
    std::unique_ptr<fake::FakeService> m_service;
    QUrl m_base;
};

// Animations at a few times their speed: the walk waits for every transition (a page coming in,
// a sheet rising, a drawer sliding); what a click changes stays the same. Timers and the
// engine's clock keep their pace.
class FastAnimations final : public QAnimationDriver {
public:
    static constexpr int kSpeed = 8;
    FastAnimations()
    {
        m_tick.setInterval(16);
        QObject::connect(&m_tick, &QTimer::timeout, this, [this] { advance(); });
    }
    qint64 elapsed() const override { return isRunning() ? m_clock.elapsed() * kSpeed : 0; }

protected:
    void start() override
    {
        m_clock.start();
        QAnimationDriver::start();
        m_tick.start();
    }
    void stop() override
    {
        m_tick.stop();
        QAnimationDriver::stop();
    }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
};

// What the app shows and did, to compare before and after a click.
struct Scene {
    QStringList stack; // "screen location" of each page
    QString sheet;
    QList<const void *> overlays; // the main engine's overlay entries
    QStringList modalOverlays;    // kinds of the modal ones, oldest first
    int popups = 0;               // open Qt Quick Controls popups (drawers, pickers)
    int drawers = 0;              // open drawers drawn inside a page (the chat history)
    int tab = -1;
    bool captureSheet = false;
    bool windowShown = false;
    qsizetype requests = 0;
    qsizetype urls = 0;
    qsizetype notifications = 0;
    int microphoneSettings = 0;
    QString clipboard;
};

struct Hop {
    QString signature;
    QString label;
};

// One entry point to walk: the hops from the dashboard that reveal it, then the control itself.
struct Entry {
    QList<Hop> path;
    Hop control;
};

QString gestureWord(Gesture g) { return g == Gesture::hold ? QStringLiteral("hold ") : QString(); }

// The walk over one app (started again when a step needs a fresh one), and what it found.
class Walker {
public:
    explicit Walker(DemoService &service)
        : m_service(service)
        , m_trace(qEnvironmentVariableIntValue("MIREL_ROAD_TRACE") == 1)
    {
        m_clock.start();
    }

    std::unique_ptr<App> app;
    QStringList walk; // entry point -> change -> way back
    QStringList failures;
    QStringList known;
    QStringList skipped;
    QStringList listsScrolled; // "where: list (pages)"
    QSet<QString> walked;            // signatures
    QSet<const Known *> knownSeen;
    int restarts = 0;
    bool restartOnFault = true; // a step that fails is tried again in an app started afresh
    QString startItem;               // the bar item the dashboard opens on
    int counts[4] = {0, 0, 0, 0};    // on the dashboard, revealed by them, developer links, tray actions

private:
    DemoService &m_service;
    const bool m_trace;
    QElapsedTimer m_clock;
    qsizetype m_errorLines = 0; // of crash_reports.jsonl, read

public:

    bool start()
    {
        QElapsedTimer took;
        took.start();
        const auto timing = qScopeGuard([&] { trace(QStringLiteral("  (started in %1 ms)").arg(took.elapsed())); });
        app = std::make_unique<App>();
        if (!QTest::qWaitFor([this] { return app->dashboard() && app->window()->isExposed(); }, 15000))
            return false;
        startItem = app->dashboard()->highlightedItem();
        quiet();
        settle();
        return true;
    }

    // ---- looking ----

    Scene now() const
    {
        Scene s;
        const AppRouter &router = app->router();
        for (const Page &page : router.stack())
            s.stack << page.screen + QLatin1Char(' ') + page.location;
        if (router.openSheet())
            s.sheet = router.openSheet()->screen;
        for (OverlayEntry *entry : OverlayHost::of(*app->main).entries()) {
            s.overlays << entry;
            if (entry->isModal())
                s.modalOverlays << entry->kind();
        }
        s.popups = openPopups().size();
        s.drawers = openDrawers().size();
        if (DashboardController *d = app->dashboard()) {
            s.tab = d->selectedPageIndex();
            s.captureSheet = d->captureSheetOpen();
        }
        s.windowShown = app->window()->isVisible();
        s.requests = m_service.requestCount();
        s.urls = app->urls->opened.size();
        s.notifications = app->notifications->posted.size();
        s.microphoneSettings = app->microphoneSettings->opened;
        s.clipboard = QGuiApplication::clipboard()->text();
        return s;
    }

    // Drawers a page draws itself: items named "...Drawer" that are shown and open.
    QList<QQuickItem *> openDrawers() const
    {
        QList<QQuickItem *> out;
        std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
            if (!item->isVisible())
                return;
            if (item->objectName().endsWith(QLatin1String("Drawer")) && item->property("open").toBool())
                out << item;
            for (QQuickItem *child : item->childItems())
                visit(child);
        };
        visit(app->window()->contentItem());
        return out;
    }

    QList<QQuickItem *> openPopups() const
    {
        QList<QQuickItem *> out;
        for (QQuickItem *child : app->window()->contentItem()->childItems())
            if (road::typeName(child) == QLatin1String("Overlay"))
                for (QQuickItem *item : child->childItems())
                    if (road::typeName(item) == QLatin1String("PopupItem") && item->isVisible())
                        out << item;
        return out;
    }

    bool atRest() const
    {
        const Scene s = now();
        return s.stack.size() == 1 && s.stack.first().startsWith(QLatin1String("DashboardScreen")) && s.sheet.isEmpty()
            && s.modalOverlays.isEmpty() && s.popups == 0 && s.drawers == 0 && !s.captureSheet && s.windowShown
            && !stackBusy();
    }

    bool stackBusy() const
    {
        QQuickItem *stack = app->pageStack();
        return stack && stack->property("busy").toBool();
    }

    // Until transitions ended and the drawn view holds still.
    void settle()
    {
        (void)QTest::qWaitFor([this] { return !stackBusy() && !popupMoving(); }, 3000);
        QString before = road::picture(app->window());
        QElapsedTimer t;
        t.start();
        int still = 0;
        while (t.elapsed() < 2000 && still < 2) {
            QTest::qWait(25);
            const QString after = road::picture(app->window());
            still = after == before ? still + 1 : 0;
            before = after;
        }
    }

    // A Qt Quick Controls popup (a drawer, a picker) still coming in.
    bool popupMoving() const
    {
        const QList<QQuickItem *> popups = openPopups();
        return std::any_of(popups.begin(), popups.end(), [](QQuickItem *item) {
            const QObject *popup = item->parent();
            return popup && popup->property("opened").isValid() && !popup->property("opened").toBool();
        });
    }

    // Until no request came for a while (the pages' first loads).
    void quiet(int ms = 400)
    {
        QElapsedTimer t;
        t.start();
        qsizetype count = m_service.requestCount();
        QElapsedTimer still;
        still.start();
        while (t.elapsed() < 8000 && still.elapsed() < ms) {
            QTest::qWait(25);
            if (m_service.requestCount() != count) {
                count = m_service.requestCount();
                still.restart();
            }
        }
    }

    // The newest thing over the dashboard: a modal overlay, a popup, the sheet, the top page.
    QQuickItem *topLayer() const
    {
        QQuickItem *root = app->window()->contentItem();
        if (QQuickItem *layer = road::findNamed(root, QStringLiteral("overlayLayer"))) {
            QQuickItem *top = nullptr;
            for (QQuickItem *slot : layer->childItems()) {
                auto *entry = qobject_cast<OverlayEntry *>(slot->property("entry").value<QObject *>());
                if (entry && entry->isModal() && slot->isVisible() && (!top || slot->z() > top->z()))
                    top = slot;
            }
            if (top)
                return top;
        }
        const QList<QQuickItem *> popups = openPopups();
        if (!popups.isEmpty())
            return popups.last();
        if (const QList<QQuickItem *> drawers = openDrawers(); !drawers.isEmpty())
            return drawers.last();
        if (app->router().openSheet())
            return road::findNamed(root, QStringLiteral("sheetLayer"));
        if (app->router().stack().size() > 1)
            return app->pageStack()->property("currentItem").value<QQuickItem *>();
        return app->dashboardPage();
    }

    QString describeTop() const
    {
        const Scene s = now();
        if (!s.modalOverlays.isEmpty())
            return QStringLiteral("overlay ") + s.modalOverlays.last();
        if (s.popups)
            return QStringLiteral("popup");
        if (s.drawers)
            return QStringLiteral("drawer");
        if (!s.sheet.isEmpty())
            return QStringLiteral("sheet ") + s.sheet;
        if (s.stack.size() > 1)
            return QStringLiteral("page ") + s.stack.last();
        if (s.captureSheet)
            return QStringLiteral("capture sheet");
        return QStringLiteral("dashboard");
    }

    // What changed from `a` to `b`, most telling first; empty when nothing did.
    QStringList changes(const Scene &a, const Scene &b) const
    {
        QStringList out;
        if (a.stack != b.stack) {
            if (b.stack.size() > a.stack.size() && b.stack.mid(0, a.stack.size()) == a.stack)
                out << QStringLiteral("page ") + b.stack.last().trimmed();
            else
                out << QStringLiteral("stack ") + b.stack.join(QStringLiteral(" | "));
        }
        if (a.sheet != b.sheet)
            out << (b.sheet.isEmpty() ? QStringLiteral("sheet closed") : QStringLiteral("sheet ") + b.sheet);
        for (OverlayEntry *entry : OverlayHost::of(*app->main).entries())
            if (!a.overlays.contains(entry) && b.overlays.contains(entry))
                out << entry->kind();
        if (a.modalOverlays.size() > b.modalOverlays.size())
            out << QStringLiteral("overlay closed");
        if (a.popups != b.popups)
            out << (b.popups > a.popups ? QStringLiteral("popup") : QStringLiteral("popup closed"));
        if (a.drawers != b.drawers)
            out << (b.drawers > a.drawers ? QStringLiteral("drawer") : QStringLiteral("drawer closed"));
        if (a.tab != b.tab)
            out << QStringLiteral("tab %1").arg(b.tab);
        if (a.captureSheet != b.captureSheet)
            out << (b.captureSheet ? QStringLiteral("capture sheet") : QStringLiteral("capture sheet closed"));
        if (a.windowShown != b.windowShown)
            out << (b.windowShown ? QStringLiteral("window shown") : QStringLiteral("window hidden"));
        if (b.urls > a.urls)
            out << QStringLiteral("opens ") + app->urls->opened.last().toString();
        if (b.notifications > a.notifications)
            out << QStringLiteral("notification '") + app->notifications->posted.last().title + QLatin1Char('\'');
        if (b.microphoneSettings > a.microphoneSettings)
            out << QStringLiteral("sound settings");
        if (a.clipboard != b.clipboard)
            out << QStringLiteral("clipboard");
        if (b.requests > a.requests) {
            const fake::RecordedRequest r = m_service.request(a.requests);
            out << QStringLiteral("request ") + QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path
                       + (b.requests - a.requests > 1 ? QStringLiteral(" (+%1)").arg(b.requests - a.requests - 1) : QString());
        }
        return out;
    }

    // ---- doing ----

    void trace(const QString &line) const
    {
        if (m_trace)
            std::fprintf(stdout, "road: %6.1f %s\n", m_clock.elapsed() / 1000.0, qPrintable(line)), std::fflush(stdout);
    }

    // The control `signature` in the newest layer, scrolled into view; else as the window shows
    // it (covered).
    std::optional<Control> findControl(const QString &signature) const
    {
        if (std::optional<Control> shown = road::reveal(topLayer(), signature, 8))
            return shown;
        for (const Control &c : road::controlsUnder(app->window()->contentItem()))
            if (c.signature == signature)
                return c;
        return std::nullopt;
    }

    // A control the size of half the window or more: a page's or a sheet's background.
    bool background(const Control &c) const
    {
        if (!c.area)
            return false;
        const QRectF area = c.area->mapRectToScene(QRectF(0, 0, c.area->width(), c.area->height()));
        const QSize window = app->window()->size();
        return area.width() * area.height() >= 0.5 * window.width() * window.height();
    }

    // The press taker at a covered control's point, for the report.
    QString coveredBy(const Control &c) const
    {
        QObject *taker = road::pressTakerAt(c.area->window(), c.point);
        if (!taker)
            return QStringLiteral("nothing takes the press");
        auto *item = qobject_cast<QQuickItem *>(taker);
        if (!item)
            item = qobject_cast<QQuickItem *>(taker->parent());
        QString name;
        for (QQuickItem *up = item; up && name.isEmpty(); up = up->parentItem())
            name = up->objectName();
        return QStringLiteral("the press goes to ") + road::typeName(taker) + (name.isEmpty() ? QString() : QStringLiteral(" in ") + name);
    }

    // Clicks the dashboard's bar item `name` (its own tab switch). Empty when the tab answered,
    // else why not. A toast the tab itself raised may lie over the bar for a moment.
    QString tapBar(const QString &name)
    {
        QQuickItem *item = road::findNamed(app->dashboardPage(), QStringLiteral("barItem_") + name);
        if (!item)
            return QStringLiteral("no bar item");
        QList<Control> controls;
        const bool free = QTest::qWaitFor([&] {
            controls = road::controlsUnder(item);
            if (!controls.isEmpty() && controls.first().covered)
                clearToasts();
            return !controls.isEmpty() && !controls.first().covered;
        }, 2000);
        if (!free)
            return controls.isEmpty() ? QStringLiteral("nothing to press") : QStringLiteral("covered: ") + coveredBy(controls.first());
        road::perform(controls.first());
        // A loaded machine may take a few seconds; a tab that never switches is still caught.
        if (!QTest::qWaitFor([this, name] { return app->dashboard()->highlightedItem() == name; }, 5000))
            return QStringLiteral("still on '") + app->dashboard()->highlightedItem() + QLatin1Char('\'');
        return {};
    }

    // The dashboard is back and a tab switch answers. Empty when it holds, else the fault.
    QString dashboardAnswers()
    {
        if (!QTest::qWaitFor([this] { return atRest(); }, 3000))
            return QStringLiteral("the dashboard is not back (") + describeTop() + QLatin1Char(')');
        // A toast of the step may lie over the bar for a few seconds.
        clearToasts();
        DashboardController *d = app->dashboard();
        const QString current = d->highlightedItem();
        QString other;
        for (const QString &item : d->barItems())
            if (item != current && item != QLatin1String("record")) {
                other = item;
                break;
            }
        if (const QString why = tapBar(other); !why.isEmpty())
            return QStringLiteral("the tab switch to '") + other + QStringLiteral("' does not answer (") + why + QLatin1Char(')');
        if (const QString why = tapBar(current); !why.isEmpty())
            return QStringLiteral("the tab switch back to '") + current + QStringLiteral("' does not answer (") + why + QLatin1Char(')');
        return {};
    }

    // Back to the dashboard's first tab (where the walk starts from).
    void home()
    {
        if (app->dashboard()->highlightedItem() != startItem)
            tapBar(startItem);
        road::scrollToTop(app->dashboardPage());
    }

    void restart()
    {
        app.reset();
        ++restarts;
        if (!start())
            failures << QStringLiteral("the app did not start again");
    }

    // Leaves what is open until `back` holds: each time the newest layer's own back, close or
    // cancel control, else Escape. Answers how, or the fault with `fault` set.
    QString leave(const std::function<bool()> &back, bool &fault)
    {
        QStringList means;
        fault = false;
        for (int round = 0; round < 6; ++round) {
            settle();
            if (back()) {
                // Still so a moment later: a dialog that comes late is no way back.
                QTest::qWait(200);
                if (back())
                    return means.isEmpty() ? QStringLiteral("nothing to leave") : means.join(QStringLiteral(", "));
                continue;
            }
            const Scene before = now();
            if (!before.windowShown) {
                app->shell->reopen();
                means << QStringLiteral("window reopened");
                (void)QTest::qWaitFor([this] { return app->window()->isExposed(); }, 3000);
                continue;
            }
            const QString top = describeTop();
            QQuickItem *layer = topLayer();
            std::optional<Control> backControl;
            if (layer)
                for (const Control &c : road::controlsUnder(layer))
                    if (c.leadsBack && !c.covered && c.gesture == Gesture::click) {
                        // A named back or close control before a barrier.
                        if (!backControl || (backControl->signature.contains(QLatin1String("arrier"), Qt::CaseInsensitive)
                                             && !c.signature.contains(QLatin1String("arrier"), Qt::CaseInsensitive)))
                            backControl = c;
                    }
            QString used;
            if (backControl) {
                used = backControl->label;
                road::perform(*backControl);
            } else {
                if (m_trace && layer)
                    for (const Control &c : road::controlsUnder(layer))
                        trace(QStringLiteral("    no back among: ") + c.label + (c.leadsBack ? QStringLiteral(" [back]") : QString())
                              + (c.covered ? QStringLiteral(" [covered: ") + coveredBy(c) + QLatin1Char(']') : QString()));
                used = QStringLiteral("Escape");
                // Keys go to the window in front.
                app->window()->requestActivate();
                (void)QTest::qWaitForWindowActive(app->window(), 1000);
                QTest::keyClick(app->window(), Qt::Key_Escape);
            }
            trace(QStringLiteral("  leave ") + top + QStringLiteral(" by ") + used);
            const bool moved = QTest::qWaitFor([&] {
                const Scene after = now();
                return after.stack != before.stack || after.sheet != before.sheet || after.modalOverlays != before.modalOverlays
                    || after.popups != before.popups || after.drawers != before.drawers
                    || after.captureSheet != before.captureSheet
                    || after.windowShown != before.windowShown;
            }, 1500);
            if (!moved) {
                // Where the key went, in the fault itself: a run without the trace says it too.
                QString keys;
                if (used == QLatin1String("Escape")) {
                    QQuickItem *focus = app->window()->activeFocusItem();
                    keys = QStringLiteral("; Escape went to ") + (focus ? road::typeName(focus) + QLatin1Char(' ') + focus->objectName() : QStringLiteral("no item"))
                         + QStringLiteral(", window active: ") + (app->window()->isActive() ? QStringLiteral("yes") : QStringLiteral("no"));
                    trace(QStringLiteral(" ") + keys.mid(1));
                }
                fault = true;
                return QStringLiteral("no way back from ") + top + QStringLiteral(": ") + used + QStringLiteral(" changes nothing")
                     + (means.isEmpty() ? QString() : QStringLiteral(" (after ") + means.join(QStringLiteral(", ")) + QLatin1Char(')')) + keys;
            }
            means << used;
        }
        settle();
        if (back())
            return means.join(QStringLiteral(", "));
        fault = true;
        return QStringLiteral("still not back after ") + means.join(QStringLiteral(", ")) + QStringLiteral(" (") + describeTop() + QLatin1Char(')');
    }

    // After a fault: back to the dashboard whatever it takes, so the walk goes on.
    void recover()
    {
        for (OverlayEntry *entry : OverlayHost::of(*app->main).entries())
            entry->dismiss();
        for (QQuickItem *popup : openPopups())
            if (QObject *p = popup->parent())
                QMetaObject::invokeMethod(p, "close");
        app->router().go(QStringLiteral("/"));
        if (app->dashboard() && app->dashboard()->captureSheetOpen())
            app->dashboard()->dismissCaptureSheet();
        if (!app->window()->isVisible())
            app->shell->reopen();
        settle();
        if (!atRest()) {
            trace(QStringLiteral("  starting the app again"));
            restart();
        }
    }

    // The QML warnings since `warningsBefore` and the errors reported since the last look, as a
    // step's fault (empty when none); the errors are taken either way.
    QString warningsAndErrors(int warningsBefore)
    {
        const QStringList warnings = app->warnings().mid(warningsBefore);
        const QStringList errors = newErrors();
        if (!warnings.isEmpty())
            return QStringLiteral("QML warning: ") + warnings.join(QStringLiteral("; "));
        return errors.join(QStringLiteral("; "));
    }

    // Non-modal overlays (toasts, snack bars) of earlier steps go before the next click.
    void clearToasts()
    {
        for (OverlayEntry *entry : OverlayHost::of(*app->main).entries())
            if (!entry->isModal())
                entry->dismiss();
    }

    // The errors the app reported since the last call (uncaught errors, errors of channel
    // handlers, QML errors): the lines its crash reporting appended to crash_reports.jsonl.
    QStringList newErrors()
    {
        QFile file(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/crash_reports.jsonl"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> lines = file.readAll().split('\n');
        QStringList out;
        for (qsizetype i = m_errorLines; i < lines.size(); ++i) {
            const QJsonObject report = QJsonDocument::fromJson(lines[i]).object();
            if (!report.isEmpty())
                out << report.value(QLatin1String("context")).toString() + QStringLiteral(" error: ")
                           + report.value(QLatin1String("error")).toString();
        }
        m_errorLines = std::max<qsizetype>(m_errorLines, lines.size() - 1);
        return out;
    }

    // Errors reported outside a step's own checks (while the app started, or after a step had
    // been recorded) fail under `context`.
    void sweepErrors(const QString &context)
    {
        if (const QStringList errors = newErrors(); !errors.isEmpty())
            record(context, context + QStringLiteral(" -> error"), errors.join(QStringLiteral("; ")));
    }

    // The known fault of the entry point `name` (its last part names the control).
    const Known *knownFor(const QString &name) const
    {
        const QString control = name.section(QStringLiteral(" > "), -1);
        for (const Known &k : kKnown)
            if (control.contains(QString::fromUtf8(k.control)))
                return &k;
        return nullptr;
    }

    const Skip *skipFor(const QString &label) const
    {
        for (const Skip &s : kSkipped)
            if (label.contains(QString::fromUtf8(s.control)))
                return &s;
        return nullptr;
    }

    void record(const QString &name, const QString &line, const QString &fault)
    {
        if (fault.isEmpty()) {
            walk << line;
            return;
        }
        if (const Known *k = knownFor(name)) {
            knownSeen.insert(k);
            known << name + QStringLiteral(": ") + QString::fromUtf8(k->fault) + QStringLiteral(" [seen: ") + fault + QLatin1Char(']');
            walk << line + QStringLiteral("  [known]");
            return;
        }
        failures << name + QStringLiteral(": ") + fault;
        walk << line + QStringLiteral("  [FAILED: ") + fault + QLatin1Char(']');
    }

    // Waits for the click's effect, lets it settle and names it; empty when nothing changed.
    // Something that only closed (a sheet before its action runs), or only showed the window, or
    // only asked the service, is watched a little longer for what opens next.
    QStringList observe(const Scene &before, const QString &pictureBefore)
    {
        const auto opening = [](const QStringList &found) {
            return std::any_of(found.begin(), found.end(), [](const QString &c) {
                return !c.endsWith(QLatin1String(" closed")) && !c.startsWith(QLatin1String("request "))
                    && c != QLatin1String("window shown");
            });
        };
        const auto asking = [](const QStringList &found) {
            return std::all_of(found.begin(), found.end(), [](const QString &c) { return c.startsWith(QLatin1String("request ")); });
        };
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 3000) {
            const QStringList found = changes(before, now());
            if (opening(found))
                break;
            if (found.isEmpty() && (road::picture(app->window()) != pictureBefore || t.elapsed() > 1500))
                break; // only the view moved, or nothing at all
            if (!found.isEmpty() && asking(found) && t.elapsed() > 800)
                break; // only asked the service
            QTest::qWait(30);
        }
        settle();
        QStringList found = changes(before, now());
        // A page, sheet, overlay or tab says more than the requests that came with it.
        const bool telling = std::any_of(found.begin(), found.end(), [](const QString &c) {
            return !c.startsWith(QLatin1String("request ")) && !c.startsWith(QLatin1String("clipboard"));
        });
        if (telling)
            found.erase(std::remove_if(found.begin(), found.end(),
                                       [](const QString &c) { return c.startsWith(QLatin1String("request ")); }),
                        found.end());
        if (found.isEmpty() && road::picture(app->window()) != pictureBefore) {
            found << QStringLiteral("view changed");
            if (m_trace) {
                const QStringList was = pictureBefore.split(QLatin1Char('\n'));
                const QStringList is = road::picture(app->window()).split(QLatin1Char('\n'));
                int shown = 0;
                for (const QString &line : is)
                    if (!was.contains(line) && shown++ < 3)
                        trace(QStringLiteral("    now: ") + line);
            }
        }
        return found;
    }

    // Clicks the hops of a path from the dashboard, up to where `target` shows. Empty when all
    // answered, else the fault. A hop that reads otherwise than when it was walked (a "View more"
    // that reads "View less") and whose next control already shows is in its other state: it is
    // not clicked again. A hop or target that does not show may be hidden by what an earlier step
    // left on its tab (a day filter, an opened conversation): the tab is put back as it started
    // (putBack) and the path walked once more.
    QString replay(const QList<Hop> &path, const QString &target = QString())
    {
        QString fault = replayOnce(path, target);
        if (!fault.startsWith(QLatin1String("cannot reach ")) && fault != QLatin1String("not shown once reached again"))
            return fault;
        // What the hops opened (a card's menu) lies over the tab: closed first, so that the tab's
        // own controls (a day filter's chip) can be found.
        bool stuck = false;
        leave([this] { return atRest(); }, stuck);
        if (stuck)
            recover();
        const QStringList put = putBack();
        if (put.isEmpty())
            return fault;
        trace(QStringLiteral("  put back: ") + put.join(QStringLiteral(", ")));
        leave([this] { return atRest(); }, stuck);
        if (stuck)
            recover();
        home();
        fault = replayOnce(path, target);
        return fault.isEmpty() ? fault : fault + QStringLiteral(" (nor once ") + put.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    QString replayOnce(const QList<Hop> &path, const QString &target)
    {
        for (qsizetype i = 0; i < path.size(); ++i) {
            const Hop &hop = path[i];
            settle();
            std::optional<Control> c = findControl(hop.signature);
            const QString next = i + 1 < path.size() ? path[i + 1].signature : target;
            if (c && !c->covered && gestureWord(c->gesture) + c->label != hop.label && !next.isEmpty()) {
                if (const std::optional<Control> shown = findControl(next); shown && !shown->covered) {
                    trace(QStringLiteral("  not via ") + c->label + QStringLiteral(": what it opens shows already"));
                    continue;
                }
                // Looking may have scrolled (and a list may have grown at its end): found anew.
                c = findControl(hop.signature);
            }
            if (!c) {
                if (m_trace)
                    for (const Control &shown : road::controlsUnder(app->window()->contentItem()))
                        trace(QStringLiteral("  shown: ") + shown.label + QStringLiteral(" ") + shown.signature);
                trace(QStringLiteral("  looked for ") + hop.signature);
                return QStringLiteral("cannot reach ") + hop.label + QStringLiteral(" again");
            }
            if (c->covered)
                return hop.label + QStringLiteral(" is covered: ") + coveredBy(*c);
            const Scene before = now();
            const QString picture = road::picture(app->window());
            trace(QStringLiteral("  via ") + gestureWord(c->gesture) + c->label);
            road::perform(*c);
            if (observe(before, picture).isEmpty())
                return hop.label + QStringLiteral(" changes nothing this time");
        }
        settle();
        if (!target.isEmpty() && !findControl(target)) {
            if (m_trace)
                for (const Control &shown : road::controlsUnder(topLayer()))
                    trace(QStringLiteral("  shown: ") + shown.label + QStringLiteral(" ") + shown.signature);
            trace(QStringLiteral("  looked for ") + target);
            return QStringLiteral("not shown once reached again");
        }
        return {};
    }

    // Puts the tab shown back as the app starts it, by the clicks a user would make: each way
    // of kPutBack whose first item shows on it. Answers what was put back.
    QStringList putBack()
    {
        QStringList done;
        for (const PutBack &way : kPutBack) {
            QQuickItem *first = road::findNamed(topLayer(), QString::fromUtf8(way.clicks.front()));
            if (!first || !first->isVisible())
                continue;
            bool clicked = true;
            for (const char *name : way.clicks) {
                if (!name)
                    break;
                QQuickItem *item = nullptr;
                const bool shown = QTest::qWaitFor([&] {
                    item = road::findNamed(app->window()->contentItem(), QString::fromUtf8(name));
                    return item && item->isVisible()
                        && road::pressTakerAt(app->window(), item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
                }, 1500);
                if (!shown) {
                    clicked = false;
                    break;
                }
                settle();
                trace(QStringLiteral("  put back by ") + QString::fromUtf8(name));
                QTest::mouseClick(app->window(), Qt::LeftButton, {},
                                  item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
            }
            if (clicked)
                done << QString::fromUtf8(way.what);
            settle();
        }
        return done;
    }

    static QString nameOf(const Entry &e)
    {
        QStringList parts;
        for (const Hop &hop : e.path)
            parts << hop.label;
        parts << e.control.label;
        return parts.join(QStringLiteral(" > "));
    }

    enum class Outcome { done, again };

    // One entry point: reach it, click it, see what changed, take what it revealed into the
    // walk, leave, and check the dashboard. What earlier steps left on a tab (an unfolded list, a
    // day filter, an opened conversation) is stepped over or put back on the way (replay). A step
    // that still cannot reach its control, or whose control changes nothing, runs once more in an
    // app started afresh.
    void step(const Entry &e, QList<Entry> &queue, QSet<QString> &queued)
    {
        const QString name = nameOf(e);
        if (const Skip *s = skipFor(e.control.label)) {
            skipped << name + QStringLiteral(": ") + QString::fromUtf8(s->reason);
            return;
        }
        sweepErrors(QStringLiteral("before ") + name);
        trace(QStringLiteral("step ") + name);
        QElapsedTimer took;
        took.start();
        const auto timing = qScopeGuard([&] { trace(QStringLiteral("  (%1 ms)").arg(took.elapsed())); });
        if (attemptStep(e, name, queue, queued, false) == Outcome::done)
            return;
        if (!restartOnFault) {
            // The same app once more, as a user would try again.
            attemptStep(e, name, queue, queued, true);
            return;
        }
        trace(QStringLiteral("  once more in an app started afresh"));
        restart();
        attemptStep(e, name, queue, queued, true);
        if (!walk.isEmpty() && walk.last().startsWith(name))
            walk.last() += QStringLiteral(" (in an app started afresh)");
    }

    Outcome attemptStep(const Entry &e, QString name, QList<Entry> &queue, QSet<QString> &queued, bool last)
    {
        const int warningsBefore = app->warnings().size();
        home();
        QString fault = replay(e.path, e.control.signature);
        std::optional<Control> c;
        if (fault.isEmpty()) {
            c = findControl(e.control.signature);
            if (!c)
                fault = QStringLiteral("not shown once reached again");
            else if (c->covered)
                fault = QStringLiteral("covered: ") + coveredBy(*c);
        }
        if (!fault.isEmpty()) {
            if (!last && !c) {
                trace(QStringLiteral("  first attempt: ") + fault);
                recover();
                return Outcome::again;
            }
            // In a later pass the control may belong to what an earlier step or pass changed
            // since (a chat's answer replaced by the next one): it is gone, not broken.
            if (!restartOnFault
                && (fault.startsWith(QLatin1String("cannot reach ")) || fault.startsWith(QLatin1String("not shown once reached again"))))
                fault = QStringLiteral("gone: ") + fault;
            record(name, name + QStringLiteral(" -> ?"), fault);
            recover();
            return Outcome::done;
        }
        clearToasts();
        road::hover(*c);
        settle();
        const Scene before = now();
        const QString picture = road::picture(app->window());
        QSet<QString> signaturesBefore;
        for (const Control &shown : road::controlsUnder(app->window()->contentItem()))
            signaturesBefore.insert(shown.signature);
        const qsizetype overlaysFrom = app->overlaysShown.size();
        const bool pressTaken = road::perform(*c);
        QStringList changed = observe(before, picture);
        bool stuck = false;
        if (!pressTaken && changed.isEmpty()) {
            // It lets presses through to what lies below (a MouseArea that takes the focus):
            // no entry point.
            road::letPressesThrough(c->area);
            walk << name + QStringLiteral(" -> lets presses through (not an entry point)");
            leave([this] { return atRest(); }, stuck);
            if (stuck)
                recover();
            return Outcome::done;
        }
        // The current tab's own button changes nothing: from another tab it must switch.
        if (changed.isEmpty() && e.path.isEmpty() && atRest()) {
            const QString current = app->dashboard()->highlightedItem();
            for (const QString &item : app->dashboard()->barItems())
                if (item != current && item != QLatin1String("record") && tapBar(item).isEmpty()) {
                    settle();
                    if (std::optional<Control> again = findControl(e.control.signature); again && !again->covered) {
                        road::hover(*again);
                        settle();
                        const Scene from = now();
                        const QString pictureFrom = road::picture(app->window());
                        road::perform(*again);
                        changed = observe(from, pictureFrom);
                        if (!changed.isEmpty())
                            name += QStringLiteral(" (from the ") + item + QStringLiteral(" tab)");
                    }
                    break;
                }
        }
        if (changed.isEmpty() && background(*c)) {
            // A background that takes a click and shows nothing (it takes the keyboard focus):
            // no entry point.
            walk << name + QStringLiteral(" -> background, shows nothing (not an entry point)");
            leave([this] { return atRest(); }, stuck);
            if (stuck)
                recover();
            return Outcome::done;
        }
        if (changed.isEmpty()) {
            leave([this] { return atRest(); }, stuck);
            if (stuck)
                recover();
            if (!last && !knownFor(name)) {
                trace(QStringLiteral("  first attempt: changes nothing"));
                return Outcome::again;
            }
            record(name, name + QStringLiteral(" -> nothing"), QStringLiteral("changes nothing"));
            return Outcome::done;
        }
        trace(QStringLiteral("  changed: ") + changed.join(QStringLiteral(", ")));

        // What it revealed without leaving the dashboard joins the walk.
        const Scene after = now();
        if (after.stack == before.stack && e.path.size() + 1 < kMaxDepth) {
            // A new layer or tab is looked through to its end; the rest as it shows.
            const bool opened = std::any_of(changed.begin(), changed.end(), [](const QString &c) {
                return c != QLatin1String("view changed") && !c.endsWith(QLatin1String(" closed"));
            });
            QQuickItem *layer = topLayer();
            const QList<Control> revealed = opened ? road::controlsScrolling(layer) : road::controlsUnder(layer);
            trace(QStringLiteral("  %1 controls in %2").arg(revealed.size()).arg(layer ? road::typeName(layer) : QStringLiteral("nothing")));
            for (const Control &shown : revealed) {
                if (signaturesBefore.contains(shown.signature) || shown.leadsBack || walked.contains(shown.signature)
                    || queued.contains(shown.signature) || (shown.covered && background(shown)))
                    continue;
                queued.insert(shown.signature);
                Entry next;
                next.path = e.path;
                next.path << Hop{e.control.signature, e.control.label};
                next.control = Hop{shown.signature, gestureWord(shown.gesture) + shown.label};
                queue << next;
                ++counts[1];
            }
        }
        const bool links = after.stack.size() > before.stack.size()
                        && after.stack.last().startsWith(QLatin1String("DeveloperLinksScreen"));

        const QString way = leave([this] { return atRest(); }, stuck);
        QString faultText = stuck ? way : dashboardAnswers();
        if (faultText.isEmpty())
            faultText = sameOverlayTwice(overlaysFrom);
        if (const QString later = warningsAndErrors(warningsBefore); faultText.isEmpty())
            faultText = later;
        record(name, name + QStringLiteral(" -> ") + changed.join(QStringLiteral(", ")) + QStringLiteral(" -> ")
                         + (stuck ? QStringLiteral("?") : way),
               faultText);
        if (stuck || !atRest())
            recover();
        if (links) {
            QList<Hop> path = e.path;
            path << Hop{e.control.signature, e.control.label};
            walkLinks(path);
        }
        return Outcome::done;
    }

    // The same dialog (or sheet, or toast) put up twice since the overlay `from` of the run:
    // empty when none was.
    QString sameOverlayTwice(qsizetype from) const
    {
        const QList<QPair<QString, QVariantMap>> shown = app->overlaysShown.mid(from);
        for (qsizetype i = 0; i < shown.size(); ++i)
            for (qsizetype j = i + 1; j < shown.size(); ++j)
                if (shown[i] == shown[j])
                    return QStringLiteral("puts the same ") + shown[i].first + QStringLiteral(" up twice");
        return {};
    }

    // The developer links page, opened by `path`: each row, clicked where it shows, must open
    // its page, which must lead back to the links page; then the links page leads back to the
    // dashboard.
    void walkLinks(const QList<Hop> &path)
    {
        QString pathName;
        for (const Hop &hop : path)
            pathName += hop.label + QStringLiteral(" > ");
        int count = -1;
        QStringList linksStack;
        for (int row = 0; count < 0 || row < count; ++row) {
            if (linksStack.isEmpty() || now().stack != linksStack) {
                if (!atRest())
                    recover();
                home();
                if (const QString fault = replay(path); !fault.isEmpty()) {
                    record(pathName + QStringLiteral("row ") + QString::number(row), pathName + QStringLiteral("?"), fault);
                    recover();
                    return;
                }
                linksStack = now().stack;
            }
            QQuickItem *page = topLayer();
            QQuickItem *list = road::findTyped(page, QStringLiteral("ListView"));
            if (!list) {
                record(pathName, pathName + QStringLiteral("?"), QStringLiteral("the links page shows no list"));
                recover();
                return;
            }
            count = list->property("count").toInt();
            if (row >= count)
                break;
            QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 0));
            settle();
            QQuickItem *rowItem = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, rowItem), Q_ARG(int, row));
            std::optional<Control> link;
            for (const Control &c : road::controlsUnder(rowItem))
                if (!c.leadsBack && c.gesture == Gesture::click) {
                    link = c;
                    break;
                }
            const QString name = pathName + (link ? link->label : QStringLiteral("row ") + QString::number(row));
            const int warningsBefore = app->warnings().size();
            ++counts[2];
            if (!link || link->covered) {
                record(name, name + QStringLiteral(" -> ?"), link ? QStringLiteral("covered: ") + coveredBy(*link) : QStringLiteral("no control in the row"));
                continue;
            }
            if (const Skip *s = skipFor(link->label)) {
                skipped << name + QStringLiteral(": ") + QString::fromUtf8(s->reason);
                continue;
            }
            sweepErrors(QStringLiteral("before ") + name);
            trace(QStringLiteral("link ") + name);
            clearToasts();
            road::hover(*link);
            settle();
            const Scene before = now();
            const QString picture = road::picture(app->window());
            const qsizetype overlaysFrom = app->overlaysShown.size();
            road::perform(*link);
            const QStringList changed = observe(before, picture);
            bool stuck = false;
            QString way;
            QString fault;
            if (changed.isEmpty()) {
                fault = QStringLiteral("changes nothing");
            } else {
                // A page it opened: its long lists to their end and back first.
                if (now().stack.size() > linksStack.size() && now().sheet.isEmpty()) {
                    quiet();
                    settle();
                    fault = scrollLongLists(topLayer(), name.section(QStringLiteral(" > "), -1));
                }
                way = leave([this, &linksStack] {
                    const Scene s = now();
                    return s.stack == linksStack && s.sheet.isEmpty() && s.modalOverlays.isEmpty() && s.popups == 0
                        && s.drawers == 0 && s.windowShown && !stackBusy();
                }, stuck);
                if (stuck)
                    fault = way;
                else if (fault.isEmpty())
                    fault = sameOverlayTwice(overlaysFrom);
            }
            if (const QString later = warningsAndErrors(warningsBefore); fault.isEmpty())
                fault = later;
            record(name, name + QStringLiteral(" -> ") + (changed.isEmpty() ? QStringLiteral("nothing") : changed.join(QStringLiteral(", ")))
                             + QStringLiteral(" -> ") + (stuck || changed.isEmpty() ? QStringLiteral("?") : way + QStringLiteral(", back on the links page")),
                   fault);
            if (stuck)
                recover();
        }
        // Off the links page, back to the dashboard.
        if (now().stack == linksStack) {
            bool stuck = false;
            const QString way = leave([this] { return atRest(); }, stuck);
            const QString fault = stuck ? way : dashboardAnswers();
            record(pathName + QStringLiteral("(leaving)"),
                   pathName + QStringLiteral("(leaving) -> ") + (stuck ? QStringLiteral("?") : way), fault);
            if (!fault.isEmpty())
                recover();
        }
    }

    // Every action of the tray popover, with the main window hidden as when the tray is used.
    void walkTray()
    {
        QSet<QString> done;
        for (int round = 0; round < 100; ++round) {
            if (!atRest())
                recover();
            openPopover();
            QQuickWindow *popover = app->popover();
            if (!popover || !popover->isVisible()) {
                failures << QStringLiteral("tray: the popover does not open");
                return;
            }
            std::optional<Control> next;
            for (const Control &c : road::controlsScrolling(popover->contentItem()))
                if (!done.contains(c.signature)) {
                    next = c;
                    break;
                }
            if (!next)
                break;
            done.insert(next->signature);
            const QString name = QStringLiteral("tray > ") + next->label;
            ++counts[3];
            if (const Skip *s = skipFor(next->label)) {
                skipped << name + QStringLiteral(": ") + QString::fromUtf8(s->reason);
                continue;
            }
            sweepErrors(QStringLiteral("before ") + name);
            trace(QStringLiteral("tray ") + name);
            const int warningsBefore = app->warnings().size();
            // The tray is used while the main window is out of sight.
            app->window()->hide();
            (void)QTest::qWaitFor([this] { return !app->window()->isVisible(); }, 2000);
            openPopover();
            std::optional<Control> c = findControlIn(app->popover(), next->signature);
            if (!c || c->covered) {
                record(name, name + QStringLiteral(" -> ?"),
                       c ? QStringLiteral("covered: ") + coveredBy(*c) : QStringLiteral("gone once the main window hid"));
                continue;
            }
            clearToasts();
            road::hover(*c);
            const Scene before = now();
            const QString picture = road::picture(app->window());
            const qsizetype overlaysFrom = app->overlaysShown.size();
            road::perform(*c);
            const QStringList changed = observe(before, picture);
            bool stuck = false;
            const QString way = leave([this] { return atRest(); }, stuck);
            QString fault = changed.isEmpty() ? QStringLiteral("changes nothing") : stuck ? way : dashboardAnswers();
            if (fault.isEmpty())
                fault = sameOverlayTwice(overlaysFrom);
            if (const QString later = warningsAndErrors(warningsBefore); fault.isEmpty())
                fault = later;
            record(name, name + QStringLiteral(" -> ") + (changed.isEmpty() ? QStringLiteral("nothing") : changed.join(QStringLiteral(", ")))
                             + QStringLiteral(" -> ") + (stuck ? QStringLiteral("?") : way),
                   fault);
            if (!fault.isEmpty())
                recover();
        }
        if (app->popover() && app->popover()->isVisible())
            app->statusItem->click();
    }

    void openPopover()
    {
        QQuickWindow *popover = app->popover();
        if (popover && !popover->isVisible()) {
            app->statusItem->click();
            (void)QTest::qWaitFor([popover] { return popover->isVisible() && popover->isExposed(); }, 2000);
            QTest::qWait(100);
        }
    }

    std::optional<Control> findControlIn(QQuickWindow *window, const QString &signature) const
    {
        if (!window)
            return std::nullopt;
        if (std::optional<Control> shown = road::reveal(window->contentItem(), signature))
            return shown;
        for (const Control &c : road::controlsUnder(window->contentItem()))
            if (c.signature == signature)
                return c;
        return std::nullopt;
    }

    // The whole walk.
    // Every list under `root` taller than its view, scrolled to its end a view at a time (so a
    // paging list asks for its next pages) and back to its top. Each goes on the report; a QML
    // warning on the way or a list that does not come back to its top is the fault.
    QString scrollLongLists(QQuickItem *root, const QString &where)
    {
        QList<QQuickItem *> lists;
        std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
            if (!item->isVisible() || item->opacity() <= 0)
                return;
            if (item->inherits("QQuickFlickable") && item->height() > 100
                && item->property("contentHeight").toDouble() > item->height() + 50) {
                lists << item;
                return; // a list inside a list scrolls with it
            }
            for (QQuickItem *child : item->childItems())
                visit(child);
        };
        visit(root);
        const int warningsBefore = app->warnings().size();
        for (QQuickItem *list : lists) {
            const auto end = [list] {
                return list->property("contentHeight").toDouble() + list->property("originY").toDouble() - list->height();
            };
            int views = 0;
            for (; views < 80 && list->property("contentY").toDouble() < end() - 1; ++views) {
                list->setProperty("contentY", std::min(end(), list->property("contentY").toDouble() + list->height() * 0.8));
                QTest::qWait(30);
                if (list->property("contentY").toDouble() >= end() - 1)
                    quiet(300); // a next page may come
            }
            if (list->metaObject()->indexOfMethod("positionViewAtBeginning()") >= 0)
                QMetaObject::invokeMethod(list, "positionViewAtBeginning");
            else
                list->setProperty("contentY", list->property("originY"));
            settle();
            QString name = list->objectName();
            for (QQuickItem *up = list->parentItem(); name.isEmpty() && up; up = up->parentItem())
                name = up->objectName();
            listsScrolled << where + QStringLiteral(": ") + (name.isEmpty() ? road::typeName(list) : name)
                                 + QStringLiteral(" (%1 views down)").arg(views);
            if (qAbs(list->property("contentY").toDouble() - list->property("originY").toDouble()) > 1)
                return (name.isEmpty() ? road::typeName(list) : name) + QStringLiteral(" does not come back to its top");
        }
        const QStringList warnings = app->warnings().mid(warningsBefore);
        return warnings.isEmpty() ? QString() : QStringLiteral("QML warning while scrolling: ") + warnings.join(QStringLiteral("; "));
    }

    void run()
    {
        // The long lists of each tab first.
        for (const QString &item : app->dashboard()->barItems()) {
            if (item == QLatin1String("record") || !tapBar(item).isEmpty())
                continue;
            quiet();
            settle();
            const QString where = QStringLiteral("tab ") + item;
            if (const QString fault = scrollLongLists(app->dashboardPage(), where); !fault.isEmpty())
                record(where, where + QStringLiteral(" -> lists scrolled"), fault);
        }
        home();
        QList<Entry> queue;
        QSet<QString> queued;
        for (const Control &c : road::controlsScrolling(app->dashboardPage())) {
            if (queued.contains(c.signature))
                continue;
            queued.insert(c.signature);
            queue << Entry{{}, Hop{c.signature, gestureWord(c.gesture) + c.label}};
            ++counts[0];
        }
        while (!queue.isEmpty()) {
            const Entry e = queue.takeFirst();
            walked.insert(e.control.signature);
            step(e, queue, queued);
        }
        walkTray();
        sweepErrors(QStringLiteral("after the walk"));
    }

    // A day in the tray: what the walker noted of the walk it made (its lines, the lists it
    // scrolled, what it skipped) is the test's, not the app's, and goes before the app's memory is
    // read; kept, it would be counted as the app's growth, each later walk adding its own. The
    // failures stay to be printed.
    void forgetWalk()
    {
        walk = {};
        known = {};
        skipped = {};
        listsScrolled = {};
        walked = {};
        knownSeen = {};
    }

    void print(qint64 ms) const
    {
        std::printf("road: walked %d entry points in %.1f s: %d on the dashboard, %d revealed by them, %d developer links, "
                    "%d tray actions; %d skipped, %d known faults, %d failed; the app started again %d times\n",
                    counts[0] + counts[1] + counts[2] + counts[3], ms / 1000.0, counts[0], counts[1], counts[2], counts[3],
                    int(skipped.size()), int(known.size()), int(failures.size()), restarts);
        for (const QString &line : walk)
            std::printf("road:   %s\n", qPrintable(line));
        std::printf("road: scrolled %d long lists to their end and back\n", int(listsScrolled.size()));
        for (const QString &line : listsScrolled)
            std::printf("road:   list %s\n", qPrintable(line));
        for (const QString &line : skipped)
            std::printf("road: skipped  %s\n", qPrintable(line));
        for (const QString &line : known)
            std::printf("road: known    %s\n", qPrintable(line));
        for (const Known &k : kKnown)
            if (!knownSeen.contains(&k))
                std::printf("road: known fault not seen (its entry can go): %s: %s\n", k.control, k.fault);
        for (const QString &line : failures)
            std::printf("road: FAILED   %s\n", qPrintable(line));
        std::fflush(stdout);
    }
};

} // namespace

class RoadTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    DemoService m_service;
    FastAnimations m_animations;

private slots:
    void initTestCase()
    {
        QVERIFY(m_service.started());
        test::useSignedInEnvironment(m_home.path(), m_service.service());
        const QString root = m_service.service().baseUrl().toString() + QLatin1Char('/');
        qputenv("MIREL_CHAT_ROOT", root.toUtf8());
        qputenv("MIREL_ONLINE_PROBE_URL", (root + QStringLiteral("health")).toUtf8());
        // The demo user, with the demo picture.
        const QString picture = m_service.service().baseUrl().toString() + QString::fromLatin1(fake::kDemoPicturePath);
        qputenv("MIREL_USER_JSON", QStringLiteral("{\"name\":\"Dana Demo\",\"email\":\"dana@demo.mirel.example\",\"picture\":\"%1\"}")
                                       .arg(picture).toUtf8());
        qputenv("MIREL_DEVELOPER", "1");
        qunsetenv("MIREL_DEV_ROUTE");
        // No sound server: a recording asks for the microphone and is refused, as on a machine
        // without one (nothing records).
        qputenv("PULSE_SERVER", (QStringLiteral("unix:") + m_home.path() + QStringLiteral("/no-sound-server")).toUtf8());
        // The media backend the host picks (host/app_delegate.cpp).
        if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        QGuiApplication::styleHints()->setMousePressAndHoldInterval(300);
        m_animations.install();
        // The app's own log lines would bury the walk: warnings only, unless asked for.
        if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
            QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    }

    void walkEveryEntryPoint()
    {
        QElapsedTimer clock;
        clock.start();
        const int passes = qEnvironmentVariableIntValue("MIREL_ROAD_PASSES");
        // The census keeps a record of every live object in the heap it measures, placed
        // between the app's own: only when asked for, so the figures are the app's alone.
        const bool census = passes >= 2 && qEnvironmentVariableIntValue("MIREL_ROAD_CENSUS") == 1;
        if (census)
            road::ObjectCensus::install();
        Walker w(m_service);
        QVERIFY(w.start());
        QVERIFY2(w.app->warnings().isEmpty(), qPrintable(w.app->warnings().join(QLatin1Char('\n'))));

        w.run();
        w.print(clock.elapsed());
        QVERIFY2(w.failures.isEmpty(), qPrintable(w.failures.join(QLatin1Char('\n'))));

        // A day in the tray: MIREL_ROAD_PASSES=N walks N times in the same app and, after each
        // pass, puts its window away as a user does between uses and prints its resident memory
        // once the app has given back what it could, as it is and once the allocator has handed
        // any free pages left back (what the app still holds).
        if (passes < 2)
            return;
        // A later pass finds the app as the earlier ones left it (a chat holds its answers), so
        // a step that finds its control gone is printed, not failed: the first pass is the test.
        QList<Resident> after{resident(w)};
        printPass(1, after.first(), after.first(), 1, w);
        stopHereIfAsked(1);
        // A step of the first pass that failed ran again in an app started afresh (the demo's
        // meetings move with the clock), so that app walked only part of the way: its first
        // whole walk is the second, and growth is counted from there.
        const bool firstWalkCut = w.restarts > 0;
        if (firstWalkCut)
            std::printf("road: the app was started again during pass 1: growth is counted from pass 2, its first whole walk\n");
        QHash<QString, int> firstCensus;
        if (census)
            firstCensus = road::ObjectCensus::byClass();
        // One app from here on, as in a day of use: a failing step is tried again in it.
        w.restartOnFault = false;
        for (int pass = 2; pass <= passes; ++pass) {
            w.failures.clear();
            if (census)
                road::ObjectCensus::nextWalk();
            w.run();
            after << resident(w);
            const int base = firstWalkCut && pass > 2 ? 2 : 1;
            printPass(pass, after.last(), after[base - 1], base, w);
            if (census) {
                printCensus(pass, base, firstCensus, road::ObjectCensus::byClass());
                printMadeThisWalk(pass, QStringLiteral("objects made in this walk still live"),
                                  road::ObjectCensus::madeThisWalk());
                printMadeThisWalk(pass, QStringLiteral("views this walk placed anew"),
                                  road::ObjectCensus::newViewsThisWalk());
            }
            if (census && firstWalkCut && pass == 2)
                firstCensus = road::ObjectCensus::byClass();
            for (const QString &line : w.failures)
                std::printf("road: pass %d: %s\n", pass, qPrintable(line));
            stopHereIfAsked(pass);
        }
    }

private:
    // For a heap profiler: MIREL_ROAD_STOP_AFTER=N ends the process right after pass N's reading,
    // running no destructor, so what the profiler reports as never freed is what the app held
    // then. MIREL_ROAD_MAPS_DIR gets the process's memory map after each pass (maps-N.txt).
    static void stopHereIfAsked(int pass)
    {
        const QString dir = qEnvironmentVariable("MIREL_ROAD_MAPS_DIR");
        if (!dir.isEmpty()) {
            QFile maps(QStringLiteral("/proc/self/smaps"));
            QFile copy(dir + QStringLiteral("/maps-%1.txt").arg(pass));
            if (maps.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
                copy.write(maps.readAll());
        }
        if (qEnvironmentVariableIntValue("MIREL_ROAD_STOP_AFTER") == pass) {
            std::fflush(stdout);
            std::_Exit(0);
        }
    }
    struct Resident {
        double asIs = 0;    // MiB
        double trimmed = 0; // MiB, after malloc_trim
        double heap = 0;    // MiB the allocator has handed out and not had back
        double anonymous = 0; // MiB of the resident figure not backed by a file
        int threads = 0;
        int stillCollections = 0; // the main engine's, since the app started
    };
    static double residentMiB(const QByteArray &field = QByteArrayLiteral("VmRSS:"))
    {
        return statusValue(field) / 1024.0;
    }
    // A number of /proc/self/status (sizes there are in KiB).
    static double statusValue(const QByteArray &field)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(field.size()).trimmed().split(' ').value(0).toDouble();
        return 0;
    }
    // As between two uses in a day: the replies in flight have landed, the user has put the
    // window away and the app has given back what it could once it stayed hidden.
    Resident resident(Walker &w)
    {
        w.forgetWalk();
        m_service.forgetRecords();
        w.quiet(1000);
        host::MemoryTrim *trim = w.app->shell->memoryTrim();
        const int trimsBefore = trim->trims();
        w.app->window()->hide();
        if (!QTest::qWaitFor([&] { return trim->trims() > trimsBefore; }, host::MemoryTrim::kDelay.count() + 3000))
            std::printf("road: the app gave nothing back while hidden\n");
        QTest::qWait(500);
        Resident r;
        r.asIs = residentMiB();
        malloc_trim(0);
        r.trimmed = residentMiB();
        r.heap = double(test::heapInUse()) / (1024.0 * 1024.0);
        r.anonymous = residentMiB(QByteArrayLiteral("RssAnon:"));
        r.threads = int(statusValue(QByteArrayLiteral("Threads:")));
        r.stillCollections = trim->stillCollections();
        // Back for the next walk.
        w.app->shell->reopen();
        (void)QTest::qWaitFor([&w] { return w.app->window()->isExposed(); }, 3000);
        return r;
    }
    // The first `limit` of (count, name) pairs, largest count first, each as `format` fills it
    // with the name and the count.
    static QStringList mostFirst(QList<QPair<int, QString>> counts, qsizetype limit, const QString &format)
    {
        std::sort(counts.begin(), counts.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        QStringList top;
        for (qsizetype i = 0; i < std::min(counts.size(), limit); ++i)
            top << format.arg(counts[i].second).arg(counts[i].first);
        return top;
    }
    // The classes with more live objects than after the first pass, most first.
    static void printCensus(int pass, int firstPass, const QHash<QString, int> &first, const QHash<QString, int> &now)
    {
        QList<QPair<int, QString>> grown;
        int total = 0;
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            const int more = it.value() - first.value(it.key());
            total += more;
            if (more > 0)
                grown.append({more, it.key()});
        }
        for (auto it = first.cbegin(); it != first.cend(); ++it)
            if (!now.contains(it.key()))
                total -= it.value();
        const QStringList top = mostFirst(grown, 12, QStringLiteral("%1 +%2"));
        // The process's threads by name ("comm"), to tell a thread left running per walk.
        QMap<QString, int> threadNames;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
            if (comm.open(QIODevice::ReadOnly))
                ++threadNames[QString::fromUtf8(comm.readAll().trimmed())];
        }
        QStringList threads;
        for (auto it = threadNames.cbegin(); it != threadNames.cend(); ++it)
            threads << QStringLiteral("%1 x%2").arg(it.key()).arg(it.value());
        std::printf("road: pass %d: live objects %+d since pass %d; grown: %s; threads: %s\n", pass, total, firstPass,
                    qPrintable(top.join(QStringLiteral(", "))), qPrintable(threads.join(QStringLiteral(", "))));
        std::fflush(stdout);
    }
    // What this walk made and still holds once it is over, most first: what a day of use
    // places anew in the heap each time.
    static void printMadeThisWalk(int pass, const QString &what, const QHash<QString, int> &made)
    {
        QList<QPair<int, QString>> all;
        int total = 0;
        for (auto it = made.cbegin(); it != made.cend(); ++it) {
            all.append({it.value(), it.key()});
            total += it.value();
        }
        const QStringList top = mostFirst(std::move(all), 24, QStringLiteral("%1: %2"));
        std::printf("road: pass %d: %d %s; most: %s\n", pass, total, qPrintable(what),
                    qPrintable(top.join(QStringLiteral(", "))));
        std::fflush(stdout);
    }
    static void printPass(int pass, const Resident &now, const Resident &first, int firstPass, const Walker &w)
    {
        std::printf("road: pass %d: %.1f MiB resident, %.1f MiB after malloc_trim (%+.1f MiB since pass %d), "
                    "%.1f MiB of it allocated (%+.1f), %.1f MiB anonymous (%+.1f), %d threads; "
                    "%d failed, the app started again %d times; %d collections once a burst held still\n",
                    pass, now.asIs, now.trimmed, now.trimmed - first.trimmed, firstPass, now.heap, now.heap - first.heap,
                    now.anonymous, now.anonymous - first.anonymous, now.threads, int(w.failures.size()), w.restarts,
                    now.stillCollections);
        std::fflush(stdout);
    }
};

QTEST_MAIN(RoadTest)
#include "test_road.moc"
