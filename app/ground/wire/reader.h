#pragma once
// The checked reader: every record reads its JSON through JsonReader (an object) and JsonValue
// (one value), never through a defaulting getter. A value of the wrong kind throws WireError with
// the JSON path of that value, e.g. "$.chats[2].updated_at: expected text, found integer".
//
// Absent and null are the same everywhere. Accessors come in three forms:
//   r.optText("name")              std::optional<QString>: nullopt when absent/null
//   r.text("name", u"x"_s)         the default only when absent/null; a wrong kind still fails
//   r.requiredText("name")         absent/null fails ("missing required value")
// The same three forms exist for bool, integers, numbers, objects, lists and dates.
//
// Keys: every accessor takes a `Keys`, one key or aliases in order: r.optText({"_id", "id"})
// reads "id" only when "_id" is absent or null. Errors name the key that held the value.
//
// Kinds (strict):
//   text      JSON string only
//   bool      JSON boolean only (the text "true" fails)
//   Int       JSON integer literal only (2.5 and 2.0 fail)
//   IntTrunc  any JSON number, truncated toward zero (generated value classes)
//   Double    any JSON number (an integer literal such as 1 is accepted)
//   Object    JSON object, read by a nested JsonReader that extends the path
//   List      JSON array; elements read by a callback taking `const JsonValue&`
//   Objects   JSON array whose elements must be objects; callback takes `const JsonReader&`
//   TextList  JSON array of strings
//   Date      text parsed strictly as ISO-8601 (see ground/utils/iso_date_time.h); bad text fails
// Tolerant (only where a record's rules say so):
//   LooseBool     boolean; number (0 false, else true); text "true"/"1"/"false"/"0" (trimmed,
//                 any case); other text, lists and objects give nullopt
//   AnyText       the text form of any non-null value (jsonTextForm)
//   OidText       {"$oid": x} (or {"id": x} when "$oid" is absent) gives the text form of x, an
//                 object with neither gives nullopt; other values give their text form
//   ExtDouble     a number, or {"$numberDouble": "8.25"}; other shapes or non-numeric text fail
//   LenientDate   an ISO-8601 text gives a date; anything else (bad text, numbers, ...) nullopt
//   optRaw        the value itself (a copy), for records that keep raw JSON
//   lenient(k, f) any JsonValue reader, with a rejected value read as nullopt instead of failing
//
// A record reads itself from a JsonReader so nested failures keep the full path:
//   static Chat read(const wire::JsonReader& r) {
//       Chat c;
//       c.threadId = r.requiredText("thread_id");
//       c.updatedAt = r.requiredDate("updated_at");
//       return c;
//   }
//   static Chat fromJson(const Json& j) { return read(wire::JsonReader(j)); }
//   ... chats = r.requiredObjects("chats", &Chat::read);
//
// Boundaries turn a failure into their own answer:
//   std::optional<Chat> c = wire::tryRead([&] { return Chat::fromJson(j); });
//   auto r = wire::readResult<Chat>(j);   // r.value or r.error (WireError)

#include "ground/wire/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace mirel::wire {

class JsonReader;

// One key, or up to four aliases read in order (the next only when the previous is absent/null).
class Keys {
public:
    Keys(const char* key) : count_(1) { keys_[0] = key; }  // NOLINT: implicit by design
    Keys(std::initializer_list<const char*> keys);
    const char* const* begin() const { return keys_.data(); }
    const char* const* end() const { return keys_.data() + count_; }
    const char* first() const { return keys_[0]; }

private:
    std::array<const char*, 4> keys_{};
    std::size_t count_ = 0;
};

std::string childPath(const std::string& parent, std::string_view key);
std::string indexPath(const std::string& parent, std::size_t index);

// One JSON value (possibly null) with its path.
class JsonValue {
public:
    JsonValue(const Json& value, std::string path) : value_(&value), path_(std::move(path)) {}

    const Json& json() const { return *value_; }
    const std::string& path() const { return path_; }
    bool isNull() const { return value_->is_null(); }

