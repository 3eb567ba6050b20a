#pragma once
// The one way the host ends the process. Whatever asks for the end (the tray's Quit, the logic's
// "quit", SIGTERM, SIGINT or SIGHUP, the desktop session ending), the main engine's logic first
// runs "prepareToQuit" on "mirel/app_lifecycle" (the recording is paused and made durable) and
// the process exits once it answers, or when it has not answered within the time-out. A request
// while that runs starts nothing more.
//
//     QuitPath quit(clock);
//     quit.watchSignals();                 // before anything that could be lost
//     quit.attach(*shell.mainEngine());
//     quit.watchApplication(qApp);         // Quit events and the session manager's commit
//     ...
//     quit.requestQuit(QStringLiteral("the tray's Quit"));
//
// Signals reach the event loop through a socket pair: the handler only writes the signal's
// number, which is all a signal handler may safely do.

#include "engine/clock.h"
#include "engine/method_channel.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QGuiApplication;
class QSessionManager;
class QSocketNotifier;

namespace mirel::engine {
class Engine;
}

namespace mirel::host {

class QuitPath : public QObject {
    Q_OBJECT
public:
    using ExitFunction = std::function<void(int status)>;
    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

    // `clock` must outlive the path.
    explicit QuitPath(Clock &clock, QObject *parent = nullptr);
    ~QuitPath() override;

    // The engine whose logic prepares; the path also serves the host's side of
    // "mirel/app_lifecycle" on it ("quit": the logic asks to end the application). Without an
    // engine (or once it is gone) a quit exits at once.
    void attach(engine::Engine &mainEngine);
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    // How the process finally ends; QCoreApplication::exit by default.
    void setExitFunction(ExitFunction exit) { m_exit = std::move(exit); }

    // SIGTERM, SIGINT and SIGHUP start the quit, except one that is ignored when watching starts
    // (as under nohup), which stays ignored. One path at a time watches them; false when another one does
    // or the socket pair cannot be made. The previous handlers come back when the path is
    // destroyed.
    bool watchSignals();
    // Quit events sent to the application (QCoreApplication::quit, the session manager's "die")
    // start the quit instead of ending the event loop; the session manager's commit request waits
    // for the logic to prepare (prepareForSessionEnd).
    void watchApplication(QGuiApplication *app);

    // Starts quitting: asks the logic to prepare, then exits with 0 when it answers or the
    // time-out passes. While a quit runs, a request is printed and ignored.
    void requestQuit(const QString &reason);
    // The desktop session is about to end (the session manager asks to commit data): the logic
    // prepares as for a quit and this returns once it answered or the time-out passed, running
    // the event loop meanwhile. The process does not exit here; the session's end follows as a
    // Quit event, which runs the full path (quickly, with everything already paused).
    void prepareForSessionEnd();

    bool isQuitting() const { return m_state == State::Exiting || (m_state == State::Asking && m_exitAfterAnswer); }
    bool isAsking() const { return m_state == State::Asking; }

signals:
    // The logic answered "prepareToQuit" (`answered` true) or the time-out passed (false).
    void settled(bool answered);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class State { Idle, Asking, Exiting };

    void ask(const QString &reason);
    void settle(bool answered, const QString &line);
    void onSignalBytes();
    void onCommitData(QSessionManager &manager);
    void handleLifecycle(const engine::MethodCall &call, engine::MethodResultPtr result);

    Clock &m_clock;
    std::chrono::milliseconds m_timeout = kDefaultTimeout;
    ExitFunction m_exit;
    QPointer<engine::Engine> m_engine;
    std::unique_ptr<engine::MethodChannel> m_channel;
    State m_state = State::Idle;
    bool m_exitAfterAnswer = false;
    int m_run = 0; // tells the replies of one ask from those of an earlier one
    std::unique_ptr<ClockTimer> m_deadline;
    QPointer<QGuiApplication> m_app;

    bool m_watchingSignals = false;
    int m_signalRead = -1;
    QSocketNotifier *m_signalNotifier = nullptr;
};

} // namespace mirel::host
