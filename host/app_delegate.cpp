#include "host/app_delegate.h"

#include "engine/facilities/link_facility.h"
#include "host/app_icon.h"
#include "host/links.h"
#include "host/scene_graph_backend.h"
#include "main.h"

#include <QApplication>
#include <QGuiApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPluginLoader>
#include <QThread>

namespace mirel::host {

namespace {

void loadPlugins(const QString &directory)
{
    const QDir dir(directory);
    for (const QString &file : dir.entryList({QStringLiteral("*.so")}, QDir::Files))
        QPluginLoader(dir.filePath(file)).load();
}

void warmUpForStartup()
{
    const QStringList pluginDirs = QCoreApplication::libraryPaths();
    // In the order the start-up first asks for them.
    for (const QString &root : pluginDirs) {
        const QString sqlite = root + QStringLiteral("/sqldrivers/libqsqlite.so");
        if (QFileInfo::exists(sqlite))
            QPluginLoader(sqlite).load();
    }
    for (const QString &root : pluginDirs)
        loadPlugins(root + QStringLiteral("/networkinformation"));
    (void)QFontDatabase::families();
    // A picture from the network has no format name: Qt asks every image-format plugin whether
    // it reads the bytes, so the first one loads them all.
    for (const QString &root : pluginDirs)
        loadPlugins(root + QStringLiteral("/imageformats"));
}

} // namespace

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent)
    , m_quitPath(std::make_unique<QuitPath>(m_clock))
{
    registerAppEntries(m_entries);
}

AppDelegate::AppDelegate(engine::EntryTable entries, QObject *parent)
    : QObject(parent)
    , m_entries(std::move(entries))
    , m_quitPath(std::make_unique<QuitPath>(m_clock))
{
}

AppDelegate::~AppDelegate()
{
    m_shell.reset();
    if (m_startupWarmup)
        m_startupWarmup->wait();
}

bool AppDelegate::applicationWillFinishLaunching()
{
    const QByteArray dir = qgetenv("MIREL_INSTANCE_DIR");
    m_guard = std::make_unique<SingleInstanceGuard>(
        dir.isEmpty() ? SingleInstanceGuard::defaultDirectory() : QString::fromLocal8Bit(dir));
    if (!m_guard->claim(m_launchLink))
        return false;
    connect(m_guard.get(), &SingleInstanceGuard::activationRequested, this,
            &AppDelegate::onActivationRequested);
    return true;
}

std::optional<QString> AppDelegate::singleInstanceFailure() const
{
    return m_guard ? m_guard->failure() : std::nullopt;
}

void AppDelegate::applicationDidFinishLaunching()
{
    // From here on a quit signal waits for the event loop instead of ending the process on the
    // spot; once the main engine exists its logic prepares first.
    m_quitPath->watchSignals();
    m_quitPath->watchApplication(qobject_cast<QGuiApplication *>(QCoreApplication::instance()));
    // Work the main thread would otherwise do before the first frame, done here on a thread of
    // its own while the shell and the first page are built: loading the plugins the start-up
    // asks for (the SQLite driver of the stores, the network-information backends, all loaded
    // to pick one, and the image formats; a plugin's library is loaded once per process, so the
    // main thread then finds it loaded), and reading the font database (fontconfig's
    // configuration and caches, then every family), which the first text laid out would read.
    // Both are thread-safe; the main thread finds them done, or waits for the rest.
    m_startupWarmup.reset(QThread::create(&warmUpForStartup));
    m_startupWarmup->setObjectName(QStringLiteral("mirel.warmup"));
    m_startupWarmup->start();
    m_shell = std::make_unique<HostShell>(m_entries, m_clock);
    m_shell->start();
    m_quitPath->attach(*m_shell->mainEngine());
    connect(m_shell.get(), &HostShell::quitRequested, m_quitPath.get(),
            [path = m_quitPath.get()] { path->requestQuit(QStringLiteral("the tray's Quit")); });
    if (m_launchLink)
        openLaunchLink(*m_launchLink);
}

void AppDelegate::openLaunchLink(const QString &link)
{
    engine::LinkFacility *links = m_shell->mainLinks();
    if (!links)
        return;
    // The main engine's entry has been posted but not run: the initial link is in place before
    // it looks, and a delivery queued now comes after it.
    switch (classifyLink(link, shareHost())) {
    case LinkKind::AppLink:
        qInfo("[Mirel] launched with a link");
        links->setInitialLink(link);
        break;
    case LinkKind::SignInCallback:
        qInfo("[Mirel] launched with a sign-in callback");
        QMetaObject::invokeMethod(links, [links, link] { links->deliverSignInCallback(link); },
                                  Qt::QueuedConnection);
        break;
    case LinkKind::Refused:
        logRefusedLink();
        break;
    }
}

void AppDelegate::applicationShouldHandleReopen()
{
    qInfo("[Mirel] asked to show the main window");
    if (m_shell)
        m_shell->reopen();
}

void AppDelegate::applicationOpenLink(const QString &link)
{
    if (engine::LinkFacility *links = m_shell ? m_shell->mainLinks() : nullptr)
        passLink(*links, link, shareHost());
}

void AppDelegate::onActivationRequested(const std::optional<QString> &link)
{
    applicationShouldHandleReopen();
    if (link)
        applicationOpenLink(*link);
}

const QString &AppDelegate::shareHost()
{
    if (!m_shareHost)
        m_shareHost = shareHostForLinks();
    return *m_shareHost;
}

int runHost(int argc, char **argv)
{
    // Panels place themselves and stay on top, which Wayland does not allow: run on X11
    // (XWayland) unless the user chose a platform.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Qt Multimedia loads one backend per process. FFmpeg plays the recordings over HTTP (with
    // ranges) with no further plugin packages; GStreamer would need several. The user's own
    // QT_MEDIA_BACKEND wins.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mirel"));
    QApplication::setOrganizationName(QStringLiteral("Mirel"));
    QApplication::setApplicationVersion(QStringLiteral(MIREL_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    QApplication::setDesktopFileName(QStringLiteral("mirel"));
    QApplication::setWindowIcon(applicationIcon());

    AppDelegate delegate;
    delegate.setLaunchLink(launchLinkArgument(QApplication::arguments()));
    if (!delegate.applicationWillFinishLaunching()) {
        if (const auto failure = delegate.singleInstanceFailure()) {
            qCritical().noquote() << QStringLiteral("[Mirel] cannot start: the single-instance lock failed: ") + *failure;
            return 1;
        }
        qInfo("[Mirel] another copy is running; it was asked to come to the front");
        return 0;
    }
    // Before the first window: the windows' scene graph is chosen once per process.
    chooseSceneGraphBackend();
    delegate.applicationDidFinishLaunching();
    return app.exec();
}

} // namespace mirel::host
