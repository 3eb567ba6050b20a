#include "data/services/local_recording_archiver.h"

#include "data/datasource/local/recording_stores.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "ground/utils/private_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QProcess>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <QtEndian>
#include <qcoro/qcorofuture.h>

#include <cerrno>
#include <chrono>
#include <coroutine>
#include <cstring>
#include <memory>
#include <type_traits>

#include <fcntl.h>
#include <unistd.h>

namespace mirel {

namespace {

using namespace std::chrono_literals;

const QString kFolderName = QStringLiteral("Mirel Recordings");
const QString kPartialsName = QStringLiteral(".partials");
const QString kFallbackTitle = QStringLiteral("Recording");
constexpr int kTitleLimit = 100;
constexpr int kMaxNameAttempts = 10000;   // "(2)" ... "(9999)"
// A file name holds at most 255 bytes. The longest name adds to the title part
// " - YYYY-MM-DD HH-mm" (19), " (incomplete)" (13), " (<last 6>)" (9), " (9999)" (7) and ".wav" (4).
constexpr int kTitleBytesLimit = 255 - (19 + 13 + 9 + 7 + 4);
// xdg-open hands the folder to the file browser and returns; one that hangs is given up on.
constexpr auto kOpenTimeout = 30s;

void report(const QString &text, const QString &reason = {})
{
    qWarning().noquote() << text;
    if (!reason.isEmpty())
        qWarning().noquote() << QStringLiteral("  ") + reason;
}

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Runs `work` on `pool`; the awaiting coroutine resumes on its own thread.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> onWorker(QThreadPool &pool, Work work)
{
    using Result = std::invoke_result_t<Work>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    pool.start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    co_return co_await future;
}

// The end of a child process (finished, failed to start or timed out). The waiter resumes from
// the event loop, never inside one of QProcess's own signals.
struct ProcessEnd {
    bool settled = false;
    bool timedOut = false;
    std::coroutine_handle<> waiter;

    void settle()
    {
        if (settled)
            return;
        settled = true;
        if (auto h = std::exchange(waiter, {}))
            QTimer::singleShot(0, [h] { h.resume(); });
    }
};

struct ProcessEndAwaiter {
    std::shared_ptr<ProcessEnd> end;
    bool await_ready() const noexcept { return end->settled; }
    void await_suspend(std::coroutine_handle<> h) noexcept { end->waiter = h; }
    void await_resume() const noexcept {}
};

std::optional<QString> askGate(const WriteGate &gate, WriteSite site, qint64 bytes)
{
    return gate ? gate(site, bytes) : std::nullopt;
}

// Writes `bytes` to `file` at its position in gated pieces.
bool writePieces(QFile &file, QByteArrayView bytes, WriteSite site, const WriteGate &gate, QString *error)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 piece = std::min<qint64>(LocalRecordingArchiver::kPieceBytes, bytes.size() - done);
        if (auto refused = askGate(gate, site, piece))
            return fail(error, *refused);
        errno = 0;
        const qint64 wrote = file.write(bytes.data() + done, piece);
        const int writeErrno = errno;
        if (wrote != piece)
            return fail(error, writeFailure(file, writeErrno));
        done += piece;
    }
    return true;
}

// Where the WAV of a partial is written before it moves into the recordings folder.
QString wavCopyPath(const QString &partialPath)
{
    const QFileInfo partial(partialPath);
    return partial.absoluteDir().filePath(partial.completeBaseName() + QStringLiteral(".wav.part"));
}

// Makes a rename inside `folder` durable.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool isForbiddenInName(QChar c)
{
    // A NUL cannot be in a file name at all: the system would cut the name there (or refuse it).
    static constexpr char16_t kForbidden[] = {u'\\', u'/', u':', u'*', u'?', u'"', u'<', u'>', u'|',
                                              u'\n', u'\r', u'\t', u'\0'};
    for (char16_t f : kForbidden) {
        if (c.unicode() == f)
            return true;
    }
    return false;
}

} // namespace

LocalRecordingArchiver::LocalRecordingArchiver(RecordingContext &context)
    : m_context(context)
    , m_writer(std::make_unique<QThreadPool>())
{
    m_writer->setMaxThreadCount(1);
}

LocalRecordingArchiver::~LocalRecordingArchiver() { m_writer->waitForDone(); }

LocalRecordingArchiver &LocalRecordingArchiver::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<LocalRecordingArchiver>(
        [&engine] { return std::make_unique<LocalRecordingArchiver>(RecordingContext::of(engine)); });
}

