#pragma once
// The logout operation of the profile screen (also run after a scheduled account deletion).
// Five steps, strictly in this order, each awaited:
//   1. the analytics event "logout_success" (platform "unknown");
//   2. POST /authentication/logout with the stored push token and `unscheduleBots`;
//   3. the Google provider's sign-out;
//   4. LocalDataCleaner::clearAllLocalData (the stored values and the keyring entries included);
//   5. the route stack replaced by "/auth" (only while the caller is still shown).
// Steps 2 and 3 may fail (no connection, the service refusing, the provider throwing): the
// failure is logged by step name only, never with a token, and steps 4 and 5 run whatever
// happened, so a logout never leaves the tokens behind.

#include "ground/wire/json.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace mirel {

namespace engine {
class Engine;
}
class AppRouter;

struct LogoutSteps {
    std::function<void(QString event, Json parameters)> logEvent;
    std::function<std::optional<QString>()> pushToken;
    using TellService = std::function<QCoro::Task<bool>(std::optional<QString> pushToken, bool unscheduleBots)>;
    TellService tellService;
    std::function<QCoro::Task<>()> providerSignOut;
    std::function<QCoro::Task<>()> clearLocalData;
    std::function<void()> toAuth;

    // The main engine's: its analytics, API functions, Google provider, cleaner and router.
    static LogoutSteps of(engine::Engine &engine, AppRouter &router);
};

// Runs the five steps. `mounted` is the screen that asked: step 5 is skipped once it is gone.
QCoro::Task<> runLogout(LogoutSteps steps, bool unscheduleBots, QPointer<QObject> mounted);

} // namespace mirel
