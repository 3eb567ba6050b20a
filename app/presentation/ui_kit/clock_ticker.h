#pragma once
// Frame ticks on an engine's clock for the kit's C++ animations: a callback about every 16 ms
// with the seconds since start(), read from the engine's clock (a ManualClock in tests, so
// animations step inside advance()). The clock is asked for on every start and tick.

#include <QDateTime>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

namespace mirel {
class ClockTimer;
namespace engine {
class Engine;
}

class ClockTicker {
public:
    static constexpr int frameMs = 16;
    using Tick = std::function<void(double seconds)>;

    ClockTicker();
    ~ClockTicker();
    ClockTicker(const ClockTicker &) = delete;
    ClockTicker &operator=(const ClockTicker &) = delete;

    // Restarts from zero. Without an engine nothing ticks.
    void start(engine::Engine *engine, Tick tick);
    void stop();
    bool isActive() const;

private:
    QPointer<engine::Engine> m_engine;
    std::unique_ptr<ClockTimer> m_timer;
    // Timers stopped from inside their own tick, released once outside it.
    std::vector<std::unique_ptr<ClockTimer>> m_retired;
    bool m_inTick = false;
    QDateTime m_start;
    Tick m_tick;
};

} // namespace mirel
