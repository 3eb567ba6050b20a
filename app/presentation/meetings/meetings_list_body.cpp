/*
 * Turns one MeetingsState and a moment in time into the flat list of rows that the view draws.
 * composeMeetingsListRows decides what the state calls for and appends the rows in display order,
 * using small helpers for single rows, runs of cards and whole sections. Grouping, sorting and day
 * filtering return new lists and leave the state as it is. A card row takes its actions from its
 * variant, so the variant chosen while composing also settles what the card offers.
 */
#include "presentation/meetings/meetings_list_body.h"

#include "ground/constants/app_strings.h"

#include <QLocale>

#include <algorithm>

namespace mirel {

namespace {

using Kind = MeetingsListRowKind;
using Variant = MeetingsPageCardVariant;

constexpr int kTopGap = 24;
constexpr int kSectionGap = 12;
constexpr int kShimmerRows = 5;
// Up next shows at most this many meetings; with fewer, mid() simply returns them all.
constexpr qsizetype kShownUpcoming = 3;

MeetingsListRow spacer(int height)
{
    MeetingsListRow row;
    row.kind = Kind::spacer;
    row.height = height;
    return row;
}

MeetingsListRow simple(Kind kind, QString text = {})
{
    MeetingsListRow row;
    row.kind = kind;
    row.text = std::move(text);
    // Other kinds leave shimmerRows at 0.
    if (kind == Kind::shimmer)
        row.shimmerRows = kShimmerRows;
    return row;
}

MeetingsListRow header(const QString &label, bool liveDot, bool fullWidth)
{
    MeetingsListRow row;
    row.kind = Kind::sectionHeader;
    // Upper case goes into the row only; groups are matched on the label as recentDayLabel wrote
    // it.
    row.text = label.toUpper();
    row.liveDot = liveDot;
    row.fullWidth = fullWidth;
    return row;
}

void appendCards(QList<MeetingsListRow> &rows, const MeetingList &meetings, Variant variant)
{
    for (const auto &meeting : meetings) {
        // Null records are dropped here, so a card row made by this function has a meeting.
        if (!meeting)
            continue;
        MeetingsListRow row;
        row.kind = Kind::card;
        row.meeting = meeting;
        row.variant = variant;
        row.actions = meetingsListCardActions(variant);
        rows.append(std::move(row));
    }
}

MeetingList allMeetings(const MeetingsState &state)
{
    // The order matters: the day view shows it unchanged, and the stable alphabetical sort keeps
    // it between equal titles.
    return state.ongoingMeetings + state.upcomingMeetings + state.recentMeetings;
}

void appendRecentGroups(QList<MeetingsListRow> &rows, const MeetingsState &state, bool firstFullWidth,
                        const QDateTime &now)
{
    const auto groups = groupRecentMeetingsByDay(state.recentMeetings, now);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (i > 0)
            rows.append(spacer(kSectionGap));
        // Only the first group can have a full-width header, and only when no Up next header,
        // itself full width, stands above it.
        const bool fullWidth = i == 0 && firstFullWidth;
        rows.append(header(groups[i].label, false, fullWidth));
        appendCards(rows, groups[i].meetings, Variant::recent);
    }
}

void appendSections(QList<MeetingsListRow> &rows, const MeetingsState &state, const QDateTime &now)
{
    const MeetingList shownUpcoming = state.upcomingMeetings.mid(0, kShownUpcoming);
    // A running recording opens the Live section even when no meeting is ongoing.
    const bool live = !state.ongoingMeetings.isEmpty() || state.activeRecordingSessionId.has_value();
    const bool upNext = !shownUpcoming.isEmpty();

    if (live) {
        rows.append(header(QStringLiteral("Live"), true, false));
        appendCards(rows, state.ongoingMeetings, Variant::live);
        rows.append(spacer(kSectionGap));
    }
    if (upNext) {
        // A section closes with one spacer and the next one opens with another, so two sections
        // are parted by 12 + 12 = 24 of spacer rows, while the first section gets no extra gap
        // above it.
        if (live)
            rows.append(spacer(kSectionGap));
        rows.append(header(QStringLiteral("Up next"), false, true));
        appendCards(rows, shownUpcoming, Variant::upNext);
        rows.append(simple(Kind::viewMore));
        rows.append(spacer(kSectionGap));
    }
    if (!state.recentMeetings.isEmpty()) {
        if (live || upNext)
            rows.append(spacer(kSectionGap));
        appendRecentGroups(rows, state, !upNext, now);
        rows.append(spacer(kSectionGap));
    }
}

} // namespace

MeetingCardActions meetingsListCardActions(MeetingsPageCardVariant variant)
{
    using A = MeetingCardAction;
    const MeetingCardActions common = A::tap | A::frame;
    const MeetingCardActions editing = A::deleteMeeting | A::editMeetingName | A::attachFile | A::addToSpace | A::prep;
    switch (variant) {
    case Variant::live:
        return common | A::viewLiveNotes;
    case Variant::upNext:
        return common | editing | A::attendWithMirel | A::joinMeeting;
    case Variant::recent:
        return common | editing;
    }
    // Reached only for a value outside the enum, which gets just the shared actions.
    return common;
}

