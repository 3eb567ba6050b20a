#pragma once
// The online check of the recording and meeting-list screens: a real request, not only the
// platform's view of the network. It also holds the platform's connectivity watcher (given at
// construction) and at most one subscription to its changes, which stopMonitoring() ends; the
// wipe of pending recording data stops it. One instance per engine, in the engine's registry.

#include <qcorotask.h>

#include <functional>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class ConnectivityCheck;

class ConnectivityMonitor {
public:
    using Probe = std::function<QCoro::Task<bool>()>;
    // A placed subscription, told to end when the monitor stops or replaces it.
    using Subscription = std::function<void()>;

    explicit ConnectivityMonitor(Probe probe, ConnectivityCheck *watcher = nullptr)
        : m_probe(std::move(probe)), m_watcher(watcher) {}
    ~ConnectivityMonitor();
    ConnectivityMonitor(const ConnectivityMonitor &) = delete;
    ConnectivityMonitor &operator=(const ConnectivityMonitor &) = delete;

    // The engine's instance, made on first use over the engine's RestCommon (a connectivity
    // check followed by a request to a well-known public site). Tests put their own first.
    static ConnectivityMonitor &of(engine::Engine &engine);

    // True when the probe answers true; a failing probe counts as offline.
    QCoro::Task<bool> checkOnline();
    // Ends and clears the current subscription, if any, and notes that monitoring stopped.
    void stopMonitoring();

    // The platform's watcher (may be null: nothing to watch).
    ConnectivityCheck *watcher() const { return m_watcher; }
    // Holds `subscription`; one already held is ended first.
    void setSubscription(Subscription subscription);
    bool isMonitoring() const { return bool(m_subscription); }

private:
    void endSubscription();

    Probe m_probe;
    ConnectivityCheck *m_watcher = nullptr;
    Subscription m_subscription;
};

} // namespace mirel
