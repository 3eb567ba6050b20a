/*
 * Builds the two sign-in services on demand and keeps them in the engine's object store. Both get
 * the configuration, the browser facility and a way to reach the engine's clock; the Microsoft one
 * also gets the callback hook.
 */
#include "data/services/auth/provider_sign_in.h"

#include "data/services/auth/google_auth_service.h"
#include "data/services/auth/microsoft_auth_service.h"
#include "data/services/auth/sign_in_callback_hook.h"
#include "engine/engine.h"
#include "engine/facilities/window_facility.h"
#include "ground/config/app_configuration.h"

namespace mirel {

namespace {
AppConfiguration configurationOf(engine::Engine &engine)
{
    // A configuration held by the engine wins over a freshly loaded one, and is returned as a
    // copy.
    if (auto *config = engine.objects().find<AppConfiguration>())
        return *config;
    return AppConfiguration::load();
}

std::shared_ptr<engine::UrlFacility> urlsOf(engine::Engine &engine)
{
    auto *facilities = engine.objects().find<engine::PlatformFacilities>();
    // Null is allowed: the services then log that the browser could not be opened, and the sign-in
    // ends with nothing.
    return facilities ? facilities->urls : nullptr;
}
} // namespace

GoogleAuthService &googleAuthServiceOf(engine::Engine &engine)
{
    // The clock is looked up when a flow sets its deadline, not here. The lambda holds the engine
    // by reference, so the engine must outlive the service's use of it.
    return *engine.objects().getOrCreate<GoogleAuthService>([&engine]() -> std::unique_ptr<GoogleAuthService> {
        return std::make_unique<LoopbackGoogleAuthService>(configurationOf(engine), urlsOf(engine),
                                                           [&engine]() -> Clock & { return engine::clockOf(engine); });
    });
}

MicrosoftAuthService &microsoftAuthServiceOf(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<MicrosoftAuthService>([&engine]() -> std::unique_ptr<MicrosoftAuthService> {
        return std::make_unique<BrowserMicrosoftAuthService>(configurationOf(engine), urlsOf(engine),
                                                             SignInCallbackHook::install(engine),
                                                             [&engine]() -> Clock & { return engine::clockOf(engine); });
    });
}

} // namespace mirel