    [[noreturn]] void fail(const std::string& message) const;
    [[noreturn]] void wrongKind(const char* expected) const;

    // strict
    QString text() const;
    bool boolean() const;
    qint64 integer() const;
    qint64 truncatedInteger() const;
    double number() const;
    JsonReader object() const;
    QStringList textList() const;
    QDateTime date() const;

    template <class F>
    auto list(F&& readElement) const
        -> QList<std::decay_t<std::invoke_result_t<F&, const JsonValue&>>> {
        if (!value_->is_array()) wrongKind("array");
        QList<std::decay_t<std::invoke_result_t<F&, const JsonValue&>>> out;
        out.reserve(qsizetype(value_->size()));
        std::size_t i = 0;
        for (const auto& e : *value_) {
            out.push_back(std::invoke(readElement, JsonValue(e, indexPath(path_, i))));
            ++i;
        }
        return out;
    }
    template <class F>
    auto objects(F&& readElement) const
        -> QList<std::decay_t<std::invoke_result_t<F&, const JsonReader&>>>;

    // tolerant
    std::optional<bool> looseBool() const;
    QString textForm() const { return jsonTextForm(*value_); }
    std::optional<QString> oidText() const;
    double extendedNumber() const;
    std::optional<QDateTime> lenientDate() const;

private:
    const Json* value_;
    std::string path_;
};

// A JSON object with its path. Constructing one from a value that is not an object fails.
class JsonReader {
public:
    explicit JsonReader(const Json& object, std::string path = "$");

    const Json& json() const { return *object_; }
    const std::string& path() const { return path_; }

    // The first of the keys that is present and not null.
    std::optional<JsonValue> value(Keys keys) const;
    JsonValue requiredValue(Keys keys) const;
    bool has(Keys keys) const { return value(keys).has_value(); }
    // Present at all (null included), for records that tell the two apart.
    bool contains(const char* key) const { return object_->contains(key); }
    [[noreturn]] void fail(const char* key, const std::string& message) const;

    // Generic forms: apply a JsonValue member (or any callable) to the value.
    template <class F>
    auto opt(Keys keys, F&& f) const
        -> std::optional<std::decay_t<std::invoke_result_t<F&, const JsonValue&>>> {
        if (auto v = value(keys)) return std::invoke(f, *v);
        return std::nullopt;
    }
    template <class F>
    auto required(Keys keys, F&& f) const {
        return std::invoke(f, requiredValue(keys));
    }
    // Like opt(), but a value that f rejects (WireError) also gives nullopt: for members that
    // must never fail the read ("a count given as text reads absent").
    //   r.lenient("count", &JsonValue::truncatedInteger)
    template <class F>
    auto lenient(Keys keys, F&& f) const
        -> std::optional<std::decay_t<std::invoke_result_t<F&, const JsonValue&>>> {
        if (auto v = value(keys)) {
            try {
                return std::invoke(f, *v);
            } catch (const WireError&) {
            }
        }
        return std::nullopt;
    }

