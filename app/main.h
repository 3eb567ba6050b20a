#pragma once
// The library's entry functions. The host starts each of the four engines by entry name:
// "main" (the main window), "trayPopoverMain", "recordingPillMain" and
// "meetingDetectedPopupMain" (the three panels).

#include "engine/engine.h"

#include <qcoro/qcorotask.h>
#include <functional>

namespace mirel {

void registerAppEntries(engine::EntryTable &entries);

void mainEntry(engine::Engine &engine);
void trayPopoverMain(engine::Engine &engine);
void recordingPillMain(engine::Engine &engine);
void meetingDetectedPopupMain(engine::Engine &engine);

// Runs `body` under the engine's guarded zone: every error it or any work it starts without
// waiting throws reaches the engine's uncaught-error handler. Returns without waiting for `body`.
// The provisional error hooks are set here: QML errors printed, errors of channel handlers and
// facility callbacks counted as handled.
void runMirelZoned(engine::Engine &engine, std::function<QCoro::Task<>()> body);

// Points both error hooks at crash reporting (recorded as non-fatal, not printed).
void setupCrashlytics(engine::Engine &engine);

// The root of the main engine's view: the theme scope holding the settings model and the root
// application (router view and deep links).
void attachMainRoot(engine::Engine &engine);

} // namespace mirel
