#pragma once
// The local-notifications facility: posts, replaces and withdraws the application's own desktop
// notifications and reports what the user does with them. Callers name their notifications with
// their own integer identifiers; posting again under an identifier that is still shown replaces
// that notification instead of adding one. Categories (registered once) give a notification its
// action buttons. A payload stays on this side and comes back with the response.
//
// Every operation is asynchronous and throws when the desktop refuses it (no notification
// server, a broken bus). Tests use a fake notification server on a private bus, or their own
// implementation of this interface.

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

class QDBusConnection;

namespace mirel::engine {

struct NotificationAction {
    QString id;
    QString title;
};

struct NotificationCategory {
    QString id;
    QList<NotificationAction> actions;
};

struct NotificationRequest {
    int id = 0;
    QString title;
    QString body;
    // Whether the desktop may play its notification sound.
    bool sound = false;
    // A category registered with initialize(); its actions become buttons. Empty: no buttons.
    QString category;
    // Buttons of this notification alone, after the category's.
    QList<NotificationAction> actions;
    // Handed back with every response to this notification.
    QString payload;
};

struct NotificationResponse {
    int id = 0;
    // Empty for a click on the notification itself.
    QString actionId;
    QString payload;
};

class NotificationFacility : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Registers the categories and asks the desktop whether it shows notifications at all;
    // answers true when it does.
    virtual QCoro::Task<bool> initialize(QList<NotificationCategory> categories) = 0;
    // Posts `request`, replacing the one shown under the same identifier.
    virtual QCoro::Task<> show(NotificationRequest request) = 0;
    // Withdraws the notification shown under `id`; nothing shown under it is not an error.
    virtual QCoro::Task<> cancel(int id) = 0;

signals:
    void responded(const mirel::engine::NotificationResponse &response);
};

// Freedesktop notifications (org.freedesktop.Notifications) over `bus`, asynchronous calls
// only. The server's ids are kept per identifier and passed back as replaces_id; a click on the
// notification arrives as the action "default" and is reported with an empty action.
std::shared_ptr<NotificationFacility> makeDBusNotificationFacility(const QDBusConnection &bus,
                                                                   const QString &appName);
// The same on the session bus, for the application ("Mirel").
std::shared_ptr<NotificationFacility> makeDBusNotificationFacility();

} // namespace mirel::engine
