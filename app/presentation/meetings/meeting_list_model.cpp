/*
 * Gives QML the rows of one published clone at a time. publish stores the clone, resets the three
 * section models from it and emits published last, so a handler finds rows and noData that agree.
 */
#include "presentation/meetings/meeting_list_model.h"

#include <QJsonDocument>

namespace mirel {

void MeetingListModel::setRows(MeetingSection rows)
{
    // Compared before the move, after which the old size is lost. Replacing 3 rows by 3 others
    // resets the model but emits no countChanged.
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

// The list is flat: a valid parent is a row, and rows have no children.
int MeetingListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant MeetingListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const MeetingListItem &row = *m_rows.at(index.row());
    switch (role) {
    case TypeRole:
        return wire::enumName(row.type);
    case HeaderTextRole:
        return row.headerText.value_or(QString());
    case MeetingIdRole:
        return row.meeting ? row.meeting->id.value_or(QString()) : QString();
    case MeetingRole:
        if (!row.meeting)
            return QVariantMap();
        // Goes through JSON text to turn the record's fields into Qt types; the work is repeated
        // on each read of this role.
        return QJsonDocument::fromJson(QByteArray::fromStdString(row.meeting->keptFields().dump())).toVariant();
    default:
        return {};
    }
}

QHash<int, QByteArray> MeetingListModel::roleNames() const
{
    return {{TypeRole, "type"}, {HeaderTextRole, "headerText"}, {MeetingIdRole, "meetingId"}, {MeetingRole, "meeting"}};
}

MeetingSectionsModel::MeetingSectionsModel(QObject *parent)
    : QObject(parent)
    , m_ongoing(new MeetingListModel(this))
    , m_upcoming(new MeetingListModel(this))
    , m_past(new MeetingListModel(this))
{
}

void MeetingSectionsModel::publish(CalendarMeetingUIData clone)
{
    m_current = std::move(clone);
    m_ongoing->setRows(m_current.ongoingMeetings);
    m_upcoming->setRows(m_current.upcomingMeetings);
    m_past->setRows(m_current.pastMeetings);
    emit published();
}

} // namespace mirel
