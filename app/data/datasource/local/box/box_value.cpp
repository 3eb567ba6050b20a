/*
 * Turns values into bytes and back: a tag byte, then a payload whose numbers are little-endian.
 * BoxWriter appends to out_, and BoxReader walks data_ with pos_, testing the length before it
 * reads. readFieldTable() collects numbered values into a table, from which the functions at the
 * end take one field and insist on its type. Bad input and values that cannot be stored end in a
 * BoxError.
 */
#include "data/datasource/local/box/box_value.h"

#include <QStringDecoder>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace mirel::box {

// The numbers are positions in BoxValue's list of alternatives and must follow its order.
const char* valueKindName(const BoxValue& v) {
    switch (v.index()) {
    case 0: return "absent";
    case 1: return "integer";
    case 2: return "double";
    case 3: return "boolean";
    case 4: return "text";
    case 5: return "date-time";
    }
    return "unknown";
}

// ---- writing

void BoxWriter::writeUint32(quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out_.append(b, 4);
}

void BoxWriter::writeDoubleBits(double v) {
    quint64 bits;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof bits);
    char b[8];
    qToLittleEndian(bits, b);
    out_.append(b, 8);
}

// Integers travel as doubles, which hold whole numbers exactly up to 2^53 in magnitude.
void BoxWriter::writeInteger(qint64 v) {
    writeByte(quint8(ValueTag::Integer));
    writeDoubleBits(static_cast<double>(v));
}

void BoxWriter::writeBool(bool v) {
    writeByte(quint8(ValueTag::Boolean));
    writeByte(v ? 1 : 0);
}

void BoxWriter::writeText(const QString& v) {
    const QByteArray utf8 = v.toUtf8();
    // Tested before the tag is written, so a refused text leaves no half value in out_. The length
    // counts UTF-8 bytes: "é" gives 2.
    if (quint64(utf8.size()) > 0xFFFFFFFFull) throw BoxError("text too long to store");
    writeByte(quint8(ValueTag::Text));
    writeUint32(quint32(utf8.size()));
    out_.append(utf8);
}

void BoxWriter::writeDateTime(const QDateTime& v) {
    if (!v.isValid()) throw BoxError("cannot store an invalid date-time");
    // Only this distinction is kept with the instant: a value with a fixed offset or a time zone
    // is read back as UTC.
    const bool local = v.timeSpec() == Qt::LocalTime;
    const qint64 ms = v.toMSecsSinceEpoch();
    if (std::abs(double(ms)) > kMaxDateTimeMs) throw BoxError("date-time outside the storable range");
    writeByte(quint8(ValueTag::DateTime));
    writeDoubleBits(double(ms));
    writeByte(local ? 0 : 1);
}

void BoxWriter::writeOptionalDateTime(const std::optional<QDateTime>& v) {
    if (v) writeDateTime(*v);
    else writeNull();
}

// ---- reading

void BoxReader::fail(const QString& reason) const {
    // Reports pos_ as it is, which is why readValue() goes back to the start of a bad value before
    // it calls this.
    throw BoxError(QStringLiteral("offset %1: %2").arg(pos_).arg(reason));
}

// Callers ask before they move pos_. With a double's tag at offset 10 and too few bytes after it,
// the message says offset 11.
void BoxReader::need(qsizetype n, const char* what) const {
    if (n > remaining())
        fail(QStringLiteral("%1 needs %2 bytes, %3 remain").arg(QLatin1String(what)).arg(n).arg(remaining()));
}

quint8 BoxReader::readByte() {
    need(1, "a byte");
    return quint8(data_[pos_++]);
}

quint32 BoxReader::readUint32() {
    need(4, "a 32-bit count");
    const quint32 v = qFromLittleEndian<quint32>(data_.data() + pos_);
    pos_ += 4;
    return v;
}

