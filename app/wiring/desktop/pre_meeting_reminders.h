#pragma once
// Reminders before today's meetings: a panel ten minutes before the start ("Meeting starting in
// 10 min", no button) and another thirty seconds before it ("Meeting starting soon" with "Record
// Audio"). The tray service hands over today's meetings after every refresh; a reminder that is
// late but still before the start shows on the next turn of the event loop, a meeting that has
// started is never reminded, and each reminder shows at most once per meeting and start time.
//
// Timers and fired marks are keyed by meeting id and start: a meeting moved to another time is
// reminded at the new time only, and one that leaves today's list loses its timers and its
// notifications. Time comes from the engine's clock.

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace mirel {
class Clock;
class ClockTimer;

// A QObject only as the context of its queued fire steps (no signals of its own).
class PreMeetingReminders : public QObject {
public:
    static constexpr int kTenMinuteLeadSeconds = 600;
    static constexpr int kStartingSoonLeadSeconds = 30;

    struct Meeting {
        QString id;
        QString title;
        QDateTime start;
        std::optional<QString> link;
        bool ongoing = false;
    };
    // One reminder panel, as the meeting-detection service shows it.
    struct Alert {
        QString meetingId;
        std::optional<QString> meetingLink;
        QString title;
        QString subtitle;
        QString bigText;
        QString buttonLabel;
        bool showButton = true;
    };
    using ShowAlert = std::function<void(const Alert &)>;
    using CancelNotifications = std::function<void(const QString &meetingId)>;

    PreMeetingReminders(Clock &clock, ShowAlert show, CancelNotifications cancelNotifications,
                        QObject *parent = nullptr);
    ~PreMeetingReminders() override;

    // Reschedules for today's meetings (those not ongoing are the candidates).
    void schedule(const QList<Meeting> &today);
    // Cancels every timer; fired marks stay.
    void cancelAll();

    // "h:mm a" in the default locale, e.g. "9:05 AM".
    static QString formatPopupTime(const QDateTime &start);

    // For tests: the meetings with a pending timer.
    int pendingTimers() const;

private:
    enum class Lead { TenMinutes, StartingSoon };
    struct Timers {
        QDateTime start;
        std::unique_ptr<ClockTimer> tenMinutes;
        std::unique_ptr<ClockTimer> startingSoon;
        bool tenMinutesQueued = false;
        bool startingSoonQueued = false;
    };
    static QString key(const QString &id, const QDateTime &start);
    void scheduleOne(const Meeting &meeting, Lead lead);
    void fire(const Meeting &meeting, Lead lead);
    void forget(const QString &id);

    Clock &m_clock;
    ShowAlert m_show;
    CancelNotifications m_cancelNotifications;
    QHash<QString, std::shared_ptr<Timers>> m_timers; // by meeting id
    QSet<QString> m_firedTenMinutes;                 // by id and start
    QSet<QString> m_firedStartingSoon;
};

} // namespace mirel
