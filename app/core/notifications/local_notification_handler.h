#pragma once
// The application's own desktop notifications: the recording status (one notification, replaced
// as the recording runs, pauses or is interrupted), the time-limit notices and their withdrawal.
// This build has no notification facility yet, so every call completes at once and posts
// nothing; callers never wait on a notification for a recording step.

#include <QString>
#include <qcoro/qcorotask.h>

namespace mirel {

class LocalNotificationHandler {
public:
    static constexpr int kRecordingNotificationId = 1001;
    static constexpr int kTimerWarningNotificationId = 1002;

    virtual ~LocalNotificationHandler() = default;

    virtual QCoro::Task<bool> initNotifications() { co_return false; }
    virtual QCoro::Task<> showRecordingNotification(bool paused, bool pausedDueToInterruption = false)
    {
        Q_UNUSED(paused)
        Q_UNUSED(pausedDueToInterruption)
        co_return;
    }
    virtual QCoro::Task<> showInterruptionNotification(bool ended)
    {
        Q_UNUSED(ended)
        co_return;
    }
    virtual QCoro::Task<> showTimerWarningNotification(QString title, QString body)
    {
        Q_UNUSED(title)
        Q_UNUSED(body)
        co_return;
    }
    virtual QCoro::Task<> cancelRecordingNotification() { co_return; }
};

} // namespace mirel
