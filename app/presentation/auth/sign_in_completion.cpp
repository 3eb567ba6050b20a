#include "presentation/auth/sign_in_completion.h"

#include "data/datasource/local/app_model.h"
#include "data/datasource/remote/account_api.h"
#include "data/services/meetings_manager.h"
#include "engine/engine.h"
#include "ground/analytics/app_analytics.h"
#include "ground/cache/app_cache_manager.h"
#include "ground/uncaught_errors.h"
#include "presentation/onboarding/onboarding_option_data.h"
#include "presentation/ui_kit/image_cache.h"

#include <QLoggingCategory>

namespace mirel {

namespace {
Q_LOGGING_CATEGORY(lcSignInStore, "mirel.login")
}

SignInHooks &SignInHooks::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<SignInHooks>([] { return std::make_unique<SignInHooks>(); });
}

SignInServices SignInServices::of(engine::Engine &engine)
{
    auto &objects = engine.objects();
    SignInServices s;
    s.store = &AppModel::of(engine);
    s.analytics = &AppAnalytics::of(engine);
    s.cache = &objects.get<AppCacheManager>();
    s.errors = uncaughtErrorSink(engine);
    s.forgetEarlierAccount = [e = &engine] {
        OnboardingOptionData::of(*e).clearUserData();
        MeetingsManager::of(*e).clearAll();
        ImageCache::of(*e).emptyCache();
    };
    // Read when the duties run, so a wipe installed later is used. The duties run once the
    // answer is stored, so the store knows the account's ids as far as the service gave them.
    SignInHooks *hooks = &SignInHooks::of(engine);
    AppModel *store = s.store;
    s.clearAllPendingData = [hooks, store](QString accountEmail) -> QCoro::Task<> {
        if (!hooks->clearAllPendingData)
            co_return;
        AccountIdentity account = currentAccount(*store);
        if (!accountEmail.trimmed().isEmpty())
            account.email = accountEmail.trimmed();
        co_await hooks->clearAllPendingData(std::move(account));
    };
    // The API context is looked up when the profile is fetched: flows that never sign in (the
    // code check of a password reset) need no REST client.
    s.fetchProfile = [enginePtr = &engine] {
        const ApiContext api = apiContextOf(*enginePtr);
        spawn(
            [](ApiContext context) -> QCoro::Task<> {
                try {
                    co_await requestUserDetailsAwait(context);
                } catch (...) {
                    // The profile is fetched again by the screens that show it.
                }
            }(api),
            api.uncaught);
    };
    return s;
}

QCoro::Task<> persistLoginResponse(AppModel &store, LoginResponse answer)
{
    co_await store.saveSignIn(AppToken::afterSignIn(answer, store.getAppToken()), UserDo::afterSignIn(answer));
}

QCoro::Task<bool> tryPersistLoginResponse(SignInServices services, LoginResponse answer)
{
    if (!services.store) {
        qCWarning(lcSignInStore) << "no store for the sign-in";
        co_return false;
    }
    bool stored = false;
    try {
        co_await persistLoginResponse(*services.store, std::move(answer));
        stored = true;
    } catch (...) {
        qCWarning(lcSignInStore) << "the sign-in could not be stored";
    }
    co_return stored;
}

QCoro::Task<> runAfterSignInDuties(SignInServices services, QString accountEmail)
{
    auto report = [&services](std::exception_ptr e) {
        if (services.errors)
            services.errors(e);
        else
            logUncaught(e);
    };
    if (services.analytics)
        services.analytics->setUserProperty(QStringLiteral("platform"), QLatin1String(AppAnalytics::kPlatform));
    if (services.cache)
        services.cache->emptyCache();
    if (services.forgetEarlierAccount) {
        try {
            services.forgetEarlierAccount();
        } catch (...) {
            report(std::current_exception());
        }
    }
    if (services.clearAllPendingData) {
        try {
            co_await services.clearAllPendingData(std::move(accountEmail));
        } catch (...) {
            report(std::current_exception());
        }
    }
    if (services.fetchProfile) {
        try {
            services.fetchProfile();
        } catch (...) {
            report(std::current_exception());
        }
    }
}

} // namespace mirel
