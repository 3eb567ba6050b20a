#include "host/serial_queue.h"

namespace mirel::host {

SerialQueue::SerialQueue(const QString &label) : m_label(label)
{
    m_thread.setObjectName(label); // also the thread's name for the system (cut to 15 bytes)
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

SerialQueue::~SerialQueue()
{
    sync([] {});
    m_thread.quit();
    m_thread.wait();
}

void SerialQueue::async(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_context, std::move(work), Qt::QueuedConnection);
}

void SerialQueue::sync(const std::function<void()> &work)
{
    if (isCurrent()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(m_context, [&work] { work(); }, Qt::BlockingQueuedConnection);
}

} // namespace mirel::host
