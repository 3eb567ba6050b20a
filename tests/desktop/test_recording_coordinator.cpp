// The recording coordinator: reports to the tray (and on to the host's pill), requests routed to
// the sheet, else the dashboard, else nowhere; weak slots; the pending end bound to one session.
#include "desktop_rig.h"

#include <QtTest>

using namespace mirel;
using namespace mirel::test;

namespace {

struct NotingScreen : RecorderActionsCallback {
    QStringList *log;
    QString name;
    NotingScreen(QStringList *l, QString n) : log(l), name(std::move(n)) {}
    void onRecordingPausedByCoordinator() override { *log << name + ":pause"; }
    void onRecordingResumedByCoordinator() override { *log << name + ":resume"; }
    void onRecordingEndedByCoordinator() override { *log << name + ":end"; }
};

struct SinkRig {
    QStringList reports;
    RecordingCoordinator coordinator{[this](qint64 s, bool paused, bool recording) {
        reports << QStringLiteral("%1 %2 %3").arg(s).arg(paused ? "paused" : "running").arg(recording ? "rec" : "idle");
    }};
};

} // namespace

class RecordingCoordinatorTest : public QObject {
    Q_OBJECT

private slots:
    void reportsSetTheActiveFlagAndReachTheTray()
    {
        SinkRig rig;
        QVERIFY(!rig.coordinator.isRecordingActive());
        rig.coordinator.onRecordingStarted(0);
        QVERIFY(rig.coordinator.isRecordingActive());
        rig.coordinator.onRecordingProgress(5);
        rig.coordinator.onRecordingPaused(7);
        QVERIFY(rig.coordinator.isRecordingActive());
        rig.coordinator.voiceScreenClosed(false);   // closing on a running recording keeps it
        QVERIFY(rig.coordinator.isRecordingActive());
        rig.coordinator.onRecordingEnded();
        QVERIFY(!rig.coordinator.isRecordingActive());
        QCOMPARE(rig.reports, QStringList({"0 running rec", "5 running rec", "7 paused rec", "0 running idle"}));
    }

    void requestsRouting_data()
    {
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<bool>("dashboard");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("sheet and dashboard") << true << true << QStringList({"sheet:pause", "sheet:resume", "sheet:end"});
        QTest::newRow("dashboard only") << false << true
                                        << QStringList({"dashboard:pause", "dashboard:resume", "dashboard:end"});
        QTest::newRow("neither") << false << false << QStringList();
    }
    void requestsRouting()
    {
        QFETCH(bool, sheet);
        QFETCH(bool, dashboard);
        QFETCH(QStringList, expected);
        SinkRig rig;
        QStringList log;
        auto s = std::make_shared<NotingScreen>(&log, "sheet");
        auto d = std::make_shared<NotingScreen>(&log, "dashboard");
        if (sheet)
            rig.coordinator.registerSheet(s);
        if (dashboard)
            rig.coordinator.registerDashboard(d);
        rig.coordinator.pauseRecordingFromActivity();
        rig.coordinator.resumeRecordingFromActivity();
        rig.coordinator.endRecordingFromActivity();
        QCOMPARE(log, expected);
    }

    // The slots do not keep a screen alive; a screen gone without unregistering is skipped; a
    // closing sheet empties its slot; unregistering someone else's slot does nothing.
    void slotsAreWeak()
    {
        SinkRig rig;
        QStringList log;
        auto d = std::make_shared<NotingScreen>(&log, "dashboard");
        rig.coordinator.registerDashboard(d);
        {
            auto s = std::make_shared<NotingScreen>(&log, "sheet");
            rig.coordinator.registerSheet(s);
            rig.coordinator.unregisterDashboard(s.get());
            rig.coordinator.pauseRecordingFromActivity();
        }
        QVERIFY(!rig.coordinator.hasSheet());
        rig.coordinator.pauseRecordingFromActivity();
        auto s2 = std::make_shared<NotingScreen>(&log, "sheet2");
        rig.coordinator.registerSheet(s2);
        rig.coordinator.voiceScreenClosed(true);
        rig.coordinator.endRecordingFromActivity();
        QCOMPARE(log, QStringList({"sheet:pause", "dashboard:pause", "dashboard:end"}));
        QCOMPARE(rig.reports, QStringList({"0 running idle"}));
        d.reset();
        rig.coordinator.endRecordingFromActivity();   // nobody left: dropped
        QCOMPARE(log.size(), 3);
    }

