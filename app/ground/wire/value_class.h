#pragma once
// Generated value classes: plain structs whose equality, hash, text form and (optionally) JSON
// reader and writer come from one field description.
//
//   struct LinkedTools {
//       bool whatsapp = false;      // the defaults of the table are the member initialisers
//       bool slack = false;
//       bool jira = false;
//
//       MIREL_VALUE_CLASS(LinkedTools,
//           MIREL_FIELD(whatsapp, "whatsapp"),
//           MIREL_FIELD(slack, "slack"),
//           MIREL_FIELD(jira, "jira"))
//       MIREL_VALUE_JSON(LinkedTools)          // generated read/fromJson/toJson (optional)
//   };
//
// MIREL_VALUE_CLASS gives:
//   operator==          field by field (lists element by element)
//   qHash(v, seed)      over the class name and every field; std::hash works too
//   toString()          "LinkedTools(whatsapp: false, slack: true, jira: false)"; absent optionals
//                       print "null", doubles as "1.0", enums as "Type.NAME", lists as "[a, b]",
//                       nested value classes by their own toString()
//   logText()           the same with MIREL_SECRET_FIELD fields shown as "<redacted>"; use it (or
//                       qDebug() << v, which uses it) for anything that reaches a log
// MIREL_VALUE_JSON gives the generated reader and writer:
//   read(JsonReader) / fromJson(Json): each key present and not null is read strictly by the
//     member's type; missing or null keys keep the member initialiser. Integer members accept any
//     JSON number, truncated toward zero; double members any number; QString text only; bool a
//     boolean only; nested value classes (or types with static read(const JsonReader&)) an
//     object; QList<T> an array; enums their wire text (an unknown text fails).
//   toJson(): every field in description order, absent optionals as null.
// Classes whose writer differs (extra keys, omitted nulls) leave MIREL_VALUE_JSON out and write
// read/fromJson/toJson by hand with JsonReader/JsonWriter; they may call
// wire::readValueClass<T>(reader) / wire::writeValueClass(v) and adjust the result.
// Copy-with is the struct copy: `auto b = a; b.name = u"x"_s;`.

#include "ground/wire/enum_table.h"
#include "ground/wire/json.h"
#include "ground/wire/reader.h"
#include "ground/wire/writer.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <optional>
#include <tuple>
#include <type_traits>

