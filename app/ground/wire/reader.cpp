/*
 * Turns parsed JSON into typed values, or throws a WireError naming the path of the refused value.
 * A lookup wraps the value it finds in a JsonValue whose path is extended by the key; that value
 * converts itself or opens a nested reader, so paths grow with depth. Both classes hold a bare
 * pointer to the Json, so the document must outlive them.
 */
#include "ground/wire/reader.h"

#include "ground/utils/iso_date_time.h"

#include <cmath>
#include <limits>

namespace mirel::wire {

// Stores the pointers, not the text, so the keys must outlive this object, as string literals do.
Keys::Keys(std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
        // The array has four slots; a fifth alias is ignored rather than written past the end.
        if (count_ == keys_.size()) break;
        keys_[count_++] = k;
    }
}

namespace {
// Decides whether a key may follow a dot in a path. Empty keys and non-ASCII bytes fail and get
// the quoted form.
bool plainKey(std::string_view key) {
    if (key.empty()) return false;
    for (char c : key) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '$';
        if (!ok) return false;
    }
    return true;
}
}  // namespace

std::string childPath(const std::string& parent, std::string_view key) {
    if (plainKey(key)) return parent + "." + std::string(key);
    std::string quoted = "[\"";
    for (char c : key) {
        // Escaping keeps the end of the key unambiguous: a"b under "$" becomes $["a\"b"].
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return parent + quoted + "\"]";
}

std::string indexPath(const std::string& parent, std::size_t index) {
    return parent + "[" + std::to_string(index) + "]";
}

// ---- JsonValue -------------------------------------------------------------------------------

void JsonValue::fail(const std::string& message) const { throw WireError(path_, message); }

void JsonValue::wrongKind(const char* expected) const {
    fail(std::string("expected ") + expected + ", found " + kindName(*value_));
}

// The kind is checked first because get_ref would throw the library's own exception, which
// lenient() does not catch.
QString JsonValue::text() const {
    if (!value_->is_string()) wrongKind("text");
    return QString::fromStdString(value_->get_ref<const std::string&>());
}

bool JsonValue::boolean() const {
    if (!value_->is_boolean()) wrongKind("boolean");
    return value_->get<bool>();
}

qint64 JsonValue::integer() const {
    // The library also reports unsigned values as integers, so they are tested first. Without the
    // range check, 9223372036854775808 would turn negative in the cast.
    if (value_->is_number_unsigned()) {
        const auto u = value_->get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max())) fail("integer out of range");
        return qint64(u);
    }
    if (!value_->is_number_integer()) wrongKind("integer");
    return value_->get<std::int64_t>();
}

