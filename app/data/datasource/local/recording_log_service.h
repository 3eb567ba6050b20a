#pragma once
// Session logs: a plain-text diagnostic log per recording session, written to
// <Documents>/recording_logs/<session id>.txt and uploaded to the service's storage through a
// signed address.
//
//   RecordingLogService log(context);            // one per recorder controller (or per upload)
//   co_await log.startSession(sid);              // header; the session joins "pending_log_uploads"
//   log.logData("RESUME", "Session info", {{"sessionId", sid}, {"chunksStoredCount", "3"}});
//   log.flush();                                 // at pause and quit; otherwise every fifth line
//
//   co_await RecordingLogService::uploadPendingLogs(context);   // start-up: the logs that are ready
//
// Lines are "[<local time>] [<tag>] <message>\n", the time as yyyy-MM-ddTHH:mm:ss.zzz from the
// context's clock. Lines are held in memory and written to the file at every fifth line, at
// flush(), at the end of the session and when the object goes away, so logging stays cheap while
// recording. Logging never disturbs the caller: every failure is printed with the prefix
// "[RecordingLog] " and swallowed (clearAllLogs() alone passes its failure on, for the logout
// clean-up to report).
//
// Session ids become file names, so only [A-Za-z0-9_-]{1,64} is accepted; another id (a start
// with one, or a key of the box) is refused. The signed address the service gives is used only
// when it is https (http only on this machine), is never printed, and the upload follows no
// redirect and carries no Authorization header.
//
// Not thread-safe: one instance is used from the event loop that made it. Coroutines of an
// instance must not outlive it.

#include "data/services/recording/recording_context.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace mirel {

class RecordingLogService {
public:
    static constexpr const char *kPendingBoxName = "pending_log_uploads";
    static constexpr const char *kFolderName = "recording_logs";
    // Lines written since the last flush that make the next flush happen.
    static constexpr int kFlushEvery = 5;

    // `context` (its clock, stores, REST client and documents folder) must outlive this object.
    explicit RecordingLogService(RecordingContext &context);
    // Writes out what is held and closes the file, without a footer.
    ~RecordingLogService();
    RecordingLogService(const RecordingLogService &) = delete;
    RecordingLogService &operator=(const RecordingLogService &) = delete;

    // Counts the box "pending_log_uploads" and prints "[RecordingLog] Storage initialized (<n>
    // pending uploads)"; a failure prints "[RecordingLog] Error initializing storage: <error>"
    // and completes normally.
    static QCoro::Task<> initializeStorage(RecordingContext &context);
    // Uploads each pending log in key order, except those whose session still has chunks in the
    // upload queue or a stored record not yet acknowledged by the service. Errors end the pass
    // and are printed only. One pass runs at a time per context: a call while one runs joins it
    // (it completes with it), and the running pass goes over the list once more at its end, so a
    // log that became ready meanwhile is not left behind and none is sent twice.
    static QCoro::Task<> uploadPendingLogs(RecordingContext &context);
    // Empties "pending_log_uploads" and deletes the recording_logs folder with its content.
    // Throws when either fails (after trying both).
    static QCoro::Task<> clearAllLogs(RecordingContext &context);

    // Starts a new session log: ends an active one first, opens the file for appending, lists
    // the session among the pending uploads and writes the start header.
    QCoro::Task<> startSession(QString sessionId);
    // Continues a session's log after a restart, with the resume header.
    QCoro::Task<> resumeSession(QString sessionId);

    // Writes one line (echoed on the console). Without an active session only the console gets
    // "[<tag>] <message>".
    void log(const QString &tag, const QString &message);
    // The message, " | ", then key=value pairs joined by ", " in the given order.
    void logData(const QString &tag, const QString &message, const QList<QPair<QString, QString>> &data);
    // Writes the held lines to the file and flushes it.
    void flush();
    // Footer, close, then upload the log; the instance is inactive afterwards.
    QCoro::Task<> endSession();

    // <Documents>/recording_logs/<sid>.txt; empty for an id that may not name a file.
    QString getLogFilePath(const QString &sessionId) const;
    // One pass of uploadPendingLogs over the pending list.
    static QCoro::Task<> uploadReadyLogs(RecordingContext &context);
    // Uploads one session's log; true when it is uploaded (entry removed, file deleted). A
    // missing file removes the entry without any request.
    QCoro::Task<bool> uploadLogFile(QString sessionId);

    bool isActive() const { return m_active; }
    std::optional<QString> sessionId() const { return m_sessionId; }

    // "[<local time>] [<tag>] <message>\n" for a time already in local time.
    static QString formatLine(const QDateTime &local, const QString &tag, const QString &message);
    // The local time text of log lines and headers.
    static QString formatTime(const QDateTime &local);

private:
    enum class Opening { start, resume };
    QCoro::Task<> open(QString sessionId, Opening opening);
    void writeHeader(Opening opening);
    void writeFooter();
    // Writes the held bytes to the file through the context's write gate; false on a failure
    // (printed; the bytes not written stay held).
    bool writeHeld();
    void closeFile();
    QDateTime localNow() const;

    QCoro::Task<std::optional<QUrl>> signedUploadUrl(QNetworkAccessManager &network, QString sessionId, int attempt);
    QCoro::Task<bool> putLog(QNetworkAccessManager &network, QUrl target, QByteArray body, int attempt);

    RecordingContext &m_context;
    // Held only here; the upload's waits keep a weak copy (see uploadLogFile).
    std::shared_ptr<const bool> m_life = std::make_shared<const bool>(true);
    std::optional<QString> m_sessionId;
    std::unique_ptr<QFile> m_file;
    bool m_active = false;
    std::optional<QDateTime> m_startTime;
    int m_writeCounter = 0;
    QByteArray m_held;
};

} // namespace mirel
