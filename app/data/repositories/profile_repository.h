#pragma once
// The profile's requests through the second REST client (ApiClient). Every operation answers an
// ApiResult and never throws for a failed request.
//
//   getMe()                        GET "authentication/me", read as MeResponse
//   updateUser(request)            PUT "authentication/update", the request's seven keys (unset
//                                  ones as null), read as UpdateUserResponse
//   updateMeetingScheduling(r)     POST "meetings/update-scheduling" ({"meeting_id",
//                                  "schedule_bot", "bot_name"}); the answer's message text
//   resetPassword(current, new)    POST "authentication/reset-password" ({"current_password",
//                                  "new_password"}); the answer's message text
//   updateProfilePicture(file)     multipart POST "/authentication/update-picture", the bytes as
//                                  the part "file" under the file's name; UpdatePictureResponse

#include "data/network/dio_api_client.h"
#include "ground/records/profile_models.h"

#include <qcoro/qcorotask.h>

namespace mirel {

class ProfileRepository {
public:
    virtual ~ProfileRepository() = default;
    virtual QCoro::Task<ApiResult<MeResponse>> getMe() = 0;
    virtual QCoro::Task<ApiResult<UpdateUserResponse>> updateUser(UpdateUserRequest request) = 0;
    virtual QCoro::Task<ApiResult<QString>> updateMeetingScheduling(UpdateSchedulingRequest request) = 0;
    virtual QCoro::Task<ApiResult<QString>> resetPassword(QString currentPassword, QString newPassword) = 0;
    virtual QCoro::Task<ApiResult<UpdatePictureResponse>> updateProfilePicture(UploadFile file) = 0;
};

class ProfileRepositoryImpl final : public ProfileRepository {
public:
    explicit ProfileRepositoryImpl(ApiClient &client) : m_client(client) {}

    QCoro::Task<ApiResult<MeResponse>> getMe() override;
    QCoro::Task<ApiResult<UpdateUserResponse>> updateUser(UpdateUserRequest request) override;
    QCoro::Task<ApiResult<QString>> updateMeetingScheduling(UpdateSchedulingRequest request) override;
    QCoro::Task<ApiResult<QString>> resetPassword(QString currentPassword, QString newPassword) override;
    QCoro::Task<ApiResult<UpdatePictureResponse>> updateProfilePicture(UploadFile file) override;

private:
    ApiClient &m_client;
};

// The message of a successful answer: the body itself when it is a text, else its "message"
// member when that is a text; the empty text otherwise.
QString messageOfAnswer(const Json &body);
// The same rule under the name the scheduling save first used.
inline QString schedulingMessageOf(const Json &body) { return messageOfAnswer(body); }

} // namespace mirel
