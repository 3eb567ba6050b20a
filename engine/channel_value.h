#pragma once
// Values that may cross a channel between the host and an engine. Only plain data crosses:
// null, bool, integer (qint64), double, QString, QByteArray (typed data), QVariantList and
// string-keyed QVariantMap, nested freely. Anything else (a QObject*, a date, a hash) is refused,
// so no engine can reach another engine's objects through a message.

#include <QString>
#include <QVariant>
#include <optional>

namespace mirel::engine {

// Checks that `value` is made only of channel kinds; on failure `why` names the first offender
// with its path (for example "$.state.when: QDateTime").
bool isChannelValue(const QVariant &value, QString *why = nullptr);

// True when `value` is a string-keyed map (an empty map included).
bool isStringMap(const QVariant &value);

// Reads a channel call's arguments with the channel table's rules, held here once:
// - a key whose value has the wrong type takes its default;
// - arguments that are not a string-keyed map read as an empty map (every key takes its default);
//   callers whose row says "ignored" check isMap() first.
class ArgReader {
public:
    explicit ArgReader(const QVariant &arguments);

    bool isMap() const { return m_isMap; }
    const QVariantMap &map() const { return m_map; }
    bool has(const QString &key) const { return m_map.contains(key); }

    QString string(const QString &key, const QString &fallback = {}) const;
    std::optional<QString> optionalString(const QString &key) const;
    bool boolean(const QString &key, bool fallback) const;
    std::optional<bool> optionalBool(const QString &key) const;
    std::optional<double> number(const QString &key) const;
    std::optional<QByteArray> bytes(const QString &key) const;

private:
    QVariantMap m_map;
    bool m_isMap = false;
};

} // namespace mirel::engine

namespace mirel::engine {
// Converts a value that came from QML or from Qt APIs into channel kinds where a lossless form
// exists (int to qint64, QVariantHash to QVariantMap, QJSValue to its variant, ...). Values with no
// plain-data form are left as they are, so isChannelValue() still refuses them.
QVariant toChannelValue(const QVariant &value);
} // namespace mirel::engine
