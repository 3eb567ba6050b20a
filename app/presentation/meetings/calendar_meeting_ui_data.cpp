/*
 * Builds the rows of three meeting sections and rebuilds them when a meeting is removed. The
 * filling methods wrap the shared records in cards; past meetings go through appendGrouped, which
 * puts a day header wherever the label changes. Rows are not edited in place: a removal extracts
 * the remaining records and runs the same filling methods again. The first page of past meetings
 * belongs to addPastMeetings, which clears the section, and later pages to appendPastMeetings,
 * which reads the rows already there.
 */
#include "presentation/meetings/calendar_meeting_ui_data.h"

#include "ground/utils/date_utils.h"
#include "ground/utils/iso_date_time.h"

#include <QSet>

namespace mirel {

namespace {

QString dayLabel(const std::optional<QString> &startTime, const QLocale &locale)
{
    if (!startTime)
        return QString::fromLatin1(kUnknownDateLabel);
    const auto start = parseIsoDateTime(*startTime);
    if (!start)
        return QString::fromLatin1(kUnknownDateLabel);
    // Converted to local time before the date is taken: 23:30 UTC on 7 March is "8 MAR" two hours
    // east of UTC.
    return locale.toString(start->toLocalTime().date(), QStringLiteral("d MMM")).toUpper();
}

// A missing value matches nothing, not even an empty id.
bool sameTrimmed(const std::optional<QString> &value, const QString &trimmedId)
{
    return value && value->trimmed() == trimmedId;
}

} // namespace

QString meetingDayLabel(const std::optional<QString> &startTime) { return dayLabel(startTime, dateLocale()); }

MeetingListItemPtr MeetingListItem::card(CalendarMeetingPtr meeting)
{
    return std::make_shared<const MeetingListItem>(MeetingListItem{ListItemType::ITEM_CARD, std::move(meeting), std::nullopt});
}

MeetingListItemPtr MeetingListItem::header(ListItemType type, QString text)
{
    return std::make_shared<const MeetingListItem>(MeetingListItem{type, nullptr, std::move(text)});
}

void CalendarMeetingUIData::addOnGoingMeetings(const QList<CalendarMeetingPtr> &meetings)
{
    ongoingMeetings.clear();
    ongoingMeetings.reserve(meetings.size());
    for (const auto &m : meetings)
        ongoingMeetings.append(MeetingListItem::card(m));
}

void CalendarMeetingUIData::addUpcomingMeetings(const QList<CalendarMeetingPtr> &meetings)
{
    upcomingMeetings.clear();
    upcomingMeetings.reserve(meetings.size());
    for (const auto &m : meetings) {
        // A null entry still gets a card, which extractTileMeetings later leaves out.
        if (m)
            m->isUpcoming = true;
        upcomingMeetings.append(MeetingListItem::card(m));
    }
}

void CalendarMeetingUIData::addPastMeetings(const QList<CalendarMeetingPtr> &meetings)
{
    pastMeetings.clear();
    // The extra quarter is room for day headers. It is only a capacity hint: with more headers the
    // list simply grows.
    pastMeetings.reserve(meetings.size() + meetings.size() / 4);
    appendGrouped(meetings, std::nullopt);
}

void CalendarMeetingUIData::appendPastMeetings(const QList<CalendarMeetingPtr> &meetings)
{
    if (meetings.isEmpty())
        return;
    QSet<QString> listed;
    // as_const keeps the loop from detaching the list, which may share its data with a published
    // clone.
    for (const auto &row : std::as_const(pastMeetings))
        if (row->type == ListItemType::ITEM_CARD && row->meeting && row->meeting->id)
            listed.insert(*row->meeting->id);
    QList<CalendarMeetingPtr> fresh;
    for (const auto &m : meetings)
        if (!m || !m->id || !listed.contains(*m->id))
            fresh.append(m);
    if (fresh.isEmpty())
        return;
    std::optional<QString> label;
    // Searches backwards for the day the section ends on. A header without text yields an empty
    // label, which equals no day label, so the new page starts with its own header; the same
    // happens when no header is found.
    for (auto it = pastMeetings.crbegin(); it != pastMeetings.crend(); ++it) {
        const ListItemType type = (*it)->type;
        if (type == ListItemType::COMING_UP_HEADER || type == ListItemType::RECENT_HEADER) {
            label = (*it)->headerText.value_or(QString());
            break;
        }
    }
    appendGrouped(fresh, std::move(label));
}

void CalendarMeetingUIData::appendGrouped(const QList<CalendarMeetingPtr> &meetings, std::optional<QString> label)
{
    const QLocale locale = dateLocale();
    for (const auto &m : meetings) {
        QString day = dayLabel(m ? m->startTime : std::nullopt, locale);
        // Without a label, starts on 7, 7 and 6 March give five rows: header, card, card, header,
        // card. The label must be copied before `day` is moved into the header.
        if (!label || *label != day) {
            label = day;
            pastMeetings.append(MeetingListItem::header(ListItemType::RECENT_HEADER, std::move(day)));
        }
        pastMeetings.append(MeetingListItem::card(m));
    }
}

bool CalendarMeetingUIData::removeMeetingById(const QString &id)
{
    const QString wanted = id.trimmed();
    if (wanted.isEmpty())
        return false;
    // Dereferencing each meeting relies on extractTileMeetings dropping null ones. `lost` is
    // carried across the three calls, so one match in any section is enough.
    auto keep = [&wanted](const MeetingSection &section, bool &lost) {
        const QList<CalendarMeetingPtr> all = extractTileMeetings(section);
        QList<CalendarMeetingPtr> kept;
        for (const auto &m : all)
            if (!meetingMatchesId(*m, wanted))
                kept.append(m);
        lost = lost || kept.size() != all.size();
        return kept;
    };
    bool lost = false;
    const auto ongoing = keep(ongoingMeetings, lost);
    const auto upcoming = keep(upcomingMeetings, lost);
    const auto past = keep(pastMeetings, lost);
    // All three lists are worked out before any section is touched, so a miss leaves the existing
    // rows as they were.
    if (!lost)
        return false;
    addOnGoingMeetings(ongoing);
    addUpcomingMeetings(upcoming);
    // Regrouping can merge runs: when the only 6 March meeting between two runs of 7 March goes, a
    // single "7 MAR" header remains.
    addPastMeetings(past);
    return true;
}

bool CalendarMeetingUIData::isNoData() const
{
    return ongoingMeetings.isEmpty() && upcomingMeetings.isEmpty() && pastMeetings.isEmpty();
}

// Empties the sections only; servingMode keeps its value.
void CalendarMeetingUIData::clearAllStates()
{
    ongoingMeetings.clear();
    upcomingMeetings.clear();
    pastMeetings.clear();
}

QList<CalendarMeetingPtr> CalendarMeetingUIData::extractTileMeetings(const MeetingSection &section)
{
    QList<CalendarMeetingPtr> out;
    for (const auto &row : section)
        if (row->type == ListItemType::ITEM_CARD && row->meeting)
            out.append(row->meeting);
    return out;
}

bool CalendarMeetingUIData::meetingMatchesId(const CalendarMeetingDo &meeting, const QString &trimmedId)
{
    return sameTrimmed(meeting.id, trimmedId) || sameTrimmed(meeting.eventId, trimmedId);
}

} // namespace mirel
