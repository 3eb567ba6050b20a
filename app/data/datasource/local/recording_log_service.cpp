#include "data/datasource/local/recording_log_service.h"

#include "data/datasource/local/recording_stores.h"
#include "engine/engine.h"

#include <QDebug>

namespace mirel {

RecordingLogService &RecordingLogService::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<RecordingLogService>(
        [&engine] { return std::make_unique<RecordingLogService>(RecordingStores::of(engine).boxStore()); });
}

QCoro::Task<> RecordingLogService::initializeStorage()
{
    try {
        const auto count = m_store.count(QString::fromLatin1(kPendingBoxName));
        m_initialized = true;
        qDebug().noquote() << QString::fromUtf8("[RecordingLog] Storage initialized (%1 pending uploads)").arg(count);
    } catch (const std::exception &e) {
        qDebug().noquote() << QString::fromUtf8("[RecordingLog] Error initializing storage: ") + QString::fromUtf8(e.what());
    }
    co_return;
}

QCoro::Task<> RecordingLogService::uploadPendingLogs()
{
    // No session writes a log yet, so there is nothing to upload.
    co_return;
}

} // namespace mirel
