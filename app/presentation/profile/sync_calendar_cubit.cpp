/*
 * Runs the loading, linking and unlinking of calendar accounts as coroutines that publish their
 * progress by emitting a changed copy of one state. Linking leads from a provider's sign-in
 * through an envelope to sendLink, unlinking through one shared unlink, and both reload the
 * account lists before they clear their busy mark. After waiting, a flow asks its ticket whether
 * to go on before it emits again. Failures end as text in errorMessage, while the returned bool
 * tells the caller whether the link or unlink went through.
 */
#include "presentation/profile/sync_calendar_cubit.h"

#include "data/datasource/remote/account_api.h"
#include "data/network/api_result.h"
#include "data/repositories/auth_repository.h"
#include "engine/engine.h"
#include "ground/analytics/analytics_events.h"
#include "ground/analytics/app_analytics.h"
#include "ground/di/service_locator.h"
#include "ground/uncaught_errors.h"

#include <QLoggingCategory>

namespace mirel {

namespace {
Q_LOGGING_CATEGORY(lcSyncCalendar, "mirel.sync_calendar")

// A provider registered with the service locator, else the engine's own.
template <class T>
T *providerOf(engine::Engine &engine, T &(*engineService)(engine::Engine &))
{
    // A registration wins over the engine's own service, and get is reached only for a type the
    // locator holds. The pointer is borrowed in both cases.
    ServiceLocator &locator = ServiceLocator::of(engine);
    if (locator.isRegistered<T>())
        return &locator.get<T>();
    return &engineService(engine);
}

// The linked-accounts answer as a record; nothing for a failed call, an empty body or a body of
// another shape.
std::optional<LinkedAccountsResponse> readLinkedAccounts(const RestCallback &answer)
{
    if (!answer.success || answer.data.is_null() || answer.dataIsText)
        return std::nullopt;
    // A body of the wrong shape becomes the same nullopt as a failed call, so loadLinkedAccounts
    // needs one failure branch. The parser's text goes to the log, not to the user.
    try {
        return LinkedAccountsResponse::fromJson(answer.data);
    } catch (const std::exception &e) {
        qCInfo(lcSyncCalendar) << "Linked accounts answer unreadable:" << e.what();
        return std::nullopt;
    }
}
} // namespace

// ---- state ---------------------------------------------------------------------------------

SyncCalendarState SyncCalendarState::copyWith(const Changes &c) const
{
    // The copy starts from defaults, so a field added to the state must be carried over here as
    // well, or each copy would reset it.
    SyncCalendarState next;
    next.status = c.status.value_or(status);
    next.accounts = c.accounts.value_or(accounts);
    next.errorMessage = c.errorMessage;
    next.isLinking = c.isLinking.value_or(isLinking);
    next.unlinkingAccountId = c.unlinkingAccountId ? c.unlinkingAccountId : unlinkingAccountId;
    // An absent id in Changes means "keep", so emptying the field needs this flag. It is applied
    // last and wins over an id given in the same Changes.
    if (c.clearUnlinkingAccountId)
        next.unlinkingAccountId.reset();
    return next;
}

// A new state field has to be compared here too, or two states that differ only in it count as
// equal.
bool SyncCalendarState::operator==(const SyncCalendarState &o) const
{
    return status == o.status && accounts.google == o.accounts.google && accounts.microsoft == o.accounts.microsoft
        && errorMessage == o.errorMessage && isLinking == o.isLinking && unlinkingAccountId == o.unlinkingAccountId;
}

// ---- cubit ---------------------------------------------------------------------------------

SyncCalendarCubit::SyncCalendarCubit(Services services, ErrorSink errors, QObject *parent)
    : StateHolder(SyncCalendarState{}, std::move(errors), parent), m_services(std::move(services))
{
}

// The services are kept as bare pointers and the analytics lambda holds the engine's address, so
// the engine must outlive the cubit made here.
std::unique_ptr<SyncCalendarCubit> SyncCalendarCubit::create(engine::Engine &engine)
{
    Services s;
    s.repository = &ServiceLocator::of(engine).get<AuthRepository>();
    s.api = apiContextOf(engine);
    s.google = providerOf(engine, &googleAuthServiceOf);
    s.microsoft = providerOf(engine, &microsoftAuthServiceOf);
    engine::Engine *e = &engine;
    s.logEvent = [e](QString name) {
        AppAnalytics::of(*e).logEvent(name, Json{{"platform", "unknown"}});
    };
    return std::make_unique<SyncCalendarCubit>(std::move(s), uncaughtErrorSink(engine));
}

void SyncCalendarCubit::onClose()
{
    // A browser flow still waiting for the user has nobody to report to any more.
    if (state().isLinking) {
        // isLinking does not tell which provider's sign-in is running, so both are cancelled, the
        // idle one included.
        if (m_services.google)
            m_services.google->cancel();
        if (m_services.microsoft)
            m_services.microsoft->cancel();
    }
}

// The name must end in a null character, since fromLatin1 gets no length. Without a sink the event
// is dropped.
void SyncCalendarCubit::logEvent(const char *name) const
{
    if (m_services.logEvent)
        m_services.logEvent(QString::fromLatin1(name));
}

// With endLinking the text and the end of linking go out in one emit, so no observer sees the
// error while isLinking is still true. Without it isLinking keeps its value.
void SyncCalendarCubit::fail(const QString &message, bool endLinking)
{
    SyncCalendarState::Changes c;
    c.errorMessage = message;
    if (endLinking)
        c.isLinking = false;
    emitState(state().copyWith(c));
}

QString SyncCalendarCubit::messageFromException(const ApiException &exception)
{
    switch (exception.kind()) {
    case ApiException::Kind::badRequest: return exception.messageOr(QStringLiteral("Invalid request"));
    case ApiException::Kind::unauthorised: return exception.messageOr(QStringLiteral("Authentication required"));
    default: return exception.messageOr(QStringLiteral("Something went wrong. Please try again."));
    }
}

QString SyncCalendarCubit::messageFromException(std::exception_ptr error)
{
    // Rethrowing brings the typed exception back out of the pointer. A null pointer must not be
    // rethrown, so it skips to the generic text below.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return messageFromException(e);
    } catch (...) {
        // A provider's own failure text is not meant for users.
    }
    return QStringLiteral("Something went wrong. Please try again.");
}