    // text
    std::optional<QString> optText(Keys k) const { return opt(k, &JsonValue::text); }
    QString text(Keys k, const QString& absent = {}) const { return optText(k).value_or(absent); }
    QString requiredText(Keys k) const { return required(k, &JsonValue::text); }
    // bool
    std::optional<bool> optBool(Keys k) const { return opt(k, &JsonValue::boolean); }
    bool boolean(Keys k, bool absent) const { return optBool(k).value_or(absent); }
    bool requiredBool(Keys k) const { return required(k, &JsonValue::boolean); }
    // integer literal
    std::optional<qint64> optInt(Keys k) const { return opt(k, &JsonValue::integer); }
    qint64 integer(Keys k, qint64 absent) const { return optInt(k).value_or(absent); }
    qint64 requiredInt(Keys k) const { return required(k, &JsonValue::integer); }
    // any number, truncated toward zero
    std::optional<qint64> optIntTrunc(Keys k) const { return opt(k, &JsonValue::truncatedInteger); }
    qint64 intTrunc(Keys k, qint64 absent) const { return optIntTrunc(k).value_or(absent); }
    // any number
    std::optional<double> optDouble(Keys k) const { return opt(k, &JsonValue::number); }
    double number(Keys k, double absent) const { return optDouble(k).value_or(absent); }
    double requiredDouble(Keys k) const { return required(k, &JsonValue::number); }
    // object
    std::optional<JsonReader> optObject(Keys k) const;
    JsonReader requiredObject(Keys k) const;
    // lists
    template <class F> auto optList(Keys k, F&& f) const {
        using T = std::decay_t<std::invoke_result_t<F&, const JsonValue&>>;
        std::optional<QList<T>> out;
        if (auto v = value(k)) out = v->list(f);
        return out;
    }
    template <class F> auto list(Keys k, F&& f) const {  // empty when absent
        using T = std::decay_t<std::invoke_result_t<F&, const JsonValue&>>;
        return optList(k, f).value_or(QList<T>());
    }
    template <class F> auto requiredList(Keys k, F&& f) const { return requiredValue(k).list(f); }
    template <class F> auto optObjects(Keys k, F&& f) const {
        using T = std::decay_t<std::invoke_result_t<F&, const JsonReader&>>;
        std::optional<QList<T>> out;
        if (auto v = value(k)) out = v->objects(f);
        return out;
    }
    template <class F> auto objects(Keys k, F&& f) const {  // empty when absent
        using T = std::decay_t<std::invoke_result_t<F&, const JsonReader&>>;
        return optObjects(k, f).value_or(QList<T>());
    }
    template <class F> auto requiredObjects(Keys k, F&& f) const { return requiredValue(k).objects(f); }
    std::optional<QStringList> optTextList(Keys k) const { return opt(k, &JsonValue::textList); }
    QStringList textList(Keys k) const { return optTextList(k).value_or(QStringList()); }
    // dates
    std::optional<QDateTime> optDate(Keys k) const { return opt(k, &JsonValue::date); }
    QDateTime requiredDate(Keys k) const { return required(k, &JsonValue::date); }
    std::optional<QDateTime> lenientDate(Keys k) const;

    // tolerant
    std::optional<bool> looseBool(Keys k) const;
    std::optional<QString> anyText(Keys k) const { return opt(k, &JsonValue::textForm); }
    std::optional<QString> oidText(Keys k) const;
    std::optional<double> extDouble(Keys k) const { return opt(k, &JsonValue::extendedNumber); }
    std::optional<Json> optRaw(Keys k) const;

    // Type checks for keys a record validates but does not keep.
    void checkText(Keys k) const { (void)optText(k); }
    void checkBool(Keys k) const { (void)optBool(k); }

private:
    const Json* object_;
    std::string path_;
};

template <class F>
auto JsonValue::objects(F&& readElement) const
    -> QList<std::decay_t<std::invoke_result_t<F&, const JsonReader&>>> {
    return list([&](const JsonValue& e) { return std::invoke(readElement, e.object()); });
}

// Runs a read; a WireError becomes nullopt (and is stored in *error when given).
template <class F>
auto tryRead(F&& read, WireError* error = nullptr) -> std::optional<std::decay_t<std::invoke_result_t<F&>>> {
    try {
        return std::invoke(read);
    } catch (const WireError& e) {
        if (error) *error = e;
        return std::nullopt;
    } catch (const Json::exception& e) {
        if (error) *error = WireError("$", e.what());
        return std::nullopt;
    }
}

template <class T>
struct ReadResult {
    std::optional<T> value;
    std::optional<WireError> error;
    explicit operator bool() const { return value.has_value(); }
};

// T::fromJson(json) without exceptions.
template <class T>
ReadResult<T> readResult(const Json& json) {
    ReadResult<T> r;
    WireError err("", "");
    r.value = tryRead([&] { return T::fromJson(json); }, &err);
    if (!r.value) r.error = err;
    return r;
}

}  // namespace mirel::wire
