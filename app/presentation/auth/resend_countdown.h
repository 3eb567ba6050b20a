#pragma once
// The wait before a new one-time code may be asked for: 30 seconds, counted down once a second on
// the given clock (the engine's clock; a ManualClock in tests). `changed` runs after every step.
//
// Two endings: StopAtZero allows the resend on the tick that brings the seconds to 0;
// ShowZero lets 0 stand for one more tick before allowing it.
//
// Destroying the countdown stops its timer, so a closed screen gets no more ticks.

#include <chrono>
#include <functional>
#include <memory>

namespace mirel {

class Clock;
class ClockTimer;

class ResendCountdown {
public:
    static constexpr int waitSeconds = 30;
    enum class Ending { StopAtZero, ShowZero };

    ResendCountdown(Clock &clock, Ending ending, std::function<void()> changed = {});
    ~ResendCountdown();
    ResendCountdown(const ResendCountdown &) = delete;
    ResendCountdown &operator=(const ResendCountdown &) = delete;

    // Back to 30 seconds with the resend not allowed, dropping a running countdown.
    void start();
    // A tap on the resend line: when allowed, restarts the countdown and answers true (the caller
    // then sends the request, without waiting for it); otherwise does nothing and answers false.
    bool claimResend();

    int secondsLeft() const { return m_seconds; }
    bool canResend() const { return m_canResend; }
    bool isRunning() const;

private:
    void tick();

    Clock &m_clock;
    Ending m_ending;
    std::function<void()> m_changed;
    std::unique_ptr<ClockTimer> m_timer;
    std::unique_ptr<ClockTimer> m_retired;
    bool m_inTick = false;
    int m_seconds = waitSeconds;
    bool m_canResend = false;
};

} // namespace mirel
