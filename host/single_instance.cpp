#include "host/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace mirel::host {

namespace {
constexpr QByteArrayView kActivate = "activate\n";
constexpr int kConnectTimeoutMs = 2000;

bool peerIsSameUser(QLocalSocket *socket)
{
    struct ucred cred {};
    socklen_t len = sizeof(cred);
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == getuid();
}
} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString &directory, QObject *parent)
    : QObject(parent)
    , m_directory(directory)
{
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstanceGuard::onConnection);
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

QString SingleInstanceGuard::defaultDirectory()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/mirel-") + QString::number(getuid());
    const QString dir = base + QStringLiteral("/mirel");
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

QString SingleInstanceGuard::lockPath() const { return m_directory + QStringLiteral("/instance.lock"); }
QString SingleInstanceGuard::socketPath() const { return m_directory + QStringLiteral("/instance.sock"); }

bool SingleInstanceGuard::claim()
{
    QDir().mkpath(m_directory);
    m_lock = std::make_unique<QLockFile>(lockPath());
    // A lock whose process is gone is stale and removed by tryLock.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        QLocalServer::removeServer(socketPath()); // a socket left by a crashed copy
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        if (!m_server.listen(socketPath()))
            qWarning().noquote() << "[Mirel] cannot listen for activation requests:" << m_server.errorString();
        return true;
    }

    // Another copy holds the lock: ask it to come to the front. It may still be starting, so
    // retry the connection for a short while.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(kConnectTimeoutMs / 10)) {
            socket.write(kActivate.data(), kActivate.size());
            socket.waitForBytesWritten(kConnectTimeoutMs);
            socket.disconnectFromServer();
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
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            // Read no more than the one message; anything else closes the connection.
            buffer->append(socket->read(kActivate.size() - buffer->size()));
            if (*buffer == kActivate) {
                emit activationRequested();
                socket->disconnectFromServer();
            } else if (!QByteArrayView(kActivate).startsWith(*buffer)) {
                socket->abort();
            }
        });
    }
}

} // namespace mirel::host
