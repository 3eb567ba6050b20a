// The fixture cases of tests/wire/fixtures/*.json (see support/wire_fixtures.h), and mirel-wire
// run as a program.
#include "ground/wire/reader.h"
#include "ground/wire/record_registry.h"
#include "support/wire_fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace mirel;

class TestWireRecords : public QObject {
    Q_OBJECT
private slots:
    void fixtures_data();
    void fixtures();
    void toolReadsAndReportsErrors();
};

void TestWireRecords::fixtures_data() {
    test::addFixtureRows(QStringLiteral(MIREL_TEST_DATA_DIR "/wire/fixtures"));
}

void TestWireRecords::fixtures() { test::runFixtureRow(); }

void TestWireRecords::toolReadsAndReportsErrors() {
    const QString tool = QStringLiteral(MIREL_WIRE_TOOL);
    QProcess p;
    p.start(tool, {u"types"_qs});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    const QStringList names = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(names, wire::RecordRegistry::instance().names());

    p.start(tool, {u"read"_qs, u"AppToken"_qs, u"-"_qs});
    p.write(R"({"access_token": "a", "user_id": "u"})");
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    const Json out = wire::parseJson(p.readAllStandardOutput());
    QCOMPARE(QString::fromStdString(out.dump()),
             uR"({"access_token":"a","refresh_token":null,"token_type":null,"access_token_expires_at":null,)"
             uR"("refresh_token_expires_at":null,"user_id":"u","default_bot_name":null})"_qs);

    p.start(tool, {u"read"_qs, u"LinkedAccountsResponse"_qs, u"-"_qs});
    p.write(R"({"google": [{"id": "g"}, {"id": 7}]})");
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(p.readAllStandardOutput().isEmpty());
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()).trimmed(), u"$.google[1].id: expected text, found integer"_qs);
}

QTEST_GUILESS_MAIN(TestWireRecords)
#include "test_wire_records.moc"
