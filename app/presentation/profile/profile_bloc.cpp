#include "presentation/profile/profile_bloc.h"

#include "core/di/service_locator.h"
#include "core/uncaught_errors.h"
#include "data/repositories/profile_repository.h"
#include "network_core/dio_api_client.h"

namespace mirel {

ProfileBloc::ProfileBloc(std::shared_ptr<ProfileRepository> repository, ErrorSink errorSink)
    : Bloc(ProfileState::initial(), std::move(errorSink)), m_repository(std::move(repository))
{
}

ProfileBloc::~ProfileBloc() = default;

std::unique_ptr<ProfileBloc> ProfileBloc::create(engine::Engine &engine)
{
    auto repository = std::make_shared<ProfileRepositoryImpl>(ServiceLocator::of(engine).get<ApiClient>());
    return std::make_unique<ProfileBloc>(std::move(repository), uncaughtErrorSink(engine));
}

QCoro::Task<> ProfileBloc::onEvent(ProfileEvent event)
{
    if (auto *scheduling = std::get_if<ProfileUpdateMeetingSchedulingRequested>(&event))
        co_await onUpdateMeetingScheduling(std::move(scheduling->request));
}

QCoro::Task<> ProfileBloc::onUpdateMeetingScheduling(UpdateSchedulingRequest request)
{
    // Each request closes with its own answer: a ticket that checks life only, never supersedes.
    const RequestTicket ticket = currentRequest();
    std::shared_ptr<ProfileRepository> repository = m_repository;
    const ApiResult<QString> result = co_await repository->updateMeetingScheduling(std::move(request));
    if (!ticket.isOpen())
        co_return;
    if (const Failure *failure = result.failure())
        emitState(ProfileState::loadFailure(failure->exception.message()));
    else
        emitState(ProfileState::updateSchedulingSuccess());
}

} // namespace mirel
