// The single-instance guard: its message rules over a real socket, and the real Mirel binary
// launched twice (a second launch activates the first and exits 0, passing its link on unprinted;
// a crashed copy's lock does not block the next start).
#include "host/single_instance.h"

#include <QLocalServer>
#include <QLockFile>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using mirel::host::SingleInstanceGuard;
using namespace std::chrono_literals;

namespace {

// A raw client, so a test can leave the connection open or send what Mirel never would.
class RawClient {
public:
    explicit RawClient(const QString &path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = path.toLocal8Bit();
        memcpy(address.sun_path, bytes.constData(), qMin<size_t>(bytes.size(), sizeof(address.sun_path) - 1));
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    }
    ~RawClient() { ::close(m_fd); }
    bool connected() const { return m_connected; }
    bool send(const QByteArray &bytes) { return ::send(m_fd, bytes.constData(), bytes.size(), MSG_NOSIGNAL) == bytes.size(); }
    void finish() { ::shutdown(m_fd, SHUT_WR); }
    // True once the listener has closed its end.
    bool closedByPeer()
    {
        char byte;
        const ssize_t n = ::recv(m_fd, &byte, 1, MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

const QByteArray kLongLink = "mirelapp://x/" + QByteArray(2048 - 13, 'a'); // 2 KiB exactly

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // One first copy shared by the rows of linksReachTheFirstCopyUnprinted.
    QTemporaryDir m_linkDir;
    std::unique_ptr<QProcess> m_linkFirst;
    QByteArray m_linkFirstOut;

    std::unique_ptr<QProcess> launch(const QString &dir, const QStringList &arguments = {})
    {
        auto p = std::make_unique<QProcess>();
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("MIREL_INSTANCE_DIR", dir);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_QUICK_BACKEND", "software");
        env.insert("XDG_RUNTIME_DIR", dir);
        env.insert("HOME", dir);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(qEnvironmentVariable("MIREL_BINARY"), arguments);
        return p;
    }
    std::unique_ptr<QProcess> launch() { return launch(m_dir.path()); }
    static bool waitForOutput(QProcess &p, const QByteArray &text, QByteArray *seen, int ms = 10000,
                              qsizetype from = 0)
    {
        return QTest::qWaitFor([&] {
            *seen += p.readAll();
            return seen->indexOf(text, from) >= 0;
        }, ms);
    }

private slots:
    void cleanupTestCase()
    {
        if (m_linkFirst) {
            m_linkFirst->terminate();
            m_linkFirst->waitForFinished(3000);
        }
    }

    // What the listener makes of each message: an activation (with or without a link) or nothing.
    void protocol_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("senderCloses");
        QTest::addColumn<int>("readTimeoutMs");
        QTest::addColumn<bool>("activates");
        QTest::addColumn<QString>("link"); // null: none

        const QString none;
        QTest::newRow("plain activate") << QByteArray("activate\n") << true << 10000 << true << none;
        QTest::newRow("activate and link")
            << QByteArray("activate\nmirelapp://meeting/42\n") << true << 10000 << true << "mirelapp://meeting/42";
        QTest::newRow("link of 2 KiB") << "activate\n" + kLongLink + "\n" << true << 10000 << true
                                       << QString::fromLatin1(kLongLink);
        QTest::newRow("UTF-8 link") << QByteArray("activate\nmirelapp://x/caf\xc3\xa9\n") << true << 10000 << true
                                    << QStringLiteral("mirelapp://x/caf\u00e9");
        // Dropped as soon as they cannot be valid, without waiting for the sender to close.
        QTest::newRow("oversize link") << "activate\n" + kLongLink + "a\n" << false << 10000 << false << none;
        QTest::newRow("two links") << QByteArray("activate\nmirelapp://a\nmirelapp://b\n") << false << 10000
                                   << false << none;
        QTest::newRow("bytes after the link") << QByteArray("activate\nmirelapp://a\nx") << false << 10000 << false
                                              << none;
        QTest::newRow("wrong first line") << QByteArray("show\nmirelapp://a\n") << false << 10000 << false << none;
        QTest::newRow("garbage") << QByteArray("\x00\x01\xff GET / HTTP/1.1\r\n", 21) << false << 10000 << false
                                 << none;
        // Judged when the sender closes.
        QTest::newRow("first line cut short") << QByteArray("activate") << true << 10000 << false << none;
        QTest::newRow("link without its newline") << QByteArray("activate\nmirelapp://a") << true << 10000 << false
                                                  << none;
        QTest::newRow("empty link line") << QByteArray("activate\n\n") << true << 10000 << false << none;
        QTest::newRow("link not UTF-8") << QByteArray("activate\nmirelapp://\xff\xfe\n") << true << 10000 << false
                                        << none;
        QTest::newRow("nothing sent") << QByteArray() << true << 10000 << false << none;
        // A sender that never closes is dropped after the read timeout.
        QTest::newRow("never closed") << QByteArray("activate\nmirelapp://a\n") << false << 200 << false << none;
    }

    void protocol()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, senderCloses);
        QFETCH(int, readTimeoutMs);
        QFETCH(bool, activates);
        QFETCH(QString, link);

