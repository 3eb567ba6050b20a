/*
 * Registers an account by e-mail and reports each step as a RegistrationState. registerWithEmail()
 * launches run(), which trims and checks the input, takes a ticket, emits loading, sends the
 * request and turns the answer into success or failure. Input refused by the checks ends in a
 * failure state before any ticket, event or request. Analytics events accompany the attempt and
 * its outcome when an AppAnalytics was given, and an answer whose ticket is out of date leaves
 * neither an event nor a state.
 */
#include "presentation/auth/registration_cubit.h"

#include "data/repositories/auth_repository.h"
#include "engine/engine.h"
#include "ground/analytics/analytics_events.h"
#include "ground/analytics/app_analytics.h"
#include "ground/di/service_locator.h"
#include "ground/uncaught_errors.h"
#include "ground/utils/validators.h"

namespace mirel {

namespace {
constexpr const char *kMethod = "email";
} // namespace

// Builds the copy from a fresh state, so each field must be carried over here; a new field that is
// forgotten would fall back to its default in every copy. Example: from loading with
// isRegisterLoading true, {failure, text, {}, {}} gives the new status and text but keeps
// isRegisterLoading true.
RegistrationState RegistrationState::copyWith(const Changes &c) const
{
    RegistrationState next;
    next.status = c.status;
    next.errorMessage = c.errorMessage;
    next.registeredEmail = c.registeredEmail ? c.registeredEmail : registeredEmail;
    next.isRegisterLoading = c.isRegisterLoading.value_or(isRegisterLoading);
    return next;
}

RegistrationCubit::RegistrationCubit(AuthRepository &repository, AppAnalytics *analytics, ErrorSink errorSink,
                                     QObject *parent)
    : StateHolder(RegistrationState{}, std::move(errorSink), parent)
    , m_repository(repository)
    , m_analytics(analytics)
{
}

RegistrationCubit::~RegistrationCubit() = default;

std::unique_ptr<RegistrationCubit> RegistrationCubit::create(engine::Engine &engine, QObject *parent)
{
    return std::make_unique<RegistrationCubit>(ServiceLocator::of(engine).get<AuthRepository>(),
                                               &AppAnalytics::of(engine), uncaughtErrorSink(engine), parent);
}

// Example: a badRequest without a message reads as kAlreadyRegistered, any other kind without one
// as kRegistrationFailed.
QString RegistrationCubit::failureText(const ApiException &exception)
{
    return exception.messageOr(exception.kind() == ApiException::Kind::badRequest ? kAlreadyRegistered
                                                                                  : kRegistrationFailed);
}

void RegistrationCubit::registerWithEmail(const QString &firstName, const QString &lastName, const QString &email,
                                          const QString &password)
{
    launch(run(firstName, lastName, email, password));
}

void RegistrationCubit::fail(const QString &text)
{
    RegistrationState::Changes c;
    c.status = RegistrationStatus::failure;
    c.errorMessage = text;
    // Has to be named: copyWith() keeps the value when it is left out, and the state would go on
    // reporting a running registration.
    c.isRegisterLoading = false;
    emitState(state().copyWith(c));
}

QCoro::Task<> RegistrationCubit::run(QString firstName, QString lastName, QString email, QString password)
{
    const QString address = email.trimmed();
    const QString first = firstName.trimmed();
    const QString last = lastName.trimmed();
    // Blanks alone count as empty, because the names were trimmed above.
    if (first.isEmpty() || last.isEmpty()) {
        emitState(state().copyWith({RegistrationStatus::failure, kEmptyName, {}, {}}));
        co_return;
    }
    if (!isValidEmail(address)) {
        emitState(state().copyWith({RegistrationStatus::failure, kInvalidEmail, {}, {}}));
        co_return;
    }

    const RequestTicket ticket = beginRequest();
    // The initialisers follow the order of Changes: status, message, registered address, loading
    // flag.
    emitState(state().copyWith({RegistrationStatus::loading, {}, {}, true}));
    if (m_analytics)
        m_analytics->logEvent(analytics_events::kRegistrationAttempt,
                              Json{{"method", kMethod}, {"platform", AppAnalytics::kPlatform}});

    // The service takes one name: " Ada " and "Byron" are sent as "Ada Byron".
    Json body{{"email", address.toStdString()},
              {"password", password.toStdString()},
              {"name", (first + QLatin1Char(' ') + last).toStdString()}};
    const ApiResult<RegisterResponse> answer = co_await m_repository.register_(std::move(body));
    if (!ticket.isCurrent())
        co_return;
    if (const Failure *failure = answer.failure()) {
        // Worked out once, so that the analytics event and the screen carry the same text.
        const QString text = failureText(failure->exception);
        if (m_analytics)
            m_analytics->logEvent(analytics_events::kRegistrationFailure,
                                  Json{{"method", kMethod}, {"error_message", text.toStdString()}});
        fail(text);
        co_return;
    }
    if (m_analytics)
        m_analytics->logEvent(analytics_events::kRegistrationSuccess,
                              Json{{"method", kMethod}, {"platform", AppAnalytics::kPlatform}});
    // The address in the answer wins over the typed one, which serves only when the answer has
    // none. success() can be dereferenced because the failure case has returned above.
    const QString registered = answer.success()->data.email.value_or(address);
    emitState(state().copyWith({RegistrationStatus::success, {}, registered, false}));
}

void RegistrationCubit::clearError()
{
    // Keeps a late call from overwriting a loading or success state with initial.
    if (state().status != RegistrationStatus::failure)
        return;
    emitState(state().copyWith({RegistrationStatus::initial, {}, {}, {}}));
}

} // namespace mirel
