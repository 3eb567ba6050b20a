/*
 * Keeps two parallel lists, the rows and their keys, and edits them in step so that views see
 * small changes. setRows() derives unique keys for the new rows, removes the rows whose key is
 * gone, then walks the new order inserting, moving and updating. Each edit of the lists sits
 * between the matching begin and end calls of QAbstractListModel, which views rely on to keep
 * their indexes right.
 */
#include "presentation/ui_kit/row_list_model.h"

#include <QHash>
#include <QSet>

namespace mirel {

namespace {
constexpr int kRowRole = Qt::UserRole + 1;

QString defaultKey(const QVariantMap &row)
{
    // A field that is missing, null or empty falls through to the next one, so a row with an empty
    // "id" can still be known by its "key".
    for (const char *field : {"id", "key", "uuid"}) {
        const QVariant value = row.value(QLatin1String(field));
        if (value.isValid() && !value.isNull() && !value.toString().isEmpty())
            return value.toString();
    }
    return {};
}
} // namespace

RowListModel::RowListModel(QObject *parent) : RowListModel(KeyOf{}, parent) {}

RowListModel::RowListModel(KeyOf keyOf, QObject *parent)
    : QAbstractListModel(parent)
    , m_keyOf(keyOf ? std::move(keyOf) : KeyOf(defaultKey))
{
}

RowListModel::KeyOf RowListModel::byField(const QString &field)
{
    return [field](const QVariantMap &row) { return row.value(field).toString(); };
}

QStringList RowListModel::keysOf(const QVariantList &rows) const
{
    QStringList keys;
    keys.reserve(rows.size());
    QHash<QString, int> seen;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QString key = m_keyOf(rows.at(i).toMap());
        if (key.isEmpty())
            key = QStringLiteral("\x1f@") + QString::number(i); // keyless: by place
        // The first row with a key keeps it and later ones get a numbered suffix: two rows "a"
        // become "a" and an "a" ending in "#1". The diff looks rows up by key, so repeats have to
        // differ.
        const int n = seen[key]++;
        keys << (n == 0 ? key : key + QStringLiteral("\x1f#") + QString::number(n));
    }
    return keys;
}

void RowListModel::setRows(const QVariantList &rows)
{
    const QStringList keys = keysOf(rows);
    const int countBefore = count();
    const QSet<QString> wanted(keys.cbegin(), keys.cend());

    // Rows that are gone, from the end, a run at a time.
    for (int i = int(m_keys.size()) - 1; i >= 0;) {
        if (wanted.contains(m_keys.at(i))) {
            --i;
            continue;
        }
        // Widens the run downwards so neighbouring removals reach the views as one change. Going
        // from the end leaves the indexes still to be visited valid.
        int first = i;
        while (first > 0 && !wanted.contains(m_keys.at(first - 1)))
            --first;
        beginRemoveRows({}, first, i);
        m_keys.remove(first, i - first + 1);
        m_rows.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }

    // Then the new order, place by place: a kept row moved up to its place, new rows inserted a
    // run at a time, a kept row whose content changed told so.
    const QSet<QString> kept(m_keys.cbegin(), m_keys.cend());
    // On each pass the first i shown rows already match the new order, and kept rows not yet
    // placed stand at i or later.
    for (int i = 0; i < int(keys.size());) {
        const QString &key = keys.at(i);
        if (!kept.contains(key)) {
            int last = i;
            while (last + 1 < int(keys.size()) && !kept.contains(keys.at(last + 1)))
                ++last;
            beginInsertRows({}, i, last);
            for (int k = i; k <= last; ++k) {
                m_keys.insert(k, keys.at(k));
                m_rows.insert(k, rows.at(k));
            }
            endInsertRows();
            i = last + 1;
            continue;
        }
        if (m_keys.at(i) != key) {
            // The key is known to be kept and is not at i, so it lies further down. Moves
            // therefore only go upwards, which lets i serve directly as the destination row.
            const int from = int(m_keys.indexOf(key, i + 1));
            beginMoveRows({}, from, from, {}, i);
            m_keys.move(from, i);
            m_rows.move(from, i);
            endMoveRows();
        }
        if (m_rows.at(i) != rows.at(i)) {
            m_rows[i] = rows.at(i);
            const QModelIndex at = index(i);
            emit dataChanged(at, at, {kRowRole});
        }
        ++i;
    }
    // Compared once at the end, so swapping one row for another emits no countChanged().
    if (count() != countBefore)
        emit countChanged();
}

QVariantMap RowListModel::get(int i) const
{
    return i >= 0 && i < count() ? m_rows.at(i).toMap() : QVariantMap();
}

int RowListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant RowListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count() || role != kRowRole)
        return {};
    return m_rows.at(index.row());
}

QHash<int, QByteArray> RowListModel::roleNames() const { return {{kRowRole, "modelData"}}; }

} // namespace mirel