namespace mirel::wire {

template <class C, class M>
struct Field {
    const char* name;  // member name, as shown in the text form
    const char* key;   // JSON key
    M C::*member;
    bool secret;
};

template <class C, class M>
constexpr Field<C, M> field(const char* name, const char* key, M C::*member, bool secret = false) {
    return Field<C, M>{name, key, member, secret};
}

template <class T>
concept ValueClass = requires {
    T::wireFields();
    T::wireClassName;
};

template <class T>
concept HasRead = requires(const JsonReader& r) {
    { T::read(r) } -> std::convertible_to<T>;
};

template <class T>
concept HasToString = requires(const T& v) {
    { v.toString() } -> std::convertible_to<QString>;
};

// ---- text form -------------------------------------------------------------------------------

inline QString dateTimeText(const QDateTime& v) {
    if (!v.isValid()) return QStringLiteral("null");
    if (v.timeSpec() == Qt::LocalTime) return v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return v.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + u'Z';
}

template <class T>
QString valueText(const T& v) {
    if constexpr (IsOptional<T>::value) {
        return v ? valueText(*v) : QStringLiteral("null");
    } else if constexpr (std::is_same_v<T, QString>) {
        return v;
    } else if constexpr (std::is_same_v<T, bool>) {
        return v ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_integral_v<T>) {
        return QString::number(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        return doubleText(double(v));
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        return dateTimeText(v);
    } else if constexpr (std::is_same_v<T, Json>) {
        return jsonTextForm(v);
    } else if constexpr (WireEnum<T>) {
        return enumText(v);
    } else if constexpr (HasToString<T>) {
        return v.toString();
    } else if constexpr (IsQList<T>::value) {
        QStringList parts;
        for (const auto& e : v) parts << valueText(e);
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    } else {
        static_assert(sizeof(T) == 0, "no text form for this type");
    }
}

template <ValueClass C>
QString valueClassText(const C& v, bool redactSecrets) {
    QStringList parts;
    std::apply(
        [&](const auto&... f) {
            ((parts << QString::fromLatin1(f.name) + QStringLiteral(": ") +
                           ((redactSecrets && f.secret) ? QStringLiteral("<redacted>") : valueText(v.*(f.member)))),
             ...);
        },
        C::wireFields());
    return QString::fromLatin1(C::wireClassName) + u'(' + parts.join(QStringLiteral(", ")) + u')';
}

// ---- hash ------------------------------------------------------------------------------------

inline size_t hashCombine(size_t seed, size_t h) { return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }

template <class T>
size_t valueHash(const T& v, size_t seed) {
    if constexpr (IsOptional<T>::value) {
        return v ? hashCombine(seed, valueHash(*v, 1)) : hashCombine(seed, 0x51);
    } else if constexpr (std::is_same_v<T, Json>) {
        return hashCombine(seed, std::hash<Json>{}(v));
    } else if constexpr (std::is_enum_v<T>) {
        return hashCombine(seed, qHash(static_cast<std::underlying_type_t<T>>(v)));
    } else if constexpr (IsQList<T>::value) {
        size_t h = hashCombine(seed, size_t(v.size()));
        for (const auto& e : v) h = valueHash(e, h);
        return h;
    } else {
        return hashCombine(seed, qHash(v, 0));
    }
}

template <ValueClass C>
size_t valueClassHash(const C& v, size_t seed) {
    size_t h = hashCombine(seed, qHash(QLatin1String(C::wireClassName)));
    std::apply([&](const auto&... f) { ((h = valueHash(v.*(f.member), h)), ...); }, C::wireFields());
    return h;
}

// ---- generated reader and writer -------------------------------------------------------------

template <class C> C readValueClass(const JsonReader& r);

template <class M>
M generatedRead(const JsonValue& v) {
    if constexpr (IsOptional<M>::value) {
        return M(generatedRead<typename M::value_type>(v));
    } else if constexpr (std::is_same_v<M, QString>) {
        return v.text();
    } else if constexpr (std::is_same_v<M, bool>) {
        return v.boolean();
    } else if constexpr (std::is_integral_v<M>) {
        const qint64 i = v.truncatedInteger();
        if (i < qint64(std::numeric_limits<M>::min()) || (i > 0 && quint64(i) > quint64(std::numeric_limits<M>::max())))
            v.fail("number out of range");
        return M(i);
    } else if constexpr (std::is_floating_point_v<M>) {
        return M(v.number());
    } else if constexpr (std::is_same_v<M, QDateTime>) {
        return v.date();
    } else if constexpr (std::is_same_v<M, Json>) {
        return v.json();
    } else if constexpr (WireEnum<M>) {
        auto e = enumFromWire<M>(v.text());
        if (!e) v.fail("unknown value \"" + v.text().toStdString() + "\"");
        return *e;
    } else if constexpr (ValueClass<M> && !HasRead<M>) {
        return readValueClass<M>(v.object());
    } else if constexpr (HasRead<M>) {
        return M::read(v.object());
    } else if constexpr (IsQList<M>::value) {
        return v.list([](const JsonValue& e) { return generatedRead<typename M::value_type>(e); });
    } else {
        static_assert(sizeof(M) == 0, "no generated reader for this type");
    }
}

template <class C>
C readValueClass(const JsonReader& r) {
    C out{};
    std::apply(
        [&](const auto&... f) {
            (([&] {
                 using M = std::remove_cvref_t<decltype(out.*(f.member))>;
                 if (auto v = r.value(f.key)) out.*(f.member) = generatedRead<M>(*v);
             }()),
             ...);
        },
        C::wireFields());
    return out;
}

template <ValueClass C>
Json writeValueClass(const C& v) {
    JsonWriter w;
    std::apply([&](const auto&... f) { (w.put(f.key, v.*(f.member)), ...); }, C::wireFields());
    return w.take();
}

}  // namespace mirel::wire

template <mirel::wire::ValueClass T>
struct std::hash<T> {
    size_t operator()(const T& v) const noexcept { return mirel::wire::valueClassHash(v, 0); }
};

#define MIREL_FIELD(member, key) ::mirel::wire::field(#member, key, &WireSelf::member)
#define MIREL_SECRET_FIELD(member, key) ::mirel::wire::field(#member, key, &WireSelf::member, true)

#define MIREL_VALUE_CLASS(Name, ...)                                                              \
    using WireSelf = Name;                                                                        \
    static constexpr const char* wireClassName = #Name;                                           \
    static auto wireFields() { return std::make_tuple(__VA_ARGS__); }                             \
    friend bool operator==(const Name&, const Name&) = default;                                   \
    QString toString() const { return ::mirel::wire::valueClassText(*this, false); }              \
    QString logText() const { return ::mirel::wire::valueClassText(*this, true); }                \
    friend size_t qHash(const Name& v, size_t seed = 0) noexcept {                                \
        return ::mirel::wire::valueClassHash(v, seed);                                            \
    }                                                                                             \
    friend QDebug operator<<(QDebug d, const Name& v) {                                           \
        QDebugStateSaver s(d);                                                                    \
        d.noquote() << v.logText();                                                               \
        return d;                                                                                 \
    }

#define MIREL_VALUE_JSON(Name)                                                                    \
    static Name read(const ::mirel::wire::JsonReader& r) { return ::mirel::wire::readValueClass<Name>(r); } \
    static Name fromJson(const ::mirel::Json& j) { return read(::mirel::wire::JsonReader(j)); }   \
    ::mirel::Json toJson() const { return ::mirel::wire::writeValueClass(*this); }
