// The record kit: checked reader (kinds, paths, aliases, tolerant values), writer key order and
// null policy, generated value classes and enum tables.
#include "ground/wire/reader.h"
#include "ground/wire/value_class.h"
#include "ground/wire/writer.h"

#include <QtTest>

using namespace mirel;
using namespace mirel::wire;

namespace {

// Exercises the wire layer through two small record types and an enum table declared here, so that
// no application record is involved. Table-driven tests feed JSON snippets to a reader and compare
// either the value read or the path carried by the WireError. Other tests write a value and
// compare the dumped text, where key order and number form show. The tests share no state, and
// each builds its own Json, which stays alive as long as the reader made from it.
enum class Shade { Light, DarkBlue };
// Each row holds the constant, its name and its wire text. The name is what enumFromName matches
// and what enumText prints after "Shade."; the wire text is what JSON carries, so DarkBlue travels
// as "dark_blue".
MIREL_ENUM_TABLE(Shade, {Shade::Light, "Light", "light"}, {Shade::DarkBlue, "DarkBlue", "dark_blue"})

struct Inner {
    bool on = false;
    MIREL_VALUE_CLASS(Inner, MIREL_FIELD(on, "on"))
    MIREL_VALUE_JSON(Inner)
};

// Mixes optional fields, plain fields with defaults, a nested record, a list, an enum and a
// secret, so one type covers the ways a generated value class treats a field. The order in the
// macro list is the order of keys in toJson and of fields in toString.
struct Sample {
    std::optional<QString> name;
    std::optional<qint64> count;
    double score = 0;
    // Defaults to true so that a test can tell a kept default from a bool that was merely zeroed.
    bool flag = true;
    Inner inner;
    QList<QString> tags;
    std::optional<Shade> shade;
    std::optional<QString> token;
    // The first macro argument names the C++ member and the second the JSON key. They differ for
    // token, which is "access_token" in JSON but "token" in toString.
    MIREL_VALUE_CLASS(Sample, MIREL_FIELD(name, "name"), MIREL_FIELD(count, "count"),
                      MIREL_FIELD(score, "score"), MIREL_FIELD(flag, "flag"), MIREL_FIELD(inner, "inner"),
                      MIREL_FIELD(tags, "tags"), MIREL_FIELD(shade, "shade"),
                      MIREL_SECRET_FIELD(token, "access_token"))
    MIREL_VALUE_JSON(Sample)
};

// Runs f and returns the path of the WireError it throws. Any other exception passes through and
// fails the test. The fallback text cannot be mistaken for a path, since the expected paths start
// with "$".
QString errorPath(const std::function<void()>& f) {
    try {
        f();
    } catch (const WireError& e) {
        return QString::fromStdString(e.path());
    }
    return QStringLiteral("<no error>");
}

}  // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name, which then runs once per row.
class TestWireKit : public QObject {
    Q_OBJECT
private slots:
    void strictKindsFailWithPath_data();
    void strictKindsFailWithPath();
    void aliasesReadSecondOnlyWhenFirstAbsentOrNull();
    void tolerantValues_data();
    void tolerantValues();
    void extendedJson_data();
    void extendedJson();
    void lenientReadsNeverFail();
    void writerKeepsOrderAndNullPolicy();
    void valueClassEqualityHashText();
    void valueClassReadsDefaultsAndTruncates();
    void enumTableLookup();
};

void TestWireKit::strictKindsFailWithPath_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("path");
    QTest::newRow("number for text") << R"({"m":[{"a":[{"title":3}]}]})" << "$.m[0].a[0].title";
    QTest::newRow("text for bool") << R"({"m":[{"a":[{"title":"x","on":"true"}]}]})" << "$.m[0].a[0].on";
    // This row has no title either, but the integer is read before the required title, so the path
    // ends in n.
    QTest::newRow("fraction for integer") << R"({"m":[{"a":[{"n":2.5}]}]})" << "$.m[0].a[0].n";
    QTest::newRow("element not object") << R"({"m":[{"a":[1]}]})" << "$.m[0].a[0]";
    QTest::newRow("list not array") << R"({"m":{}})" << "$.m";
    // The text has the right shape, but February has no 30th day, so the calendar date is checked
    // and not just the pattern.
    QTest::newRow("bad date") << R"({"m":[{"a":[{"d":"2025-02-30"}]}]})" << "$.m[0].a[0].d";
    // An explicit null counts as missing for a required field. The extra "need" key is never asked
    // for and causes no error.
    QTest::newRow("required missing") << R"({"m":[{"a":[{"title":null}]}], "need": 1})" << "$.m[0].a[0].title";
    // A key that is not a plain identifier appears in the path in brackets and quotes instead of
    // after a dot.
    QTest::newRow("odd key quoted") << R"({"m":[{"a":[{"title":"t","x-y":1}]}]})" << "$.m[0].a[0][\"x-y\"]";
}

