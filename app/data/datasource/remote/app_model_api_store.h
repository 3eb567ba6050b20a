#pragma once
// The API functions' store backed by the preferences store: the signed-in user and updated
// calendar meetings are kept by AppModel.

#include "data/datasource/local/app_model.h"
#include "data/datasource/remote/api_support.h"

namespace mirel {

class AppModelApiStore final : public ApiStore {
public:
    explicit AppModelApiStore(AppModel &model) : m_model(model) {}

    QCoro::Task<> saveUser(UserDo user) override { return m_model.saveUser(std::move(user)); }
    QCoro::Task<> updateCalendarEventMeeting(CalendarMeetingPtr meeting) override
    {
        return m_model.updateCalendarEventMeeting(std::move(meeting));
    }

private:
    AppModel &m_model;
};

} // namespace mirel
