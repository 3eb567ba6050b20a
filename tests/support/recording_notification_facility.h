#pragma once
// A notifications facility that shows nothing: it keeps every posted request and every
// withdrawal, can be told to fail, and lets the test answer as the user would.

#include "engine/facilities/notification_facility.h"

#include <QList>
#include <stdexcept>

namespace mirel::test {

class RecordingNotificationFacility final : public engine::NotificationFacility {
public:
    QCoro::Task<bool> initialize(QList<engine::NotificationCategory> categories) override
    {
        ++initializations;
        if (fail)
            throw std::runtime_error("no notification server");
        this->categories += categories;
        co_return true;
    }
    QCoro::Task<> show(engine::NotificationRequest request) override
    {
        if (fail)
            throw std::runtime_error("no notification server");
        posted.append(request);
        co_return;
    }
    QCoro::Task<> cancel(int id) override
    {
        if (fail)
            throw std::runtime_error("no notification server");
        cancelled.append(id);
        co_return;
    }

    void respond(int id, const QString &action, const QString &payload = {})
    {
        emit responded(engine::NotificationResponse{id, action, payload});
    }

    bool fail = false;
    int initializations = 0;
    QList<engine::NotificationCategory> categories;
    QList<engine::NotificationRequest> posted;
    QList<int> cancelled;
};

} // namespace mirel::test
