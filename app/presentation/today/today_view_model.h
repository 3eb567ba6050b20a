#pragma once
// The data behind the Today page: the user's first name, the first-time flag, the ongoing and
// next meetings, the four item lists and the momentum card, gathered in one load; and the two
// item actions, which take the item out at once and tell the service afterwards.
//
// A load: no stored token → nothing at all. Otherwise loading, the offline probe, the profile
// (GET /authentication/me; name from it, else the stored user, else "there"), then for a
// first-time user only the next meeting, for anyone else the ongoing meetings, the next meeting
// and the dashboard started together. Offline with nothing to show (and not first-time) sets
// isOfflineNoData; an exception sets it too when offline, else errorMessage. After dispose() the
// loads still run but nobody is told; a destroyed model stops at its next step.

#include "data/datasource/remote/api_support.h"
#include "ground/records/calendar_meeting_do.h"
#include "ground/records/today_models.h"

#include <QObject>

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirel {

struct TodayViewModelDeps {
    ApiContext api;
    std::function<bool()> hasToken;
    std::function<bool()> isOffline;
    std::function<std::optional<UserDo>()> storedUser;
};

class TodayScreenViewModel : public QObject {
    Q_OBJECT
public:
    // Starts the first load without waiting for it.
    explicit TodayScreenViewModel(TodayViewModelDeps deps, QObject *parent = nullptr);

    QCoro::Task<> reload();
    void markAsDone(const QString &itemUuid);
    void dismissItem(const QString &itemUuid);
    void dispose() { m_disposed = true; }

    bool isDisposed() const { return m_disposed; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool isOfflineNoData() const { return m_isOfflineNoData; }
    const std::optional<QString> &firstName() const { return m_firstName; }
    bool isFirstTimeUser() const { return m_isFirstTimeUser; }
    const QList<TodayDashboardItem> &yourNextItems() const { return m_yourNext; }
    const QList<TodayDashboardItem> &dependencyItems() const { return m_dependencies; }
    const QList<TodayDashboardItem> &watchItems() const { return m_watch; }
    const QList<TodayDashboardItem> &cosNoticedItems() const { return m_cosNoticed; }
    const QList<CalendarMeetingPtr> &upcomingMeetings() const { return m_upcoming; }
    const QList<CalendarMeetingPtr> &ongoingMeetings() const { return m_ongoing; }
    const std::optional<SurgeCardData> &momentumCard() const { return m_momentum; }
    const std::optional<TodayDashboardResponse> &dashboard() const { return m_dashboard; }
    bool hasItems() const;
    // True while the uuid is in one of the four lists.
    bool holdsItem(const QString &itemUuid) const;

    // "there" for a missing or empty name, else the part before the first space.
    static QString extractFirstName(const std::optional<QString> &name);

signals:
    void changed();

private:
    QCoro::Task<> loadData();
    QCoro::Task<> fetchOngoingMeetings();
    QCoro::Task<> fetchUpcomingMeetings();
    QCoro::Task<> fetchTodayDashboardData();
    void removeEverywhere(const QString &itemUuid);
    void notify();

    TodayViewModelDeps m_deps;
    bool m_disposed = false;
    bool m_isLoading = true;
    std::optional<QString> m_errorMessage;
    bool m_isOfflineNoData = false;
    std::optional<QString> m_firstName;
    bool m_isFirstTimeUser = false;
    QList<TodayDashboardItem> m_yourNext, m_dependencies, m_watch, m_cosNoticed;
    QList<CalendarMeetingPtr> m_upcoming, m_ongoing;
    std::optional<SurgeCardData> m_momentum;
    std::optional<TodayDashboardResponse> m_dashboard;
};

} // namespace mirel
