/*
 * Runs the two requests of a password reset as coroutines over AuthRepository and publishes their
 * progress as states. The invokable methods only launch run(), which takes a ticket, emits
 * loading, awaits the answer and then emits success or failure. An answer whose ticket is no
 * longer current ends the coroutine without a state. After a failure the listener calls
 * clearError(), which takes the state back to initial.
 */
#include "presentation/auth/password_reset_cubits.h"

#include "data/repositories/auth_repository.h"
#include "ground/di/service_locator.h"
#include "ground/uncaught_errors.h"
#include "presentation/auth/login_cubit.h"

namespace mirel {

using Status = PasswordRequestState::Status;

// --- the reset code -----------------------------------------------------------------------------

ForgotPasswordCubit::ForgotPasswordCubit(AuthRepository &repository, ErrorSink errorSink, QObject *parent)
    : StateHolder(ForgotPasswordState{}, std::move(errorSink), parent)
    , m_repository(repository)
{
}

std::unique_ptr<ForgotPasswordCubit> ForgotPasswordCubit::create(engine::Engine &engine, QObject *parent)
{
    return std::make_unique<ForgotPasswordCubit>(ServiceLocator::of(engine).get<AuthRepository>(),
                                                 uncaughtErrorSink(engine), parent);
}

// run() takes the address by value: the coroutine can still be suspended after this call returns,
// when a reference to the caller's string could dangle.
void ForgotPasswordCubit::sendResetOtp(const QString &email) { launch(run(email)); }

QCoro::Task<> ForgotPasswordCubit::run(QString email)
{
    // Taken before the await, so that the check after it can tell whether this request still
    // counts.
    const RequestTicket ticket = beginRequest();
    emitState(state().copyWith(Status::loading));
    Json body{{"email", email.trimmed().toStdString()}};
    const ApiResult<Json> answer = co_await m_repository.forgotPassword(std::move(body));
    if (!ticket.isCurrent())
        co_return;
    if (const Failure *failure = answer.failure()) {
        emitState(state().copyWith(Status::failure,
                                   failure->exception.messageOr(LoginCubit::kSignInFailed)));
        co_return;
    }
    emitState(state().copyWith(Status::success));
}

void ForgotPasswordCubit::clearError()
{
    // Without this test a call during a running request would replace loading with initial, and a
    // screen reading the status would enable its button again.
    if (state().status == Status::failure)
        emitState(state().copyWith(Status::initial));
}

// --- the new password ---------------------------------------------------------------------------

ResetPasswordCubit::ResetPasswordCubit(AuthRepository &repository, QString resetToken, ErrorSink errorSink,
                                       QObject *parent)
    : StateHolder(ResetPasswordState{}, std::move(errorSink), parent)
    , m_repository(repository)
    , m_resetToken(std::move(resetToken))
{
}

std::unique_ptr<ResetPasswordCubit> ResetPasswordCubit::create(engine::Engine &engine, QString resetToken,
                                                               QObject *parent)
{
    return std::make_unique<ResetPasswordCubit>(ServiceLocator::of(engine).get<AuthRepository>(),
                                                std::move(resetToken), uncaughtErrorSink(engine), parent);
}

void ResetPasswordCubit::resetPassword(const QString &newPassword) { launch(run(newPassword)); }

QCoro::Task<> ResetPasswordCubit::run(QString newPassword)
{
    const RequestTicket ticket = beginRequest();
    emitState(state().copyWith(Status::loading));
    // The password is not trimmed, unlike the address of the reset code: blanks at its ends belong
    // to it.
    Json body{{"reset_token", m_resetToken.toStdString()}, {"new_password", newPassword.toStdString()}};
    const ApiResult<Json> answer = co_await m_repository.resetPassword(std::move(body));
    if (!ticket.isCurrent())
        co_return;
    if (const Failure *failure = answer.failure()) {
        emitState(state().copyWith(Status::failure, failure->exception.messageOr(kFailed)));
        co_return;
    }
    // Leaving the message out clears it, so a success never carries an older error text.
    emitState(state().copyWith(Status::success));
}

void ResetPasswordCubit::clearError()
{
    if (state().status == Status::failure)
        emitState(state().copyWith(Status::initial));
}

} // namespace mirel
