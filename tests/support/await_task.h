/*
 * Lets plain test code call coroutines: a helper coroutine stores the task's value or exception in
 * the caller's locals while the caller spins the event loop, then the result is returned or
 * rethrown.
 */
#pragma once
// Runs a QCoro task to its end on the event loop, for tests.

#include <QTest>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace mirel::test {

template <typename T>
T await(QCoro::Task<T> task, int timeoutMs = 20000)
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    // State comes in as parameters, which the coroutine frame keeps; captures would die with the
    // temporary closure at the first suspension.
    [](QCoro::Task<T> t, std::optional<T> &r, std::exception_ptr &e, bool &d) -> QCoro::Task<> {
        try {
            r.emplace(co_await std::move(t));
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
    }(std::move(task), result, error, done);
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs))
        throw std::runtime_error("task did not finish");
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void await(QCoro::Task<> task, int timeoutMs = 20000)
{
    await(
        [](QCoro::Task<> t) -> QCoro::Task<bool> {
            co_await std::move(t);
            co_return true;
        }(std::move(task)),
        timeoutMs);
}

} // namespace mirel::test
