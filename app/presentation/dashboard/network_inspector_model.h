#pragma once
// The developer's network page: the first REST client's exchanges, newest first, one row each,
// changed row by row as they happen.

#include "data/network/network_traffic.h"

#include <QAbstractListModel>
#include <QPointer>

namespace mirel {

class NetworkInspectorModel final : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY countChanged)
public:
    enum Role { MethodRole = Qt::UserRole + 1, UrlRole, OutcomeRole, FailedRole, DurationRole, TimeRole };

    explicit NetworkInspectorModel(NetworkTraffic &traffic, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }
    // "No exchanges yet", "1 exchange", "12 exchanges".
    QString summary() const;
    Q_INVOKABLE void clear();

signals:
    void countChanged();

private:
    const NetworkTraffic::Exchange &at(int row) const; // row 0 is the newest
    QPointer<NetworkTraffic> m_traffic;
    int m_rows = 0; // the rows the views know of
};

} // namespace mirel
