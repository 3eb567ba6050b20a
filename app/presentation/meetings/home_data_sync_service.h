#pragma once
// Loads the meetings of one selected calendar day into a CalendarMeetingUIData for the meetings
// screen: the ongoing meetings (only when the day is today), then the day's meetings split into
// upcoming and past, without the ones already shown as ongoing or deleted on this device.
//
//   HomeDataSyncService sync(api, MeetingsManager::of(engine), [&](bool busy) { ... }, now);
//   connect(&sync, &HomeDataSyncService::published, ...);   // read sync.publishedData()
//   sync.selectedDate = pickedDay;
//   co_await sync.syncMeetingsShowAll([](const QString &message) { ... });
//
// Every load publishes twice (a clone of uiData at its start and at its end) and tells the
// loading callback true, then false. When loads overlap only the latest one writes and
// publishes; an earlier one's answers and errors are dropped, and loading ends when the latest
// one ends.

#include "data/datasource/remote/api_support.h"
#include "presentation/meetings/calendar_meeting_ui_data.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

namespace mirel {

class MeetingsManager;

class HomeDataSyncService : public QObject {
    Q_OBJECT
public:
    using LoadingCallback = std::function<void(bool)>;

    // Performs no request. `selectedDate` is the reference time given by the screen.
    HomeDataSyncService(ApiContext api, MeetingsManager &manager, LoadingCallback onLoading,
                        QDateTime selectedDate, QObject *parent = nullptr);

    CalendarMeetingUIData uiData;
    ServingMode servingMode = ServingMode::SHOW_ALL;
    QDateTime selectedDate; // the day to load, read in local time

    // The last published copy (uiData itself until the first publication).
    const CalendarMeetingUIData &publishedData() const { return m_published; }

    // Loads the selected day into uiData and publishes it. Failed requests reach `onError` with
    // their message and count as empty answers; the load never throws.
    QCoro::Task<> syncMeetingsShowAll(ErrorCallback onError);

    // The selected local day's first and last millisecond as UTC wall time,
    // "yyyy-MM-dd HH:mm:ss.zzz" without a zone.
    QString startDatePastMeeting() const;
    QString endDatePastMeeting() const;

    // True when the calendar day of `value` (local) is after today's.
    bool isFutureDay(const QDateTime &value) const;

    // A load is running.
    bool isLoading() const { return m_running > 0; }

    // Publishes a clone of uiData, for owners that write uiData themselves.
    void publish();
    // For owners about to write uiData themselves: the running loads write, publish and report
    // nothing more, and the loading callback is told false now.
    void cancelLoads();

signals:
    void published();

private:
    QCoro::Task<bool> syncOngoingMeetings(ErrorCallback onError, quint64 load);
    QCoro::Task<bool> syncMeetings(ErrorCallback onError, quint64 load);
    void notifyLoadingStarted();
    void notifyLoadingFinished();
    QDateTime now() const { return m_api.now(); }

    ApiContext m_api;
    MeetingsManager &m_manager;
    LoadingCallback m_onLoading;
    CalendarMeetingUIData m_published;
    quint64 m_latestLoad = 0;
    int m_running = 0;
};

} // namespace mirel
