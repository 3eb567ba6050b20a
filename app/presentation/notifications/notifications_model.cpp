/*
 * Keeps the notification list, loads it page by page and carries out deleting and clearing. The
 * model reaches the outside through NotificationsPorts, a set of functions it checks before each
 * call, so any of them may be left unset. User actions and bus events start coroutines that wait
 * for a port, check that the model still exists, then change the data and emit changed. That
 * signal rebuilds the rows the view shows, so a state change without it stays unseen. The loading
 * flag and the generation number decide which page is asked for and which answers still count.
 */
#include "presentation/notifications/notifications_model.h"

#include "data/datasource/remote/account_api.h"
#include "data/events/app_events.h"
#include "engine/async.h"
#include "engine/engine.h"
#include "ground/analytics/app_analytics.h"
#include "ground/uncaught_errors.h"
#include "ground/utils/date_utils.h"
#include "ground/utils/iso_date_time.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/global_members.h"
#include "presentation/ui_kit/overlays/overlays.h"

#include <QPointer>

namespace mirel {

namespace {

const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// An overlay closed without an answer counts as no. The texts are taken by value, so they live as
// long as the coroutine.
QCoro::Task<bool> askDelete(engine::Engine *engine, QString title, QString text)
{
    ConfirmationIcon icon{QStringLiteral("ic_delete"), QSizeF(36, 40), Qt::transparent};
    auto ask = showConfirmationOverlay(*engine, icon, QStringLiteral("Yes"), title, text, std::nullopt,
                                       QStringLiteral("Cancel"));
    const std::optional<bool> answer = co_await std::move(ask);
    co_return answer.value_or(false);
}

// The rows arrive through a callback, and the shared list keeps its target alive for as long as
// the callback exists. If the callback is not run, the answer is an empty list.
QCoro::Task<QList<NotificationDo>> loadOnePage(ApiContext api, int page)
{
    auto received = std::make_shared<QList<NotificationDo>>();
    auto call = callNotificationsAwait(api, [received](QList<NotificationDo> rows) { *received = std::move(rows); }, page);
    co_await std::move(call);
    co_return *received;
}

} // namespace

// Compares calendar days in local time, not spans of 24 hours: if today is the 7th, 23:59 on the
// 6th is "Yesterday" and the 5th gets its full date. A missing or unreadable timestamp gives an
// empty label.
QString notificationDateLabel(const std::optional<QString> &timestamp, const QDateTime &now)
{
    if (!timestamp || timestamp->isEmpty())
        return {};
    const std::optional<QDateTime> at = parseIsoDateTime(*timestamp);
    if (!at)
        return {};
    const QDate day = at->toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (day == today)
        return QStringLiteral("Today");
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday");
    return QStringLiteral("%1 %2 %3").arg(day.day()).arg(QLatin1String(kMonths[day.month() - 1])).arg(day.year());
}

// Fills only the three service requests; each holds its own copy of the api context.
NotificationsPorts NotificationsPorts::requests(const ApiContext &api)
{
    NotificationsPorts p;
    p.loadPage = [api](int page) { return loadOnePage(api, page); };
    p.remove = [api](QString id) { return removeNotification(api, std::move(id)); };
    p.clearAll = [api] { return clearNotifications(api); };
    return p;
}

// The functions keep a plain pointer to the engine, which must outlive them. The router is held
// weakly, so going back does nothing once it is gone.
NotificationsPorts NotificationsPorts::of(engine::Engine &engine, AppRouter &router)
{
    NotificationsPorts p = requests(apiContextOf(engine));
    engine::Engine *enginePtr = &engine;
    p.confirmDelete = [enginePtr] {
        return askDelete(enginePtr, QStringLiteral("Delete notification"),
                         QStringLiteral("Are you sure you want to delete this notification?"));
    };
    p.confirmClearAll = [enginePtr] {
        return askDelete(enginePtr, QStringLiteral("Clear All"),
                         QStringLiteral("Are you sure you want to clear all notifications?"));
    };
    p.logEvent = [enginePtr](const QString &name, const Json &parameters) {
        AppAnalytics::of(*enginePtr).logEvent(name, parameters);
    };
    p.logScreenView = [enginePtr](const QString &name, const QString &screenClass) {
        AppAnalytics::of(*enginePtr).logScreenView(name, screenClass);
    };
    p.now = [enginePtr] { return engine::clockOf(*enginePtr).now(); };
    QPointer<AppRouter> routerRef(&router);
    p.goBack = [routerRef] {
        if (routerRef)
            routerRef->pop();
    };
    return p;
}

NotificationsModel::NotificationsModel(AppLifecycleSource &lifecycle, std::shared_ptr<RouteObserver> routes,
                                       std::optional<quint64> pageRoute, EventBus *bus, NotificationsPorts ports,
                                       QObject *parent)
    : BaseState(lifecycle, std::move(routes), pageRoute, parent)
    , m_ports(std::move(ports))
{
    setKeepAlive(true);
    // Connected before the first load starts, so that the load's changed signal already reaches
    // the rows.
    connect(this, &NotificationsModel::changed, this, [this] { m_rows.setRows(rows()); });
    if (m_ports.logScreenView)
        m_ports.logScreenView(QStringLiteral("NotificationScreen"), QStringLiteral("Notifications"));
    // Meeting changes reload the list, except calendar updates. Without a bus only the user's
    // actions and the screen's return do.
    if (bus) {
        m_events = bus->on<MeetingStateChangeEvent>(this, [this](const MeetingStateChangeEvent &event) {
            if (event.type != NotificationType::CALENDAR_UPDATE)
                refreshData();
        });
    }
    refreshData();
}

NotificationsModel::~NotificationsModel() { m_events.cancel(); }

NotificationsModel *NotificationsModel::create(engine::Engine &engine, AppRouter &router, const Page &page)
{
    // A sheet gets no page id for the route observer; other pages pass their own.
    const std::optional<quint64> pageRoute =
        page.kind == Page::Kind::sheet ? std::nullopt : std::optional<quint64>(page.id);
    return new NotificationsModel(AppLifecycleSource::of(engine), GlobalMembers::of(engine).routeObserver(), pageRoute,
                                  &GlobalMembers::of(engine).eventBus(), NotificationsPorts::of(engine, router));
}

QVariantList NotificationsModel::rows() const
{
    // Read once, so that all rows are labelled against the same moment.
    const QDateTime now = m_ports.now ? m_ports.now() : QDateTime::currentDateTime();
    QVariantList out;
    QString previous;
    for (int i = 0; i < m_data.notifications.size(); ++i) {
        const NotificationDo &n = m_data.notifications[i];
        const QString label = notificationDateLabel(n.timestamp, now);
        // A header starts each run of equal labels: Today, Today, Yesterday gives headers on rows
        // 0 and 2, with spaces 8, 0 and 16. The first row needs its own test, because an empty
        // label would equal the empty starting value.
        const bool header = i == 0 || label != previous;
        previous = label;
        out << QVariantMap{{QStringLiteral("id"), n.id.value_or(QString())},
                           {QStringLiteral("title"), n.title.value_or(QStringLiteral("-"))},
                           {QStringLiteral("body"), n.body.value_or(QStringLiteral("-"))},
                           {QStringLiteral("time"), formatUtcDateTimeOrDate(n.timestamp, now)},
                           {QStringLiteral("header"), header ? label : QString()},
                           {QStringLiteral("hasHeader"), header},
                           {QStringLiteral("headerSpace"), header ? (i == 0 ? 8 : 16) : 0},
                           {QStringLiteral("swipe"), m_swiped && *m_swiped == n
                                                         ? QString::fromLatin1(m_swipeConfirmed ? "gone" : "held")
                                                         : QString()}};
    }
    return out;
}

void NotificationsModel::refreshData()
{
    // Not loading: a pull to refresh or an event, from page 1. Loading: the first load or the
    // next page, the current page.
    if (!m_loading) {
        m_data.resetPage();
        // The new number makes a load that is still running drop its rows when it returns.
        ++m_generation;
    }
    spawn(load(m_data.page, m_generation), {});
}

QCoro::Task<> NotificationsModel::load(int page, quint64 generation)
{
    auto alive = lifeGuard(this);
    QList<NotificationDo> received;
    if (m_ports.loadPage) {
        auto request = m_ports.loadPage(page);
        received = co_await std::move(request);
    }
    // If generation 3 is loading and a refresh moves on to 4, the rows of 3 are dropped here. The
    // life check must come first, since reading m_generation needs a living model.
    if (!alive || generation != m_generation)
        co_return;
    m_loading = false;
    m_data.setHasMore(int(received.size()));
    m_data.notifications.append(received);
    emit changed();
}

void NotificationsModel::refresh()
{
    // With the flag cleared, refreshData takes its start-over branch and raises the generation.
    m_loading = false; // a refresh always starts over, even over a page still loading
    refreshData();
}

// Acts only at the end of the list, when nothing is loading and more rows are expected, so
// repeated scroll signals do not ask for the same page twice.
void NotificationsModel::scrolled(double offset, double maxExtent)
{
    if (offset < maxExtent || m_loading || !m_data.hasMore)
        return;
    // Must be set before refreshData, which would otherwise start over from the first page.
    m_loading = true;
    emit changed();
    refreshData();
}

// A list that already has rows is kept as it is.
void NotificationsModel::onScreenResumeFromOtherTab()
{
    if (m_data.notifications.isEmpty())
        refreshData();
}

// An index outside the list is ignored. The coroutine gets a copy of the notification, because
// indexes can shift while it waits.
void NotificationsModel::swipeDelete(int index)
{
    if (index < 0 || index >= m_data.notifications.size())
        return;
    spawn(runDelete(m_data.notifications[index]), {});
}

// The row goes from "held" while the question is open to "gone" after a yes, and back to normal
// when the delete ends or the answer is no.
QCoro::Task<> NotificationsModel::runDelete(NotificationDo notification)
{
    auto alive = lifeGuard(this);
    m_swiped = notification;
    m_swipeConfirmed = false;
    emit changed(); // the row stays swiped out while the sheet asks
    bool yes = false;
    if (m_ports.confirmDelete) {
        auto ask = m_ports.confirmDelete();
        yes = co_await std::move(ask);
    }
    if (!alive)
        co_return;
    if (!yes) {
        // Another swipe may have taken over m_swiped during the wait, so it is reset only if it
        // still holds this notification.
        if (m_swiped == notification)
            m_swiped.reset();
        emit changed(); // the swiped row comes back
        co_return;
    }
    if (m_swiped == notification) {
        m_swipeConfirmed = true;
        emit changed(); // off the screen while the delete runs
    }
    bool removed = false;
    if (m_ports.remove) {
        auto request = m_ports.remove(notification.id.value_or(QString()));
        removed = co_await std::move(request);
    }
    if (!alive)
        co_return;
    if (m_swiped == notification)
        m_swiped.reset();
    // Removed by value, not by index, since the list may have changed during the request.
    if (removed)
        m_data.notifications.removeOne(notification);
    emit changed(); // a row the service kept shows again
}

void NotificationsModel::clearAllNotifications() { spawn(runClearAll(), {}); }

QCoro::Task<> NotificationsModel::runClearAll()
{
    auto alive = lifeGuard(this);
    bool yes = false;
    if (m_ports.confirmClearAll) {
        auto ask = m_ports.confirmClearAll();
        yes = co_await std::move(ask);
    }
    if (!alive || !yes)
        co_return;
    // Logged after the yes but before the request, so the event does not depend on the service's
    // answer.
    if (m_ports.logEvent)
        m_ports.logEvent(QStringLiteral("notification_mark_all_read"),
                         Json{{"platform", AppAnalytics::kPlatform}});
    bool cleared = false;
    if (m_ports.clearAll) {
        auto request = m_ports.clearAll();
        cleared = co_await std::move(request);
    }
    if (!alive)
        co_return;
    // The list is emptied only when the service reports success; otherwise the rows stay.
    if (cleared)
        m_data.notifications.clear();
    emit changed();
}

void NotificationsModel::goBack()
{
    if (m_ports.goBack)
        m_ports.goBack();
}

} // namespace mirel
