#pragma once
// The online check of the recording and meeting-list screens: a real request, not only the
// platform's view of the network. One instance per engine, in the engine's object registry.

#include <qcorotask.h>

#include <functional>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class ConnectivityMonitor {
public:
    using Probe = std::function<QCoro::Task<bool>()>;

    explicit ConnectivityMonitor(Probe probe) : m_probe(std::move(probe)) {}

    // The engine's instance, made on first use over the engine's RestCommon (a connectivity
    // check followed by a request to a well-known public site). Tests put their own first.
    static ConnectivityMonitor &of(engine::Engine &engine);

    // True when the probe answers true; a failing probe counts as offline.
    QCoro::Task<bool> checkOnline();
    // Nothing subscribes to connectivity changes on this platform: only a console note.
    void stopMonitoring();

private:
    Probe m_probe;
};

} // namespace mirel
