#include "host/single_instance.h"

#include "host/links.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace mirel::host {

namespace {
constexpr QByteArrayView kActivate = "activate\n";
constexpr qsizetype kMaxMessage = kActivate.size() + kMaxLinkBytes + 1;
constexpr int kConnectTimeoutMs = 2000;

// Creates what is missing of `dir` (each new folder 0700) and checks that nobody but this user
// (and the superuser) can put anything there: `dir` is a real folder of this user's that no one
// else can write, and every folder above it belongs to this user or the superuser and is either
// closed to others' writes or sticky (as /tmp is). Otherwise another user could hold the lock
// and listen on the socket, and a second launch would hand them its link (a sign-in code). The
// problem in words, or nullopt.
std::optional<QString> privateFolderProblem(const QString &dir)
{
    const uid_t me = getuid();
    const QString absolute = QDir::cleanPath(QDir(dir).absolutePath());
    // Make the missing folders, top down, private from the start.
    QStringList missing;
    for (QString at = absolute; !QFileInfo::exists(at) && at != QLatin1String("/"); at = QFileInfo(at).path())
        missing.prepend(at);
    for (const QString &folder : missing) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
            return QStringLiteral("cannot create %1 (%2)").arg(folder, QString::fromLocal8Bit(strerror(errno)));
    }
    struct stat own {};
    if (::lstat(QFile::encodeName(absolute).constData(), &own) != 0)
        return QStringLiteral("cannot read %1 (%2)").arg(absolute, QString::fromLocal8Bit(strerror(errno)));
    if (S_ISLNK(own.st_mode))
        return QStringLiteral("%1 is a link, not a folder of its own").arg(absolute);
    if (!S_ISDIR(own.st_mode))
        return QStringLiteral("%1 is not a folder").arg(absolute);
    if (own.st_uid != me)
        return QStringLiteral("%1 belongs to another user").arg(absolute);
    if (own.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("%1 can be written by other users").arg(absolute);
    if ((own.st_mode & 077) && ::chmod(QFile::encodeName(absolute).constData(), 0700) != 0)
        return QStringLiteral("cannot make %1 private (%2)").arg(absolute, QString::fromLocal8Bit(strerror(errno)));
    // The folders above, as the system resolves them.
    const QString real = QFileInfo(absolute).canonicalFilePath();
    for (QString at = QFileInfo(real.isEmpty() ? absolute : real).path();; at = QFileInfo(at).path()) {
        struct stat above {};
        if (::stat(QFile::encodeName(at).constData(), &above) != 0)
            return QStringLiteral("cannot read %1 (%2)").arg(at, QString::fromLocal8Bit(strerror(errno)));
        if (above.st_uid != me && above.st_uid != 0)
            return QStringLiteral("%1 belongs to another user").arg(at);
        if ((above.st_mode & (S_IWGRP | S_IWOTH)) && !(above.st_mode & S_ISVTX))
            return QStringLiteral("%1 can be written by other users").arg(at);
        if (at == QLatin1String("/"))
            break;
    }
    return std::nullopt;
}

bool peerIsSameUser(QLocalSocket *socket)
{
    struct ucred cred {};
    socklen_t len = sizeof(cred);
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == getuid();
}

// Checks a message while it arrives: false once no ending could make it valid.
bool canStillBeValid(QByteArrayView received)
{
    if (received.size() > kMaxMessage)
        return false;
    if (received.size() <= kActivate.size())
        return kActivate.startsWith(received);
    if (!received.startsWith(kActivate))
        return false;
    // One link line at most: nothing may follow its newline.
    const QByteArrayView rest = received.sliced(kActivate.size());
    const qsizetype newline = rest.indexOf('\n');
    return newline < 0 || newline == rest.size() - 1;
}

// The message once the sender closed: nullopt when not valid; an empty optional link for a
// plain activation.
std::optional<std::optional<QString>> completeMessage(QByteArrayView received)
{
    if (received == kActivate)
        return std::optional<QString>();
    if (!canStillBeValid(received) || received.size() <= kActivate.size() + 1 || !received.endsWith('\n'))
        return std::nullopt;
    const QByteArrayView line = received.sliced(kActivate.size(), received.size() - kActivate.size() - 1);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString link = decoder.decode(line);
    if (decoder.hasError())
        return std::nullopt;
    return std::optional<QString>(std::move(link));
}
} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString &directory, QObject *parent,
                                         std::chrono::milliseconds readTimeout)
    : QObject(parent)
    , m_directory(directory)
    , m_readTimeout(readTimeout)
{
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstanceGuard::onConnection);
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

