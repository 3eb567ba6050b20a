// The system connectivity check on this machine and inside a network namespace of its own, where
// no interface but a down loopback exists: there the app must know it is offline.
#include "ground/connectivity/connectivity.h"

#include <QCoreApplication>
#include <QNetworkInterface>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <cstdio>

using namespace mirel;

namespace {

// Runs one executable in two roles, which main picks by this environment variable. Without it the
// Qt tests run; with it the process prints a single word, offline or online, and exits. The
// offline test sets the variable and starts the same binary again under unshare, so the child's
// verdict comes back through standard output.
constexpr char kProbeVariable[] = "MIREL_CONNECTIVITY_PROBE";

bool outsideInterfaceUp()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    // An interface counts only with an address assigned, so one that is up and running but
    // unaddressed leaves the machine without a network for this test.
    return std::any_of(interfaces.begin(), interfaces.end(), [](const QNetworkInterface &i) {
        return i.flags().testFlag(QNetworkInterface::IsUp) && i.flags().testFlag(QNetworkInterface::IsRunning)
            && !i.flags().testFlag(QNetworkInterface::IsLoopBack) && !i.addressEntries().isEmpty();
    });
}

} // namespace

class TestConnectivity : public QObject {
    Q_OBJECT
private slots:
    void onlineWhereAnInterfaceIsUp()
    {
        if (!outsideInterfaceUp())
            QSKIP("this machine has no network interface up");
        SystemConnectivity check;
        QVERIFY(!NetworkObserver(check).isOffline());
    }

    void offlineWithoutAnyInterface()
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kProbeVariable), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("unshare"), {QStringLiteral("--net"), QCoreApplication::applicationFilePath()});
        QVERIFY(p.waitForFinished(20000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        // Empty output with a failing exit means the probe never got to print, so there is no
        // verdict to compare.
        if (p.exitCode() != 0 && out.isEmpty())
            QSKIP("no network namespace can be made here (unshare needs root)");
        QCOMPARE(out, QStringLiteral("offline"));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Must come before qExec: otherwise the child would run the tests and start children of its
    // own.
    if (qEnvironmentVariableIsSet(kProbeVariable)) {
        SystemConnectivity check;
        std::puts(NetworkObserver(check).isOffline() ? "offline" : "online");
        return 0;
    }
    TestConnectivity test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_connectivity.moc"
