#pragma once
// The application: one running copy per user, alive with no window open, and the host shell.

#include "engine/clock.h"
#include "engine/engine.h"
#include "host/host_shell.h"
#include "host/single_instance.h"

#include <memory>

class QApplication;

namespace mirel::host {

class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // The single-instance guard, before any engine, window or store exists. Returns false when
    // another copy runs (it was asked to show itself) and this process should exit with 0.
    bool applicationWillFinishLaunching();
    void applicationDidFinishLaunching();

    // Showing the main window again when the app is launched a second time.
    void applicationShouldHandleReopen();

    HostShell *shell() const { return m_shell.get(); }

private:
    engine::EntryTable m_entries;
    SystemClock m_clock;
    std::unique_ptr<SingleInstanceGuard> m_guard;
    std::unique_ptr<HostShell> m_shell;
};

// The program: application set-up, the delegate and the event loop.
int runHost(int argc, char **argv);

} // namespace mirel::host
