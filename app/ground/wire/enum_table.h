#pragma once
// Enumerations as one table each: value, name, wire text.
//
//   enum class NotificationType { BOT_WAITING, BOT_FAILED_TO_JOIN };
//   MIREL_ENUM_TABLE(NotificationType,
//       {NotificationType::BOT_WAITING, "BOT_WAITING", "waiting_room"},
//       {NotificationType::BOT_FAILED_TO_JOIN, "BOT_FAILED_TO_JOIN", "bot_failed"})
//
// Put the macro right after the enum, in the enum's namespace. Then:
//   wire::enumName(v)                 "BOT_WAITING"
//   wire::enumWire(v)                 "waiting_room"
//   wire::enumText(v)                 "NotificationType.BOT_WAITING" (the text form)
//   wire::enumFromWire<E>(text)       first row whose wire text equals text exactly, or nullopt
//   wire::enumFromName<E>(text, cs)   first row whose name equals text (case rule given), or nullopt
//   wire::enumValues<E>()             all values in table order
// The writer (writer.h) writes an enum as its wire text; value-class text forms use enumText.
// When a row has no wire text of its own, repeat the name.

#include <QString>

#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace mirel::wire {

template <class E>
struct EnumEntry {
    E value;
    std::string_view name;
    std::string_view wire;
};

// Satisfied by enums that have a MIREL_ENUM_TABLE.
template <class E>
concept WireEnum = std::is_enum_v<E> && requires(E e) {
    { wireEnumTable(e) };
    { wireEnumTypeName(e) } -> std::convertible_to<std::string_view>;
};

template <WireEnum E>
const EnumEntry<E>* enumEntry(E value) {
    for (const auto& row : wireEnumTable(E{}))
        if (row.value == value) return &row;
    return nullptr;
}

template <WireEnum E>
QString enumName(E value) {
    const auto* row = enumEntry(value);
    return row ? QString::fromUtf8(row->name.data(), qsizetype(row->name.size())) : QString();
}

template <WireEnum E>
QString enumWire(E value) {
    const auto* row = enumEntry(value);
    return row ? QString::fromUtf8(row->wire.data(), qsizetype(row->wire.size())) : QString();
}

template <WireEnum E>
QString enumText(E value) {
    const std::string_view type = wireEnumTypeName(E{});
    return QString::fromUtf8(type.data(), qsizetype(type.size())) + u'.' + enumName(value);
}

template <WireEnum E>
std::optional<E> enumFromWire(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const std::string_view t(utf8.constData(), std::size_t(utf8.size()));
    for (const auto& row : wireEnumTable(E{}))
        if (row.wire == t) return row.value;
    return std::nullopt;
}

template <WireEnum E>
std::optional<E> enumFromWire(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return enumFromWire<E>(*text);
}

template <WireEnum E>
std::optional<E> enumFromName(const QString& text, Qt::CaseSensitivity cs = Qt::CaseSensitive) {
    for (const auto& row : wireEnumTable(E{}))
        if (QString::fromUtf8(row.name.data(), qsizetype(row.name.size())).compare(text, cs) == 0)
            return row.value;
    return std::nullopt;
}

template <WireEnum E>
std::vector<E> enumValues() {
    std::vector<E> out;
    for (const auto& row : wireEnumTable(E{})) out.push_back(row.value);
    return out;
}

}  // namespace mirel::wire

#define MIREL_ENUM_TABLE(Type, ...)                                                           \
    inline constexpr ::mirel::wire::EnumEntry<Type> Type##WireTable[] = {__VA_ARGS__};       \
    constexpr std::span<const ::mirel::wire::EnumEntry<Type>> wireEnumTable(Type) {           \
        return Type##WireTable;                                                               \
    }                                                                                         \
    constexpr std::string_view wireEnumTypeName(Type) { return #Type; }
