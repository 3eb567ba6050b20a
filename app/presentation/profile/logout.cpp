/*
 * Runs the logout as a chain of optional steps and binds those steps to an engine and a router.
 * runLogout() skips members of LogoutSteps that are empty, while LogoutSteps::of() fills them all.
 * The service call, the provider sign-out and the clean-up go through wrappers that log an
 * exception and return normally, so one failing does not stop the next. The order matters: the
 * push token comes from the app model, whose stored values the clean-up wipes.
 */
#include "presentation/profile/logout.h"

#include "data/datasource/local/app_model.h"
#include "data/datasource/remote/account_api.h"
#include "data/services/auth/provider_sign_in.h"
#include "engine/engine.h"
#include "ground/analytics/app_analytics.h"
#include "presentation/navigation/app_router.h"
#include "presentation/profile/local_data_cleaner.h"

#include <QLoggingCategory>

namespace mirel {

namespace {
Q_LOGGING_CATEGORY(lcLogout, "mirel.logout")

// Runs one optional step; a failure is logged with the step's name only.
QCoro::Task<> guarded(const char *step, std::function<QCoro::Task<>()> action)
{
    try {
        // `action` is a by-value parameter, so the callable lives until the wait ends. That is
        // needed because the lambdas from LogoutSteps::of() are coroutines that read their
        // captures from the closure object.
        co_await action();
    } catch (...) {
        qCWarning(lcLogout).noquote() << QStringLiteral("Logout: %1 failed; continuing").arg(QString::fromLatin1(step));
    }
}

QCoro::Task<> tellServiceStep(LogoutSteps::TellService tell, std::optional<QString> token, bool unscheduleBots)
{
    try {
        // A refusal (false) and an exception differ only in the logged line; the caller goes on in
        // both cases.
        const bool ok = co_await tell(token, unscheduleBots);
        if (!ok)
            qCWarning(lcLogout) << "Logout: the service did not confirm the logout; continuing";
    } catch (...) {
        qCWarning(lcLogout) << "Logout: the logout request failed; continuing";
    }
}
} // namespace

QCoro::Task<> runLogout(LogoutSteps steps, bool unscheduleBots, QPointer<QObject> mounted)
{
    if (steps.logEvent)
        steps.logEvent(QStringLiteral("logout_success"), Json{{"platform", "unknown"}});
    if (steps.tellService) {
        const std::optional<QString> token = steps.pushToken ? steps.pushToken() : std::nullopt;
        QCoro::Task<> tell = tellServiceStep(steps.tellService, token, unscheduleBots);
        co_await std::move(tell);
    }
    if (steps.providerSignOut) {
        QCoro::Task<> signOut = guarded("the provider sign-out", steps.providerSignOut);
        co_await std::move(signOut);
    }
    if (steps.clearLocalData) {
        QCoro::Task<> clear = guarded("the local clean-up", steps.clearLocalData);
        co_await std::move(clear);
    }
    // The QPointer becomes null when the screen is destroyed, which can happen during the waits
    // above, so it has to be tested here and not at the start.
    if (mounted && steps.toAuth)
        steps.toAuth();
}

LogoutSteps LogoutSteps::of(engine::Engine &engine, AppRouter &router)
{
    LogoutSteps s;
    s.logEvent = [&engine](QString event, Json parameters) { AppAnalytics::of(engine).logEvent(event, parameters); };
    s.pushToken = [&engine]() { return AppModel::of(engine).getFCMToken(); };
    s.tellService = [&engine](std::optional<QString> token, bool unschedule) -> QCoro::Task<bool> {
        co_return co_await logout(apiContextOf(engine), token, unschedule);
    };
    s.providerSignOut = [&engine]() -> QCoro::Task<> { co_await googleAuthServiceOf(engine).signOut(); };
    s.clearLocalData = [&engine]() -> QCoro::Task<> { co_await LocalDataCleaner::clearAllLocalData(engine); };
    // The router is held weakly because toAuth runs last, after all the waits, when the router may
    // be gone. The engine is captured by plain reference and must outlive the steps.
    QPointer<AppRouter> routerRef(&router);
    // The whole stack goes: the signed-out user's pages (the dashboard with its chat, today and
    // search data among them) must not stay alive under the landing.
    s.toAuth = [routerRef] {
        if (routerRef)
            routerRef->go(QStringLiteral("/auth"));
    };
    return s;
}

} // namespace mirel
