#pragma once
// The meetings list body as rows: what the scrolling list of the meetings tab shows for one
// `MeetingsState`, worked out in C++ so that the view only draws each row by its kind.
//
//   const auto rows = composeMeetingsListRows(bloc.state(), clock.now());
//   for (const MeetingsListRow &row : rows) ... // row.kind decides the delegate
//
// Order of the rows: a 24 top gap; the recording card while a recording runs; then either the
// blocking shimmer, or the error / empty state when there is nothing to list, the searching
// shimmer, the no-result text, the search results, the meetings of the chosen day, the
// alphabetical flat list, or the Live / Up next / recent-day sections; last the load-more spinner.
// Cards in one run are 12 apart (the view's spacing); the gaps between sections are spacer rows.

#include "presentation/meetings/meetings_bloc.h"
#include "presentation/meetings/meetings_page_card.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace mirel {

enum class MeetingsListRowKind {
    spacer,         // `height` points of empty space
    recordingCard,  // the parent's card of the running recording
    shimmer,        // the placeholder list, `shimmerRows` rows
    error,          // `text` is the message; its retry reloads
    empty,          // nothing to list
    noResults,      // `text` is the no-result sentence
    sectionHeader,  // `text` upper case; `liveDot`, `fullWidth`
    card,           // `meeting` as a `variant` card offering `actions`
    viewMore,       // opens every upcoming meeting
    loadingMore,    // the spinner while the next recent page loads
};

struct MeetingsListRow {
    MeetingsListRowKind kind = MeetingsListRowKind::spacer;
    QString text;
    bool liveDot = false;
    bool fullWidth = false;
    CalendarMeetingPtr meeting;
    MeetingsPageCardVariant variant = MeetingsPageCardVariant::recent;
    MeetingCardActions actions;
    int height = 0;
    int shimmerRows = 0;
};

// The rows for `state` at `now`. A recording runs while `activeRecordingSessionId` is set.
QList<MeetingsListRow> composeMeetingsListRows(const MeetingsState &state, const QDateTime &now);

// The actions the list gives a card of `variant`: every card is tapped and framed; live cards
// add the live notes; up-next cards join settings, the meeting link, delete, rename, attach,
// add to space and prep; recent cards the same without join settings and link.
MeetingCardActions meetingsListCardActions(MeetingsPageCardVariant variant);

// The header of a recent-day group for a local start `day` seen at `now`: "Today", "Yesterday",
// else "d MMM" in the current year and "d MMM yyyy" otherwise, in the default locale.
QString recentDayLabel(const QDateTime &day, const QDateTime &now);

// Recent meetings grouped by `recentDayLabel`, in the order the labels first appear; meetings of
// one label join its group even when not adjacent. Meetings without a readable start are left out.
struct RecentDayGroup {
    QString label;
    MeetingList meetings;
};
QList<RecentDayGroup> groupRecentMeetingsByDay(const MeetingList &meetings, const QDateTime &now);

// A sorted copy: alphabetical by lower-cased title (absent = empty), ascending; chronological by
// start, newest first, a missing or unreadable start counting as local 1 January 2000. Stable.
MeetingList sortMeetings(const MeetingList &meetings, MeetingsSort sort);

// The meetings whose start, in local time, falls on `day`, in order.
MeetingList meetingsOnDay(const MeetingList &meetings, const QDate &day);

} // namespace mirel
