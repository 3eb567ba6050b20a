/*
 * Keeps the newest sign-in callback link and announces it, so the flow can pick it up even when it
 * arrived before anyone was waiting.
 */
#include "data/services/auth/sign_in_callback_hook.h"

#include "engine/engine.h"
#include "engine/facilities/link_facility.h"
#include "engine/facilities/window_facility.h"

namespace mirel {

SignInCallbackHook &SignInCallbackHook::install(engine::Engine &engine)
{
    auto &objects = engine.objects();
    // A repeated install returns here, so the signal is connected only once.
    if (auto *existing = objects.find<SignInCallbackHook>())
        return *existing;
    auto *hook = objects.put(std::make_unique<SignInCallbackHook>());
    auto *facilities = objects.find<engine::PlatformFacilities>();
    if (facilities && facilities->links)
        connect(facilities->links.get(), &engine::LinkFacility::signInCallbackReceived, hook, &SignInCallbackHook::receive);
    return *hook;
}

void SignInCallbackHook::receive(const QString &link)
{
    // Stored before the signal, so a slot calling `takePending()` already finds it.
    m_pending = link;
    emit callbackReceived();
}

} // namespace mirel
