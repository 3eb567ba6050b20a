#include "clock_ticker.h"

#include "engine/clock.h"
#include "engine/engine.h"

namespace mirel {

ClockTicker::ClockTicker() = default;
ClockTicker::~ClockTicker() = default;

void ClockTicker::start(engine::Engine *engine, Tick tick)
{
    // Already ticking: keep the frame cadence; the next tick counts as the first.
    if (engine && engine == m_engine && isActive()) {
        m_tick = std::move(tick);
        m_start = QDateTime();
        return;
    }
    stop();
    if (!m_inTick)
        m_retired.clear();
    if (!engine)
        return;
    m_engine = engine;
    m_tick = std::move(tick);
    Clock &clock = engine::clockOf(*engine);
    m_start = QDateTime();
    m_timer = clock.schedule(std::chrono::milliseconds(frameMs), true, [this] {
        if (!m_engine) {
            stop();
            return;
        }
        const QDateTime now = engine::clockOf(*m_engine).now();
        if (!m_start.isValid())
            m_start = now;
        const double seconds = m_start.msecsTo(now) / 1000.0;
        // The callback may stop or restart this ticker; keep it alive while it runs.
        const Tick tick = m_tick;
        const bool outer = !m_inTick;
        m_inTick = true;
        tick(seconds);
        if (outer)
            m_inTick = false;
    });
}

void ClockTicker::stop()
{
    if (m_timer)
        m_timer->cancel();
    if (m_inTick && m_timer)
        m_retired.push_back(std::move(m_timer));
    m_timer.reset();
}

bool ClockTicker::isActive() const { return m_timer && m_timer->isActive(); }

} // namespace mirel
