/*
 * Runs the application's start-up as an ordered series of replaceable steps. One function fills
 * the step table with the real work, and the start-up body walks through it, awaiting the steps
 * later ones depend on and starting the others detached with an error sink. The steps hand results
 * to one another through the engine's object registry, so their order matters: the configuration
 * and the model are put there before the network objects that take references to them. Storage
 * trouble met before there is a window is kept as a notice and told after the root is attached.
 */
#include "wiring/startup/bootstrap.h"

#include "ground/analytics/app_analytics.h"
#include "data/services/audio_interruption_service.h"
#include "ground/cache/app_cache_manager.h"
#include "ground/config/app_configuration.h"
#include "ground/connectivity/connectivity.h"
#include "ground/crash/crash_reporter.h"
#include "wiring/desktop/desktop_services.h"
#include "wiring/di/init_dependencies.h"
#include "presentation/navigation/global_members.h"
#include "wiring/lifecycle/quit_coordinator.h"
#include "presentation/navigation/app_router.h"
#include "wiring/router/page_table.h"
#include "wiring/startup/window_placement.h"
#include "ground/uncaught_errors.h"
#include "ground/wire/json.h"
#include "data/datasource/local/app_model.h"
#include "data/datasource/local/recording_log_service.h"
#include "data/services/recording/recording_context.h"
#include "data/datasource/local/recording_stores.h"
#include "data/datasource/remote/app_model_api_store.h"
#include "data/services/pending_upload_session_manager.h"
#include "data/services/recording/pending_session_finisher.h"
#include "engine/engine.h"
#include "engine/facilities/window_facility.h"
#include "main.h"
#include "data/network/app_model_token_store.h"
#include "data/network/rest_common.h"
#include "wiring/root/my_app_state.h"
#include "presentation/auth/sign_in_completion.h"
#include "presentation/ui_kit/feedback/alert_dialogs.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"

#include <QDebug>
#include <QDir>
#include <QQmlError>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace mirel {

namespace {

// The demo sign-in: MIREL_TOKEN_JSON (an AppToken) and MIREL_USER_JSON (a UserDo) sign the app in
// for one run, only against a service on this machine. Nothing of it is written anywhere.
struct DemoSignIn {
    AppToken token;
    UserDo user;
};

std::optional<DemoSignIn> demoSignIn(const AppConfiguration &config)
{
    const QByteArray token = qgetenv("MIREL_TOKEN_JSON");
    const QByteArray user = qgetenv("MIREL_USER_JSON");
    // Both variables must hold something: a token with a user of only spaces counts as no demo and
    // gives no warning. The warning below is for a complete pair aimed at another host.
    if (token.trimmed().isEmpty() || user.trimmed().isEmpty())
        return std::nullopt;
    // The host is checked before anything is parsed, so a demo token never reaches a configuration
    // whose API root is remote.
    if (!isLoopbackHost(config.apiRoot.host())) {
        qWarning("[Mirel] MIREL_TOKEN_JSON and MIREL_USER_JSON are ignored: they work only with a service on this machine");
        return std::nullopt;
    }
    return DemoSignIn{AppToken::fromJson(wire::parseJson(token)), UserDo::fromJson(wire::parseJson(user))};
}

// The folder of the response cache: a private temporary one in a demo run.
struct CacheFolder {
    std::unique_ptr<QTemporaryDir> temporary;
};

// The task owns its copy of the step, so the step outlives the start-up body if it has to.
QCoro::Task<> runOwned(StartupSteps::Awaited step) { co_await step(); }

// An unset step is skipped. The copy held by runOwned matters because a lambda coroutine reads its
// captures from the lambda object, not from its own frame; destroying that object while the step
// is suspended would leave the captures dangling.
void startDetached(const StartupSteps::Awaited &step, const ErrorSink &sink)
{
    if (step)
        spawn(runOwned(step), sink);
}

// Holds the step by reference, unlike startDetached, so the step table must stay alive until the
// step has finished; runBody's shared pointer sees to that.
QCoro::Task<> await(const StartupSteps::Awaited &step)
{
    if (step)
        co_await step();
}

void call(const StartupSteps::Plain &step)
{
    if (step)
        step();
}

// The steps live as long as the body runs.
QCoro::Task<> runBody(std::shared_ptr<StartupSteps> steps, ErrorSink notAwaited)
{
    co_await mainStartupBody(*steps, std::move(notAwaited));
}

// The wipe a sign-in runs: the pending recording data stays when it is the account's own.
QCoro::Task<> wipePendingAfterSignIn(engine::Engine &engine, AccountIdentity account)
{
    co_await PendingUploadSessionManager::of(engine).clearAllPendingData(
        PendingUploadSessionManager::WipeReason::afterSignIn, std::move(account));
}

} // namespace

