/*
 * Turns JSON fixture files into QTest rows and checks one row at a time against its registered
 * wire record. addFixtureRows() flattens a case into five text columns; runFixtureRow() fetches
 * them by the same names, so the rows must be added in the test's data function first. An empty
 * column means the case does not give that expectation. The input is read through the registry
 * entry, then checked for the path of its failure or for its output and text form.
 */
#include "support/wire_fixtures.h"

#include "ground/wire/reader.h"
#include "ground/wire/record_registry.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace mirel::test {

namespace {

QString dumped(const Json& j) { return QString::fromStdString(j.dump(2)); }

// "input" and "output" stay JSON text even when they are strings, so that parseJson() can read
// them again: abc is kept with its quotes. Other strings come bare, as error paths and row names
// need.
QString field(const Json& c, const char* key) {
    const auto it = c.find(key);
    if (it == c.end()) return QString();
    return it->is_string() && std::string(key) != "output" && std::string(key) != "input"
               ? QString::fromStdString(it->get<std::string>())
               : dumped(*it);
}

}  // namespace

void addFixtureRows(const QString& folder) {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("text");

    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    // Without this a mistyped folder would add no rows at all.
    QVERIFY2(!files.isEmpty(), qPrintable(QStringLiteral("no fixture files in ") + folder));
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(name));
        const Json cases = wire::parseJson(f.readAll());
        QVERIFY2(cases.is_array(), qPrintable(name + QStringLiteral(": expected an array of cases")));
        for (const Json& c : cases) {
            const QString row = name + QStringLiteral(": ") + field(c, "name");
            QTest::newRow(qPrintable(row)) << field(c, "record") << field(c, "input") << field(c, "output")
                                           << field(c, "error") << field(c, "text");
        }
    }
}

void runFixtureRow() {
    QFETCH(QString, record);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, error);
    QFETCH(QString, text);

    const auto* entry = wire::RecordRegistry::instance().find(record);
    QVERIFY2(entry, qPrintable(QStringLiteral("record not registered: ") + record));
    // Otherwise such a case would pass merely because its input can be read.
    QVERIFY2(!output.isEmpty() || !error.isEmpty() || !text.isEmpty(), "case checks nothing");
    const Json in = wire::parseJson(input.toUtf8());

    // An expected error ends the row here; output or text given beside it is not compared.
    if (!error.isEmpty()) {
        wire::WireError failure("", "");
        const auto back = wire::tryRead([&] { return entry->readBack(in); }, &failure);
        QVERIFY2(!back, qPrintable(QStringLiteral("read succeeded: ") + (back ? dumped(*back) : QString())));
        QCOMPARE(QString::fromStdString(failure.path()), error);
        return;
    }
    wire::WireError failure("", "");
    const auto back = wire::tryRead([&] { return entry->readBack(in); }, &failure);
    QVERIFY2(back, qPrintable(failure.toText()));
    if (!output.isEmpty()) {
        const Json expected = wire::parseJson(output.toUtf8());
        // Compared as text so that key order counts and a failure shows both forms.
        QCOMPARE(dumped(*back), dumped(expected));
    }
    // Checked in addition to any output, and made from the parsed input rather than from the
    // record read back.
    if (!text.isEmpty()) {
        QVERIFY2(entry->textForm, "record has no text form");
        QCOMPARE(entry->textForm(in), text);
    }
}

}  // namespace mirel::test
