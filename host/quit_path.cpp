/*
 * Turns signals, Quit events, a method call from the app and the end of the desktop session into
 * one request that the app prepare itself, then exits once it has answered or a deadline has
 * passed. The requests meet in requestQuit() and prepareForSessionEnd(), which call ask();
 * settle() closes each ask and either exits or, after a session end alone, returns to idle. The
 * signal handler only writes a byte to a socket pair, and the rest happens in the event loop.
 */
#include "host/quit_path.h"

#include "engine/engine.h"
#include "host/host_context.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <array>
#include <utility>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace mirel::host {

namespace {

constexpr std::array<int, 3> kQuitSignals{SIGTERM, SIGINT, SIGHUP};

// The write end of the watching path's socket pair; -1 while no path watches.
volatile sig_atomic_t g_signalWrite = -1;
// Holds an action to restore only where g_taken is true at the same index; the destructor leaves
// the other signals alone.
struct sigaction g_previous[std::size(kQuitSignals)];
bool g_taken[std::size(kQuitSignals)] = {};

// Async-signal-safe: one write of one byte, errno kept.
void onQuitSignal(int signalNumber)
{
    const int savedErrno = errno;
    const int fd = g_signalWrite;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // The socket does not block, so when its buffer is full the byte is dropped; the unread
        // bytes before it already ask to quit.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

QString signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signalNumber);
    }
}

} // namespace

