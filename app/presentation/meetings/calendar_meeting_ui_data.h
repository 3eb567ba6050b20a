#pragma once
// The view model of the meeting lists: three sections (ongoing, upcoming, past), each a flat list
// of rows. Ongoing and upcoming hold only meeting cards; past holds a day header (RECENT_HEADER,
// "7 MAR") before each run of meetings of the same local day.
//
// Rows are immutable and hold the shared meeting records: the view model never copies a record,
// so a change made to a record elsewhere shows through every list that holds it. The owner
// mutates one instance and publishes clone()s of it; a clone has lists of its own (rows added to
// the source later do not appear in it) over the same rows and records.
//
//   CalendarMeetingUIData ui;
//   ui.addOnGoingMeetings(ongoing);
//   ui.addUpcomingMeetings(upcoming);      // also sets each record's isUpcoming flag
//   ui.addPastMeetings(firstPage);         // grouped by day, in the given order
//   ui.appendPastMeetings(nextPage);       // continues the last day, skips ids already listed
//   publish(ui.clone());
//
// Everything runs on the UI thread; nothing is persisted.

#include "ground/records/calendar_meeting_do.h"
#include "ground/wire/enum_table.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <memory>
#include <optional>

namespace mirel {

enum class ListItemType { COMING_UP_HEADER, RECENT_HEADER, SPACER, ITEM_CARD, SHOW_ALL };
MIREL_ENUM_TABLE(ListItemType,
    {ListItemType::COMING_UP_HEADER, "COMING_UP_HEADER", "COMING_UP_HEADER"},
    {ListItemType::RECENT_HEADER, "RECENT_HEADER", "RECENT_HEADER"},
    {ListItemType::SPACER, "SPACER", "SPACER"},
    {ListItemType::ITEM_CARD, "ITEM_CARD", "ITEM_CARD"},
    {ListItemType::SHOW_ALL, "SHOW_ALL", "SHOW_ALL"})

// The look a renderer gives the cards of a section; never stored in a row.
enum class MeetingCardType { UPCOMING, RECENT, ONGOING, PAST };
MIREL_ENUM_TABLE(MeetingCardType,
    {MeetingCardType::UPCOMING, "UPCOMING", "UPCOMING"},
    {MeetingCardType::RECENT, "RECENT", "RECENT"},
    {MeetingCardType::ONGOING, "ONGOING", "ONGOING"},
    {MeetingCardType::PAST, "PAST", "PAST"})

enum class ServingMode { SHOW_ALL };
MIREL_ENUM_TABLE(ServingMode, {ServingMode::SHOW_ALL, "SHOW_ALL", "SHOW_ALL"})

// The label of meetings whose start is missing or not an ISO-8601 date-time.
inline constexpr const char *kUnknownDateLabel = "UNKNOWN DATE";

// The day label of a meeting start: the local date as "d MMM" in en-US, upper-cased ("7 MAR"),
// or "UNKNOWN DATE".
QString meetingDayLabel(const std::optional<QString> &startTime);

// One row. All fields are set when the row is made and never change.
struct MeetingListItem {
    ListItemType type = ListItemType::ITEM_CARD;
    CalendarMeetingPtr meeting;          // ITEM_CARD rows only
    std::optional<QString> headerText;   // header rows only

    static std::shared_ptr<const MeetingListItem> card(CalendarMeetingPtr meeting);
    static std::shared_ptr<const MeetingListItem> header(ListItemType type, QString text);
};
using MeetingListItemPtr = std::shared_ptr<const MeetingListItem>;
using MeetingSection = QList<MeetingListItemPtr>;

class CalendarMeetingUIData {
public:
    ServingMode servingMode = ServingMode::SHOW_ALL;
    MeetingSection ongoingMeetings;
    MeetingSection upcomingMeetings;
    MeetingSection pastMeetings;

    // Each replaces its section with one card per meeting, in the given order.
    void addOnGoingMeetings(const QList<CalendarMeetingPtr> &meetings);
    void addUpcomingMeetings(const QList<CalendarMeetingPtr> &meetings);  // flags each as upcoming
    // A RECENT_HEADER whenever the day label differs from the previous row's day, then the card.
    // The input is not sorted: the same day can head more than one run.
    void addPastMeetings(const QList<CalendarMeetingPtr> &meetings);
    // Adds a further page under the past section: meetings whose id is already on a card of the
    // section are skipped (ids compared exactly; a meeting without id is always added); grouping
    // continues from the label of the section's last header.
    void appendPastMeetings(const QList<CalendarMeetingPtr> &meetings);

    // Removes every meeting whose trimmed id, or else trimmed event id, equals the trimmed `id`
    // from all three sections and rebuilds them (headers recomputed, upcoming flags set again).
    // False, with nothing changed, for a blank id or when nothing matched.
    bool removeMeetingById(const QString &id);

    // New lists over the same rows and records.
    CalendarMeetingUIData clone() const { return *this; }
    bool isNoData() const;
    void clearAllStates();

    // The meetings of the section's card rows, in row order.
    static QList<CalendarMeetingPtr> extractTileMeetings(const MeetingSection &section);
    // `trimmedId` must already be trimmed.
    static bool meetingMatchesId(const CalendarMeetingDo &meeting, const QString &trimmedId);

private:
    // Appends the meetings to the past section, starting from `label` as the current day.
    void appendGrouped(const QList<CalendarMeetingPtr> &meetings, std::optional<QString> label);
};

} // namespace mirel