double BoxReader::readDoubleBits() {
    need(8, "a double");
    const quint64 bits = qFromLittleEndian<quint64>(data_.data() + pos_);
    pos_ += 8;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

BoxValue BoxReader::readValue() {
    const qsizetype start = pos_;
    const quint8 tag = readByte();
    switch (tag) {
    case quint8(ValueTag::Null):
        return std::monostate{};
    case quint8(ValueTag::Integer): {
        // The upper bound is excluded: 2^63 does not fit a qint64 while -2^63 does, and casting a
        // double out of range is undefined.
        const double d = readDoubleBits();
        // Integers are written from a qint64; anything else is not ours.
        if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
            pos_ = start;
            fail(QStringLiteral("integer value is not a whole number in range"));
        }
        return Integer{static_cast<qint64>(d)};
    }
    case quint8(ValueTag::Double):
        return DoubleValue{readDoubleBits()};
    case quint8(ValueTag::Boolean): {
        const quint8 b = readByte();
        if (b > 1) {
            pos_ = start;
            fail(QStringLiteral("boolean byte %1 is neither 0 nor 1").arg(b));
        }
        return b == 1;
    }
    case quint8(ValueTag::Text): {
        const quint32 length = readUint32();
        if (qint64(length) > remaining()) {
            const qsizetype left = remaining();
            pos_ = start;
            fail(QStringLiteral("text length %1 exceeds the %2 remaining bytes").arg(length).arg(left));
        }
        const QByteArrayView utf8 = data_.sliced(pos_, qsizetype(length));
        // Stateless makes a character cut off at the end an error instead of keeping it for a next
        // call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The conversion to QString does the decoding, so hasError() means something only after
        // this line.
        QString text = decoder.decode(utf8);
        if (decoder.hasError()) {
            pos_ = start;
            fail(QStringLiteral("text is not valid UTF-8"));
        }
        pos_ += qsizetype(length);
        return text;
    }
    case quint8(ValueTag::DateTime): {
        const double ms = readDoubleBits();
        const quint8 utc = readByte();
        if (!std::isfinite(ms) || ms != std::trunc(ms) || std::abs(ms) > kMaxDateTimeMs) {
            pos_ = start;
            fail(QStringLiteral("date-time milliseconds out of range"));
        }
        if (utc > 1) {
            pos_ = start;
            fail(QStringLiteral("date-time UTC flag %1 is neither 0 nor 1").arg(utc));
        }
        return QDateTime::fromMSecsSinceEpoch(qint64(ms), utc ? Qt::UTC : Qt::LocalTime);
    }
    default:
        pos_ = start;
        fail(QStringLiteral("unsupported value tag %1").arg(tag));
    }
}

// A count of 3 needs at least 6 more bytes. A field number that comes twice keeps the later value,
// and bytes after the last pair stay unread.
FieldTable readFieldTable(BoxReader& reader) {
    const quint8 count = reader.readByte();
    // Each pair takes at least two bytes (field number and a value tag).
    if (qsizetype(count) * 2 > reader.remaining())
        reader.fail(QStringLiteral("%1 fields announced but only %2 bytes remain").arg(count).arg(reader.remaining()));
    FieldTable table;
    for (int i = 0; i < count; ++i) {
        // Read in its own statement: C++17 evaluates the right side of an assignment first, which
        // would take the value before its number.
        const int field = reader.readByte();
        table[field] = reader.readValue();
    }
    return table;
}

namespace {

[[noreturn]] void fieldError(int field, const char* name, const QString& reason) {
    throw BoxError(QStringLiteral("field %1 (%2): %3").arg(field).arg(QLatin1String(name), reason));
}

// A field stored as null passes here and then fails in expect().
const BoxValue& requiredField(const FieldTable& t, int field, const char* name) {
    const auto it = t.find(field);
    if (it == t.end()) fieldError(field, name, QStringLiteral("missing"));
    return it->second;
}

// The type must match exactly: a DoubleValue is not taken as an integer, even when it is whole.
template <class T>
const T& expect(const BoxValue& v, int field, const char* name, const char* kind) {
    if (const T* p = std::get_if<T>(&v)) return *p;
    fieldError(field, name, QStringLiteral("expected %1, found %2").arg(QLatin1String(kind), QLatin1String(valueKindName(v))));
}

}  // namespace

QString requiredText(const FieldTable& t, int field, const char* name) {
    return expect<QString>(requiredField(t, field, name), field, name, "text");
}

qint64 requiredInteger(const FieldTable& t, int field, const char* name) {
    return expect<Integer>(requiredField(t, field, name), field, name, "integer").value;
}

bool requiredBool(const FieldTable& t, int field, const char* name) {
    return expect<bool>(requiredField(t, field, name), field, name, "boolean");
}

QDateTime requiredDateTime(const FieldTable& t, int field, const char* name) {
    return expect<QDateTime>(requiredField(t, field, name), field, name, "date-time");
}

// A missing field and a stored null both give absent; any other type still throws.
qint64 integerOr(const FieldTable& t, int field, const char* name, qint64 absent) {
    const auto it = t.find(field);
    if (it == t.end() || std::holds_alternative<std::monostate>(it->second)) return absent;
    return expect<Integer>(it->second, field, name, "integer").value;
}

// As in integerOr(), null counts as missing, which is what writeOptionalDateTime() writes for an
// empty optional.
std::optional<QDateTime> optionalDateTime(const FieldTable& t, int field, const char* name) {
    const auto it = t.find(field);
    if (it == t.end() || std::holds_alternative<std::monostate>(it->second)) return std::nullopt;
    return expect<QDateTime>(it->second, field, name, "date-time");
}

}  // namespace mirel::box
