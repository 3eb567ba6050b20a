/*
 * Checks a one-time code or requests a new one, and tells the outcome through emitted states. A
 * reset's check ends with the token in the state; a registration's check stores the login answer
 * and runs the sign-in duties before success is emitted. Each request takes a ticket, and after a
 * wait looks at it before touching members or state.
 */
#include "presentation/auth/otp_verification_cubit.h"

#include "data/repositories/auth_repository.h"
#include "engine/engine.h"
#include "ground/di/service_locator.h"
#include "ground/uncaught_errors.h"

#include <QLoggingCategory>

namespace mirel {


OtpPurpose otpPurposeFromName(const QString &name)
{
    return name == QLatin1String("forgotPassword") ? OtpPurpose::forgotPassword : OtpPurpose::registration;
}

// The address comes from the old state, never from the changes. An earlier reset token survives a
// copy that names none, so clearing an error or asking for a new code does not lose it.
OtpVerificationState OtpVerificationState::copyWith(const Changes &c) const
{
    OtpVerificationState next;
    next.status = c.status;
    next.errorMessage = c.errorMessage;
    next.email = email;
    next.resetToken = c.resetToken ? c.resetToken : resetToken;
    return next;
}

OtpVerificationCubit::OtpVerificationCubit(QString email, OtpPurpose purpose, AuthRepository &repository,
                                           SignInServices services, ErrorSink errorSink, QObject *parent)
    : StateHolder(
          [&email] {
              // The base class is built first, so the address is moved into its first state here;
              // the parameter `email` must not be read after this.
              OtpVerificationState s;
              s.email = std::move(email);
              return s;
          }(),
          std::move(errorSink), parent)
    , m_purpose(purpose)
    , m_repository(repository)
    , m_services(std::move(services))
{
}

OtpVerificationCubit::~OtpVerificationCubit() = default;

std::unique_ptr<OtpVerificationCubit> OtpVerificationCubit::create(engine::Engine &engine, QString email,
                                                                   OtpPurpose purpose, QObject *parent)
{
    SignInServices services = SignInServices::of(engine);
    services.analytics = nullptr; // the duties' only use of it is the user property
    return std::make_unique<OtpVerificationCubit>(std::move(email), purpose,
                                                  ServiceLocator::of(engine).get<AuthRepository>(), std::move(services),
                                                  uncaughtErrorSink(engine), parent);
}

QString OtpVerificationCubit::failureText(const ApiException &exception)
{
    return exception.messageOr(kVerificationFailed);
}

void OtpVerificationCubit::fail(const QString &text)
{
    emitState(state().copyWith({OtpVerificationStatus::failure, text, {}}));
}

void OtpVerificationCubit::succeed(std::optional<QString> resetToken)
{
    emitState(state().copyWith({OtpVerificationStatus::success, {}, std::move(resetToken)}));
}

void OtpVerificationCubit::verifyOtp(const QString &code) { launch(runVerify(code)); }

QCoro::Task<> OtpVerificationCubit::runVerify(QString code)
{
    const QString otp = code.trimmed();
    // An empty code is refused before a ticket is taken, so it sends nothing and leaves the ticket
    // of a running check alone.
    if (otp.isEmpty()) {
        fail(kEmptyCode);
        co_return;
    }
    const RequestTicket ticket = beginRequest(verifyLane);
    emitState(state().copyWith({OtpVerificationStatus::loading, {}, {}}));
    Json body{{"email", state().email.toStdString()}, {"otp", otp.toStdString()}};

    // This branch returns on every path, so nothing of a reset's answer is stored as a login.
    if (m_purpose == OtpPurpose::forgotPassword) {
        const auto answer = co_await m_repository.verifyForgotPasswordOtp(std::move(body));
        if (!ticket.isCurrent())
            co_return;
        if (const Failure *failure = answer.failure()) {
            fail(failureText(failure->exception));
            co_return;
        }
        succeed(answer.success()->data.resetToken);
        co_return;
    }

    const ApiResult<LoginResponse> answer = co_await m_repository.verifyOtp(std::move(body));
    if (!ticket.isCurrent())
        co_return;
    if (const Failure *failure = answer.failure()) {
        fail(failureText(failure->exception));
        co_return;
    }
    // Refers into `answer`, which stays alive in the coroutine's frame across the waits below.
    const LoginResponse &login = answer.success()->data;
    // The services outlive the cubit's screen; keep a copy for the steps below.
    SignInServices services = m_services;
    // The duties follow only a successful store. They also run when the ticket has expired during
    // the storing; then just the success state is left out.
    const bool stored = co_await tryPersistLoginResponse(services, login);
    if (!stored) {
        if (ticket.isCurrent())
            fail(kVerificationFailed);
        co_return;
    }
    co_await runAfterSignInDuties(services, login.email.value_or(QString()));
    if (!ticket.isCurrent())
        co_return;
    succeed();
}

void OtpVerificationCubit::resendOtp() { launch(runResend()); }

QCoro::Task<> OtpVerificationCubit::runResend()
{
    const RequestTicket ticket = beginRequest(resendLane);
    emitState(state().copyWith({OtpVerificationStatus::resending, {}, {}}));
    Json body{{"email", state().email.toStdString()}};
    // (g++ 12: no co_await inside a conditional expression.)
    ApiResult<Json> answer = Failure{ApiException(ApiException::Kind::unknown, QString())};
    // The start value only fills `answer`, as either branch replaces it. The body is moved in just
    // one of them.
    if (m_purpose == OtpPurpose::forgotPassword)
        answer = co_await m_repository.forgotPassword(std::move(body));
    else
        answer = co_await m_repository.resendOtp(std::move(body));
    if (!ticket.isCurrent())
        co_return;
    if (const Failure *failure = answer.failure()) {
        fail(failureText(failure->exception));
        co_return;
    }
    emitState(state().copyWith({OtpVerificationStatus::resent, {}, {}}));
}

void OtpVerificationCubit::clearError()
{
    // Only a failure is reset: a loading or resending state set in the meantime keeps its status.
    if (state().status != OtpVerificationStatus::failure)
        return;
    emitState(state().copyWith({OtpVerificationStatus::initial, {}, {}}));
}

} // namespace mirel
