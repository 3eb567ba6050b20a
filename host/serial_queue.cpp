#include "host/serial_queue.h"

#include <QThread>

#include <future>

#include <pthread.h>

namespace mirel::host {

SerialQueue::SerialQueue(const QString &label) : m_label(label), m_thread([this] { run(); })
{
    // The thread's name for the system (ps, top, a debugger), cut to its 15 bytes.
    pthread_setname_np(m_thread.native_handle(), label.toUtf8().left(15).constData());
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void SerialQueue::async(std::function<void()> work)
{
    bool wasIdle;
    {
        std::lock_guard lock(m_mutex);
        wasIdle = m_work.empty();
        m_work.push_back(std::move(work));
    }
    // The thread only sleeps with nothing queued: a busy one finds the new work on its own.
    if (wasIdle)
        m_wake.notify_one();
}

void SerialQueue::sync(const std::function<void()> &work)
{
    if (isCurrent()) {
        work();
        return;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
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
            m_wake.wait(lock, [this] { return !m_work.empty() || m_ending; });
            if (m_work.empty())
                return; // ending, and everything queued has run
            batch.swap(m_work);
        }
        for (std::function<void()> &work : batch)
            work();
        batch.clear();
    }
}

} // namespace mirel::host
