#pragma once
// Asynchronous style: coroutines with QCoro.
//
// - "await" is co_await on a QCoro::Task, a QNetworkReply, a QTimer, a signal or a socket.
// - Work started without waiting ("not awaited") goes through spawn(): it runs the task to its
//   end and sends any exception to the engine's uncaught-error handler, so no exception ever
//   unwinds through the Qt event loop.
// - A coroutine that belongs to a QObject must not touch the object after a co_await if the
//   object died meanwhile. Take a LifeGuard before the first co_await and check it after each:
//
//       QCoro::Task<> Foo::load() {
//           auto alive = lifeGuard(this);
//           auto reply = co_await m_network.get(request);
//           if (!alive) co_return;      // `this` is gone: touch nothing of it
//           m_items = parse(reply);
//       }

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <exception>
#include <functional>

namespace mirel {

// True while the guarded object lives.
class LifeGuard {
public:
    explicit LifeGuard(const QObject *object) : m_object(object) {}
    explicit operator bool() const { return !m_object.isNull(); }
    bool alive() const { return !m_object.isNull(); }

private:
    QPointer<const QObject> m_object;
};

inline LifeGuard lifeGuard(const QObject *object) { return LifeGuard(object); }

using ErrorSink = std::function<void(std::exception_ptr)>;

// The text of an exception as reports and logs show it.
inline QString describeError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("an error of unknown kind");
    }
}

namespace detail {
inline QCoro::Task<> runGuarded(QCoro::Task<> task, ErrorSink sink)
{
    try {
        co_await std::move(task);
    } catch (...) {
        if (sink) {
            try {
                sink(std::current_exception());
            } catch (...) {
            }
        }
    }
}
} // namespace detail

// Starts `task` without waiting for it; an exception it throws goes to `sink`.
inline void spawn(QCoro::Task<> task, ErrorSink sink)
{
    detail::runGuarded(std::move(task), std::move(sink));
}

// The same for a task with a value nobody reads (a page's pop value, ...).
template <typename T>
void spawn(QCoro::Task<T> task, ErrorSink sink)
{
    spawn([](QCoro::Task<T> t) -> QCoro::Task<> { (void)co_await std::move(t); }(std::move(task)), std::move(sink));
}

// Waits `duration` on the event loop.
inline QCoro::Task<> sleepFor(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

} // namespace mirel