QCoro::Task<> SyncCalendarCubit::loadLinkedAccounts()
{
    const RequestTicket ticket = beginRequest();
    // isLinking and unlinkingAccountId are not named here, so a reload run by sendLink or unlink
    // keeps their busy marks.
    SyncCalendarState::Changes loading;
    loading.status = SyncCalendarStatus::loading;
    emitState(state().copyWith(loading));

    RestCallback answer;
    try {
        answer = co_await getLinkedAccounts(m_services.api);
    } catch (...) {
        // A call that throws is replaced by a fresh answer and takes the same way through
        // readLinkedAccounts as one that returns.
        answer = RestCallback{};
    }
    // An answer whose ticket is no longer current is dropped without an emit, whether it succeeded
    // or failed.
    if (!ticket.isCurrent())
        co_return;
    SyncCalendarState::Changes next;
    if (std::optional<LinkedAccountsResponse> accounts = readLinkedAccounts(answer)) {
        next.accounts = std::move(*accounts);
        next.status = SyncCalendarStatus::loaded;
    } else {
        next.status = SyncCalendarStatus::failure;
        next.errorMessage = kLoadFailed;
    }
    emitState(state().copyWith(next));
}

QCoro::Task<bool> SyncCalendarCubit::linkGoogleCalendarMobile()
{
    const RequestTicket ticket = currentRequest();
    SyncCalendarState::Changes start;
    start.isLinking = true;
    emitState(state().copyWith(start));

    GoogleAuthService *google = m_services.google;
    std::optional<GoogleAccount> account;
    // The exception is kept instead of being handled in the catch, so the ticket check comes first
    // for every outcome.
    std::exception_ptr error;
    if (google) {
        try {
            account = co_await google->signInForAccountLinking();
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (!ticket.isOpen())
        co_return false;
    if (error) {
        qCInfo(lcSyncCalendar) << "Google sign-in for linking failed";
        fail(messageFromException(error), true);
        co_return false;
    }
    // No account and no error means that the user cancelled or that there is no provider. Either
    // way linking ends without a message.
    if (!account) {
        SyncCalendarState::Changes cancelled;
        cancelled.isLinking = false;
        emitState(state().copyWith(cancelled));
        co_return false;
    }
    if (account->accessToken.isEmpty()) {
        fail(kNoGoogleToken, true);
        co_return false;
    }
    // The browser flow redeems its code itself: no server authorisation code is kept, so the
    // access token travels alone.
    co_return co_await sendLinkToBackend(account->accessToken, QString());
}

QCoro::Task<bool> SyncCalendarCubit::sendLinkToBackend(QString accessToken, QString serverAuthCode)
{
    Json data = googleAuthData(accessToken);
    if (!serverAuthCode.isEmpty())
        data["code"] = serverAuthCode.toStdString();
    // One credential is enough: a token without a code goes out alone, and so does a code without
    // a token. Only with neither does linking end here.
    if (data.empty()) {
        fail(kNoGoogleCredentials, true);
        co_return false;
    }
    co_return co_await sendLink(loginEnvelope(login_method::kGoogle, std::move(data)));
}

QCoro::Task<bool> SyncCalendarCubit::linkMicrosoftCalendarMobile()
{
    const RequestTicket ticket = currentRequest();
    SyncCalendarState::Changes start;
    start.isLinking = true;
    emitState(state().copyWith(start));

    MicrosoftAuthService *microsoft = m_services.microsoft;
    std::optional<MicrosoftAuthResult> result;
    std::exception_ptr error;
    if (microsoft) {
        try {
            result = co_await microsoft->signInWithMicrosoft();
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (!ticket.isOpen())
        co_return false;
    if (error) {
        qCInfo(lcSyncCalendar) << "Microsoft sign-in for linking failed";
        fail(messageFromException(error), true);
        co_return false;
    }
    // As with Google, an absent result covers both a cancelled sign-in and a missing provider.
    if (!result) {
        SyncCalendarState::Changes cancelled;
        cancelled.isLinking = false;
        emitState(state().copyWith(cancelled));
        co_return false;
    }
    // PKCE ties a code to the verifier of the same sign-in, so both must come from one result.
    co_return co_await sendLink(
        loginEnvelope(login_method::kMicrosoft, microsoftAuthData(result->code, result->codeVerifier)));
}

// Expects isLinking to be set by the caller, and clears it on failure or after the reload.
QCoro::Task<bool> SyncCalendarCubit::sendLink(Json envelope)
{
    const RequestTicket ticket = currentRequest();
    AuthRepository *repository = m_services.repository;
    auto request = repository->linkAccount(std::move(envelope));
    const ApiResult<LinkAccountResponse> answer = co_await std::move(request);
    if (!ticket.isOpen())
        co_return false;
    if (const Failure *failure = answer.failure()) {
        fail(messageFromException(failure->exception), true);
        co_return false;
    }
    // Logged before the reload, so the event does not depend on whether the lists can be fetched.
    logEvent(analytics_events::kSyncCalendarConnected.data());
    co_await loadLinkedAccounts();
    // The reload has begun a request of its own, so this older ticket is asked whether it is open,
    // not whether it is current. A failed reload does not change the result: the account is linked
    // all the same.
    if (!ticket.isOpen())
        co_return false;
    SyncCalendarState::Changes done;
    done.isLinking = false;
    emitState(state().copyWith(done));
    co_return true;
}

QCoro::Task<bool> SyncCalendarCubit::unlinkGoogleCalendar(QString accountId)
{
    co_return co_await unlink(std::move(accountId), QString::fromLatin1(login_method::kGoogle));
}

QCoro::Task<bool> SyncCalendarCubit::unlinkMicrosoftCalendar(QString accountId)
{
    co_return co_await unlink(std::move(accountId), QString::fromLatin1(login_method::kMicrosoft));
}

QCoro::Task<bool> SyncCalendarCubit::unlink(QString accountId, QString provider)
{
    const RequestTicket ticket = currentRequest();
    SyncCalendarState::Changes start;
    start.unlinkingAccountId = accountId;
    emitState(state().copyWith(start));

    AuthRepository *repository = m_services.repository;
    auto request = repository->unlinkAccount(accountId, provider);
    const ApiResult<UnlinkAccountResponse> answer = co_await std::move(request);
    if (!ticket.isOpen())
        co_return false;
    if (const Failure *failure = answer.failure()) {
        // fail() cannot empty unlinkingAccountId, so the failure builds its own changes and sends
        // the text and the cleared mark in one emit.
        SyncCalendarState::Changes failed;
        failed.clearUnlinkingAccountId = true;
        failed.errorMessage = messageFromException(failure->exception);
        emitState(state().copyWith(failed));
        co_return false;
    }
    logEvent(analytics_events::kSyncCalendarDisconnected.data());
    // The mark is cleared only after the reload, so the account stays busy until the new lists are
    // in.
    co_await loadLinkedAccounts();
    if (!ticket.isOpen())
        co_return false;
    SyncCalendarState::Changes done;
    done.clearUnlinkingAccountId = true;
    emitState(state().copyWith(done));
    co_return true;
}

} // namespace mirel
