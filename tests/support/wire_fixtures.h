#pragma once
// Data-driven fixture cases for wire records, read from a folder of JSON files. Each file holds an
// array of cases:
//   {"name": "...", "record": "<registered record>", "input": {...},
//    "output": {...}           the record written back, key order included
//    "error": "$.path"         the read fails at this JSON path
//    "text": "..."}            the record's text form (value classes)
// Every file in the folder is picked up; adding a file needs no change here.

#include "ground/wire/json.h"

#include <QString>

namespace mirel::test {

// Adds one QTest row per case of every *.json file in `folder` (columns: record, input, output,
// error, text as QString holding JSON text, empty when not given).
void addFixtureRows(const QString& folder);

// Runs the current row; reports with QVERIFY/QCOMPARE-style failures.
void runFixtureRow();

}  // namespace mirel::test
