// The rig every recording test stands on: its stores survive a reopen, its REST client reaches
// the fake's health route, and its context points at the temporary folders.
#include "recording/recording_rig.h"
#include "support/await_task.h"

#include <QtTest>

using namespace mirel;

class TestRecordingRig : public QObject {
    Q_OBJECT
private slots:
    void contextPointsAtTheRig()
    {
        test::RecordingRig rig;
        QVERIFY(rig.context.documentsPath(QStringLiteral("audio_raw")).startsWith(rig.dir.path()));
        QCOMPARE(rig.context.rest->tokens().token()->accessToken.value_or(QString()), rig.accessToken());
        QCOMPARE(rig.context.rest->configuration().socketRoot.port(), rig.service.socketUrl().port());
    }

    void storesSurviveAReopen()
    {
        test::RecordingRig rig;
        rig.stores.sessionMetadata().saveSession(
            SessionMetadata(QStringLiteral("abc123"), QStringLiteral("Standup"), rig.clock.now(), 0, false, false));
        rig.reopenStores();
        const auto back = rig.stores.sessionMetadata().getSession(QStringLiteral("abc123"));
        QVERIFY(back);
        QCOMPARE(back->title, QStringLiteral("Standup"));
    }

    void onlineCheckReachesTheFake()
    {
        test::RecordingRig rig;
        QVERIFY(test::await(rig.context.connectivity->checkOnline()));
        rig.connectivity.setOffline();
        QVERIFY(!test::await(rig.context.connectivity->checkOnline()));
    }
};

QTEST_GUILESS_MAIN(TestRecordingRig)
#include "test_recording_rig.moc"