QuitPath::QuitPath(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_exit([](int status) { QCoreApplication::exit(status); })
{
}

QuitPath::~QuitPath()
{
    m_deadline.reset();
    if (m_channel)
        m_channel->setMethodCallHandler({});
    if (m_app)
        m_app->removeEventFilter(this);
    // The old signal actions come back before the write end is withdrawn and closed, so a later
    // signal does not write to a descriptor number that may have been reused. The notifier goes
    // before the descriptor it watches.
    if (m_watchingSignals) {
        for (std::size_t i = 0; i < kQuitSignals.size(); ++i)
            if (std::exchange(g_taken[i], false))
                ::sigaction(kQuitSignals[i], &g_previous[i], nullptr);
        const int writeEnd = g_signalWrite;
        g_signalWrite = -1;
        delete m_signalNotifier;
        ::close(writeEnd);
        ::close(m_signalRead);
    }
}

void QuitPath::attach(engine::Engine &mainEngine)
{
    if (m_channel)
        m_channel->setMethodCallHandler({});
    m_engine = &mainEngine;
    m_channel = std::make_unique<engine::MethodChannel>(mainEngine.messenger(), QStringLiteral("mirel/app_lifecycle"),
                                                        engine::Side::Host);
    serveChannel(*m_channel, this, &QuitPath::handleLifecycle);
}

// The handler's descriptor is global, so one path per process can watch; a second one gets false.
bool QuitPath::watchSignals()
{
    if (m_watchingSignals || g_signalWrite >= 0)
        return false;
    int fds[2];
    // Neither end blocks: the handler must not stall in its write, and onSignalBytes() reads until
    // nothing is left.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
        MIREL_HOST_LOG << "cannot watch quit signals:" << qt_error_string(errno);
        return false;
    }
    m_signalRead = fds[0];
    // Set before the handlers are installed, so the first signal already finds a place to go.
    g_signalWrite = fds[1];
    m_signalNotifier = new QSocketNotifier(m_signalRead, QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, &QuitPath::onSignalBytes);

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
        // A signal ignored when watching starts (as under nohup) stays ignored.
        struct sigaction current {};
        if (::sigaction(kQuitSignals[i], nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        g_taken[i] = ::sigaction(kQuitSignals[i], &action, &g_previous[i]) == 0;
    }
    m_watchingSignals = true;
    return true;
}

void QuitPath::watchApplication(QGuiApplication *app)
{
    if (!app || m_app == app)
        return;
    m_app = app;
    app->installEventFilter(this);
    // Direct: the session manager waits for the handler to return before it goes on.
    connect(app, &QGuiApplication::commitDataRequest, this, &QuitPath::onCommitData, Qt::DirectConnection);
}

// Reads in chunks of 16 until the socket is empty, as one activation may stand for several
// signals.
void QuitPath::onSignalBytes()
{
    unsigned char bytes[16];
    for (;;) {
        const ssize_t n = ::read(m_signalRead, bytes, sizeof bytes);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            requestQuit(signalName(bytes[i]));
    }
}

bool QuitPath::eventFilter(QObject *watched, QEvent *event)
{
    // Once exiting, the event loop ends through QCoreApplication::exit, not through Quit events;
    // any other Quit event is a request like the rest.
    if (event->type() == QEvent::Quit && watched == m_app.data() && m_state != State::Exiting) {
        requestQuit(QStringLiteral("the application was asked to quit"));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void QuitPath::onCommitData(QSessionManager &)
{
    prepareForSessionEnd();
}

void QuitPath::handleLifecycle(const engine::MethodCall &call, engine::MethodResultPtr result)
{
    if (call.method != QLatin1String("quit"))
        return result->notImplemented();
    // Answered before the quit starts, so the caller does not wait for the prepareToQuit exchange
    // on the same channel.
    result->success();
    requestQuit(QStringLiteral("the app asked to quit"));
}

void QuitPath::requestQuit(const QString &reason)
{
    if (isQuitting()) {
        MIREL_HOST_LOG << QStringLiteral("already quitting; %1 changes nothing").arg(reason);
        return;
    }
    // Set before ask(), which settles at once when no engine is attached and so reads this flag.
    // During a session-end ask it turns the pending return to idle into an exit.
    m_exitAfterAnswer = true;
    if (m_state == State::Asking) {
        // The session's end is already being prepared: exit once that is done.
        MIREL_HOST_LOG << QStringLiteral("quitting (%1) once the app is ready").arg(reason);
        return;
    }
    MIREL_HOST_LOG << QStringLiteral("quitting (%1): the app pauses first").arg(reason);
    ask(reason);
}

void QuitPath::prepareForSessionEnd()
{
    if (m_state == State::Idle) {
        MIREL_HOST_LOG << "the desktop session is ending: the app pauses first";
        m_exitAfterAnswer = false;
        ask(QStringLiteral("the desktop session ends"));
    }
    // Without an engine, ask() has already settled and its signal is past, so waiting for it would
    // have nothing to end it.
    if (m_state != State::Asking)
        return;
    // The nested loop holds the caller while events are still handled, so the app's reply can
    // arrive. An ask begun by requestQuit() is waited for in the same way.
    QEventLoop loop;
    connect(this, &QuitPath::settled, &loop, &QEventLoop::quit);
    loop.exec();
}

void QuitPath::ask(const QString &)
{
    m_state = State::Asking;
    // Ties the deadline and the reply to this ask. If this is run 3, settle() moves m_run to 4,
    // and whichever of the two comes later still carries 3 and is ignored.
    const int run = ++m_run;
    if (!m_engine) {
        settle(false, QStringLiteral("no app to prepare; quitting"));
        return;
    }
    m_deadline = m_clock.schedule(m_timeout, false, [this, run] {
        if (run == m_run)
            settle(false, QStringLiteral("the app did not finish preparing within %1 s; quitting anyway")
                              .arg(m_timeout.count() / 1000.0));
    });
    QPointer<QuitPath> self(this);
    // An error or a missing handler settles the ask too; neither is retried nor holds up the quit.
    m_channel->invokeMethod(QStringLiteral("prepareToQuit"), {}, [self, run](const engine::Reply &reply) {
        if (!self || run != self->m_run)
            return;
        switch (reply.kind) {
        case engine::Reply::Kind::Success:
            self->settle(true, QStringLiteral("the app is ready to quit"));
            break;
        case engine::Reply::Kind::MissingHandler:
            self->settle(true, QStringLiteral("the app does not prepare for quitting yet"));
            break;
        case engine::Reply::Kind::NotImplemented:
            self->settle(true, QStringLiteral("the app does not know how to prepare for quitting"));
            break;
        case engine::Reply::Kind::Error:
            self->settle(true, QStringLiteral("the app failed to prepare for quitting: %1 %2")
                                   .arg(reply.errorCode, reply.errorMessage));
            break;
        }
    });
}

// The new state is set and settled() emitted before exiting, so a waiting prepareForSessionEnd()
// is released first. The return to Idle after a session-end ask lets a later request ask again.
void QuitPath::settle(bool answered, const QString &line)
{
    if (m_state != State::Asking)
        return;
    m_deadline.reset();
    ++m_run; // a late reply of this ask is ignored
    MIREL_HOST_LOG << line;
    m_state = m_exitAfterAnswer ? State::Exiting : State::Idle;
    emit settled(answered);
    if (m_state == State::Exiting)
        m_exit(0);
}

} // namespace mirel::host
