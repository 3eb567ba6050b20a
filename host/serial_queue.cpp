/*
 * Runs queued functions in order on one thread, or passes them to a host queue that does. async
 * queues work and sets m_wanted to wake the thread, while asyncUnhurried only queues. run() swaps
 * the whole deque out under the mutex and runs it unlocked, so work can queue more work.
 */
#include "host/serial_queue.h"

#include <QThread>

#include <future>
#include <utility>

#include <pthread.h>

namespace mirel::host {

SerialQueue::SerialQueue(const QString &label, std::chrono::milliseconds unhurriedLimit)
    : m_label(label), m_unhurriedLimit(unhurriedLimit), m_thread([this] { run(); })
{
    // The thread's name for the system (ps, top, a debugger), cut to its 15 bytes.
    pthread_setname_np(m_thread.native_handle(), label.toUtf8().left(15).constData());
}

SerialQueue::SerialQueue(const QString &label, SerialQueue &host, std::chrono::milliseconds unhurriedLimit)
    : m_label(label), m_host(&host), m_unhurriedLimit(unhurriedLimit)
{
    if (unhurriedLimit > std::chrono::milliseconds::zero())
        host.shortenUnhurriedLimit(unhurriedLimit);
}

SerialQueue::~SerialQueue()
{
    if (m_host) {
        // The empty item lands behind all of this queue's work, so that work has run once sync
        // returns.
        if (!m_host->isCurrent())
            m_host->sync([] {});
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void SerialQueue::shortenUnhurriedLimit(std::chrono::milliseconds limit)
{
    {
        std::lock_guard lock(m_mutex);
        // Zero means no limit, so any limit replaces it. A host at 200 ms given 50 ms drops to 50;
        // given 500 ms it stays at 200.
        if (m_unhurriedLimit > std::chrono::milliseconds::zero() && m_unhurriedLimit <= limit)
            return;
        m_unhurriedLimit = limit;
        m_limitChanged = true;
    }
    m_wake.notify_one();
}

void SerialQueue::async(std::function<void()> work)
{
    if (m_host)
        return m_host->async(std::move(work));
    bool wanted;
    {
        std::lock_guard lock(m_mutex);
        wanted = m_wanted;
        m_wanted = true;
        m_work.push_back(std::move(work));
    }
    // Once wanted, the thread finds the work before it waits again: no second wake.
    if (!wanted)
        m_wake.notify_one();
}

void SerialQueue::asyncUnhurried(std::function<void()> work)
{
    if (m_host)
        return m_host->asyncUnhurried(std::move(work));
    std::unique_lock lock(m_mutex);
    if (m_unhurriedLimit <= std::chrono::milliseconds::zero()) {
        // async locks the same mutex, which is not recursive.
        lock.unlock();
        async(std::move(work));
        return;
    }
    m_work.push_back(std::move(work));
}

void SerialQueue::sync(const std::function<void()> &work)
{
    if (m_host)
        return m_host->sync(work);
    // Waiting here for an item only this thread can run would never end.
    if (isCurrent()) {
        work();
        return;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    // The references stay valid because get() below blocks until the item has finished.
    async([&work, &done] {
        try {
            work();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    finished.get();
}

void SerialQueue::run()
{
    // Qt's name for the thread too (log patterns, QThread::currentThread()->objectName()).
    QThread::currentThread()->setObjectName(m_label);
    std::deque<std::function<void()>> batch;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            const auto woken = [this] { return m_wanted || m_ending || m_limitChanged; };
            // A timeout falls through with nothing wanted, and that is how unhurried work gets
            // picked up.
            if (m_unhurriedLimit > std::chrono::milliseconds::zero())
                m_wake.wait_for(lock, m_unhurriedLimit, woken);
            else
                m_wake.wait(lock, woken);
            if (std::exchange(m_limitChanged, false) && !m_wanted && !m_ending)
                continue; // wait again, with the new limit
            // Cleared under the same lock as the swap, so an async that comes later sees false and
            // wakes the thread again.
            m_wanted = false;
            if (m_work.empty()) {
                if (m_ending)
                    return; // everything queued has run
                continue;
            }
            batch.swap(m_work);
        }
        for (std::function<void()> &work : batch)
            work();
        batch.clear();
    }
}

} // namespace mirel::host
