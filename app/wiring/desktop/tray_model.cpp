/*
 * Turns calendar records and the recorder's state into what the tray shows: day buckets, a next
 * meeting, title and tooltip texts, and the maps sent to the host. Records pass through toItem
 * into applyMeetings, whose TraySnapshot feeds both trayTitle, through its next meeting, and
 * trayStateMap, which flattens it. Nothing here keeps state or reads a clock, so results depend on
 * the arguments and the local time zone.
 */
#include "wiring/desktop/tray_model.h"

#include "ground/utils/iso_date_time.h"

#include <algorithm>

namespace mirel::tray {

std::optional<TrayMeeting> toItem(const CalendarMeetingPtr &record, bool ongoing)
{
    if (!record || !record->id || record->id->isEmpty())
        return std::nullopt;
    const auto start = parseIsoDateTime(record->startTime.value_or(QString()));
    const auto end = parseIsoDateTime(record->endTime.value_or(QString()));
    if (!start || !end)
        return std::nullopt;
    TrayMeeting item;
    item.id = *record->id;
    // A title of blanks only is not empty, so it is kept here; trayTitle copes with it after
    // trimming.
    item.title = record->summary && !record->summary->isEmpty() ? *record->summary : kUntitledMeeting;
    item.start = start->toLocalTime();
    item.end = end->toLocalTime();
    item.meetingLink = record->meetingLink;
    item.isOngoing = ongoing;
    item.source = record;
    return item;
}

namespace {

void sortByStart(QList<TrayMeeting> &list)
{
    // Stable, so meetings with the same start keep their input order. In the today list this puts
    // ongoing ones first, as they are appended before the upcoming ones.
    std::stable_sort(list.begin(), list.end(), [](const TrayMeeting &a, const TrayMeeting &b) { return a.start < b.start; });
}

} // namespace

TraySnapshot applyMeetings(const QList<CalendarMeetingPtr> &ongoingRecords, const QList<CalendarMeetingPtr> &upcomingRecords,
                           const QDateTime &nowAt)
{
    QList<TrayMeeting> ongoing;
    QList<TrayMeeting> upcoming;
    for (const auto &record : ongoingRecords)
        if (auto item = toItem(record, true))
            ongoing << *item;
    for (const auto &record : upcomingRecords)
        if (auto item = toItem(record, false))
            upcoming << *item;

    const QDateTime now = nowAt.toLocalTime();
    const QDateTime todayStart(now.date(), QTime(0, 0));
    const QDateTime tomorrowStart = todayStart.addSecs(24 * 3600);
    const QDateTime dayAfterStart = tomorrowStart.addSecs(24 * 3600);

    TraySnapshot snapshot;
    // Ongoing meetings go under today without a look at their dates, so one that began days ago is
    // still listed there.
    snapshot.today = ongoing;
    for (const auto &item : upcoming) {
        // Overlap with today decides, not the start alone: 23:30 yesterday to 00:30 today is
        // listed as today. An upcoming meeting that ended at or before today's midnight matches no
        // branch and is dropped.
        if (item.start < tomorrowStart && item.end > todayStart)
            snapshot.today << item;
        else if (item.start >= tomorrowStart && item.start < dayAfterStart)
            snapshot.tomorrow << item;
        else if (item.start >= dayAfterStart)
            snapshot.later << item;
    }
    sortByStart(snapshot.today);
    sortByStart(snapshot.tomorrow);
    sortByStart(snapshot.later);

    if (!ongoing.isEmpty()) {
        // Taken from the unsorted list, so with several ongoing meetings the first in the caller's
        // order wins, not the earliest.
        snapshot.next = ongoing.first();
    } else {
        for (const auto &item : upcoming) {
            // The end is tested rather than the start, so a meeting already begun still qualifies
            // and shortCountdown reads "Live" for it. The strict comparison keeps the first of
            // several with equal starts.
            if (item.end > now && (!snapshot.next || item.start < snapshot.next->start))
                snapshot.next = item;
        }
    }
    return snapshot;
}

QString formatMmSs(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    // Hours appear only from 3600 on and are not padded: 3599 gives "59:59", 3600 gives "1:00:00".
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 rest = seconds % 60;
    const QString mmss = QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QString::number(hours) + QLatin1Char(':') + mmss : mmss;
}

QString truncateForTray(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() <= 20)
        return trimmed;
    // Nineteen characters leave room for the ellipsis, so the result stays within 20. Blanks at
    // the cut go too, so the ellipsis follows a visible character.
    QString cut = trimmed.left(19);
    while (!cut.isEmpty() && cut.back().isSpace())
        cut.chop(1);
    return cut + QChar(0x2026);
}

