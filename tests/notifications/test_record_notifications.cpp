// mirel-record record --notifications as a process on the private session bus: the recorder's
// status notification is posted, replaced on pause and withdrawn at the end; with no notification
// server the recording still ends acknowledged and the failures go to standard error.
#include "recording/record_process.h"
#include "support/fake_notification_server.h"

#include <QtTest>

using namespace mirel;

class TestRecordNotifications : public QObject {
    Q_OBJECT
private slots:
    void recordPostsTheStatus_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("server") << true;
        QTest::newRow("no server") << false;
    }

    void recordPostsTheStatus()
    {
        QFETCH(bool, server);
        test::FakeNotificationServer notifications(server);
        test::RecordWorld world;
        const QString file = world.dir.filePath(QStringLiteral("talk.wav"));
        test::writeWav(file, test::recognisablePcm(882000));
        test::RecordProcess tool(world, {"record", "--input", "wav:" + file, "--pace", "20", "--notifications"});
        QVERIFY2(tool.waitForEvent(QStringLiteral("chunk"), 30000), qPrintable(tool.describe()));
        tool.writeLine("pause");
        QVERIFY2(tool.waitForEvent(QStringLiteral("paused"), 30000), qPrintable(tool.describe()));
        tool.writeLine("stop Standup");
        QVERIFY(tool.waitForExit(150000));
        QVERIFY2(tool.exitCode() == 0, qPrintable(tool.describe()));
        if (server) {
            QTRY_COMPARE(notifications.notices.size(), 2);
            QCOMPARE(notifications.notices[0].summary, "Recording in progress");
            QCOMPARE(notifications.notices[1].summary, "Recording paused");
            QCOMPARE(notifications.notices[1].replaces, notifications.notices[0].id);
            QTRY_COMPARE(notifications.closeRequests, QList<uint>{notifications.notices[0].id});
        } else {
            QVERIFY2(tool.standardError().contains("Notification post failed"), qPrintable(tool.describe()));
        }
    }
};

QTEST_MAIN(TestRecordNotifications)
#include "test_record_notifications.moc"
