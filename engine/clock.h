#pragma once
// Injectable time. Everything that waits or reads the time goes through a Clock, so tests run
// in virtual time with a ManualClock (tests/support) instead of sleeping.

#include <QDateTime>
#include <QObject>
#include <chrono>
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
    // One-shot when `repeat` is false; the callback runs on the event loop of the caller's thread.
    virtual std::unique_ptr<ClockTimer> schedule(std::chrono::milliseconds interval, bool repeat,
                                                 std::function<void()> callback) = 0;
};

// The real clock: wall time and QTimer.
class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    std::unique_ptr<ClockTimer> schedule(std::chrono::milliseconds interval, bool repeat,
                                         std::function<void()> callback) override;
};

} // namespace mirel
