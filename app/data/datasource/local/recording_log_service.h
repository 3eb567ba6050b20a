#pragma once
// The recording-log store: logs of recording sessions waiting to be uploaded, in the box
// "pending_log_uploads" of the engine's box store. Opening it never stops start-up: a failure is
// printed and start-up goes on. Uploading the logs of finished sessions comes with the session
// logs themselves; until then uploadPendingLogs() finds nothing to send.

#include "data/datasource/local/box/box_store.h"

#include <qcoro/qcorotask.h>

namespace mirel {

namespace engine {
class Engine;
}

class RecordingLogService {
public:
    static constexpr const char *kPendingBoxName = "pending_log_uploads";

    explicit RecordingLogService(box::BoxStore &store) : m_store(store) {}

    // The engine's instance, over the engine's box store; made on first use.
    static RecordingLogService &of(engine::Engine &engine);

    // Opens the box and prints "[RecordingLog] Storage initialized (<n> pending uploads)"; a
    // failure prints "[RecordingLog] Error initializing storage: <error>" and completes normally.
    QCoro::Task<> initializeStorage();
    bool isInitialized() const { return m_initialized; }

    // Uploads the logs of finished sessions.
    QCoro::Task<> uploadPendingLogs();

private:
    box::BoxStore &m_store;
    bool m_initialized = false;
};

} // namespace mirel