        QTemporaryDir dir;
        SingleInstanceGuard guard(dir.path(), nullptr, std::chrono::milliseconds(readTimeoutMs));
        QVERIFY(guard.claim());
        QList<std::optional<QString>> requests;
        connect(&guard, &SingleInstanceGuard::activationRequested, this,
                [&](const std::optional<QString> &l) { requests << l; });

        RawClient client(guard.socketPath());
        QVERIFY(client.connected());
        QVERIFY(client.send(message));
        if (senderCloses)
            client.finish();
        // The listener closes its end in every case: after the message or on refusing it.
        QVERIFY(QTest::qWaitFor([&] { return client.closedByPeer(); }, 5000));
        QCoreApplication::processEvents();

        if (!activates) {
            QCOMPARE(requests.size(), 0);
            return;
        }
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].has_value(), !link.isNull());
        if (!link.isNull())
            QCOMPARE(*requests[0], link);
    }

    // A second copy leaves out a link that the message cannot carry, so the first still shows itself.
    void messageFromSecondCopy_data()
    {
        QTest::addColumn<QString>("link"); // null: none
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("no link") << QString() << QByteArray("activate\n");
        QTest::newRow("link") << "mirelapp://a" << QByteArray("activate\nmirelapp://a\n");
        QTest::newRow("2 KiB link") << QString::fromLatin1(kLongLink) << "activate\n" + kLongLink + "\n";
        QTest::newRow("longer link") << QString::fromLatin1(kLongLink + "a") << QByteArray("activate\n");
        QTest::newRow("line break") << "mirelapp://a\nmirelapp://b" << QByteArray("activate\n");
        QTest::newRow("empty") << "" << QByteArray("activate\n");
    }

    void messageFromSecondCopy()
    {
        QFETCH(QString, link);
        QFETCH(QByteArray, message);
        QCOMPARE(SingleInstanceGuard::activationMessage(link.isNull() ? std::nullopt : std::optional(link)), message);
    }

    // A lock that cannot be made at all (its folder lies under a plain file) is no other copy:
    // the guard says why, and the binary prints it and exits 1 without building anything.
    void unusableLockFolderFails()
    {
        QTemporaryDir dir;
        QFile plain(dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString folder = dir.filePath(QStringLiteral("plain/instance"));
        SingleInstanceGuard guard(folder);
        QVERIFY(!guard.claim());
        QVERIFY(guard.failure());
        QVERIFY2(guard.failure()->contains(QStringLiteral("instance.lock")), qPrintable(*guard.failure()));

        auto p = launch(folder);
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(p->exitCode(), 1);
        const QByteArray out = p->readAll();
        QVERIFY2(out.contains("single-instance lock failed"), out.constData());
        QVERIFY2(!out.contains("another copy"), out.constData());
        QVERIFY2(!out.contains("MeetingDetectedPanel initialized"), out.constData());
    }

    void secondLaunchActivatesFirstAndExits()
    {
        auto first = launch();
        QByteArray out1;
        QVERIFY2(waitForOutput(*first, "MeetingDetectedPanel initialized", &out1), out1.constData());

        auto second = launch();
        QVERIFY(second->waitForFinished(5000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        const QByteArray out2 = second->readAll();
        QVERIFY2(!out2.contains("MeetingDetectedPanel initialized"), out2.constData()); // built nothing

        QVERIFY2(waitForOutput(*first, "asked to show the main window", &out1), out1.constData());
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY2(!out1.contains("QML warning"), out1.constData());
        first->terminate();
        first->waitForFinished(3000);
    }

    // A second launch with a link: it exits 0 and the first shows itself and takes the link. The
    // sign-in code and a refused link appear in neither process's output. The first copy itself was
    // launched with a sign-in link, which it does not print either.
    void linksReachTheFirstCopyUnprinted_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QByteArray>("firstSays");
        QTest::addColumn<QByteArray>("neverPrinted");
        QTest::newRow("app link") << "mirelapp://meeting/42" << QByteArray("passed a link to the main engine")
                                  << QByteArray();
        QTest::newRow("sign-in return") << "mirel://oauth-callback?code=SECRET-ONE-TIME-123&state=s"
                                        << QByteArray("passed a sign-in callback to the main engine")
                                        << QByteArray("SECRET-ONE-TIME-123");
        QTest::newRow("refused link") << "file:///tmp/REFUSED-LINK-MARK-88"
                                      << QByteArray("refused a link of an unknown kind")
                                      << QByteArray("REFUSED-LINK-MARK-88");
    }

    void linksReachTheFirstCopyUnprinted()
    {
        QFETCH(QString, link);
        QFETCH(QByteArray, firstSays);
        QFETCH(QByteArray, neverPrinted);

        if (!m_linkFirst) {
            m_linkFirst = launch(m_linkDir.path(), {"mirel://oauth-callback?code=SECRET-LAUNCH-456"});
            QVERIFY2(waitForOutput(*m_linkFirst, "launched with a sign-in callback", &m_linkFirstOut),
                     m_linkFirstOut.constData());
        }
        const qsizetype from = m_linkFirstOut.size();

        auto second = launch(m_linkDir.path(), {link});
        QVERIFY(second->waitForFinished(5000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        const QByteArray out2 = second->readAll();

        QVERIFY2(waitForOutput(*m_linkFirst, firstSays, &m_linkFirstOut, 10000, from), m_linkFirstOut.constData());
        QVERIFY(m_linkFirstOut.indexOf("asked to show the main window", from) >= 0);
        QCOMPARE(m_linkFirst->state(), QProcess::Running);
        for (const QByteArray &out : {m_linkFirstOut, out2}) {
            QVERIFY2(!out.contains("SECRET-LAUNCH-456"), out.constData());
            if (!neverPrinted.isEmpty())
                QVERIFY2(!out.contains(neverPrinted), out.constData());
        }
    }

    // The guard's folder must be this user's alone: a folder (or one above it) that another user
    // owns or can write, or a link, is refused before any lock or socket is touched.
    void foldersOthersCouldUseAreRefused_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("problem");
        QTest::newRow("another user's folder") << "owned" << "belongs to another user";
        QTest::newRow("writable by others") << "open" << "can be written by other users";
        QTest::newRow("a link to a private folder") << "link" << "is a link";
        QTest::newRow("under another user's folder") << "parent owned" << "belongs to another user";
        QTest::newRow("under a folder all can write") << "parent open" << "can be written by other users";
    }
    void foldersOthersCouldUseAreRefused()
    {
        QFETCH(QString, setup);
        QFETCH(QString, problem);
        if (setup.contains("owned") && ::getuid() != 0)
            QSKIP("giving a folder to another user needs the superuser");
        QTemporaryDir root;
        const QString parent = root.filePath("parent");
        const QString folder = parent + "/mirel";
        QVERIFY(QDir().mkpath(folder));
        const QByteArray p = QFile::encodeName(parent), f = QFile::encodeName(folder);
        if (setup == "owned")
            QCOMPARE(::chown(f.constData(), 65534, 65534), 0);
        else if (setup == "open")
            QCOMPARE(::chmod(f.constData(), 0777), 0);
        else if (setup == "parent owned")
            QCOMPARE(::chown(p.constData(), 65534, 65534), 0);
        else if (setup == "parent open")
            QCOMPARE(::chmod(p.constData(), 0777), 0);
        QString used = folder;
        if (setup == "link") {
            used = root.filePath("link");
            QVERIFY(QFile::link(folder, used));
        }
        SingleInstanceGuard guard(used);
        QVERIFY(!guard.claim(QStringLiteral("mirel://oauth-callback?code=c0de&state=s")));
        QVERIFY(guard.failure());
        QVERIFY2(guard.failure()->contains(problem), qPrintable(*guard.failure()));
        QVERIFY(!QFile::exists(used + "/instance.lock"));
        QVERIFY(!QFile::exists(used + "/instance.sock"));
    }

    // Without XDG_RUNTIME_DIR the folder is made under the temporary folder, private (0700 all the
    // way down); one that another user made there first, holding the lock and listening on the
    // socket, gets no sign-in return: the launch refuses with a clear message and exits 1.
    void temporaryFolderFallbackIsPrivate()
    {
        if (::getuid() != 0)
            QSKIP("giving a folder to another user needs the superuser");
        QTemporaryDir tmp;
        const QString base = tmp.filePath("mirel-" + QString::number(::getuid()));
        {
            const QByteArray savedTmp = qgetenv("TMPDIR"), savedRuntime = qgetenv("XDG_RUNTIME_DIR");
            qputenv("TMPDIR", QFile::encodeName(tmp.path()));
            qunsetenv("XDG_RUNTIME_DIR");
            const QString dir = SingleInstanceGuard::defaultDirectory();
            qputenv("TMPDIR", savedTmp);
            qputenv("XDG_RUNTIME_DIR", savedRuntime);
            QCOMPARE(dir, base + "/mirel");
            SingleInstanceGuard guard(dir);
            QVERIFY2(guard.claim(), qPrintable(guard.failure().value_or(QString())));
            for (const QString &made : {base, dir}) {
                struct stat st {};
                QCOMPARE(::stat(QFile::encodeName(made).constData(), &st), 0);
                QCOMPARE(int(st.st_mode & 0777), 0700);
            }
        }
        QVERIFY(QDir(base).removeRecursively());

        // Another user was first: their folder, their lock, their listener.
        QVERIFY(QDir().mkpath(base + "/mirel"));
        QLockFile theirLock(base + "/mirel/instance.lock");
        QVERIFY(theirLock.tryLock(0));
        QLocalServer theirs;
        QVERIFY(theirs.listen(base + "/mirel/instance.sock"));
        QCOMPARE(::chown(QFile::encodeName(base).constData(), 65534, 65534), 0);

        auto p = std::make_unique<QProcess>();
        auto env = QProcessEnvironment::systemEnvironment();
        env.remove("XDG_RUNTIME_DIR");
        env.remove("MIREL_INSTANCE_DIR");
        env.insert("TMPDIR", tmp.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", tmp.path());
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(qEnvironmentVariable("MIREL_BINARY"), {"mirel://oauth-callback?code=c0de-S3CRET&state=s"});
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(p->exitCode(), 1);
        const QByteArray out = p->readAll();
        QVERIFY2(out.contains("belongs to another user"), out.constData());
        QVERIFY2(!out.contains("c0de-S3CRET"), out.constData());
        QTest::qWait(100);
        QVERIFY(!theirs.hasPendingConnections());
    }

    void staleLockDoesNotBlockTheNextStart()
    {
        auto crashed = launch();
        QByteArray out;
        QVERIFY(waitForOutput(*crashed, "MeetingDetectedPanel initialized", &out));
        ::kill(pid_t(crashed->processId()), SIGKILL);
        QVERIFY(crashed->waitForFinished(3000));
        QVERIFY(QFile::exists(m_dir.filePath("instance.lock")));

        auto next = launch();
        QByteArray out2;
        QVERIFY2(waitForOutput(*next, "MeetingDetectedPanel initialized", &out2), out2.constData());
        QCOMPARE(next->state(), QProcess::Running);
        next->terminate();
        next->waitForFinished(3000);
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "test_single_instance.moc"
