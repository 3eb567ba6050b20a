// Sleep and wake from logind's PrepareForSleep on a private message bus: a connection that owns
// "org.freedesktop.login1" sends the signal as logind does; the same signal from a connection that
// does not own the name is not taken.
#include "host/sleep_watcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>

using namespace mirel::host;

class LogindSleepTest : public QObject {
    Q_OBJECT
    QProcess m_bus;
    // Filled by initTestCase from what the daemon prints; connections can be opened only after
    // that.
    QString m_address;
    QTemporaryDir m_dir;

    // Qt keeps connections by name, and asking again for a name in use returns the same
    // connection. Each role in a test therefore needs a name of its own to be a separate client on
    // the bus.
    QDBusConnection busConnection(const QString &name) { return QDBusConnection::connectToBus(m_address, name); }

    static void send(QDBusConnection &from, bool sleeping)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        // The one argument is true just before the machine sleeps and false after it has woken.
        signal << sleeping;
        QVERIFY(from.send(signal));
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the test functions too, so none of them runs without a bus.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QSKIP("dbus-daemon is not installed");
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // The daemon makes its socket inside the temporary folder, which keeps this bus apart from
        // the real ones. The own="*" rule lets a plain test connection take the name
        // org.freedesktop.login1.
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:dir=" + m_dir.path().toUtf8() + "</listen>\n"
                     "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        // With --nofork the daemon stays this QProcess's own child, so cleanupTestCase can end it
        // by its process id. With --print-address the socket it chose can be read from its output.
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                                    QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        QVERIFY(m_bus.waitForStarted(5000));
        QVERIFY(m_bus.waitForReadyRead(5000));
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());
    }
    void cleanupTestCase()
    {
        if (m_bus.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_bus.processId()), SIGTERM);
            m_bus.waitForFinished(5000);
        }
    }

    void takesTheSignalOnlyFromLogind()
    {
        QDBusConnection logind = busConnection(QStringLiteral("logind"));
        QDBusConnection impostor = busConnection(QStringLiteral("impostor"));
        QDBusConnection mine = busConnection(QStringLiteral("watcher"));
        QVERIFY(logind.isConnected() && impostor.isConnected() && mine.isConnected());
        // The name has an owner before the watcher is made, so the watcher can tell this
        // connection's signals from the impostor's.
        QVERIFY(logind.registerService(QStringLiteral("org.freedesktop.login1")));

        LogindSleepWatcher watcher(mine);
        QVERIFY(watcher.isWatching());
        QList<bool> seen;
        connect(&watcher, &SleepSource::prepareForSleep, this, [&seen](bool sleeping) { seen << sleeping; });

        // The impostor sends first. Were its signal taken, the list would hold an additional true
        // and could not settle at the expected value.
        send(impostor, true);
        send(logind, true);
        QTRY_COMPARE(seen, QList<bool>{true});
        send(impostor, false);
        send(logind, false);
        QTRY_COMPARE(seen, (QList<bool>{true, false}));
        // QTRY_COMPARE stops as soon as the list matches, so a signal arriving just after would go
        // unseen. The pause gives it time to show up.
        QTest::qWait(100);
        QCOMPARE(seen, (QList<bool>{true, false}));

        QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
        QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
        QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
    }

    void aMissingBusGivesNoWatchAndNoFailure()
    {
        LogindSleepWatcher watcher(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                                 QStringLiteral("none")));
        QVERIFY(!watcher.isWatching());
    }
};

QTEST_GUILESS_MAIN(LogindSleepTest)
#include "test_logind_sleep.moc"
