#pragma once
// Writers: build a JSON object in the record's own key order with an explicit null policy.
//
//   Json AppToken::toJson() const {
//       return wire::JsonWriter()
//           .put("access_token", accessToken)                    // nullopt -> null
//           .put("meeting_id", meetingId, wire::Nulls::Omit)     // nullopt -> key left out
//           .put("chats", chats)                                 // QList<Chat> -> array of toJson()
//           .take();
//   }
//
// wire::toWire(v) converts one value:
//   QString -> string; std::optional<T> -> null or toWire(*v); bool; integers; double (1.0 stays a
//   floating number); QDateTime -> ISO text (ground/utils/iso_date_time.h isoText); QStringList and
//   QList<T> -> array; Json -> itself; an enum with MIREL_ENUM_TABLE -> its wire text; any type
//   with `Json toJson() const` -> that.

#include "ground/wire/enum_table.h"
#include "ground/wire/json.h"
#include "ground/utils/iso_date_time.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>
#include <type_traits>

namespace mirel::wire {

enum class Nulls { Write, Omit };

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsQList : std::false_type {};
template <class T> struct IsQList<QList<T>> : std::true_type {};

template <class T>
concept HasToJson = requires(const T& v) {
    { v.toJson() } -> std::convertible_to<Json>;
};

template <class T>
Json toWire(const T& v) {
    if constexpr (IsOptional<T>::value) {
        return v ? toWire(*v) : Json(nullptr);
    } else if constexpr (std::is_same_v<T, Json>) {
        return v;
    } else if constexpr (std::is_same_v<T, QString>) {
        return Json(v.toStdString());
    } else if constexpr (std::is_same_v<T, bool>) {
        return Json(v);
    } else if constexpr (std::is_integral_v<T>) {
        return Json(static_cast<std::int64_t>(v));
    } else if constexpr (std::is_floating_point_v<T>) {
        return Json(static_cast<double>(v));
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        return v.isValid() ? Json(isoText(v).toStdString()) : Json(nullptr);
    } else if constexpr (WireEnum<T>) {
        return Json(enumWire(v).toStdString());
    } else if constexpr (HasToJson<T>) {
        return v.toJson();
    } else if constexpr (std::is_same_v<T, QStringList> || IsQList<T>::value) {
        Json arr = Json::array();
        for (const auto& e : v) arr.push_back(toWire(e));
        return arr;
    } else {
        static_assert(sizeof(T) == 0, "no wire form for this type");
    }
}

class JsonWriter {
public:
    template <class T>
    JsonWriter& put(std::string_view key, const T& value, Nulls nulls = Nulls::Write) {
        if constexpr (IsOptional<T>::value) {
            if (!value && nulls == Nulls::Omit) return *this;
        }
        Json w = toWire(value);
        if (w.is_null() && nulls == Nulls::Omit) return *this;
        object_[std::string(key)] = std::move(w);
        return *this;
    }
    JsonWriter& putNull(std::string_view key) {
        object_[std::string(key)] = nullptr;
        return *this;
    }
    Json take() { return std::move(object_); }

private:
    Json object_ = Json::object();
};

}  // namespace mirel::wire