void TestWireKit::strictKindsFailWithPath() {
    QFETCH(QString, json);
    QFETCH(QString, path);
    const Json j = parseJson(json.toUtf8());
    const QString got = errorPath([&] {
        JsonReader r(j);
        r.requiredObjects("m", [](const JsonReader& m) {
            return m.requiredObjects("a", [](const JsonReader& a) {
                // The optional reads come before the required title. With the title first, the
                // rows that leave it out would fail there and never reach the field they are
                // about.
                a.optBool("on");
                a.optInt("n");
                a.optDate("d");
                a.optText("x-y");
                return a.requiredText("title");
            });
        });
    });
    QCOMPARE(got, path);
}

void TestWireKit::aliasesReadSecondOnlyWhenFirstAbsentOrNull() {
    const Json j = parseJson(R"({"_id": null, "id": "b", "x": "first", "y": "second"})");
    JsonReader r(j);
    // "_id" is present but null, so the reader moves on to "id".
    QCOMPARE(r.optText({"_id", "id"}), std::optional<QString>(u"b"_qs));
    // Both keys hold text, and the order of the list decides, not the order in the JSON.
    QCOMPARE(r.optText({"x", "y"}), std::optional<QString>(u"first"_qs));
    QCOMPARE(r.optText({"none", "missing"}), std::nullopt);
    // An alias of the wrong kind fails at the key that held it.
    const Json bad = parseJson(R"({"id": 5})");
    QCOMPARE(errorPath([&] { JsonReader(bad).optText({"_id", "id"}); }), u"$.id"_qs);
}

void TestWireKit::tolerantValues_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("looseBool");  // "true", "false" or "absent"
    QTest::addColumn<QString>("textForm");
    QTest::newRow("bool") << "true" << "true" << "true";
    QTest::newRow("zero") << "0" << "false" << "0";
    QTest::newRow("float") << "2.0" << "true" << "2.0";
    // The bool reading ignores case and surrounding spaces, while the text form keeps both as they
    // came.
    QTest::newRow("text TRUE") << "\" TRUE \"" << "true" << " TRUE ";
    QTest::newRow("text 0") << "\"0\"" << "false" << "0";
    QTest::newRow("text yes") << "\"yes\"" << "absent" << "yes";
    // Text inside a list is shown without quotes, so the text "a" and the null read alike as bare
    // words.
    QTest::newRow("list") << "[1, \"a\", null]" << "absent" << "[1, a, null]";
    QTest::newRow("object") << R"({"code": 7, "x": {"y": 0.5}})" << "absent" << "{code: 7, x: {y: 0.5}}";
}

void TestWireKit::tolerantValues() {
    QFETCH(QString, json);
    QFETCH(QString, looseBool);
    QFETCH(QString, textForm);
    // The row's value may be a bare number or list, while the reader looks values up by key, so it
    // is wrapped under "v".
    const Json j = Json::object({{"v", parseJson(json.toUtf8())}});
    JsonReader r(j);
    const auto b = r.looseBool("v");
    QCOMPARE(b ? (*b ? u"true"_qs : u"false"_qs) : u"absent"_qs, looseBool);
    QCOMPARE(r.anyText("v"), std::optional<QString>(textForm));
}

void TestWireKit::extendedJson_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("oid");     // "<none>" or the text
    QTest::addColumn<QString>("number");  // the number as doubleText, or "<fails>"
    QTest::newRow("oid object") << R"({"$oid": "abc"})" << "abc" << "<fails>";
    QTest::newRow("id inside object") << R"({"id": 7})" << "7" << "<fails>";
    QTest::newRow("object with neither") << R"({"x": 1})" << "<none>" << "<fails>";
    QTest::newRow("plain number") << "42" << "42" << "42.0";
    QTest::newRow("numberDouble text") << R"({"$numberDouble": "8.25"})" << "<none>" << "8.25";
    QTest::newRow("numberDouble not a number") << R"({"$numberDouble": "abc"})" << "<none>" << "<fails>";
    // A bare text is accepted as an id but not as a number. The same digits count as a number only
    // inside "$numberDouble".
    QTest::newRow("text") << R"("8.25")" << "8.25" << "<fails>";
}

void TestWireKit::extendedJson() {
    QFETCH(QString, json);
    QFETCH(QString, oid);
    QFETCH(QString, number);
    const Json j = Json::object({{"v", parseJson(json.toUtf8())}});
    JsonReader r(j);
    QCOMPARE(r.oidText("v").value_or(u"<none>"_qs), oid);
    QString got;
    try {
        // A value that is no number throws from extDouble before the optional is dereferenced.
        got = doubleText(*r.extDouble("v"));
    } catch (const WireError& e) {
        // Only the start of the path is checked, so an error reported at a key inside v passes as
        // well.
        QVERIFY(QString::fromStdString(e.path()).startsWith(u"$.v"));
        got = u"<fails>"_qs;
    }
    QCOMPARE(got, number);
}

