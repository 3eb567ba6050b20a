/*
 * Sends the profile's requests, each as a single call on the REST client, and passes the client's
 * ApiResult on unopened. Request data is turned into JSON first; the answer is then decoded into a
 * record or, for the two operations that only want a message, through messageOfAnswer. Nothing is
 * kept between calls.
 */
#include "data/repositories/profile_repository.h"

namespace mirel {

QString messageOfAnswer(const Json &body)
{
    // The type is tested before each read because get<std::string>() throws on any other JSON
    // type; {"message": 5} therefore gives the empty text, not an error.
    if (body.is_string())
        return QString::fromStdString(body.get<std::string>());
    if (body.is_object()) {
        const auto it = body.find("message");
        if (it != body.end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
    }
    return {};
}

QCoro::Task<ApiResult<MeResponse>> ProfileRepositoryImpl::getMe()
{
    QString path = QStringLiteral("authentication/me");
    co_return co_await m_client.get<MeResponse>(std::move(path));
}

QCoro::Task<ApiResult<UpdateUserResponse>> ProfileRepositoryImpl::updateUser(UpdateUserRequest request)
{
    Json body = request.toJson();
    QString path = QStringLiteral("authentication/update");
    co_return co_await m_client.put<UpdateUserResponse>(std::move(path), std::move(body));
}

QCoro::Task<ApiResult<QString>> ProfileRepositoryImpl::updateMeetingScheduling(UpdateSchedulingRequest request)
{
    Json body = request.toJson();
    // With this decoder a success whose body holds no message text is still a success carrying an
    // empty text, so callers must not take an empty message for a failure.
    const Decoder<QString> decoder = &messageOfAnswer;
    QString path = QStringLiteral("meetings/update-scheduling");
    co_return co_await m_client.post<QString>(std::move(path), std::move(body), decoder);
}

QCoro::Task<ApiResult<QString>> ProfileRepositoryImpl::resetPassword(QString currentPassword, QString newPassword)
{
    Json body = Json::object();
    // Both passwords go out as given: they are not trimmed, compared or checked for emptiness
    // here.
    body["current_password"] = currentPassword.toStdString();
    body["new_password"] = newPassword.toStdString();
    const Decoder<QString> decoder = &messageOfAnswer;
    QString path = QStringLiteral("authentication/reset-password");
    co_return co_await m_client.post<QString>(std::move(path), std::move(body), decoder);
}

QCoro::Task<ApiResult<UpdatePictureResponse>> ProfileRepositoryImpl::updateProfilePicture(UploadFile file)
{
    const Decoder<UpdatePictureResponse> decoder = [](const Json &body) { return UpdatePictureResponse::fromJson(body); };
    QString path = QStringLiteral("/authentication/update-picture");
    co_return co_await m_client.upload<UpdatePictureResponse>(std::move(path), decoder, std::move(file));
}

} // namespace mirel
