#pragma once
// "Paste a meeting link": sends the meeting assistant into an online meeting that is not in a
// connected calendar, now or at a chosen day and time. Google Meet, Zoom and Teams links only.
//
// The view model holds the link, the recognised platform's icon, the error text, the chosen day
// and time of day and the busy flag; the view (qml/pages/meetings/AddToMirelContent.qml) binds
// to it and uses the kit's own date and time pickers (ui_kit/KitDatePicker.qml,
// ui_kit/KitTimePicker.qml).
//
// submit(): the trimmed link is checked (required, a URL, a supported platform, in that order;
// each failure sets its text under the field), "https://" goes in front when it does not start
// with "http", and requestAdHocCreateMeeting runs with the chosen date-time or, without a time,
// the present moment (a time already past is still sent). Success fires MeetingStateChangeEvent
// (MEETING_STARTED) on the event bus, closes the dialog and shows the toast; failure shows its
// text and the dialog stays. An answer after the dialog went away is dropped.

#include "data/datasource/remote/api_support.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class EventBus;

struct AddToMirelPorts {
    std::function<void()> close;           // closes the dialog
    std::function<void(QString)> toast;    // the toast after closing
};

class AddToMirelContent : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString link READ link WRITE setLink NOTIFY linkChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString platformIcon READ platformIcon NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString selectedDay READ selectedDay NOTIFY changed)
    Q_PROPERTY(bool hasTime READ hasTime NOTIFY changed)
    Q_PROPERTY(QString dateLabel READ dateLabel NOTIFY changed)
    Q_PROPERTY(QString timeLabel READ timeLabel NOTIFY changed)
    Q_PROPERTY(bool isScheduled READ isScheduled NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(QString firstDay READ firstDay NOTIFY changed)
    Q_PROPERTY(QString lastDay READ lastDay NOTIFY changed)
    Q_PROPERTY(int pickerHour READ pickerHour NOTIFY changed)
    Q_PROPERTY(int pickerMinute READ pickerMinute NOTIFY changed)
public:
    static constexpr int kPickableDays = 365;

    // `api` sends the request; `clock` is the engine's (the start day, "now", the picker range).
    AddToMirelContent(ApiContext api, EventBus &bus, const Clock &clock, AddToMirelPorts ports = {},
                      QObject *parent = nullptr);
    ~AddToMirelContent() override;

    // The icon of the platform a link belongs to ("ic_gmeet_small", "ic_zoom_small",
    // "icon_microsoft_teams"), or nothing.
    static std::optional<QString> platformIconOf(const QString &link);
    // The refusal text of a trimmed link, or nothing when it may be sent.
    static std::optional<QString> validateLink(const QString &trimmedLink);
    // The link as sent: "https://" in front unless it starts with "http".
    static QString withScheme(const QString &trimmedLink);

    QString link() const { return m_link; }
    void setLink(const QString &text);
    bool isLoading() const { return m_isLoading; }
    QString platformIcon() const { return m_platformIcon.value_or(QString()); }
    QString errorText() const { return m_errorText.value_or(QString()); }
    QDate selectedDate() const { return m_selectedDate; }
    bool hasTime() const { return m_selectedTime.has_value(); }
    std::optional<QTime> selectedTime() const { return m_selectedTime; }
    // "Today, 5 Jan" or "12 Feb".
    QString dateLabel() const;
    // "Now" without a time, else "h:mm AM".
    QString timeLabel() const;
    // A time is chosen and the chosen date-time lies after the present moment.
    bool isScheduled() const;
    // The chosen local date-time, whether past or future; nothing without a time.
    std::optional<QDateTime> scheduledDateTime() const;
    QString buttonText() const;
    QDate firstDate() const;
    QDate lastDate() const;
    // The same three days as "yyyy-MM-dd", for the view's date picker.
    QString selectedDay() const { return m_selectedDate.toString(Qt::ISODate); }
    QString firstDay() const { return firstDate().toString(Qt::ISODate); }
    QString lastDay() const { return lastDate().toString(Qt::ISODate); }
    // The time picker's start: the chosen time, else the present time of day.
    int pickerHour() const;
    int pickerMinute() const;

    // The pickers' answers. Ignored while loading (the pickers are inert then).
    void pickDate(QDate day);
    Q_INVOKABLE void pickDay(int year, int month, int day) { pickDate(QDate(year, month, day)); }
    Q_INVOKABLE void pickTime(int hour, int minute);
    Q_INVOKABLE void submit();

    // The dialog went away: answers arriving later are dropped.
    void unmount() { m_mounted = false; }
    void setPorts(AddToMirelPorts ports) { m_ports = std::move(ports); }

signals:
    void linkChanged();
    void changed();

private:
    QDateTime now() const;
    void onCreated(bool success);

    ApiContext m_api;
    EventBus &m_bus;
    const Clock &m_clock;
    AddToMirelPorts m_ports;
    QString m_link;
    bool m_isLoading = false;
    bool m_mounted = true;
    std::optional<QString> m_platformIcon;
    std::optional<QString> m_errorText;
    QDate m_selectedDate;
    std::optional<QTime> m_selectedTime;
};

// Opens the dialog in the bottom sheet over the engine's window and completes when it closes.
QCoro::Task<> overlayBottomSheetAddToMirel(engine::Engine &engine);

} // namespace mirel
