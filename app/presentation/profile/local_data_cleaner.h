#pragma once
// The logout clean-up of every local store of the signed-in user.
//
//   co_await LocalDataCleaner::clearAllLocalData(engine);
//
// Prints "🧹 Clearing all local user data...", then runs nine steps in this order, each awaited
// before the next and each on its own: a failing step prints "❌ Failed to clear <label>: <error>"
// and the next one runs; a step that succeeds prints "✅ Cleared <label>". Finally prints
// "✅ Local user data cleared". The clean-up itself never fails.
//
//   pending upload data     the pending-upload wipe (chunk files, session records, upload queue)
//   voice note data         captions and notes of recordings
//   session durations       recorded durations
//   recording logs          the session logs and their pending uploads
//   app cache manager       the cache of API answers
//   default cache manager   the image and file cache of the UI
//   shared preferences      the app model's stored values and keyring entries
//   in-memory caches        the meetings manager
//   onboarding answers      the answers, voice sentences and meeting languages of the user
//
// The local recording archive is left alone: its WAV files are the user's recordings.

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

namespace mirel {

namespace engine {
class Engine;
}

class LocalDataCleaner {
public:
    // One step's work; it fails by throwing, from the call or from the task.
    using Action = std::function<QCoro::Task<>()>;
    struct Step {
        QString label;
        Action action;
    };

    static QCoro::Task<> clearAllLocalData(engine::Engine &engine);
    // The same clean-up over the given steps (the engine's are `stepsOf(engine)`).
    static QCoro::Task<> clearAllLocalData(std::vector<Step> steps);
    // The nine steps above over the engine's objects; each finds its objects when it runs.
    static std::vector<Step> stepsOf(engine::Engine &engine);

    // Runs `action`, printing the success or failure line of `label`; never throws.
    static QCoro::Task<> safeRun(QString label, Action action);
};

} // namespace mirel
