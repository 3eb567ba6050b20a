#include "record_tool_session.h"

#include "data/datasource/local/app_model.h"
#include "data/datasource/local/key_value_store.h"
#include "data/datasource/local/secret_store.h"
#include "data/network/rest_common.h"
#include "data/services/local_recording_archiver.h"
#include "data/services/pending_upload_session_manager.h"
#include "data/services/recording/connectivity_monitor.h"

#include <QDir>
#include <QStandardPaths>

#include <stdexcept>

namespace mirel::tools {

RecordToolSession::RecordToolSession(const RecordToolFolders &folders)
{
    const QString documents = folders.documents.isEmpty()
                                  ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                  : QDir(folders.documents).absolutePath();
    const QString boxes = folders.data.isEmpty() ? box::BoxStore::defaultDirectory() : QDir(folders.data).absolutePath();
    const QString preferences = folders.data.isEmpty()
                                    ? SettingsKeyValueStore::defaultFilePath()
                                    : QDir(folders.data).filePath(QStringLiteral("preferences.ini"));
    if (documents.isEmpty())
        throw std::runtime_error("no documents folder");

    m_model = std::make_unique<AppModel>(std::make_unique<SettingsKeyValueStore>(preferences),
                                         std::make_unique<MemorySecretStore>());
    // Each store prints and throws its own failure.
    m_stores.uploadQueue().initialize(boxes);
    m_stores.sessionMetadata().initialize();
    m_stores.voiceNoteData().initialize();
    m_stores.sessionDurations().initialize();

    RestCommon *rest = m_session.api().rest;
    m_monitor = std::make_unique<ConnectivityMonitor>([rest] { return rest->isInternetAvailableAlsoCheckResponse(); });

    m_context.documentsRoot = documents;
    m_context.stores = &m_stores;
    m_context.clock = &m_session.mutableClock();
    m_context.rest = rest;
    m_context.appModel = m_model.get();
    m_context.connectivity = m_monitor.get();
    m_context.uncaught = [](std::exception_ptr error) {
        qWarning().noquote() << QStringLiteral("mirel-record: ") + describeError(error);
    };
    m_archiver = std::make_unique<LocalRecordingArchiver>(m_context);
    m_pending = std::make_unique<PendingUploadSessionManager>(m_context, *m_archiver);
}

RecordToolSession::~RecordToolSession()
{
    // The manager and the archive first, then the stores they use (members end in reverse order).
    m_pending.reset();
    m_archiver.reset();
}

QCoro::Task<> RecordToolSession::open()
{
    co_await m_model->init();
    // Recordings are owned by the token's user, as in the app: the token goes into the tool's
    // app model too (whose secrets stay in memory).
    if (const auto token = appTokenFromEnvironment())
        co_await m_model->saveAppToken(*token);
}

} // namespace mirel::tools
