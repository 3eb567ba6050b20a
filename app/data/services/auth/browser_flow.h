#pragma once
// One browser sign-in in progress, as its coroutine waits for it. It ends once: with a value
// (the redirect came back and was good) or with nothing (cancelled, timed out, superseded by a
// newer flow, refused, failed). Whatever ends it first wins; later ends are ignored, so a late
// redirect, a second callback or a timer that fires after a cancel changes nothing.
//
// The waiting coroutine resumes on the event loop, never inside whoever ended the flow (a socket
// handler, a clock callback, a destructor), and it holds the flow by a shared pointer, so the flow
// outlives its owner if need be.

#include "engine/clock.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mirel {

template <typename T>
class BrowserFlow {
public:
    using Outcome = std::optional<T>;

    bool isOpen() const { return !m_ended; }

    // Runs when the flow ends, in the order added (closing listeners, aborting requests).
    void onEnd(std::function<void()> hook)
    {
        if (m_ended)
            hook();
        else
            m_hooks.push_back(std::move(hook));
    }

    // Ends the flow with nothing once `timeout` passes on `clock`.
    void setDeadline(Clock &clock, std::chrono::milliseconds timeout)
    {
        m_deadline = clock.schedule(timeout, false, [this] { end(std::nullopt); });
    }

    void end(Outcome outcome)
    {
        if (m_ended)
            return;
        m_ended = true;
        m_outcome = std::move(outcome);
        if (m_deadline)
            m_deadline->cancel();
        for (auto &hook : std::exchange(m_hooks, {}))
            hook();
        if (auto waiter = std::exchange(m_waiter, nullptr))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); },
                                      Qt::QueuedConnection);
    }

    auto operator co_await()
    {
        struct Awaiter {
            BrowserFlow &flow;
            bool await_ready() const noexcept { return flow.m_ended; }
            void await_suspend(std::coroutine_handle<> handle) noexcept { flow.m_waiter = handle; }
            Outcome await_resume() { return std::move(flow.m_outcome); }
        };
        return Awaiter{*this};
    }

private:
    bool m_ended = false;
    Outcome m_outcome;
    std::vector<std::function<void()>> m_hooks;
    std::unique_ptr<ClockTimer> m_deadline;
    std::coroutine_handle<> m_waiter;
};

} // namespace mirel
