#pragma once
// A QML list model over rows a view model gives whole, one QVariantMap per row. `setRows`
// compares the new rows with the shown ones by each row's key and turns the difference into row
// removals, moves, inserts and data changes (never a reset), so a ListView or Repeater keeps its
// scroll position, its delegates and their state (focus, typed text, running animations) when
// the rows are given again: a next page is one insert at the end, a delete one removal, a
// selection one data change, the same rows again nothing at all.
//
// Delegates read the row as `modelData` and their place as `index`, as with a JS array model;
// `count` and `get(i)` stand in for `length` and `[i]`.
//
// A row's key is its "id" (else "key", else "uuid") unless the model is given a key function;
// rows with the same key are told apart by their order, and a row without any key by its place.

#include <QAbstractListModel>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace mirel {

class RowListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using KeyOf = std::function<QString(const QVariantMap &row)>;

    explicit RowListModel(QObject *parent = nullptr);
    explicit RowListModel(KeyOf keyOf, QObject *parent = nullptr);
    // The key function that reads one field of the row.
    static KeyOf byField(const QString &field);

    void setRows(const QVariantList &rows);
    const QVariantList &rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }
    Q_INVOKABLE QVariantMap get(int index) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QStringList keysOf(const QVariantList &rows) const;

    KeyOf m_keyOf;
    QVariantList m_rows;
    QStringList m_keys;
};

} // namespace mirel
