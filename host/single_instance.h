#pragma once
// Keeps Mirel to one running copy per user. The first copy holds a lock file and listens on a
// local socket, both in the user's private runtime directory. A second copy sends one message and
// exits; the first shows its main window. A lock left by a crashed copy is taken over.
//
// The message is "activate\n", optionally followed by one link line (the link, at most
// kMaxLinkBytes of UTF-8, then "\n"), and ends when the sender closes the connection. The listener
// checks that the peer runs as the same user. Anything else (another first line, a longer link, a
// second line, bytes after the link line, a link without its newline, a sender that neither
// finishes nor closes within the read timeout) closes the connection and does nothing.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <chrono>
#include <memory>
#include <optional>

namespace mirel::host {

class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    // `directory`: where the lock and the socket live (the per-user runtime directory).
    // `readTimeout`: how long a connection may take to deliver its message.
    explicit SingleInstanceGuard(const QString &directory, QObject *parent = nullptr,
                                 std::chrono::milliseconds readTimeout = std::chrono::seconds(2));
    ~SingleInstanceGuard() override;

    // The per-user runtime directory ($XDG_RUNTIME_DIR/mirel), else <temporary folder>/mirel-<uid>/mirel.
    static QString defaultDirectory();

    // True when this process is the first copy: it then listens for activation requests.
    // False when another copy runs: it has been asked to activate, with `link` when given (and
    // this copy should exit). A link that does not fit the message (too long, a line break) is
    // left out, so the other copy still comes to the front.
    // Also false when the lock cannot be taken at all (an unusable directory, a full disk), when
    // the directory or a folder above it is not private to this user (another user's, writable
    // by others, a link), and when the socket is served by another user: then `failure()` says
    // why and no other copy was asked anything. Missing folders are made 0700.
    bool claim(const std::optional<QString> &link = std::nullopt);
    const std::optional<QString> &failure() const { return m_failure; }

    QString lockPath() const;
    QString socketPath() const;

    // The bytes a second copy sends for `link`.
    static QByteArray activationMessage(const std::optional<QString> &link);

signals:
    // A second copy asked to show the main window; `link` is the link it passed on, unchecked
    // beyond the message rules (classify it before use).
    void activationRequested(const std::optional<QString> &link);

private:
    std::optional<QString> m_failure;
    void onConnection();
    QString m_directory;
    std::chrono::milliseconds m_readTimeout;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

} // namespace mirel::host
