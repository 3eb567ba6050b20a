/*
 * Carries signals from handler context to the Qt event loop through a pipe. The constructor
 * publishes the write end in a global before it installs the handlers, each signal then adds one
 * byte, and drain() emits received once per byte. The destructor restores the handlers first and
 * closes the descriptors last.
 */
#include "signal_pipe.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace mirel::tools {

namespace {

volatile sig_atomic_t g_writeFd = -1;
struct sigaction g_previous[65];
struct sigaction g_previousPipe;

extern "C" void onSignal(int signalNumber)
{
    // write() may change errno, which the interrupted code may be about to check.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (g_writeFd >= 0)
        (void)!::write(g_writeFd, &byte, 1);
    errno = saved;
}

} // namespace

SignalPipe::SignalPipe(const QList<int> &signalNumbers, QObject *parent)
    : QObject(parent), m_signals(signalNumbers)
{
    if (g_writeFd >= 0)
        throw std::logic_error("only one SignalPipe at a time");
    // Non-blocking at both ends: the handler cannot stall on a full pipe, and drain() stops once
    // it is empty.
    if (::pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("could not make the signal pipe");
    g_writeFd = m_fds[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_fds[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SignalPipe::drain);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : m_signals) {
        if (number > 0 && number < 65)
            ::sigaction(number, &action, &g_previous[number]);
    }
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &g_previousPipe);
}

SignalPipe::~SignalPipe()
{
    // Handlers go back before the descriptors close, or a late signal could write to a closed or
    // reused descriptor.
    for (int number : m_signals) {
        if (number > 0 && number < 65)
            ::sigaction(number, &g_previous[number], nullptr);
    }
    ::sigaction(SIGPIPE, &g_previousPipe, nullptr);
    g_writeFd = -1;
    m_notifier.reset();
    ::close(m_fds[0]);
    ::close(m_fds[1]);
}

void SignalPipe::drain()
{
    unsigned char bytes[64];
    for (;;) {
        const ssize_t n = ::read(m_fds[0], bytes, sizeof bytes);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            emit received(bytes[i]);
    }
}

} // namespace mirel::tools
