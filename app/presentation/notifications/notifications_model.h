#pragma once
// The notifications page: the user's in-app notifications newest first as the service sends them,
// grouped under day headers, paged twelve at a time as the list is scrolled to its end, one
// deleted by a swipe (after a confirmation) or all by "Clear All".
//
// The model decides everything; the page (NotificationsPage.qml) draws `rows` and reports the
// scroll position, the swipes and the buttons. What leaves the page (requests, the confirmation
// sheets, analytics, the clock) goes through NotificationsPorts, so tests record it.

#include "data/datasource/remote/api_support.h"
#include "data/events/event_bus.h"
#include "ground/records/notification_models.h"
#include "presentation/ui_kit/base_state.h"
#include "presentation/ui_kit/row_list_model.h"

#include <QDateTime>
#include <QVariantList>

#include <functional>
#include <qcoro/qcorotask.h>

namespace mirel {

class AppRouter;

// "Today", "Yesterday" or "5 Mar 2025" for a notification's time, compared by local calendar
// day with `now`; empty for a missing, empty or unreadable text.
QString notificationDateLabel(const std::optional<QString> &timestamp, const QDateTime &now);

struct NotificationsPorts {
    // One page of twelve; empty when the request failed.
    std::function<QCoro::Task<QList<NotificationDo>>(int page)> loadPage;
    std::function<QCoro::Task<bool>(QString notificationId)> remove;
    std::function<QCoro::Task<bool>()> clearAll;
    // The confirmation sheets; true only for "Yes".
    std::function<QCoro::Task<bool>()> confirmDelete;
    std::function<QCoro::Task<bool>()> confirmClearAll;
    std::function<void(const QString &name, const Json &parameters)> logEvent;
    std::function<void(const QString &name, const QString &screenClass)> logScreenView;
    std::function<QDateTime()> now;
    std::function<void()> goBack;

    static NotificationsPorts of(engine::Engine &engine, AppRouter &router);
    // The three requests over `api`; the rest left empty.
    static NotificationsPorts requests(const ApiContext &api);
};

class NotificationsModel : public BaseState {
    Q_OBJECT
    // True for the first load and while a next page loads (the page shows the loading indicator).
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    // "Clear All" is offered only over a list with entries.
    Q_PROPERTY(bool showClearAll READ showClearAll NOTIFY changed)
    // One map per notification: {id, title, body, time, header (the day label or ""),
    // headerSpace (8 above the first header, 16 above the others, 0 without a header), swipe
    // ("held": swiped out while the sheet asks; "gone": confirmed, its delete under way; "")}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // The same rows as a list model the view keeps its place in (a delete removes one row).
    Q_PROPERTY(QObject *rowModel READ rowModel CONSTANT)
public:
    static inline const QString kEmptyText = QStringLiteral("Notifications are not found.");

    // `bus` may be null (no meeting-state reloads).
    NotificationsModel(AppLifecycleSource &lifecycle, std::shared_ptr<RouteObserver> routes,
                       std::optional<quint64> pageRoute, EventBus *bus, NotificationsPorts ports,
                       QObject *parent = nullptr);
    ~NotificationsModel() override;
    static NotificationsModel *create(engine::Engine &engine, AppRouter &router, const Page &page);

    bool loading() const { return m_loading; }
    bool empty() const { return m_data.notifications.isEmpty(); }
    bool showClearAll() const { return !empty(); }
    bool hasMore() const { return m_data.hasMore; }
    int page() const { return m_data.page; }
    const QList<NotificationDo> &notifications() const { return m_data.notifications; }
    QVariantList rows() const;
    QObject *rowModel() { return &m_rows; }

    // Pull to refresh: from page 1 again.
    Q_INVOKABLE void refresh();
    // The list's scroll position; at its very end the next page loads (when there is one and
    // nothing is loading).
    Q_INVOKABLE void scrolled(double offset, double maxExtent);
    // A swipe from end to start completed on row `index`: the row stays swiped out while the
    // sheet asks; "Cancel" brings it back, "Yes" takes it off the screen and deletes. It comes
    // back when the service did not delete it.
    Q_INVOKABLE void swipeDelete(int index);
    Q_INVOKABLE void clearAllNotifications();
    Q_INVOKABLE void goBack();

    // The page shown again after another tab or page was on top: loads only over an empty list.
    void onScreenResumeFromOtherTab();
    QCoro::Task<> runDelete(NotificationDo notification);
    QCoro::Task<> runClearAll();

signals:
    void changed();

protected:
    void onAppResumedFromBackground() override { onScreenResumeFromOtherTab(); }
    void didPopNext() override { onScreenResumeFromOtherTab(); }

private:
    void refreshData();
    QCoro::Task<> load(int page, quint64 generation);

    NotificationsPorts m_ports;
    NotificationsUIData m_data;
    bool m_loading = true;
    quint64 m_generation = 0; // a reset from page 1 drops the answers of earlier loads
    // The swiped notification and whether "Yes" was given for it.
    std::optional<NotificationDo> m_swiped;
    bool m_swipeConfirmed = false;
    Subscription m_events;
    RowListModel m_rows;
};

} // namespace mirel
