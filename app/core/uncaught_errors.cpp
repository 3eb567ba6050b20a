/*
 * Sends uncaught errors to the engine while it lives, and to the log once it is gone.
 */
#include "core/uncaught_errors.h"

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
    // Rethrowing gives access to the exception's type and text; the pointer must not be null.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qWarning().noquote() << "[Mirel] uncaught error:" << e.what();
    } catch (...) {
        qWarning().noquote() << "[Mirel] uncaught error of unknown kind";
    }
}

} // namespace mirel