    // The pending end belongs to one session: another session's sheet does not consume it, an
    // ended report clears it, so a later recording is never ended by a stale request.
    void pendingEndIsBoundToItsSession()
    {
        SinkRig rig;
        rig.coordinator.setPendingEnd(QStringLiteral("s1"));
        QVERIFY(!rig.coordinator.consumePendingEnd(QStringLiteral("s2")));
        QVERIFY(!rig.coordinator.consumePendingEnd(std::nullopt));
        QVERIFY(rig.coordinator.consumePendingEnd(QStringLiteral("s1")));
        QVERIFY(!rig.coordinator.consumePendingEnd(QStringLiteral("s1")));

        rig.coordinator.setPendingEnd(QStringLiteral("s1"));
        rig.coordinator.onRecordingEnded();
        QVERIFY(!rig.coordinator.pendingEndSession());
        QVERIFY(!rig.coordinator.consumePendingEnd(QStringLiteral("s1")));
    }

    // Through the main engine: a sheet closing after the recording ended hides the pill and the
    // title returns to the next meeting (none here: the empty title).
    void engineInstanceDrivesThePill()
    {
        DesktopRig rig;
        rig.initialize();
        rig.coordinator().onRecordingStarted(0);
        QVERIFY(QTest::qWaitFor([&] { return rig.pill->methods().contains("show"); }, 2000));
        rig.coordinator().onRecordingProgress(4);
        rig.settle();
        QCOMPARE(rig.host.last("setTitle")->toMap()["title"], QVariant(QString::fromUtf8("\u25CF 00:04")));
        rig.coordinator().voiceScreenClosed(true);
        QVERIFY(QTest::qWaitFor([&] { return rig.pill->methods().endsWith("hide"); }, 2000));
        rig.settle();
        QCOMPARE(rig.host.last("setTitle")->toMap()["title"], QVariant(QString()));
    }

    // The recording screens reach the tray only through the engine's RecordingSurfaces, which the
    // tray service fills in when it is made: a title sent through them reaches the pill with the
    // next report. An engine without a tray service takes the reports and makes none.
    void surfacesReachTheTrayOnlyWhereOneIsMade()
    {
        DesktopRig rig;
        rig.initialize();
        RecordingSurfaces &surfaces = RecordingSurfaces::of(rig.main);
        QVERIFY(surfaces.setState && surfaces.setTitle);
        surfaces.setTitle(QStringLiteral("Standup"));
        rig.settle();
        rig.coordinator().onRecordingStarted(0);
        QVERIFY(QTest::qWaitFor([&] { return rig.pill->methods().contains("show"); }, 2000));
        QCOMPARE(rig.pill->last("pushState")->toMap()["meetingTitle"], QVariant("Standup"));

        engine::EntryTable entries;
        engine::Engine bare{"bare", "bare", entries};
        RecordingCoordinator::instance(bare).onRecordingStarted(0);
        QVERIFY(RecordingCoordinator::instance(bare).isRecordingActive());
        QVERIFY(!RecordingSurfaces::of(bare).setState && !RecordingSurfaces::of(bare).setTitle);
        QTest::qWait(30);
        QVERIFY(!bare.objects().find<DesktopTrayService>());
    }
};

QTEST_MAIN(RecordingCoordinatorTest)
#include "test_recording_coordinator.moc"
