/*
 * Shows the recorded network exchanges as a list model with the newest on top. The traffic object
 * stores them oldest first and announces each change by a signal. The model answers with its own
 * row count, which moves only between the matching begin and end calls, and reads the exchange
 * itself from the traffic object when a view asks for data.
 */
#include "presentation/dashboard/network_inspector_model.h"

namespace mirel {

NetworkInspectorModel::NetworkInspectorModel(NetworkTraffic &traffic, QObject *parent)
    : QAbstractListModel(parent), m_traffic(&traffic), m_rows(static_cast<int>(traffic.exchanges().size()))
{
    // A full store drops its oldest exchange as it records a new one, so one signal can mean two
    // row changes. With 5 rows, row 4 is removed first and row 0 inserted next, and m_rows goes
    // from 5 to 4 and back to 5.
    connect(&traffic, &NetworkTraffic::recorded, this, [this](bool droppedFirst) {
        // The oldest exchange is the last row; the newest goes in at the top.
        if (droppedFirst && m_rows > 0) {
            beginRemoveRows({}, m_rows - 1, m_rows - 1);
            --m_rows;
            endRemoveRows();
        }
        beginInsertRows({}, 0, 0);
        ++m_rows;
        endInsertRows();
        emit countChanged();
    });
    connect(&traffic, &NetworkTraffic::cleared, this, [this] {
        beginResetModel();
        m_rows = 0;
        endResetModel();
        emit countChanged();
    });
    // The traffic object may go before the model. The reset makes the views let go of their rows,
    // which could no longer be read.
    connect(&traffic, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_rows = 0;
        endResetModel();
        emit countChanged();
    });
}

int NetworkInspectorModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a row has no children, so a valid parent has none to report.
    if (parent.isValid() || !m_traffic)
        return 0;
    return m_rows;
}

const NetworkTraffic::Exchange &NetworkInspectorModel::at(int row) const
{
    const auto &all = m_traffic->exchanges();
    // Turns a row into a position in the store: with 3 exchanges, row 0 reads position 2 and row 2
    // reads position 0. The caller checks the range first.
    return all.at(all.size() - 1 - row);
}

QVariant NetworkInspectorModel::data(const QModelIndex &index, int role) const
{
    // rowCount() is 0 once the traffic object is gone, so the pointer is not followed then. The
    // last test covers the time between two row changes, when m_rows and the store can differ.
    if (!index.isValid() || index.row() >= rowCount() || index.row() >= m_traffic->exchanges().size())
        return {};
    const auto &e = at(index.row());
    switch (role) {
    case MethodRole: return QString::fromLatin1(e.method);
    case UrlRole: return e.url;
    case OutcomeRole: return e.status >= 0 ? QString::number(e.status) : e.failure;
    // A negative status, where the outcome is the failure text, counts as failed too, and so does
    // a redirect such as 304.
    case FailedRole: return e.status < 200 || e.status > 299;
    case DurationRole: return QStringLiteral("%1 ms").arg(e.durationMs);
    case TimeRole: return e.at.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    default: return {};
    }
}

QHash<int, QByteArray> NetworkInspectorModel::roleNames() const
{
    return {{MethodRole, "method"}, {UrlRole, "url"},   {OutcomeRole, "outcome"},
            {FailedRole, "failed"}, {DurationRole, "duration"}, {TimeRole, "time"}};
}

QString NetworkInspectorModel::summary() const
{
    const int n = count();
    if (n == 0)
        return QStringLiteral("No exchanges yet");
    return n == 1 ? QStringLiteral("1 exchange") : QStringLiteral("%1 exchanges").arg(n);
}

void NetworkInspectorModel::clear()
{
    // The rows are not touched here: they go when the traffic object emits cleared.
    if (m_traffic)
        m_traffic->clear();
}

} // namespace mirel
