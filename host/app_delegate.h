#pragma once
// The application: one running copy per user, alive with no window open, and the host shell.

#include "engine/clock.h"
#include "engine/engine.h"
#include "host/host_shell.h"
#include "host/quit_path.h"
#include "host/single_instance.h"

#include <memory>
#include <optional>

class QApplication;
class QThread;

namespace mirel::host {

class AppDelegate : public QObject {
    Q_OBJECT
public:
    // With the library's entries.
    explicit AppDelegate(QObject *parent = nullptr);
    // With other entries (tests).
    explicit AppDelegate(engine::EntryTable entries, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The link this process was started with (launchLinkArgument), set before launching.
    void setLaunchLink(std::optional<QString> link) { m_launchLink = std::move(link); }

    // The single-instance guard, before any engine, window or store exists. Returns false when
    // another copy runs (it was asked to show itself and given the launch link) and this process
    // should exit with 0.
    bool applicationWillFinishLaunching();
    // Why the single-instance lock could not be taken at all, when that is why the above
    // returned false (the process should then exit with 1).
    std::optional<QString> singleInstanceFailure() const;
    // Builds the host. The launch link then goes to the main engine's link facility: an
    // application link as its initial link, the sign-in return delivered once the engine runs.
    void applicationDidFinishLaunching();

    // Showing the main window again when the app is launched a second time.
    void applicationShouldHandleReopen();
    // A link relayed by a later launch: classified, then delivered to the main engine.
    void applicationOpenLink(const QString &link);

    HostShell *shell() const { return m_shell.get(); }
    // How the process ends: every way out goes through it (made in the constructor).
    QuitPath *quitPath() const { return m_quitPath.get(); }

private:
    void openLaunchLink(const QString &link);
    void onActivationRequested(const std::optional<QString> &link);
    // AppConfiguration's share host, read once when the first link arrives.
    const QString &shareHost();

    engine::EntryTable m_entries;
    std::optional<QString> m_launchLink;
    std::optional<QString> m_shareHost;
    SystemClock m_clock;
    std::unique_ptr<SingleInstanceGuard> m_guard;
    std::unique_ptr<QuitPath> m_quitPath; // outlives the shell: it may still be asked while the shell goes
    std::unique_ptr<QThread> m_startupWarmup; // loads plugins and fonts while the shell starts
    std::unique_ptr<HostShell> m_shell;
};

// The program: application set-up, the delegate and the event loop.
int runHost(int argc, char **argv);

} // namespace mirel::host
