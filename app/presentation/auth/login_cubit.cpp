/*
 * Carries a sign-in attempt from the button press to the stored login answer, reporting progress
 * as new states. Each flow takes a ticket, raises its loading flag, logs the attempt and gets its
 * credentials; sendAndFinish() then asks the repository, stores the answer and runs the duties.
 * After a wait, the ticket is checked before members or state are touched, so an outdated attempt
 * ends silently. The state is not edited in place: changed copies go out through emitState().
 */
#include "presentation/auth/login_cubit.h"

#include "data/datasource/local/app_model.h"
#include "data/repositories/auth_repository.h"
#include "engine/engine.h"
#include "ground/analytics/analytics_events.h"
#include "ground/analytics/app_analytics.h"
#include "ground/di/service_locator.h"
#include "ground/uncaught_errors.h"
#include "ground/utils/validators.h"

#include <QLoggingCategory>

namespace mirel {

namespace {
Q_LOGGING_CATEGORY(lcLogin, "mirel.login")

QString userEmailOf(const LoginResponse &answer) { return answer.email.value_or(QString()); }

LoginState::Changes failure(const QString &text)
{
    LoginState::Changes c;
    c.status = LoginStatus::failure;
    c.errorMessage = text;
    return c;
}
} // namespace

// A field added to LoginState must be carried over here too, or each copy would put it back to its
// default. Clearing a failure while Google loads keeps isGoogleLoading true and loses the text.
LoginState LoginState::copyWith(const Changes &c) const
{
    LoginState next;
    next.status = c.status.value_or(status);
    next.errorMessage = c.errorMessage;
    next.isEmailLoading = c.isEmailLoading.value_or(isEmailLoading);
    next.isGoogleLoading = c.isGoogleLoading.value_or(isGoogleLoading);
    next.isMicrosoftLoading = c.isMicrosoftLoading.value_or(isMicrosoftLoading);
    next.isAppleLoading = c.isAppleLoading.value_or(isAppleLoading);
    return next;
}

LoginCubit::LoginCubit(AuthRepository &repository, SignInServices services, GoogleAuthService *google,
                       MicrosoftAuthService *microsoft, ErrorSink errorSink, QObject *parent)
    : StateHolder(LoginState{}, std::move(errorSink), parent)
    , m_repository(repository)
    , m_services(std::move(services))
    , m_google(google)
    , m_microsoft(microsoft)
{
}

LoginCubit::~LoginCubit() = default;

namespace {
// A provider registered with the service locator, else the engine's own (one put in its
// registry first, as tests do, or the browser flow).
template <class T>
T *providerOf(engine::Engine &engine, T &(*engineService)(engine::Engine &))
{
    // T is deduced from the return type of the function passed in. Both ways out take the address
    // of a reference, so a cubit made by create() has both providers; null pointers come only from
    // direct construction.
    ServiceLocator &locator = ServiceLocator::of(engine);
    if (locator.isRegistered<T>())
        return &locator.get<T>();
    return &engineService(engine);
}
} // namespace

std::unique_ptr<LoginCubit> LoginCubit::create(engine::Engine &engine, QObject *parent)
{
    return std::make_unique<LoginCubit>(ServiceLocator::of(engine).get<AuthRepository>(), SignInServices::of(engine),
                                        providerOf(engine, &googleAuthServiceOf), providerOf(engine, &microsoftAuthServiceOf),
                                        uncaughtErrorSink(engine), parent);
}

const char *LoginCubit::methodName(Flow flow)
{
    switch (flow) {
    case Flow::email: return "email";
    case Flow::google: return "google";
    case Flow::microsoft: return "microsoft";
    }
    return "email";
}

// Takes the changes by value and adds the flow's flag, so flag and status change in one emitted
// state: a failed Google flow gives the status, the text and isGoogleLoading false together, while
// isEmailLoading keeps its value.
LoginState LoginCubit::withFlag(const LoginState &state, Flow flow, bool on, LoginState::Changes changes)
{
    switch (flow) {
    case Flow::email: changes.isEmailLoading = on; break;
    case Flow::google: changes.isGoogleLoading = on; break;
    case Flow::microsoft: changes.isMicrosoftLoading = on; break;
    }
    // A success belongs to the attempt that made it: a new attempt starts without it, so that
    // only its own success (not a cancel or a refusal) reads as one.
    if (on && !changes.status && state.status == LoginStatus::success)
        changes.status = LoginStatus::initial;
    return state.copyWith(changes);
}

QString LoginCubit::failureText(const ApiException &exception)
{
    switch (exception.kind()) {
    case ApiException::Kind::unauthorised: return exception.messageOr(kInvalidCredentials);
    case ApiException::Kind::badRequest: return exception.messageOr(kMissingFields);
    default: return exception.messageOr(kSignInFailed);
    }
}

// Without analytics this does nothing, so callers need no check. An event carries the error text
// or the platform, not both: an attempt gives method and platform, a failure method and
// error_message.
void LoginCubit::logEvent(std::string_view name, Flow flow, const std::optional<QString> &errorMessage)
{
    if (!m_services.analytics)
        return;
    Json parameters{{"method", methodName(flow)}};
    if (errorMessage)
        parameters["error_message"] = errorMessage->toStdString();
    else
        parameters["platform"] = AppAnalytics::kPlatform;
    m_services.analytics->logEvent(name, parameters);
}

// The failure event is kept for attempts that got as far as asking the service; the provider steps
// pass false and only change the state.
void LoginCubit::fail(Flow flow, const QString &text, bool logFailure)
{
    if (logFailure)
        logEvent(analytics_events::kLoginFailure, flow, text);
    emitState(withFlag(state(), flow, false, failure(text)));
}

// ---- e-mail ----

void LoginCubit::signInWithEmail(const QString &email, const QString &password)
{
    launch(runEmail(email, password));
}

// Both texts are taken by value: the coroutine can outlive the call that started it, and
// references to the caller's strings could dangle after the first suspension.
QCoro::Task<> LoginCubit::runEmail(QString email, QString password)
{
    const QString address = email.trimmed();
    // Both input checks come before the ticket and the attempt event, so a typing mistake neither
    // counts as an attempt nor raises the loading flag.
    if (!isValidEmail(address)) {
        emitState(state().copyWith(failure(kInvalidEmail)));
        co_return;
    }
    if (password.isEmpty()) {
        emitState(state().copyWith(failure(kEmptyPassword)));
        co_return;
    }
    const RequestTicket ticket = beginRequest(int(Flow::email));
    emitState(withFlag(state(), Flow::email, true));
    logEvent(analytics_events::kLoginAttempt, Flow::email);
    co_await sendAndFinish(Flow::email,
                           loginEnvelope(login_method::kSimpleAuth, simpleAuthData(address, password)), ticket);
}

// ---- Google ----

void LoginCubit::signInWithGoogle() { launch(runGoogle()); }

QCoro::Task<> LoginCubit::runGoogle()
{
    const RequestTicket ticket = beginRequest(int(Flow::google));
    emitState(withFlag(state(), Flow::google, true));
    logEvent(analytics_events::kLoginAttempt, Flow::google);

    GoogleAuthService *google = m_google;
    std::optional<GoogleAccount> account;
    bool failed = false;
    if (google) {
        try {
            account = co_await google->signInWithGoogle();
        } catch (...) {
            // Getting the account's token failed: a failed sign-in, not a cancelled one.
            failed = true;
        }
    }
    // Checked before the outcome is looked at: the catch above only notes the failure, so an
    // outdated attempt that failed shows no error either.
    if (!ticket.isCurrent())
        co_return;
    if (failed) {
        qCInfo(lcLogin) << "Google sign-in failed before reaching the service";
        fail(Flow::google, kSignInFailed, false);
        co_return;
    }
    if (!account) {
        emitState(withFlag(state(), Flow::google, false));
        co_return;
    }
    // The access token alone: no server authorisation code is ever kept between sign-ins.
    Json data = googleAuthData(account->accessToken);
    if (data.empty()) {
        fail(Flow::google, kSignInFailed, false);
        co_return;
    }
    co_await sendAndFinish(Flow::google, loginEnvelope(login_method::kGoogle, std::move(data)), ticket);
}

// ---- Microsoft ----

void LoginCubit::signInWithMicrosoft() { launch(runMicrosoft()); }

// Goes the way of runGoogle(), but the provider yields a code and its verifier; both are taken
// from the one result, so they belong to the same attempt.
QCoro::Task<> LoginCubit::runMicrosoft()
{
    const RequestTicket ticket = beginRequest(int(Flow::microsoft));
    emitState(withFlag(state(), Flow::microsoft, true));
    logEvent(analytics_events::kLoginAttempt, Flow::microsoft);

    MicrosoftAuthService *microsoft = m_microsoft;
    std::optional<MicrosoftAuthResult> result;
    bool failed = false;
    if (microsoft) {
        try {
            result = co_await microsoft->signInWithMicrosoft();
        } catch (...) {
            failed = true;
        }
    }
    if (!ticket.isCurrent())
        co_return;
    if (failed) {
        qCInfo(lcLogin) << "Microsoft sign-in failed before reaching the service";
        fail(Flow::microsoft, kSignInFailed, false);
        co_return;
    }
    if (!result) {
        emitState(withFlag(state(), Flow::microsoft, false));
        co_return;
    }
    co_await sendAndFinish(Flow::microsoft,
                           loginEnvelope(login_method::kMicrosoft, microsoftAuthData(result->code, result->codeVerifier)),
                           ticket);
}

// ---- the common end ----

QCoro::Task<> LoginCubit::sendAndFinish(Flow flow, Json envelope, RequestTicket ticket)
{
    const ApiResult<LoginResponse> answer = co_await m_repository.login(std::move(envelope));
    if (!ticket.isCurrent())
        co_return;
    if (const Failure *failure = answer.failure()) {
        fail(flow, failureText(failure->exception), true);
        co_return;
    }
    // The answer lives in this coroutine's frame, so `login` may refer into it across the waits
    // below.
    const LoginResponse &login = answer.success()->data;

    // The services outlive the cubit's screen; keep a copy for the steps below.
    SignInServices services = m_services;
    // A failed store ends the flow before any duty runs. Once the answer is stored, the duties run
    // even if the ticket has expired meanwhile; only the success event and state are then left
    // out.
    const bool stored = co_await tryPersistLoginResponse(services, login);
    if (!stored) {
        if (ticket.isCurrent())
            fail(flow, kSignInFailed, true);
        co_return;
    }
    co_await runAfterSignInDuties(services, userEmailOf(login));
    if (!ticket.isCurrent())
        co_return;
    logEvent(analytics_events::kLoginSuccess, flow);
    // Starts from a fresh state instead of copyWith(), so all loading flags and any old message
    // are gone at once.
    LoginState done;
    done.status = LoginStatus::success;
    emitState(done);
}

// ---- the rest ----

void LoginCubit::cancelProviderSignIn()
{
    // The state is not changed here: the waiting coroutine lowers the flag when its provider comes
    // back empty. The flag also stays up while the service is asked, so cancel() may reach a
    // provider whose own step is over.
    if (state().isGoogleLoading && m_google)
        m_google->cancel();
    if (state().isMicrosoftLoading && m_microsoft)
        m_microsoft->cancel();
}

void LoginCubit::clearError()
{
    if (state().status != LoginStatus::failure)
        return;
    LoginState::Changes back;
    back.status = LoginStatus::initial;
    emitState(state().copyWith(back));
}

void LoginCubit::onClose() { cancelProviderSignIn(); }

} // namespace mirel