// The hook is a plain lambda that calls a named coroutine. The account then lives in the
// coroutine's own frame, and replacing the hook during a wipe does not pull data from under it.
// The engine is held by address and must outlive the hook.
void installPendingDataWipe(engine::Engine &engine)
{
    SignInHooks::of(engine).clearAllPendingData = [e = &engine](AccountIdentity account) {
        return wipePendingAfterSignIn(*e, std::move(account));
    };
}

namespace {

// Whether the engine has told the user that secrets stay in memory for this run.
struct SecureStorageNoticeSaid {
    bool said = false;
};

constexpr std::chrono::seconds kSecureStorageNoticeFor{6};

} // namespace

// Safe to call repeatedly: without a notice text or a root object it returns before touching the
// flag, so a call made too early does not use up the one showing. For example, a change during
// model init is passed over here and told when attachRoot calls again.
void saySecureStorageNotice(engine::Engine &engine, const AppModel &model)
{
    if (model.secureStorageNotice().isEmpty() || !engine.rootObject())
        return;
    // The flag lives among the engine's objects rather than in a static, so a second engine in the
    // same process tells its own notice.
    auto *notice = engine.objects().getOrCreate<SecureStorageNoticeSaid>(
        [] { return std::make_unique<SecureStorageNoticeSaid>(); });
    if (notice->said)
        return;
    notice->said = true;
    SnackBarMessenger::of(engine).show(model.secureStorageNotice(), false, kSecureStorageNoticeFor);
}

// The model is also the connection's context, so the connection ends with the model. The engine is
// captured as a raw pointer and has to outlive the model.
void installSecureStorageNotice(engine::Engine &engine, AppModel &model)
{
    QObject::connect(&model, &AppModel::secureStorageNoticeChanged, &model,
                     [e = &engine, m = &model] { saySecureStorageNotice(*e, *m); });
}

namespace {

// What start-up found wrong with the recording stores, said once the window shows.
struct StoreNotice {
    QString title;
    QString message;
    bool said = false;
};

} // namespace

// Does nothing when the stores opened without a message, since no StoreNotice was put, or while
// there is no root object; in the latter case the notice stays pending for a later call.
void sayStoreNotice(engine::Engine &engine)
{
    auto *notice = engine.objects().find<StoreNotice>();
    if (!notice || notice->said || !engine.rootObject())
        return;
    // Marked before the dialog is shown, so a call that comes in while it is being shown cannot
    // open a second one.
    notice->said = true;
    showAlertDialog(engine, AlertDialogContent{notice->title, notice->message,
                                               {AlertAction{QStringLiteral("OK"), QStringLiteral("ok")}}});
}

// Qt builds this path from the organization and application names, so they must be set before the
// first call. The folder is not created here.
QString appDataDirectory() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

// An exception from an awaited step leaves this coroutine, so the steps after it do not run; a
// detached step's failure goes to the sink instead. The steps are taken by reference and must
// outlive the coroutine.
QCoro::Task<> bootstrapMirelApp(const StartupSteps &steps, ErrorSink notAwaited)
{
    co_await await(steps.initAppModel);
    co_await await(steps.initDependencies);
    co_await await(steps.initializePlatform);
    // QCoro tasks start running at once, so the default step, which never suspends, has switched
    // collection on before setupCrashlytics is called.
    startDetached(steps.enableCrashCollection, notAwaited);
    call(steps.setupCrashlytics);
    co_await await(steps.initUploadQueue);
    co_await await(steps.initSessionMetadata);
    co_await await(steps.initVoiceNoteData);
    co_await await(steps.initSessionDurations);
    co_await await(steps.initRecordingLogs);
    // Started after the awaited store and log steps, because both detached tasks work on what
    // those prepared. They may overlap: the second does not wait for the first.
    startDetached(steps.uploadPendingLogs, notAwaited);
    startDetached(steps.finishPendingSessions, notAwaited);
    call(steps.initAudioInterruption);
}

