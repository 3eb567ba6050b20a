/*
 * Compares each new row list with the held one from both ends, then reports at most one removal
 * and one insertion, followed by a refresh of every row. setRows stores the list together with its
 * moment, and data works a card's map out of both at each read, so no card is cached. Whether a
 * row survives is decided by sameRow, which looks at a meeting's id and not at its other fields.
 */
#include "presentation/meetings/meetings_list_rows_model.h"

namespace mirel {

namespace {

// The same meeting: one record, or two records with one id (a reload brings new records).
bool sameMeeting(const CalendarMeetingPtr &a, const CalendarMeetingPtr &b)
{
    // Two null pointers are equal here, which lets rows without a meeting match each other.
    if (a == b)
        return true;
    // Without a non-empty id on both sides, two separate records count as different meetings, so
    // the row is replaced rather than kept.
    return a && b && a->id && b->id && !a->id->isEmpty() && *a->id == *b->id;
}

// Two rows stand for the same thing on screen (a card may still show changed fields).
bool sameRow(const MeetingsListRow &a, const MeetingsListRow &b)
{
    // A changed meeting title leaves the row the same and reaches the view through dataChanged; a
    // changed variant, height or set of actions makes it a different row.
    return a.kind == b.kind && a.text == b.text && a.liveDot == b.liveDot && a.fullWidth == b.fullWidth &&
           sameMeeting(a.meeting, b.meeting) && a.variant == b.variant && a.actions == b.actions && a.height == b.height &&
           a.shimmerRows == b.shimmerRows;
}

QString variantName(MeetingsPageCardVariant variant)
{
    switch (variant) {
    case MeetingsPageCardVariant::live: return QStringLiteral("live");
    case MeetingsPageCardVariant::upNext: return QStringLiteral("upNext");
    case MeetingsPageCardVariant::recent: return QStringLiteral("recent");
    }
    return {};
}

} // namespace

QString meetingsListRowKindName(MeetingsListRowKind kind)
{
    using K = MeetingsListRowKind;
    switch (kind) {
    case K::spacer: return QStringLiteral("spacer");
    case K::recordingCard: return QStringLiteral("recordingCard");
    case K::shimmer: return QStringLiteral("shimmer");
    case K::error: return QStringLiteral("error");
    case K::empty: return QStringLiteral("empty");
    case K::noResults: return QStringLiteral("noResults");
    case K::sectionHeader: return QStringLiteral("sectionHeader");
    case K::card: return QStringLiteral("card");
    case K::viewMore: return QStringLiteral("viewMore");
    case K::loadingMore: return QStringLiteral("loadingMore");
    }
    return {};
}

void MeetingsListRowsModel::setRows(QList<MeetingsListRow> rows, const QDateTime &now)
{
    const qsizetype oldCount = m_rows.size();
    const qsizetype newCount = rows.size();
    qsizetype prefix = 0;
    while (prefix < oldCount && prefix < newCount && sameRow(m_rows[prefix], rows[prefix]))
        ++prefix;
    // The suffix may use only what the prefix left over, so no row is counted twice. Going from
    // [A, B, C] to [A, C] gives prefix 1 and suffix 1, hence one removal at row 1 and no
    // insertion.
    qsizetype suffix = 0;
    while (suffix < oldCount - prefix && suffix < newCount - prefix &&
           sameRow(m_rows[oldCount - 1 - suffix], rows[newCount - 1 - suffix]))
        ++suffix;

    // Views may call data as soon as the insertion is signalled, so the new moment has to be in
    // place before that.
    m_now = now;
    const qsizetype oldMiddle = oldCount - prefix - suffix;
    const qsizetype newMiddle = newCount - prefix - suffix;
    if (oldMiddle > 0) {
        beginRemoveRows({}, int(prefix), int(prefix + oldMiddle - 1));
        m_rows.remove(prefix, oldMiddle);
        endRemoveRows();
    }
    if (newMiddle > 0) {
        beginInsertRows({}, int(prefix), int(prefix + newMiddle - 1));
        m_rows.insert(prefix, newMiddle, MeetingsListRow{});
        for (qsizetype i = 0; i < newMiddle; ++i)
            m_rows[prefix + i] = rows[prefix + i];
        endInsertRows();
    }
    // The kept rows take the new values (the same meeting may carry changed fields).
    m_rows = std::move(rows);
    // The list already had its new length before the assignment above, so no further row signals
    // are needed. An empty list has no index to report.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size() - 1)));
    if (oldCount != newCount)
        emit countChanged();
}

int MeetingsListRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MeetingsListRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const MeetingsListRow &row = m_rows[index.row()];
    const bool card = row.kind == MeetingsListRowKind::card && row.meeting;
    switch (role) {
    case KindRole: return meetingsListRowKindName(row.kind);
    case TextRole: return row.text;
    case LiveDotRole: return row.liveDot;
    case FullWidthRole: return row.fullWidth;
    case RowHeightRole: return row.height;
    case ShimmerRowsRole: return row.shimmerRows;
    case VariantRole: return card ? variantName(row.variant) : QString();
    case MeetingIdRole: return card ? row.meeting->id.value_or(QString()) : QString();
    // Time-dependent card values stay at the moment of the last setRows until it is called again.
    case CardRole:
        return card ? presentMeetingsPageCard(*row.meeting, row.variant, m_now, row.actions).toVariantMap() : QVariantMap();
    }
    return {};
}

QHash<int, QByteArray> MeetingsListRowsModel::roleNames() const
{
    return {
        {KindRole, "kind"},           {TextRole, "text"},         {LiveDotRole, "liveDot"},
        {FullWidthRole, "fullWidth"}, {RowHeightRole, "rowHeight"}, {ShimmerRowsRole, "shimmerRows"},
        {VariantRole, "variant"},     {MeetingIdRole, "meetingId"}, {CardRole, "card"},
    };
}

} // namespace mirel
