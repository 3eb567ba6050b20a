// Data-driven runner over tests/wire/fixtures/*.json: each case reads "input" as "record" through
// the record registry and expects the written JSON ("output", key order included), the failing
// JSON path ("error") and/or the text form ("text").
#include "core/wire/reader.h"
#include "core/wire/record_registry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace mirel;

Q_DECLARE_METATYPE(mirel::Json)

class TestWireRecords : public QObject {
    Q_OBJECT
private slots:
    void fixtures_data();
    void fixtures();
    void toolReadsAndReportsErrors();
};

void TestWireRecords::fixtures_data() {
    QTest::addColumn<Json>("testCase");
    const QDir dir(QStringLiteral(MIREL_TEST_DATA_DIR "/wire/fixtures"));
    const auto files = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    QVERIFY(!files.isEmpty());
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const Json cases = wire::parseJson(f.readAll());
        QVERIFY2(cases.is_array(), qPrintable(name));
        for (const Json& c : cases) {
            const QString row = QFileInfo(name).baseName() + u'/' + QString::fromStdString(c.at("name").get<std::string>());
            QTest::newRow(qPrintable(row)) << c;
        }
    }
}

void TestWireRecords::fixtures() {
    QFETCH(Json, testCase);
    const QString record = QString::fromStdString(testCase.at("record").get<std::string>());
    const auto* entry = wire::RecordRegistry::instance().find(record);
    QVERIFY2(entry, qPrintable(u"not registered: "_qs + record));
    const Json& input = testCase.at("input");

    if (testCase.contains("error")) {
        try {
            const Json back = entry->readBack(input);
            QFAIL(qPrintable(u"read succeeded: "_qs + QString::fromStdString(back.dump())));
        } catch (const wire::WireError& e) {
            QCOMPARE(QString::fromStdString(e.path()), QString::fromStdString(testCase.at("error").get<std::string>()));
        }
        return;
    }
    Json back;
    try {
        back = entry->readBack(input);
    } catch (const wire::WireError& e) {
        QFAIL(e.what());
    }
    if (testCase.contains("output"))
        QCOMPARE(QString::fromStdString(back.dump()), QString::fromStdString(testCase.at("output").dump()));
    if (testCase.contains("text")) {
        QVERIFY2(entry->textForm, "record has no text form");
        QCOMPARE(entry->textForm(input), QString::fromStdString(testCase.at("text").get<std::string>()));
    }
}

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
