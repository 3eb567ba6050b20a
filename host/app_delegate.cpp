#include "host/app_delegate.h"

#include "main.h"

#include <QApplication>
#include <QDebug>

namespace mirel::host {

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent)
{
    registerAppEntries(m_entries);
}

AppDelegate::~AppDelegate()
{
    m_shell.reset();
}

bool AppDelegate::applicationWillFinishLaunching()
{
    const QByteArray dir = qgetenv("MIREL_INSTANCE_DIR");
    m_guard = std::make_unique<SingleInstanceGuard>(
        dir.isEmpty() ? SingleInstanceGuard::defaultDirectory() : QString::fromLocal8Bit(dir));
    if (!m_guard->claim())
        return false;
    connect(m_guard.get(), &SingleInstanceGuard::activationRequested, this,
            &AppDelegate::applicationShouldHandleReopen);
    return true;
}

void AppDelegate::applicationDidFinishLaunching()
{
    m_shell = std::make_unique<HostShell>(m_entries, m_clock);
    m_shell->start();
}

void AppDelegate::applicationShouldHandleReopen()
{
    qInfo("[Mirel] asked to show the main window");
    if (m_shell)
        m_shell->reopen();
}

int runHost(int argc, char **argv)
{
    // Panels place themselves and stay on top, which Wayland does not allow: run on X11
    // (XWayland) unless the user chose a platform.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mirel"));
    QApplication::setOrganizationName(QStringLiteral("Mirel"));
    QApplication::setApplicationVersion(QStringLiteral(MIREL_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    AppDelegate delegate;
    if (!delegate.applicationWillFinishLaunching()) {
        qInfo("[Mirel] another copy is running; it was asked to come to the front");
        return 0;
    }
    delegate.applicationDidFinishLaunching();
    return app.exec();
}

} // namespace mirel::host
