// The error texts of the list loaders: fallback, " (HTTP n)" for a status above 0, ": detail"
// for a detail that is not blank, the detail taken from the answer by the detail rules.
#include "data/datasource/remote/api_support.h"

#include <QtTest>

using namespace mirel;

// Pins down how a failed request becomes one line of text for the user. Each row of
// formatted_data() gives a status and an answer, from which formatted() builds a RestCallback by
// hand and compares the formatter's whole output, so no service or network is involved.
// noDetailForNull() asks the extraction step directly.
class ErrorTextsTest : public QObject {
    Q_OBJECT
private slots:
    void formatted_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("answer"); // JSON text; a leading ' marks a plain text answer
        QTest::addColumn<QString>("expected");
        const QString f = "Failed to load recent meetings";
        QTest::newRow("detail as text") << 500 << R"({"detail":"  Internal error "})" << f + " (HTTP 500): Internal error";
        // The blank msg of the first element is passed over for the next one.
        QTest::newRow("detail array of msg") << 422
            << R"({"detail":[{"loc":["body"],"msg":" "},{"msg":"field required"}]})" << f + " (HTTP 422): field required";
        QTest::newRow("detail array without msg") << 422 << R"({"detail":[3,{"msg":"x"}]})" << f + " (HTTP 422): x";
        // Without any msg the first element itself is the detail, and 3.0 keeps its decimal.
        QTest::newRow("detail array of plain values") << 422 << R"({"detail":[3.0,"a"]})" << f + " (HTTP 422): 3.0";
        // Nothing to pick from, so the whole answer is printed, with keys unquoted.
        QTest::newRow("empty detail array") << 400 << R"({"detail":[]})" << f + " (HTTP 400): {detail: []}";
        QTest::newRow("null detail, then message") << 400 << R"({"detail":null,"message":"Bad"})" << f + " (HTTP 400): Bad";
        // A message that is not text is not used alone; the whole answer is printed. A blank text,
        // as in the next row, yields no detail at all.
        QTest::newRow("message as number") << 400 << R"({"message":5.0})" << f + " (HTTP 400): {message: 5.0}";
        QTest::newRow("blank message") << 400 << R"({"message":"   "})" << f + " (HTTP 400)";
        QTest::newRow("error key") << 409 << R"({"error":"Conflict"})" << f + " (HTTP 409): Conflict";
        QTest::newRow("none of the keys") << 500 << R"({"code":7})" << f + " (HTTP 500): {code: 7}";
        QTest::newRow("nested object form") << 500 << R"({"a":{"b":[1,true,null]}})"
                                            << f + " (HTTP 500): {a: {b: [1, true, null]}}";
        QTest::newRow("no body") << 404 << "null" << f + " (HTTP 404)";
        QTest::newRow("plain text body") << 502 << "'Bad gateway" << f + " (HTTP 502): Bad gateway";
        QTest::newRow("a number") << 500 << "2.5" << f + " (HTTP 500): 2.5";
        QTest::newRow("status 0") << 0 << R"({"detail":"x"})" << f + ": x";
        // A negative status is left out just like 0.
        QTest::newRow("no answer, cache miss") << -1 << R"("No_cache_is_available")"
                                               << f + ": No_cache_is_available";
    }
    void formatted()
    {
        QFETCH(int, status);
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        RestCallback cb;
        cb.statusCode = status;
        // JSON cannot begin with an apostrophe, so the mark is unambiguous. It is cut off: 'Bad
        // gateway becomes the text Bad gateway.
        if (answer.startsWith('\'')) {
            cb.data = answer.mid(1).toStdString();
            cb.dataIsText = true;
        } else {
            cb.data = Json::parse(answer.toStdString());
        }
        QCOMPARE(_formatRestError("Failed to load recent meetings", cb), expected);
    }

    void noDetailForNull() { QCOMPARE(_extractRestDetail(Json()), std::nullopt); }
};

QTEST_GUILESS_MAIN(ErrorTextsTest)
#include "test_error_texts.moc"
