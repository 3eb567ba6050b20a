/*
 * Settles which QVariant types may cross a channel, turns near relatives of those types into them,
 * and reads typed arguments back out. The check and the conversion both recurse through lists and
 * maps, and the conversion's targets are types the check accepts. The argument reader never
 * converts text or flags: a value of another type counts as absent.
 */
#include "engine/channel_value.h"

namespace mirel::engine {

namespace {

// False when `v` holds a value that is not plain data; `where` then gets the path of the first one
// below `v` (".state.when", "[2]") and `kind` its type's name. The path is only put together on a
// failure: every call and reply of every channel is checked, and most carry maps.
bool check(const QVariant &v, QString &where, QString &kind)
{
    // The only integer accepted is the 64-bit one. A plain int fails here unless toChannelValue()
    // has widened it first.
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    case QMetaType::QVariantList: {
        const auto &list = *static_cast<const QVariantList *>(v.constData());
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!check(list[i], where, kind)) {
                where.prepend(QStringLiteral("[%1]").arg(i));
                return false;
            }
        }
        return true;
    }
    case QMetaType::QVariantMap: {
        const auto &map = *static_cast<const QVariantMap *>(v.constData());
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!check(it.value(), where, kind)) {
                where.prepend(QLatin1Char('.') + it.key());
                return false;
            }
        }
        return true;
    }
    default:
        kind = QString::fromLatin1(v.metaType().name());
        return false;
    }
}

} // namespace

// The path grows from the inside out as the recursion returns. For a map whose "items" list holds
// a QDate at index 1, the list prepends "[1]", the map prepends ".items", and the text becomes
// "$.items[1]: QDate".
bool isChannelValue(const QVariant &value, QString *why)
{
    QString where, kind;
    if (check(value, where, kind))
        return true;
    if (why)
        *why = QLatin1Char('$') + where + QStringLiteral(": ") + kind;
    return false;
}

bool isStringMap(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

// Arguments that are not a map leave m_map empty, so every lookup then misses and gives its
// fallback or nullopt.
ArgReader::ArgReader(const QVariant &arguments)
    : m_isMap(isStringMap(arguments))
{
    if (m_isMap)
        m_map = arguments.toMap();
}

QString ArgReader::string(const QString &key, const QString &fallback) const
{
    return optionalString(key).value_or(fallback);
}

// The stored type must match exactly: the number 5 is not read as "5". A missing key and a wrong
// type look the same to the caller.
std::optional<QString> ArgReader::optionalString(const QString &key) const
{
    const auto v = m_map.value(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return std::nullopt;
}

bool ArgReader::boolean(const QString &key, bool fallback) const
{
    return optionalBool(key).value_or(fallback);
}

std::optional<bool> ArgReader::optionalBool(const QString &key) const
{
    const auto v = m_map.value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return std::nullopt;
}

// Integers are accepted besides doubles, but the result is a double, so whole numbers beyond 2^53
// may lose their last digits.
std::optional<double> ArgReader::number(const QString &key) const
{
    const auto v = m_map.value(key);
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return v.toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> ArgReader::bytes(const QString &key) const
{
    const auto v = m_map.value(key);
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return std::nullopt;
}

} // namespace mirel::engine

#include <QJSValue>

namespace mirel::engine {

// Small integers widen to qint64 and float to double; containers are rebuilt with each element
// converted.
QVariant toChannelValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QVariant::fromValue<qint64>(value.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return QVariant::fromValue<qint64>(static_cast<qint64>(value.toULongLong()));
    case QMetaType::Float:
        return QVariant::fromValue<double>(value.toDouble());
    // A string list is a separate metatype that the check would reject, so it is rebuilt as a
    // variant list. Its elements are already strings and need no recursion.
    case QMetaType::QStringList: {
        QVariantList out;
        for (const auto &s : value.toStringList())
            out.append(s);
        return out;
    }
    case QMetaType::QVariantList: {
        QVariantList out;
        for (const auto &v : value.toList())
            out.append(toChannelValue(v));
        return out;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap out;
        const auto map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            out.insert(it.key(), toChannelValue(it.value()));
        return out;
    }
    default:
        // QJSValue has no built-in type constant to use as a case label, hence the comparison
        // here. The unwrapped value is converted again because it may hold ints or nested
        // containers.
        if (value.metaType() == QMetaType::fromType<QJSValue>())
            return toChannelValue(value.value<QJSValue>().toVariant());
        // Unrecognised types pass through unchanged, which leaves it to isChannelValue() to report
        // them.
        return value;
    }
}

} // namespace mirel::engine
