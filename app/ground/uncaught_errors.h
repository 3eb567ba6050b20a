#pragma once
// The error sink of one engine: errors of fire-and-forget work go to its uncaught-error handler.
// Safe to call after the engine is gone (the error is then only logged).

#include "engine/async.h"

#include <QString>

namespace mirel::engine {
class Engine;
}

namespace mirel {

ErrorSink uncaughtErrorSink(engine::Engine &engine);

// Logs an error that has nowhere else to go.
void logUncaught(std::exception_ptr error);

} // namespace mirel
