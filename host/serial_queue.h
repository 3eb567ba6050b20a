#pragma once
// A serial work queue on its own named thread: work runs one item at a time in the order it was
// queued. The capture pipeline's mixer and chunk writer each own one, so the audio threads only
// queue work and never mix, convert or touch the disk.
//
// The thread waits on a condition variable, not on an event loop: handing it a batch of audio
// costs one futex wake, where a posted event woke an event dispatcher through an eventfd and a
// poll. Work that needs a Qt event loop (timers, queued signals to objects living here) does not
// belong on it.
//
// A queue made with an unhurried limit also takes work that does not wake it (asyncUnhurried):
// that work runs with the next work that does, or at the latest after the limit, since such a
// queue's thread looks for work at least that often, even when it has none.
//
// A queue can also run on another queue's thread (its host): it keeps its own label, and its work
// runs in one order with the host's, so it stays serial and in order. Two queues that hand work to
// each other this way hand it over without waking a thread: the mixer runs on the chunk writer's
// thread, and a mixed batch reaches the writer in the same wake-up that mixed it.

#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace mirel::host {

class SerialQueue {
public:
    explicit SerialQueue(const QString &label, std::chrono::milliseconds unhurriedLimit = {});
    // A queue on `host`'s thread; `host` must outlive it. Its unhurried limit applies to the host's
    // thread too (the shorter of the two holds).
    SerialQueue(const QString &label, SerialQueue &host, std::chrono::milliseconds unhurriedLimit = {});
    // Runs everything queued so far, then ends the thread (on a host's thread: waits until this
    // queue's work has run, unless called there).
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    const QString &label() const { return m_label; }
    // Queues `work` and returns at once.
    void async(std::function<void()> work);
    // Queues `work` without waking the thread (a queue without an unhurried limit wakes anyway).
    void asyncUnhurried(std::function<void()> work);
    // Runs `work` after everything queued before it and waits for it (runs it at once when
    // called on the queue's own thread). An exception `work` throws comes out of sync().
    void sync(const std::function<void()> &work);
    bool isCurrent() const { return m_host ? m_host->isCurrent() : std::this_thread::get_id() == m_thread.get_id(); }

private:
    void run();
    void shortenUnhurriedLimit(std::chrono::milliseconds limit);

    QString m_label;
    SerialQueue *const m_host = nullptr; // runs this queue's work; null: the queue's own thread does
    std::mutex m_mutex;
    std::chrono::milliseconds m_unhurriedLimit;  // guarded by m_mutex
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_work; // guarded by m_mutex
    bool m_wanted = false;                    // work that wakes the thread is queued; guarded by m_mutex
    bool m_ending = false;                    // guarded by m_mutex
    bool m_limitChanged = false;              // the thread must wait again with the new limit
    std::thread m_thread;                     // last: starts once the state above exists; none on a host
};

} // namespace mirel::host
