/*
 * Counts the wait down with a repeating one-second clock timer and reports each step through the
 * callback. The callback may call start from within a tick, so the timer that is firing has to
 * outlive that call.
 */
#include "presentation/auth/resend_countdown.h"

#include "engine/clock.h"

namespace mirel {

ResendCountdown::ResendCountdown(Clock &clock, Ending ending, std::function<void()> changed)
    : m_clock(clock), m_ending(ending), m_changed(std::move(changed))
{
}

ResendCountdown::~ResendCountdown() = default;

void ResendCountdown::start()
{
    m_seconds = waitSeconds;
    m_canResend = false;
    // A timer is never released inside its own tick (a restart from `changed`): it is set aside
    // and released on a later start.
    if (!m_inTick)
        m_retired.reset();
    if (m_timer) {
        m_timer->cancel();
        if (m_inTick)
            m_retired = std::move(m_timer);
    }
    m_timer = m_clock.schedule(std::chrono::seconds(1), true, [this] { tick(); });
    if (m_changed)
        m_changed();
}

bool ResendCountdown::claimResend()
{
    if (!m_canResend)
        return false;
    start();
    return true;
}

bool ResendCountdown::isRunning() const { return m_timer && m_timer->isActive(); }

void ResendCountdown::tick()
{
    m_inTick = true;
    // From 30, StopAtZero reaches 0 and allows the resend on the 30th tick; ShowZero reaches 0 on
    // the 30th and allows it on the 31st.
    if (m_ending == Ending::StopAtZero) {
        --m_seconds;
        if (m_seconds <= 0) {
            m_canResend = true;
            m_timer->cancel();
        }
    } else if (m_seconds > 0) {
        --m_seconds;
    } else {
        m_canResend = true;
        m_timer->cancel();
    }
    // Runs after the cancel above: a restart from here installs a new timer in m_timer, which a
    // later cancel would stop.
    if (m_changed)
        m_changed();
    m_inTick = false;
}

} // namespace mirel
