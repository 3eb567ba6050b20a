#pragma once
// SIGINT and SIGTERM delivered on the event loop: the handler only writes a byte to a socket pair,
// and a notifier on the other end calls `onSignal` from the loop, where anything may be done.

#include <QSocketNotifier>

#include <functional>
#include <memory>

class QuitSignals {
public:
    // False when the socket pair cannot be made (the reason is printed).
    bool watch(std::function<void()> onSignal);

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};