QString shortCountdown(const TrayMeeting &meeting, const QDateTime &now)
{
    if (meeting.isOngoing)
        return QStringLiteral("Live");
    // Negative once the start has passed; the meeting then counts as live even though its record
    // came from the upcoming list.
    const qint64 ms = now.msecsTo(meeting.start);
    if (ms < 0)
        return QStringLiteral("Live");
    // Whole minutes, rounded down: 59,999 ms gives "Now", 119,999 ms still gives "in 1m".
    const qint64 m = ms / 60000;
    if (m < 1)
        return QStringLiteral("Now");
    if (m < 60)
        return QStringLiteral("in %1m").arg(m);
    const qint64 h = ms / 3600000;
    // 9 h 59 min still reads "in 9h 59m"; from exactly 10 h the text is empty and trayTitle shows
    // the name alone.
    if (h >= 10)
        return {};
    // The minutes left over from the whole hours: 90 minutes ahead has m = 90 and h = 1, so 30
    // remain.
    const qint64 rest = m - 60 * h;
    if (rest == 0)
        return QStringLiteral("in %1h").arg(h);
    return QStringLiteral("in %1h %2m").arg(h).arg(rest);
}

QString trayTitle(const TrayRecording &recording, const std::optional<TrayMeeting> &next, const QDateTime &now)
{
    // A recording takes precedence over any meeting, and a paused one differs only in its prefix.
    if (recording.isRecording) {
        const QString prefix = recording.isPaused ? QStringLiteral("\u2759\u2759 ") : QStringLiteral("\u25CF ");
        return prefix + formatMmSs(recording.elapsedSeconds);
    }
    if (!next)
        return {};
    const QString name = truncateForTray(next->title);
    const QString countdown = shortCountdown(*next, now);
    // Reached when the title holds nothing but blanks; the separator is left out whenever either
    // side is empty.
    if (name.isEmpty())
        return countdown;
    if (countdown.isEmpty())
        return name;
    return name + QStringLiteral(" \u2022 ") + countdown;
}

QString trayTooltip(bool recording)
{
    return recording ? QStringLiteral("Mirel \u00B7 recording") : QStringLiteral("Mirel");
}

namespace {

QVariant optionalValue(const std::optional<qint64> &value)
{
    // A missing value becomes an invalid QVariant, so its key stays in the map and the set of keys
    // does not vary.
    return value ? QVariant(*value) : QVariant();
}

QVariant optionalText(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariantList meetingList(const QList<TrayMeeting> &meetings)
{
    QVariantList list;
    for (const auto &meeting : meetings)
        list << meetingMap(meeting);
    return list;
}

std::optional<qint64> pausedElapsed(const TrayRecording &recording)
{
    // Sent only while paused. A running recording leaves this value empty, and its start time is
    // what the map offers to count from.
    if (recording.isPaused)
        return recording.elapsedSeconds;
    return std::nullopt;
}

} // namespace

QVariantMap meetingMap(const TrayMeeting &meeting)
{
    // The source record is left out; times travel as milliseconds since the epoch, which carry no
    // time zone.
    return {
        {QStringLiteral("id"), meeting.id},
        {QStringLiteral("title"), meeting.title},
        {QStringLiteral("startMs"), qint64(meeting.start.toMSecsSinceEpoch())},
        {QStringLiteral("endMs"), qint64(meeting.end.toMSecsSinceEpoch())},
        {QStringLiteral("meetingLink"), optionalText(meeting.meetingLink)},
        {QStringLiteral("isOngoing"), meeting.isOngoing},
    };
}

QVariantMap trayStateMap(bool authenticated, const TrayRecording &recording, const TraySnapshot &snapshot,
                         const std::optional<QString> &appVersion)
{
    return {
        {QStringLiteral("isAuthenticated"), authenticated},
        {QStringLiteral("isRecording"), recording.isRecording},
        {QStringLiteral("isPaused"), recording.isPaused},
        {QStringLiteral("recordingStartedAtMs"), optionalValue(recording.startedAtMs)},
        {QStringLiteral("recordingPausedElapsedSeconds"), optionalValue(pausedElapsed(recording))},
        {QStringLiteral("today"), meetingList(snapshot.today)},
        {QStringLiteral("tomorrow"), meetingList(snapshot.tomorrow)},
        {QStringLiteral("later"), meetingList(snapshot.later)},
        {QStringLiteral("next"), snapshot.next ? QVariant(meetingMap(*snapshot.next)) : QVariant()},
        {QStringLiteral("appVersion"), optionalText(appVersion)},
    };
}

QVariantMap pillStateMap(const TrayRecording &recording, const QString &meetingTitle)
{
    // The four recording keys have the same names and values as in trayStateMap; keep the two in
    // step when changing either.
    return {
        {QStringLiteral("isRecording"), recording.isRecording},
        {QStringLiteral("isPaused"), recording.isPaused},
        {QStringLiteral("recordingStartedAtMs"), optionalValue(recording.startedAtMs)},
        {QStringLiteral("recordingPausedElapsedSeconds"), optionalValue(pausedElapsed(recording))},
        {QStringLiteral("meetingTitle"), meetingTitle},
    };
}

QString pillKeyToActionKey(const QString &key)
{
    // Every other key passes through unchanged, so a new pill key needs an entry here only if its
    // name differs from the tray's.
    return key == QLatin1String("open_mirel") ? QStringLiteral("open_main") : key;
}

} // namespace mirel::tray
