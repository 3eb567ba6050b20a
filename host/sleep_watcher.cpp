/*
 * Subscribes to logind's sleep signal on the given bus for as long as the object lives, and hands
 * each bool on unchanged to deliver(). When the bus is not connected or the subscription fails,
 * m_watching stays false.
 */
#include "host/sleep_watcher.h"

namespace mirel::host {

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSignal = QStringLiteral("PrepareForSleep");
} // namespace

LogindSleepWatcher::LogindSleepWatcher(QDBusConnection bus, QObject *parent)
    : SleepSource(parent), m_bus(std::move(bus))
{
    // Naming the service makes the bus deliver only what its current owner sends.
    if (m_bus.isConnected())
        m_watching = m_bus.connect(kService, kPath, kInterface, kSignal, this, SLOT(onPrepareForSleep(bool)));
}

LogindSleepWatcher::~LogindSleepWatcher()
{
    // These arguments must match the ones given to connect(), since they identify the subscription
    // to remove.
    if (m_watching)
        m_bus.disconnect(kService, kPath, kInterface, kSignal, this, SLOT(onPrepareForSleep(bool)));
}

void LogindSleepWatcher::onPrepareForSleep(bool sleeping) { deliver(sleeping); }

} // namespace mirel::host