QString LocalRecordingArchiver::recordingsFolder() const { return m_context.documentsPath(kFolderName); }

QString LocalRecordingArchiver::partialsFolder() const { return QDir(recordingsFolder()).filePath(kPartialsName); }

QString LocalRecordingArchiver::partialPath(const QString &sid) const
{
    return QDir(partialsFolder()).filePath(sid + QStringLiteral(".pcm"));
}

QCoro::Task<QString> LocalRecordingArchiver::ensureFolder()
{
    const QString folder = recordingsFolder();
    if (!makePrivateFolder(folder))
        report(QStringLiteral("LocalRecordingArchiver.ensureFolder failed: could not create ") + folder);
    co_return folder;
}

QCoro::Task<> LocalRecordingArchiver::appendChunk(QString sid, QByteArray bytes)
{
    if (sid.isEmpty() || bytes.isEmpty())
        co_return;
    QString error;
    if (!isPlainSessionId(sid)) {
        error = QStringLiteral("not a plain session id");
    } else {
        auto task = onWorker(*m_writer, [path = partialPath(sid), bytes = std::move(bytes), gate = m_context.writeGate] {
            QString e;
            appendTo(path, bytes, gate, &e);
            return e;
        });
        error = co_await std::move(task);
    }
    if (!error.isEmpty())
        report(QStringLiteral("LocalRecordingArchiver.appendChunk failed for ") + sid, error);
}

QCoro::Task<std::optional<QString>> LocalRecordingArchiver::finalize(QString sid)
{
    if (sid.isEmpty())
        co_return std::nullopt;
    if (!isPlainSessionId(sid)) {
        report(QStringLiteral("LocalRecordingArchiver.finalize failed: not a plain session id"));
        co_return std::nullopt;
    }
    const QString partial = partialPath(sid);

    // The store is read here, on the caller's thread; the writer only sees plain values. Whether
    // there is a partial is seen there, after the appends asked before this call.
    std::optional<SessionMetadata> record;
    if (m_context.stores)
        record = m_context.stores->sessionMetadata().getSession(sid);
    const QDateTime now = m_context.clock ? m_context.clock->now() : QDateTime::currentDateTime();
    struct Outcome {
        std::optional<QString> path;
        QString error;
    };
    auto task = onWorker(*m_writer, [partial, folder = recordingsFolder(), base = baseName(record, now.toLocalTime()),
                          gate = m_context.writeGate] {
        Outcome out;
        out.path = writeWav(partial, folder, base, gate, &out.error);
        return out;
    });
    Outcome out = co_await std::move(task);
    if (!out.error.isEmpty())
        report(QStringLiteral("LocalRecordingArchiver.finalize failed: ") + out.error);
    co_return out.path;
}

QCoro::Task<> LocalRecordingArchiver::discard(QString sid)
{
    if (sid.isEmpty())
        co_return;
    if (!isPlainSessionId(sid)) {
        report(QStringLiteral("LocalRecordingArchiver.discard failed for ") + sid, QStringLiteral("not a plain session id"));
        co_return;
    }
    // On the writer, after the appends asked before it; a half-written WAV copy goes too.
    auto task = onWorker(*m_writer, [partial = partialPath(sid), copy = wavCopyPath(partialPath(sid))] {
        QFile::remove(copy);
        clearIncomplete(partial);
        QFile file(partial);
        return file.exists() && !file.remove() ? file.errorString() : QString();
    });
    const QString error = co_await std::move(task);
    if (!error.isEmpty())
        report(QStringLiteral("LocalRecordingArchiver.discard failed for ") + sid, error);
}

