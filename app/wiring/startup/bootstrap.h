#pragma once
// Start-up of the main engine: the awaited steps of bootstrapMirelApp, then the window, the
// desktop services (not awaited) and the root view.
//
// The steps are a table of functions so that tests can run the same sequence with their own
// steps; defaultStartupSteps() gives the application's. Every awaited step runs outside any try
// block: the first failure ends start-up and reaches the engine's guarded zone (runMirelZoned),
// which prints it and records it with crash reporting. Steps that are not awaited report their
// failures to the zone too, and start-up goes on.

#include "engine/async.h"

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace mirel {

namespace engine {
class Engine;
}
class AppModel;

struct StartupSteps {
    using Awaited = std::function<QCoro::Task<>()>;
    using Plain = std::function<void()>;

    // Before everything else, so that a quit during start-up is answered too: the handler of
    // "prepareToQuit" with its default step (QuitCoordinator::install).
    Plain installQuitHandler;

    // bootstrapMirelApp, in this order
    Awaited initAppModel;          // AppModel.init
    Awaited initDependencies;      // what the registrations need, then initDependencies
    Awaited initializePlatform;    // the hosted platform (crash reporting)
    Awaited enableCrashCollection; // not awaited
    Plain setupCrashlytics;        // error hooks to crash reporting
    Awaited initUploadQueue;       // the five recording stores, one after the other
    Awaited initSessionMetadata;
    Awaited initVoiceNoteData;
    Awaited initSessionDurations;
    Awaited initRecordingLogs;
    Awaited uploadPendingLogs;     // not awaited
    Awaited finishPendingSessions; // not awaited: stopped sessions and kept cancels the service lacks
    Plain initAudioInterruption;

    // the rest of the start-up body
    Plain placeWindow;             // initialise, size and place the main window
    Awaited initTray;              // not awaited
    Awaited initUpdater;           // not awaited
    Plain attachRoot;              // UIKitScope > AppSettingsModel > MyApp
};

QCoro::Task<> bootstrapMirelApp(const StartupSteps &steps, ErrorSink notAwaited);
QCoro::Task<> mainStartupBody(const StartupSteps &steps, ErrorSink notAwaited);

// The application's steps on `engine`.
StartupSteps defaultStartupSteps(engine::Engine &engine);

// Sets up the engine's crash reporter (when none is registered) and runs mainStartupBody under
// the guarded zone.
void runMainStartup(engine::Engine &engine, StartupSteps steps);

// Gives the engine's sign-ins the wipe of pending recording data (a step of initDependencies):
// the pending-upload manager's, which keeps the data of the account that recorded it.
void installPendingDataWipe(engine::Engine &engine);

// Secrets kept in memory for this run (no usable keyring, or one that did not answer in time):
// the store's secureStorageNotice shown once per engine in a snack bar, when it comes while the
// window shows, else by saySecureStorageNotice once the root is attached (the attachRoot step
// calls it). installSecureStorageNotice is a step of initDependencies.
void installSecureStorageNotice(engine::Engine &engine, AppModel &model);
void saySecureStorageNotice(engine::Engine &engine, const AppModel &model);

// A damaged store set aside or a full disk at start (the store step, RecordingStores::
// openForStart): said once in an alert dialog when the root is attached (attachRoot calls it).
void sayStoreNotice(engine::Engine &engine);

// Where the app keeps analytics.jsonl and crash_reports.jsonl.
QString appDataDirectory();

} // namespace mirel
