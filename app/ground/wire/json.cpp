/*
 * Parses JSON bytes and renders values as readable text. parseJson turns the library's parse error
 * into a WireError; jsonTextForm walks a parsed value recursively and leaves floating numbers to
 * doubleText.
 */
#include "ground/wire/json.h"

#include <QStringList>

#include <charconv>
#include <cmath>

namespace mirel::wire {

// full_ is built from the members because the parameters have been moved from. Members are
// initialised in declaration order, so path_ and message_ must stay declared ahead of full_.
WireError::WireError(std::string path, std::string message)
    : path_(std::move(path)), message_(std::move(message)), full_(path_ + ": " + message_) {}

Json parseJson(QByteArrayView bytes) {
    try {
        return Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::parse_error& e) {
        // "$" stands for the document as a whole, since a failed parse leaves no value to point
        // at.
        throw WireError("$", std::string("not valid JSON (") + e.what() + ")");
    }
}

const char* kindName(const Json& value) {
    switch (value.type()) {
    case Json::value_t::string: return "text";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer";
    case Json::value_t::number_float: return "floating number";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::object: return "object";
    case Json::value_t::array: return "array";
    case Json::value_t::null: return "null";
    default: return "binary";
    }
}

QString doubleText(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // -0.0 equals 0 in a comparison, so signbit is what tells the two apart.
    if (value == 0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    char buf[64];
    const double mag = std::fabs(value);
    // Scientific form from 1e21 up and below 1e-6, fixed form between: 1e21 gives "1e+21",
    // 0.000001 stays "0.000001". to_chars without a precision writes the shortest digits that read
    // back as the same double, and in these ranges they fit the 64 bytes.
    if (mag >= 1e21 || mag < 1e-6) {
        auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
        std::string s(buf, r.ptr);
        // "1.5e-07" -> "1.5e-7"
        const auto e = s.find('e');
        if (e != std::string::npos) {
            std::string mant = s.substr(0, e);
            // to_chars puts a sign after "e" in every case, so the digits start at e + 2.
            // Stripping zeros stops at one digit.
            char sign = s[e + 1];
            std::string exp = s.substr(e + 2);
            while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
            s = mant + 'e' + sign + exp;
        }
        return QString::fromStdString(s);
    }
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    std::string s(buf, r.ptr);
    // The shortest fixed form of 3.0 is "3"; the suffix keeps it recognisable as a floating
    // number.
    if (s.find('.') == std::string::npos) s += ".0";
    return QString::fromStdString(s);
}

// Strings and keys are written without quotes or escapes, so {"a":[1,"x"]} reads {a: [1, x]} and
// cannot be parsed back as JSON.
QString jsonTextForm(const Json& value) {
    switch (value.type()) {
    case Json::value_t::string: return QString::fromStdString(value.get_ref<const std::string&>());
    case Json::value_t::number_integer: return QString::number(value.get<std::int64_t>());
    // Read apart from signed integers so that values above the int64 maximum keep their digits.
    case Json::value_t::number_unsigned: return QString::number(value.get<std::uint64_t>());
    case Json::value_t::number_float: return doubleText(value.get<double>());
    case Json::value_t::boolean: return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::null: return QStringLiteral("null");
    case Json::value_t::array: {
        QStringList parts;
        for (const auto& e : value) parts << jsonTextForm(e);
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    case Json::value_t::object: {
        QStringList parts;
        for (auto it = value.begin(); it != value.end(); ++it)
            parts << QString::fromStdString(it.key()) + QStringLiteral(": ") + jsonTextForm(it.value());
        return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    default: return QString();
    }
}

}  // namespace mirel::wire
