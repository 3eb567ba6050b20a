/*
 * Loads everything the Today page shows and applies the two item actions to the loaded lists. A
 * load runs as one coroutine that fetches the profile first, because its first-time flag decides
 * which further requests are made. The fetch helpers write their own members and emit nothing; the
 * load itself signals once at its start and once at its end. Coroutines that touch the model hold
 * a life guard and test it after a wait, since the model may be destroyed meanwhile. The item
 * actions change the lists at once and leave the status request to run on its own.
 */
#include "presentation/today/today_view_model.h"

#include "data/datasource/remote/account_api.h"
#include "data/datasource/remote/meeting_api.h"
#include "engine/async.h"

#include <QLoggingCategory>

namespace mirel {

Q_LOGGING_CATEGORY(lcToday, "mirel.today")

namespace {

// Takes its arguments by value and never touches the model, so the request can outlive both the
// caller and the model. A failure is only logged: the item is not put back into the lists here.
QCoro::Task<> sendStatus(ApiContext api, QString uuid, QString status, QString failureText)
{
    try {
        auto request = updateTodayDashboardItemStatus(api, uuid, status);
        (void)co_await std::move(request);
    } catch (const std::exception &e) {
        qCWarning(lcToday).noquote() << failureText << e.what();
    }
}

} // namespace

TodayScreenViewModel::TodayScreenViewModel(TodayViewModelDeps deps, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(deps))
{
    // QCoro tasks start eagerly, so the load runs up to its first real wait inside this
    // constructor, before anyone can connect to changed().
    spawn(loadData(), m_deps.api.uncaught);
}

// Completes when the load has ended. Standard exceptions are handled inside the load, so a caller
// learns of a failure from errorMessage() or isOfflineNoData(), not from a throw.
QCoro::Task<> TodayScreenViewModel::reload()
{
    auto task = loadData();
    co_await std::move(task);
}

void TodayScreenViewModel::notify()
{
    if (!m_disposed)
        emit changed();
}

// Meetings and the momentum card do not count: a page with only those still has no items.
bool TodayScreenViewModel::hasItems() const
{
    return !m_yourNext.isEmpty() || !m_dependencies.isEmpty() || !m_watch.isEmpty() || !m_cosNoticed.isEmpty();
}

bool TodayScreenViewModel::holdsItem(const QString &itemUuid) const
{
    for (const QList<TodayDashboardItem> *list : {&m_yourNext, &m_dependencies, &m_watch, &m_cosNoticed})
        for (const TodayDashboardItem &item : *list)
            if (item.itemUuid.value_or(QString()) == itemUuid)
                return true;
    return false;
}

QString TodayScreenViewModel::extractFirstName(const std::optional<QString> &name)
{
    if (!name || name->isEmpty())
        return QStringLiteral("there");
    const qsizetype space = name->indexOf(u' ');
    return space < 0 ? *name : name->left(space);
}

QCoro::Task<> TodayScreenViewModel::loadData()
{
    // Leaves before any flag is changed or signal sent, so whatever the model held stays as it
    // was.
    if (!m_deps.hasToken || !m_deps.hasToken())
        co_return;
    auto alive = lifeGuard(this);
    m_isLoading = true;
    m_errorMessage.reset();
    m_isOfflineNoData = false;
    notify();
    // Read once before the requests, so the success and failure paths below judge by the same
    // answer even if the connection changes during the load.
    const bool offline = m_deps.isOffline && m_deps.isOffline();
    try {
        auto me = fetchMeAwait(m_deps.api);
        const std::optional<UserDo> profile = co_await std::move(me);
        if (!alive)
            co_return;
        std::optional<QString> name = profile ? profile->name : std::nullopt;
        // The stored user is asked only when the profile or its name is absent; an empty name from
        // the profile is kept and becomes "there".
        if (!name && m_deps.storedUser)
            if (const std::optional<UserDo> stored = m_deps.storedUser())
                name = stored->name;
        m_firstName = extractFirstName(name);
        // Without a profile the user counts as not first-time, and the full set of requests
        // follows.
        m_isFirstTimeUser = profile && profile->isFirstTimeUser;

        if (m_isFirstTimeUser) {
            auto upcoming = fetchUpcomingMeetings();
            co_await std::move(upcoming);
        } else {
            // Started together, awaited together; each writes its own fields.
            auto ongoing = fetchOngoingMeetings();
            // Each call already starts its request, so the waits below overlap instead of adding
            // up. The dashboard is awaited last: it is the one that passes exceptions on, and by
            // then both meeting fetches have finished.
            auto upcoming = fetchUpcomingMeetings();
            auto dashboard = fetchTodayDashboardData();
            co_await std::move(ongoing);
            co_await std::move(upcoming);
            co_await std::move(dashboard);
        }
        if (!alive)
            co_return;
        if (offline && !hasItems() && m_upcoming.isEmpty() && !m_isFirstTimeUser)
            m_isOfflineNoData = true;
    } catch (const std::exception &e) {
        if (!alive)
            co_return;
        qCWarning(lcToday).noquote() << "Error loading today screen data: " << e.what();
        if (offline)
            m_isOfflineNoData = true;
        else
            m_errorMessage = QString::fromUtf8(e.what());
    }
    // Reached after success and failure alike. The flag drops before the signal, so listeners read
    // the finished state.
    m_isLoading = false;
    notify();
}

QCoro::Task<> TodayScreenViewModel::fetchOngoingMeetings()
{
    auto alive = lifeGuard(this);
    QList<CalendarMeetingPtr> meetings;
    try {
        auto request = requestOnGoingMeetings(m_deps.api, [](const QString &error) {
            qCWarning(lcToday).noquote() << "Error fetching ongoing meetings: " << error;
        });
        meetings = co_await std::move(request);
    } catch (const std::exception &e) {
        qCWarning(lcToday).noquote() << "Error fetching ongoing meetings: " << e.what();
    }
    // After a failure the list is still empty and replaces the previous one, so a failed request
    // does not stop the rest of the load.
    if (alive)
        m_ongoing = meetings;
}

QCoro::Task<> TodayScreenViewModel::fetchUpcomingMeetings()
{
    auto alive = lifeGuard(this);
    QList<CalendarMeetingPtr> meetings;
    try {
        auto request = requestUpcomingMeetingsPage(m_deps.api, [](const QString &error) {
            qCWarning(lcToday).noquote() << "Error fetching upcoming meetings: " << error;
        }, 1, 1);
        meetings = (co_await std::move(request)).meetings;
    } catch (const std::exception &e) {
        qCWarning(lcToday).noquote() << "Error fetching upcoming meetings: " << e.what();
    }
    // A failure also ends in an empty list here, which the offline check in loadData() then reads
    // as no upcoming meeting.
    if (alive)
        m_upcoming = meetings;
}

// Has no catch of its own: an exception travels to loadData(), which sets the error or offline
// state, and the lists keep their earlier contents. An answer without a value, by contrast,
// empties them.
QCoro::Task<> TodayScreenViewModel::fetchTodayDashboardData()
{
    auto alive = lifeGuard(this);
    auto request = getTodayDashboard(m_deps.api);
    std::optional<TodayDashboardResponse> answer = co_await std::move(request);
    if (!alive)
        co_return;
    // Keeps the answer as received. The lists below are separate copies, so an item removed later
    // is still present in dashboard().
    m_dashboard = answer;
    if (answer) {
        m_yourNext = answer->yourNext;
        m_dependencies = answer->dependencies;
        m_watch = answer->watch;
        m_cosNoticed = answer->cosNoticed;
        m_momentum = SurgeCardData::fromMomentumBar(answer->momentumBar);
    } else {
        m_yourNext.clear();
        m_dependencies.clear();
        m_watch.clear();
        m_cosNoticed.clear();
        m_momentum.reset();
    }
}

// Searches all four lists, so an item held in several disappears from each, with a single signal
// after the last.
void TodayScreenViewModel::removeEverywhere(const QString &itemUuid)
{
    for (QList<TodayDashboardItem> *list : {&m_yourNext, &m_dependencies, &m_watch, &m_cosNoticed})
        list->removeIf([&](const TodayDashboardItem &item) { return item.itemUuid.value_or(QString()) == itemUuid; });
    notify();
}

void TodayScreenViewModel::markAsDone(const QString &itemUuid)
{
    // The removal and its signal come before the request, so the page does not wait for the
    // service.
    removeEverywhere(itemUuid);
    spawn(sendStatus(m_deps.api, itemUuid, QStringLiteral("done"), QStringLiteral("Error marking item as done via API: ")),
          {});
}

void TodayScreenViewModel::dismissItem(const QString &itemUuid)
{
    removeEverywhere(itemUuid);
    // Sends "removed" where markAsDone() sends "done"; the effect on the lists is the same. The
    // empty handler suffices as sendStatus() catches standard exceptions itself.
    spawn(sendStatus(m_deps.api, itemUuid, QStringLiteral("removed"), QStringLiteral("Error dismissing item via API: ")),
          {});
}

} // namespace mirel