QString recentDayLabel(const QDateTime &day, const QDateTime &now)
{
    // Both moments become local dates first, so the label follows calendar days and not spans of
    // 24 hours: a start at 23:50 seen at 00:10 is already "Yesterday".
    const QDate date = day.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    // Past days count as positive. Seen on 2 January 2025, 1 January gives 1 and 30 December 2024
    // gives 3, which is written with its year. A future day is negative and is written as a date.
    const qint64 days = date.daysTo(today);
    if (days == 0)
        return QStringLiteral("Today");
    if (days == 1)
        return QStringLiteral("Yesterday");
    const QLocale locale;
    return locale.toString(date, date.year() == today.year() ? QStringLiteral("d MMM") : QStringLiteral("d MMM yyyy"));
}

QList<RecentDayGroup> groupRecentMeetingsByDay(const MeetingList &meetings, const QDateTime &now)
{
    QList<RecentDayGroup> groups;
    for (const auto &meeting : meetings) {
        if (!meeting)
            continue;
        const auto start = meetingStartTime(*meeting);
        if (!start)
            continue;
        const QString label = recentDayLabel(*start, now);
        // The whole list of groups is searched, not just the last one: starts labelled Today,
        // Yesterday, Today give two groups, the first holding two meetings.
        auto group = std::find_if(groups.begin(), groups.end(), [&](const RecentDayGroup &g) { return g.label == label; });
        if (group == groups.end())
            groups.append(RecentDayGroup{label, {meeting}});
        else
            group->meetings.append(meeting);
    }
    return groups;
}

MeetingList sortMeetings(const MeetingList &meetings, MeetingsSort sort)
{
    MeetingList sorted = meetings;
    if (sort == MeetingsSort::alphabetical) {
        // A null record or a missing title has an empty key and so sorts to the front.
        const auto key = [](const CalendarMeetingPtr &m) { return m ? m->summary.value_or(QString()).toLower() : QString(); };
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const CalendarMeetingPtr &a, const CalendarMeetingPtr &b) { return key(a) < key(b); });
    } else {
        // In newest-first order this date puts meetings without a start behind those that began
        // after 1 January 2000.
        const QDateTime fallback(QDate(2000, 1, 1), QTime(0, 0));
        const auto key = [&](const CalendarMeetingPtr &m) {
            const auto start = m ? meetingStartTime(*m) : std::nullopt;
            return start ? *start : fallback;
        };
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const CalendarMeetingPtr &a, const CalendarMeetingPtr &b) { return key(a) > key(b); });
    }
    return sorted;
}

MeetingList meetingsOnDay(const MeetingList &meetings, const QDate &day)
{
    MeetingList kept;
    for (const auto &meeting : meetings) {
        const auto start = meeting ? meetingStartTime(*meeting) : std::nullopt;
        if (start && start->toLocalTime().date() == day)
            kept.append(meeting);
    }
    return kept;
}

QList<MeetingsListRow> composeMeetingsListRows(const MeetingsState &state, const QDateTime &now)
{
    QList<MeetingsListRow> rows;
    rows.append(spacer(kTopGap));
    if (state.activeRecordingSessionId)
        rows.append(simple(Kind::recordingCard));

    // The chosen day narrows search results too, so a search whose hits all lie on other days
    // counts as having none.
    const bool searching = !state.searchQuery.isEmpty();
    const MeetingList results =
        state.selectedDay ? meetingsOnDay(state.searchResults, *state.selectedDay) : state.searchResults;
    // The completed query must equal the current one. Otherwise an empty answer for "Road" would
    // be reported as the result for "Roadmap" while that search is still to come.
    const bool noResults = searching && state.searchStatus == SearchStatus::done &&
                           state.completedSearchQuery == state.searchQuery && results.isEmpty();
    const bool blocking = state.isBlockingLoad();

    if (blocking)
        rows.append(simple(Kind::shimmer));
    // With nothing listed and no search, this one state row also serves the day filter.
    const bool nothingToList = !blocking && state.hasNoData() && !searching;
    if (nothingToList)
        rows.append(state.meetingsError ? simple(Kind::error, *state.meetingsError) : simple(Kind::empty));
    if (state.searchStatus == SearchStatus::searching)
        rows.append(simple(Kind::shimmer));
    // During a blocking load neither cards nor the load-more spinner follow the shimmer.
    if (blocking)
        return rows;

    if (noResults)
        rows.append(simple(Kind::noResults, AppStrings::meetings_no_search_results(state.searchQuery)));
    if (searching && !results.isEmpty())
        appendCards(rows, results, Variant::recent);
    if (!searching) {
        // The day filter wins over the sort order. The lists are taken as they stand in the state,
        // and ongoing or upcoming meetings become recent cards here, without live notes, join
        // settings or meeting link.
        if (state.selectedDay) {
            if (!nothingToList)
                appendCards(rows, allMeetings(state), Variant::recent);
        } else if (state.sort == MeetingsSort::alphabetical) {
            appendCards(rows, sortMeetings(allMeetings(state), state.sort), Variant::recent);
        } else {
            appendSections(rows, state, now);
        }
        if (state.isLoadingMoreRecent)
            rows.append(simple(Kind::loadingMore));
    }
    return rows;
}

} // namespace mirel
