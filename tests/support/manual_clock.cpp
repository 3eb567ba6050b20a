/*
 * Runs timers on simulated time. schedule() files an entry in the shared state under a new id, and
 * advance() steps from one due time to the next, calling back on the caller's stack. The returned
 * handle holds the id and a weak reference, so it can outlive the clock.
 */
#include "support/manual_clock.h"

namespace mirel::test {

class ManualClock::Timer final : public ClockTimer {
public:
    Timer(std::weak_ptr<State> state, int id) : m_state(std::move(state)), m_id(id) {}
    ~Timer() override { cancel(); }
    void cancel() override
    {
        if (auto s = m_state.lock())
            s->timers.erase(m_id);
    }
    bool isActive() const override
    {
        auto s = m_state.lock();
        return s && s->timers.count(m_id);
    }

private:
    std::weak_ptr<State> m_state;
    int m_id;
};

std::unique_ptr<ClockTimer> ManualClock::schedule(std::chrono::milliseconds interval, bool repeat,
                                                  std::function<void()> callback)
{
    const int id = m_state->nextId++;
    m_state->timers.emplace(id, Entry{m_state->elapsed + interval.count(), interval.count(), repeat,
                                      std::move(callback)});
    return std::make_unique<Timer>(m_state, id);
}

void ManualClock::advance(std::chrono::milliseconds by)
{
    const qint64 target = m_state->elapsed + by.count();
    for (;;) {
        // The earliest due timer (ties by creation order).
        int bestId = 0;
        qint64 bestDue = target + 1;
        for (const auto &[id, e] : m_state->timers)
            if (e.due < bestDue) {
                bestDue = e.due;
                bestId = id;
            }
        if (!bestId)
            break;
        m_now = m_now.addMSecs(bestDue - m_state->elapsed);
        m_state->elapsed = bestDue;
        auto &entry = m_state->timers.at(bestId);
        // Copied because the entry may be gone before the call: a one-shot is erased first, and a
        // callback may cancel its own timer.
        auto callback = entry.callback;
        // A repeat of 100 ms under advance(250) from zero fires at 100 and 200 and is next due at
        // 300. An interval of 0 counts as 1, or this loop would never end.
        if (entry.repeat)
            entry.due += std::max<qint64>(entry.interval, 1);
        else
            m_state->timers.erase(bestId);
        callback();
    }
    m_now = m_now.addMSecs(target - m_state->elapsed);
    m_state->elapsed = target;
}

int ManualClock::activeTimers() const { return int(m_state->timers.size()); }

} // namespace mirel::test
