/*
 * Keeps a text log for each recording session and uploads it to a signed address when the session
 * ends, deleting the local copy once it is accepted. Opening a session puts its id in the pending
 * box before the first line, so a log that was never sent is found by a later upload pass. Lines
 * gather in memory and reach the file in batches, with a last write on closing. When the upload
 * attempts run out, the entry and the file both stay. Code that waits holds weak life tokens,
 * because the service or its context may be destroyed meanwhile.
 */
#include "data/datasource/local/recording_log_service.h"

#include "data/datasource/local/recording_stores.h"
#include "data/network/rest_common.h"
#include "data/network/single_send.h"
#include "engine/clock.h"
#include "ground/config/app_configuration.h"
#include "ground/utils/private_file.h"

#include <QCborValue>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace mirel {

namespace {

using namespace std::chrono_literals;

// Counted separately for getting the address and for sending the log, so one upload makes at most
// six such requests.
constexpr int kAttempts = 3;
constexpr auto kSignedUrlTimeout = 30s;
constexpr auto kUploadTimeout = 300s;
// Written to the file in pieces of at most this size (each asked of the write gate).
constexpr qsizetype kWritePiece = 64 * 1024;
// Held lines beyond this, while the file keeps refusing them, are dropped (and said so).
constexpr qsizetype kMaxHeld = 1024 * 1024;

// Each of the 59 characters takes three bytes in UTF-8, so a separator adds 177 bytes to the file
// before its prefix.
const QString kSeparator(59, QChar(0x2550));

void print(const QString &text) { qDebug().noquote() << QStringLiteral("[RecordingLog] ") + text; }

QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }

// Throws when the context has no stores, so the callers use it inside a try block.
box::Box pendingBox(RecordingContext &context)
{
    if (!context.stores)
        throw std::runtime_error("no recording stores");
    return context.stores->boxStore().box(QString::fromLatin1(RecordingLogService::kPendingBoxName));
}

