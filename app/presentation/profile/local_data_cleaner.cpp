/*
 * Runs a list of labelled clean-up steps one after another and prints how each ended. stepsOf()
 * builds the list for an engine, one overload of clearAllLocalData() passes it to the other, and
 * that one awaits safeRun() for each step. safeRun() turns a step's exception into a printed line,
 * which is what lets the loop go on to the next step. The steps hold a plain pointer to the
 * engine, so the engine has to outlive the whole run.
 */
#include "presentation/profile/local_data_cleaner.h"

#include "data/datasource/local/app_model.h"
#include "data/datasource/local/recording_log_service.h"
#include "data/datasource/local/recording_stores.h"
#include "data/services/meetings_manager.h"
#include "data/services/pending_upload_session_manager.h"
#include "data/services/recording/recording_context.h"
#include "engine/async.h"
#include "engine/engine.h"
#include "ground/cache/app_cache_manager.h"
#include "presentation/onboarding/onboarding_option_data.h"
#include "presentation/ui_kit/image_cache.h"

#include <QDebug>

#include <stdexcept>

namespace mirel {

namespace {

// Gives the steps that work synchronously the task type an Action must return. Their clearing is
// over before this task exists, so an error in it leaves the call of the action and not the
// awaited task.
QCoro::Task<> done()
{
    co_return;
}

// The wipe reports a failing step on the console and answers `failed`; here that is the step's
// error, so the clean-up prints it against its label.
QCoro::Task<> wipePendingUploads(PendingUploadSessionManager &pending)
{
    const auto result = co_await pending.clearAllPendingData(PendingUploadSessionManager::WipeReason::logout);
    if (result == PendingUploadSessionManager::WipeResult::failed)
        throw std::runtime_error("the pending-upload wipe stopped at a failing step");
}

} // namespace

QCoro::Task<> LocalDataCleaner::safeRun(QString label, Action action)
{
    std::exception_ptr failure;
    try {
        // The call and the wait both belong inside the try: a synchronous step throws from the
        // call, a coroutine step from the co_await.
        auto task = action();
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        qDebug().noquote() << QStringLiteral("❌ Failed to clear ") + label + QStringLiteral(": ") + describeError(failure);
    else
        qDebug().noquote() << QStringLiteral("✅ Cleared ") + label;
}

// `steps` is taken by value so that the labels and actions live in this coroutine's frame through
// every wait.
QCoro::Task<> LocalDataCleaner::clearAllLocalData(std::vector<Step> steps)
{
    qDebug().noquote() << QStringLiteral("🧹 Clearing all local user data...");
    for (Step &step : steps) {
        auto run = safeRun(step.label, step.action);
        co_await std::move(run);
    }
    qDebug().noquote() << QStringLiteral("✅ Local user data cleared");
}

QCoro::Task<> LocalDataCleaner::clearAllLocalData(engine::Engine &engine)
{
    auto run = clearAllLocalData(stepsOf(engine));
    co_await std::move(run);
}

std::vector<LocalDataCleaner::Step> LocalDataCleaner::stepsOf(engine::Engine &engine)
{
    engine::Engine *e = &engine;
    std::vector<Step> steps;
    steps.push_back({QStringLiteral("pending upload data"),
                     [e] { return wipePendingUploads(PendingUploadSessionManager::of(*e)); }});
    steps.push_back({QStringLiteral("voice note data"), [e] {
                         RecordingStores::of(*e).voiceNoteData().clearAll();
                         return done();
                     }});
    steps.push_back({QStringLiteral("session durations"), [e] {
                         RecordingStores::of(*e).sessionDurations().clearAll();
                         return done();
                     }});
    // Here, as for the shared preferences, the service's own task is handed back, so the work
    // counts as done only once safeRun() has awaited it. Calling the service and returning done()
    // instead would drop that task and print success regardless of its result.
    steps.push_back({QStringLiteral("recording logs"),
                     [e] { return RecordingLogService::clearAllLogs(RecordingContext::of(*e)); }});
    steps.push_back({QStringLiteral("app cache manager"), [e] {
                         e->objects().get<AppCacheManager>().emptyCache();
                         return done();
                     }});
    steps.push_back({QStringLiteral("default cache manager"), [e] {
                         ImageCache::of(*e).emptyCache();
                         return done();
                     }});
    steps.push_back({QStringLiteral("shared preferences"), [e] { return AppModel::of(*e).clearAllData(); }});
    steps.push_back({QStringLiteral("in-memory caches"), [e] {
                         MeetingsManager::of(*e).clearAll();
                         return done();
                     }});
    steps.push_back({QStringLiteral("onboarding answers"), [e] {
                         OnboardingOptionData::of(*e).clearUserData();
                         return done();
                     }});
    return steps;
}

} // namespace mirel