// The quit handler comes first so that it is in place while the slow steps are awaited. The root
// comes last, so if an awaited step throws, no root is attached.
QCoro::Task<> mainStartupBody(const StartupSteps &steps, ErrorSink notAwaited)
{
    call(steps.installQuitHandler);
    // The sink is copied rather than moved because the tray and updater starts below still need
    // it.
    co_await bootstrapMirelApp(steps, notAwaited);
    call(steps.placeWindow);
    startDetached(steps.initTray, notAwaited);
    startDetached(steps.initUpdater, notAwaited);
    call(steps.attachRoot);
}

// Only builds the closures; apart from looking up the store directory, the work happens when a
// step is called. The closures refer to the engine and its objects, so the engine must outlive the
// returned steps.
StartupSteps defaultStartupSteps(engine::Engine &engine)
{
    auto &objects = engine.objects();
    StartupSteps steps;

    steps.installQuitHandler = [&engine] { QuitCoordinator::install(engine); };

    steps.initAppModel = [&engine, &objects]() -> QCoro::Task<> {
        auto *config = objects.put(std::make_unique<AppConfiguration>(AppConfiguration::load()));
        const auto demo = demoSignIn(*config);
        // A demo run gets stores in memory, which is what keeps the saveAppToken and saveUser
        // calls below from reaching the disk or the keyring.
        auto *model = objects.put(demo ? std::make_unique<AppModel>(std::make_unique<MemoryKeyValueStore>(),
                                                                    std::make_unique<MemorySecretStore>())
                                       : AppModel::createDefault(engine::clockOf(engine)));
        co_await model->init();
        if (demo) {
            co_await model->saveAppToken(demo->token);
            co_await model->saveUser(demo->user);
            qInfo("[Mirel] demo run: signed in for this run only; nothing is stored");
            // The presence of this object is also the signal initDependencies uses to choose the
            // cache root. QTemporaryDir deletes its folder when destroyed, so it has to stay in
            // the registry as long as the cache is in use.
            objects.put(std::make_unique<CacheFolder>(CacheFolder{std::make_unique<QTemporaryDir>()}));
        }
    };

    steps.initDependencies = [&engine, &objects]() -> QCoro::Task<> {
        auto &model = objects.get<AppModel>();
        Clock *clock = &engine::clockOf(engine);
        auto *tokens = objects.put<TokenStore>(std::make_unique<AppModelTokenStore>(model, uncaughtErrorSink(engine)));
        const auto *demoCache = objects.find<CacheFolder>();
        const QString cacheRoot = demoCache ? demoCache->temporary->path()
                                            : QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        auto *cache = objects.put(std::make_unique<AppCacheManager>(
            QDir(cacheRoot).filePath(QString::fromLatin1(AppCacheManager::kName)), *clock));
        auto *connectivity = objects.put<ConnectivityCheck>(std::make_unique<SystemConnectivity>());
        objects.put(std::make_unique<AppAnalytics>(
            std::make_unique<LocalAnalyticsSink>(QDir(appDataDirectory()).filePath(QStringLiteral("analytics.jsonl")))));
        // Built from the token store, cache, connectivity check and clock gathered above, so those
        // must be put first.
        objects.put(std::make_unique<RestCommon>(objects.get<AppConfiguration>(), *tokens, *cache, *connectivity, *clock));
        installSessionExpiredDialog(engine);
        installPendingDataWipe(engine);
        installSecureStorageNotice(engine, model);
        objects.put<ApiStore>(std::make_unique<AppModelApiStore>(model));
        co_await initDependencies(engine);
    };

    // Relies on a CrashReporter already being registered; runMainStartup puts one before any step
    // runs.
    steps.initializePlatform = [&objects]() -> QCoro::Task<> { co_await objects.get<CrashReporter>().initializePlatform(); };
    steps.enableCrashCollection = [&objects]() -> QCoro::Task<> {
        objects.get<CrashReporter>().setCollectionEnabled(true);
        co_return;
    };
    steps.setupCrashlytics = [&engine] { setupCrashlytics(engine); };

    const QString boxes = box::BoxStore::defaultDirectory();
    // The app starts whatever the store's file holds: a damaged one is set aside, a full disk is
    // survived with a store in memory; either way the user is told once the window shows.
    steps.initUploadQueue = [&engine, boxes]() -> QCoro::Task<> {
        // Opens the stores that the metadata, voice note and duration steps initialize next, so it
        // must stay ahead of them. An empty message means there is nothing to tell, and no notice
        // is put.
        const StoreOpening opening = RecordingStores::of(engine).openForStart(boxes, engine::clockOf(engine).now());
        if (!opening.message.isEmpty())
            engine.objects().put(std::make_unique<StoreNotice>(StoreNotice{opening.title, opening.message}));
        co_return;
    };
    steps.initSessionMetadata = [&engine]() -> QCoro::Task<> {
        RecordingStores::of(engine).sessionMetadata().initialize();
        co_return;
    };
    steps.initVoiceNoteData = [&engine]() -> QCoro::Task<> {
        RecordingStores::of(engine).voiceNoteData().initialize();
        co_return;
    };
    steps.initSessionDurations = [&engine]() -> QCoro::Task<> {
        RecordingStores::of(engine).sessionDurations().initialize();
        co_return;
    };
    steps.initRecordingLogs = [&engine]() -> QCoro::Task<> {
        co_await RecordingLogService::initializeStorage(RecordingContext::of(engine));
    };
    steps.uploadPendingLogs = [&engine]() -> QCoro::Task<> {
        co_await RecordingLogService::uploadPendingLogs(RecordingContext::of(engine));
    };
    steps.finishPendingSessions = [&engine]() -> QCoro::Task<> {
        // The second upload runs once for the whole batch: three finished sessions cause one more
        // pass, and none causes no pass.
        const auto outcome = co_await PendingSessionFinisher::of(engine).run();
        // The logs of the sessions just finished were held back by the upload before.
        if (!outcome.finished.isEmpty())
            co_await RecordingLogService::uploadPendingLogs(RecordingContext::of(engine));
    };
    steps.initAudioInterruption = [&engine] { AudioInterruptionService::initialize(engine); };

    // Without platform facilities, or with the window or screen missing, placement is skipped and
    // start-up goes on.
    steps.placeWindow = [&objects] {
        auto *facilities = objects.find<engine::PlatformFacilities>();
        if (facilities && facilities->window && facilities->screen) {
            placeMainWindow(*facilities->window, *facilities->screen);
            keepMainWindowOnVisibleArea(facilities->window, *facilities->screen);
        }
    };
    steps.initTray = [&engine]() -> QCoro::Task<> {
        // Start requests and the once-per-launch resume belong to the dashboard, once it is shown.
        co_await DesktopTrayService::instance(engine).initialize(AppRouter::of(engine));
    };
    steps.initUpdater = [&engine]() -> QCoro::Task<> { co_await DesktopUpdaterService::instance(engine).initialize(); };
    steps.attachRoot = [&engine] {
        // Has to come before the two notices, since both return early while the engine has no root
        // object.
        attachMainRoot(engine);
        // The keyring or the stores may have failed before there was a window to say so.
        if (const AppModel *model = engine.objects().find<AppModel>())
            saySecureStorageNotice(engine, *model);
        sayStoreNotice(engine);
    };
    return steps;
}

void runMainStartup(engine::Engine &engine, StartupSteps steps)
{
    // A reporter put in beforehand is kept, so a caller can supply its own; the local one, writing
    // to a file, is the fallback.
    if (!engine.objects().find<CrashReporter>()) {
        engine.objects().put<CrashReporter>(std::make_unique<LocalCrashReporter>(
            QDir(appDataDirectory()).filePath(QStringLiteral("crash_reports.jsonl"))));
    }
    // Shared ownership lets the start-up coroutine keep the steps alive after this function has
    // returned and the lambda below is gone.
    auto shared = std::make_shared<StartupSteps>(std::move(steps));
    runMirelZoned(engine, [shared, sink = uncaughtErrorSink(engine)] { return runBody(shared, sink); });
}

} // namespace mirel
