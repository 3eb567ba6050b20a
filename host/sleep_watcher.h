#pragma once
// Sleep and wake from logind: the signal PrepareForSleep(bool) of org.freedesktop.login1.Manager
// on the system bus (true before sleeping, false after waking), taken only when sent by the owner
// of the name "org.freedesktop.login1"; the same signal from any other sender is ignored. Without
// a system bus nothing arrives.

#include "host/capture_watchers.h"

#include <QDBusConnection>

namespace mirel::host {

class LogindSleepWatcher final : public SleepSource {
    Q_OBJECT
public:
    explicit LogindSleepWatcher(QDBusConnection bus, QObject *parent = nullptr);
    ~LogindSleepWatcher() override;

    // The signal is subscribed to.
    bool isWatching() const { return m_watching; }

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    QDBusConnection m_bus;
    bool m_watching = false;
};

} // namespace mirel::host
