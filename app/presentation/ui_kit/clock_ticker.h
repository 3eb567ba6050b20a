#pragma once
// Frame ticks on an engine's clock for the kit's C++ animations: a callback about every 16 ms
// with the seconds since the first tick after start() (that first tick gets 0, as a frame
// ticker's does), read from the engine's clock (a ManualClock in tests, so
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

    // Restarts from zero: the next tick gets 0 (a running ticker keeps its frame cadence, so a
    // ticker restarted on every frame never gets past 0). Without an engine nothing ticks.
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