QCoro::Task<bool> LocalRecordingArchiver::openFolder()
{
    const QString folder = co_await ensureFolder();
    if (!QFileInfo(folder).isDir()) {
        report(QStringLiteral("LocalRecordingArchiver.openFolder failed: could not create ") + folder);
        co_return false;
    }
    // The folder is the one argument of the program itself: no shell sees the path.
    QProcess process;
    process.setProgram(QStringLiteral("xdg-open"));
    process.setArguments({folder});
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    auto end = std::make_shared<ProcessEnd>();
    QObject::connect(&process, &QProcess::finished, [end] { end->settle(); });
    QObject::connect(&process, &QProcess::errorOccurred, [end](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            end->settle();
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [end] {
        end->timedOut = true;
        end->settle();
    });
    timer.start(kOpenTimeout);
    process.start(QIODevice::ReadOnly);
    co_await ProcessEndAwaiter{end};
    if (end->timedOut) {
        process.kill();
        process.waitForFinished(1000);
        report(QStringLiteral("LocalRecordingArchiver.openFolder failed: xdg-open did not finish"));
        co_return false;
    }
    if (process.error() == QProcess::FailedToStart) {
        report(QStringLiteral("LocalRecordingArchiver.openFolder failed: ") + process.errorString());
        co_return false;
    }
    if (process.exitStatus() != QProcess::NormalExit) {
        report(QStringLiteral("LocalRecordingArchiver.openFolder failed: xdg-open crashed"));
        co_return false;
    }
    if (process.exitCode() != 0) {
        report(QStringLiteral("LocalRecordingArchiver.openFolder failed: xdg-open exited with code %1")
                   .arg(process.exitCode()));
        co_return false;
    }
    co_return true;
}

QStringList LocalRecordingArchiver::leftoverPartials() const
{
    QStringList sids;
    const auto names = QDir(partialsFolder()).entryList({QStringLiteral("*.pcm")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        const QString sid = name.chopped(4);
        if (isPlainSessionId(sid))
            sids << sid;
    }
    return sids;
}

bool LocalRecordingArchiver::appendTo(const QString &partialPath, QByteArrayView bytes, const WriteGate &gate,
                                      QString *error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (bytes.isEmpty())
        return true;
    // The partials' folder sits in the recordings folder: both owner-only.
    const QString folder = QFileInfo(partialPath).absolutePath();
    if (!makePrivateFolder(QFileInfo(folder).path()) || !makePrivateFolder(folder))
        return fail(error, QStringLiteral("could not create ") + folder);
    QFile file(partialPath);
    if (!openPrivate(file, QIODevice::ReadWrite | QIODevice::Unbuffered))
        return fail(error, file.errorString());
    // A torn earlier append may have left half a sample: everything after it would be shifted.
    qint64 size = file.size();
    if (size % 2 != 0) {
        if (!file.resize(size - 1))
            return fail(error, file.errorString());
        --size;
    }
    if (!file.seek(size))
        return fail(error, file.errorString());
    if (!writePieces(file, bytes, WriteSite::archiveAppend, gate, error)) {
        // Leave the partial as it was: a chunk is either whole in it or absent.
        file.resize(size);
        return false;
    }
    return true;
}

std::optional<QString> LocalRecordingArchiver::writeWav(const QString &partialPath, const QString &folder,
                                                        const QString &baseName, const WriteGate &gate,
                                                        QString *error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    QFile partial(partialPath);
    if (!partial.exists())
        return std::nullopt;
    if (!partial.open(QIODevice::ReadOnly)) {
        fail(error, partial.errorString());
        return std::nullopt;
    }
    // Whole samples only: a torn last append leaves an odd byte that no sample owns.
    const qint64 length = partial.size() & ~qint64(1);
    if (length == 0) {
        partial.close();
        clearIncomplete(partialPath);
        if (!partial.remove())
            fail(error, partial.errorString());
        return std::nullopt;
    }
    if (!makePrivateFolder(folder)) {
        fail(error, QStringLiteral("could not create ") + folder);
        return std::nullopt;
    }

    // Written beside the partial first and moved into the recordings folder only when whole, so
    // a process killed mid-copy leaves no torn WAV; the move never replaces an existing file.
    const QString sid = QFileInfo(partialPath).completeBaseName();
    const bool incomplete = QFileInfo::exists(incompleteMarkPath(partialPath));
    const QString name = incomplete ? baseName + QLatin1String(kIncompleteSuffix) : baseName;
    QFile wav(wavCopyPath(partialPath));
    auto abandon = [&](const QString &reason) -> std::optional<QString> {
        fail(error, reason);
        wav.close();
        wav.remove();
        return std::nullopt;
    };
    if (!openPrivate(wav, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return abandon(wav.errorString());
    if (!writePieces(wav, wavHeader(quint64(length)), WriteSite::wavFile, gate, error))
        return abandon(*error);
    QByteArray piece(int(kPieceBytes), Qt::Uninitialized);
    for (qint64 copied = 0; copied < length;) {
        const qint64 want = std::min<qint64>(kPieceBytes, length - copied);
        const qint64 got = partial.read(piece.data(), want);
        if (got != want)
            return abandon(got < 0 ? partial.errorString() : QStringLiteral("the partial recording shrank while copying"));
        if (!writePieces(wav, QByteArrayView(piece.constData(), got), WriteSite::wavFile, gate, error))
            return abandon(*error);
        copied += got;
    }
    // On disk before the only other copy goes.
    if (!wav.flush() || ::fsync(wav.handle()) != 0)
        return abandon(wav.errorString());
    wav.close();
    if (wav.error() != QFileDevice::NoError)
        return abandon(wav.errorString());

    QString wavPath;
    for (int attempt = 0; wavPath.isEmpty(); ++attempt) {
        const QString candidate = QDir(folder).filePath(candidateName(name, sid, attempt));
        if (QFile::rename(wav.fileName(), candidate)) {
            wavPath = candidate;
            break;
        }
        const QFileInfo taken(candidate);
        if ((!taken.exists() && !taken.isSymLink()) || attempt + 1 >= kMaxNameAttempts)
            return abandon(QStringLiteral("could not move the recording to %1").arg(candidate));
    }
    syncFolder(folder);

    clearIncomplete(partialPath);
    partial.close();
    if (!partial.remove())
        fail(error, QStringLiteral("the recording was saved as %1 but its partial could not be deleted: %2")
                        .arg(wavPath, partial.errorString()));
    return wavPath;
}

QString LocalRecordingArchiver::incompleteMarkPath(const QString &partialPath)
{
    return partialPath + QStringLiteral(".incomplete");
}

bool LocalRecordingArchiver::markIncomplete(const QString &partialPath)
{
    // Empty: it takes no room on a full disk, only a name.
    QFile mark(incompleteMarkPath(partialPath));
    return openPrivate(mark, QIODevice::WriteOnly);
}

void LocalRecordingArchiver::clearIncomplete(const QString &partialPath)
{
    QFile::remove(incompleteMarkPath(partialPath));
}

QString LocalRecordingArchiver::sanitizeTitle(const QString &title)
{
    // The word stands in for a title that is blank; a title of forbidden characters only is
    // cleaned like any other (to an empty title part).
    QString out = title.trimmed().isEmpty() ? kFallbackTitle : title;
    for (QChar &c : out) {
        if (isForbiddenInName(c))
            c = QLatin1Char(' ');
    }
    out = out.simplified();
    if (out.size() > kTitleLimit) {
        int keep = kTitleLimit;
        if (out.at(keep - 1).isHighSurrogate())   // never half a character
            --keep;
        out.truncate(keep);
    }
    // Characters of several bytes each can make 100 of them too long for a file name: then as many
    // whole characters as fit are kept (an ASCII title always keeps its 100).
    while (QFile::encodeName(out).size() > kTitleBytesLimit) {
        int keep = int(out.size()) - 1;
        if (keep > 0 && out.at(keep).isLowSurrogate() && out.at(keep - 1).isHighSurrogate())
            --keep;
        out.truncate(keep);
    }
    return out.trimmed();
}

QString LocalRecordingArchiver::baseName(const std::optional<SessionMetadata> &session, const QDateTime &nowLocal)
{
    const QString title = session ? session->title : QString();
    const QDateTime when = session && session->createdAt.isValid() ? session->createdAt.toLocalTime() : nowLocal;
    return sanitizeTitle(title) + QStringLiteral(" - ") + when.toString(QStringLiteral("yyyy-MM-dd HH-mm"));
}

QString LocalRecordingArchiver::candidateName(const QString &baseName, const QString &sid, int attempt)
{
    if (attempt <= 0)
        return baseName + QStringLiteral(".wav");
    QString name = baseName + QStringLiteral(" (") + sid.right(6) + QLatin1Char(')');
    if (attempt >= 2)
        name += QStringLiteral(" (%1)").arg(attempt);
    return name + QStringLiteral(".wav");
}

QByteArray LocalRecordingArchiver::wavHeader(quint64 dataLength)
{
    QByteArray h(kHeaderBytes, '\0');
    char *p = h.data();
    auto put32 = [&](int at, quint32 v) { qToLittleEndian<quint32>(v, p + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian<quint16>(v, p + at); };
    memcpy(p + 0, "RIFF", 4);
    put32(4, quint32((dataLength + 36) & 0xffffffffu));
    memcpy(p + 8, "WAVE", 4);
    memcpy(p + 12, "fmt ", 4);
    put32(16, 16);
    put16(20, 1);       // PCM
    put16(22, 1);       // mono
    put32(24, 24000);   // samples per second
    put32(28, 48000);   // bytes per second
    put16(32, 2);       // bytes per sample frame
    put16(34, 16);      // bits per sample
    memcpy(p + 36, "data", 4);
    put32(40, quint32(dataLength & 0xffffffffu));
    return h;
}

} // namespace mirel
