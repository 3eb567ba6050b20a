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

// Checks record reading in two ways: inside this process, one test run per fixture row, and from
// outside, by starting the wire tool and judging its exit code and its two output streams. The
// tool gets a record name as argument and the JSON on standard input. Each run must finish before
// its output is read or the next one starts.
class TestWireRecords : public QObject {
    Q_OBJECT
private slots:
    void fixtures_data();
    void fixtures();
    void toolReadsAndReportsErrors();
    void meetingDebugLinesOnlyWhenAsked_data();
    void meetingDebugLinesOnlyWhenAsked();
};

void TestWireRecords::fixtures_data() {
    // The macro expands to a string literal, which the compiler joins with the text after it.
    test::addFixtureRows(QStringLiteral(MIREL_TEST_DATA_DIR "/wire/fixtures"));
}

void TestWireRecords::fixtures() { test::runFixtureRow(); }

void TestWireRecords::toolReadsAndReportsErrors() {
    const QString tool = QStringLiteral(MIREL_WIRE_TOOL);
    QProcess p;
    p.start(tool, {u"types"_qs});
    // Also false when the program cannot be started, so a wrong tool path fails here and not at
    // the exit code.
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    const QStringList names = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // The tool must list the same names in the same order as the registry linked into this test.
    QCOMPARE(names, wire::RecordRegistry::instance().names());

    p.start(tool, {u"read"_qs, u"AppToken"_qs, u"-"_qs});
    p.write(R"({"access_token": "a", "user_id": "u"})");
    // Ends the tool's standard input. A tool that reads up to the end of its input would otherwise
    // wait until the timeout.
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    // Parsing and dumping again removes any layout from the tool's output but keeps the key order,
    // which is compared along with the nulls for absent fields.
    const Json out = wire::parseJson(p.readAllStandardOutput());
    QCOMPARE(QString::fromStdString(out.dump()),
             uR"({"access_token":"a","refresh_token":null,"token_type":null,"access_token_expires_at":null,)"
             uR"("refresh_token_expires_at":null,"user_id":"u","default_bot_name":null})"_qs);

    p.start(tool, {u"read"_qs, u"LinkedAccountsResponse"_qs, u"-"_qs});
    // The first element is valid and the second is not, so the expected path carries index 1, and
    // empty standard output shows that nothing was written for the good one.
    p.write(R"({"google": [{"id": "g"}, {"id": 7}]})");
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(p.readAllStandardOutput().isEmpty());
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()).trimmed(), u"$.google[1].id: expected text, found integer"_qs);
}

void TestWireRecords::meetingDebugLinesOnlyWhenAsked_data() {
    QTest::addColumn<QString>("rules");
    QTest::addColumn<bool>("printed");
    QTest::newRow("default") << QString() << false;
    QTest::newRow("all debug on") << u"*.debug=true"_qs << true;
    QTest::newRow("category on") << u"mirel.wire.meeting.debug=true"_qs << true;
}

// A list of meetings is read record by record; the per-meeting lines must not reach standard error
// unless their category is switched on.
void TestWireRecords::meetingDebugLinesOnlyWhenAsked() {
    QFETCH(QString, rules);
    QFETCH(bool, printed);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Drops a value inherited from the developer's shell, which could otherwise switch the lines
    // on in the default row.
    env.remove(u"QT_LOGGING_RULES"_qs);
    if (!rules.isEmpty()) env.insert(u"QT_LOGGING_RULES"_qs, rules);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MIREL_WIRE_TOOL), {u"read"_qs, u"CalendarMeetingDo"_qs, u"-"_qs});
    p.write(R"({"id": "m-1", "title": "Weekly", "meeting_type": "voice_note"})");
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(10000));
    // A failed read would print no meeting line either, so success is checked before the absence
    // of the line means anything.
    QCOMPARE(p.exitCode(), 0);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(err.contains(u"Meeting m-1"_qs), printed);
}

QTEST_GUILESS_MAIN(TestWireRecords)
#include "test_wire_records.moc"
