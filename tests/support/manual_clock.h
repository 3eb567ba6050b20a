#pragma once
// A clock that moves only when the test says so. Timers fire, in due order, inside advance().

#include "engine/clock.h"

#include <map>
#include <memory>

namespace mirel::test {

class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC))
        : m_now(std::move(start)), m_state(std::make_shared<State>()) {}

    QDateTime now() const override { return m_now; }
    // Moves with advance() only: jumpWallClock() leaves it where it is.
    std::chrono::milliseconds monotonic() const override { return std::chrono::milliseconds(m_state->elapsed); }
    std::unique_ptr<ClockTimer> schedule(std::chrono::milliseconds interval, bool repeat,
                                         std::function<void()> callback) override;

    // Moves time forward by `by`, firing every timer that falls due on the way.
    void advance(std::chrono::milliseconds by);
    // Sets the wall clock forward (or back, when negative) as a user or a time server would:
    // no timer fires and monotonic() does not move.
    void jumpWallClock(std::chrono::milliseconds by) { m_now = m_now.addMSecs(by.count()); }
    int activeTimers() const;

private:
    struct Entry {
        qint64 due;
        qint64 interval;
        bool repeat;
        std::function<void()> callback;
        bool active = true;
    };
    struct State {
        qint64 elapsed = 0;
        std::map<int, Entry> timers;
        int nextId = 1;
    };
    class Timer;
    QDateTime m_now;
    std::shared_ptr<State> m_state;
};

} // namespace mirel::test
