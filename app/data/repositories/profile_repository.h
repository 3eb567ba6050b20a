#pragma once
// The profile's requests through the second REST client (ApiClient). Every operation answers an
// ApiResult and never throws for a failed request.
//
// Only the meeting scheduling lives here so far:
//   updateMeetingScheduling(request): POST "meetings/update-scheduling" with the request's JSON
//   ({"meeting_id", "schedule_bot", "bot_name"}, absent values as null); a success carries the
//   answer's message text (schedulingMessageOf).

#include "data/models/profile_models.h"
#include "network_core/dio_api_client.h"

#include <qcoro/qcorotask.h>

namespace mirel {

class ProfileRepository {
public:
    virtual ~ProfileRepository() = default;
    virtual QCoro::Task<ApiResult<QString>> updateMeetingScheduling(UpdateSchedulingRequest request) = 0;
};

class ProfileRepositoryImpl final : public ProfileRepository {
public:
    explicit ProfileRepositoryImpl(ApiClient &client) : m_client(client) {}

    QCoro::Task<ApiResult<QString>> updateMeetingScheduling(UpdateSchedulingRequest request) override;

private:
    ApiClient &m_client;
};

// The message of a successful answer: the body itself when it is a text, else its "message"
// member when that is a text; the empty text otherwise.
QString schedulingMessageOf(const Json &body);

} // namespace mirel
