/*
 * Runs scheduled callbacks on Qt's event loop; each timer object owns its callback and goes to the
 * caller, so dropping the returned pointer ends the schedule.
 */
#include "engine/clock.h"

#include <QTimer>

namespace mirel {

namespace {

class QtClockTimer final : public ClockTimer {
public:
    QtClockTimer(std::chrono::milliseconds interval, bool repeat, std::function<void()> callback)
    {
        m_timer.setSingleShot(!repeat);
        m_timer.setTimerType(Qt::PreciseTimer);
        // The connection has no context object; it ends with its sender m_timer, which also frees
        // the stored callback.
        QObject::connect(&m_timer, &QTimer::timeout, [cb = std::move(callback)] { cb(); });
        m_timer.start(interval);
    }
    void cancel() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<ClockTimer> SystemClock::schedule(std::chrono::milliseconds interval, bool repeat,
                                                  std::function<void()> callback)
{
    return std::make_unique<QtClockTimer>(interval, repeat, std::move(callback));
}

} // namespace mirel
