/*
 * Signal delivery hinges on one process-wide socket pair: the handler writes to one end, and the
 * notifier made by watch() reads the other and runs the callback.
 */
#include "quit_signals.h"

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};

void onSignal(int)
{
    // Only async-signal-safe calls such as write() are allowed here.
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_pipe[1], &byte, 1);
}

} // namespace

bool QuitSignals::watch(std::function<void()> handler)
{
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0) {
        std::perror("mirel-host: socketpair");
        return false;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted calls such as read() on standard input resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [handler = std::move(handler)] {
        char byte;
        // Unread bytes would keep the notifier firing.
        [[maybe_unused]] const auto got = ::read(g_pipe[0], &byte, 1);
        handler();
    });
    return true;
}
