#pragma once
// Injectable time. Everything that waits or reads the time goes through a Clock, so tests run
// in virtual time with a ManualClock (tests/support) instead of sleeping.

#include <QDateTime>
#include <QObject>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

namespace mirel {

// A scheduled callback; destroying or cancelling it stops it.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Time that only moves forward, for measuring waits and deadlines: the wall clock can be set
    // back or forward while a wait runs. Only differences between two readings mean anything.
    // A clock whose now() moves only when told (a test's or a tool's) may keep this default.
    virtual std::chrono::milliseconds monotonic() const
    {
        return std::chrono::milliseconds(now().toMSecsSinceEpoch());
    }
    // One-shot when `repeat` is false; the callback runs on the event loop of the caller's thread.
    virtual std::unique_ptr<ClockTimer> schedule(std::chrono::milliseconds interval, bool repeat,
                                                 std::function<void()> callback) = 0;
};

// The real clock: wall time and QTimer.
class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    std::chrono::milliseconds monotonic() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
    std::unique_ptr<ClockTimer> schedule(std::chrono::milliseconds interval, bool repeat,
                                         std::function<void()> callback) override;
};

// Awaitable pause on a clock, for coroutines that wait (polling, debounce, retries):
//
//     co_await delay(clock, std::chrono::seconds(5));
//
// With a ManualClock the coroutine resumes inside advance(), so tests run in virtual time.
// The awaiting coroutine must outlive the pause (guard the owner with lifeGuard() as usual).
class ClockDelay {
public:
    ClockDelay(Clock &clock, std::chrono::milliseconds duration) : m_clock(clock), m_duration(duration) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_timer = m_clock.schedule(m_duration, false, [handle] { handle.resume(); });
    }
    void await_resume() noexcept { m_timer.reset(); }

private:
    Clock &m_clock;
    std::chrono::milliseconds m_duration;
    std::unique_ptr<ClockTimer> m_timer;
};

inline ClockDelay delay(Clock &clock, std::chrono::milliseconds duration) { return ClockDelay(clock, duration); }

} // namespace mirel
