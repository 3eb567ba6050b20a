#pragma once
// What mirel-record builds: mirel-api's session (configuration, the token of MIREL_TOKEN_JSON in
// memory only, the REST client) plus the recording side over a documents folder and a data
// folder: the box store with the recording stores and the session-log box, the tool's
// preferences (<data>/preferences.ini, secrets in memory), the connectivity monitor, the local
// archive and the pending-upload manager, all in one RecordingContext.
//
// Without --documents and --data the app's own folders are used (the user's documents folder;
// the application data folder and the app's preferences file), so the tool works on what the
// app left behind.

#include "tool_session.h"

#include "data/datasource/local/recording_stores.h"
#include "data/services/recording/recording_context.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

namespace mirel {
class AppModel;
class ConnectivityMonitor;
class LocalRecordingArchiver;
class PendingUploadSessionManager;
} // namespace mirel

namespace mirel::tools {

struct RecordToolFolders {
    QString documents;   // empty: the user's documents folder
    QString data;        // empty: the app's data folder and preferences file
};

class RecordToolSession {
public:
    // Throws (with the reason) when the configuration, the token or a store does not open.
    explicit RecordToolSession(const RecordToolFolders &folders);
    ~RecordToolSession();
    RecordToolSession(const RecordToolSession &) = delete;
    RecordToolSession &operator=(const RecordToolSession &) = delete;

    // Reads the preferences; must be awaited before the commands run.
    QCoro::Task<> open();

    RecordingContext &context() { return m_context; }
    RecordingStores &stores() { return m_stores; }
    LocalRecordingArchiver &archiver() { return *m_archiver; }
    PendingUploadSessionManager &pending() { return *m_pending; }
    const AppConfiguration &configuration() const { return m_session.configuration(); }

private:
    ToolSession m_session;
    std::unique_ptr<AppModel> m_model;
    RecordingStores m_stores;
    std::unique_ptr<ConnectivityMonitor> m_monitor;
    RecordingContext m_context;
    std::unique_ptr<LocalRecordingArchiver> m_archiver;
    std::unique_ptr<PendingUploadSessionManager> m_pending;
};

} // namespace mirel::tools