QString SingleInstanceGuard::defaultDirectory()
{
    // Without XDG_RUNTIME_DIR: a folder of our own under the temporary folder, which claim()
    // makes private or refuses.
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/mirel-") + QString::number(getuid());
    return base + QStringLiteral("/mirel");
}

QString SingleInstanceGuard::lockPath() const { return m_directory + QStringLiteral("/instance.lock"); }
QString SingleInstanceGuard::socketPath() const { return m_directory + QStringLiteral("/instance.sock"); }

QByteArray SingleInstanceGuard::activationMessage(const std::optional<QString> &link)
{
    QByteArray message = kActivate.toByteArray();
    if (link) {
        const QByteArray bytes = link->toUtf8();
        if (!bytes.isEmpty() && bytes.size() <= kMaxLinkBytes && !bytes.contains('\n'))
            message += bytes + '\n';
        else
            qInfo("[Mirel] the link does not fit an activation request and was left out");
    }
    return message;
}

bool SingleInstanceGuard::claim(const std::optional<QString> &link)
{
    m_failure.reset();
    if (auto problem = privateFolderProblem(m_directory)) {
        m_failure = QStringLiteral("cannot use the folder of %1: %2").arg(lockPath(), *problem);
        return false;
    }
    m_lock = std::make_unique<QLockFile>(lockPath());
    // A lock whose process is gone is stale and removed by tryLock.
    m_lock->setStaleLockTime(0);
    const bool locked = m_lock->tryLock(0);
    if (!locked && m_lock->error() != QLockFile::LockFailedError) {
        // Not another copy: the lock file itself cannot be made.
        m_failure = (m_lock->error() == QLockFile::PermissionError ? QStringLiteral("no permission to create ")
                                                                    : QStringLiteral("cannot create "))
            + lockPath();
        return false;
    }
    if (locked) {
        QLocalServer::removeServer(socketPath()); // a socket left by a crashed copy
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        if (!m_server.listen(socketPath()))
            qWarning().noquote() << "[Mirel] cannot listen for activation requests:" << m_server.errorString();
        return true;
    }

    // Another copy holds the lock: ask it to come to the front. It may still be starting, so
    // retry the connection for a short while. The message ends where this side closes.
    const QByteArray message = activationMessage(link);
    for (int attempt = 0; attempt < 20; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(kConnectTimeoutMs / 10)) {
            if (!peerIsSameUser(&socket)) {
                // Not our copy: it gets nothing, the link least of all.
                socket.abort();
                m_failure = QStringLiteral("%1 is served by another user").arg(socketPath());
                return false;
            }
            socket.write(message);
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kConnectTimeoutMs)) {
            }
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(kConnectTimeoutMs);
            return false;
        }
        QThread::msleep(100);
    }
    qWarning("[Mirel] another copy is running but did not answer");
    return false;
}

void SingleInstanceGuard::onConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket)) {
            socket->abort();
            continue;
        }
        // Reads at most one message's worth; stops at the first byte that cannot belong to one.
        auto buffer = std::make_shared<QByteArray>();
        auto finished = std::make_shared<bool>(false);
        auto *deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        const auto drop = [socket, finished] {
            if (*finished)
                return;
            *finished = true;
            socket->abort();
        };
        connect(deadline, &QTimer::timeout, socket, drop);
        const auto read = [socket, buffer, finished, drop] {
            if (*finished)
                return;
            buffer->append(socket->read(kMaxMessage + 1 - buffer->size()));
            if (!canStillBeValid(*buffer))
                drop();
        };
        connect(socket, &QLocalSocket::readyRead, socket, read);
        connect(socket, &QLocalSocket::disconnected, this, [this, buffer, finished, read] {
            read(); // what arrived together with the close
            if (*finished)
                return;
            *finished = true;
            if (const auto message = completeMessage(*buffer))
                emit activationRequested(*message);
        });
        deadline->start(m_readTimeout);
        if (socket->bytesAvailable() > 0)
            read();
    }
}

} // namespace mirel::host
