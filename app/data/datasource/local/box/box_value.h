#pragma once
// Tagged values of the box store's byte format.
//
// Every stored value is a tag byte, then its payload (multi-byte numbers little-endian):
//
//   absent     0    none
//   integer    1    8 bytes: the value as an IEEE-754 double
//   double     2    8 bytes: IEEE-754 double
//   boolean    3    1 byte: 1 true, 0 false
//   text       4    4-byte unsigned count of UTF-8 bytes, then the bytes
//   date-time  18   8 bytes: ms since 1970-01-01 UTC as a double; 1 byte: 1 UTC, 0 local
//
// Tags 0 to 31 belong to the store's own value kinds; a record type with adapter type id N
// (0 to 223) is tagged N + 32.
//
// BoxReader checks every count and length against the bytes that remain before it reads or
// allocates anything: truncated, oversized or garbage input throws BoxError (with the offset)
// and never reads past the buffer.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

namespace mirel::box {

class BoxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit BoxError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

enum class ValueTag : quint8 {
    Null = 0,
    Integer = 1,
    Double = 2,
    Boolean = 3,
    Text = 4,
    DateTime = 18,
};

inline constexpr int kRecordTagBase = 32;
inline constexpr int kMaxTypeId = 223;

// Date-times keep whole milliseconds within +-8.64e15 ms of the epoch (about 273,790 years).
inline constexpr double kMaxDateTimeMs = 8.64e15;

struct Integer { qint64 value; };
struct DoubleValue { double value; };

// One decoded value: absent, integer, double, boolean, text or date-time.
using BoxValue = std::variant<std::monostate, Integer, DoubleValue, bool, QString, QDateTime>;

const char* valueKindName(const BoxValue& v);

class BoxWriter {
public:
    void writeByte(quint8 b) { out_.append(char(b)); }
    void writeUint32(quint32 v);
    void writeDoubleBits(double v);

    void writeNull() { writeByte(quint8(ValueTag::Null)); }
    void writeInteger(qint64 v);
    void writeBool(bool v);
    void writeText(const QString& v);
    // Throws BoxError for an invalid date-time or one outside the stored range. A value with a
    // fixed offset or a named zone is stored as its UTC instant.
    void writeDateTime(const QDateTime& v);
    void writeOptionalDateTime(const std::optional<QDateTime>& v);

    const QByteArray& bytes() const { return out_; }
    QByteArray take() { return std::move(out_); }

private:
    QByteArray out_;
};

class BoxReader {
public:
    explicit BoxReader(QByteArrayView data) : data_(data) {}

    qsizetype position() const { return pos_; }
    qsizetype remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return pos_ >= data_.size(); }

    quint8 readByte();
    quint32 readUint32();
    double readDoubleBits();

    // One tagged value; unsupported tags and malformed payloads throw BoxError.
    BoxValue readValue();

    [[noreturn]] void fail(const QString& reason) const;

private:
    void need(qsizetype n, const char* what) const;

    QByteArrayView data_;
    qsizetype pos_ = 0;
};

// A record's fields as read: field number -> value. A later pair with the same number replaces an
// earlier one.
using FieldTable = std::map<int, BoxValue>;

// Reads the field-count byte and that many (field number, tagged value) pairs.
FieldTable readFieldTable(BoxReader& reader);

// Field accessors for adapters; `name` appears in the error.
QString requiredText(const FieldTable& t, int field, const char* name);
qint64 requiredInteger(const FieldTable& t, int field, const char* name);
bool requiredBool(const FieldTable& t, int field, const char* name);
QDateTime requiredDateTime(const FieldTable& t, int field, const char* name);
// Missing or absent -> the default; otherwise must be an integer.
qint64 integerOr(const FieldTable& t, int field, const char* name, qint64 absent);
// Missing or absent -> nullopt; otherwise must be a date-time.
std::optional<QDateTime> optionalDateTime(const FieldTable& t, int field, const char* name);

}  // namespace mirel::box
