#pragma once
// Keeps Mirel to one running copy per user. The first copy holds a lock file and listens on a
// local socket, both in the user's private runtime directory. A second copy sends the single
// message "activate" and exits; the first shows its main window. The listener checks that the
// peer runs as the same user and reads nothing but that one message. A lock left by a crashed
// copy is taken over.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <memory>

namespace mirel::host {

class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    // `directory`: where the lock and the socket live (the per-user runtime directory).
    explicit SingleInstanceGuard(const QString &directory, QObject *parent = nullptr);
    ~SingleInstanceGuard() override;

    // The per-user runtime directory (created 0700 when missing).
    static QString defaultDirectory();

    // True when this process is the first copy: it then listens for activation requests.
    // False when another copy runs: it has been asked to activate (and this copy should exit).
    bool claim();

    QString lockPath() const;
    QString socketPath() const;

signals:
    void activationRequested();

private:
    void onConnection();
    QString m_directory;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

} // namespace mirel::host
