/*
 * Turns profile requests into repository calls and publishes each outcome as a ProfileState.
 * onEvent() passes an event to its handler, which awaits the repository and then emits a success
 * or failure state; all but the scheduling handler emit an in-progress state first. A handler
 * whose ticket has closed during the wait emits nothing more. create() builds the bloc on the
 * engine's API client, and createFetching() also requests the first load.
 */
#include "presentation/profile/profile_bloc.h"

#include "data/network/dio_api_client.h"
#include "data/repositories/profile_repository.h"
#include "ground/di/service_locator.h"
#include "ground/uncaught_errors.h"

namespace mirel {

namespace {
// A missing text becomes an invalid QVariant, which QML reads as undefined, so views can tell it
// from an empty string.
QVariant optionalText(const std::optional<QString> &t) { return t ? QVariant(*t) : QVariant(); }
} // namespace

QVariantMap ProfileState::meForViews() const
{
    // Without a record the map has no keys at all, so a view reading one gets undefined, for the
    // two flags as well.
    if (!me)
        return {};
    return {{QStringLiteral("uid"), optionalText(me->uid)},
            {QStringLiteral("email"), optionalText(me->email)},
            {QStringLiteral("name"), optionalText(me->name)},
            {QStringLiteral("picture"), optionalText(me->picture)},
            {QStringLiteral("defaultBotName"), optionalText(me->defaultBotName)},
            {QStringLiteral("defaultBotScheduling"), me->defaultBotScheduling},
            {QStringLiteral("hasSimpleAuth"), me->hasSimpleAuth}};
}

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

std::unique_ptr<ProfileBloc> ProfileBloc::createFetching(engine::Engine &engine)
{
    auto bloc = create(engine);
    bloc->add(ProfileFetchMeRequested{});
    return bloc;
}

QCoro::Task<> ProfileBloc::onEvent(ProfileEvent event)
{
    // The get_if pointers below point into `event`, which is a by-value parameter and so stays in
    // this frame while a handler is awaited. Moving the payload out is fine because the event is
    // not read again.
    if (std::holds_alternative<ProfileFetchMeRequested>(event))
        co_await onFetchMe();
    else if (auto *update = std::get_if<ProfileUpdateUserRequested>(&event))
        co_await onUpdateUser(std::move(update->request));
    else if (auto *scheduling = std::get_if<ProfileUpdateMeetingSchedulingRequested>(&event))
        co_await onUpdateMeetingScheduling(std::move(scheduling->request));
    else if (auto *password = std::get_if<ChangePasswordRequested>(&event))
        co_await onChangePassword(std::move(password->currentPassword), std::move(password->newPassword));
}

// Every handler takes a ticket that checks life only and never supersedes: each request closes
// with its own answer, in the order the answers arrive.

QCoro::Task<> ProfileBloc::onFetchMe()
{
    const RequestTicket ticket = currentRequest();
    // This copy keeps the repository alive for the call in progress, even if the bloc and its
    // m_repository go away during the wait. The other handlers do the same.
    std::shared_ptr<ProfileRepository> repository = m_repository;
    emitState(ProfileState::of(ProfileStateKind::ProfileLoadInProgress));
    const ApiResult<MeResponse> result = co_await repository->getMe();
    if (!ticket.isOpen())
        co_return;
    // failure() is null for a successful result, and success() is dereferenced only in that case.
    if (const Failure *failure = result.failure())
        emitState(ProfileState::loadFailure(failure->exception.message()));
    else
        emitState(ProfileState::loadSuccess(result.success()->data));
}

QCoro::Task<> ProfileBloc::onUpdateUser(UpdateUserRequest request)
{
    const RequestTicket ticket = currentRequest();
    std::shared_ptr<ProfileRepository> repository = m_repository;
    emitState(ProfileState::of(ProfileStateKind::ProfileUpdateInProgress));
    const ApiResult<UpdateUserResponse> result = co_await repository->updateUser(std::move(request));
    if (!ticket.isOpen())
        co_return;
    // A failed update is published through loadFailure(), as a failed fetch or scheduling change
    // is, so that state alone does not say which request failed. The success state is made from
    // its kind only; the data in the response is not passed on.
    if (const Failure *failure = result.failure())
        emitState(ProfileState::loadFailure(failure->exception.message()));
    else
        emitState(ProfileState::of(ProfileStateKind::ProfileUpdateSuccess));
}

QCoro::Task<> ProfileBloc::onUpdateMeetingScheduling(UpdateSchedulingRequest request)
{
    const RequestTicket ticket = currentRequest();
    std::shared_ptr<ProfileRepository> repository = m_repository;
    // No in-progress state is emitted before this call, so the previous state stands until the
    // answer arrives.
    const ApiResult<QString> result = co_await repository->updateMeetingScheduling(std::move(request));
    if (!ticket.isOpen())
        co_return;
    if (const Failure *failure = result.failure())
        emitState(ProfileState::loadFailure(failure->exception.message()));
    else
        emitState(ProfileState::updateSchedulingSuccess());
}

QCoro::Task<> ProfileBloc::onChangePassword(QString currentPassword, QString newPassword)
{
    const RequestTicket ticket = currentRequest();
    std::shared_ptr<ProfileRepository> repository = m_repository;
    emitState(ProfileState::of(ProfileStateKind::ChangePasswordInProgress));
    const ApiResult<QString> result = co_await repository->resetPassword(std::move(currentPassword), std::move(newPassword));
    if (!ticket.isOpen())
        co_return;
    // Unlike the other requests, a password change has its own failure state, so a rejected
    // password is not taken for a profile that failed to load.
    if (const Failure *failure = result.failure())
        emitState(ProfileState::changePasswordFailure(failure->exception.message()));
    else
        emitState(ProfileState::of(ProfileStateKind::ChangePasswordSuccess));
}

} // namespace mirel