// Deletion is left to the event loop because the reply may still be emitting the signal that
// resumed the coroutine.
struct ReplyDeleter {
    void operator()(QNetworkReply *r) const
    {
        if (r)
            r->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// The outcome of one request. An HTTP answer of whatever status sets answered, status and body; a
// failure without a usable answer sets only error.
struct Exchange {
    bool answered = false;
    int status = 0;
    QByteArray body;
    QString error; // never holds the address: Qt's own error texts may carry it
};

// Sends one request and waits for its end or the deadline, reporting network failures in the
// result. The request, verb and body are taken by value so they survive suspension; the network
// manager is a reference and must outlive the task.
QCoro::Task<Exchange> exchange(QNetworkAccessManager &network, QNetworkRequest request, QByteArray verb,
                               QByteArray body, std::chrono::milliseconds deadline)
{
    // The answer to a redirect is taken as the answer: the log never goes anywhere else.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    ReplyPtr reply(verb == "GET" ? network.get(request) : sendSingle(network, request, verb, body));
    QNetworkReply *raw = reply.get();
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    // Aborting finishes the reply, which wakes the wait below. The flag is needed because an abort
    // otherwise looks like an ordinary cancelled request.
    QObject::connect(&timer, &QTimer::timeout, raw, [&timedOut, raw] {
        timedOut = true;
        raw->abort();
    });
    timer.start(deadline);
    // The wait has no limit of its own (-1), so the timer above is what ends a request that hangs.
    if (!raw->isFinished())
        co_await qCoro(raw).waitForFinished(std::chrono::milliseconds(-1));
    timer.stop();

    Exchange e;
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt's error codes below 100 concern the connection or the proxy-free network layer, while
    // HTTP errors have higher ones. A 404 gives error 203 with a valid status, so it falls through
    // to the last branch and counts as answered.
    const int error = raw->error();
    if (timedOut) {
        e.error = QStringLiteral("timed out");
    } else if (closedBeforeAnswer(*raw)) {
        e.error = QStringLiteral("connection closed before an answer");
    } else if ((error > 0 && error < 100) || !status.isValid()) {
        // valueToKey gives null for a code the enum does not know; the number is shown then.
        const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
        e.error = QStringLiteral("network error %1").arg(name ? QString::fromLatin1(name) : QString::number(error));
    } else {
        e.answered = true;
        e.status = status.toInt();
        e.body = raw->readAll();
    }
    co_return e;
}

QString failureText(const Exchange &e)
{
    return e.answered ? QStringLiteral("status %1").arg(e.status) : e.error;
}

} // namespace

RecordingLogService::RecordingLogService(RecordingContext &context) : m_context(context) {}

RecordingLogService::~RecordingLogService()
{
    // Saves held lines but writes no footer and starts no upload; the pending entry stays for a
    // later pass. An exception must not leave a destructor.
    try {
        closeFile();
    } catch (...) {
    }
}

// --- formats ---

QString RecordingLogService::formatTime(const QDateTime &local)
{
    return local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

QString RecordingLogService::formatLine(const QDateTime &local, const QString &tag, const QString &message)
{
    // The parts are joined rather than filled in with arg(), so a "%1" inside a message stays as
    // it is. The newline ends the record, and log() cuts it off again for the debug output.
    return QLatin1Char('[') + formatTime(local) + QStringLiteral("] [") + tag + QStringLiteral("] ") + message
        + QLatin1Char('\n');
}


QDateTime RecordingLogService::localNow() const { return m_context.clock->now().toLocalTime(); }

QString RecordingLogService::getLogFilePath(const QString &sessionId) const
{
    // An empty path marks a refused id. open() and uploadLogFile() test the id themselves first,
    // so they do not work with an empty path.
    if (!isPlainSessionId(sessionId))
        return {};
    return m_context.documentsPath(QString::fromLatin1(kFolderName) + QLatin1Char('/') + sessionId
                                   + QStringLiteral(".txt"));
}

// --- the store ---

QCoro::Task<> RecordingLogService::initializeStorage(RecordingContext &context)
{
    // Counting the entries proves that the box can be opened. A failure is only printed, so the
    // caller carries on.
    try {
        const auto count = pendingBox(context).count();
        print(QStringLiteral("Storage initialized (%1 pending uploads)").arg(count));
    } catch (const std::exception &e) {
        print(QStringLiteral("Error initializing storage: ") + errorText(e));
    }
    co_return;
}

// The pass under way in a context; callers that join it wait for finished().
class LogUploadPass : public QObject {
    Q_OBJECT
public:
    // Set by a caller that joins the pass, to ask for one more round after the current one.
    bool again = false;
signals:
    void finished();
};

// Lets one pass run at a time per context. The first caller does the work; later ones set the
// again flag and wait. If a caller joins while the second of three logs is being sent, the third
// follows, then the box is read once more, so an entry added after the first reading is seen, and
// then both callers return.
QCoro::Task<> RecordingLogService::uploadPendingLogs(RecordingContext &context)
{
    // The local shared pointer keeps the pass alive while its signal is awaited, even after the
    // context has let go of it.
    if (const std::shared_ptr<LogUploadPass> running = context.logUploadPass) {
        running->again = true;
        co_await qCoro(running.get(), &LogUploadPass::finished);
        co_return;
    }
    const auto pass = std::make_shared<LogUploadPass>();
    context.logUploadPass = pass;
    const std::weak_ptr<const bool> contextAlive = context.life;
    // Held back so that the pass is cleared and the joined callers are woken before the error goes
    // on. Only the caller that ran the pass receives it.
    std::exception_ptr failure;
    try {
        do {
            pass->again = false;
            co_await uploadReadyLogs(context);
        } while (pass->again && !contextAlive.expired());
    } catch (...) {
        failure = std::current_exception();
    }
    // Must come before the signal: a woken caller that asks again then starts a new pass instead
    // of waiting for one that is already over.
    if (!contextAlive.expired())
        context.logUploadPass.reset();
    emit pass->finished();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> RecordingLogService::uploadReadyLogs(RecordingContext &context)
{
    const std::weak_ptr<const bool> contextAlive = context.life;
    co_await initializeStorage(context);
    if (contextAlive.expired())
        co_return;
    try {
        // Works on a copy of the keys, since uploadLogFile removes entries from the box during the
        // loop.
        const QStringList keys = pendingBox(context).keys();
        for (const QString &sessionId : keys) {
            if (contextAlive.expired())
                co_return;
            // A log that is skipped here keeps its entry and file, so a later pass tests it again.
            if (!context.stores->uploadQueue().getChunksForSession(sessionId).isEmpty()) {
                print(QStringLiteral("Log of %1 kept: its chunks are still queued").arg(sessionId));
                continue;
            }
            const auto record = context.stores->sessionMetadata().getSession(sessionId);
            // A session without a metadata record is not held back, as there is no end
            // confirmation left to wait for.
            if (record && !record->endEventAckReceived) {
                print(QStringLiteral("Log of %1 kept: the service has not confirmed the session's end").arg(sessionId));
                continue;
            }
            // A separate instance that never opens a session; it lives in this coroutine's frame
            // until the upload is done, and its own life token ends with it.
            RecordingLogService service(context);
            co_await service.uploadLogFile(sessionId);
        }
    } catch (const std::exception &e) {
        print(QStringLiteral("Error uploading pending logs: ") + errorText(e));
    }
}

// Tries both steps even if the first fails, then throws one error that joins the reasons. A folder
// that does not exist counts as cleared.
QCoro::Task<> RecordingLogService::clearAllLogs(RecordingContext &context)
{
    QStringList errors;
    try {
        pendingBox(context).clear();
    } catch (const std::exception &e) {
        errors << errorText(e);
    }
    QDir folder(context.documentsPath(QString::fromLatin1(kFolderName)));
    if (folder.exists() && !folder.removeRecursively())
        errors << QStringLiteral("could not delete the %1 folder").arg(QString::fromLatin1(kFolderName));
    if (!errors.isEmpty()) {
        print(QStringLiteral("Error clearing logs: ") + errors.join(QStringLiteral("; ")));
        throw std::runtime_error(errors.join(QStringLiteral("; ")).toStdString());
    }
    print(QStringLiteral("All logs cleared"));
    co_return;
}

// --- a session's log ---

QCoro::Task<> RecordingLogService::startSession(QString sessionId)
{
    co_await open(std::move(sessionId), Opening::start);
}

QCoro::Task<> RecordingLogService::resumeSession(QString sessionId)
{
    co_await open(std::move(sessionId), Opening::resume);
}

// Shared by start and resume. A failure while opening is printed, not thrown, and leaves the
// service inactive, so later log() calls go to the debug output only.
QCoro::Task<> RecordingLogService::open(QString sessionId, Opening opening)
{
    // The earlier session gets its footer and its upload attempts first, so opening can take as
    // long as those retries.
    if (m_active)
        co_await endSession();
    const QString failure = opening == Opening::start ? QStringLiteral("Error starting session: ")
                                                      : QStringLiteral("Error resuming session: ");
    try {
        if (!isPlainSessionId(sessionId))
            throw std::runtime_error("the session id cannot name a log file");
        const QString path = getLogFilePath(sessionId);
        if (!makePrivateFolder(QFileInfo(path).absolutePath()))
            throw std::runtime_error("cannot create the log folder");
        auto file = std::make_unique<QFile>(path);
        // Append keeps what an earlier run wrote, which a resumed session relies on; starting
        // again with the same id also adds to the end.
        if (!openPrivate(*file, QIODevice::WriteOnly | QIODevice::Append))
            throw std::runtime_error(file->errorString().toStdString());
        // Stored before the members change, so a refused entry leaves no half-open session. The
        // upload code goes by the key and builds the path anew from it.
        box::ValueBox(pendingBox(m_context)).put(sessionId, QCborValue(path));
        m_file = std::move(file);
        m_sessionId = sessionId;
        m_startTime = m_context.clock->now();
        m_held.clear();
        m_writeCounter = 0;
        // Must precede the header, because log() writes nothing to the file while the service is
        // inactive.
        m_active = true;
        writeHeader(opening);
    } catch (const std::exception &e) {
        print(failure + errorText(e));
        m_file.reset();
        m_active = false;
        m_sessionId.reset();
        m_startTime.reset();
    }
}

// Needs m_startTime and the active flag, which open() sets just before. The lines go through
// log(), so they count towards the next flush like others.
void RecordingLogService::writeHeader(Opening opening)
{
    const QString tag = QStringLiteral("SESSION");
    const bool start = opening == Opening::start;
    log(tag, kSeparator);
    log(tag, start ? QStringLiteral("Recording Log Started") : QStringLiteral("Pending Upload Log Resumed"));
    log(tag, QStringLiteral("Session ID: ") + m_sessionId.value_or(QString()));
    log(tag, (start ? QStringLiteral("Start Time: ") : QStringLiteral("Resume Time: "))
                 + formatTime(m_startTime->toLocalTime()));
    // A fixed text that readers of these logs key on.
    log(tag, QStringLiteral("Platform: macos"));
    log(tag, kSeparator);
}

// Must run before closeFile() and while the session is active, or its lines would miss the file.
void RecordingLogService::writeFooter()
{
    const QString tag = QStringLiteral("SESSION");
    const QDateTime now = m_context.clock->now();
    log(tag, kSeparator);
    log(tag, QStringLiteral("Recording Log Ended"));
    log(tag, QStringLiteral("End Time: ") + formatTime(now.toLocalTime()));
    if (m_startTime) {
        // A clock set back during the session would give a negative span, so it is raised to 0. A
        // span of 125 seconds prints as "2m 5s".
        const qint64 seconds = std::max<qint64>(0, m_startTime->secsTo(now));
        log(tag, QStringLiteral("Total Duration: %1m %2s").arg(seconds / 60).arg(seconds % 60));
    }
    log(tag, kSeparator);
}

// Adds the line to the held bytes and mirrors it to the debug output; the file is touched only on
// every kFlushEvery-th call. Errors are printed rather than thrown to the caller.
void RecordingLogService::log(const QString &tag, const QString &message)
{
    if (!m_active || !m_file) {
        qDebug().noquote() << QLatin1Char('[') + tag + QStringLiteral("] ") + message;
        return;
    }
    try {
        const QString line = formatLine(localNow(), tag, message);
        m_held += line.toUtf8();
        // qDebug ends the line itself, so the stored newline is left off.
        qDebug().noquote() << QStringView(line).chopped(1);
        if (++m_writeCounter >= kFlushEvery)
            flush();
    } catch (const std::exception &e) {
        print(QStringLiteral("Error writing log: ") + errorText(e));
    }
}

void RecordingLogService::logData(const QString &tag, const QString &message,
                                  const QList<QPair<QString, QString>> &data)
{
    // Message "saved" with the pairs size 10 and index 2 becomes "saved | size=10, index=2". Keys
    // and values are not escaped, and an empty list still leaves the " | " behind the message.
    QStringList pairs;
    pairs.reserve(data.size());
    for (const auto &[key, value] : data)
        pairs << key + QLatin1Char('=') + value;
    log(tag, message + QStringLiteral(" | ") + pairs.join(QStringLiteral(", ")));
}

void RecordingLogService::flush()
{
    // Reset even if the write then fails, so a file that refuses data is tried again after another
    // kFlushEvery lines and not on every line.
    m_writeCounter = 0;
    if (!m_file)
        return;
    // writeHeld hands the bytes to QFile, whose own buffer still has to be flushed to the system.
    // When writeHeld fails it has already printed the reason.
    if (writeHeld() && !m_file->flush())
        print(QStringLiteral("Error writing log: ") + m_file->errorString());
}

// Writes the held bytes in pieces and answers true when none are left. With 150,000 bytes held,
// the pieces are 65,536, 65,536 and 18,928 bytes.
bool RecordingLogService::writeHeld()
{
    if (!m_file || m_held.isEmpty())
        return true;
    qsizetype written = 0;
    QString error;
    while (written < m_held.size()) {
        const qsizetype piece = std::min(kWritePiece, m_held.size() - written);
        // The gate is asked before each piece and gives a reason when it refuses, so a refusal
        // part way keeps the pieces already written.
        if (auto refused = m_context.gate(WriteSite::logFile, piece)) {
            error = *refused;
            break;
        }
        const qint64 n = m_file->write(m_held.constData() + written, piece);
        if (n < 0) {
            error = m_file->errorString();
            break;
        }
        // A short write still counts the bytes that went out before the loop stops, so they are
        // not written twice.
        written += n;
        if (n < piece) {
            error = m_file->errorString();
            break;
        }
    }
    // Only the written front goes, and the next flush continues at that byte, even inside a line.
    // If the second of the three pieces above is refused, 84,464 bytes stay held.
    m_held.remove(0, written);
    if (error.isEmpty())
        return true;
    print(QStringLiteral("Error writing log: ") + error);
    // Past 1,048,576 bytes the whole remainder is dropped, not just its oldest lines, so memory
    // stays bounded while the file keeps refusing.
    if (m_held.size() > kMaxHeld) {
        print(QStringLiteral("Error writing log: %1 bytes of log lines dropped").arg(m_held.size()));
        m_held.clear();
    }
    return false;
}

// Does nothing without an open file, so the destructor can call it after endSession(). Lines that
// still cannot be written now are discarded with the buffer.
void RecordingLogService::closeFile()
{
    if (!m_file)
        return;
    writeHeld();
    m_file->close();
    // Tested after close(), because closing writes out QFile's remaining buffer and can fail
    // there.
    if (m_file->error() != QFileDevice::NoError)
        print(QStringLiteral("Error closing log file: ") + m_file->errorString());
    m_file.reset();
    m_held.clear();
    m_writeCounter = 0;
}

QCoro::Task<> RecordingLogService::endSession()
{
    if (!m_active)
        co_return;
    // A copy, as the upload needs the id for longer than the member is sure to exist.
    const QString sessionId = m_sessionId.value_or(QString());
    try {
        writeFooter();
    } catch (const std::exception &e) {
        print(QStringLiteral("Error writing log: ") + errorText(e));
    }
    closeFile();
    // Cleared before the upload, so lines logged while it runs go to the debug output and not to
    // the file being sent.
    m_active = false;
    const std::weak_ptr<const bool> alive = m_life;
    co_await uploadLogFile(sessionId);
    // The service may have been destroyed during the upload; its members must not be touched then.
    if (alive.expired())
        co_return;
    m_sessionId.reset();
    m_startTime.reset();
}

// --- upload ---

QCoro::Task<bool> RecordingLogService::uploadLogFile(QString sessionId)
{
    // Answers true only when the log was accepted and its entry removed. Exceptions are caught
    // below and turned into false, so a caller need not guard the upload.
    try {
        if (!isPlainSessionId(sessionId)) {
            // Only this service writes the box, so such a key is damage: it can never be sent.
            pendingBox(m_context).remove(sessionId);
            print(QStringLiteral("Error uploading log: a pending entry whose id cannot name a log file was removed"));
            co_return false;
        }
        const QString path = getLogFilePath(sessionId);
        // With no file there is nothing to send, and keeping the entry would make each later pass
        // look for it again.
        if (!QFileInfo::exists(path)) {
            pendingBox(m_context).remove(sessionId);
            print(QStringLiteral("Log file of %1 is missing; its pending entry was removed").arg(sessionId));
            co_return false;
        }
        // Matters when this service still has the log open: lines held in memory would otherwise
        // be absent from the bytes read below.
        if (m_file && m_sessionId == sessionId)
            flush();

        // The service or its context (the engine) may go while a request or a retry's pause
        // runs: then nothing of theirs is touched again.
        const std::weak_ptr<const bool> serviceAlive = m_life;
        const std::weak_ptr<const bool> contextAlive = m_context.life;
        // Uses only the two weak pointers in this coroutine's frame, so it can still be called
        // after the service itself is gone.
        const auto gone = [&] { return serviceAlive.expired() || contextAlive.expired(); };

        // Serves both stages and lives in this frame, so it outlasts the requests made with it.
        QNetworkAccessManager network;
        std::optional<QUrl> target;
        for (int attempt = 1; attempt <= kAttempts; ++attempt) {
            auto asked = signedUploadUrl(network, sessionId, attempt);
            target = co_await std::move(asked);
            if (gone())
                co_return false;
            // Leaves before the pause on the last attempt, since no further try would follow.
            if (target || attempt == kAttempts)
                break;
            // Gives 2 seconds after the first attempt and 4 after the second.
            const std::chrono::milliseconds wait = 2s * attempt;
            co_await delay(*m_context.clock, wait);
            if (gone())
                co_return false;
        }
        if (!target) {
            print(QStringLiteral("Error uploading log: no upload address for %1 after %2 attempts").arg(sessionId).arg(kAttempts));
            co_return false;
        }

        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        // Read once, after the address is known, and the same bytes are used for each attempt.
        const QByteArray body = file.readAll();
        file.close();

        bool sent = false;
        // Retries go to the same address; a new one is not requested between them.
        for (int attempt = 1; attempt <= kAttempts; ++attempt) {
            auto put = putLog(network, *target, body, attempt);
            sent = co_await std::move(put);
            if (gone())
                co_return false;
            if (sent || attempt == kAttempts)
                break;
            const std::chrono::milliseconds wait = 2s * attempt;
            co_await delay(*m_context.clock, wait);
            if (gone())
                co_return false;
        }
        if (!sent) {
            print(QStringLiteral("Error uploading log: %1 not uploaded after %2 attempts; kept for the next start")
                      .arg(sessionId)
                      .arg(kAttempts));
            co_return false;
        }

        // The entry goes first: if the program stops between the two steps, a file is left over,
        // but no entry makes a later pass send it again.
        pendingBox(m_context).remove(sessionId);
        // A failed deletion is only printed, since the log has already been delivered.
        if (!QFile::remove(path))
            print(QStringLiteral("Error deleting uploaded log of %1").arg(sessionId));
        print(QStringLiteral("Log of %1 uploaded").arg(sessionId));
        co_return true;
    } catch (const std::exception &e) {
        print(QStringLiteral("Error uploading log: ") + errorText(e));
        co_return false;
    }
}

QCoro::Task<std::optional<QUrl>> RecordingLogService::signedUploadUrl(QNetworkAccessManager &network,
                                                                      QString sessionId, int attempt)
{
    // Prints the reason with the attempt number and gives the empty result, so the failure cases
    // below can return it directly.
    const auto failed = [attempt](const QString &why) {
        print(QStringLiteral("Upload address attempt %1 failed: %2").arg(attempt).arg(why));
        return std::optional<QUrl>();
    };
    RestCommon *rest = m_context.rest;
    if (!rest)
        co_return failed(QStringLiteral("no REST client"));
    // The refresh suspends, so both life tokens are tested before m_context is used again. The
    // token is read only afterwards, to pick up a renewed one.
    if (rest->isTokenExpired()) {
        const std::weak_ptr<const bool> serviceAlive = m_life;
        const std::weak_ptr<const bool> contextAlive = m_context.life;
        co_await rest->callRefreshAuthToken();
        if (serviceAlive.expired() || contextAlive.expired())
            co_return std::nullopt;
    }
    const auto token = rest->tokens().token();
    if (!token || !token->accessToken || token->accessToken->isEmpty())
        co_return failed(QStringLiteral("not signed in"));

    QByteArray address = rest->configuration().apiRoot.toEncoded();
    // A configured root with or without trailing slashes leads to the same path.
    while (address.endsWith('/'))
        address.chop(1);
    // Encoding keeps reserved characters in the id from changing the query.
    address += "/audio/signed-url?id=" + RestCommon::encodeQueryComponent(sessionId).toUtf8();
    QNetworkRequest request(QUrl::fromEncoded(address, QUrl::StrictMode));
    request.setRawHeader("accept", "application/json");
    request.setRawHeader("Authorization", "Bearer " + token->accessToken->toUtf8());
    auto pending = exchange(network, request, QByteArrayLiteral("GET"), QByteArray(), kSignedUrlTimeout);
    const Exchange e = co_await std::move(pending);
    // Only 200 is accepted. A redirect is not followed, so a 302 counts as a failed attempt.
    if (!e.answered || e.status != 200)
        co_return failed(failureText(e));

    // The last argument turns parse exceptions off; malformed text then gives a discarded value,
    // which is not an object and fails the next test.
    const auto json = nlohmann::json::parse(e.body.constData(), e.body.constData() + e.body.size(), nullptr, false);
    if (!json.is_object() || !json.contains("upload_url") || !json["upload_url"].is_string())
        co_return failed(QStringLiteral("no upload address in the answer"));
    const QUrl target(QString::fromStdString(json["upload_url"].get<std::string>()), QUrl::StrictMode);
    // A result from checkAddress means refusal. The message leaves the address out, because a
    // signed address grants access by itself.
    if (checkAddress(target, false))
        co_return failed(QStringLiteral("the upload address was refused (https only, http only on this machine)"));
    co_return target;
}

// Sends the whole log in one PUT and takes any 2xx status as success, so 204 passes and 302 does
// not. The bearer token is not added, as the address carries its own signature.
QCoro::Task<bool> RecordingLogService::putLog(QNetworkAccessManager &network, QUrl target, QByteArray body,
                                              int attempt)
{
    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
    auto pending = exchange(network, request, QByteArrayLiteral("PUT"), body, kUploadTimeout);
    const Exchange e = co_await std::move(pending);
    if (e.answered && e.status >= 200 && e.status <= 299)
        co_return true;
    print(QStringLiteral("Log upload attempt %1 failed: %2").arg(attempt).arg(failureText(e)));
    co_return false;
}

} // namespace mirel

#include "recording_log_service.moc"
