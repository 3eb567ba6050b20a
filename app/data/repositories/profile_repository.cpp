#include "data/repositories/profile_repository.h"

namespace mirel {

namespace {
QString schedulingPath() { return QStringLiteral("meetings/update-scheduling"); }
} // namespace

QString schedulingMessageOf(const Json &body)
{
    if (body.is_string())
        return QString::fromStdString(body.get<std::string>());
    if (body.is_object()) {
        const auto it = body.find("message");
        if (it != body.end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
    }
    return {};
}

QCoro::Task<ApiResult<QString>> ProfileRepositoryImpl::updateMeetingScheduling(UpdateSchedulingRequest request)
{
    Json body = request.toJson();
    const Decoder<QString> decoder = &schedulingMessageOf;
    QString path = schedulingPath();
    co_return co_await m_client.post<QString>(std::move(path), std::move(body), decoder);
}

} // namespace mirel
