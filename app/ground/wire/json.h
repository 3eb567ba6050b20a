#pragma once
// Wire JSON for every record of the application.
//
// `Json` keeps the key order of the object as read or written, so a record's writer decides the
// order of its keys. Qt JSON types appear only at the edges (network replies, QML).
//
//   Json j = wire::parseJson(bytes);          // throws wire::WireError at "$" when not JSON
//   QString s = wire::jsonTextForm(j["n"]);   // 12 -> "12", 1.5 -> "1.5", {"a":1} -> "{a: 1}"
//   QString d = wire::doubleText(1.0);        // "1.0" (integral doubles keep one decimal)

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <nlohmann/json.hpp>

#include <exception>
#include <string>

namespace mirel {

using Json = nlohmann::ordered_json;

namespace wire {

// A failed read: the JSON path of the offending value ("$.meetings[3].agenda[0].title") and what
// was wrong with it. Thrown only inside the reader layer; boundaries catch it (see tryRead in
// reader.h) and give the answer their callers expect.
class WireError : public std::exception {
public:
    WireError(std::string path, std::string message);
    const std::string& path() const { return path_; }
    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return full_.c_str(); }
    QString toText() const { return QString::fromStdString(full_); }

private:
    std::string path_;
    std::string message_;
    std::string full_;
};

// Parses JSON text; invalid text throws WireError with path "$".
Json parseJson(QByteArrayView bytes);

inline QString toQString(const std::string& s) { return QString::fromStdString(s); }
inline std::string toStd(const QString& s) { return s.toStdString(); }

// "text", "number", "boolean", "object", "array" or "null".
const char* kindName(const Json& value);

// The text form of a number held as double, as the service's own client prints it: integral
// values keep ".0" ("1.0"), others the shortest exact digits ("0.82"); very large or very small
// magnitudes use an exponent ("1e+21"); "NaN", "Infinity", "-Infinity".
QString doubleText(double value);

// The text form of any JSON value: text unchanged; numbers in decimal (integers without a point,
// floating numbers as doubleText); true, false and null as words; arrays as "[a, b]"; objects as
// "{key: value, ...}"; keys and nested texts without quotes.
QString jsonTextForm(const Json& value);

}  // namespace wire
}  // namespace mirel
