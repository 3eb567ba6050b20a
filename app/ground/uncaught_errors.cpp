/*
 * The sink captures a QPointer, which turns null when the engine is destroyed, so each call
 * chooses between the engine's handler and the log.
 */
#include "ground/uncaught_errors.h"

#include "engine/engine.h"

#include <QDebug>
#include <QPointer>

namespace mirel {

ErrorSink uncaughtErrorSink(engine::Engine &engine)
{
    QPointer<engine::Engine> guard(&engine);
    return [guard](std::exception_ptr error) {
        if (guard)
            guard->reportUncaught(error);
        else
            logUncaught(error);
    };
}

void logUncaught(std::exception_ptr error)
{
    qWarning().noquote() << "[Mirel] uncaught error:" << describeError(error);
}

} // namespace mirel
