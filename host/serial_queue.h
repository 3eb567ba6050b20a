#pragma once
// A serial work queue on its own named thread: work runs one item at a time in the order it was
// queued. The capture pipeline's mixer and chunk writer each own one, so the audio threads only
// queue work and never mix, convert or touch the disk.

#include <QObject>
#include <QString>
#include <QThread>

#include <functional>

namespace mirel::host {

class SerialQueue {
public:
    explicit SerialQueue(const QString &label);
    // Runs everything queued so far, then ends the thread.
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    const QString &label() const { return m_label; }
    // Queues `work` and returns at once.
    void async(std::function<void()> work);
    // Runs `work` after everything queued before it and waits for it (runs it at once when
    // called on the queue's own thread).
    void sync(const std::function<void()> &work);
    bool isCurrent() const { return QThread::currentThread() == &m_thread; }

private:
    QString m_label;
    QThread m_thread;
    QObject *m_context = nullptr;
};

} // namespace mirel::host