void TestWireKit::lenientReadsNeverFail() {
    const Json j = parseJson(R"({"a": 3.9, "b": "3", "c": [1], "d": "2025-13-01", "e": 20250301})");
    JsonReader r(j);
    // 3.9 loses its fraction and gives 3. The next line shows that the text "3" is not converted
    // but gives no value.
    QCOMPARE(r.lenient("a", &JsonValue::truncatedInteger), std::optional<qint64>(3));
    QCOMPARE(r.lenient("b", &JsonValue::truncatedInteger), std::nullopt);
    QCOMPARE(r.lenient("c", &JsonValue::text), std::nullopt);
    // Month 13 is no date, and the number under "e" is not taken as one although its digits look
    // like a date. Both give no value instead of an error.
    QCOMPARE(r.lenientDate("d"), std::nullopt);
    QCOMPARE(r.lenientDate("e"), std::nullopt);
    QCOMPARE(r.lenientDate("missing"), std::nullopt);
}

void TestWireKit::writerKeepsOrderAndNullPolicy() {
    // An empty optional is written as null by default, so z stays, while Nulls::Omit drops m
    // altogether.
    const Json j = JsonWriter()
                       .put("z", std::optional<QString>())
                       .put("a", u"x"_qs)
                       .put("m", std::optional<QString>(), Nulls::Omit)
                       .put("d", 1.0)
                       .put("i", 3)
                       .put("e", Shade::DarkBlue)
                       .take();
    // Comparing the dumped text also catches a changed key order, or 1.0 written as 1.
    QCOMPARE(QString::fromStdString(j.dump()), uR"({"z":null,"a":"x","d":1.0,"i":3,"e":"dark_blue"})"_qs);
}

void TestWireKit::valueClassEqualityHashText() {
    Sample a;
    a.name = u"n"_qs;
    a.score = 1;
    a.tags = {u"t1"_qs, u"t2"_qs};
    a.shade = Shade::Light;
    a.token = u"secret-token"_qs;
    Sample b = a;
    QCOMPARE(a, b);
    QCOMPARE(qHash(a), qHash(b));
    QCOMPARE(std::hash<Sample>{}(a), std::hash<Sample>{}(b));
    // Changing only the nested record shows that equality and hash both reach into Inner.
    b.inner.on = true;
    QVERIFY(a != b);
    QVERIFY(qHash(a) != qHash(b));
    // toString prints the token in full. Only logText and the QDebug operator, checked below,
    // leave it out, so logging code must use those.
    QCOMPARE(a.toString(), u"Sample(name: n, count: null, score: 1.0, flag: true, inner: Inner(on: false), "
                           "tags: [t1, t2], shade: Shade.Light, token: secret-token)"_qs);
    QVERIFY(!a.logText().contains(u"secret-token"));
    QString logged;
    QDebug(&logged) << a;
    QVERIFY(!logged.contains(u"secret-token"));
}

void TestWireKit::valueClassReadsDefaultsAndTruncates() {
    // -3.9 is cut toward zero to -3, not rounded down to -4. The nulls for flag and inner leave
    // the defaults in place, and the missing keys behave the same way.
    const Sample s = Sample::fromJson(parseJson(R"({"count": -3.9, "score": 1, "flag": null, "inner": null, "shade": "dark_blue"})"));
    QCOMPARE(s.count, std::optional<qint64>(-3));
    QCOMPARE(s.score, 1.0);
    QCOMPARE(s.flag, true);
    QCOMPARE(s.shade, std::optional<Shade>(Shade::DarkBlue));
    // toJson writes every field: unset optionals as null, the empty list as [], and a secret under
    // its own key without masking.
    QCOMPARE(QString::fromStdString(s.toJson().dump()),
             uR"({"name":null,"count":-3,"score":1.0,"flag":true,"inner":{"on":false},"tags":[],"shade":"dark_blue","access_token":null})"_qs);
    // A number is refused for a bool here, unlike in looseBool, and the path includes the nested
    // record's key.
    QCOMPARE(errorPath([] { Sample::fromJson(parseJson(R"({"inner": {"on": 1}})")); }), u"$.inner.on"_qs);
    // "Light" is the constant's name, not its wire text "light", so reading it fails instead of
    // leaving shade empty.
    QCOMPARE(errorPath([] { Sample::fromJson(parseJson(R"({"shade": "Light"})")); }), u"$.shade"_qs);
}

void TestWireKit::enumTableLookup() {
    QCOMPARE(enumFromWire<Shade>(u"dark_blue"_qs), std::optional<Shade>(Shade::DarkBlue));
    QCOMPARE(enumFromWire<Shade>(u"DarkBlue"_qs), std::nullopt);
    // Case is ignored only because the caller asks for it.
    QCOMPARE(enumFromName<Shade>(u"darkblue"_qs, Qt::CaseInsensitive), std::optional<Shade>(Shade::DarkBlue));
    QCOMPARE(enumText(Shade::Light), u"Shade.Light"_qs);
    QCOMPARE(enumValues<Shade>().size(), size_t(2));
}

QTEST_GUILESS_MAIN(TestWireKit)
#include "test_wire_kit.moc"
