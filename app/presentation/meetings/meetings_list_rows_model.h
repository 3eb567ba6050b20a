#pragma once
// The meetings list body's rows as a list model for a QML ListView whose delegate follows the
// row's kind. Setting new rows keeps the rows both lists start and end with (their delegates and
// the scroll position stay), replaces only the rows between and refreshes the kept ones, so that
// a next recent page or a removed meeting does not reset the view.
//
// Roles: kind ("spacer", "recordingCard", "shimmer", "error", "empty", "noResults",
// "sectionHeader", "card", "viewMore", "loadingMore"), text, liveDot, fullWidth, rowHeight,
// shimmerRows, variant ("live", "upNext", "recent"; empty off cards), meetingId (empty when
// absent) and card (the card's map as `MeetingsPageCard::toVariantMap` gives it; empty off cards).

#include "presentation/meetings/meetings_list_body.h"

#include <QAbstractListModel>
#include <QDateTime>

namespace mirel {

class MeetingsListRowsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        TextRole,
        LiveDotRole,
        FullWidthRole,
        RowHeightRole,
        ShimmerRowsRole,
        VariantRole,
        MeetingIdRole,
        CardRole,
    };

    explicit MeetingsListRowsModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    // The rows to show and the moment their cards are worked out for.
    void setRows(QList<MeetingsListRow> rows, const QDateTime &now);
    const QList<MeetingsListRow> &rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<MeetingsListRow> m_rows;
    QDateTime m_now;
};

// The name of a row kind as the model's "kind" role gives it.
QString meetingsListRowKindName(MeetingsListRowKind kind);

} // namespace mirel
