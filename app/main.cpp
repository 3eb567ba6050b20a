#include "main.h"

#include "ground/analytics/app_analytics.h"
#include "data/services/auth/sign_in_callback_hook.h"
#include "ground/crash/crash_reporter.h"
#include "wiring/desktop/panels/panel_models.h"
#include "presentation/navigation/global_members.h"
#include "presentation/navigation/app_router.h"
#include "wiring/router/dev_paths.h"
#include "wiring/router/page_table.h"
#include "wiring/startup/bootstrap.h"
#include "ground/uncaught_errors.h"
#include "engine/async.h"
#include "ground/utils/network_log.h"
#include "wiring/root/my_app_state.h"
#include "wiring/root/app_settings_model.h"
#include "presentation/ui_kit/uikit_scope.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QUrl>

namespace mirel {

namespace {
const QUrl kMainRoot(QStringLiteral("qrc:/Mirel/qml/Main.qml"));
} // namespace

void registerAppEntries(engine::EntryTable &entries)
{
    entries.add(QStringLiteral("main"), mainEntry);
    entries.add(QStringLiteral("trayPopoverMain"), trayPopoverMain);
    entries.add(QStringLiteral("recordingPillMain"), recordingPillMain);
    entries.add(QStringLiteral("meetingDetectedPopupMain"), meetingDetectedPopupMain);
}

void runMirelZoned(engine::Engine &engine, std::function<QCoro::Task<>()> body)
{
    QPointer<engine::Engine> weak(&engine);
    // The zone's handler: printed, and recorded as a non-fatal report without waiting; a report
    // that cannot be made (crash reporting not up yet) is dropped.
    engine.setUncaughtErrorHandler([weak](std::exception_ptr error) {
        const QString text = describeError(error);
        qWarning().noquote() << "[Mirel] uncaught error:" << text;
        if (!weak)
            return;
        if (auto *reporter = weak->objects().find<CrashReporter>())
            recordErrorDetached(*reporter, CrashReport{text, QStringLiteral("uncaught"), false});
    });
    // Provisional hooks until crash reporting takes over: view errors printed, errors of channel
    // handlers and facility callbacks dropped as handled.
    engine.setFrameworkErrorHook([name = engine.name()](const QQmlError &error) {
        qWarning().noquote() << "[Mirel] QML error in engine" << name << ":" << error.toString();
    });
    engine.setPlatformErrorHook([](std::exception_ptr) { return true; });
    spawn(body(), [weak](std::exception_ptr e) {
        if (weak)
            weak->reportUncaught(e);
        else
            logUncaught(e);
    });
}

void setupCrashlytics(engine::Engine &engine)
{
    QPointer<engine::Engine> weak(&engine);
    engine.setFrameworkErrorHook([weak, name = engine.name()](const QQmlError &error) {
        // Printed as before crash reporting took over (a view error must not go unseen by a
        // developer), then recorded.
        qWarning().noquote() << "[Mirel] QML error in engine" << name << ":" << redactedText(error.toString());
        if (!weak)
            return;
        if (auto *reporter = weak->objects().find<CrashReporter>())
            recordErrorDetached(*reporter, CrashReport{error.toString(), QStringLiteral("framework"), false});
    });
    engine.setPlatformErrorHook([weak](std::exception_ptr error) {
        if (weak)
            if (auto *reporter = weak->objects().find<CrashReporter>())
                recordErrorDetached(*reporter, CrashReport{describeError(error), QStringLiteral("platform"), false});
        return true;
    });
}

void attachMainRoot(engine::Engine &engine)
{
    auto &objects = engine.objects();
    auto &router = AppRouter::of(engine);
    auto &globals = GlobalMembers::of(engine);
    AppAnalytics *analytics = objects.find<AppAnalytics>();
    router.setObserverBuilder([routeObserver = globals.routeObserver(), analytics] {
        return std::vector<std::shared_ptr<NavigatorObserver>>{
            routeObserver, std::make_shared<AnalyticsNavigatorObserver>(analytics)};
    });
    auto &pages = PageTable::of(engine);
    auto *settings = objects.put(std::make_unique<AppSettingsModel>());
    auto *state = objects.put(MyAppState::create(engine));
    state->initState();
    UIKit::attachRoot(engine, kMainRoot,
                      {{QStringLiteral("appSettings"), QVariant::fromValue<QObject *>(settings)},
                       {QStringLiteral("router"), QVariant::fromValue<QObject *>(&router)},
                       {QStringLiteral("pageTable"), QVariant::fromValue<QObject *>(&pages)},
                       {QStringLiteral("appState"), QVariant::fromValue<QObject *>(state)}});

    // Developer runs can open at any route, MIREL_DEVELOPER=1 MIREL_DEV_ROUTE=/today, or at a
    // plain page through its developer path, MIREL_DEV_ROUTE=dev:meeting-details/<id>.
    const QString devRoute = qEnvironmentVariable("MIREL_DEV_ROUTE");
    if (qEnvironmentVariable("MIREL_DEVELOPER") == QLatin1String("1")) {
        if (devRoute.startsWith(QLatin1Char('/')))
            router.go(devRoute);
        else
            openDevPath(engine, router, devRoute);
    }
}

void mainEntry(engine::Engine &engine)
{
    SignInCallbackHook::install(engine);
    // The root's views and their imports (Qt Quick Controls among them) are read by the QML
    // engine's loader thread while the start-up steps run, so attachMainRoot finds them loaded
    // instead of waiting for them. Owned by the QML engine; they only hold the loaded types.
    for (const QUrl &url : {kMainRoot, UIKit::kOverlayLayer})
        new QQmlComponent(engine.qmlEngine(), url, QQmlComponent::Asynchronous, engine.qmlEngine());
    runMainStartup(engine, defaultStartupSteps(engine));
}

void trayPopoverMain(engine::Engine &engine)
{
    runTrayPopoverApp(engine);
}

void recordingPillMain(engine::Engine &engine)
{
    runRecordingPillApp(engine);
}

void meetingDetectedPopupMain(engine::Engine &engine)
{
    runMeetingDetectedPopupApp(engine);
}

} // namespace mirel
