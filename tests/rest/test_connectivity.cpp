// Whether the computer is offline: the first reported connection kind decides.
#include "ground/connectivity/connectivity.h"

#include <QSignalSpy>
#include <QtTest>

using namespace mirel;
// Feeds lists of connection kinds to a FakeConnectivity and reads the verdict from a
// NetworkObserver built on it. The metatype declared here lets such a list travel as a test-data
// column. The second test flips the state under a living observer, whose answer must follow at
// once although its signal stays quiet.
Q_DECLARE_METATYPE(QList<mirel::ConnectionKind>)

class ConnectivityTest : public QObject {
    Q_OBJECT
private slots:
    void isOffline_data()
    {
        QTest::addColumn<QList<ConnectionKind>>("kinds");
        QTest::addColumn<bool>("offline");
        QTest::newRow("wifi and ethernet down") << QList<ConnectionKind>{ConnectionKind::none} << true;
        QTest::newRow("wifi") << QList<ConnectionKind>{ConnectionKind::wifi} << false;
        QTest::newRow("ethernet first, none after") << QList<ConnectionKind>{ConnectionKind::ethernet, ConnectionKind::none} << false;
        // Mirrors the row above: there the leading ethernet outweighs a later none, here the
        // leading none outweighs a later wifi.
        QTest::newRow("none first") << QList<ConnectionKind>{ConnectionKind::none, ConnectionKind::wifi} << true;
        QTest::newRow("nothing known counts as connected") << QList<ConnectionKind>{} << false;
    }
    void isOffline()
    {
        QFETCH(QList<ConnectionKind>, kinds);
        QFETCH(bool, offline);
        FakeConnectivity check(kinds);
        NetworkObserver observer(check);
        QCOMPARE(observer.isOffline(), offline);
    }

    void streamStaysSilent()
    {
        FakeConnectivity check;
        NetworkObserver observer(check);
        QSignalSpy spy(&observer, &NetworkObserver::statusChanged);
        check.setOffline();
        QVERIFY(observer.isOffline());
        check.setOnline();
        QVERIFY(!observer.isOffline());
        // Gives a late or queued signal 20 ms to arrive before the count is taken.
        QTest::qWait(20);
        QCOMPARE(spy.count(), 0);
    }
};

QTEST_GUILESS_MAIN(ConnectivityTest)
#include "test_connectivity.moc"
