/*
 * Turns each refreshed list of today's meetings into at most two pending reminders per meeting and
 * shows them through the supplied callback. schedule() first drops entries that vanished or moved,
 * then passes each future meeting to scheduleOne(), which either starts a clock timer or queues a
 * step on the event loop; both paths end in fire(). The callbacks hold their m_timers entry
 * weakly, so erasing the entry silences them. The fired sets are kept apart from the timers, so a
 * later refresh does not repeat a reminder.
 */
#include "wiring/desktop/pre_meeting_reminders.h"

#include "engine/clock.h"

#include <QLocale>
#include <QPointer>

namespace mirel {

PreMeetingReminders::PreMeetingReminders(Clock &clock, ShowAlert show, CancelNotifications cancelNotifications,
                                         QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_show(std::move(show))
    , m_cancelNotifications(std::move(cancelNotifications))
{
}

PreMeetingReminders::~PreMeetingReminders() = default;

QString PreMeetingReminders::key(const QString &id, const QDateTime &start)
{
    // Epoch milliseconds tie the key to the instant, not to its time zone: id "a" starting 1000 ms
    // after the epoch gives "a@1000".
    return id + QLatin1Char('@') + QString::number(start.toMSecsSinceEpoch());
}

QString PreMeetingReminders::formatPopupTime(const QDateTime &start)
{
    return QLocale().toString(start.toLocalTime().time(), QStringLiteral("h:mm AP"));
}

int PreMeetingReminders::pendingTimers() const
{
    // Counts waiting reminders, not meetings: a meeting with both leads ahead adds 2, and a late
    // one queued on the event loop counts too.
    int count = 0;
    for (const auto &timers : m_timers)
        count += (timers->tenMinutes ? 1 : 0) + (timers->startingSoon ? 1 : 0) + (timers->tenMinutesQueued ? 1 : 0)
               + (timers->startingSoonQueued ? 1 : 0);
    return count;
}

void PreMeetingReminders::forget(const QString &id)
{
    const auto found = m_timers.find(id);
    if (found == m_timers.end())
        return;
    // The key needs the stored start, so it is built before the erase invalidates the iterator.
    const QString k = key(id, (*found)->start);
    m_timers.erase(found); // cancels both timers; queued fire steps see the entry gone
    m_firedTenMinutes.remove(k);
    m_firedStartingSoon.remove(k);
    if (m_cancelNotifications)
        m_cancelNotifications(id);
}

void PreMeetingReminders::schedule(const QList<Meeting> &today)
{
    // An id listed twice keeps its last entry. A meeting now marked ongoing is left out, so the
    // loop below forgets it as well.
    QHash<QString, Meeting> candidates;
    for (const Meeting &meeting : today)
        if (!meeting.ongoing)
            candidates.insert(meeting.id, meeting);

    // Gone from today, or moved to another time: timers, marks and notifications go.
    const QStringList known = m_timers.keys();
    // Walks a copy of the ids because forget() erases from m_timers.
    for (const QString &id : known) {
        const auto candidate = candidates.find(id);
        if (candidate == candidates.end() || candidate->start != m_timers.value(id)->start)
            forget(id);
    }

    const QDateTime now = m_clock.now();
    for (const Meeting &meeting : std::as_const(candidates)) {
        if (!(meeting.start > now))
            continue;
        auto &timers = m_timers[meeting.id];
        if (!timers) {
            timers = std::make_shared<Timers>();
            timers->start = meeting.start;
        }
        scheduleOne(meeting, Lead::TenMinutes);
        scheduleOne(meeting, Lead::StartingSoon);
    }
}

void PreMeetingReminders::scheduleOne(const Meeting &meeting, Lead lead)
{
    const bool tenMinutes = lead == Lead::TenMinutes;
    const QSet<QString> &fired = tenMinutes ? m_firedTenMinutes : m_firedStartingSoon;
    // schedule() must have made the entry first, since the pointer is used unchecked.
    std::shared_ptr<Timers> timers = m_timers.value(meeting.id);
    std::unique_ptr<ClockTimer> &timer = tenMinutes ? timers->tenMinutes : timers->startingSoon;
    bool &queued = tenMinutes ? timers->tenMinutesQueued : timers->startingSoonQueued;
    if (fired.contains(key(meeting.id, meeting.start)) || timer || queued)
        return;
    const int lead_s = tenMinutes ? kTenMinuteLeadSeconds : kStartingSoonLeadSeconds;
    // For a 10:00 start seen at 9:55, the ten-minute delay is -300000 ms and is queued at once,
    // while the thirty-second one is 270000 ms and gets a timer.
    const qint64 delayMs = m_clock.now().msecsTo(meeting.start.addSecs(-lead_s));
    std::weak_ptr<Timers> weak = timers;
    if (delayMs < 0) {
        // Late but before the start: shown once the current work is done.
        queued = true;
        QMetaObject::invokeMethod(
            this,
            [this, weak, meeting, lead] {
                if (auto t = weak.lock()) {
                    (lead == Lead::TenMinutes ? t->tenMinutesQueued : t->startingSoonQueued) = false;
                    fire(meeting, lead);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    timer = m_clock.schedule(std::chrono::milliseconds(delayMs), false, [this, weak, meeting, lead] {
        if (weak.lock())
            fire(meeting, lead);
    });
}

void PreMeetingReminders::fire(const Meeting &meeting, Lead lead)
{
    const bool tenMinutes = lead == Lead::TenMinutes;
    QSet<QString> &fired = tenMinutes ? m_firedTenMinutes : m_firedStartingSoon;
    const QString k = key(meeting.id, meeting.start);
    if (fired.contains(k))
        return;
    if (auto timers = m_timers.value(meeting.id)) {
        // Drop the timer that fired (not from inside its own callback).
        std::unique_ptr<ClockTimer> done = std::move(tenMinutes ? timers->tenMinutes : timers->startingSoon);
        if (done)
            QMetaObject::invokeMethod(this, [d = std::shared_ptr<ClockTimer>(std::move(done))] {}, Qt::QueuedConnection);
    }
    // Marked before the start check, so a reminder that comes too late is used up without showing.
    fired.insert(k);
    if (!(meeting.start > m_clock.now()))
        return;
    Alert alert;
    alert.meetingId = meeting.id;
    alert.meetingLink = meeting.link;
    alert.subtitle = formatPopupTime(meeting.start);
    alert.bigText = meeting.title;
    if (tenMinutes) {
        alert.title = QStringLiteral("Meeting starting in 10 min");
        alert.buttonLabel = QString();
        alert.showButton = false;
    } else {
        alert.title = QStringLiteral("Meeting starting soon");
        alert.buttonLabel = QStringLiteral("Record Audio");
        alert.showButton = true;
    }
    if (m_show)
        m_show(alert);
}

void PreMeetingReminders::cancelAll()
{
    // Queued steps fall silent as well, since their weak pointers no longer lock.
    m_timers.clear();
}

} // namespace mirel
