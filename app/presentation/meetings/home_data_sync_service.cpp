/*
 * Fetches the selected day's meetings and sorts them into the ongoing, upcoming and past lists of
 * uiData. The ongoing step must come first, because the day step reads its ids from uiData to keep
 * those meetings out of past. Each load takes a new number from m_latestLoad and compares it after
 * every wait, which is how a newer load or cancelLoads silences an older one. Screens read the
 * clone made by publish(), not the lists being filled.
 */
#include "presentation/meetings/home_data_sync_service.h"

#include "data/datasource/remote/meeting_api.h"
#include "data/services/meetings_manager.h"
#include "engine/async.h"
#include "ground/utils/date_utils.h"
#include "ground/utils/iso_date_time.h"

#include <QDebug>
#include <QPointer>
#include <QSet>

namespace mirel {

HomeDataSyncService::HomeDataSyncService(ApiContext api, MeetingsManager &manager, LoadingCallback onLoading,
                                         QDateTime selectedDate, QObject *parent)
    : QObject(parent), selectedDate(std::move(selectedDate)), m_api(std::move(api)), m_manager(manager),
      m_onLoading(std::move(onLoading))
{
    m_published = uiData;
}

QString HomeDataSyncService::startDatePastMeeting() const
{
    return dayBoundText(getLocalStartOfDayUTC(selectedDate.toLocalTime()));
}

QString HomeDataSyncService::endDatePastMeeting() const
{
    return dayBoundText(getLocalEndOfDayUTC(selectedDate.toLocalTime()));
}

bool HomeDataSyncService::isFutureDay(const QDateTime &value) const
{
    // Compares dates, not times: today at 23:59 is not a future day, while tomorrow at 00:00 is.
    return value.toLocalTime().date() > now().toLocalTime().date();
}

QCoro::Task<> HomeDataSyncService::syncMeetingsShowAll(ErrorCallback onError)
{
    auto alive = lifeGuard(this);
    const quint64 load = ++m_latestLoad;
    // What a superseded load has to say is dropped with its answers.
    const QPointer<HomeDataSyncService> self(this);
    // The wrapper can run after the service is gone, so it checks `self` before it reads
    // m_latestLoad.
    onError = [self, load, report = std::move(onError)](const QString &message) {
        if (report && self && self->m_latestLoad == load)
            report(message);
    };
    // Counts superseded loads too, so isLoading() stays true until their requests have returned.
    ++m_running;
    notifyLoadingStarted();
    // Turns false once the first step finds the load superseded, which skips the second request.
    bool current = true;
    try {
        if (isToday(selectedDate.toLocalTime(), now()))
            current = co_await syncOngoingMeetings(onError, load);
        if (!alive)
            co_return;
        if (current)
            current = co_await syncMeetings(onError, load);
        if (!alive)
            co_return;
    } catch (const std::exception &e) {
        if (!alive)
            co_return;
        // Lowered whether or not the load is still the latest, to balance the increment; only the
        // notification depends on being current.
        --m_running;
        if (load == m_latestLoad)
            notifyLoadingFinished();
        if (onError)
            onError(QString::fromUtf8(e.what()));
        co_return;
    }
    --m_running;
    // A superseded load leaves the lists and the loading state to the load that replaced it.
    if (load == m_latestLoad)
        notifyLoadingFinished();
}

QCoro::Task<bool> HomeDataSyncService::syncOngoingMeetings(ErrorCallback onError, quint64 load)
{
    auto alive = lifeGuard(this);
    const QList<CalendarMeetingPtr> answer = co_await requestOnGoingMeetings(m_api, onError);
    // False tells the caller to stop. An empty answer from a current load is not a stop: it is
    // still handed to uiData.
    if (!alive || load != m_latestLoad)
        co_return false;
    const QList<CalendarMeetingPtr> ongoing = m_manager.filterOutLocallyDeletedMeetings(answer);
    uiData.addOnGoingMeetings(ongoing);
    qDebug().noquote() << "Notifier:: ongoing data notified :: " << ongoing.size();
    co_return true;
}

QCoro::Task<bool> HomeDataSyncService::syncMeetings(ErrorCallback onError, quint64 load)
{
    auto alive = lifeGuard(this);
    PastMeetingsOptions options;
    // A day after today is asked for in ascending order; today and earlier days are asked for in
    // descending order.
    options.order = isFutureDay(selectedDate) ? QStringLiteral("asc") : QStringLiteral("desc");
    const QString endText = endDatePastMeeting();
    const QString startText = startDatePastMeeting();
    const QList<CalendarMeetingPtr> answer =
        co_await requestPastMeetingsPage(m_api, onError, endText, startText, options);
    if (!alive || load != m_latestLoad)
        co_return false;

    QSet<QString> ongoingIds;
    for (const CalendarMeetingPtr &meeting : CalendarMeetingUIData::extractTileMeetings(uiData.ongoingMeetings)) {
        if (meeting && meeting->id)
            ongoingIds.insert(*meeting->id);
    }
    // Taken once, so all meetings of this answer are split at the same instant.
    const QDateTime at = now();
    QList<CalendarMeetingPtr> upcoming;
    QList<CalendarMeetingPtr> past;
    for (const CalendarMeetingPtr &meeting : answer) {
        if (!meeting)
            continue;
        // A start that does not read as a date-time is not upcoming: the meeting goes to past.
        std::optional<QDateTime> start;
        if (meeting->startTime)
            start = parseIsoDateTime(*meeting->startTime);
        // At 10:00, a 10:30 meeting is upcoming, but it goes to past if its transcript is
        // available or finished. A start of exactly 10:00 is not upcoming either.
        const bool upcomingMeeting = start && *start > at && !meeting->transcriptAvailable.value_or(false)
            && !meeting->transcriptFinished.value_or(false);
        // Tested before the ongoing ids, so a meeting that is still ahead stays in upcoming even
        // when it is also listed as ongoing.
        if (upcomingMeeting)
            upcoming.append(meeting);
        else if (meeting->id && ongoingIds.contains(*meeting->id))
            continue;
        else
            past.append(meeting);
    }
    uiData.addUpcomingMeetings(m_manager.filterOutLocallyDeletedMeetings(upcoming));
    uiData.addPastMeetings(m_manager.filterOutLocallyDeletedMeetings(past));
    co_return true;
}

void HomeDataSyncService::notifyLoadingStarted()
{
    if (m_onLoading)
        m_onLoading(true);
    publish();
}

void HomeDataSyncService::notifyLoadingFinished()
{
    if (m_onLoading)
        m_onLoading(false);
    publish();
}

void HomeDataSyncService::cancelLoads()
{
    if (m_running == 0)
        return;
    // Raising the number makes the running loads outdated without stopping their requests.
    // m_running is left alone, since each load lowers it when it ends. Nothing is published here;
    // the owner does that after writing uiData.
    ++m_latestLoad;
    if (m_onLoading)
        m_onLoading(false);
}

void HomeDataSyncService::publish()
{
    // A separate copy keeps what readers see steady while a load changes uiData.
    m_published = uiData.clone();
    emit published();
}

} // namespace mirel
