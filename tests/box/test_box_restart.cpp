// A session saved by one process that is killed (SIGKILL, no shutdown) is found by the next
// process that opens the same directory, with its millisecond time and UTC flag intact.

#include "data/datasource/local/recording_stores.h"
#include "ground/utils/iso_date_time.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using namespace mirel;

// Starts a helper process on a temporary directory, waits until it reports its save, and kills it.
// The test then opens the same directory with its own stores and looks for the sessions left
// behind. The order matters: killing before the report could hit a save that is still under way.
class TestBoxRestart : public QObject {
    Q_OBJECT

private slots:
    void killedRecorderLeavesItsSession() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        QProcess first;
        first.start(QStringLiteral(BOX_RESTART_HELPER), {dir.path()});
        QVERIFY(first.waitForStarted());
        QByteArray out;
        // Output may arrive in pieces, so it is collected until the whole marker is there.
        while (!out.contains("saved\n")) {
            QVERIFY2(first.waitForReadyRead(15000), "the helper did not report its save");
            out += first.readAllStandardOutput();
        }
        QCOMPARE(::kill(pid_t(first.processId()), SIGKILL), 0);
        QVERIFY(first.waitForFinished(15000));
        // A normal exit here would mean that the helper had shut down by itself.
        QCOMPARE(first.exitStatus(), QProcess::CrashExit);

        RecordingStores stores;
        // The upload queue takes the directory, so it is initialized before the session store.
        stores.uploadQueue().initialize(dir.path());
        auto& sessions = stores.sessionMetadata();
        sessions.initialize();
        const auto active = sessions.getActiveSession();
        QVERIFY(active);
        QCOMPARE(active->sessionId, u"65f0c0ffee0123456789abcd"_qs);
        // The milliseconds of 2025-03-05T14:30:12.345Z.
        QCOMPARE(active->createdAt.toMSecsSinceEpoch(), 1741185012345);
        QCOMPARE(active->createdAt.timeSpec(), Qt::UTC);
        QCOMPARE(active->elapsedSeconds, 61);
        QVERIFY(!active->endTime);

        const auto older = sessions.getSession(QStringLiteral("older"));
        QVERIFY(older);
        QCOMPARE(older->createdAt.timeSpec(), Qt::LocalTime);
        QCOMPARE(older->createdAt, *parseIsoDateTime(u"2025-03-05T09:15:00.007"));
    }
};

QTEST_GUILESS_MAIN(TestBoxRestart)
#include "test_box_restart.moc"