qint64 JsonValue::truncatedInteger() const {
    // Integers skip the double, which cannot hold 9007199254740993 exactly.
    if (value_->is_number_integer()) return integer();
    if (!value_->is_number_float()) wrongKind("number");
    const double d = std::trunc(value_->get<double>());
    // The upper bound is 2^63, one past the largest qint64, hence >=; -2^63 itself fits. NaN
    // passes both comparisons, so isfinite must catch it.
    if (!std::isfinite(d) || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
        fail("number out of integer range");
    return qint64(d);
}

// Integers beyond 2^53 in magnitude may be rounded here.
double JsonValue::number() const {
    if (value_->is_number_float()) return value_->get<double>();
    if (value_->is_number_unsigned()) return double(value_->get<std::uint64_t>());
    if (value_->is_number_integer()) return double(value_->get<std::int64_t>());
    wrongKind("number");
}

JsonReader JsonValue::object() const { return JsonReader(*value_, path_); }

QStringList JsonValue::textList() const {
    QStringList out;
    // list() adds the index, so a bad second element is reported at "[1]".
    for (const QString& s : list(&JsonValue::text)) out << s;
    return out;
}

QDateTime JsonValue::date() const {
    const QString t = text();
    auto d = parseIsoDateTime(t);
    if (!d) fail("not an ISO-8601 date-time: \"" + t.toStdString() + "\"");
    return *d;
}

std::optional<QDateTime> JsonValue::lenientDate() const {
    // Tested here instead of through text(), which would throw on other kinds.
    if (!value_->is_string()) return std::nullopt;
    return parseIsoDateTime(QString::fromStdString(value_->get_ref<const std::string&>()));
}

std::optional<bool> JsonValue::looseBool() const {
    if (value_->is_boolean()) return value_->get<bool>();
    if (value_->is_number()) return number() != 0;
    if (value_->is_string()) {
        const QString t = text().trimmed().toLower();
        if (t == u"true" || t == u"1") return true;
        if (t == u"false" || t == u"0") return false;
    }
    return std::nullopt;
}

std::optional<QString> JsonValue::oidText() const {
    if (value_->is_object()) {
        for (const char* key : {"$oid", "id"}) {
            auto it = value_->find(key);
            // A null "$oid" also falls through: {"$oid": null, "id": 7} gives "7".
            if (it != value_->end() && !it->is_null()) return jsonTextForm(*it);
        }
        return std::nullopt;
    }
    return jsonTextForm(*value_);
}

double JsonValue::extendedNumber() const {
    if (value_->is_object()) {
        auto it = value_->find("$numberDouble");
        if (it == value_->end()) it = value_->find("$numberInt");
        if (it == value_->end()) it = value_->find("$numberLong");
        if (it == value_->end()) fail("expected number or {\"$numberDouble\": text}, found object");
        // The matched wrapper key joins the path, so bad text is reported at the inner value.
        // {"$numberInt": "42"} gives 42.
        const JsonValue inner(*it, childPath(path_, it.key()));
        if (inner.json().is_number()) return inner.number();
        const QString t = inner.textForm().trimmed();
        if (t == u"NaN") return std::numeric_limits<double>::quiet_NaN();
        if (t == u"Infinity") return std::numeric_limits<double>::infinity();
        if (t == u"-Infinity") return -std::numeric_limits<double>::infinity();
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok) inner.fail("not a number: \"" + t.toStdString() + "\"");
        return d;
    }
    return number();
}

// ---- JsonReader ------------------------------------------------------------------------------

JsonReader::JsonReader(const Json& object, std::string path) : object_(&object), path_(std::move(path)) {
    // Uses path_ because the path parameter has already been moved from.
    if (!object.is_object()) JsonValue(object, path_).wrongKind("object");
}

std::optional<JsonValue> JsonReader::value(Keys keys) const {
    for (const char* key : keys) {
        auto it = object_->find(key);
        // With {"_id": null, "id": "x"} and both keys asked for, this returns "x" at "$.id".
        if (it != object_->end() && !it->is_null()) return JsonValue(*it, childPath(path_, key));
    }
    return std::nullopt;
}

JsonValue JsonReader::requiredValue(Keys keys) const {
    if (auto v = value(keys)) return *v;
    // When every alias misses, the error names the first one.
    fail(keys.first(), "missing required value");
}

void JsonReader::fail(const char* key, const std::string& message) const {
    throw WireError(childPath(path_, key), message);
}

std::optional<JsonReader> JsonReader::optObject(Keys k) const {
    if (auto v = value(k)) return v->object();
    return std::nullopt;
}

JsonReader JsonReader::requiredObject(Keys k) const { return requiredValue(k).object(); }

std::optional<QDateTime> JsonReader::lenientDate(Keys k) const {
    // Going through opt() would nest one optional in another; this way absent and unreadable both
    // become a single nullopt.
    if (auto v = value(k)) return v->lenientDate();
    return std::nullopt;
}

std::optional<bool> JsonReader::looseBool(Keys k) const {
    if (auto v = value(k)) return v->looseBool();
    return std::nullopt;
}

std::optional<QString> JsonReader::oidText(Keys k) const {
    if (auto v = value(k)) return v->oidText();
    return std::nullopt;
}

std::optional<Json> JsonReader::optRaw(Keys k) const {
    // Copies the value, so the result no longer depends on the source document.
    if (auto v = value(k)) return v->json();
    return std::nullopt;
}

}  // namespace mirel::wire
