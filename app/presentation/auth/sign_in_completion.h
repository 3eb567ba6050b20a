#pragma once
// What every completed sign-in does, whichever screen ran it (password, Google, Microsoft, or the
// code check after registration): store the service's login answer as the signed-in token and
// user, then run the after-sign-in duties.
//
// Storing, each step awaited: an AppToken of the answer's access token, refresh token and token
// type (no expiries, so the first request refreshes them) that keeps the previously stored
// token's default bot name; then a UserDo of the answer's name, e-mail and onboarding flag (false
// when the answer lacks it), replacing any stored user.
//
// Duties: the analytics user property "platform"; the API answer cache emptied, what the app
// still holds of an earlier account forgotten (onboarding answers, the meetings manager, the
// picture cache: a logout clears them too, but one that was cut short must not hand them to the
// next account) and the pending recording data wiped (the wipe is told which account signed in,
// since it keeps the data of the same account); then the profile fetched without waiting.

#include "data/services/recording/recording_owner.h"
#include "engine/async.h"
#include "ground/records/auth_models.h"

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace mirel {

namespace engine {
class Engine;
}

class AppAnalytics;
class AppCacheManager;
class AppModel;

// Where the recording side plugs its wipe of pending upload data. One per engine; start-up puts
// the pending-upload manager's wipe there (empty: nothing is wiped).
struct SignInHooks {
    // Told the account that just signed in: the stored ids and the answer's e-mail.
    std::function<QCoro::Task<>(AccountIdentity account)> clearAllPendingData;

    static SignInHooks &of(engine::Engine &engine);
};

struct SignInServices {
    AppModel *store = nullptr;
    AppAnalytics *analytics = nullptr;
    AppCacheManager *cache = nullptr;
    // Forgets the per-account data held in memory and in the picture cache; empty: nothing held.
    std::function<void()> forgetEarlierAccount;
    // Empty: nothing to wipe.
    std::function<QCoro::Task<>(QString accountEmail)> clearAllPendingData;
    // Starts the profile fetch; not awaited, its outcome is not looked at.
    std::function<void()> fetchProfile;
    // Where errors of the duties go (they never fail a sign-in that is already stored).
    ErrorSink errors;

    // The main engine's objects (the store, analytics, cache, the hooks, the profile fetch).
    static SignInServices of(engine::Engine &engine);
};

// Stores the login answer: token first (keeping the stored default bot name), then the user.
// Throws what the store throws.
QCoro::Task<> persistLoginResponse(AppModel &store, LoginResponse answer);
// persistLoginResponse into services.store, answering whether it was stored; a missing store or a
// failing one answers false (logged without the answer's content).
QCoro::Task<bool> tryPersistLoginResponse(SignInServices services, LoginResponse answer);

// The after-sign-in duties for the account `accountEmail`. Never throws: errors go to
// services.errors.
QCoro::Task<> runAfterSignInDuties(SignInServices services, QString accountEmail);

} // namespace mirel
