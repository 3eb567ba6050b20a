#pragma once
// QML's view of a published meetings view model: one list model per section over the rows of the
// clone it was given. Publishing a new clone resets the three models; the view model the owner
// keeps mutating is never shown directly.
//
// Roles: type ("RECENT_HEADER", "ITEM_CARD", ...), headerText (empty on cards), meetingId (the
// record's id, empty when absent) and meeting (the record's fields as a map, as wire JSON names
// them; empty on headers).

#include "presentation/meetings/calendar_meeting_ui_data.h"

#include <QAbstractListModel>
#include <QObject>

namespace mirel {

class MeetingListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { TypeRole = Qt::UserRole + 1, HeaderTextRole, MeetingIdRole, MeetingRole };

    explicit MeetingListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    void setRows(MeetingSection rows);
    const MeetingSection &rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    MeetingSection m_rows;
};

class MeetingSectionsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *ongoing READ ongoing CONSTANT)
    Q_PROPERTY(QObject *upcoming READ upcoming CONSTANT)
    Q_PROPERTY(QObject *past READ past CONSTANT)
    Q_PROPERTY(bool noData READ noData NOTIFY published)
public:
    explicit MeetingSectionsModel(QObject *parent = nullptr);

    // Shows `clone` (a clone() of the owner's view model).
    void publish(CalendarMeetingUIData clone);
    const CalendarMeetingUIData &current() const { return m_current; }

    MeetingListModel *ongoing() const { return m_ongoing; }
    MeetingListModel *upcoming() const { return m_upcoming; }
    MeetingListModel *past() const { return m_past; }
    bool noData() const { return m_current.isNoData(); }

signals:
    void published();

private:
    CalendarMeetingUIData m_current;
    MeetingListModel *m_ongoing;
    MeetingListModel *m_upcoming;
    MeetingListModel *m_past;
};

} // namespace mirel
